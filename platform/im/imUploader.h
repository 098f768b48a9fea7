#pragma once

#include "imTypes.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QSslConfiguration>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;

namespace im {

// Uploads the bytes of a picture or file for a message over HTTPS to the address the service
// named at login, signed with the user's chat signature. Answers the service's description of
// the upload ({"fileID", …}); refuses files over the service's limits before sending anything.
class ImUploader {
public:
    enum class Kind { image, file };

    explicit ImUploader(QNetworkAccessManager &network)
        : m_network(network) {}

    void setTarget(QUrl baseUrl, QSslConfiguration tls) {
        m_baseUrl = std::move(baseUrl);
        m_tls = std::move(tls);
    }
    const QUrl &baseUrl() const { return m_baseUrl; }

    // (bytes sent, bytes in all), told as the bytes go out.
    using Progress = std::function<void(qint64 sent, qint64 total)>;

    // Parameters by value: the coroutine uses them after it first waits.
    QCoro::Task<ImResult<QJsonObject>> upload(Kind kind, QString localPath, QString fileName, QString userID,
                                              QString userSig, Progress progress = {});

    static constexpr int transferTimeoutMs = 60'000;

private:
    QNetworkAccessManager &m_network;
    QUrl m_baseUrl;
    QSslConfiguration m_tls;
};

} // namespace im
