/*
 * Shows one of several lists of faces in a grid and switches between them with a strip of tabs.
 * Its state is the open tab, the first visible row and the marked face; columns, cell size and row
 * count are derived from the tab on demand. Mouse and keyboard share the one mark, and both end in
 * pick, which emits the signal for the kind of face and closes the panel, deleting it. Painting
 * uses faceRect and hit-testing uses faceIndexAt, its inverse, so a change to the layout must be
 * made in both.
 */
#include "chatkit/widgets/facePanel.h"

#include "chatkit/widgets/popUp.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace chatkit {

namespace {
constexpr int margin = 8;
constexpr int emojiCell = 36;
constexpr int emojiColumns = 10;
constexpr int stickerCell = 72;
constexpr int stickerColumns = 5;
// Both grids share this area: 252 pixels hold 7 emoji rows or 3 sticker rows with 36 pixels left
// over. The widths match exactly, as 10 * 36 = 5 * 72, so changing a cell size or column count can
// break the fit.
constexpr int gridHeight = 7 * emojiCell;
constexpr int tabHeight = 40;
constexpr int tabWidth = 48;
} // namespace

FacePanel::FacePanel(QStringList emoji, QList<StickerPackage> packages, StickerImage image, QWidget *parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint)
    , m_emoji(std::move(emoji))
    , m_packages(std::move(packages))
    , m_image(std::move(image)) {
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(2 * margin + emojiColumns * emojiCell, 2 * margin + gridHeight + tabHeight);
}

void FacePanel::popUpAt(QPoint globalBottomLeft) {
    popUpAbove(*this, globalBottomLeft);
    setFocus();
}

// The package index is safe to use because setCurrentTab, which alone writes m_tab, clamps it, and
// the packages stay as the constructor took them.
const QStringList &FacePanel::faces() const {
    return m_tab == 0 ? m_emoji : m_packages.at(m_tab - 1).stickers;
}

int FacePanel::columns() const {
    return m_tab == 0 ? emojiColumns : stickerColumns;
}

int FacePanel::cellSize() const {
    return m_tab == 0 ? emojiCell : stickerCell;
}

int FacePanel::visibleRows() const {
    return gridHeight / cellSize();
}

// Rounds up to count a partly filled last row: 26 stickers in 5 columns make 6 rows.
int FacePanel::rowCount() const {
    return int((faces().size() + columns() - 1) / columns());
}

void FacePanel::setCurrentTab(int tab) {
    tab = std::clamp(tab, 0, tabCount() - 1);
    if (tab == m_tab)
        return;
    m_tab = tab;
    // The scroll position and the mark are indexes into the list just left, and could lie past the
    // end of the new one.
    m_firstRow = 0;
    m_marked = -1;
    update();
}

QRect FacePanel::tabRect(int tab) const {
    return {margin + tab * tabWidth, height() - tabHeight, tabWidth, tabHeight};
}

// For sticker 17 with row 1 on top, the row is 17 / 5 - 1 = 2 and the column 2, so the corner is
// at 8 + 2 * 72 = 152 both ways.
QRect FacePanel::faceRect(int face) const {
    const int row = face / columns() - m_firstRow;
    // A negative face needs its own test: -1 / 10 is 0 in C++, so the row test alone could let it
    // through.
    if (face < 0 || face >= faces().size() || row < 0 || row >= visibleRows())
        return {};
    const int size = cellSize();
    return {margin + (face % columns()) * size, margin + row * size, size, size};
}

int FacePanel::faceIndexAt(QPoint pos) const {
    // Positions in the left or top margin must be refused before dividing, as (3 - 8) / 36 rounds
    // towards zero and would count as the first column.
    if (pos.x() < margin || pos.y() < margin || pos.y() >= margin + visibleRows() * cellSize())
        return -1;
    const int column = (pos.x() - margin) / cellSize();
    const int row = (pos.y() - margin) / cellSize() + m_firstRow;
    const int face = row * columns() + column;
    // Without the column test, the right margin would hit the first face of the next row.
    return column < columns() && face < faces().size() ? face : -1;
}

QString FacePanel::faceAt(QPoint pos) const {
    const int face = faceIndexAt(pos);
    return face < 0 ? QString() : faces().at(face);
}

// Moves the mark and scrolls just far enough to show it. Steps past either end stop at the first
// or last face. With emoji row 0 on top, marking face 75 (row 7) makes row 7 - 7 + 1 = 1 the
// first.
void FacePanel::mark(int face) {
    // An empty package has no face to mark, and clamp needs an upper bound of at least 0.
    if (faces().isEmpty())
        return;
    m_marked = std::clamp(face, 0, int(faces().size()) - 1);
    const int row = m_marked / columns();
    if (row < m_firstRow)
        m_firstRow = row;
    else if (row >= m_firstRow + visibleRows())
        m_firstRow = row - visibleRows() + 1;
    update();
}

void FacePanel::scrollBy(int rows) {
    // A list shorter than the grid has its last start at 0, so it does not scroll.
    const int last = std::max(0, rowCount() - visibleRows());
    const int first = std::clamp(m_firstRow + rows, 0, last);
    if (first != m_firstRow) {
        m_firstRow = first;
        update();
    }
}

// Takes -1 for no face, so a click beside the faces or Enter without a mark does nothing and the
// panel stays open.
void FacePanel::pick(int face) {
    if (face < 0 || face >= faces().size())
        return;
    // The signal goes out before close, since closing starts the deletion of the panel. A
    // sticker's name is sent with its package's own index field, not the tab's position.
    if (m_tab == 0)
        emit emojiPicked(faces().at(face));
    else
        emit stickerPicked(m_packages.at(m_tab - 1).index, faces().at(face));
    close();
}

