/*
 * Sets up a table over the transfer model and turns pointer events on painted buttons into calls
 * on that model. The delegate paints the cells and reports a click as an action, which the page
 * passes on with the row number. Since the buttons aren't widgets, an event filter on the viewport
 * works out whether one is under the pointer, sets the cursor and asks for repaints. It measures
 * with the delegate's own functions, so hovering and painting agree on where a button is.
 */
#include "pages/transferList/transferListPage.h"

#include "pages/transferList/transferRowDelegate.h"
#include "provider/transfer/transferListModel.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TransferListPage::TransferListPage(const QList<int> &status, TransfersProvider &provider, AppEvents &events,
                                   QWidget *parent)
    : QWidget(parent)
    , m_model(new TransferListModel(provider, events, TransferRows::viewFor(status), this))
    , m_delegate(new TransferRowDelegate(this))
    , m_table(new QTableView(this)) {
    setObjectName(u"transferListPage"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    m_table->setObjectName(u"transferTable"_s);
    m_table->setModel(m_model);
    m_table->setItemDelegate(m_delegate);
    m_table->setShowGrid(false);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setFocusPolicy(Qt::NoFocus);
    // Keeps editors from opening; mouse events still reach the delegate's editorEvent, where the
    // buttons are handled.
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setWordWrap(false);
    // Without tracking, move events come only while a mouse button is held, and the event filter
    // would miss plain hovering.
    m_table->setMouseTracking(true);
    m_table->setFrameShape(QFrame::NoFrame);

    QHeaderView *rows = m_table->verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(TransferRowDelegate::rowHeight);
    rows->setDefaultSectionSize(TransferRowDelegate::rowHeight);

    QHeaderView *columns = m_table->horizontalHeader();
    columns->setObjectName(u"transferHeader"_s);
    columns->setFixedHeight(headerHeight);
    columns->setHighlightSections(false);
    columns->setSectionsClickable(false);
    columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    columns->setMinimumSectionSize(0);
    for (int column = 0; column < TransferListModel::ColumnCount; ++column) {
        const int width = TransferListModel::columnWidths[column];
        // A width of 0 in columnWidths marks a column that stretches over the space the fixed ones
        // leave.
        columns->setSectionResizeMode(column, width ? QHeaderView::Fixed : QHeaderView::Stretch);
        if (width)
            columns->resizeSection(column, width);
    }
    layout->addWidget(m_table);

    connect(m_delegate, &TransferRowDelegate::actionTriggered, this,
            [this](const QModelIndex &index, TransferRows::Action action) {
                m_model->trigger(index.row(), action);
            });
    m_table->viewport()->installEventFilter(this);
    // The header's 12-pixel left padding equals the delegate's cellPadding, so headings line up
    // with the cells' contents.
    setStyleSheet(
        u"QTableView#transferTable { background: transparent; border: none; }"
        "QHeaderView#transferHeader::section { background: rgba(0, 0, 0, 0.3); color: #A8A8B3;"
        " border: none; border-bottom: 1px solid rgba(255, 255, 255, 0.12); padding-left: 12px; }"_s);
}

bool TransferListPage::eventFilter(QObject *watched, QEvent *event) {
    if (watched != m_table->viewport())
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::MouseMove || event->type() == QEvent::Leave) {
        // The button under the pointer is drawn lighter and takes the hand cursor.
        QModelIndex hovered;
        bool overButton = false;
        if (event->type() == QEvent::MouseMove) {
            const QPoint position = static_cast<QMouseEvent *>(event)->position().toPoint();
            hovered = m_table->indexAt(position);
            if (hovered.column() == TransferListModel::ActionColumn) {
                const int status = hovered.data(TransferListModel::StatusRole).toInt();
                overButton = TransferRowDelegate::actionAt(m_table->visualRect(hovered),
                                                           TransferRowDelegate::cellFont(m_table->font()),
                                                           status, position)
                                 .has_value();
            }
        }
        m_table->viewport()->setCursor(overButton ? Qt::PointingHandCursor : Qt::ArrowCursor);
        // The old cell is repainted before m_hovered is replaced, or its button would stay light
        // after the pointer left it.
        if (m_hovered.isValid())
            m_table->viewport()->update(m_table->visualRect(m_hovered));
        // On Leave, or off the rows, the index is invalid and its column is -1, so the remembered
        // cell is cleared. A persistent index follows its row when rows are inserted or removed
        // above it.
        m_hovered = hovered.column() == TransferListModel::ActionColumn ? QPersistentModelIndex(hovered)
                                                                        : QPersistentModelIndex();
        if (m_hovered.isValid())
            m_table->viewport()->update(m_table->visualRect(m_hovered));
    }
    return QWidget::eventFilter(watched, event);
}
