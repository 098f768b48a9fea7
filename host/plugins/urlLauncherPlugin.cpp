/*
 * Both methods parse the "url" argument in the same way and ask isLaunchable(), so canLaunch and
 * launch apply one rule.
 */
#include "urlLauncherPlugin.h"

#include "hostapi/pluginNames.h"

#include <QDesktopServices>

using namespace Qt::Literals::StringLiterals;

namespace host {

namespace {
QUrl urlArgument(const QVariantMap &arguments) {
    // StrictMode turns a malformed address into an invalid QUrl instead of repairing it, and
    // isLaunchable() then refuses it.
    return QUrl(arguments.value(u"url"_s).toString(), QUrl::StrictMode);
}
} // namespace

UrlLauncherPlugin::UrlLauncherPlugin()
    : MethodTablePlugin(hostapi::pluginNames::urlLauncher()) {
    addMethod(u"canLaunch"_s, [](const QVariantMap &arguments, const hostapi::ReplyHandler &reply) {
        reply(hostapi::MethodReply::success(isLaunchable(urlArgument(arguments))));
    });
    addMethod(u"launch"_s, [](const QVariantMap &arguments, const hostapi::ReplyHandler &reply) {
        const QUrl url = urlArgument(arguments);
        if (!isLaunchable(url)) {
            reply(hostapi::MethodReply::error(u"ERROR_UNSUPPORTED_URL"_s,
                                              u"Only http and https links can be opened"_s));
            return;
        }
        // A refused link is an error reply, but a link the system fails to open is a success reply
        // carrying false.
        reply(hostapi::MethodReply::success(QDesktopServices::openUrl(url)));
    });
}

bool UrlLauncherPlugin::isLaunchable(const QUrl &url) {
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == u"http"_s || scheme == u"https"_s;
}

} // namespace host
