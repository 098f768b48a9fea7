#pragma once

#include <QFrame>

class QLabel;
class QPushButton;

// The context panel of an order card: 320 pixels wide, the order's details as one text and,
// for an order, the entry "拍摄脚本" to its shooting script; opened at the pointer and closed by
// clicking anywhere else.
class OrderDetailsPanel : public QFrame {
    Q_OBJECT
public:
    static constexpr int panelWidth = 320;

    explicit OrderDetailsPanel(QWidget *parent = nullptr);

    // `scriptOrderId` 0 leaves the script entry out (the panel also shows posts).
    void showDetails(const QString &text, const QPoint &globalPos, qint64 scriptOrderId = 0);
    QString text() const;
    QPushButton *scriptButton() const { return m_script; }

signals:
    // "拍摄脚本" of the order shown; the panel has closed.
    void scriptRequested(qint64 orderId);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_text;
    QPushButton *m_script;
    qint64 m_orderId = 0;
};