void FacePanel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setPen(QColor(0xFFD9DDE0));
    painter.setBrush(QColor(0xFFFFFFFF));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    QFont font = painter.font();
    font.setPixelSize(22);
    painter.setFont(font);
    const QStringList &shown = faces();
    for (int face = m_firstRow * columns(); face < shown.size(); ++face) {
        const QRect box = faceRect(face);
        // Starting at the first visible row, the first empty rectangle means the rows below are
        // out of view too. This also keeps the image callback from being asked for stickers that
        // are not shown.
        if (box.isNull())
            break;
        if (face == m_marked) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0xFFEDEFF2));
            painter.drawRoundedRect(box.adjusted(2, 2, -2, -2), 4, 4);
        }
        if (m_tab == 0) {
            painter.setPen(QColor(0xFF333333));
            painter.drawText(box, Qt::AlignCenter, shown.at(face));
            continue;
        }
        const QRect picture = box.adjusted(6, 6, -6, -6);
        // An unset callback is treated like a null image; calling an empty std::function would
        // throw.
        const QImage image = m_image ? m_image(shown.at(face), picture.size()) : QImage();
        if (image.isNull())
            painter.fillRect(picture, QColor(0xFFEEEEEE));
        else
            painter.drawImage(picture, image);
    }
    // The strip of tabs, the open one marked.
    painter.setPen(QColor(0xFFE5E6E9));
    painter.drawLine(margin, height() - tabHeight, width() - margin, height() - tabHeight);
    for (int tab = 0; tab < tabCount(); ++tab) {
        const QRect box = tabRect(tab).adjusted(4, 4, -4, -4);
        if (tab == m_tab) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0xFFEDEFF2));
            painter.drawRoundedRect(box, 4, 4);
        }
        if (tab == 0) {
            painter.setPen(QColor(0xFF333333));
            // Unlike at, value gives an empty string when there are no emoji, so the tab is still
            // drawn.
            painter.drawText(box, Qt::AlignCenter, m_emoji.value(0));
            continue;
        }
        const StickerPackage &package = m_packages.at(tab - 1);
        const QRect picture = box.adjusted(3, 3, -3, -3);
        const QImage image = m_image && !package.stickers.isEmpty()
                                 ? m_image(package.stickers.first(), picture.size())
                                 : QImage();
        if (image.isNull())
            painter.fillRect(picture, QColor(0xFFEEEEEE));
        else
            painter.drawImage(picture, image);
    }
}

void FacePanel::mouseMoveEvent(QMouseEvent *event) {
    const QPoint pos = event->position().toPoint();
    // A package's tab tells its name.
    QString tip;
    for (int tab = 1; tab < tabCount(); ++tab) {
        if (tabRect(tab).contains(pos))
            tip = m_packages.at(tab - 1).name;
    }
    setToolTip(tip);
    // Off the faces this is -1, so moving the mouse there also clears a mark set by the keyboard.
    const int face = faceIndexAt(pos);
    if (face != m_marked) {
        m_marked = face;
        update();
    }
}

void FacePanel::leaveEvent(QEvent *) {
    if (m_marked >= 0) {
        m_marked = -1;
        update();
    }
}

void FacePanel::mouseReleaseEvent(QMouseEvent *event) {
    const QPoint pos = event->position().toPoint();
    for (int tab = 0; tab < tabCount(); ++tab) {
        if (tabRect(tab).contains(pos)) {
            setCurrentTab(tab);
            return;
        }
    }
    pick(faceIndexAt(pos));
}

void FacePanel::wheelEvent(QWheelEvent *event) {
    // One notch of a usual wheel is 120, and turning it away from the user is positive, hence the
    // minus: -240 scrolls two rows down. A finer step such as -40 divides to 0 and still moves one
    // row by its sign.
    const int notches = event->angleDelta().y() / 120;
    scrollBy(notches != 0 ? -notches : (event->angleDelta().y() < 0 ? 1 : -1));
}

// QWidget hands Tab and Shift+Tab to keyPressEvent only if this returns false.
bool FacePanel::focusNextPrevChild(bool) {
    return false;
}

void FacePanel::keyPressEvent(QKeyEvent *event) {
    const int marked = m_marked < 0 ? -1 : m_marked;
    switch (event->key()) {
    case Qt::Key_Right:
        // Needs no case for a missing mark, because -1 + 1 is already the first face; the other
        // arrows begin at 0 explicitly.
        mark(marked + 1);
        return;
    case Qt::Key_Left:
        mark(marked < 0 ? 0 : marked - 1);
        return;
    case Qt::Key_Down:
        mark(marked < 0 ? 0 : marked + columns());
        return;
    case Qt::Key_Up:
        mark(marked < 0 ? 0 : marked - columns());
        return;
    case Qt::Key_Tab:
        setCurrentTab((m_tab + 1) % tabCount());
        return;
    case Qt::Key_Backtab:
        // Adding tabCount() keeps the remainder from going negative: with 3 tabs, tab 0 goes to (0
        // + 3 - 1) % 3 = 2.
        setCurrentTab((m_tab + tabCount() - 1) % tabCount());
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        pick(m_marked);
        return;
    case Qt::Key_Escape:
        close();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

} // namespace chatkit
