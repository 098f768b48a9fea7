// The chat pages against a real tarnwick-sandbox (chat over WSS, helpers over HTTPS, loopback),
// drawn offscreen through the client's own SDK layer and backend:
//  1. the conversation list with C conversations: from building the page to its first paint, and
//     the longest event-loop stall while K conversations a second change (new messages) for S
//     seconds;
//  2. a group conversation of M messages of mixed kinds: from opening it to its first page
//     painted; scrolling back through B messages (pages of 40 at the top edge) with the longest
//     stall and the growth of the resident set; R incoming messages a second for S seconds with the
//     longest stall, and every message shown once.
// The messages that arrive are sent by a child process (this program with --sender) through the
// sandbox's helpers, so that none of the sending runs in the thread that is measured.
//
// bench_chat_sandbox [--conversations 1000] [--changes 50] [--messages 10000] [--back 2000]
//                    [--rate 200] [--seconds 30]
#include "chatkit/widgets/messageListView.h"
#include "composition/appComposition.h"
#include "controls/assets.h"
#include "imagecache/networkImageCache.h"
#include "pages/chat/chatPage.h"
#include "pages/chat/conversationListPage.h"
#include "provider/chat/appChatBackend.h"
#include "provider/chat/chatPageState.h"
#include "provider/chat/conversationListController.h"
#include "provider/chat/conversationListState.h"
#include "provider/chat/messageHistory.h"
#include "provider/common/appEvents.h"

#include "chatPageMeasures.h"
#include "imTestClient.h"
#include "sandboxProcess.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListView>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSet>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

using namespace Qt::StringLiterals;

using ChatPageMeasures::pumpUntil;

namespace {

// The accounts are kept apart by role: `reader` owns the measured conversation list, `seller` is
// logged in for the group history, and `buyer` sends the messages arriving there, so they come
// from another member.
const QString seller = u"txim10001"_s;
const QString buyer = u"txim20001"_s;
const QString reader = u"txim30001"_s;
const QString historyGroup = u"bench_history"_s;

// Read before and after the measurements, so that figures taken on a busy machine can be
// recognised. Gives the first three fields, or "?" if the file cannot be opened.
QString loadAverage() {
    QFile file(u"/proc/loadavg"_s);
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).section(u' ', 0, 2) : u"?"_s;
}

// --- the sending child -------------------------------------------------------------------------

// Posts `rate` messages a second for `seconds` to the sandbox's send helper: into `group` from the
// buyer, or to `to` from one of `users` senders picked at random. Prints "sent N ok M".
int runSender(const QStringList &args) {
    // Runs in the child process with its own option set. The option names have to match what
    // startSender() passes and what its callers add.
    QCommandLineParser parser;
    parser.addOptions({{u"sender"_s, u"base URL"_s, u"url"_s},
                       {u"ca"_s, u"CA file"_s, u"path"_s},
                       {u"send-rate"_s, u"per second"_s, u"n"_s},
                       {u"send-seconds"_s, u"seconds"_s, u"n"_s},
                       {u"group"_s, u"group id"_s, u"id"_s},
                       {u"to"_s, u"receiver"_s, u"id"_s},
                       {u"users"_s, u"senders"_s, u"n"_s}});
    parser.process(args);
    // The sandbox's CA is added to the default ones, so its certificate passes normal
    // verification. The configuration is set on each request below.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificates(QSslCertificate::fromPath(parser.value(u"ca"_s)));
    // The path is appended as it is, so the base URL has to end with a slash.
    const QUrl target(parser.value(u"sender"_s) + u"sandbox/chat/send"_s);
    const int rate = parser.value(u"send-rate"_s).toInt();
    const int total = rate * parser.value(u"send-seconds"_s).toInt();
    const QString group = parser.value(u"group"_s);
    const int users = parser.value(u"users"_s).toInt();
    QNetworkAccessManager network;
    int sent = 0, ok = 0, answered = 0;
    QTimer tick;
    // Ticks are held to about 50 a second by sending several messages in one: a rate of 200 gives
    // 4 messages every 20 ms, a rate of 50 gives 1 every 20 ms. The lower bounds keep the batch at
    // one or more and avoid a division by zero.
    const int perTick = std::max(1, rate / 50);
    tick.setInterval(1000 * perTick / std::max(1, rate));
    QObject::connect(&tick, &QTimer::timeout, [&] {
        for (int i = 0; i < perTick && sent < total; ++i, ++sent) {
            // The running number makes each text of a run unique. countNew() in measureHistory()
            // finds these messages by the prefix and tells them apart by the number, so the two
            // must be changed together.
            QJsonObject body{{u"text"_s, u"新消息 %1"_s.arg(sent)}};
            if (!group.isEmpty()) {
                body[u"from"_s] = buyer;
                body[u"groupID"_s] = group;
            } else {
                // Padded to four digits, so 7 becomes txim50007. measureList() builds the same
                // names for its first messages, which makes these sends land in conversations that
                // already exist.
                body[u"from"_s] =
                    u"txim5%1"_s.arg(QRandomGenerator::global()->bounded(users), 4, 10, QChar(u'0'));
                body[u"to"_s] = parser.value(u"to"_s);
            }
            QNetworkRequest request(target);
            request.setSslConfiguration(tls);
            request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
            QNetworkReply *reply = network.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
            // `reply` is captured by value because the local pointer is gone when the answer
            // comes. Failed posts count as answered too, otherwise the wait below would run to its
            // limit; deleteLater() is used because the reply is still emitting its signal.
            QObject::connect(reply, &QNetworkReply::finished, [&, reply] {
                ++answered;
                ok += reply->error() == QNetworkReply::NoError ? 1 : 0;
                reply->deleteLater();
            });
        }
        if (sent >= total)
            tick.stop();
    });
    tick.start();
    // Waits for the answers as well as the sends, since leaving earlier would drop requests under
    // way. The limit is the planned send time plus 30 seconds: 6000 messages at 200 a second give
    // 60 seconds.
    pumpUntil([&] { return sent >= total && answered >= sent; }, (total / std::max(1, rate) + 30) * 1000);
    // okCount() parses this line, so its wording is part of the protocol between the two
    // processes.
    std::printf("sent %d ok %d\n", sent, ok);
    std::fflush(stdout);
    return 0;
}

