#pragma once

#include "oss/ossTypes.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QSslConfiguration>

#include <functional>

class QNetworkAccessManager;

namespace oss {

// A client of one bucket, bound to one set of temporary credentials. Objects are written with
// the public-read access rule; the body is streamed from the file, never copied whole into memory.
class Client : public QObject {
    Q_OBJECT

public:
    Client(Endpoints endpoints, Credentials credentials, QObject *parent = nullptr);
    ~Client() override;

    // PUTs the file at `localPath` under `key` and answers the object's public address.
    // `progress(sent, total)` is told how much of the body has gone out.
    QCoro::Task<Result<QUrl>> putObject(QString key, QString localPath,
                                        std::function<void(qint64 sent, qint64 total)> progress = {});

    QUrl publicUrl(const QString &key) const;

private:
    Endpoints m_endpoints;
    Credentials m_credentials;
    QSslConfiguration m_tls;
    QNetworkAccessManager *m_network;
};

} // namespace oss
