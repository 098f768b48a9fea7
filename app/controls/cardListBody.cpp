/*
 * Switches between a card grid and an empty label, and turns the view's events into signals that
 * carry plain row numbers and sizes. Model changes pass through followRowCount(), which picks the
 * visible page, while viewport resizes pass through eventFilter(), which refits the cells.
 */
#include "controls/cardListBody.h"

#include "controls/cardGrid.h"

#include "imagecache/networkImageCache.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QLabel>
#include <QListView>
#include <QScrollBar>
#include <QStackedLayout>

using namespace Qt::StringLiterals;

CardListBody::CardListBody(const QString &gridName, QAbstractItemModel *model,
                           QAbstractItemDelegate *delegate, NetworkImageCache &images, QWidget *parent)
    : QWidget(parent)
    , m_stack(new QStackedLayout(this))
    , m_grid(new QListView(this))
    , m_empty(new QLabel(u"暂无数据"_s, this)) {
    setStyleSheet(u"QLabel#emptyLabel { color: #A8A8B3; font-size: 11pt; }\n"
                  "QListView { background: transparent; border: none; }"_s);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_empty->setObjectName(u"emptyLabel"_s);
    m_empty->setAlignment(Qt::AlignCenter);
    m_grid->setObjectName(gridName);
    CardGrid::setUp(m_grid);
    // The view takes ownership of neither the model nor the delegate, so both must be kept alive
    // elsewhere.
    m_grid->setModel(model);
    m_grid->setItemDelegate(delegate);
    // The viewport is watched rather than the grid, because a scroll bar that appears narrows the
    // viewport while the grid keeps its size.
    m_grid->viewport()->installEventFilter(this);
    m_stack->addWidget(m_empty);
    m_stack->addWidget(m_grid);
    // After the model has announced its rows, so that a grid shown under a resting pointer
    // finds the card there.
    connect(model, &QAbstractItemModel::modelReset, this, &CardListBody::followRowCount);
    connect(model, &QAbstractItemModel::rowsInserted, this, &CardListBody::followRowCount);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &CardListBody::followRowCount);
    // The model may already hold rows, for which no signal will come.
    followRowCount();

    connect(m_grid, &QListView::clicked, this,
            [this](const QModelIndex &index) { emit cardClicked(index.row()); });
    // For a scroll area this position is in viewport coordinates, which is what indexAt() expects
    // and why the viewport does the mapping. A click between cards has no valid index and is
    // dropped.
    connect(m_grid, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        const QModelIndex index = m_grid->indexAt(pos);
        if (index.isValid())
            emit cardContextRequested(index.row(), m_grid->viewport()->mapToGlobal(pos));
    });
    connect(m_grid->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this](int value) { emit scrolled(value, m_grid->verticalScrollBar()->maximum()); });
    // Pictures arrive one by one: repaint what is visible (updates coalesce into one paint).
    connect(&images, &NetworkImageCache::imageReady, m_grid->viewport(), qOverload<>(&QWidget::update));
    // A failure needs a repaint too, to swap the loading placeholder for the broken one.
    connect(&images, &NetworkImageCache::imageFailed, m_grid->viewport(), qOverload<>(&QWidget::update));
}

void CardListBody::followRowCount() {
    // The cast gives both branches of the conditional a common pointer type.
    m_stack->setCurrentWidget(m_grid->model()->rowCount() == 0 ? static_cast<QWidget *>(m_empty) : m_grid);
}

bool CardListBody::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_grid->viewport() && event->type() == QEvent::Resize) {
        // The viewport already has its new width here. relayout() returns a value only when the
        // cell changed, so listeners are not told about every resized pixel.
        if (const std::optional<QSize> card = CardGrid::relayout(m_grid))
            emit cardSizeChanged(*card);
    }
    return QWidget::eventFilter(watched, event);
}
