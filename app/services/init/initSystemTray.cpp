/*
 * Puts an icon with a menu in the system tray by sending named method calls to a host plug-in, and
 * reacts to the events that come back. The constructor just builds the menu; initSystemTray then
 * registers the window, creates the icon, attaches the menu and sets the event handler, in that
 * order. Events arrive in handleEvent, which runs a menu entry's action or sends the plug-in
 * another call.
 */
#include "services/init/initSystemTray.h"

#include "hostapi/awaitReply.h"
#include "utils/console.h"
#include "utils/logCategories.h"

#include <QDateTime>
#include <QRandomGenerator>

using namespace Qt::Literals::StringLiterals;

namespace {
// The arguments are built outside the coroutine: GCC 12 miscompiles string literals in
// braced initialisers inside coroutine bodies.
QVariantMap separator() {
    return {{u"type"_s, u"separator"_s}};
}

// Widened to qulonglong so the variant holds the same type whatever the width of WId.
QVariantMap windowArguments(WId window) {
    return {{u"handle"_s, qulonglong(window)}};
}

QVariantMap iconArguments(const QUuid &identifier) {
    return {{u"id"_s, identifier.toString(QUuid::WithoutBraces)},
            {u"title"_s, u"quorvane"_s},
            {u"iconPath"_s, u"assets/tray.ico"_s},
            {u"toolTip"_s, QString()}};
}

// Only keys and labels go to the plug-in. The actions stay in this object and are found again by
// key when a click is reported.
QVariantMap menuArguments(const QList<InitSystemTray::MenuEntry> &menu) {
    QVariantList items;
    for (const InitSystemTray::MenuEntry &entry : menu) {
        items << (entry.isSeparator() ? separator()
                                      : QVariantMap{{u"key"_s, entry.key}, {u"label"_s, entry.label}});
    }
    return {{u"items"_s, items}};
}

// The desktop either has a tray or not for the whole session; saying so once is enough.
void reportMissingTrayOnce(const QString &reason) {
    // Shared by all instances, so a second tray object in the same process stays quiet too.
    static bool reported = false;
    if (reported)
        return;
    reported = true;
    qCInfo(lcTray).noquote() << u"系统托盘不可用，不显示托盘图标:"_s << reason;
}
} // namespace

InitSystemTray::InitSystemTray(hostapi::HostPlugin *trayPlugin, WId window)
    : m_tray(trayPlugin)
    , m_window(window)
    , m_identifier(timeBasedUuid()) {
    // The inner lambda copies the label, since the reference parameter may be gone by the time the
    // entry is clicked.
    const auto say = [](const QString &label) { return [label] { Console::line(label); }; };
    // An empty {} leaves the key empty, which is what marks a separator. Keys must be unique,
    // because a click runs the first entry that matches.
    m_menu = {
        {u"show"_s, u"打开主面板"_s, [this] { call(u"showWindow"_s); }},
        {u"web"_s, u"打开网页版"_s, say(u"打开网页版"_s)},
        {},
        {u"settings"_s, u"设置"_s, say(u"设置"_s)},
        {u"update"_s, u"检测更新"_s, say(u"检测更新"_s)},
        {},
        {u"about"_s, u"关于"_s, say(u"关于"_s)},
        {u"help"_s, u"帮助中心"_s, say(u"帮助中心"_s)},
        {},
        {u"quit"_s, u"退出网盘"_s, [this] { call(u"closeWindow"_s); }},
    };
}

// The installed handler captures this, so it has to be removed before the object goes. The flag
// keeps an object that never installed one from clearing the plug-in's handler.
InitSystemTray::~InitSystemTray() {
    if (m_tray && m_installed)
        m_tray->setEventHandler({});
}

