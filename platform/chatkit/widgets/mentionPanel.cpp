/*
 * Filters a list of people by what has been typed and lets one be picked from a short scrolling
 * window of rows. m_candidates holds the full list and m_shown the matches; the mark and the first
 * visible row are indexes into m_shown, so setQuery resets both whenever it refills that list. The
 * mouse and moveMark work the same mark, and pickMarked reports it. Picking does not hide the
 * panel.
 */
#include "chatkit/widgets/mentionPanel.h"

#include <QMouseEvent>
#include <QPainter>

namespace chatkit {

MentionPanel::MentionPanel(QWidget *parent)
    : QWidget(parent) {
    // The panel never takes the focus, so typing can go on in the field that has it.
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_StyledBackground);
    hide();
}

// Drops the current filter too, so a caller with text already typed must call setQuery again
// afterwards.
void MentionPanel::setCandidates(QList<MentionCandidate> candidates) {
    m_candidates = std::move(candidates);
    setQuery({});
}

void MentionPanel::setQuery(const QString &query) {
    m_shown.clear();
    for (const MentionCandidate &candidate : std::as_const(m_candidates)) {
        if (query.isEmpty() || candidate.name.contains(query, Qt::CaseInsensitive) ||
            candidate.userID.contains(query, Qt::CaseInsensitive))
            m_shown.append(candidate);
    }
    m_marked = m_shown.isEmpty() ? -1 : 0;
    m_firstRow = 0;
    // One row is kept even with no match, as room for the notice. The extra 8 are the 4 pixels
    // above and below the rows that rowRect leaves.
    setFixedHeight(int(std::clamp<qsizetype>(m_shown.size(), 1, maxRows)) * rowHeight + 8);
    update();
}

void MentionPanel::moveMark(int rows) {
    if (m_shown.isEmpty())
        return;
    const int count = int(m_shown.size());
    // Wraps at both ends. A C++ remainder keeps the sign, so count is added before the second one:
    // with 5 rows, going up from row 0 gives (-1 + 5) % 5 = 4.
    m_marked = ((m_marked + rows) % count + count) % count;
    // Scrolls the least that shows the mark, which after a wrap means a jump to the other end.
    if (m_marked < m_firstRow)
        m_firstRow = m_marked;
    else if (m_marked >= m_firstRow + maxRows)
        m_firstRow = m_marked - maxRows + 1;
    update();
}

// The range test covers the mark of -1 that an empty result leaves, so nothing is emitted then.
void MentionPanel::pickMarked() {
    if (m_marked >= 0 && m_marked < m_shown.size())
        emit picked(m_shown.at(m_marked).userID, m_shown.at(m_marked).name);
}

// Takes an index into m_shown, not a position on screen, and gives an empty rectangle for rows
// scrolled out of view.
QRect MentionPanel::rowRect(int row) const {
    const int shownRow = row - m_firstRow;
    if (row < 0 || row >= m_shown.size() || shownRow < 0 || shownRow >= maxRows)
        return {};
    return {4, 4 + shownRow * rowHeight, width() - 8, rowHeight};
}

int MentionPanel::rowAt(QPoint pos) const {
    for (int row = m_firstRow; row < m_shown.size(); ++row) {
        if (rowRect(row).contains(pos))
            return row;
    }
    return -1;
}

void MentionPanel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(0xFFD9DDE0));
    painter.setBrush(QColor(0xFFFFFFFF));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    if (m_shown.isEmpty()) {
        painter.setPen(QColor(0xFF999999));
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("没有匹配的成员"));
        return;
    }
    const QFontMetrics metrics(font());
    for (int row = m_firstRow; row < m_shown.size(); ++row) {
        const QRect box = rowRect(row);
        // Rows run downwards from the first visible one, so the first empty rectangle ends the
        // window.
        if (box.isNull())
            break;
        if (row == m_marked) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0xFFE8F1FF));
            painter.drawRoundedRect(box, 4, 4);
        }
        painter.setPen(QColor(0xFF333333));
        painter.drawText(box.adjusted(10, 0, -10, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(m_shown.at(row).name, Qt::ElideRight, box.width() - 20));
    }
}

void MentionPanel::mouseMoveEvent(QMouseEvent *event) {
    const int row = rowAt(event->position().toPoint());
    // Over the border the last mark is kept, so there is still a row for pickMarked.
    if (row >= 0 && row != m_marked) {
        m_marked = row;
        update();
    }
}

void MentionPanel::mouseReleaseEvent(QMouseEvent *event) {
    const int row = rowAt(event->position().toPoint());
    if (row < 0)
        return;
    // pickMarked reads the mark, so it must be set first; a release may come without a move before
    // it.
    m_marked = row;
    pickMarked();
}

} // namespace chatkit
