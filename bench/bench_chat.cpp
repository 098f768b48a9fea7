// The chat service under load, through the chat SDK layer over real WSS on loopback:
//  1. N clients in groups of G, each sending R text messages a second for S seconds into its group;
//     every member but the sender must receive each message once. Reports delivery latency (from
//     the send call to the recipient's new-message signal), lost and repeated deliveries.
//  2. History paging over one conversation of H messages, 20 a page, newest to oldest.
//
// bench_chat [--clients 200] [--rate 20] [--seconds 30] [--group-size 10] [--history 100000]
#include "im/imManager.h"
#include "im/imMessageManager.h"
#include "imTestClient.h"
#include "sandboxProcess.h"
#include "utils/taskUtils.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace im;

namespace {

// Takes the list by value because it sorts its own copy, so the caller's order stays as it was.
// The result is a measured value, not an interpolation between two.
double percentile(QList<double> values, double p) {
    // Without this return the index below would be -1. An empty list reports 0, which looks like a
    // perfect latency, so read it together with the received count.
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    // Adding 0.5 before the cast rounds to the nearest rank. With 5 values, p 0.95 gives 0.95 * 4
    // + 0.5 = 4.3, so index 4, the largest; p 0.5 gives 2.5, so index 2, the middle one.
    return values[qMin(values.size() - 1, qsizetype(p * (values.size() - 1) + 0.5))];
}

// Keeps the first three space-separated fields, the averages over 1, 5 and 15 minutes, and drops
// the process counts after them. Where the file can't be opened the report shows a question mark
// instead of failing.
QString loadAverage() {
    QFile file(u"/proc/loadavg"_s);
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).section(u' ', 0, 2) : u"?"_s;
}

// Runs the event loop until `done` holds or `ms` pass.
template <typename Predicate> void pumpUntil(Predicate done, int ms) {
    QElapsedTimer timer;
    timer.start();
    // The predicate is asked between rounds, and 50 ms caps one round so that a flood of events
    // can't hold off the check for long. Without WaitForMoreEvents a round returns once the queue
    // is empty, so this polls and does not sleep. With `ms` at zero or below no event is handled.
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

// Counters shared by the send and receive callbacks in main. `received` includes repeats, so the
// number of distinct deliveries is `received - repeated`. `expected` grows only when a send is
// acknowledged, so a failed send is not also reported as lost.
struct Delivery {
    qint64 sent = 0;
    qint64 acknowledged = 0;
    qint64 failed = 0;
    qint64 expected = 0;
    qint64 received = 0;
    qint64 repeated = 0;
    QList<double> latenciesMs;
    // The recipient is part of the key because one message reaches several members under the same
    // msgID. Message m read by bench1 and bench2 makes two entries of 1; a second arrival at
    // bench1 raises its entry to 2 and counts as a repeat.
    QHash<QString, int> receivedPerMessage; // "recipient/msgID"
};

} // namespace

