#include "pages/contentPages/manageContentPage.h"

#include "controls/cardGrid.h"
#include "controls/theme.h"
#include "pages/contentPages/contentCardDelegate.h"
#include "pages/contentPages/manageContentGridModel.h"
#include "pages/orderPages/orderDetailsPanel.h"
#include "pages/orderPages/orderPageIcons.h"
#include "provider/appEvents.h"
#include "provider/manageContentPageState.h"

#include "imagecache/networkImageCache.h"

#include <QAction>
#include <QActionGroup>
#include <QCursor>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QScrollBar>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const QString kStyle = uR"(
QLineEdit#searchBox {
    background: rgba(255, 255, 255, 0.07);
    border: 1px solid rgba(255, 255, 255, 0.12);
    border-radius: 20px;
    padding: 0 8px 0 16px;
    font-size: 10pt;
}
QLineEdit#searchBox:focus { border-color: #7E91FA; }
QToolButton[contentHeader="true"] {
    background: transparent;
    border: none;
    border-radius: 8px;
    padding: 0 10px;
    color: #F2F2F5;
    min-height: 36px;
}
QToolButton[contentHeader="true"]:hover { background: rgba(255, 255, 255, 0.08); }
QLabel#emptyLabel { color: #A8A8B3; font-size: 11pt; }
QListView#contentGrid { background: transparent; border: none; }
)"_s;

} // namespace

ManageContentPage::ManageContentPage(const QList<int> &statusCodes, BackendClient &client,
                                     NetworkImageCache &images, AppEvents &events, QWidget *parent)
    : QWidget(parent)
    , m_images(images)
    , m_events(events)
    , m_state(new ManageContentPageState(client, this)) {
    setObjectName(u"manageContentPage"_s);
    setStyleSheet(kStyle);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 16, 0);
    layout->setSpacing(16);
    layout->addWidget(buildHeader());
    buildGrid();
    m_empty = new QLabel(u"暂无数据"_s, this);
    m_empty->setObjectName(u"emptyLabel"_s);
    m_empty->setAlignment(Qt::AlignCenter);
    m_body = new QStackedLayout;
    m_body->addWidget(m_empty);
    m_body->addWidget(m_grid);
    layout->addLayout(m_body, 1);
    m_contextCard = new OrderDetailsPanel(this);

    connect(m_state, &ManageContentPageState::queryChanged, this, &ManageContentPage::updateHeader);
    connect(m_state, &ManageContentPageState::postsReset, this, &ManageContentPage::updateBody);
    connect(m_state, &ManageContentPageState::postsAppended, this, &ManageContentPage::updateBody);
    updateHeader();
    updateBody();
    showStatus(statusCodes);
}

ManageContentPage::~ManageContentPage() = default;

QWidget *ManageContentPage::buildHeader() {
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 8, 0);
    row->setSpacing(6);

    m_search = new QLineEdit(header);
    m_search->setObjectName(u"searchBox"_s);
    m_search->setFixedSize(400, 40);
    m_search->setPlaceholderText(u"搜索标题、正文"_s);
    m_search->setFocusPolicy(Qt::ClickFocus);
    QAction *searchAction = m_search->addAction(
        OrderPageIcons::search(QColor::fromRgba(Theme::secondaryText)), QLineEdit::TrailingPosition);
    searchAction->setObjectName(u"searchAction"_s);
    searchAction->setToolTip(u"搜索"_s);
    const auto submit = [this] {
        auto task = m_state->submitSearch();
        Q_UNUSED(task);
    };
    connect(searchAction, &QAction::triggered, this, submit);
    connect(m_search, &QLineEdit::returnPressed, this, submit);
    connect(m_search, &QLineEdit::textChanged, this,
            [this](const QString &text) { m_state->setSearchText(text); });
    row->addWidget(m_search);
    row->addStretch(1);

    const auto headerButton = [header](const QString &name) {
        auto *button = new QToolButton(header);
        button->setObjectName(name);
        button->setProperty("contentHeader", true);
        button->setCursor(Qt::PointingHandCursor);
        button->setIconSize(QSize(18, 18));
        return button;
    };

    // Both menus open at the pointer.
    auto *directionMenu = new QMenu(this);
    directionMenu->setObjectName(u"sortDirectionMenu"_s);
    m_sortTypeActions = new QActionGroup(directionMenu);
    CardGrid::addChoice(directionMenu, m_sortTypeActions, u"升序"_s, u"asc"_s);
    CardGrid::addChoice(directionMenu, m_sortTypeActions, u"降序"_s, u"desc"_s);
    connect(m_sortTypeActions, &QActionGroup::triggered, this, [this](QAction *action) {
        auto task = m_state->chooseSortType(action->data().toString());
        Q_UNUSED(task);
    });
    m_sortDirection = headerButton(u"sortDirectionButton"_s);
    m_sortDirection->setToolButtonStyle(Qt::ToolButtonIconOnly);
    connect(m_sortDirection, &QToolButton::clicked, directionMenu,
            [directionMenu] { directionMenu->popup(QCursor::pos()); });
    row->addWidget(m_sortDirection);

    auto *fieldMenu = new QMenu(this);
    fieldMenu->setObjectName(u"sortFieldMenu"_s);
    m_sortFieldActions = new QActionGroup(fieldMenu);
    for (const auto &[value, text] : ManageContentPageState::sortFields())
        CardGrid::addChoice(fieldMenu, m_sortFieldActions, text, value);
    fieldMenu->addSeparator();
    connect(m_sortFieldActions, &QActionGroup::triggered, this, [this](QAction *action) {
        auto task = m_state->chooseSortField(action->data().toString());
        Q_UNUSED(task);
    });
    m_sortField = headerButton(u"sortFieldButton"_s);
    m_sortField->setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(m_sortField, &QToolButton::clicked, fieldMenu, [fieldMenu] { fieldMenu->popup(QCursor::pos()); });
    row->addWidget(m_sortField);
    return header;
}

