#include "provider/common/pagedListLoader.h"
#include "provider/common/pagedListModel.h"
#include "utils/clock.h"

#include "testEnvironment.h"

#include <QSignalSpy>
#include <QTest>

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>

#include <memory>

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
        co_return reply;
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

} // namespace

class PagedListLoaderTest : public QObject {
    Q_OBJECT

    ManualClock m_clock;
    FakePages m_pages;
    std::unique_ptr<PagedListLoader<int>> m_list;

    // Loads once more, well past the load guard.
    void loadLater() {
        m_clock.advance(PagedList::loadGuardMs + 1);
        QCoro::waitFor(m_list->loadNextPage());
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
};

TW_TEST_GUILESS_MAIN(PagedListLoaderTest)
#include "tst_pagedListLoader.moc"
