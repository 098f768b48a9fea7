#include "services/upload/localFilePicker.h"

#include "hostapi/awaitReply.h"
#include "hostapi/pluginNames.h"
#include "utils/hostHandles.h"

using namespace Qt::StringLiterals;

namespace {

// The picker's answer to `method`; a null value when cancelled, refused or without a picker.
QCoro::Task<QVariant> ask(QString method, QVariantMap arguments) {
    hostapi::HostPlugin *picker = HostHandles::current().plugin(hostapi::pluginNames::fileSelector());
    if (!picker)
        co_return QVariant();
    // Named, not temporaries: GCC 12 destroys some temporaries of a co_await expression twice.
    auto calling = hostapi::callMethod(*picker, method, arguments);
    const hostapi::MethodReply reply = co_await calling;
    co_return reply.isSuccess() ? reply.value() : QVariant();
}

QCoro::Task<std::optional<QString>> askPath(QString method, QVariantMap arguments) {
    auto asking = ask(std::move(method), std::move(arguments));
    const QVariant value = co_await asking;
    const QString path = value.toString();
    if (value.isNull() || path.isEmpty())
        co_return std::nullopt;
    co_return path;
}

} // namespace

QCoro::Task<QStringList> LocalFilePicker::pick(bool several, QStringList extensions) {
    QVariantMap arguments;
    if (!extensions.isEmpty())
        arguments.insert(u"acceptedTypeGroups"_s,
                         QVariantList{QVariantMap{{u"label"_s, u"图片"_s}, {u"extensions"_s, extensions}}});
    auto asking = ask(several ? u"openFiles"_s : u"openFile"_s, arguments);
    const QVariant value = co_await asking;
    if (value.isNull())
        co_return {};
    if (!several)
        co_return QStringList{value.toString()};
    co_return value.toStringList();
}

QCoro::Task<std::optional<QString>> LocalFilePicker::chooseFolder(QString title) {
    auto asking = askPath(u"getDirectoryPath"_s, {{u"title"_s, title}});
    co_return co_await asking;
}

QCoro::Task<std::optional<QString>> LocalFilePicker::chooseSaveFile(QString title, QString suggestedName) {
    auto asking = askPath(u"getSavePath"_s, {{u"title"_s, title}, {u"suggestedName"_s, suggestedName}});
    co_return co_await asking;
}
