/*
 * Calls the host's file selector plugin by method name and turns its replies into file lists or
 * optional paths. Each request goes through ask, which folds a missing plugin, an error reply and
 * an unimplemented method into the error text of an Answer. pickFiles passes that text on; pick
 * and askPath drop it, so their callers get the same empty result for a failure as for a cancel.
 */
#include "services/upload/localFilePicker.h"

#include "hostapi/awaitReply.h"
#include "hostapi/pluginNames.h"
#include "utils/hostHandles.h"

using namespace Qt::StringLiterals;

namespace {

// The picker's answer to `method`: a value (null when cancelled), or why the picker failed.
struct Answer {
    QVariant value;
    QString error;
};

// Both parameters are taken by value, so that they live in the coroutine's frame while it is
// suspended.
QCoro::Task<Answer> ask(QString method, QVariantMap arguments) {
    hostapi::HostPlugin *picker = HostHandles::current().plugin(hostapi::pluginNames::fileSelector());
    if (!picker)
        co_return Answer{{}, u"没有可用的文件选择器"_s};
    // Named, not temporaries: GCC 12 destroys some temporaries of a co_await expression twice.
    auto calling = hostapi::callMethod(*picker, method, arguments);
    const hostapi::MethodReply reply = co_await calling;
    // The error code stands in for an empty message, since pickFiles recognises a failure by its
    // text alone.
    if (reply.isError())
        co_return Answer{{}, reply.errorMessage().isEmpty() ? reply.errorCode() : reply.errorMessage()};
    if (reply.isNotImplemented())
        co_return Answer{{}, u"文件选择器不支持 "_s + method};
    co_return Answer{reply.value(), {}};
}

QCoro::Task<std::optional<QString>> askPath(QString method, QVariantMap arguments) {
    auto asking = ask(std::move(method), std::move(arguments));
    const Answer answer = co_await asking;
    const QString path = answer.value.toString();
    // A null value (cancelled or failed) and an empty string both become nullopt, so a returned
    // path is never empty.
    if (answer.value.isNull() || path.isEmpty())
        co_return std::nullopt;
    co_return path;
}

} // namespace

QCoro::Task<QStringList> LocalFilePicker::pick(bool several, QStringList extensions) {
    auto picking = pickFiles(several, std::move(extensions));
    Picked picked = co_await picking;
    co_return std::move(picked.files);
}

QCoro::Task<LocalFilePicker::Picked> LocalFilePicker::pickFiles(bool several, QStringList extensions) {
    QVariantMap arguments;
    if (!extensions.isEmpty())
        arguments.insert(u"acceptedTypeGroups"_s,
                         QVariantList{QVariantMap{{u"label"_s, u"图片"_s}, {u"extensions"_s, extensions}}});
    auto asking = ask(several ? u"openFiles"_s : u"openFile"_s, arguments);
    const Answer answer = co_await asking;
    if (!answer.error.isEmpty())
        co_return Picked{{}, answer.error};
    if (answer.value.isNull())
        co_return Picked{};
    // A single choice is wrapped in a one-element list, so both modes leave in the same shape.
    if (!several)
        co_return Picked{{answer.value.toString()}, {}};
    co_return Picked{answer.value.toStringList(), {}};
}

QCoro::Task<std::optional<QString>> LocalFilePicker::chooseFolder(QString title) {
    auto asking = askPath(u"getDirectoryPath"_s, {{u"title"_s, title}});
    co_return co_await asking;
}

QCoro::Task<std::optional<QString>> LocalFilePicker::chooseSaveFile(QString title, QString suggestedName) {
    auto asking = askPath(u"getSavePath"_s, {{u"title"_s, title}, {u"suggestedName"_s, suggestedName}});
    co_return co_await asking;
}
