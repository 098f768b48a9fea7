/*
 * Shows earlier shots as a paged grid of cards and reports the ticked ones when the user imports.
 * The state object holds the shots and runs the loading and deleting, the model presents its rows
 * to the grid, and the delegate paints them. Clicks, scrolling, the wheel and F5 turn into calls
 * on the state, whose tasks are started through runFor. Changes come back as model signals and the
 * list's idle signal, which lead to followRows() to choose between grid and indicator. Card and
 * cell sizes follow the viewport's width through relayout().
 */
#include "pages/editScriptPage/histroyScriptWaterfall.h"

#include "controls/cardGrid.h"
#include "controls/itemLongPress.h"
#include "controls/myProgressIndicator.h"
#include "controls/theme.h"
#include "pages/editScriptPage/scriptCardDelegate.h"
#include "provider/script/historyScriptGridModel.h"
#include "provider/script/histroyScriptWaterfallState.h"
#include "utils/taskUtils.h"

#include "imagecache/networkImageCache.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

using Layout = ScriptCardDelegate::Layout;

namespace {
const QString kButtonStyle =
    u"QPushButton { min-height: 36px; border-radius: 18px; font-size: 10.5pt; }"
    u"QPushButton#historyBackButton { background: rgba(255,255,255,0.12); color: #F2F2F5; border: none; }"
    u"QPushButton#historyImportButton { background: #7E91FA; color: white; border: none; font-weight: 600; }"_s;
}

// The state is built first because the model's constructor takes a reference to it; the member
// order in the class fixes this sequence, not the order written here.
HistroyScriptWaterfall::HistroyScriptWaterfall(std::shared_ptr<ScriptBackend> backend, AppEvents &events,
                                               NetworkImageCache &images, Confirm confirm, QWidget *parent)
    : QWidget(parent)
    , m_state(new HistroyScriptWaterfallState(std::move(backend), events, this))
    , m_model(new HistoryScriptGridModel(*m_state, this))
    , m_delegate(new ScriptCardDelegate(Layout::History, images, this))
    , m_confirm(std::move(confirm)) {
    setObjectName(u"histroyScriptWaterfall"_s);
    setStyleSheet(kButtonStyle);
    // Lets the widget take keyboard focus by click or Tab, so that F5 can arrive in
    // keyPressEvent().
    setFocusPolicy(Qt::StrongFocus);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto *body = new QWidget(this);
    m_stack = new QStackedLayout(body);
    m_grid = new QListView(body);
    m_grid->setObjectName(u"historyGrid"_s);
    CardGrid::setUp(m_grid);
    // Room for the scroll bar is kept from the start, so a second page of cards does not take a
    // column away.
    m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_grid->setModel(m_model);
    m_grid->setItemDelegate(m_delegate);
    m_grid->setStyleSheet(u"QListView { background: transparent; }"_s);
    m_indicator = new MyProgressIndicator(body);
    m_stack->addWidget(m_grid);
    m_stack->addWidget(m_indicator);
    column->addWidget(body, 1);

    auto *buttons = new QHBoxLayout;
    m_back = new QPushButton(u"返回"_s, this);
    m_back->setObjectName(u"historyBackButton"_s);
    m_import = new QPushButton(u"确认导入"_s, this);
    m_import->setObjectName(u"historyImportButton"_s);
    for (QPushButton *button : {m_back, m_import}) {
        button->setFixedWidth(buttonWidth);
        button->setCursor(Qt::PointingHandCursor);
    }
    buttons->addWidget(m_back);
    buttons->addStretch(1);
    buttons->addWidget(m_import);
    column->addLayout(buttons);

    connect(m_back, &QPushButton::clicked, this, &HistroyScriptWaterfall::backRequested);
    connect(m_import, &QPushButton::clicked, this,
            [this] { emit importRequested(m_state->selectedShots()); });
    // The release that ends a long press can also count as a click, so a press that has already
    // fired must not toggle the tick as well. The lambda reads m_longPress when the click comes,
    // which is why it may be connected before that member is set.
    connect(m_grid, &QListView::clicked, this, [this](const QModelIndex &index) {
        if (!m_longPress->fired())
            m_state->toggle(index.row());
    });
    // Qt sends this under the CustomContextMenu policy. The position is in viewport coordinates,
    // as indexAt() expects, and a point that hits no item gives an invalid index and no question.
    connect(m_grid, &QListView::customContextMenuRequested, this, [this](const QPoint &pos) {
        const QModelIndex index = m_grid->indexAt(pos);
        if (index.isValid())
            askToDelete(index.row());
    });
    // The state gets both position and maximum, so the decision whether to load another page is
    // made there and not here.
    connect(m_grid->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        runFor(this, m_state->onScrolled(value, m_grid->verticalScrollBar()->maximum()));
    });
    // The viewport is the receiver, so the connection ends with it. The whole viewport is
    // repainted because the lambda does not work out which card was waiting for the picture.
    connect(&images, &NetworkImageCache::imageReady, m_grid->viewport(),
            [this] { m_grid->viewport()->update(); });
    connect(&m_state->list(), &PagedList::idleChanged, this, &HistroyScriptWaterfall::followRows);
    connect(m_model, &QAbstractItemModel::modelReset, this, &HistroyScriptWaterfall::followRows);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &HistroyScriptWaterfall::followRows);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &HistroyScriptWaterfall::followRows);

    m_longPress = new ItemLongPress(m_grid, longPressMs);
    connect(m_longPress, &ItemLongPress::longPressed, this,
            [this](const QModelIndex &index) { askToDelete(index.row()); });
    // Installed once m_grid is set, since eventFilter() compares the watched object with its
    // viewport.
    m_grid->viewport()->installEventFilter(this);

    // Settles which page of the stack is visible before the first load is started.
    followRows();
    runFor(this, m_state->loadPage());
}

