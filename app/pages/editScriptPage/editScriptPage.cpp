/*
 * Runs the script editor page: a grid of draggable shot cards, or a message in its place, above
 * which a header offers a blank shot or an import. The data lives in EditScriptPageState, which
 * the page owns; the grid model reads it, and followScripts switches between grid and message on
 * its signals. The event filter on the grid's viewport records where the mouse went down, and the
 * click handler uses that to choose between editor and details. Dialogs and sheets are overlays
 * run through runFor.
 */
#include "pages/editScriptPage/editScriptPage.h"

#include "controls/cardGrid.h"
#include "controls/dialogs/dialogManager.h"
#include "controls/pageBackButton.h"
#include "controls/theme.h"
#include "globalData.h"
#include "pages/editScriptPage/histroyScriptWaterfall.h"
#include "pages/editScriptPage/scriptCardDelegate.h"
#include "pages/editScriptPage/scriptDetailDialog.h"
#include "pages/editScriptPage/scriptEditSheet.h"
#include "provider/script/editScriptGridModel.h"
#include "provider/script/editScriptPageState.h"
#include "services/upload/localFilePicker.h"
#include "utils/taskUtils.h"

#include "imagecache/networkImageCache.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

using Layout = ScriptCardDelegate::Layout;

namespace {

// Matches by object name and by the editorAction property, both set in the code below.
// #importButton outranks the property rule and so keeps its own background.
const QString kPageStyle = uR"(
QLabel#pageTitle { color: #F2F2F5; font-size: 15pt; font-weight: 600; }
QToolButton#backButton { border: none; color: #F2F2F5; font-size: 16pt; }
QPushButton[editorAction="true"] {
    min-height: 34px; border-radius: 8px; padding: 0 16px; color: #F2F2F5;
    background: rgba(255, 255, 255, 0.08); border: 1px solid rgba(255, 255, 255, 0.12);
}
QPushButton#importButton { background: #7E91FA; border: none; color: white; }
QLabel#emptyText { color: #A8A8B3; font-size: 11pt; }
QListView#scriptGrid { background: transparent; }
)"_s;

// The default for m_pick, which the page hands to the edit sheet instead of having the sheet call
// the picker itself.
QCoro::Task<QStringList> pickOnePicture() {
    auto picking = LocalFilePicker::pick(false, GlobalData::instance().allowedExtensions);
    co_return co_await picking;
}

// The default for m_confirm. The text is taken by value because a coroutine keeps its parameters
// across the wait, while a reference could outlive the caller's string.
QCoro::Task<bool> confirmWithDialog(QWidget *context, QString text) {
    auto asking = DialogManager::showConfirmDialog(context, text);
    const std::optional<bool> answer = co_await asking;
    // A dialog closed without an answer yields no value and counts as a refusal.
    co_return answer.value_or(false);
}

} // namespace