// Starts the sending child; its output is read when it has finished.
std::unique_ptr<QProcess> startSender(SandboxProcess &sandbox, QStringList extra, int rate, int seconds) {
    // `extra` selects the target: a group, or a receiver with the number of senders. Errors go
    // straight to the parent's stderr, while stdout is kept for okCount().
    auto child = std::make_unique<QProcess>();
    child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child->start(QCoreApplication::applicationFilePath(),
                 QStringList{u"--sender"_s, sandbox.baseUrl(), u"--ca"_s, sandbox.caPath(), u"--send-rate"_s,
                             QString::number(rate), u"--send-seconds"_s, QString::number(seconds)} +
                     extra);
    // Blocks until the process runs. The callers start their stall meter after this returns, so
    // launching the child is not counted as a stall.
    child->waitForStarted();
    return child;
}

// Takes what follows "ok ": "sent 1500 ok 1498" gives 1498, and no output gives 0. Reading empties
// the buffer, so it is called once per child, after waiting for it to exit.
int okCount(QProcess &child) {
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    return out.section(u"ok "_s, 1).trimmed().toInt();
}

// --- 1. the conversation list ------------------------------------------------------------------

void measureList(SandboxProcess &sandbox, int conversations, int changes, int seconds) {
    // One message from each of `conversations` different senders gives the reader that many
    // conversations. They are written before the client logs in, so they are loaded as existing
    // data and not handled as live changes.
    QElapsedTimer setup;
    setup.start();
    for (int i = 0; i < conversations; ++i)
        ImTest::post(sandbox, u"sandbox/chat/send"_s,
                     {{u"from"_s, u"txim5%1"_s.arg(i, 4, 10, QChar(u'0'))},
                      {u"to"_s, reader},
                      {u"text"_s, u"你好"_s}});
    std::printf("list: %d conversations written in %.1f s\n", conversations, setup.elapsed() / 1000.0);

    ImTest::Client client(sandbox, reader);
    if (!client.ok()) {
        std::printf("list: login failed\n");
        return;
    }
    AppEvents events;
    AppChatBackend backend(*client.manager, events);
    ConversationListController controller(*client.manager);
    // The whole list is fetched, page by page, before the paint timer starts; the first paint then
    // covers building and drawing the page and no network round trips.
    QCoro::waitFor(controller.reload());
    while (controller.hasMore())
        QCoro::waitFor(controller.loadMore());
    QTemporaryDir cache;
    QNetworkAccessManager network;
    NetworkImageCache images(&network, cache.path());

    QElapsedTimer paint;
    paint.start();
    // Declared after the backend, the controller and the image cache it is built on, so that it is
    // destroyed before them.
    auto page = std::make_unique<ConversationListPage>(new ConversationListState(controller),
                                                       createChatPage(backend, true, images, {}), images);
    page->resize(1200, 800);
    page->show();
    // repaint() draws immediately instead of queueing an update, so the paint has been done when
    // the time is taken on the next line.
    page->list()->viewport()->repaint();
    const double firstPaintMs = paint.nsecsElapsed() / 1e6;
    // Lets work queued by showing the page finish before the stall meter starts.
    pumpUntil([] { return false; }, 200);
    const int rows = page->list()->model()->rowCount();

    // Counts the controller's signals, not messages, which is why the report gives it next to the
    // number sent.
    int changed = 0;
    QObject::connect(&controller, &ConversationListController::changed, [&changed] { ++changed; });
    BenchSupport::StallMeter meter;
    // The number of senders equals the number of conversations, so the random choice covers the
    // whole list.
    auto child = startSender(sandbox, {u"--to"_s, reader, u"--users"_s, QString::number(conversations)},
                             changes, seconds);
    meter.start();
    // The child's exit marks the end of the sending. The meter keeps running for another 300 ms to
    // include messages that are still arriving.
    pumpUntil([&] { return child->state() == QProcess::NotRunning; }, (seconds + 30) * 1000);
    pumpUntil([] { return false; }, 300);
    const qint64 stall = meter.stop();
    const int sent = okCount(*child);
    std::printf("list of %d conversations (%d rows): first paint %.1f ms\n", conversations, rows,
                firstPaintMs);
    std::printf("list: %d changes/s for %d s: %d messages sent, %d list changes, longest stall %lld ms\n",
                changes, seconds, sent, changed, static_cast<long long>(stall));
}

