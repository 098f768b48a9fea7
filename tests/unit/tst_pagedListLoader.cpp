#include "answerCopy.h"
#include "provider/common/pagedListLoader.h"
#include "provider/common/pagedListModel.h"
#include "utils/clock.h"

#include "testEnvironment.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

using Reply = std::optional<QList<int>>;

// Rows are their own numbers: page p of size n holds (p - 1) * n + 1 …
QList<int> numbers(int first, int count) {
    QList<int> rows;
    for (int i = 0; i < count; ++i)
        rows.append(first + i);
    return rows;
}

// Answers each request with the next planned reply (an empty page once they run out) and notes
// the page it was asked for; holds the replies back until release() while `hold` is set.
class FakePages : public QObject {
    Q_OBJECT
public:
    QList<Reply> planned;
    QList<int> requestedPages;
    bool hold = false;

    void release() { emit released(); }

    QCoro::Task<Reply> answer(int page) {
        requestedPages.append(page);
        const Reply reply = planned.isEmpty() ? Reply(QList<int>{}) : planned.takeFirst();
        if (hold) {
            auto released = qCoro(this, &FakePages::released);
            co_await released;
        }
        co_return answerCopy(reply);
    }

signals:
    void released();
};

class NumberModel : public PagedListModel {
public:
    explicit NumberModel(const PagedListLoader<int> &list)
        : PagedListModel(list, nullptr)
        , m_list(list) {}
    QVariant data(const QModelIndex &index, int role) const override {
        return holds(index.row()) && role == Qt::DisplayRole ? QVariant(m_list.rows().at(index.row()))
                                                             : QVariant();
    }

private:
    const PagedListLoader<int> &m_list;
};

// A keyed row: "a" showing 1.
struct Item {
    QString key;
    int value = 0;
    bool operator==(const Item &) const = default;
};
using Items = PagedListLoader<Item>;

// "a1 b2": items a showing 1 and b showing 2.
QList<Item> items(const QString &text) {
    QList<Item> result;
    for (const QString &word : text.split(u' ', Qt::SkipEmptyParts))
        result.append({word.left(1), word.mid(1).toInt()});
    return result;
}

QString textOf(const QList<Item> &rows) {
    QStringList words;
    for (const Item &row : rows)
        words << row.key + QString::number(row.value);
    return words.join(u' ');
}

class ItemModel : public PagedListModel {
public:
    explicit ItemModel(const Items &list)
        : PagedListModel(list, nullptr)
        , m_list(list) {}
    QVariant data(const QModelIndex &index, int role) const override {
        if (!holds(index.row()) || role != Qt::DisplayRole)
            return {};
        const Item &item = m_list.rows().at(index.row());
        return QString(item.key + QString::number(item.value));
    }

private:
    const Items &m_list;
};

// The model's signals in the order they came: "inserted 0 1" (first, last), "removed …",
// "changed …", "reset".
class ModelLog : public QObject {
public:
    QStringList entries;
    explicit ModelLog(const QAbstractItemModel &model) {
        const auto range = [this](const char *what) {
            return [this, what](const QModelIndex &, int first, int last) {
                entries << u"%1 %2 %3"_s.arg(QString::fromLatin1(what)).arg(first).arg(last);
            };
        };
        connect(&model, &QAbstractItemModel::rowsInserted, this, range("inserted"));
        connect(&model, &QAbstractItemModel::rowsRemoved, this, range("removed"));
        connect(&model, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex &from, const QModelIndex &to) {
                    entries << u"changed %1 %2"_s.arg(from.row()).arg(to.row());
                });
        connect(&model, &QAbstractItemModel::modelReset, this, [this] { entries << u"reset"_s; });
    }
};

// Answers cursor requests with planned pages and notes the cursors asked for; holds the replies
// back until release() while `hold` is set.
class FakeCursorPages : public QObject {
    Q_OBJECT
public:
    QList<std::optional<ListPage<Item>>> planned;
    QStringList requestedCursors;
    bool hold = false;

    void release() { emit released(); }

    QCoro::Task<std::optional<ListPage<Item>>> answer(QString cursor) {
        requestedCursors.append(cursor);
        const std::optional<ListPage<Item>> reply =
            planned.isEmpty() ? ListPage<Item>{} : planned.takeFirst();
        if (hold) {
            auto released = qCoro(this, &FakeCursorPages::released);
            co_await released;
        }
        co_return answerCopy(reply);
    }

signals:
    void released();
};

