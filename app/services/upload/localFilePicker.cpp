#include "services/upload/localFilePicker.h"

#include "hostapi/awaitReply.h"
#include "hostapi/pluginNames.h"
#include "utils/hostHandles.h"

using namespace Qt::StringLiterals;

QCoro::Task<QStringList> LocalFilePicker::pick(bool several, QStringList extensions) {
    hostapi::HostPlugin *picker = HostHandles::current().plugin(hostapi::pluginNames::fileSelector());
    if (!picker)
        co_return {};
    QVariantMap arguments;
    if (!extensions.isEmpty())
        arguments.insert(u"acceptedTypeGroups"_s,
                         QVariantList{QVariantMap{{u"label"_s, u"图片"_s}, {u"extensions"_s, extensions}}});
    // Named, not temporaries: GCC 12 destroys some temporaries of a co_await expression twice.
    const QString method = several ? u"openFiles"_s : u"openFile"_s;
    auto calling = hostapi::callMethod(*picker, method, arguments);
    const hostapi::MethodReply reply = co_await calling;
    if (!reply.isSuccess() || reply.value().isNull())
        co_return {};
    if (!several)
        co_return QStringList{reply.value().toString()};
    co_return reply.value().toStringList();
}