HistroyScriptWaterfall::~HistroyScriptWaterfall() = default;

// With no rows the indicator stays in front, both while more history is expected and when there
// turns out to be none; historyHasMore() tells it which of the two holds.
void HistroyScriptWaterfall::followRows() {
    const bool empty = m_model->rowCount() == 0;
    m_indicator->setLoading(m_state->historyHasMore());
    m_stack->setCurrentWidget(empty ? static_cast<QWidget *>(m_indicator) : m_grid);
}

// Grid and delegate must be sized from the same width. If one were updated alone, the painted card
// would no longer fit the cell it lies in.
void HistroyScriptWaterfall::relayout() {
    const int width = m_grid->viewport()->width();
    m_grid->setGridSize(ScriptCardDelegate::cellSize(Layout::History, width));
    m_delegate->setCardSize(ScriptCardDelegate::cardSize(Layout::History, width));
}

void HistroyScriptWaterfall::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    relayout();
}

// Starts the question and notes the shot's relationId, since the answer arrives later. Without a
// confirm function nothing is asked and nothing is removed; a row past the end of the list gives
// the id 0.
void HistroyScriptWaterfall::askToDelete(int row) {
    if (!m_confirm)
        return;
    auto asking = m_confirm(this, u"是否移除当前历史镜头"_s);
    const qint64 relationId =
        row < m_state->historyShots().size() ? m_state->historyShots().at(row).relationId : 0;
    runFor(this, std::move(asking), [this, relationId](bool confirmed) {
        if (!confirmed)
            return;
        // Found again by its link: rows may have moved while the question was open.
        const QList<MovieScriptData> &shots = m_state->historyShots();
        // Looks up the row the shot has now and stops at the first match, so one answer starts at
        // most one deletion. If the shot has left the list in the meantime, nothing happens.
        for (qsizetype i = 0; i < shots.size(); ++i) {
            if (shots.at(i).relationId == relationId) {
                runFor(this, m_state->deleteShot(int(i)));
                return;
            }
        }
    });
}

void HistroyScriptWaterfall::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_F5) {
        runFor(this, m_state->refresh());
        return;
    }
    // Other keys go to the base class, which ignores those it does not use so that the parent can
    // have them.
    QWidget::keyPressEvent(event);
}

bool HistroyScriptWaterfall::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_grid->viewport()) {
        switch (event->type()) {
        case QEvent::Wheel: {
            // Pulled down while already at the top: refresh.
            auto *wheel = static_cast<QWheelEvent *>(event);
            // A positive y is a turn that scrolls up. The position is read before the grid handles
            // the event, so the turn that reaches the top does not refresh, but a further one
            // does.
            if (wheel->angleDelta().y() > 0 && m_grid->verticalScrollBar()->value() == 0) {
                runFor(this, m_state->refresh());
            }
            break;
        }
        // The viewport can change size without this widget doing so, and relayout() measures the
        // viewport.
        case QEvent::Resize:
            relayout();
            break;
        default:
            break;
        }
    }
    // The base class returns false, so the grid still receives the wheel and resize events seen
    // here.
    return QWidget::eventFilter(watched, event);
}
