#pragma once

#include <QWidget>

class QTimer;

// The empty-list view of the list pages: a turning ring while more rows may come, otherwise
// a text: "—  宝，暂时没有更多数据了  —" unless the page says another.
class MyProgressIndicator : public QWidget {
    Q_OBJECT
public:
    static constexpr int ringSide = 36;

    explicit MyProgressIndicator(QWidget *parent = nullptr);

    void setLoading(bool loading);
    bool isLoading() const { return m_loading; }
    static QString noMoreText();
    // What shows once nothing more comes.
    void setText(const QString &text);
    QString text() const { return m_text; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QTimer *m_turn;
    bool m_loading = true;
    QString m_text = noMoreText();
    int m_angle = 0;
};
