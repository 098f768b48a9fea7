/*
 * Builds the queries for a seller's posts and decides when the list is loaded, emptied and filled
 * again. Submitting a search or choosing a sort emits queryChanged() and then goes through
 * refresh(), which resets the list and loads it; the loader's fetch function calls nextQuery() to
 * learn what to ask for. When a change of status group meets the refresh guard, m_owedLoad runs
 * the load later.
 */
#include "provider/content/manageContentPageState.h"

#include "provider/content/contentListBackend.h"
#include "services/format/formatCount.h"
#include "utils/taskUtils.h"

using namespace Qt::StringLiterals;

ManageContentPageState::ManageContentPageState(std::shared_ptr<ContentListBackend> backend, QObject *parent)
    : QObject(parent)
    , m_backend(std::move(backend))
    , m_list(pageSize, [this] { return m_backend->fetchContentPage(nextQuery()); }) {
    connect(&m_list, &PagedList::rowsReset, this, &ManageContentPageState::postsReset);
    connect(&m_list, &PagedList::rowsAppended, this, &ManageContentPageState::postsAppended);
    m_owedLoad.setSingleShot(true);
    connect(&m_owedLoad, &ClockTimer::timeout, this, [this] { runFor(this, getContentList()); });
}

ManageContentPageState::~ManageContentPageState() = default;

const QList<std::pair<QString, QString>> &ManageContentPageState::sortFields() {
    static const QList<std::pair<QString, QString>> fields{{u"updatetime"_s, u"修改时间"_s},
                                                           {u"group_img_price"_s, u"套图价格"_s},
                                                           {u"single_img_price"_s, u"单图价格"_s},
                                                           {u"num_likes"_s, u"点赞数"_s},
                                                           {u"num_favorites"_s, u"收藏数"_s}};
    return fields;
}

QString ManageContentPageState::sortLabel(const QString &sortField, const QString &sortType) {
    // An unknown field is labelled like the first one, and a type other than asc reads as
    // descending: num_likes with asc gives 按照点赞数升序.
    QString field = sortFields().first().second;
    for (const auto &[value, text] : sortFields()) {
        if (value == sortField)
            field = text;
    }
    return u"按照"_s + field + (sortType == u"asc"_s ? u"升序"_s : u"降序"_s);
}

QString ManageContentPageState::contextCardText(const ContentWaterfallData &post) {
    return u"图片："_s + QString::number(post.attachPicture.size()) + u"张\n单图："_s +
           QString::number(post.singleImgPrice) + u"积分/张\n套图："_s + QString::number(post.groupImgPrice) +
           u"积分/套\n曝光："_s + FormatCount::simpleCount(post.numViews) + u"\n阅读："_s +
           FormatCount::simpleCount(post.numReads) + u"\n点赞："_s + FormatCount::simpleCount(post.numLikes) +
           u"\n收藏："_s + FormatCount::simpleCount(post.numFavorites);
}

ContentListQuery ManageContentPageState::nextQuery() const {
    ContentListQuery query;
    query.page = m_list.page();
    query.pageSize = pageSize;
    query.status = m_statusCodes;
    query.sortField = m_sortField;
    query.sortType = m_sortType;
    query.keywords = m_searchText;
    return query;
}

QCoro::Task<> ManageContentPageState::getContentList() {
    co_await m_list.loadNextPage();
}

QCoro::Task<> ManageContentPageState::refresh() {
    if (m_list.refreshGuardHolds())
        co_return;
    // A waiting owed load is cancelled, since this refresh loads the first page itself.
    m_owedLoad.stop();
    m_list.reset();
    co_await getContentList();
}

QCoro::Task<> ManageContentPageState::onScrolled(int offset, int maximumExtent) {
    // With an extent of 500 the load starts from offset 490; an extent of 10 or less, or an empty
    // list, starts none.
    if (posts().isEmpty() || maximumExtent <= scrollTriggerPx || offset < maximumExtent - scrollTriggerPx)
        co_return;
    co_await getContentList();
}

void ManageContentPageState::setSearchText(const QString &text) {
    m_searchText = text;
}

QCoro::Task<> ManageContentPageState::submitSearch() {
    emit queryChanged();
    co_await refresh();
}

QCoro::Task<> ManageContentPageState::chooseSortType(const QString &sortType) {
    m_sortType = sortType;
    emit queryChanged();
    co_await refresh();
}

QCoro::Task<> ManageContentPageState::chooseSortField(const QString &sortField) {
    m_sortField = sortField;
    emit queryChanged();
    co_await refresh();
}

QCoro::Task<> ManageContentPageState::showStatus(const QList<int> &statusCodes) {
    // Both answers are worked out before the fields are overwritten; afterwards the old group
    // could no longer be compared.
    const bool firstShow = !m_statusShown;
    const bool otherGroup = statusCodes != m_statusCodes;
    m_statusShown = true;
    m_statusCodes = statusCodes;
    // The first show loads without a reset and leaves sort and search as they stand.
    if (firstShow) {
        emit queryChanged();
        co_await getContentList();
        co_return;
    }
    m_sortField = u"updatetime"_s;
    m_sortType = u"desc"_s;
    m_searchText.clear();
    emit queryChanged();
    // refresh() does nothing while the guard holds. That will do for the same group, whose rows
    // may stay, but another group must not leave the old rows on show.
    if (!otherGroup || !m_list.refreshGuardHolds()) {
        co_await refresh();
        co_return;
    }
    // The old rows go now and the load comes by timer: with 400 ms of the guard left it is due
    // after 400 ms, and nextQuery() then reads the fields as they are at that moment.
    m_list.reset();
    m_owedLoad.start(m_list.msUntilRefreshAllowed());
}
