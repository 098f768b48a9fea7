#pragma once

#include <QStringList>
#include <QWidget>

namespace chatkit {

// A pop-up grid of emoji, painted (no button per emoji): the emoji panel of the input field and,
// with a few reactions, the reaction picker. Picking one closes it.
class EmojiGrid : public QWidget {
    Q_OBJECT
public:
    EmojiGrid(QStringList emoji, int columns, QWidget *parent = nullptr);

    // Opens as a pop-up with its bottom left at `globalBottomLeft`, kept on the screen.
    void popUpAt(QPoint globalBottomLeft);
    const QStringList &emoji() const { return m_emoji; }
    // The emoji under `pos`; empty for none.
    QString emojiAt(QPoint pos) const;

    // The input field's panel: the fixed code points, beginning 128513, 128514, 128515.
    static QStringList panelEmoji();
    // The reactions offered on a message.
    static QStringList reactionEmoji();

signals:
    void picked(const QString &emoji);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QRect cell(int index) const;

    QStringList m_emoji;
    int m_columns;
    int m_hovered = -1;
};

} // namespace chatkit
