#pragma once

#include <QFrame>

class QLabel;

// The context panel of an order card: 320 pixels wide, the order's details as one text,
// opened at the pointer and closed by clicking anywhere else.
class OrderDetailsPanel : public QFrame {
    Q_OBJECT
public:
    static constexpr int panelWidth = 320;

    explicit OrderDetailsPanel(QWidget *parent = nullptr);

    void showDetails(const QString &text, const QPoint &globalPos);
    QString text() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_text;
};