EditScriptPage::EditScriptPage(EditScriptPageState *state, AppEvents &events, NetworkImageCache &images,
                               std::function<void()> goBack, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_events(events)
    , m_images(images)
    , m_goBack(std::move(goBack))
    , m_pick(&pickOnePicture)
    , m_confirm(&confirmWithDialog) {
    setObjectName(u"editScriptPage"_s);
    setStyleSheet(kPageStyle);
    // Makes the page the owner, so the state goes away with it; importFromHistory guards against
    // exactly that.
    m_state->setParent(this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 16, 0);
    column->setSpacing(16);
    column->addWidget(buildHeader());

    auto *body = new QWidget(this);
    m_stack = new QStackedLayout(body);
    m_grid = new QListView(body);
    m_grid->setObjectName(u"scriptGrid"_s);
    // Comes before the settings below so that they have the last word on scroll bar, selection and
    // dragging.
    CardGrid::setUp(m_grid);
    // Room for the scroll bar is kept from the start, so a second page of cards does not take a
    // column away.
    m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Cards are dragged into a new order; a drag needs the card selected.
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setDragEnabled(true);
    m_grid->setAcceptDrops(true);
    // A static grid's viewport refuses drops unless told otherwise.
    m_grid->viewport()->setAcceptDrops(true);
    m_grid->setDropIndicatorShown(true);
    m_grid->setDragDropMode(QAbstractItemView::DragDrop);
    m_grid->setDefaultDropAction(Qt::MoveAction);
    m_model = new EditScriptGridModel(*m_state, this);
    m_delegate = new ScriptCardDelegate(Layout::Editor, images, this);
    m_grid->setModel(m_model);
    m_grid->setItemDelegate(m_delegate);
    // A list view receives mouse presses and size changes in its viewport, so the filter sits
    // there and not on the view.
    m_grid->viewport()->installEventFilter(this);
    m_empty = new QLabel(body);
    m_empty->setObjectName(u"emptyText"_s);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    m_stack->addWidget(m_grid);
    m_stack->addWidget(m_empty);
    column->addWidget(body, 1);

    // clicked carries only the index, so the recorded press position tells whether the edit icon
    // was hit. That position and visualRect() both use viewport coordinates, which makes them
    // comparable.
    connect(m_grid, &QListView::clicked, this, [this](const QModelIndex &index) {
        if (m_delegate->editIconRect(m_grid->visualRect(index)).contains(m_pressPos))
            openEditor(index.row());
        else
            showDetails(index.row());
    });
    // The viewport is the context object, so the connection ends when it is destroyed.
    connect(&images, &NetworkImageCache::imageReady, m_grid->viewport(),
            [this] { m_grid->viewport()->update(); });
    connect(m_state, &EditScriptPageState::scriptsChanged, this, &EditScriptPage::followScripts);
    connect(m_state, &EditScriptPageState::loadingChanged, this, &EditScriptPage::followScripts);
    // Sets the first view by hand, since neither signal has to come before the load below.
    followScripts();

    runFor(this, m_state->getMovieScript());
}

EditScriptPage::~EditScriptPage() = default;

ScriptEditSheet *EditScriptPage::editSheet() const {
    return m_sheet;
}

ScriptDetailDialog *EditScriptPage::detailDialog() const {
    return m_details;
}

HistroyScriptWaterfall *EditScriptPage::history() const {
    return m_history;
}

QWidget *EditScriptPage::buildHeader() {
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto *back = makePageBackButton(header);
    auto *title = new QPushButton(u"编辑脚本"_s, header);
    title->setObjectName(u"titleButton"_s);
    title->setFlat(true);
    title->setCursor(Qt::PointingHandCursor);
    title->setStyleSheet(u"QPushButton { color: #F2F2F5; font-size: 15pt; font-weight: 600; border: none;"
                         " background: transparent; text-align: left; }"_s);
    // The list is typed by the base class so that the arrow and the title can share one handler.
    for (QAbstractButton *button : std::initializer_list<QAbstractButton *>{back, title})
        connect(button, &QAbstractButton::clicked, this, [this] {
            if (m_goBack)
                m_goBack();
        });
    row->addWidget(back);
    row->addWidget(title);
    row->addStretch(1);
    auto *blank = new QPushButton(u"手动创建"_s, header);
    blank->setObjectName(u"blankButton"_s);
    auto *import = new QPushButton(u"从历史分镜中导入"_s, header);
    import->setObjectName(u"importButton"_s);
    // The list order is also the order in the row: blank first, then import.
    for (QPushButton *button : {blank, import}) {
        button->setProperty("editorAction", true);
        button->setCursor(Qt::PointingHandCursor);
        row->addWidget(button);
    }
    connect(blank, &QPushButton::clicked, this, &EditScriptPage::addBlankShot);
    connect(import, &QPushButton::clicked, this, &EditScriptPage::importFromHistory);
    return header;
}

// Shots on hand win over any message, so a reload or a failure does not hide them. With none, a
// failure text comes before the loading text, and the hint shows only when neither applies.
void EditScriptPage::followScripts() {
    if (!m_state->scripts().isEmpty()) {
        m_stack->setCurrentWidget(m_grid);
        return;
    }
    m_empty->setText(!m_state->loadFailure().isEmpty() ? m_state->loadFailure()
                     : m_state->loading()              ? u"加载中…"_s
                                          : u"还没有镜头，点击“手动创建”或“从历史分镜中导入”添加"_s);
    m_stack->setCurrentWidget(m_empty);
}

// Derives the cell and card sizes from the viewport's width, so it runs on a viewport resize. The
// early return skips a new layout when the cell stays the same.
void EditScriptPage::relayout() {
    const int width = m_grid->viewport()->width();
    const QSize cell = ScriptCardDelegate::cellSize(Layout::Editor, width);
    if (cell == m_grid->gridSize())
        return;
    m_grid->setGridSize(cell);
    // A quarter of a cell for one scroll step: 80 for a cell 320 high.
    m_grid->verticalScrollBar()->setSingleStep(cell.height() / 4);
    m_delegate->setCardSize(ScriptCardDelegate::cardSize(Layout::Editor, width));
}

bool EditScriptPage::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_grid->viewport()) {
        if (event->type() == QEvent::MouseButtonPress)
            m_pressPos = static_cast<QMouseEvent *>(event)->position().toPoint();
        else if (event->type() == QEvent::Resize)
            relayout();
    }
    // Only watches: the event goes on to the grid, which still needs it for selecting and
    // dragging.
    return QWidget::eventFilter(watched, event);
}

