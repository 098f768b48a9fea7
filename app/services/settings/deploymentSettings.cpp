/*
 * Reads one INI file into a single process-wide set of values, from which the static getters
 * answer. A load picks a path, puts the defaults in place, fills a separate copy entry by entry
 * and then assigns that copy as a whole. Entries that fail validation do not stop the load: they
 * keep a fallback or stay empty and leave a warning, logged at the end. Certificates are read from
 * disk on request and cached apart from the values.
 */
#include "services/settings/deploymentSettings.h"

#include "utils/logCategories.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

using namespace Qt::StringLiterals;

namespace {

// Ends in a slash because the bucket and avatar addresses are made by appending to it.
const QString defaultSandboxUrl = u"https://127.0.0.1:38443/"_s;

// The initialisers double as the fallbacks for absent keys, since a load starts from a fresh
// object and passes its addresses to readBaseUrl. The avatars are filled in by defaults() instead.
struct Values {
    QString sourcePath;
    QStringList warnings;
    QUrl backendBaseUrl{defaultSandboxUrl};
    QString initialSigningSalt;
    QString configKey;
    QString caFile;
    QUrl cloudDiskApiBaseUrl{defaultSandboxUrl};
    QUrl cloudDiskUploadBaseUrl{defaultSandboxUrl};
    QUrl cloudDiskOauthBaseUrl{defaultSandboxUrl};
    QUrl ossEndpoint{defaultSandboxUrl};
    QString ossBucket = u"tarnwick-sandbox"_s;
    QUrl ossPublicBaseUrl{defaultSandboxUrl + u"tarnwick-sandbox/"_s};
    QString watermarkText = u"Tarnwick 样片"_s;
    QUrl chatServiceUrl{u"wss://127.0.0.1:38444/"_s};
    QStringList defaultAvatars;
    QStringList cloudDiskLinkHosts;
    QString installerPublisherKeyFile;
};

Values &values() {
    static Values instance;
    return instance;
}

Values defaults() {
    Values fresh;
    for (int i = 1; i <= 6; ++i)
        fresh.defaultAvatars << defaultSandboxUrl + u"static/avatars/default-%1.png"_s.arg(i);
    return fresh;
}

struct CaCache {
    QString path;
    QDateTime modified;
    qint64 size = -1;
    QList<QSslCertificate> certificates;
};

CaCache &caCache() {
    static CaCache cache;
    return cache;
}

// Also true for an empty text, so the caller checks the length itself.
bool isPrintableAscii(const QString &text) {
    return std::all_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7f; });
}

// A service address: absolute, with a host, path ending in "/". `https` demands TLS.
QUrl readBaseUrl(QSettings &ini, const QString &key, const QUrl &fallback, bool httpsOnly,
                 QStringList &warnings, const QStringList &schemes = {u"https"_s}) {
    // An absent key falls back silently, while a key present with an empty value goes on to fail
    // the checks below and is reported.
    if (!ini.contains(key))
        return fallback;
    QUrl url(ini.value(key).toString(), QUrl::StrictMode);
    // With httpsOnly set, the scheme list cannot widen the choice beyond https; the chat address
    // passes false and a list of wss alone.
    const bool schemeOk = schemes.contains(url.scheme()) && (!httpsOnly || url.scheme() == u"https"_s);
    if (!url.isValid() || url.host().isEmpty() || !schemeOk) {
        warnings << u"%1 is not a usable %2 address; using %3"_s.arg(key, schemes.join(u'/'),
                                                                     fallback.toString());
        return fallback;
    }
    // Without the slash, resolving a relative path would replace the last segment: "x" against
    // /api gives /x, against /api/ it gives /api/x.
    if (!url.path().endsWith(u'/'))
        url.setPath(url.path() + u'/');
    return url;
}

// An absolute path is only cleaned; ../ca.pem in /opt/app/tarnwick.ini becomes /opt/ca.pem. The
// empty case returns early because joining an empty name would yield the file's folder, which
// would look like a configured path.
QString resolvePath(const QString &path, const QString &iniPath) {
    if (path.isEmpty())
        return {};
    return QDir::cleanPath(QFileInfo(iniPath).absoluteDir().absoluteFilePath(path));
}

} // namespace