std::unique_ptr<Items> keyedList(FakeCursorPages &pages, PageEnd end) {
    auto list = std::make_unique<Items>(
        2, [&pages](QString cursor) { return pages.answer(cursor); }, end);
    list->setRowKey([](const Item &item) { return item.key; });
    return list;
}

} // namespace

class PagedListLoaderTest : public QObject {
    Q_OBJECT

    ManualClock m_clock;
    FakePages m_pages;
    std::unique_ptr<PagedListLoader<int>> m_list;

    // Loads once more, well past the load guard.
    void loadLater() { loadLater(*m_list); }
    template <typename Row> void loadLater(PagedListLoader<Row> &list) {
        m_clock.advance(PagedList::loadGuardMs + 1);
        QCoro::waitFor(list.loadNextPage());
    }

private slots:
    void init() {
        Clock::install(&m_clock);
        m_pages.planned.clear();
        m_pages.requestedPages.clear();
        m_pages.hold = false;
        m_list =
            std::make_unique<PagedListLoader<int>>(10, [this] { return m_pages.answer(m_list->page()); });
    }
    void cleanup() {
        m_pages.release();
        m_list.reset();
        Clock::install(nullptr);
    }

    // Replies to successive loads of pages of 10; the loads go on after paging ended.
    void pagingFollowsTheReplies_data() {
        QTest::addColumn<QList<int>>("replySizes"); // -1: the load fails
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("hasMore");
        QTest::addColumn<QList<int>>("requestedPages");
        QTest::newRow("full pages keep paging") << QList<int>{10, 10} << 20 << 3 << true << QList<int>{1, 2};
        QTest::newRow("a page shorter than 10 ends it")
            << QList<int>{10, 9, 10} << 19 << 3 << false << QList<int>{1, 2};
        QTest::newRow("an empty page ends it")
            << QList<int>{10, 0, 10} << 10 << 2 << false << QList<int>{1, 2};
        QTest::newRow("a failure asks for the same page again")
            << QList<int>{10, -1, 10} << 20 << 3 << true << QList<int>{1, 2, 2};
        QTest::newRow("a failed first page keeps page 1")
            << QList<int>{-1} << 0 << 1 << true << QList<int>{1};
    }
    void pagingFollowsTheReplies() {
        QFETCH(QList<int>, replySizes);
        QFETCH(int, rows);
        QFETCH(int, page);
        QFETCH(bool, hasMore);
        QFETCH(QList<int>, requestedPages);
        int next = 1;
        for (int size : replySizes) {
            m_pages.planned.append(size < 0 ? Reply() : Reply(numbers(next, size)));
            next += qMax(size, 0);
        }
        QSignalSpy appended(m_list.get(), &PagedList::rowsAppended);
        for (int i = 0; i < replySizes.size(); ++i)
            loadLater();
        QCOMPARE(m_list->rows(), numbers(1, rows));
        QCOMPARE(m_list->size(), rows);
        QCOMPARE(m_list->page(), page);
        QCOMPARE(m_list->hasMore(), hasMore);
        QCOMPARE(m_pages.requestedPages, requestedPages);
        QVERIFY(m_list->idle());
        // One signal per page that added rows, naming where they went.
        int first = 0;
        for (const QList<QVariant> &signal : appended) {
            QCOMPARE(signal.at(0).toInt(), first);
            first += signal.at(1).toInt();
        }
        QCOMPARE(first, rows);
    }

    // An attempt counts for the load guard even when a running load or the end of paging drops
    // it, so triggers keep being spaced more than 500 ms apart.
    void loadGuardCountsEveryAttempt_data() {
        QTest::addColumn<int>("afterBusyMs"); // after the attempt dropped while a load ran
        QTest::addColumn<bool>("loads");
        QTest::newRow("500 ms later: dropped") << 500 << false;
        QTest::newRow("501 ms later: loads") << 501 << true;
    }
    void loadGuardCountsEveryAttempt() {
        QFETCH(int, afterBusyMs);
        QFETCH(bool, loads);
        m_pages.planned = {numbers(1, 10), numbers(11, 10)};
        m_pages.hold = true;
        m_clock.advance(1000);
        auto running = m_list->loadNextPage();
        m_clock.advance(600);
        QCoro::waitFor(m_list->loadNextPage()); // dropped: one load at a time
        m_pages.release();
        QCoro::waitFor(running);
        m_pages.hold = false;
        m_clock.advance(afterBusyMs);
        QCoro::waitFor(m_list->loadNextPage());
        QCOMPARE(m_pages.requestedPages.size(), loads ? 2 : 1);
    }

