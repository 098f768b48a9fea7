#include "services/oss/ossUploadService.h"

#include "oss/ossClient.h"
#include "services/backend/backendClient.h"
#include "services/backend/serviceTrust.h"
#include "services/constantData/constantUserId.h"
#include "services/logger/loggerManager.h"
#include "services/settings/deploymentSettings.h"
#include "utils/clock.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

using namespace Qt::StringLiterals;

namespace {

const QString authPath = u"/mobileapp/common/aliupload/get_oss_auth"_s;

oss::Endpoints endpoints() {
    oss::Endpoints result;
    result.endpoint = DeploymentSettings::ossEndpoint();
    result.bucket = DeploymentSettings::ossBucket();
    result.publicBaseUrl = DeploymentSettings::ossPublicBaseUrl();
    // Extra certificates are handed over only for an endpoint they apply to; otherwise the field
    // keeps its default.
    if (ServiceTrust::extraCaAppliesTo(result.endpoint))
        result.extraCaCertificates = DeploymentSettings::extraCaCertificates();
    return result;
}

void logUploadFailure(const QString &error) {
    LoggerManager::instance().error(u"阿里云上传图片失败: "_s + error);
}

// Read on a worker: the file may be a large original.
std::optional<QByteArray> contentMd5Hex(const QString &path) {
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Md5);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return std::nullopt;
    return hash.result().toHex();
}

} // namespace

OSSUploadService &OSSUploadService::shared() {
    static OSSUploadService instance;
    return instance;
}

void OSSUploadService::reset() {
    m_client.reset();
    m_lastInitMs.reset();
    m_keyPrefix.clear();
}

QString OSSUploadService::objectKey(const QString &keyPrefix, const QByteArray &contentMd5Hex,
                                    const QString &fileName, const QDate &day) {
    const QString name = QFileInfo(fileName).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString extension = dot < 0 ? QString() : name.mid(dot);
    return keyPrefix + day.toString(u"yyyyMMdd"_s) + u'/' + QString::fromLatin1(contentMd5Hex) + extension;
}

QString OSSUploadService::keyPrefixFor(const OssAuthData &auth, qint64 userId) {
    if (!auth.keyPrefix.isEmpty())
        return auth.keyPrefix.endsWith(u'/') ? auth.keyPrefix : auth.keyPrefix + u'/';
    return u"resource/uploads/%1/"_s.arg(userId);
}

// A clock set back makes the difference negative, which counts as not yet due; uploadImage's
// second attempt covers credentials the service then reports as expired.
bool OSSUploadService::needsRenewal(std::optional<qint64> lastInitMs, qint64 nowMs) {
    if (!lastInitMs)
        return true;
    // Whole minutes: 54 min 59 s still reuses the credentials.
    return (nowMs - *lastInitMs) / 60'000 >= renewAfterMinutes;
}

QCoro::Task<std::optional<OssAuthData>> OSSUploadService::_authGetter() {
    const QVariantMap query{{u"user_id"_s, ConstantUserId::currentUserId()}};
    const BackendOutcome outcome = co_await BackendClient::shared().get(authPath, query);
    // The body is dereferenced only past this check.
    if (!outcome.succeeded()) {
        LoggerManager::instance().error(u"获取阿里云上传授权失败: "_s + outcome.message());
        co_return std::nullopt;
    }
    QString error;
    std::optional<OssAuthModel> model = OssAuthModel::fromJson(*outcome.body, &error);
    if (!model) {
        LoggerManager::instance().error(u"获取阿里云上传授权失败: "_s + error);
        co_return std::nullopt;
    }
    LoggerManager::instance().info(u"获取阿里云上传授权成功"_s);
    co_return std::move(model->data);
}

QCoro::Task<bool> OSSUploadService::initOSSClient() {
    const std::optional<OssAuthData> auth = co_await _authGetter();
    if (!auth) {
        LoggerManager::instance().error(u"OSS客户端初始化失败"_s);
        co_return false;
    }
    m_client = std::make_shared<oss::Client>(
        endpoints(), oss::Credentials{auth->accessKeyId, auth->accessKeySecret, auth->securityToken});
    m_lastInitMs = Clock::instance().nowMs();
    m_keyPrefix = keyPrefixFor(*auth, ConstantUserId::currentUserId());
    LoggerManager::instance().info(u"OSS客户端初始化成功"_s);
    co_return true;
}

QCoro::Task<std::optional<QString>>
OSSUploadService::uploadImage(QString file, std::function<void(qint64, qint64)> onProgress) {
    if (needsRenewal(m_lastInitMs, Clock::instance().nowMs()) || !m_client) {
        const bool ready = co_await initOSSClient();
        if (!ready) {
            logUploadFailure(u"OSS客户端初始化失败"_s);
            co_return std::nullopt;
        }
    }
    QFuture<std::optional<QByteArray>> digesting = QtConcurrent::run(&contentMd5Hex, file);
    const std::optional<QByteArray> digest = co_await digesting;
    if (!digest) {
        logUploadFailure(u"无法读取文件: "_s + file);
        co_return std::nullopt;
    }
    const QString key = objectKey(m_keyPrefix, *digest, file, Clock::instance().now().date());
    // Held for the whole upload: a renewal by another caller replaces the shared client, not this one.
    std::shared_ptr<oss::Client> client = m_client;
    auto first = client->putObject(key, file, onProgress);
    oss::Result<QUrl> result = co_await first;
    if (!result && result.failure().kind == oss::FailureKind::ExpiredCredentials) {
        // Credentials can run out before the 55 minutes (a shorter lifetime, a clock that jumped):
        // fetch new ones once and send the file again.
        const bool renewed = co_await initOSSClient();
        if (renewed) {
            client = m_client;
            auto again = client->putObject(key, file, onProgress);
            result = co_await again;
        }
    }
    if (!result) {
        logUploadFailure(result.failure().toString());
        co_return std::nullopt;
    }
    const QString url = result.value().toString();
    LoggerManager::instance().info(u"阿里云上传图片成功: "_s + url);
    co_return url;
}
