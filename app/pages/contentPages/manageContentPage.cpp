/*
 * Wires a page state to a header with search and sorting, a card grid and a context card. User
 * input goes to the state as calls, and those that may load posts are tasks run through runFor.
 * Results come back by two routes: posts through ManageContentGridModel, and sorting and search
 * text through queryChanged. The constructor ends with showStatus, which starts the first load.
 */
#include "pages/contentPages/manageContentPage.h"

#include "controls/cardGrid.h"
#include "controls/cardListBody.h"
#include "controls/listPageHeader.h"
#include "controls/listSearchBox.h"
#include "controls/sortMenus.h"
#include "pages/contentPages/contentCardDelegate.h"
#include "pages/orderPages/orderDetailsPanel.h"
#include "provider/common/appEvents.h"
#include "provider/content/manageContentGridModel.h"
#include "provider/content/manageContentPageState.h"
#include "utils/taskUtils.h"

#include <QListView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Matches by the listHeader property, not by name, so a tool button without it keeps its default
// look.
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
    // Makes the page the state's owner. The model built below keeps a reference to the same state.
    m_state->setParent(this);
    setObjectName(u"manageContentPage"_s);
    setStyleSheet(kStyle);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 16, 0);
    layout->setSpacing(16);
    layout->addWidget(buildHeader());
    // Sets m_body rather than returning a widget, so it has to run before the line that adds
    // m_body to the layout.
    buildBody();
    layout->addWidget(m_body, 1);
    m_contextCard = new OrderDetailsPanel(this);

    connect(m_state, &ManageContentPageState::queryChanged, this, &ManageContentPage::updateHeader);
    // The header has to show the starting values even if no queryChanged is emitted, so it is
    // filled once by hand.
    updateHeader();
    showStatus(statusCodes);
}

ManageContentPage::~ManageContentPage() = default;

QWidget *ManageContentPage::buildHeader() {
    auto *header = new ListPageHeader(u"搜索标题、正文"_s, this);
    m_search = header->searchBox();
    // Submitting runs the search, while typing only stores the text in the state through the
    // connection below.
    connect(m_search, &ListSearchBox::submitted, this, [this] { runFor(this, m_state->submitSearch()); });
    connect(m_search, &QLineEdit::textChanged, this,
            [this](const QString &text) { m_state->setSearchText(text); });

    // Both menus open at the pointer.
    m_sort =
        new SortMenus([header](const QString &name) { return header->addButton(name); },
                      ManageContentPageState::sortFields(), {SortMenus::Placement::AtPointer, false}, this);
    connect(m_sort, &SortMenus::sortTypeChosen, this,
            [this](const QString &sortType) { runFor(this, m_state->chooseSortType(sortType)); });
    connect(m_sort, &SortMenus::sortFieldChosen, this,
            [this](const QString &sortField) { runFor(this, m_state->chooseSortField(sortField)); });
    return header;
}

// The order is fixed by the constructors: the list body takes the finished model and delegate.
void ManageContentPage::buildBody() {
    m_model = new ManageContentGridModel(*m_state, this);
    m_delegate = new ContentCardDelegate(m_images, this);
    m_body = new CardListBody(u"contentGrid"_s, m_model, m_delegate, m_images, this);
    connect(m_body, &CardListBody::cardClicked, this, &ManageContentPage::openPost);
    connect(m_body, &CardListBody::cardContextRequested, this, &ManageContentPage::showContextCard);
    // Passes on the raw scroll position; whether it calls for more posts is left to the state.
    connect(m_body, &CardListBody::scrolled, this, [this](int offset, int maximumExtent) {
        runFor(this, m_state->onScrolled(offset, maximumExtent));
    });
    // The list body works out the card size and the delegate paints with it, so it has to be told
    // of a change.
    connect(m_body, &CardListBody::cardSizeChanged, this,
            [this](QSize size) { m_delegate->setCardSize(size); });
}

QListView *ManageContentPage::grid() const {
    return m_body->grid();
}

// Reads from the state alone, so a reset made there, such as by showStatus, also reaches the menus
// and the search box.
void ManageContentPage::updateHeader() {
    m_sort->show(m_state->sortType(), m_state->sortField(), m_state->sortLabel());
    m_search->showText(m_state->searchText());
}

void ManageContentPage::showStatus(const QList<int> &statusCodes) {
    runFor(this, m_state->showStatus(statusCodes));
}

void ManageContentPage::openPost(int row) {
    // post() returns null for a row that is not in the model, and the click is then ignored. The
    // id travels as text in the route's parameters.
    if (const ContentWaterfallData *post = m_model->post(row))
        m_events.pushRoute(u"editContent"_s, {{u"content_id"_s, QString::number(post->id)}});
}

// The text is built from the post at the moment of the click, and the card opens at the global
// position given.
void ManageContentPage::showContextCard(int row, const QPoint &globalPos) {
    if (const ContentWaterfallData *post = m_model->post(row))
        m_contextCard->showDetails(ManageContentPageState::contextCardText(*post), globalPos);
}