// The first usable argument wins. A trailing --settings with no value after it is skipped, but
// --settings= with nothing behind it returns an empty path, which loads the defaults without
// trying the environment. mid(11) cuts off the 11 characters of that prefix.
QString DeploymentSettings::selectPath(const QStringList &arguments) {
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (argument == u"--settings"_s && i + 1 < arguments.size())
            return arguments[i + 1];
        if (argument.startsWith(u"--settings="_s))
            return argument.mid(11);
    }
    const QString fromEnvironment = qEnvironmentVariable("TARNWICK_SETTINGS");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    // applicationDirPath() needs an application object, so a call made before one exists uses the
    // current directory.
    const QString programDir =
        QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    return QDir(programDir).filePath(u"tarnwick.ini"_s);
}

bool DeploymentSettings::loadFromArguments(const QStringList &arguments) {
    return loadFromFile(selectPath(arguments));
}

void DeploymentSettings::reset() {
    values() = defaults();
    values().warnings << u"no settings file: the client has no configuration key and no signing salt"_s;
}

// True means no more than that the file exists: missing secrets, rejected addresses or a read
// error still return true and show up only in warnings().
bool DeploymentSettings::loadFromFile(const QString &path) {
    reset();
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        values().warnings.prepend(u"settings file %1 not found"_s.arg(path));
        for (const QString &warning : values().warnings)
            qCWarning(lcConfig).noquote() << warning;
        return false;
    }
    // Starts from defaults() rather than values(), so the warning that reset() just stored does
    // not carry over into a successful load.
    Values loaded = defaults();
    const QString absolute = QFileInfo(path).absoluteFilePath();
    loaded.sourcePath = absolute;
    QSettings ini(absolute, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError)
        loaded.warnings << u"settings file %1 could not be read completely"_s.arg(absolute);
    QStringList &warnings = loaded.warnings;

    loaded.backendBaseUrl = readBaseUrl(ini, u"backend/baseUrl"_s, loaded.backendBaseUrl, true, warnings);
    loaded.initialSigningSalt = ini.value(u"backend/initialSigningSalt"_s).toString();
    if (loaded.initialSigningSalt.isEmpty())
        warnings << u"backend/initialSigningSalt is missing: the first request cannot be signed"_s;
    const QString key = ini.value(u"backend/configKey"_s).toString();
    // Printable ASCII takes one byte a character in UTF-8, so 32 characters give the 32 bytes of
    // an AES-256 key. The warnings do not quote the value, which keeps it out of the log.
    if (key.size() == 32 && isPrintableAscii(key)) {
        loaded.configKey = key;
    } else {
        warnings << (key.isEmpty()
                         ? u"backend/configKey is missing: no configuration can be decrypted"_s
                         : u"backend/configKey must be 32 printable ASCII characters; it is ignored"_s);
    }
    loaded.caFile = resolvePath(ini.value(u"backend/caFile"_s).toString(), absolute);
    if (!loaded.caFile.isEmpty() && !QFileInfo(loaded.caFile).isReadable())
        warnings << u"backend/caFile %1 cannot be read"_s.arg(loaded.caFile);

    loaded.cloudDiskApiBaseUrl =
        readBaseUrl(ini, u"cloudDisk/apiBaseUrl"_s, loaded.cloudDiskApiBaseUrl, true, warnings);
    loaded.cloudDiskUploadBaseUrl =
        readBaseUrl(ini, u"cloudDisk/uploadBaseUrl"_s, loaded.cloudDiskUploadBaseUrl, true, warnings);
    loaded.cloudDiskOauthBaseUrl =
        readBaseUrl(ini, u"cloudDisk/oauthBaseUrl"_s, loaded.cloudDiskOauthBaseUrl, true, warnings);
    loaded.ossEndpoint = readBaseUrl(ini, u"oss/endpoint"_s, loaded.ossEndpoint, true, warnings);
    loaded.ossBucket = ini.value(u"oss/bucket"_s, loaded.ossBucket).toString();
    loaded.ossPublicBaseUrl =
        readBaseUrl(ini, u"oss/publicBaseUrl"_s, loaded.ossPublicBaseUrl, true, warnings);
    loaded.watermarkText = ini.value(u"watermark/text"_s, loaded.watermarkText).toString();
    loaded.chatServiceUrl =
        readBaseUrl(ini, u"chat/serviceUrl"_s, loaded.chatServiceUrl, false, warnings, {u"wss"_s});
    // QSettings splits an unquoted comma-separated entry into a list; a missing one gives an empty
    // list.
    loaded.cloudDiskLinkHosts = ini.value(u"cloudDisk/linkHosts"_s).toStringList();
    if (ini.contains(u"chat/defaultAvatars"_s)) {
        const QStringList avatars = ini.value(u"chat/defaultAvatars"_s).toStringList();
        // The list is taken whole or not at all: five addresses are not topped up with a default.
        if (avatars.size() == 6)
            loaded.defaultAvatars = avatars;
        else
            warnings << u"chat/defaultAvatars must list exactly six addresses; using the defaults"_s;
    }
    loaded.installerPublisherKeyFile =
        resolvePath(ini.value(u"installer/publisherKeyFile"_s).toString(), absolute);

    values() = loaded;
    for (const QString &warning : values().warnings)
        qCWarning(lcConfig).noquote() << warning;
    return true;
}