// Members are still used after the co_awaits, so the object must stay alive until this task
// finishes.
QCoro::Task<void> InitSystemTray::initSystemTray() {
    if (!m_tray) {
        reportMissingTrayOnce(QStringLiteral("no tray plug-in"));
        co_return;
    }
    hostapi::HostPlugin &tray = *m_tray;
    const hostapi::MethodReply registered =
        co_await hostapi::callMethod(tray, QStringLiteral("registerWindow"), windowArguments(m_window));
    // Logged but not fatal: the icon is attempted even when the window could not be registered.
    if (!registered.isSuccess())
        qCWarning(lcTray) << "tray: window not registered:" << registered.errorMessage();

    const hostapi::MethodReply created =
        co_await hostapi::callMethod(tray, QStringLiteral("initSystemTray"), iconArguments(m_identifier));
    // Without an icon the menu and handler have no use, so both an unimplemented method and a
    // refusal stop here, with m_installed still false.
    if (!created.isSuccess()) {
        reportMissingTrayOnce(created.isNotImplemented() ? QStringLiteral("not implemented")
                                                         : created.errorMessage());
        co_return;
    }

    const hostapi::MethodReply menuSet =
        co_await hostapi::callMethod(tray, QStringLiteral("setContextMenu"), menuArguments(m_menu));
    // A failed menu does not stop the set-up: the handler still goes in, so a click on the icon
    // can show the window.
    if (!menuSet.isSuccess())
        qCWarning(lcTray) << "tray: menu not attached:" << menuSet.errorMessage();

    tray.setEventHandler(
        [this](const QString &event, const QVariantMap &arguments) { handleEvent(event, arguments); });
    // Set right after the handler with no suspension between them, so the destructor can rely on
    // the flag.
    m_installed = true;
}

void InitSystemTray::handleEvent(const QString &event, const QVariantMap &arguments) {
    if (event == u"menuItemClick"_s) {
        const QString key = arguments.value(u"key"_s).toString();
        for (const MenuEntry &entry : std::as_const(m_menu)) {
            // An event without a key yields an empty string, which would equal a separator's key;
            // the separator test keeps its empty action from being called, which would throw.
            if (!entry.isSeparator() && entry.key == key) {
                entry.action();
                return;
            }
        }
        // An unknown key is dropped without reaching the console line below.
        return;
    }
    Console::line(u"eventName: "_s + event);
    if (event == u"click"_s)
        call(u"showWindow"_s);
    else if (event == u"right-click"_s)
        call(u"popUpContextMenu"_s);
}

void InitSystemTray::call(const QString &method, const QVariantMap &arguments) {
    if (!m_tray)
        return;
    // The reply callback captures a copy of the method name and not this, so a reply may arrive
    // after the object is gone.
    m_tray->invokeMethod(method, arguments, [method](const hostapi::MethodReply &reply) {
        if (!reply.isSuccess())
            qCWarning(lcTray) << "tray:" << method << "failed:" << reply.errorMessage();
    });
}

QUuid InitSystemTray::timeBasedUuid() {
    // 100-nanosecond intervals since 1582-10-15, the start of the Gregorian calendar.
    constexpr quint64 gregorianOffset = 0x01B21DD213814000ULL;
    // Milliseconds times 10,000 gives 100-nanosecond units; the random 0 to 9,999 fills in the
    // part below a millisecond, which the clock does not supply.
    const quint64 timestamp = quint64(QDateTime::currentMSecsSinceEpoch()) * 10'000ULL + gregorianOffset +
                              QRandomGenerator::global()->bounded(10'000U);
    QRandomGenerator *random = QRandomGenerator::global();
    // Keeps 14 random bits and sets the top two to binary 10, the standard UUID variant: 0x3fff
    // becomes 0xbfff.
    const quint16 clockSequence = quint16((random->generate() & 0x3fff) | 0x8000);
    uchar node[6];
    for (uchar &byte : node)
        byte = uchar(random->bounded(256U));
    node[0] |= 0x01; // multicast bit: a random node, not a network card's address
    // The timestamp goes in as its low 32, middle 16 and high 12 bits. The top four bits of the
    // third field hold version 1, so high bits of 0x01ED become 0x11ED.
    return QUuid(uint(timestamp & 0xffffffffULL), ushort((timestamp >> 32) & 0xffff),
                 ushort(((timestamp >> 48) & 0x0fff) | 0x1000), uchar(clockSequence >> 8),
                 uchar(clockSequence & 0xff), node[0], node[1], node[2], node[3], node[4], node[5]);
}