// --- 2. the history of a long group conversation ------------------------------------------------

void measureHistory(SandboxProcess &sandbox, int total, int back, int rate, int seconds) {
    QElapsedTimer setup;
    setup.start();
    ImTest::post(sandbox, u"sandbox/chat/group"_s,
                 {{u"groupID"_s, historyGroup},
                  {u"name"_s, u"压测群"_s},
                  {u"owner"_s, seller},
                  {u"members"_s, QJsonArray{buyer}}});
    // Every fifth message a custom one (goods card, link, group-created by turns), the rest texts.
    const QStringList customs = ChatPageMeasures::mixedCustomPayloads();
    // Written in blocks of five, four texts and then one custom message, so the kinds are mixed
    // along the whole history. Odd remainders are dropped: a total of 12 gives 2 blocks, 10
    // messages.
    for (int block = 0; block < total / 5; ++block) {
        // The texts alternate between the two members by block. As the seller is the one logged in
        // below, the page has both own and received messages to draw.
        ImTest::post(
            sandbox, u"sandbox/chat/fill"_s,
            {{u"groupID"_s, historyGroup}, {u"from"_s, block % 2 ? seller : buyer}, {u"count"_s, 4}});
        // Uses the payloads at index 0, 1 and 2 in turn, so the list must hold at least three.
        ImTest::post(
            sandbox, u"sandbox/chat/send"_s,
            {{u"from"_s, buyer}, {u"groupID"_s, historyGroup}, {u"customData"_s, customs.at(block % 3)}});
    }
    std::printf("history: %d messages written in %.1f s\n", total, setup.elapsed() / 1000.0);

    ImTest::Client client(sandbox, seller);
    if (!client.ok()) {
        std::printf("history: login failed\n");
        return;
    }
    AppEvents events;
    AppChatBackend backend(*client.manager, events);
    QTemporaryDir cache;
    QNetworkAccessManager network;
    NetworkImageCache images(&network, cache.path());
    // Declared after the backend and the image cache it refers to, so it goes first on return.
    std::unique_ptr<ChatPage> page(createChatPage(backend, true, images, [] {}));
    page->resize(1000, 700);
    page->show();
    pumpUntil([] { return false; }, 50);
    im::ImConversation conversation;
    // The conversation ID is the group ID behind the prefix "group_"; the two must name the same
    // group.
    conversation.conversationID = u"group_"_s + historyGroup;
    conversation.type = im::ImConversationType::group;
    conversation.groupID = historyGroup;
    conversation.groupType = u"Work"_s;

    const double firstPageMs = ChatPageMeasures::openToFirstPage(*page, conversation);
    MessageHistory *history = page->state().history();
    const ChatPageMeasures::ScrollBack scrolled = ChatPageMeasures::scrollBack(*page, back, 120000);
    BenchSupport::StallMeter meter;

    // Scrolling back has left the view far up in the history. Returning to the newest end puts the
    // arriving messages where they are actually drawn, and the pause lets the view settle before
    // the rows are counted.
    page->historyView()->scrollToNewest();
    pumpUntil([] { return false; }, 200);
    const int rowsBefore = history->model().rowCount();
    auto child = startSender(sandbox, {u"--group"_s, historyGroup}, rate, seconds);
    meter.start();
    pumpUntil([&] { return child->state() == QProcess::NotRunning; }, (seconds + 30) * 1000);
    // The number of posts the sandbox accepted, not of those attempted, so a refused post is not
    // reported as lost.
    const int sent = okCount(*child);
    // The meter stops before the wait for late messages, because countNew() walks the whole model
    // at each check and that work belongs to the benchmark, not to the page.
    const qint64 incomingStall = meter.stop();
    // What is still on its way arrives.
    const auto countNew = [&] {
        // Counts the new messages twice over, by distinct text and by row. With 6000 sent, 5998
        // distinct texts in 6003 rows mean 2 lost and 5 shown twice.
        QSet<QString> distinct;
        int rows = 0;
        for (const im::ImMessage &message : history->model().messages()) {
            if (message.text.startsWith(u"新消息 "_s)) {
                distinct.insert(message.text);
                ++rows;
            }
        }
        return std::pair{int(distinct.size()), rows};
    };
    // Ends as soon as the accepted messages are in the model; if some are missing, the full 10
    // seconds pass and the final count shows how many.
    pumpUntil([&] { return countNew().first >= sent; }, 10000);
    const auto [distinct, rows] = countNew();

    std::printf("history of %d messages: first page painted in %.1f ms\n", total, firstPageMs);
    std::printf("history: scroll back to %d rows: %.0f ms, longest stall %lld ms, RSS growth %.1f MiB\n",
                scrolled.rows, scrolled.ms, static_cast<long long>(scrolled.longestStallMs),
                scrolled.rssGrowthMiB);
    std::printf(
        "history: incoming %d msgs/s for %d s: %d sent, %d shown, %d rows added (lost %d, shown twice "
        "%d), longest stall %lld ms\n",
        rate, seconds, sent, distinct, history->model().rowCount() - rowsBefore, sent - distinct,
        rows - distinct, static_cast<long long>(incomingStall));
}

} // namespace

