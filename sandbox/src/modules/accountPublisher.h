#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

// The sandbox plays the software publisher: it keeps an Ed25519 key pair in its data folder
// (created on first start, private key readable by the owner only), hands the public key to the
// client settings it writes, and signs the installers it serves. A signature is the 64 raw bytes
// over the whole installer, served at the installer's address plus ".sig".
class AccountPublisher {
public:
    explicit AccountPublisher(QString dataDir);
    ~AccountPublisher();
    AccountPublisher(const AccountPublisher &) = delete;
    AccountPublisher &operator=(const AccountPublisher &) = delete;

    // Loads the key pair, or creates and saves it, and writes the public key file. False (with
    // the reason) when that fails.
    bool open(QString *error = nullptr);

    QByteArray publicKeyPem() const;
    // The public key as a PEM file in the data folder (rewritten by open()); client.ini names it.
    QString publicKeyPath() const;
    QByteArray sign(const QByteArray &data) const;

    // The harmless installer the sandbox offers for `platform`: a shell script on Linux and
    // macOS, a batch file on Windows. It only prints one line and ends with status 0.
    static QByteArray installer(const QString &platform, const QString &version);
    static QString installerFileName(const QString &platform, const QString &version);
    // The same installer with one line added after signing: what an attacker would serve.
    static QByteArray tampered(const QByteArray &installer);

private:
    bool load(QString *error);

    struct Key;
    QString m_dataDir;
    std::unique_ptr<Key> m_key;
};
