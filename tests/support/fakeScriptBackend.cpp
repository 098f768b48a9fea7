/*
 * Keeps one order's shots in a list that saves and deletions really change, so a later
 * orderScript() shows their effect. Write calls record their arguments before looking at
 * `refuseWrites`, which leaves refused attempts visible to the test. Picture calls touch no
 * network or disk: their results are derived from the given names by fetchedFile() and
 * uploadedUrl().
 */
#include "fakeScriptBackend.h"

#include "answerCopy.h"

#include <QCoro/QCoroSignal>
#include <QFileInfo>

using namespace Qt::StringLiterals;

MovieScriptData FakeScriptBackend::shot(qint64 id, int sort, int pictures) {
    MovieScriptData shot = MovieScriptData::blank();
    shot.scriptId = id;
    // Keeps the two ids distinct, so mixing them up shows: shot(7, 1, 2) has script 7, relation
    // 1007 and reference pictures ref-7-1 and ref-7-2.
    shot.relationId = id + 1000;
    shot.sort = sort;
    shot.focalLength = u"35mm"_s;
    shot.duration = u"%1秒"_s.arg(id);
    shot.notes = u"镜头说明 %1"_s.arg(id);
    for (int n = 1; n <= pictures; ++n)
        shot.referenceImageList.append({u"https://bucket/ref-%1-%2.jpg"_s.arg(id).arg(n), n});
    shot.sceneImageList = {{u"https://bucket/scene-%1.jpg"_s.arg(id), 1}};
    return shot;
}

QString FakeScriptBackend::fetchedFile(const QString &url) {
    return u"/tmp/fetched/"_s + url.section(u'/', -1);
}

QString FakeScriptBackend::uploadedUrl(const QString &file) {
    return u"https://bucket/up/"_s + QFileInfo(file).fileName();
}

MovieScriptData FakeScriptBackend::store(MovieScriptData shot) {
    // Both ids zero means a new shot; the first one stored gets script 901 and relation 1901.
    // Otherwise the shot replaces the entry with its relation id, and an unknown relation changes
    // nothing.
    if (shot.scriptId == 0 && shot.relationId == 0) {
        shot.scriptId = ++m_nextId;
        shot.relationId = shot.scriptId + 1000;
        stored.append(shot);
        return shot;
    }
    for (MovieScriptData &existing : stored) {
        if (existing.relationId == shot.relationId)
            existing = shot;
    }
    return shot;
}

QCoro::Task<OrderScriptRead> FakeScriptBackend::orderScript(qint64) {
    ++reads;
    if (readFailure)
        co_return OrderScriptRead{std::nullopt, *readFailure};
    QList<MovieScriptData> shots = stored;
    // Sorts a copy, so `stored` keeps its insertion order.
    sortScripts(shots);
    co_return OrderScriptRead{shots, {}};
}

QCoro::Task<std::optional<MovieScriptData>> FakeScriptBackend::saveScript(qint64, MovieScriptData shot) {
    savedShots.append(shot);
    if (refuseWrites)
        co_return std::nullopt;
    co_return store(shot);
}

QCoro::Task<bool> FakeScriptBackend::saveScripts(qint64, QList<MovieScriptData> shots) {
    savedLists.append(shots);
    if (refuseWrites)
        co_return false;
    for (const MovieScriptData &shot : shots)
        store(shot);
    co_return true;
}

QCoro::Task<bool> FakeScriptBackend::deleteScript(qint64 relationId, qint64 scriptId) {
    deletions.append({relationId, scriptId});
    if (refuseWrites)
        co_return false;
    // The relation id alone decides what goes; `scriptId` is just recorded.
    const auto sameLink = [relationId](const MovieScriptData &shot) { return shot.relationId == relationId; };
    stored.removeIf(sameLink);
    history.removeIf(sameLink);
    co_return true;
}

QCoro::Task<std::optional<QList<MovieScriptData>>> FakeScriptBackend::historyPage(int page, int pageSize) {
    historyPagesAsked.append(page);
    // Pages count from 1: page 2 of size 10 starts at index 10. A page past the end is an empty
    // list, not a failure.
    co_return history.mid(qsizetype(page - 1) * pageSize, pageSize);
}

QCoro::Task<QList<UrlFilePatch>> FakeScriptBackend::fetchPictures(QStringList urls) {
    QList<UrlFilePatch> files;
    for (const QString &url : urls) {
        // Unreachable pictures are left out, so the answer can be shorter than the request and is
        // matched by URL.
        if (!unreachableUrls.contains(url))
            files.append({url, fetchedFile(url)});
    }
    co_return answerCopy(files);
}

QCoro::Task<QList<std::optional<QString>>> FakeScriptBackend::uploadPictures(QStringList files,
                                                                             Progress onProgress) {
    uploadedFiles.append(files);
    if (onProgress)
        onProgress(0.5, true);
    if (holdUploads)
        co_await qCoro(this, &FakeScriptBackend::uploadsReleased);
    QList<std::optional<QString>> urls;
    // Keeps one entry per file in the given order, with nullopt marking a failed upload.
    for (const QString &file : files)
        urls.append(failingUploads.contains(file) ? std::nullopt : std::optional(uploadedUrl(file)));
    if (onProgress)
        onProgress(1.0, false);
    co_return answerCopy(urls);
}
