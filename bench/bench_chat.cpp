// The chat service under load, through the chat SDK layer over real WSS on loopback:
//  1. N clients in groups of G, each sending R text messages a second for S seconds into its group;
//     every member but the sender must receive each message once. Reports delivery latency (from
//     the send call to the recipient's new-message signal), lost and repeated deliveries. The
//     clients run in W child processes (this program with --worker), whole groups to a process, so
//     that their TLS and JSON work does not run in the thread that measures.
//  2. History paging over one conversation of H messages, 20 a page, newest to oldest.
//
// bench_chat [--clients 200] [--rate 20] [--seconds 30] [--group-size 10] [--workers 4] [--history 100000]
#include "im/imManager.h"
#include "im/imMessageManager.h"
#include "imTestClient.h"
#include "sandboxProcess.h"
#include "utils/taskUtils.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QSocketNotifier>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>

using namespace Qt::StringLiterals;
using namespace im;

namespace {

// Nearest-rank percentile: `p` is scaled to an index over the sorted values and rounded. With 100
// values, 0.95 gives 0.95 * 99 + 0.5 = 94.55, so index 94, the 95th smallest; 1.0 gives the
// maximum. The list is taken by value because it is sorted here and the caller's order must stay
// as it was.
double percentile(QList<double> values, double p) {
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[qMin(values.size() - 1, qsizetype(p * (values.size() - 1) + 0.5))];
}

// The first three fields of /proc/loadavg are the 1, 5 and 15 minute averages. Where the file
// cannot be opened the report shows "?" instead.
QString loadAverage() {
    QFile file(u"/proc/loadavg"_s);
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).section(u' ', 0, 2) : u"?"_s;
}