// The range check comes first because at() requires a valid row. The dialog receives the shot
// together with its row.
void EditScriptPage::showDetails(int row) {
    if (row < 0 || row >= m_state->scripts().size())
        return;
    m_state->showDetails(row);
    m_details = new ScriptDetailDialog(this, m_state->scripts().at(row), row, m_images, m_events);
    runFor(this, OverlayDialog::run(m_details));
}

void EditScriptPage::openEditor(int row) {
    // The state has to accept the row first; if it refuses, no sheet is built. The sheet then
    // works on the same state as the page.
    if (!m_state->openEditor(row))
        return;
    m_sheet = new ScriptEditSheet(this, *m_state, m_images, m_pick, m_confirm);
    runFor(this, OverlayDialog::run(m_sheet));
}

// Wraps the blank shot in a list of one, so it takes the same path as an import.
void EditScriptPage::addBlankShot() {
    runFor(this, m_state->addNewScript({MovieScriptData::blank()}));
}

// Opens the history as a sheet at the bottom of the page. The sheet ends with true when shots are
// imported and with false on going back, which adds nothing.
void EditScriptPage::importFromHistory() {
    auto *sheet = new OverlayDialog(this);
    sheet->setObjectName(u"historySheet"_s);
    sheet->setCardAlignment(Qt::AlignBottom | Qt::AlignHCenter);
    sheet->setCardColor(QColor::fromRgba(Theme::surfaceOpaque));
    const QWidget *frame = window();
    // Leaves 48 of the window's width free but keeps at least 360, and takes 80% of the height:
    // 1200 by 900 gives 1152 by 720, and a width of 380 gives 360 instead of 332.
    sheet->card()->setFixedSize(qMax(360, frame->width() - 48), int(frame->height() * 0.8));
    m_history = new HistroyScriptWaterfall(m_state->backend(), m_events, m_images, m_confirm, sheet->card());
    sheet->cardLayout()->addWidget(m_history);
    // The handler belongs to the sheet, not to the state, so it holds a pointer that turns null if
    // the state is deleted.
    const QPointer<EditScriptPageState> state(m_state);
    connect(m_history, &HistroyScriptWaterfall::importRequested, sheet,
            [sheet, state](const QList<MovieScriptData> &shots) {
                // Closes the sheet before adding the shots. The task runs under the state, not the
                // sheet, because the sheet is already finishing.
                sheet->finishWith(true);
                if (!state)
                    return;
                runFor(state.data(), state->addNewScript(shots));
            });
    connect(m_history, &HistroyScriptWaterfall::backRequested, sheet, [sheet] { sheet->finishWith(false); });
    runFor(this, OverlayDialog::run(sheet));
}
