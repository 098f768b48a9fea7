/*
 * Fills the method table with handlers that go straight to the application's clipboard and reply
 * before they return. Nothing is kept between calls, so a read sees what the clipboard holds at
 * that moment.
 */
#include "clipboardPlugin.h"

#include "hostapi/pluginNames.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

using namespace Qt::Literals::StringLiterals;

namespace host {

ClipboardPlugin::ClipboardPlugin()
    : MethodTablePlugin(hostapi::pluginNames::clipboard()) {
    addMethod(u"setText"_s, [](const QVariantMap &arguments, const hostapi::ReplyHandler &reply) {
        QGuiApplication::clipboard()->setText(arguments.value(u"text"_s).toString());
        reply(hostapi::MethodReply::success());
    });
    addMethod(u"getText"_s, [](const QVariantMap &, const hostapi::ReplyHandler &reply) {
        const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
        // mimeData() may be null, hence the test first. An invalid QVariant means no text at all,
        // while text that is present but empty comes back as an empty string.
        reply(hostapi::MethodReply::success(mime && mime->hasText() ? QVariant(mime->text()) : QVariant()));
    });
    addMethod(u"hasStrings"_s, [](const QVariantMap &, const hostapi::ReplyHandler &reply) {
        const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
        reply(hostapi::MethodReply::success(mime && mime->hasText() && !mime->text().isEmpty()));
    });
    addMethod(u"setImage"_s, [](const QVariantMap &arguments, const hostapi::ReplyHandler &reply) {
        // Decoded before the clipboard is touched, so a failed read leaves the previous content in
        // place.
        const QImage image(arguments.value(u"path"_s).toString());
        if (image.isNull()) {
            reply(
                hostapi::MethodReply::error(u"ERROR_IMAGE_UNREADABLE"_s, u"The picture could not be read"_s));
            return;
        }
        QGuiApplication::clipboard()->setImage(image);
        reply(hostapi::MethodReply::success());
    });
}

} // namespace host