int main(int argc, char **argv) {
    // Looked for by hand before an application object exists, because the kind of object depends
    // on it: the sending child needs an event loop and network but no GUI, and must not start a
    // sandbox of its own.
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--sender") == 0) {
            QCoreApplication app(argc, argv);
            return runSender(app.arguments());
        }
    }
    // Set before QApplication is constructed, which is when the platform plugin is chosen. A value
    // already in the environment is kept, so the pages can also be shown on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Declared first, so it outlives the application and the sandbox, whose folder lies inside it.
    // The private home is set before QApplication is created.
    QTemporaryDir home;
    BenchSupport::usePrivateHome(home.path());
    QApplication app(argc, argv);
    Assets::setDirectory(QStringLiteral(TW_SOURCE_ASSETS));
    QCommandLineParser parser;
    parser.addOptions({{u"conversations"_s, u"conversations in the list"_s, u"n"_s, u"1000"_s},
                       {u"changes"_s, u"conversations changing a second"_s, u"n"_s, u"50"_s},
                       {u"messages"_s, u"messages in the conversation"_s, u"n"_s, u"10000"_s},
                       {u"back"_s, u"messages to scroll back through"_s, u"n"_s, u"2000"_s},
                       {u"rate"_s, u"incoming messages a second"_s, u"n"_s, u"200"_s},
                       {u"seconds"_s, u"seconds of changes and of incoming messages"_s, u"n"_s, u"30"_s}});
    parser.process(app);
    // Used by both measurements, so the default of 30 stands for 30 seconds of list changes and
    // another 30 of incoming group messages.
    const int seconds = parser.value(u"seconds"_s).toInt();

    std::printf("load average before: %s\n", qPrintable(loadAverage()));
    SandboxProcess sandbox(home.filePath(u"sandbox"_s), false);
    if (!sandbox.isReady()) {
        std::printf("sandbox did not start: %s\n", qPrintable(sandbox.errorString()));
        return 1;
    }
    // The two measurements run one after the other against the same sandbox but log in as
    // different users, so the messages sent for the list are not addressed to the account that
    // opens the group.
    measureList(sandbox, parser.value(u"conversations"_s).toInt(), parser.value(u"changes"_s).toInt(),
                seconds);
    measureHistory(sandbox, parser.value(u"messages"_s).toInt(), parser.value(u"back"_s).toInt(),
                   parser.value(u"rate"_s).toInt(), seconds);
    std::printf("load average after: %s\n", qPrintable(loadAverage()));
    return 0;
}