QString DeploymentSettings::sourcePath() {
    return values().sourcePath;
}
QStringList DeploymentSettings::warnings() {
    return values().warnings;
}
QUrl DeploymentSettings::backendBaseUrl() {
    return values().backendBaseUrl;
}
QString DeploymentSettings::initialSigningSalt() {
    return values().initialSigningSalt;
}
QString DeploymentSettings::configKey() {
    return values().configKey;
}
QString DeploymentSettings::caFile() {
    return values().caFile;
}

// Rereads the file when its path, modification time or size differs from the last read. An empty
// result is cached as well, so a file without certificates is reported once, not at each call,
// until it changes.
QList<QSslCertificate> DeploymentSettings::extraCaCertificates() {
    const QString path = values().caFile;
    CaCache &cache = caCache();
    if (path.isEmpty())
        return {};
    const QFileInfo info(path);
    if (cache.path != path || cache.modified != info.lastModified() || cache.size != info.size()) {
        cache.path = path;
        cache.modified = info.lastModified();
        cache.size = info.size();
        cache.certificates = QSslCertificate::fromPath(path, QSsl::Pem);
        if (cache.certificates.isEmpty())
            qCWarning(lcConfig).noquote() << u"backend/caFile %1 holds no certificate"_s.arg(path);
    }
    return cache.certificates;
}

QSet<QString> DeploymentSettings::extraCaHosts() {
    const Values &current = values();
    QSet<QString> hosts;
    for (const QUrl &url : {current.backendBaseUrl, current.cloudDiskApiBaseUrl,
                            current.cloudDiskUploadBaseUrl, current.cloudDiskOauthBaseUrl,
                            current.ossEndpoint, current.ossPublicBaseUrl, current.chatServiceUrl})
        if (!url.host().isEmpty())
            hosts.insert(url.host().toLower());
    if (!current.ossBucket.isEmpty() && !current.ossEndpoint.host().isEmpty())
        hosts.insert((current.ossBucket + u'.' + current.ossEndpoint.host()).toLower());
    return hosts;
}

QUrl DeploymentSettings::cloudDiskApiBaseUrl() {
    return values().cloudDiskApiBaseUrl;
}
QUrl DeploymentSettings::cloudDiskUploadBaseUrl() {
    return values().cloudDiskUploadBaseUrl;
}
QUrl DeploymentSettings::cloudDiskOauthBaseUrl() {
    return values().cloudDiskOauthBaseUrl;
}
QUrl DeploymentSettings::ossEndpoint() {
    return values().ossEndpoint;
}
QString DeploymentSettings::ossBucket() {
    return values().ossBucket;
}
QUrl DeploymentSettings::ossPublicBaseUrl() {
    return values().ossPublicBaseUrl;
}
QString DeploymentSettings::watermarkText() {
    return values().watermarkText;
}
QUrl DeploymentSettings::chatServiceUrl() {
    return values().chatServiceUrl;
}
QStringList DeploymentSettings::defaultAvatars() {
    // Covers a call made before anything was loaded, when the shared object has not been through
    // defaults().
    if (values().defaultAvatars.isEmpty())
        return defaults().defaultAvatars;
    return values().defaultAvatars;
}
QStringList DeploymentSettings::cloudDiskLinkHosts() {
    return values().cloudDiskLinkHosts;
}
QString DeploymentSettings::installerPublisherKeyFile() {
    return values().installerPublisherKeyFile;
}