    void refreshGuard_data() {
        QTest::addColumn<int>("afterMs");
        QTest::addColumn<bool>("holds");
        QTest::addColumn<int>("msUntilAllowed");
        QTest::newRow("400 ms") << 400 << true << 601;
        QTest::newRow("1000 ms") << 1000 << true << 1;
        QTest::newRow("1001 ms") << 1001 << false << 1;
    }
    void refreshGuard() {
        QFETCH(int, afterMs);
        QFETCH(bool, holds);
        QFETCH(int, msUntilAllowed);
        loadLater();
        m_clock.advance(afterMs);
        QCOMPARE(m_list->refreshGuardHolds(), holds);
        QCOMPARE(m_list->msUntilRefreshAllowed(), msUntilAllowed);
    }

    // A reset while a load runs: the new list loads at once and the old reply, arriving last,
    // neither lands in it nor marks the new load as ended.
    void replyAfterAResetIsDropped() {
        m_pages.planned = {numbers(1, 10), numbers(11, 10), numbers(101, 10)};
        loadLater();
        m_pages.hold = true;
        m_clock.advance(600);
        auto stale = m_list->loadNextPage(); // page 2 of the old list
        QSignalSpy reset(m_list.get(), &PagedList::rowsReset);
        QSignalSpy idle(m_list.get(), &PagedList::idleChanged);
        m_list->reset();
        QCOMPARE(reset.size(), 1);
        QVERIFY(m_list->rows().isEmpty());
        QCOMPARE(m_list->page(), 1);
        QVERIFY(m_list->idle());
        m_clock.advance(600);
        auto fresh = m_list->loadNextPage(); // page 1 of the new list
        QCOMPARE(m_pages.requestedPages, (QList<int>{1, 2, 1}));
        m_pages.release();
        QCoro::waitFor(stale);
        QCoro::waitFor(fresh);
        QCOMPARE(m_list->rows(), numbers(101, 10));
        QCOMPARE(m_list->page(), 2);
        // Idle on reset, busy for the new load, idle when it ended: nothing from the stale one.
        QCOMPARE(idle.size(), 3);
        QCOMPARE(idle.last().at(0).toBool(), true);
    }

    // A reload asks for page 1 again; a failed one leaves paging where it was.
    void reloadAsksForTheFirstPage() {
        m_pages.planned = {numbers(1, 10), numbers(11, 10), numbers(101, 10), Reply()};
        loadLater();
        loadLater();
        QVERIFY(QCoro::waitFor(m_list->reload()));
        QCOMPARE(m_pages.requestedPages, (QList<int>{1, 2, 1}));
        QCOMPARE(m_list->rows(), numbers(101, 10));
        QCOMPARE(m_list->page(), 2);
        QVERIFY(!QCoro::waitFor(m_list->reload()));
        QCOMPARE(m_list->rows(), numbers(101, 10));
        QCOMPARE(m_list->page(), 2);
        QVERIFY(m_list->idle());
    }

    // The loader went away while its request ran; the reply must not touch it.
    void replyAfterTheLoaderIsGoneIsIgnored() {
        m_pages.planned = {numbers(1, 10)};
        m_pages.hold = true;
        m_clock.advance(600);
        auto running = m_list->loadNextPage();
        m_list.reset();
        m_pages.release();
        QCoro::waitFor(running);
        QCOMPARE(m_pages.requestedPages, QList<int>{1});
    }

    void modelFollowsAppendsAndResets() {
        m_pages.planned = {numbers(1, 10), numbers(11, 4)};
        loadLater();
        NumberModel model(*m_list);
        QCOMPARE(model.rowCount(), 10);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy modelReset(&model, &QAbstractItemModel::modelReset);
        loadLater();
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(inserted.first().at(1).toInt(), 10);
        QCOMPARE(inserted.first().at(2).toInt(), 13);
        QCOMPARE(model.rowCount(), 14);
        QCOMPARE(model.index(13).data().toInt(), 14);
        QCOMPARE(model.rowCount(model.index(0)), 0);
        m_list->reset();
        QCOMPARE(modelReset.size(), 1);
        QCOMPARE(model.rowCount(), 0);
        QVERIFY(!model.index(0).data().isValid());
    }

