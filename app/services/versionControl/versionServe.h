#pragma once

#include "services/backend/backendClient.h"
#include "services/versionControl/versionUpdateUi.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// The "检测更新" menu action: asks the backend for the latest client for this platform, offers
// it, downloads the installer with progress, checks the publisher's signature and only then runs
// the installer and ends the client.
class VersionServe {
public:
    struct Options {
        // The running client's version; empty means the application's own version.
        QString currentVersion;
        // The publisher's public key (PEM); absent means the one in the deployment settings.
        std::optional<QByteArray> publisherKeyPem;
        // Ends the client after the installer ran; empty means leaving the event loop with the
        // status. Tests put their own here so the test process keeps running.
        std::function<void(int)> endClient;
        // Folder that receives "Downloads"; empty means the application's support folder.
        QString supportDir;
        // The backend the version is asked of; nullptr means the shared client.
        QPointer<BackendClient> backend;
    };

    explicit VersionServe(std::shared_ptr<VersionUpdateUi> ui, Options options = {});
    ~VersionServe();

    // Runs update() on an object kept alive until the flow has finished (the menu fires and
    // forgets it).
    static void startUpdate(std::shared_ptr<VersionUpdateUi> ui, Options options = {});

    QCoro::Task<void> update();
    QCoro::Task<bool> isNewVersions();
    QCoro::Task<void> downloadUpdate();
    QCoro::Task<QString> findLocalPath();
    QCoro::Task<void> installUpdate(QString path);

    QString downloadUrl() const { return m_downloadUrl; }
    bool isForced() const { return m_isForced; }
    QString updateContent() const { return m_updateContent; }

    // The dialog text for `notes` ("\n" pairs already turned into line breaks).
    static QString offerText(const QString &notes, bool isForced);

private:
    QCoro::Task<std::optional<QByteArray>> fetchSignature();
    void fail(const QString &debugLine, const QString &toast);

    std::shared_ptr<VersionUpdateUi> m_ui;
    Options m_options;
    QString m_downloadUrl;
    bool m_isForced = false;
    QString m_updateContent;
};
