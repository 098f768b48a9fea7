#pragma once

#include <QSslConfiguration>
#include <QString>

// The sandbox's own certificate authority and server certificate, kept in the data folder:
// ca.pem (what clients trust), ca-key.pem, server.pem and server-key.pem (owner-only files).
// Created on first start. The CA is name-constrained (critical) to localhost, 127.0.0.0/8 and ::1
// and is replaced when it is not; the server certificate is re-issued when it is missing, expires
// within a week, is not signed by the CA, or no longer names 127.0.0.1 and localhost.
class TlsMaterial {
public:
    explicit TlsMaterial(QString dataDir);

    // False with errorString() set when the files cannot be created or read.
    bool ensure();
    QString errorString() const { return m_error; }

    QString caPath() const;
    QSslConfiguration serverConfiguration() const;

private:
    bool createCa();
    bool createServerCertificate();
    bool serverCertificateUsable() const;
    bool caConstrained() const;

    QString m_dir;
    QString m_error;
};
