/*
 * Requests the storage usage of the current user and decodes the reply, reducing each failure it
 * meets to an empty optional.
 */
#include "services/cloudSpace/getMyCloudUsage.h"

#include "services/backend/backendClient.h"
#include "services/constantData/constantUserId.h"
#include "services/logger/loggerManager.h"

using namespace Qt::StringLiterals;

QCoro::Task<std::optional<CloudSpaceInfoData>> GetMyCloudUsage::call() {
    // The id comes from memory, not from storage, so it must have been loaded or set before this
    // call; until then the query carries 0.
    const QVariantMap query{{u"user_id"_s, ConstantUserId::currentUserId()}};
    const QString path = u"/mobileapp/user/cloud_space/get_space_detail"_s;
    const BackendOutcome outcome = co_await BackendClient::shared().get(path, query);
    if (!outcome.succeeded())
        co_return std::nullopt;
    QString error;
    const std::optional<CloudSpaceInfoModel> model = CloudSpaceInfoModel::fromJson(*outcome.body, &error);
    if (!model) {
        LoggerManager::instance().error(u"获取云空间使用情况失败："_s + error);
        co_return std::nullopt;
    }
    co_return model->data;
}
