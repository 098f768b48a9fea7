/*
 * Asks the backend for the current user's cloud-disk authorisation, decodes the whole reply body
 * and stores the result in memory and then in the persistent copy. A failed call or an undecodable
 * reply leaves before either store is touched.
 */
#include "services/baiduDisk/baiduDiskAuthService.h"

#include "globalData.h"
#include "services/backend/backendClient.h"
#include "services/constantData/constantBaiduDiskAuth.h"
#include "services/constantData/constantUserId.h"
#include "services/logger/loggerManager.h"

using namespace Qt::StringLiterals;

namespace {
const QString statusPath = u"/mobileapp/common/baidu_disk/get_check_expire_status"_s;
}

BaiduDiskAuthService::BaiduDiskAuthService(BackendClient &client)
    : m_client(client) {}

QCoro::Task<std::optional<CheckBaiduDiskExpireStatus>> BaiduDiskAuthService::checkExpireStatus() {
    const QVariantMap query{{u"user_id"_s, ConstantUserId::currentUserId()}};
    const BackendOutcome outcome = co_await m_client.get(statusPath, query);
    if (!outcome.succeeded())
        co_return std::nullopt;
    QString error;
    // A succeeded outcome came from a JSON object, so the body is present and can be dereferenced.
    const std::optional<CheckBaiduDiskExpireStatusModel> model =
        CheckBaiduDiskExpireStatusModel::fromJson(*outcome.body, &error);
    if (!model) {
        // `error` names the member that failed, never a value: the tokens stay out of the log.
        LoggerManager::instance().error(u"BaiduDiskAuthService checkExpireStatus error: "_s + error);
        co_return std::nullopt;
    }
    // Memory is updated before the awaited save, so code running during that suspension already
    // sees the new authorisation.
    GlobalData::instance().baiduDiskAuthData = model->data;
    co_await ConstantBaiduDiskAuth::setData(model->data);
    LoggerManager::instance().info(u"BaiduDiskAuthService checkExpireStatus success: "_s +
                                   (model->data.expireStatus ? u"true"_s : u"false"_s));
    co_return model->data;
}
