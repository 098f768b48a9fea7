/*
 * Builds the application's route table: a login route whose redirect sends a signed-in user on to
 * the start page, and a list of paths that each show a placeholder page with its section name. The
 * session check is copied into the redirect, so it stays usable after createAppRoutes() has
 * returned.
 */
#include "router/appRoutes.h"

#include "pages/placeholderPage.h"

using namespace Qt::Literals::StringLiterals;

namespace {
// The section is captured by value, because the builder runs after the caller's string is gone.
PageBuilder placeholder(const QString &section) {
    return [section](const RouteLocation &) -> QWidget * { return new PlaceholderPage(section); };
}

// A plain function, not a capturing lambda, so the check lives in the coroutine's own frame.
QCoro::Task<std::optional<RouteLocation>> sendSignedInUserOn(SessionCheck isUserLoggedIn) {
    // Calling an empty std::function would throw, so a missing check is treated like nobody being
    // signed in.
    if (!isUserLoggedIn)
        co_return std::nullopt;
    const bool signedIn = co_await isUserLoggedIn();
    if (signedIn)
        co_return signedInStartLocation();
    co_return std::nullopt;
}
} // namespace

// The path has to match one of the entries createAppRoutes() adds.
RouteLocation signedInStartLocation() {
    return {u"/manageOrder"_s, {}};
}

RouteTable createAppRoutes(SessionCheck isUserLoggedIn) {
    RouteTable table;
    // The third field is false only here; the entries in `framed` are added with true.
    RouteDefinition login{u"/login"_s, placeholder(u"登录"_s), false, {}};
    login.redirect = [isUserLoggedIn](const RouteLocation &) { return sendSignedInUserOn(isUserLoggedIn); };
    table.add(std::move(login));

    const std::pair<QString, QString> framed[] = {
        {u"/file"_s, u"文件"_s},
        {u"/photo"_s, u"照片"_s},
        {u"/password"_s, u"密码"_s},
        {u"/subscribe"_s, u"订阅"_s},
        {u"/recentlyPlayed"_s, u"最近播放"_s},
        {u"/favorites"_s, u"收藏"_s},
        {u"/myProfile"_s, u"我的资料"_s},
        {u"/recycle"_s, u"回收站"_s},
        {u"/transferList"_s, u"传输队列"_s},
        {u"/settings"_s, u"设置"_s},
        {u"/calendar"_s, u"日程"_s},
        {u"/manageOrder"_s, u"订单"_s},
        {u"/manageImage"_s, u"订单图片"_s},
        {u"/editScript"_s, u"拍摄脚本"_s},
        {u"/manageContent"_s, u"作品"_s},
        {u"/editContent"_s, u"编辑作品"_s},
        {u"/contactListPage"_s, u"互关墙"_s},
        {u"/chatGroupListPage"_s, u"群聊"_s},
        {u"/conversationListPage"_s, u"聊天列表"_s},
        {u"/chatPage"_s, u"聊天"_s},
    };
    for (const auto &[path, section] : framed)
        table.add({path, placeholder(section), true, {}});
    return table;
}
