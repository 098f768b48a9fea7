#pragma once

#include "provider/script/scriptBackend.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// An in-memory script backend for the script states and pages: one order's stored shots, a
// history, fetched pictures and uploads, with every call recorded and failures on demand. Every
// answer is ready at once unless `holdUploads` keeps the uploads until releaseUploads().
class FakeScriptBackend : public QObject, public ScriptBackend {
    Q_OBJECT
public:
    // A shot with texts and `pictures` reference pictures, stored with the given ids.
    static MovieScriptData shot(qint64 id, int sort, int pictures = 1);

    QList<MovieScriptData> stored;
    QList<MovieScriptData> history;
    std::optional<QString> readFailure;
    bool refuseWrites = false;
    QSet<QString> unreachableUrls;
    QSet<QString> failingUploads;
    bool holdUploads = false;

    QList<QList<MovieScriptData>> savedLists;
    QList<MovieScriptData> savedShots;
    QList<std::pair<qint64, qint64>> deletions;
    QList<int> historyPagesAsked;
    QStringList uploadedFiles;
    int reads = 0;

    void releaseUploads() { emit uploadsReleased(); }

    QCoro::Task<OrderScriptRead> orderScript(qint64 orderId) override;
    QCoro::Task<std::optional<MovieScriptData>> saveScript(qint64 orderId, MovieScriptData shot) override;
    QCoro::Task<bool> saveScripts(qint64 orderId, QList<MovieScriptData> shots) override;
    QCoro::Task<bool> deleteScript(qint64 relationId, qint64 scriptId) override;
    QCoro::Task<std::optional<QList<MovieScriptData>>> historyPage(int page, int pageSize) override;
    QCoro::Task<QList<UrlFilePatch>> fetchPictures(QStringList urls) override;
    QCoro::Task<QList<std::optional<QString>>> uploadPictures(QStringList files,
                                                              Progress onProgress) override;

    // The local file a fetched `url` lands in, and the address an uploaded `file` gets.
    static QString fetchedFile(const QString &url);
    static QString uploadedUrl(const QString &file);

signals:
    void uploadsReleased();

private:
    MovieScriptData store(MovieScriptData shot);
    qint64 m_nextId = 900;
};
