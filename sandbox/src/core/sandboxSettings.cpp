/*
 * Loads or generates the sandbox's secrets, served configuration and server limits in sandbox.ini,
 * and writes the client.ini that clients read. loadOrCreate() has to run first, because it fills
 * the members that the getters and writeClientSettings() use. A value missing from sandbox.ini is
 * generated, kept in memory and written back, so the next start reads the same one; a value
 * already there wins over the default.
 */
#include "sandboxSettings.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSettings>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

const QStringList realKeys{u"AssistantPrice"_s, u"CreatorPortion"_s, u"DistributorPortion"_s};

// Draws new random values on every call, so the caller uses an entry's value only where the file
// has none, and otherwise just its type.
QJsonObject defaultAppConfig() {
    QJsonObject config;
    config[u"AMapAndroidKey"_s] = randomHex(16);
    config[u"AMapIosKey"_s] = randomHex(16);
    config[u"AMapWebKey"_s] = randomHex(16);
    config[u"CdnReferer"_s] = u"https://sandbox.tarnwick.invalid/"_s;
    config[u"Encrypt"_s] = randomAlphanumeric(32);
    // A ten-digit chat application id, like the vendor's.
    config[u"TximAppId"_s] =
        QString::number(1'400'000'000 + QRandomGenerator::system()->bounded(500'000'000));
    config[u"OssEndpoint"_s] = u"127.0.0.1"_s;
    config[u"OssBucketName"_s] = u"tarnwick-sandbox"_s;
    // Eight random bytes make 16 hex digits, so the id has 18 characters with its prefix.
    config[u"WxAppId"_s] = QString(u"wx"_s + randomHex(8));
    config[u"WxCorpId"_s] = QString(u"ww"_s + randomHex(8));
    config[u"WxCustomerServiceUrl"_s] = u"https://sandbox.tarnwick.invalid/kf"_s;
    // Gives nine digits, from 100,000,000 to 899,999,999.
    config[u"QQAppId"_s] = QString::number(100'000'000 + QRandomGenerator::system()->bounded(800'000'000));
    // The largest sum, 1,899,999,999, still fits a 32-bit int.
    config[u"WbAppId"_s] = QString::number(1'000'000'000 + QRandomGenerator::system()->bounded(900'000'000));
    config[u"AlipayAndroidAppId"_s] =
        QString(u"2021"_s + QString::number(QRandomGenerator::system()->bounded(100'000'000, 999'999'999)));
    config[u"AlipayIosAppId"_s] =
        QString(u"2021"_s + QString::number(QRandomGenerator::system()->bounded(100'000'000, 999'999'999)));
    config[u"AssistantPrice"_s] = 9.9;
    config[u"CreatorPortion"_s] = 0.7;
    config[u"DistributorPortion"_s] = 0.1;
    config[u"CloudPricePerGB"_s] = 5;
    config[u"AppleStoreId"_s] =
        QString::number(QRandomGenerator::system()->bounded(1'000'000'000, 1'999'999'999));
    config[u"AllowPay"_s] = true;
    config[u"BaiduDiskAppKey"_s] = randomAlphanumeric(24);
    config[u"BaiduDiskAppSecret"_s] = randomAlphanumeric(32);
    return config;
}

} // namespace

QString randomAlphanumeric(int length) {
    static const QString alphabet = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"_s;
    QString text;
    text.reserve(length);
    for (int i = 0; i < length; ++i)
        text += alphabet.at(QRandomGenerator::system()->bounded(int(alphabet.size())));
    return text;
}

// The length is in bytes, so the text is twice as long: randomHex(16) returns 32 digits.
QString randomHex(int bytes) {
    QByteArray data(bytes, Qt::Uninitialized);
    // Fills whole 32-bit words only. For 10 bytes that is two words, bytes 0 to 7, and the loop
    // below fills bytes 8 and 9.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(data.data()), bytes / 4);
    for (int i = bytes / 4 * 4; i < bytes; ++i)
        data[i] = char(QRandomGenerator::system()->bounded(256));
    return QString::fromLatin1(data.toHex());
}

// loadOrCreate() walks this list, so each name needs a default in defaultAppConfig(), and a
// default not listed here is neither stored nor served.
const QStringList &SandboxSettings::appConfigKeys() {
    static const QStringList keys{
        u"AMapAndroidKey"_s, u"AMapIosKey"_s,         u"AMapWebKey"_s,           u"CdnReferer"_s,
        u"Encrypt"_s,        u"TximAppId"_s,          u"OssEndpoint"_s,          u"OssBucketName"_s,
        u"WxAppId"_s,        u"WxCorpId"_s,           u"WxCustomerServiceUrl"_s, u"QQAppId"_s,
        u"WbAppId"_s,        u"AlipayAndroidAppId"_s, u"AlipayIosAppId"_s,       u"AssistantPrice"_s,
        u"CreatorPortion"_s, u"DistributorPortion"_s, u"CloudPricePerGB"_s,      u"AppleStoreId"_s,
        u"AllowPay"_s,       u"BaiduDiskAppKey"_s,    u"BaiduDiskAppSecret"_s};
    return keys;
}

bool SandboxSettings::loadOrCreate(const QString &dataDir) {
    const QString path = QDir(dataDir).filePath(u"sandbox.ini"_s);
    // Noted before the settings are written, since writing creates the file. It separates a first
    // start from a file that is there but unreadable.
    const bool existed = QFile::exists(path);
    QSettings ini(path, QSettings::IniFormat);
    if (existed && ini.status() != QSettings::NoError) {
        m_error = u"cannot read %1"_s.arg(path);
        return false;
    }
    m_configKey = ini.value(u"sandbox/configKey"_s).toString();
    m_initialSalt = ini.value(u"sandbox/initialSigningSalt"_s).toString();
    // Both counts being 32 means every character is ASCII: 32 accented letters would pass the
    // first test but take 64 bytes in UTF-8.
    if (m_configKey.size() != 32 || m_configKey.toUtf8().size() != 32) {
        // A missing or empty key is generated, but a wrong one stops the start rather than being
        // silently replaced.
        if (existed && !m_configKey.isEmpty()) {
            m_error = u"%1: configKey must be 32 ASCII characters"_s.arg(path);
            return false;
        }
        m_configKey = randomAlphanumeric(32);
        ini.setValue(u"sandbox/configKey"_s, m_configKey);
    }
    // Unlike the key, the salt has no length rule; any text that is not empty is kept.
    if (m_initialSalt.isEmpty()) {
        m_initialSalt = randomAlphanumeric(32);
        ini.setValue(u"sandbox/initialSigningSalt"_s, m_initialSalt);
    }
    const QJsonObject defaults = defaultAppConfig();
    for (const QString &key : appConfigKeys()) {
        const QString iniKey = u"appConfig/"_s + key;
        // File and memory take the value from the same defaults object; a second draw would give a
        // different random value.
        if (!ini.contains(iniKey)) {
            ini.setValue(iniKey, defaults.value(key).toVariant());
            m_appConfig[key] = defaults.value(key);
            continue;
        }
        const QString text = ini.value(iniKey).toString();
        const QJsonValue defaultValue = defaults.value(key);
        // Must come before the isDouble() test, which is also true for these keys: toLongLong()
        // cannot parse "9.9" and would return 0.
        if (realKeys.contains(key)) {
            m_appConfig[key] = text.toDouble();
        } else if (defaultValue.isDouble()) {
            m_appConfig[key] = text.toLongLong();
        } else if (defaultValue.isBool()) {
            // Only "true" in lower case and "1" switch it on; "True" or "yes" reads as false.
            m_appConfig[key] = text == u"true"_s || text == u"1"_s;
        } else {
            m_appConfig[key] = text;
        }
    }
    if (!loadServerLimits(ini, path))
        return false;
    // Forces the pending values to disk now, so the file exists for the permission change and
    // write errors show up in status() below.
    ini.sync();
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (ini.status() != QSettings::NoError) {
        m_error = u"cannot write %1"_s.arg(path);
        return false;
    }
    return true;
}

// Fills missing limits with the defaults of HttpServerLimits and checks those present. The first
// bad value ends the load with an error naming its key and range.
bool SandboxSettings::loadServerLimits(QSettings &ini, const QString &path) {
    // Each limit: its key, where it goes, and its smallest sensible value.
    struct Limit {
        QString key;
        qint64 *value;
        qint64 minimum;
    };
    const HttpServerLimits defaults;
    // Held as 64-bit values so that the range can be checked before narrowing to int.
    qint64 requestTimeout = defaults.requestTimeoutMs;
    qint64 idleTimeout = defaults.idleTimeoutMs;
    qint64 maxConnections = defaults.maxConnections;
    qint64 maxPendingOutput = defaults.maxPendingOutputBytes;
    const Limit limits[] = {{u"server/requestTimeoutMs"_s, &requestTimeout, 100},
                            {u"server/idleTimeoutMs"_s, &idleTimeout, 100},
                            {u"server/maxConnections"_s, &maxConnections, 1},
                            {u"server/maxPendingOutputBytes"_s, &maxPendingOutput, 1024}};
    for (const Limit &limit : limits) {
        if (!ini.contains(limit.key)) {
            ini.setValue(limit.key, *limit.value);
            continue;
        }
        bool ok = false;
        const qint64 value = ini.value(limit.key).toLongLong(&ok);
        // A value of 3000000000 parses as 64-bit but is refused here, where a plain cast to int
        // would change it.
        if (!ok || value < limit.minimum || value > std::numeric_limits<int>::max()) {
            m_error = u"%1: %2 must be a whole number from %3 to %4"_s.arg(path, limit.key)
                          .arg(limit.minimum)
                          .arg(std::numeric_limits<int>::max());
            return false;
        }
        *limit.value = value;
    }
    // Reached only when all the limits passed, so a failed load leaves m_serverLimits untouched.
    m_serverLimits.requestTimeoutMs = int(requestTimeout);
    m_serverLimits.idleTimeoutMs = int(idleTimeout);
    m_serverLimits.maxConnections = int(maxConnections);
    m_serverLimits.maxPendingOutputBytes = maxPendingOutput;
    return true;
}

// Builds the file under a temporary name and then renames it, so a reader does not find it half
// written.
bool SandboxSettings::writeClientSettings(const QString &dataDir, const QString &baseUrl,
                                          const QString &caPath, const QVariantMap &extra) const {
    const QString path = QDir(dataDir).filePath(u"client.ini"_s);
    const QString temporary = path + u".tmp"_s;
    // QSettings would load a leftover file from an interrupted run and carry its old keys into the
    // new one.
    QFile::remove(temporary);
    {
        // The inner scope destroys this object before the rename, so it cannot write to the
        // temporary path afterwards.
        QSettings ini(temporary, QSettings::IniFormat);
        ini.setValue(u"backend/baseUrl"_s, baseUrl);
        ini.setValue(u"backend/initialSigningSalt"_s, m_initialSalt);
        ini.setValue(u"backend/configKey"_s, m_configKey);
        ini.setValue(u"backend/caFile"_s, caPath);
        ini.setValue(u"cloudDisk/apiBaseUrl"_s, baseUrl);
        ini.setValue(u"cloudDisk/uploadBaseUrl"_s, baseUrl);
        ini.setValue(u"cloudDisk/oauthBaseUrl"_s, baseUrl);
        ini.setValue(u"oss/endpoint"_s, baseUrl);
        ini.setValue(u"oss/bucket"_s, m_appConfig.value(u"OssBucketName"_s).toString());
        ini.setValue(u"oss/publicBaseUrl"_s,
                     QString(baseUrl + m_appConfig.value(u"OssBucketName"_s).toString() + u'/'));
        ini.setValue(u"watermark/text"_s, u"Tarnwick 样片"_s);
        QStringList avatars;
        // The numbers match those the avatar route accepts, 1 to 6.
        for (int i = 1; i <= 6; ++i)
            avatars << baseUrl + u"static/avatars/default-%1.png"_s.arg(i);
        ini.setValue(u"chat/defaultAvatars"_s, avatars);
        // Written after the built-in values, so a module can override one by using the same key.
        for (auto it = extra.cbegin(); it != extra.cend(); ++it)
            ini.setValue(it.key(), it.value());
        ini.sync();
        if (ini.status() != QSettings::NoError)
            return false;
    }
    // The file carries the salt and the key, so access is narrowed before it appears under its
    // final name.
    QFile::setPermissions(temporary, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // QFile::rename() does not overwrite an existing file, so the old one has to go first.
    QFile::remove(path);
    return QFile::rename(temporary, path);
}
