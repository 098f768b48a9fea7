// The chat page under load, drawn offscreen over a chat service in memory (tests/support's fake):
//  1. a conversation of 10,000 messages of mixed kinds: from opening it to its first page painted;
//  2. scrolling back through 2,000 messages (pages of 40 at the top edge): the longest event-loop
//     stall and the growth of the resident set;
//  3. 200 incoming messages a second into the open conversation for S seconds: the longest stall,
//     and every message shown once.
// The service itself is measured by bench_chat; this one measures what the client does with it.
//
// bench_chat_pages [--messages 10000] [--back 2000] [--rate 200] [--seconds 30]
#include "chatkit/widgets/messageListView.h"
#include "composition/appComposition.h"
#include "controls/assets.h"
#include "imagecache/networkImageCache.h"
#include "pages/chat/chatPage.h"
#include "provider/chat/chatPageState.h"
#include "provider/chat/messageHistory.h"

#include "chatPageMeasures.h"
#include "fakeChatBackend.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

using namespace Qt::StringLiterals;

using ChatPageMeasures::pumpUntil;

namespace {

// Every fifth message a custom one: goods, link, call record, group-created, by turns.
void fillMixed(FakeChatBackend &backend, int count) {
    const QStringList customs = ChatPageMeasures::mixedCustomPayloads();
    backend.stored.reserve(count);
    for (int seq = 1; seq <= count; ++seq) {
        im::ImMessage message = backend.storedMessage(
            seq, seq % 3 ? u"txim2"_s : backend.self,
            seq % 7
                ? u"第 %1 条消息：今天的样片已经发到群里了，请查收"_s.arg(seq)
                : u"第 %1 条，一段更长的话，用来让气泡换行，看看行高的缓存是否每个宽度只量一次。"_s.arg(seq));
        if (seq % 5 == 0) {
            message.elemType = im::ImElemType::custom;
            message.customData = customs.at((seq / 5) % customs.size());
        }
        backend.stored.append(message);
    }
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Assets::setDirectory(QStringLiteral(TW_SOURCE_ASSETS));
    QCommandLineParser parser;
    parser.addOptions({{u"messages"_s, u"messages in the conversation"_s, u"n"_s, u"10000"_s},
                       {u"back"_s, u"messages to scroll back through"_s, u"n"_s, u"2000"_s},
                       {u"rate"_s, u"incoming messages a second"_s, u"n"_s, u"200"_s},
                       {u"seconds"_s, u"seconds of incoming messages"_s, u"n"_s, u"30"_s}});
    parser.process(app);
    const int total = parser.value(u"messages"_s).toInt();
    const int back = parser.value(u"back"_s).toInt();
    const int rate = parser.value(u"rate"_s).toInt();
    const int seconds = parser.value(u"seconds"_s).toInt();

    QTemporaryDir cacheDir;
    QNetworkAccessManager network;
    NetworkImageCache images(&network, cacheDir.path());
    FakeChatBackend backend;
    fillMixed(backend, total);
    im::ImConversation conversation;
    conversation.conversationID = u"c2c_txim2"_s;
    conversation.userID = u"txim2"_s;
    conversation.showName = u"小林"_s;

    std::unique_ptr<ChatPage> page(createChatPage(backend, true, images, [] {}));
    page->resize(1000, 700);
    page->show();
    pumpUntil([] { return false; }, 50);

    // 1. Opening to the first page painted.
    const double firstPageMs = ChatPageMeasures::openToFirstPage(*page, conversation);
    MessageHistory *history = page->state().history();

    // 2. Back through `back` messages, a page at the top edge at a time.
    const ChatPageMeasures::ScrollBack scrolled = ChatPageMeasures::scrollBack(*page, back, 60000);
    const qint64 scrollStall = scrolled.longestStallMs;
    const double scrollMs = scrolled.ms;
    const double rssGrowth = scrolled.rssGrowthMiB;
    BenchSupport::StallMeter meter;

    // 3. Incoming messages while the reader is at the newest end.
    page->historyView()->scrollToNewest();
    pumpUntil([] { return false; }, 100);
    const int rowsBefore = history->model().rowCount();
    const qint64 firstNew = total + 1;
    const int expected = rate * seconds;
    int sent = 0;
    QTimer incoming;
    const int perTick = std::max(1, rate / 100);
    incoming.setInterval(1000 * perTick / std::max(1, rate));
    QObject::connect(&incoming, &QTimer::timeout, [&] {
        for (int i = 0; i < perTick && sent < expected; ++i) {
            im::ImMessage message =
                backend.storedMessage(firstNew + sent, u"txim2"_s, u"新消息 %1"_s.arg(sent));
            emit backend.messageReceived(message);
            // Every tenth is delivered twice, as after a reconnection.
            if (sent % 10 == 0)
                emit backend.messageReceived(message);
            ++sent;
        }
        if (sent >= expected)
            incoming.stop();
    });
    meter.start();
    incoming.start();
    pumpUntil([&] { return sent >= expected; }, (seconds + 10) * 1000);
    pumpUntil([] { return false; }, 100);
    const qint64 incomingStall = meter.stop();
    int shown = 0;
    for (int i = 0; i < sent; ++i)
        shown += history->model().rowOf(u"s%1"_s.arg(firstNew + i)) >= 0;
    const int added = history->model().rowCount() - rowsBefore;

    std::printf("conversation of %d messages: first page painted in %.1f ms\n", total, firstPageMs);
    std::printf("scroll back %d messages: %.0f ms, longest stall %lld ms, RSS growth %.1f MiB\n", back,
                scrollMs, static_cast<long long>(scrollStall), rssGrowth);
    std::printf("incoming %d msgs/s for %d s: %d sent, %d shown, %d rows added (lost %d, shown twice %d), "
                "longest stall %lld ms\n",
                rate, seconds, sent, shown, added, sent - shown, added - shown,
                static_cast<long long>(incomingStall));
    return 0;
}
