#pragma once

#include "benchSupport.h"

#include "chatkit/widgets/messageListView.h"
#include "pages/chat/chatPage.h"
#include "provider/chat/chatPageState.h"
#include "provider/chat/messageHistory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScrollBar>
#include <QStringList>

#include <algorithm>

// What the chat pages' benchmarks measure on a shown ChatPage, whatever serves its history.
namespace ChatPageMeasures {

// Runs the event loop until `done` holds or `ms` pass.
template <typename Predicate> bool pumpUntil(Predicate done, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// The custom payloads of the "mixed kinds" histories, taken by turns: a goods card, a link, the
// group-created notice.
inline QStringList mixedCustomPayloads() {
    using namespace Qt::StringLiterals;
    const auto compact = [](const QJsonObject &object) {
        return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
    };
    return {compact({{u"title"_s, u"婚纱写真"_s},
                     {u"cover_url"_s, QString()},
                     {u"price_with_unit"_s, u"999元"_s},
                     {u"goods_id"_s, 7}}),
            compact({{u"text"_s, u"修图进度"_s}, {u"link"_s, u"https://example.com/p"_s}}),
            u"group_create"_s};
}

inline double residentMiB() {
    return BenchSupport::rssKb("VmRSS:") / 1024.0;
}

// Milliseconds from handing the page `conversation` to its first page painted.
inline double openToFirstPage(ChatPage &page, const im::ImConversation &conversation) {
    QElapsedTimer open;
    open.start();
    page.setConversation(conversation);
    MessageHistory *history = page.state().history();
    pumpUntil([&] { return history->model().rowCount() >= MessageHistory::firstPageSize; }, 10000);
    page.historyView()->viewport()->repaint();
    const double ms = open.nsecsElapsed() / 1e6;
    pumpUntil([] { return false; }, 100);
    return ms;
}

struct ScrollBack {
    qint64 longestStallMs = 0;
    double ms = 0;
    double rssGrowthMiB = 0;
    int rows = 0;
};

// The user drags upwards a screen (600 pixels) per event-loop turn until `back` older messages
// are in (pages of 40 at the top edge) or `timeoutMs` pass.
inline ScrollBack scrollBack(ChatPage &page, int back, int timeoutMs) {
    MessageHistory *history = page.state().history();
    const double rssBefore = residentMiB();
    BenchSupport::StallMeter meter;
    meter.start();
    QElapsedTimer scrolling;
    scrolling.start();
    QScrollBar *bar = page.historyView()->verticalScrollBar();
    while (history->model().rowCount() < MessageHistory::firstPageSize + back &&
           scrolling.elapsed() < timeoutMs) {
        bar->setValue(std::max(0, bar->value() - 600));
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    ScrollBack figures;
    figures.longestStallMs = meter.stop();
    figures.ms = scrolling.elapsed();
    figures.rssGrowthMiB = residentMiB() - rssBefore;
    figures.rows = history->model().rowCount();
    return figures;
}

} // namespace ChatPageMeasures
