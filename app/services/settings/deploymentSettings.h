#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QSslCertificate>
#include <QString>
#include <QStringList>
#include <QUrl>

// The deployment settings: where the services are and the secrets shared with them. One INI file,
// found in this order: the `--settings PATH` argument, the TARNWICK_SETTINGS environment variable,
// `tarnwick.ini` beside the program. Relative paths inside it are relative to the file.
//
//   [backend]    baseUrl, initialSigningSalt, configKey, caFile
//   [cloudDisk]  apiBaseUrl, uploadBaseUrl, oauthBaseUrl, linkHosts (list)
//   [oss]        endpoint, bucket, publicBaseUrl
//   [watermark]  text
//   [chat]       serviceUrl, defaultAvatars (list)
//   [installer]  publisherKeyFile
//
// Addresses default to a sandbox on 127.0.0.1:38443 so a fresh checkout finds one. Secrets have no
// defaults: without a settings file the client has no configuration key and no signing salt, and
// says so in warnings().
class DeploymentSettings {
public:
    // Reads the file the program's arguments (or environment, or location) name. Call once at
    // start, before anything reads a setting. True when a settings file was read.
    static bool loadFromArguments(const QStringList &arguments);
    // Reads `path` directly; an empty path or a missing file gives the defaults. For tests too.
    static bool loadFromFile(const QString &path);
    // Back to the defaults, as if no file existed.
    static void reset();

    // The file the settings came from; empty when the defaults are in use.
    static QString sourcePath();
    // Problems found while loading (missing file, missing secrets, unusable values), in English
    // for the developer log; empty when all is well.
    static QStringList warnings();

    // Backend: https only, path ends with "/".
    static QUrl backendBaseUrl();
    // The request-signing salt used before a configuration is loaded.
    static QString initialSigningSalt();
    // The configuration payload key: 32 printable ASCII characters, or empty when the setting is
    // missing or malformed (then no configuration can be decrypted).
    static QString configKey();
    // An extra certificate authority to trust for the services (a sandbox's own CA); empty path
    // when none. The certificates are read once per file change.
    static QString caFile();
    static QList<QSslCertificate> extraCaCertificates();
    // The hosts (lower case) the extra CA is trusted for: those of the backend, the cloud-disk
    // addresses, the bucket's endpoint, its virtual host ("<bucket>.<endpoint host>"), its public
    // address and the chat service. Any other host gets only the system's authorities.
    static QSet<QString> extraCaHosts();

    static QUrl cloudDiskApiBaseUrl();
    static QUrl cloudDiskUploadBaseUrl();
    static QUrl cloudDiskOauthBaseUrl();
    static QUrl ossEndpoint();
    static QString ossBucket();
    static QUrl ossPublicBaseUrl();
    static QString watermarkText();
    static QUrl chatServiceUrl();
    static QStringList defaultAvatars();
    // Hosts the cloud disk's download links may name besides its API and upload hosts
    // ("cloudDisk/linkHosts", a list): the access token goes to no other host.
    static QStringList cloudDiskLinkHosts();
    // PEM file of the public key installers must be signed with; empty when none is configured
    // (then no downloaded installer is run).
    static QString installerPublisherKeyFile();

    // The settings path the arguments/environment/location rules select (the file may not exist).
    // `arguments` are the module's entry arguments: the command line without the program name.
    static QString selectPath(const QStringList &arguments);
};
