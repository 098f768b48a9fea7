#include "pages/contentPages/manageContentPage.h"

#include "controls/cardGrid.h"
#include "controls/cardListBody.h"
#include "controls/listPageHeader.h"
#include "controls/listSearchBox.h"
#include "pages/contentPages/contentCardDelegate.h"
#include "pages/orderPages/orderDetailsPanel.h"
#include "provider/common/appEvents.h"
#include "provider/content/manageContentGridModel.h"
#include "provider/content/manageContentPageState.h"
#include "utils/taskUtils.h"

#include <QAction>
#include <QActionGroup>
#include <QCursor>
#include <QListView>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const QString kStyle = uR"(
QToolButton[listHeader="true"] {
    background: transparent;
    border: none;
    border-radius: 8px;
    padding: 0 10px;
    color: #F2F2F5;
    min-height: 36px;
}
QToolButton[listHeader="true"]:hover { background: rgba(255, 255, 255, 0.08); }
)"_s;

} // namespace

ManageContentPage::ManageContentPage(ManageContentPageState *state, const QList<int> &statusCodes,
                                     NetworkImageCache &images, AppEvents &events, QWidget *parent)
    : QWidget(parent)
    , m_images(images)
    , m_events(events)
    , m_state(state) {
    m_state->setParent(this);
    setObjectName(u"manageContentPage"_s);
    setStyleSheet(kStyle);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 16, 0);
    layout->setSpacing(16);
    layout->addWidget(buildHeader());
    buildBody();
    layout->addWidget(m_body, 1);
    m_contextCard = new OrderDetailsPanel(this);

    connect(m_state, &ManageContentPageState::queryChanged, this, &ManageContentPage::updateHeader);
    updateHeader();
    showStatus(statusCodes);
}

ManageContentPage::~ManageContentPage() = default;

QWidget *ManageContentPage::buildHeader() {
    auto *header = new ListPageHeader(u"搜索标题、正文"_s, this);
    m_search = header->searchBox();
    connect(m_search, &ListSearchBox::submitted, this, [this] { runFor(this, m_state->submitSearch()); });
    connect(m_search, &QLineEdit::textChanged, this,
            [this](const QString &text) { m_state->setSearchText(text); });

    // Both menus open at the pointer.
    auto *directionMenu = new QMenu(this);
    directionMenu->setObjectName(u"sortDirectionMenu"_s);
    m_sort.directions = new QActionGroup(directionMenu);
    CardGrid::addChoice(directionMenu, m_sort.directions, u"升序"_s, u"asc"_s);
    CardGrid::addChoice(directionMenu, m_sort.directions, u"降序"_s, u"desc"_s);
    connect(m_sort.directions, &QActionGroup::triggered, this,
            [this](QAction *action) { runFor(this, m_state->chooseSortType(action->data().toString())); });
    m_sort.direction = header->addButton(u"sortDirectionButton"_s);
    m_sort.direction->setToolButtonStyle(Qt::ToolButtonIconOnly);
    connect(m_sort.direction, &QToolButton::clicked, directionMenu,
            [directionMenu] { directionMenu->popup(QCursor::pos()); });

    auto *fieldMenu = new QMenu(this);
    fieldMenu->setObjectName(u"sortFieldMenu"_s);
    m_sort.fields = new QActionGroup(fieldMenu);
    for (const auto &[value, text] : ManageContentPageState::sortFields())
        CardGrid::addChoice(fieldMenu, m_sort.fields, text, value);
    fieldMenu->addSeparator();
    connect(m_sort.fields, &QActionGroup::triggered, this,
            [this](QAction *action) { runFor(this, m_state->chooseSortField(action->data().toString())); });
    m_sort.field = header->addButton(u"sortFieldButton"_s);
    m_sort.field->setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(m_sort.field, &QToolButton::clicked, fieldMenu,
            [fieldMenu] { fieldMenu->popup(QCursor::pos()); });
    return header;
}

void ManageContentPage::buildBody() {
    m_model = new ManageContentGridModel(*m_state, this);
    m_delegate = new ContentCardDelegate(m_images, this);
    m_body = new CardListBody(u"contentGrid"_s, m_model, m_delegate, m_images, this);
    connect(m_body, &CardListBody::cardClicked, this, &ManageContentPage::openPost);
    connect(m_body, &CardListBody::cardContextRequested, this, &ManageContentPage::showContextCard);
    connect(m_body, &CardListBody::scrolled, this, [this](int offset, int maximumExtent) {
        runFor(this, m_state->onScrolled(offset, maximumExtent));
    });
    connect(m_body, &CardListBody::cardSizeChanged, this,
            [this](QSize size) { m_delegate->setCardSize(size); });
}

QListView *ManageContentPage::grid() const {
    return m_body->grid();
}

void ManageContentPage::updateHeader() {
    m_sort.show(m_state->sortType(), m_state->sortField(), m_state->sortLabel());
    m_search->showText(m_state->searchText());
}

void ManageContentPage::showStatus(const QList<int> &statusCodes) {
    runFor(this, m_state->showStatus(statusCodes));
}

void ManageContentPage::openPost(int row) {
    if (const ContentWaterfallData *post = m_model->post(row))
        m_events.pushRoute(u"editContent"_s, {{u"content_id"_s, QString::number(post->id)}});
}

void ManageContentPage::showContextCard(int row, const QPoint &globalPos) {
    if (const ContentWaterfallData *post = m_model->post(row))
        m_contextCard->showDetails(ManageContentPageState::contextCardText(*post), globalPos);
}
