#pragma once

#include "chatkit/core/stickerPackage.h"

#include <QImage>
#include <QList>
#include <QStringList>
#include <QWidget>

#include <functional>

namespace chatkit {

// The input field's emoji and sticker panel, painted (no button per face): a tab for the emoji,
// then one per sticker package, along the bottom; the faces of the open tab in a grid above,
// scrolled by the wheel. The keyboard works it too: arrows move the mark, Enter picks, Tab and
// Shift+Tab change the tab, Esc closes. Picking a face closes the panel.
class FacePanel : public QWidget {
    Q_OBJECT
public:
    // A sticker's picture at `size` device-independent pixels; a null image paints the placeholder.
    using StickerImage = std::function<QImage(const QString &sticker, QSize size)>;

    FacePanel(QStringList emoji, QList<StickerPackage> packages, StickerImage image,
              QWidget *parent = nullptr);

    // Opens as a pop-up with its bottom left at `globalBottomLeft`, kept on the screen.
    void popUpAt(QPoint globalBottomLeft);

    // 0 is the emoji tab, 1… the sticker packages in their order.
    int currentTab() const { return m_tab; }
    void setCurrentTab(int tab);
    int tabCount() const { return int(m_packages.size()) + 1; }
    // The face under `pos` in the open tab (an emoji, or a sticker's name); empty for none.
    QString faceAt(QPoint pos) const;
    // Where tab `tab` sits in the strip.
    QRect tabRect(int tab) const;
    // Where face `face` of the open tab sits now; empty when it is scrolled out of view.
    QRect faceRect(int face) const;
    // The marked face of the open tab (-1 for none).
    int markedFace() const { return m_marked; }

signals:
    void emojiPicked(const QString &emoji);
    void stickerPicked(int index, const QString &name);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void leaveEvent(QEvent *event) override;
    // Tab and Shift+Tab change the tab rather than the focus.
    bool focusNextPrevChild(bool next) override;

private:
    const QStringList &faces() const;
    int columns() const;
    int cellSize() const;
    int visibleRows() const;
    int rowCount() const;
    int faceIndexAt(QPoint pos) const;
    void mark(int face);
    void scrollBy(int rows);
    void pick(int face);

    QStringList m_emoji;
    QList<StickerPackage> m_packages;
    StickerImage m_image;
    int m_tab = 0;
    int m_firstRow = 0;
    int m_marked = -1;
};

} // namespace chatkit