void ManageContentPage::buildGrid() {
    m_grid = new QListView(this);
    m_grid->setObjectName(u"contentGrid"_s);
    CardGrid::setUp(m_grid);

    m_model = new ManageContentGridModel(*m_state, this);
    m_delegate = new ContentCardDelegate(m_images, this);
    m_grid->setModel(m_model);
    m_grid->setItemDelegate(m_delegate);
    m_grid->viewport()->installEventFilter(this);

    connect(m_grid, &QListView::clicked, this, [this](const QModelIndex &index) { openPost(index.row()); });
    connect(m_grid, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        const QModelIndex index = m_grid->indexAt(pos);
        if (index.isValid())
            showContextCard(index.row(), m_grid->viewport()->mapToGlobal(pos));
    });
    connect(m_grid->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        auto task = m_state->onScrolled(value, m_grid->verticalScrollBar()->maximum());
        Q_UNUSED(task);
    });
    connect(&m_images, &NetworkImageCache::imageReady, m_grid->viewport(), qOverload<>(&QWidget::update));
    connect(&m_images, &NetworkImageCache::imageFailed, m_grid->viewport(), qOverload<>(&QWidget::update));
}

bool ManageContentPage::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_grid->viewport() && event->type() == QEvent::Resize)
        relayoutGrid();
    return QWidget::eventFilter(watched, event);
}

void ManageContentPage::relayoutGrid() {
    if (const std::optional<QSize> card = CardGrid::relayout(m_grid))
        m_delegate->setCardSize(*card);
}

void ManageContentPage::updateHeader() {
    const QColor iconColour = QColor::fromRgba(Theme::text);
    const bool ascending = m_state->sortType() == u"asc"_s;
    m_sortDirection->setIcon(ascending ? OrderPageIcons::sortAscending(iconColour)
                                       : OrderPageIcons::sortDescending(iconColour));
    m_sortDirection->setToolTip(ascending ? u"升序"_s : u"降序"_s);
    CardGrid::check(m_sortTypeActions, m_state->sortType());
    m_sortField->setText(m_state->sortLabel());
    CardGrid::check(m_sortFieldActions, m_state->sortField());
    if (m_search->text() != m_state->searchText()) {
        const QSignalBlocker blocker(m_search);
        m_search->setText(m_state->searchText());
    }
}

void ManageContentPage::updateBody() {
    m_body->setCurrentWidget(m_state->posts().isEmpty() ? static_cast<QWidget *>(m_empty) : m_grid);
}

void ManageContentPage::showStatus(const QList<int> &statusCodes) {
    auto task = m_state->showStatus(statusCodes);
    Q_UNUSED(task);
}

void ManageContentPage::openPost(int row) {
    if (const ContentWaterfallData *post = m_model->post(row))
        m_events.pushRoute(u"editContent"_s, {{u"content_id"_s, QString::number(post->id)}});
}

void ManageContentPage::showContextCard(int row, const QPoint &globalPos) {
    if (const ContentWaterfallData *post = m_model->post(row))
        m_contextCard->showDetails(ManageContentPageState::contextCardText(*post), globalPos);
}