    // Each request carries the cursor of the last reply; the reply's own word on more pages
    // wins over its length; a failed page asks with the same cursor again; a reset starts
    // from no cursor.
    void cursorPagingFollowsTheReplies() {
        FakeCursorPages pages;
        pages.planned = {ListPage<Item>{items(u"a1 b2"_s), u"c1"_s, {}}, std::nullopt,
                         ListPage<Item>{items(u"c3"_s), u"c2"_s, true},
                         ListPage<Item>{items(u"d4 e5"_s), u"c3"_s, false},
                         ListPage<Item>{items(u"x9"_s), u"n1"_s, {}}};
        const auto list = keyedList(pages, PageEnd::Back);
        for (int i = 0; i < 4; ++i)
            loadLater(*list);
        QCOMPARE(textOf(list->rows()), u"a1 b2 c3 d4 e5"_s);
        QCOMPARE(pages.requestedCursors, (QStringList{QString(), u"c1"_s, u"c1"_s, u"c2"_s}));
        QCOMPARE(list->cursor(), u"c3"_s);
        QVERIFY(!list->hasMore());
        loadLater(*list); // paging ended
        QCOMPARE(pages.requestedCursors.size(), 4);
        list->reset();
        loadLater(*list);
        QCOMPARE(pages.requestedCursors.last(), QString());
        QCOMPARE(textOf(list->rows()), u"x9"_s);
    }

    // A history pages upwards: each older page goes in above the rows, announced at row 0, while
    // live rows come in at the bottom.
    void olderPagesArePrepended() {
        FakeCursorPages pages;
        pages.planned = {ListPage<Item>{items(u"c3 d4"_s), u"older1"_s, {}},
                         ListPage<Item>{items(u"a1 b2"_s), u"older2"_s, {}}};
        const auto list = keyedList(pages, PageEnd::Front);
        ItemModel model(*list);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        loadLater(*list);
        list->append(items(u"e5"_s));
        loadLater(*list);
        QCOMPARE(textOf(list->rows()), u"a1 b2 c3 d4 e5"_s);
        QCOMPARE(pages.requestedCursors, (QStringList{QString(), u"older1"_s}));
        QCOMPARE(inserted.size(), 3);
        QCOMPARE(inserted.at(1).at(1).toInt(), 2); // the live row, at the bottom
        QCOMPARE(inserted.at(2).at(1).toInt(), 0); // the older page, at the top
        QCOMPARE(inserted.at(2).at(2).toInt(), 1);
        QCOMPARE(model.index(0).data().toString(), u"a1"_s);
        QCOMPARE(model.index(4).data().toString(), u"e5"_s);
    }