// Runs the event loop until `done` holds or `ms` pass.
template <typename Predicate> void pumpUntil(Predicate done, int ms) {
    // `done` is tested before the time, so a condition that already holds returns without running
    // the loop, as does an `ms` of zero or less. A predicate that stays false turns this into a
    // pause during which timers, sockets and child processes are still served.
    QElapsedTimer timer;
    timer.start();
    // Waiting for events rather than polling leaves the CPU to the service; the timer wakes the
    // loop often enough to check `done`.
    QTimer wake;
    wake.start(10);
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// A time stamp every process on the machine reads from the same clock (CLOCK_MONOTONIC).
qint64 monotonicMicroseconds() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Counters of one run. A worker fills its own from signals and sends them as JSON; the parent sums
// those with add(). `received` includes the repeated deliveries, so the number of distinct ones is
// received - repeated.
struct Delivery {
    qint64 sent = 0;
    qint64 acknowledged = 0;
    qint64 failed = 0;
    qint64 expected = 0;
    qint64 received = 0;
    qint64 repeated = 0;
    QList<double> latenciesMs;
    // Lives in the worker alone: it is what `repeated` is derived from and is not part of the
    // result sent to the parent.
    QHash<QString, int> receivedPerMessage; // "recipient/msgID"
    QMap<QString, qint64> failures;         // "code desc" → count

    void add(const QJsonObject &result) {
        sent += result.value(u"sent"_s).toInteger();
        acknowledged += result.value(u"acknowledged"_s).toInteger();
        failed += result.value(u"failed"_s).toInteger();
        expected += result.value(u"expected"_s).toInteger();
        received += result.value(u"received"_s).toInteger();
        repeated += result.value(u"repeated"_s).toInteger();
        // From here on the name `failed` means this local object and hides the counter, which has
        // already been updated above.
        const QJsonObject failed = result.value(u"failures"_s).toObject();
        for (auto it = failed.begin(); it != failed.end(); ++it)
            failures[it.key()] += it.value().toInteger();
        // Latencies travel as whole microseconds and are turned back into milliseconds here. The
        // individual values are kept, because percentiles of several workers cannot be combined
        // from per-worker percentiles.
        for (const QJsonValue &microseconds : result.value(u"latenciesUs"_s).toArray())
            latenciesMs.append(microseconds.toDouble() / 1000.0);
    }
};

QByteArray readLine(QFile &input) {
    return input.readLine().trimmed();
}

// One child process: logs its clients in (users and signatures as one JSON line on stdin), says
// "ready", waits for "go", sends for `seconds`, waits for what is owed, prints "result {…}".
int runWorker(int rate, int seconds, int groupSize) {
    QFile input;
    // Opened on the C stream, so this QFile reads both the configuration line and, later, the
    // command.
    if (!input.open(stdin, QIODevice::ReadOnly))
        return 1;
    QTextStream out(stdout);
    const QJsonObject config = QJsonDocument::fromJson(readLine(input)).object();
    ImManager::Options options;
    options.serviceUrl = QUrl(config.value(u"serviceUrl"_s).toString());
    options.caCertificates = QSslCertificate::fromPath(config.value(u"caPath"_s).toString());
    options.reconnectInitialMs = 200;
    options.reconnectMaxMs = 2000;
    const qint64 appId = config.value(u"appId"_s).toInteger();
    const QJsonArray users = config.value(u"users"_s).toArray(); // [[userID, groupID, sig], …]
    // Counts the members listed for each group. Since a group is not split between workers, this
    // is its real size, also for a last group that is smaller than `groupSize`.
    QHash<QString, int> groupSizes;
    for (const QJsonValue &user : users)
        ++groupSizes[user[1].toString()];

    // Declared before the managers so that it is destroyed after them: their signal handlers write
    // to it by reference.
    Delivery delivery;
    std::vector<std::unique_ptr<ImManager>> managers;
    int loggedIn = 0;
    for (const QJsonValue &user : users) {
        auto manager = std::make_unique<ImManager>();
        // Initialisation is waited for one client at a time; the login that follows is not, so the
        // logins overlap and complete in the event loop below.
        QCoro::waitFor(manager->initSDK(appId, options));
        onFinished(manager->login(user[0].toString(), user[2].toString()), manager.get(),
                   [&loggedIn](const ImResult<void> &result) { loggedIn += result.ok() ? 1 : 0; });
        // The sender puts its send time into cloudCustomData, and the difference to the local
        // reading is the latency. This works across processes because both ends read the same
        // monotonic clock.
        QObject::connect(&manager->messageManager(), &ImMessageManager::recvNewMessage, manager.get(),
                         [&delivery, recipient = user[0].toString()](const ImMessage &message) {
                             delivery.latenciesMs.append(
                                 (monotonicMicroseconds() - message.cloudCustomData.toLongLong()) / 1000.0);
                             // The second arrival of the same message at the same recipient raises
                             // the count to 2 and adds one to `repeated`, a third arrival adds
                             // another. The recipient is part of the key because the members of a
                             // group receive the same message.
                             if (++delivery.receivedPerMessage[recipient + u'/' + message.msgID] > 1)
                                 ++delivery.repeated;
                             ++delivery.received;
                         });
        // Kept in the order of `users`, since the send loop below pairs managers[i] with users[i].
        managers.push_back(std::move(manager));
    }
    // A login that fails is not counted, so in that case the full minute passes before the worker
    // goes on with the clients it has.
    pumpUntil([&] { return loggedIn == users.size(); }, 60'000);
    // Qt::endl flushes; without that the line could sit in the stream's buffer while the parent
    // waits for it.
    out << "ready " << loggedIn << Qt::endl;

    std::optional<QByteArray> command;
    QSocketNotifier commands(fileno(stdin), QSocketNotifier::Read);
    // The notifier reports data waiting on the descriptor, not bytes already in the buffer of
    // `input`. That fits the protocol: the parent writes "go" after the ready lines, when the
    // configuration has long been read. One command is expected, so the notifier then switches
    // itself off.
    QObject::connect(&commands, &QSocketNotifier::activated, &commands, [&] {
        command = readLine(input);
        commands.setEnabled(false);
    });
    pumpUntil([&] { return command.has_value(); }, 120'000);
    // Also taken when no command came in time or when stdin was closed, which reads as an empty
    // line.
    if (command != "go")
        return 1;

    // Each client sends on its own timer, started at a random phase so sends spread evenly. A
    // precise timer keeps that phase: coarse ones (Qt's default) are moved onto shared boundaries
    // (every 25 ms for this interval), so all clients would send in bursts at the same moments.
    QElapsedTimer clock;
    clock.start();
    std::vector<std::unique_ptr<QTimer>> timers;
    // The extra second covers the random start phase of up to 999 ms, so a client that starts last
    // still has the full send time. For 30 seconds the common stop is at 31000 ms.
    const qint64 stopAtMs = 1000 + qint64(seconds) * 1000;
    for (qsizetype i = 0; i < users.size(); ++i) {
        ImManager *manager = managers[i].get();
        const QString group = users[i][1].toString();
        // Everyone in the group but the sender: 9 in a full group of 10, 2 in a last group of 3.
        const int recipients = qMax(2, qMin(groupSize, groupSizes.value(group))) - 1;
        auto timer = std::make_unique<QTimer>();
        // Whole milliseconds: a rate of 20 gives 50 ms, a rate of 30 gives 33 ms.
        timer->setInterval(1000 / rate);
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer.get(), &QTimer::timeout, manager, [=, &delivery, &clock] {
            if (clock.elapsed() >= stopAtMs)
                return;
            ImResult<ImMessage> message = manager->messageManager().createTextMessage(u"压测消息"_s);
            // Stamped directly before the send, so creating the message is not part of the
            // latency.
            message.data.cloudCustomData = QString::number(monotonicMicroseconds());
            ++delivery.sent;
            onFinished(manager->messageManager().sendMessage(message.data, {}, group), manager,
                       [&delivery, recipients](const ImResult<ImMessage> &result) {
                           // Deliveries are owed for acknowledged messages alone; a failed send is
                           // reported by its code and does not appear as lost. Recipients may get
                           // a message before its sender gets the acknowledgement, so `received`
                           // can run ahead of `expected` for a while.
                           if (result.ok()) {
                               ++delivery.acknowledged;
                               delivery.expected += recipients;
                           } else {
                               ++delivery.failed;
                               ++delivery.failures[QString::number(result.code) + u' ' + result.desc];
                           }
                       });
        });
        // The timer is the context object of the single shot, so a start still pending is dropped
        // if the timer is destroyed.
        QTimer::singleShot(QRandomGenerator::global()->bounded(1000), timer.get(),
                           qOverload<>(&QTimer::start));
        timers.push_back(std::move(timer));
    }
    pumpUntil([&] { return false; }, int(stopAtMs - clock.elapsed()));
    // Every send must be answered first, because `expected` grows with the answers and would
    // otherwise be compared too early. Missing deliveries end the wait after 15 seconds.
    pumpUntil(
        [&] {
            return delivery.acknowledged + delivery.failed == delivery.sent &&
                   delivery.received >= delivery.expected;
        },
        15'000);
    timers.clear();

    QJsonArray latencies;
    for (double ms : std::as_const(delivery.latenciesMs))
        latencies.append(qint64(ms * 1000));
    QJsonObject result{{u"sent"_s, delivery.sent},         {u"acknowledged"_s, delivery.acknowledged},
                       {u"failed"_s, delivery.failed},     {u"expected"_s, delivery.expected},
                       {u"received"_s, delivery.received}, {u"repeated"_s, delivery.repeated},
                       {u"latenciesUs"_s, latencies}};
    QJsonObject failures;
    for (auto it = delivery.failures.cbegin(); it != delivery.failures.cend(); ++it)
        failures.insert(it.key(), it.value());
    result[u"failures"_s] = failures;
    // Compact JSON contains no line break, so the result is one line behind its prefix.
    out << "result " << QJsonDocument(result).toJson(QJsonDocument::Compact) << Qt::endl;
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOptions(
        {{u"clients"_s, u"Connected clients."_s, u"N"_s, u"200"_s},
         {u"rate"_s, u"Messages a second per client."_s, u"R"_s, u"20"_s},
         {u"seconds"_s, u"Duration of the send phase."_s, u"S"_s, u"30"_s},
         {u"group-size"_s, u"Members per group."_s, u"G"_s, u"10"_s},
         {u"workers"_s, u"Child processes hosting the clients."_s, u"W"_s, u"4"_s},
         {u"worker"_s, u"Run as one of the child processes (internal)."_s},
         {u"history"_s, u"Messages in the paged conversation (0 skips it)."_s, u"H"_s, u"100000"_s}});
    parser.process(app);
    const int clients = parser.value(u"clients"_s).toInt();
    // At least 1, because the worker divides by it to get the timer interval.
    const int rate = qMax(1, parser.value(u"rate"_s).toInt());
    const int seconds = parser.value(u"seconds"_s).toInt();
    const int groupSize = qMax(2, parser.value(u"group-size"_s).toInt());
    const int history = parser.value(u"history"_s).toInt();
    if (parser.isSet(u"worker"_s))
        return runWorker(rate, seconds, groupSize);
    // Rounded up: 205 clients in groups of 10 make 21 groups, the last with 5 members. There are
    // no more workers than groups, so that none is started without clients.
    const int groups = (clients + groupSize - 1) / groupSize;
    const int workers = qBound(1, parser.value(u"workers"_s).toInt(), qMax(1, groups));
    QTextStream out(stdout);

    // Declared before the sandbox, so the directory is removed after the sandbox object is gone.
    QTemporaryDir folder;
    SandboxProcess sandbox(folder.filePath(u"sandbox"_s), false);
    if (!sandbox.isReady()) {
        out << "cannot start the sandbox: " << sandbox.errorString() << Qt::endl;
        return 1;
    }
    out << "load average at start: " << loadAverage() << Qt::endl;

    // Groups of `groupSize` users; the first member owns the group. Whole groups go to one worker,
    // so each worker knows when everything owed to its clients has arrived.
    QList<QJsonArray> workerUsers(workers);
    for (int first = 0; first < clients; first += groupSize) {
        const QString groupId = u"bench-g%1"_s.arg(first / groupSize);
        QStringList members;
        for (int i = first; i < qMin(clients, first + groupSize); ++i)
            members << u"bench%1"_s.arg(i);
        ImTest::post(sandbox, u"sandbox/chat/group"_s,
                     {{u"groupID"_s, groupId},
                      {u"name"_s, u"bench"_s},
                      {u"owner"_s, members.first()},
                      {u"members"_s, QJsonArray::fromStringList(members.mid(1))}});
        // Groups are dealt out in turn: with 4 workers, group 5 goes to worker 1. The worker reads
        // these entries by position, so their order must match there.
        for (const QString &member : std::as_const(members))
            workerUsers[(first / groupSize) % workers].append(
                QJsonArray{member, groupId, ImTest::userSig(sandbox, member)});
    }

    const QJsonObject common{{u"serviceUrl"_s, sandbox.clientSetting(u"chat/serviceUrl"_s)},
                             {u"caPath"_s, sandbox.caPath()},
                             {u"appId"_s, ImTest::appId(sandbox)}};
    std::vector<std::unique_ptr<QProcess>> children;
    QList<QByteArray> output(workers);
    int ready = 0, loggedIn = 0, finished = 0;
    for (int w = 0; w < workers; ++w) {
        auto child = std::make_unique<QProcess>();
        child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(child.get(), &QProcess::readyReadStandardOutput, child.get(),
                         [&, w, process = child.get()] {
                             output[w] += process->readAllStandardOutput();
                             // Complete lines are taken off the front, and a partial one waits for
                             // more data. The loop stops at "result ", which leaves that line in
                             // the buffer to be parsed once the workers have finished.
                             while (output[w].contains('\n') && !output[w].startsWith("result ")) {
                                 const QByteArray line = output[w].left(output[w].indexOf('\n'));
                                 output[w].remove(0, line.size() + 1);
                                 if (line.startsWith("ready ")) {
                                     ++ready;
                                     loggedIn += line.mid(6).toInt();
                                 }
                             }
                         });
        QObject::connect(child.get(), &QProcess::finished, child.get(), [&finished] { ++finished; });
        child->start(QCoreApplication::applicationFilePath(),
                     {u"--worker"_s, u"--rate"_s, QString::number(rate), u"--seconds"_s,
                      QString::number(seconds), u"--group-size"_s, QString::number(groupSize)});
        QJsonObject config = common;
        config[u"users"_s] = workerUsers[w];
        // The line break ends the worker's readLine(), which takes the configuration as a single
        // line.
        child->write(QJsonDocument(config).toJson(QJsonDocument::Compact) + '\n');
        children.push_back(std::move(child));
    }
    // Finished processes count too, so a worker that exits before it is ready does not hold up the
    // others until the time limit.
    pumpUntil([&] { return ready + finished >= workers; }, 120'000);
    out << "logged in: " << loggedIn << " of " << clients << " in " << workers << " worker processes"
        << Qt::endl;
    for (const auto &child : children)
        child->write("go\n");
    // As long as the workers' send phase, so that the load average is read at its end and not
    // after the workers have settled.
    pumpUntil([&] { return false; }, 1000 + seconds * 1000);
    const QString loadDuring = loadAverage();
    pumpUntil([&] { return finished == workers; }, 60'000);

    Delivery delivery;
    for (int w = 0; w < workers; ++w) {
        if (output[w].startsWith("result "))
            delivery.add(QJsonDocument::fromJson(output[w].mid(7)).object());
        else
            out << "worker " << w << " reported no result" << Qt::endl;
    }

    out << "\n== delivery: " << clients << " clients, groups of " << groupSize << ", " << rate
        << " msg/s each, " << seconds << " s ==\n"
        << "sent " << delivery.sent << ", acknowledged " << delivery.acknowledged << ", failed "
        << delivery.failed << '\n';
    for (auto it = delivery.failures.cbegin(); it != delivery.failures.cend(); ++it)
        out << "  failed " << it.value() << " times: " << it.key() << '\n';
    // With 900 expected, 905 received and 7 repeated, 898 distinct deliveries arrived and 2 are
    // lost. The lower bound of 0 covers a message that was delivered although its send was
    // reported as failed.
    out << "deliveries expected " << delivery.expected << ", received "
        << delivery.received - delivery.repeated << ", lost "
        << qMax<qint64>(0, delivery.expected - (delivery.received - delivery.repeated)) << ", repeated "
        << delivery.repeated << '\n'
        << "latency ms p50 " << percentile(delivery.latenciesMs, 0.5) << ", p95 "
        << percentile(delivery.latenciesMs, 0.95) << ", p99 " << percentile(delivery.latenciesMs, 0.99)
        << ", max " << percentile(delivery.latenciesMs, 1.0) << '\n'
        << "load average during: " << loadDuring << Qt::endl;
    // Destroying a QProcess kills a child that is still running, so no worker competes with the
    // history measurement. It also happens while the buffers and counters used by the handlers
    // still exist.
    children.clear();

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
        // Empty for the first request, which therefore starts at the newest message; after that,
        // the last message of one page is where the next one continues.
        std::optional<ImMessage> last;
        qint64 seen = 0;
        for (;;) {
            QElapsedTimer page;
            page.start();
            const auto result = QCoro::waitFor(
                reader->messageManager().getHistoryMessageList(u"group_bench-history"_s, 20, last));
            // The request that ends the loop is timed as well: 100,000 messages in full pages of
            // 20 make 5,000 pages and one empty answer, 5,001 in total. A failed request ends the
            // loop too, and then the message count printed below falls short.
            pageMs.append(page.nsecsElapsed() / 1e6);
            if (!result.ok() || result.data.isEmpty())
                break;
            seen += result.data.size();
            last = result.data.last();
        }
        out << "pages " << pageMs.size() << ", messages " << seen << "; round trip per page of 20 ms p50 "
            << percentile(pageMs, 0.5) << ", p99 " << percentile(pageMs, 0.99) << ", max "
            << percentile(pageMs, 1.0) << '\n'
            << "load average: " << loadAverage() << Qt::endl;
    }
    return 0;
}