// Runs the delivery phase and then the paging phase against one sandbox. The exit status is 1 only
// when the sandbox does not start; lost or failed messages show in the printed figures alone.
int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOptions(
        {{u"clients"_s, u"Connected clients."_s, u"N"_s, u"200"_s},
         {u"rate"_s, u"Messages a second per client."_s, u"R"_s, u"20"_s},
         {u"seconds"_s, u"Duration of the send phase."_s, u"S"_s, u"30"_s},
         {u"group-size"_s, u"Members per group."_s, u"G"_s, u"10"_s},
         {u"history"_s, u"Messages in the paged conversation (0 skips it)."_s, u"H"_s, u"100000"_s}});
    parser.process(app);
    const int clients = parser.value(u"clients"_s).toInt();
    // The lower bound of 1 keeps the division `1000 / rate` below valid, also when the option is
    // not a number and toInt gives 0.
    const int rate = qMax(1, parser.value(u"rate"_s).toInt());
    const int seconds = parser.value(u"seconds"_s).toInt();
    const int groupSize = qMax(2, parser.value(u"group-size"_s).toInt());
    const int history = parser.value(u"history"_s).toInt();
    QTextStream out(stdout);

    // Declared before the sandbox, so it is destroyed after it: the data folder must outlive the
    // process that writes there.
    QTemporaryDir folder;
    SandboxProcess sandbox(folder.filePath(u"sandbox"_s), false);
    if (!sandbox.isReady()) {
        out << "cannot start the sandbox: " << sandbox.errorString() << Qt::endl;
        return 1;
    }
    out << "load average at start: " << loadAverage() << Qt::endl;

    // Groups of `groupSize` users; the first member owns the group.
    QStringList users;
    // The index is the link between the lists: client i is `users[i]`, `managers[i]` and a member
    // of group i / groupSize. With groups of 10, client 23 belongs to bench-g2.
    for (int i = 0; i < clients; ++i)
        users << u"bench%1"_s.arg(i);
    // `mid` clips at the end of the list, so the last group may be smaller: 25 clients in groups
    // of 10 give 10, 10 and 5.
    for (int first = 0; first < clients; first += groupSize) {
        const QStringList members = users.mid(first, groupSize);
        ImTest::post(sandbox, u"sandbox/chat/group"_s,
                     {{u"groupID"_s, u"bench-g%1"_s.arg(first / groupSize)},
                      {u"name"_s, u"bench"_s},
                      {u"owner"_s, members.first()},
                      {u"members"_s, QJsonArray::fromStringList(members.mid(1))}});
    }

    // One monotonic clock stamps both sending and receiving, since all clients live in this
    // process. Latencies therefore need no clock synchronisation. It is declared before the
    // managers, as is `delivery`, because their callbacks hold references to both.
    QElapsedTimer clock;
    clock.start();
    Delivery delivery;
    std::vector<std::unique_ptr<ImManager>> managers;
    const qint64 appId = ImTest::appId(sandbox);
    const ImManager::Options options = ImTest::options(sandbox);
    int loggedIn = 0;
    for (int i = 0; i < clients; ++i) {
        auto manager = std::make_unique<ImManager>();
        QCoro::waitFor(manager->initSDK(appId, options));
        // Not awaited, unlike initSDK above: the logins overlap while the loop goes on, and the
        // callback counts the successful ones for the wait below.
        onFinished(manager->login(users[i], ImTest::userSig(sandbox, users[i])), manager.get(),
                   [&loggedIn](const ImResult<void> &result) { loggedIn += result.ok() ? 1 : 0; });
        // The manager is the context object, so the connection ends with it. `recipient` is
        // captured by value because each client needs its own name in the key.
        QObject::connect(&manager->messageManager(), &ImMessageManager::recvNewMessage, manager.get(),
                         [&delivery, &clock, recipient = users[i]](const ImMessage &message) {
                             // The sender put its send time in microseconds into cloudCustomData.
                             // Sent at 2500000 and received at 2512500 gives 12500 / 1000.0 = 12.5
                             // ms. Repeated arrivals add a sample too.
                             delivery.latenciesMs.append(
                                 (clock.nsecsElapsed() / 1000 - message.cloudCustomData.toLongLong()) /
                                 1000.0);
                             // `operator[]` starts a new key at 0, so a first arrival makes it 1
                             // and only later ones count as repeated.
                             if (++delivery.receivedPerMessage[recipient + u'/' + message.msgID] > 1)
                                 ++delivery.repeated;
                             ++delivery.received;
                         });
        managers.push_back(std::move(manager));
    }
    // Gives up after a minute and goes on with the clients that made it; the next line shows any
    // shortfall.
    pumpUntil([&] { return loggedIn == clients; }, 60'000);
    out << "logged in: " << loggedIn << " of " << clients << Qt::endl;

    // Each client sends on its own timer, started at a random phase so sends spread evenly.
    std::vector<std::unique_ptr<QTimer>> timers;
    // The extra second covers the random start phase: a timer that starts almost a second late
    // still has the full send time before the deadline.
    const qint64 stopAtMs = clock.elapsed() + 1000 + qint64(seconds) * 1000;
    for (int i = 0; i < clients; ++i) {
        ImManager *manager = managers[i].get();
        const QString group = u"bench-g%1"_s.arg(i / groupSize);
        // Members of this client's group, less the sender. With 25 clients in groups of 10, client
        // 23 gets min(25, 30) - 20 - 1 = 4.
        const int recipients =
            int(qMin(clients, (i / groupSize + 1) * groupSize) - (i / groupSize) * groupSize) - 1;
        auto timer = std::make_unique<QTimer>();
        timer->setInterval(1000 / rate);
        QObject::connect(timer.get(), &QTimer::timeout, manager, [=, &delivery, &clock] {
            // The timers keep ticking while the last deliveries are awaited, so the deadline has
            // to be checked here.
            if (clock.elapsed() >= stopAtMs)
                return;
            ImResult<ImMessage> message = manager->messageManager().createTextMessage(u"压测消息"_s);
            // Stamped just before the send, so the time to build the message stays out of the
            // latency.
            message.data.cloudCustomData = QString::number(clock.nsecsElapsed() / 1000);
            ++delivery.sent;
            onFinished(manager->messageManager().sendMessage(message.data, {}, group), manager,
                       [&delivery, recipients](const ImResult<ImMessage> &result) {
                           if (result.ok()) {
                               ++delivery.acknowledged;
                               delivery.expected += recipients;
                           } else {
                               ++delivery.failed;
                           }
                       });
        });
        QTimer::singleShot(QRandomGenerator::global()->bounded(1000), timer.get(),
                           qOverload<>(&QTimer::start));
        timers.push_back(std::move(timer));
    }
    // The predicate never holds, so this simply runs the loop until the send deadline.
    pumpUntil([&] { return false; }, int(stopAtMs - clock.elapsed()));
    const QString loadDuring = loadAverage();
    // `expected` is final only once each send has been answered, hence the first half of the
    // condition. What has not arrived after 15 s is reported as lost.
    pumpUntil(
        [&] {
            return delivery.acknowledged + delivery.failed == delivery.sent &&
                   delivery.received >= delivery.expected;
        },
        15'000);
    timers.clear();

    // Lost is the gap between expected and distinct deliveries: 900 expected, 903 received with 5
    // repeated means 898 distinct and 2 lost. The clamp at 0 covers a send that was reported as
    // failed but still arrived.
    out << "\n== delivery: " << clients << " clients, groups of " << groupSize << ", " << rate
        << " msg/s each, " << seconds << " s ==\n"
        << "sent " << delivery.sent << ", acknowledged " << delivery.acknowledged << ", failed "
        << delivery.failed << '\n'
        << "deliveries expected " << delivery.expected << ", received "
        << delivery.received - delivery.repeated << ", lost "
        << qMax<qint64>(0, delivery.expected - (delivery.received - delivery.repeated)) << ", repeated "
        << delivery.repeated << '\n'
        << "latency ms p50 " << percentile(delivery.latenciesMs, 0.5) << ", p95 "
        << percentile(delivery.latenciesMs, 0.95) << ", p99 " << percentile(delivery.latenciesMs, 0.99)
        << ", max " << percentile(delivery.latenciesMs, 1.0) << '\n'
        << "load average during: " << loadDuring << Qt::endl;
    // Ends the load clients before the paging phase, so that they don't compete with the single
    // reader measured there.
    managers.clear();

    if (history > 0) {
        ImTest::post(sandbox, u"sandbox/chat/group"_s,
                     {{u"groupID"_s, u"bench-history"_s},
                      {u"name"_s, u"history"_s},
                      {u"owner"_s, u"writer"_s},
                      {u"members"_s, QJsonArray{u"reader"_s}}});
        QElapsedTimer fill;
        fill.start();
        ImTest::post(sandbox, u"sandbox/chat/fill"_s,
                     {{u"groupID"_s, u"bench-history"_s}, {u"from"_s, u"writer"_s}, {u"count"_s, history}});
        out << "\n== history: " << history << " messages (filled in " << fill.elapsed()
            << " ms) ==" << Qt::endl;
        ImTest::Client reader(sandbox, u"reader"_s);
        QList<double> pageMs;
        // The paging cursor. It is empty for the first request, which therefore starts at the
        // newest message.
        std::optional<ImMessage> last;
        qint64 seen = 0;
        // Ends on a failed request or an empty page. The final empty request is timed and counted
        // as a page too: 100000 messages in full pages of 20 make 5001 pages. A `seen` below the
        // history size shows that paging stopped early.
        for (;;) {
            QElapsedTimer page;
            page.start();
            const auto result = QCoro::waitFor(
                reader->messageManager().getHistoryMessageList(u"group_bench-history"_s, 20, last));
            pageMs.append(page.nsecsElapsed() / 1e6);
            if (!result.ok() || result.data.isEmpty())
                break;
            seen += result.data.size();
            // Pages run from newest to oldest, so the last entry is the oldest seen so far and the
            // next page continues behind it.
            last = result.data.last();
        }
        out << "pages " << pageMs.size() << ", messages " << seen << "; round trip per page of 20 ms p50 "
            << percentile(pageMs, 0.5) << ", p99 " << percentile(pageMs, 0.99) << ", max "
            << percentile(pageMs, 1.0) << '\n'
            << "load average: " << loadAverage() << Qt::endl;
    }
    return 0;
}