    // Changes by key reach the views as the fewest row signals, checked by the model tester.
    void changesReachTheViewsRowByRow_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("change"); // update / upsert / remove / replace / prepend
        QTest::addColumn<QString>("argument");
        QTest::addColumn<bool>("ordered"); // by value, descending
        QTest::addColumn<QString>("after");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("an update repaints its row") << u"a1 b2 c3"_s << u"update"_s << u"b7"_s << false
                                                    << u"a1 b7 c3"_s << QStringList{u"changed 1 1"_s};
        QTest::newRow("an update of an unknown key changes nothing")
            << u"a1 b2"_s << u"update"_s << u"z7"_s << false << u"a1 b2"_s << QStringList{};
        QTest::newRow("an update that shows the same repaints nothing")
            << u"a1 b2"_s << u"update"_s << u"b2"_s << false << u"a1 b2"_s << QStringList{};
        QTest::newRow("a removal takes its row out")
            << u"a1 b2 c3 d4"_s << u"remove"_s << u"b d"_s << false << u"a1 c3"_s
            << QStringList{u"removed 3 3"_s, u"removed 1 1"_s};
        QTest::newRow("neighbours go as one run") << u"a1 b2 c3 d4"_s << u"remove"_s << u"b c"_s << false
                                                  << u"a1 d4"_s << QStringList{u"removed 1 2"_s};
        QTest::newRow("a live row at the top") << u"b2 c3"_s << u"prepend"_s << u"a1"_s << false
                                               << u"a1 b2 c3"_s << QStringList{u"inserted 0 0"_s};
        QTest::newRow("upsert without order: known in place, new at the back")
            << u"a1 b2"_s << u"upsert"_s << u"c3 a5"_s << false << u"a5 b2 c3"_s
            << QStringList{u"inserted 2 2"_s, u"changed 0 0"_s};
        QTest::newRow("upsert in order: a row that rose moves up")
            << u"d9 c5 b3 a1"_s << u"upsert"_s << u"a7"_s << true << u"d9 a7 c5 b3"_s
            << QStringList{u"removed 3 3"_s, u"inserted 1 1"_s};
        QTest::newRow("upsert in order: a new row lands in its place")
            << u"d9 b3"_s << u"upsert"_s << u"c5"_s << true << u"d9 c5 b3"_s
            << QStringList{u"inserted 1 1"_s};
        QTest::newRow("replace: gone, come, changed, untouched")
            << u"a1 b2 c3 d4"_s << u"replace"_s << u"a1 c8 e5 d4"_s << false << u"a1 c8 e5 d4"_s
            << QStringList{u"removed 1 1"_s, u"inserted 2 2"_s, u"changed 1 1"_s};
        QTest::newRow("replace: one row moved to the top, the others stay")
            << u"a1 b2 c3 d4"_s << u"replace"_s << u"d4 a1 b2 c3"_s << false << u"d4 a1 b2 c3"_s
            << QStringList{u"removed 3 3"_s, u"inserted 0 0"_s};
        QTest::newRow("replace with a repeated key resets")
            << u"a1 b2"_s << u"replace"_s << u"a1 a2"_s << false << u"a1 a2"_s << QStringList{u"reset"_s};
    }
    void changesReachTheViewsRowByRow() {
        QFETCH(QString, before);
        QFETCH(QString, change);
        QFETCH(QString, argument);
        QFETCH(bool, ordered);
        QFETCH(QString, after);
        QFETCH(QStringList, expected);
        Items list;
        list.setRowKey([](const Item &item) { return item.key; });
        if (ordered)
            list.setOrder([](const Item &a, const Item &b) { return a.value > b.value; });
        list.append(items(before));
        ItemModel model(list);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        ModelLog log(model);
        if (change == u"update"_s)
            list.update(items(argument).first());
        else if (change == u"upsert"_s)
            list.upsert(items(argument));
        else if (change == u"remove"_s)
            QCOMPARE(list.remove(argument.split(u' ')), int(argument.split(u' ').size()));
        else if (change == u"replace"_s)
            list.replaceRows(items(argument));
        else
            list.prepend(items(argument));
        QCOMPARE(textOf(list.rows()), after);
        QCOMPARE(log.entries, expected);
        for (int row = 0; row < model.rowCount(); ++row)
            QCOMPARE(model.index(row).data().toString(), textOf({list.rows().at(row)}));
    }

    // A reload replaces the rows when its page arrives, row by row; a page of the earlier list
    // still on its way is dropped, and a failed reload keeps the list.
    void reloadReplacesOnArrivalAndDropsEarlierPages() {
        FakeCursorPages pages;
        pages.planned = {ListPage<Item>{items(u"a1 b2"_s), u"c1"_s, {}},
                         ListPage<Item>{items(u"c3 d4"_s), u"c2"_s, {}},
                         ListPage<Item>{items(u"b2 z9"_s), u"r1"_s, {}}, std::nullopt};
        const auto list = keyedList(pages, PageEnd::Back);
        loadLater(*list);
        ItemModel model(*list);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        ModelLog log(model);
        pages.hold = true;
        m_clock.advance(PagedList::loadGuardMs + 1);
        auto late = list->loadNextPage();
        auto reloading = list->reload();
        QCOMPARE(textOf(list->rows()), u"a1 b2"_s); // kept until the new page arrives
        pages.release();
        QVERIFY(!QCoro::waitFor(std::move(late)));
        QVERIFY(QCoro::waitFor(std::move(reloading)));
        QCOMPARE(textOf(list->rows()), u"b2 z9"_s);
        QCOMPARE(log.entries, (QStringList{u"removed 0 0"_s, u"inserted 1 1"_s}));
        QCOMPARE(list->cursor(), u"r1"_s);
        QCOMPARE(list->page(), 2);
        QVERIFY(list->idle());
        pages.hold = false;
        QVERIFY(!QCoro::waitFor(list->reload()));
        QCOMPARE(textOf(list->rows()), u"b2 z9"_s);
        QVERIFY(list->idle());
    }
};

TW_TEST_GUILESS_MAIN(PagedListLoaderTest)
#include "tst_pagedListLoader.moc"
