#pragma once

#include "common/result.h"

#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

namespace oss {

// Where the bucket lives. Requests go path-style to "<endpoint>/<bucket>/<key>"; the public
// address of an object is `publicBaseUrl` followed by its key.
struct Endpoints {
    QUrl endpoint;
    QString bucket;
    QUrl publicBaseUrl;
    QList<QSslCertificate> extraCaCertificates;
};

// Temporary credentials handed out by the backend. Held in memory only; never logged.
struct Credentials {
    QString accessKeyId;
    QString accessKeySecret;
    QString securityToken;
};

enum class FailureKind {
    None,
    Transport,          // no HTTP answer: refused, dropped, TLS, time-out
    HttpStatus,         // the service refused; `code` holds its XML error code when it sent one
    ExpiredCredentials, // the temporary credentials ran out: fetch new ones and try again
    LocalFile,          // the file to send could not be read
};

struct Failure {
    FailureKind kind = FailureKind::None;
    int httpStatus = 0;
    QString code; // the service's error code ("SignatureDoesNotMatch", …)
    QString message;

    QString toString() const;
};

template <typename T> using Result = tw::Result<T, Failure>;

// Reads the service's XML error body (<Error><Code>…</Code><Message>…</Message></Error>) into a
// failure of `httpStatus`; expired security tokens become ExpiredCredentials.
Failure failureFromErrorBody(int httpStatus, const QByteArray &body);

} // namespace oss
