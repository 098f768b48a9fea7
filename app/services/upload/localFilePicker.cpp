#include "services/upload/localFilePicker.h"

#include "hostapi/awaitReply.h"
#include "hostapi/pluginNames.h"
#include "utils/hostHandles.h"

using namespace Qt::StringLiterals;

QCoro::Task<QStringList> LocalFilePicker::pick(bool several, QStringList extensions) {
    auto picking = pickFiles(several, std::move(extensions));
    Picked picked = co_await picking;
    co_return std::move(picked.files);
}

QCoro::Task<LocalFilePicker::Picked> LocalFilePicker::pickFiles(bool several, QStringList extensions) {
    hostapi::HostPlugin *picker = HostHandles::current().plugin(hostapi::pluginNames::fileSelector());
    if (!picker)
        co_return Picked{{}, u"没有可用的文件选择器"_s};
    QVariantMap arguments;
    if (!extensions.isEmpty())
        arguments.insert(u"acceptedTypeGroups"_s,
                         QVariantList{QVariantMap{{u"label"_s, u"图片"_s}, {u"extensions"_s, extensions}}});
    // Named, not temporaries: GCC 12 destroys some temporaries of a co_await expression twice.
    const QString method = several ? u"openFiles"_s : u"openFile"_s;
    auto calling = hostapi::callMethod(*picker, method, arguments);
    const hostapi::MethodReply reply = co_await calling;
    if (reply.isError())
        co_return Picked{{}, reply.errorMessage().isEmpty() ? reply.errorCode() : reply.errorMessage()};
    if (reply.isNotImplemented())
        co_return Picked{{}, u"文件选择器不支持 "_s + method};
    if (reply.value().isNull())
        co_return Picked{};
    if (!several)
        co_return Picked{{reply.value().toString()}, {}};
    co_return Picked{reply.value().toStringList(), {}};
}
