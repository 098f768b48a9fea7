/*
 * Derives what a transfer row displays and offers from plain values of its record. The functions
 * keep no state and mostly build on the status numbers 1 to 5 named below: viewFor turns the
 * route's statuses into a view, shows then tells which records belong in it, and actionsFor picks
 * the buttons. The other functions turn the path, title, time and byte counts into texts, an icon
 * kind and a progress fraction.
 */
#include "provider/transfer/transferRows.h"

#include <QDateTime>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace TransferRows {

namespace {
constexpr int waiting = 1;
constexpr int running = 2;
constexpr int finished = 3;
constexpr int paused = 4;
constexpr int failed = 5;
} // namespace

View viewFor(const QList<int> &statuses) {
    if (statuses.isEmpty() || statuses.first() == waiting)
        return View::InProgress;
    if (statuses.first() == finished)
        return View::Finished;
    return View::PausedOrFailed;
}

bool shows(View view, int status) {
    switch (view) {
    case View::InProgress:
        return status == waiting || status == running;
    case View::Finished:
        return status == finished;
    case View::PausedOrFailed:
        return status == paused || status == failed;
    }
    // A status outside 1 to 5 belongs to no view, just as actionsFor gives it no buttons.
    return false;
}

FileKind fileKind(const QString &path) {
    // Only the part after the last dot counts, in lower case: "a.tar.ZIP" gives "zip".
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix.isEmpty())
        return FileKind::Document;
    if (suffix == u"zip"_s)
        return FileKind::Archive;
    if (suffix == u"txt"_s)
        return FileKind::Text;
    return FileKind::Picture;
}

QString fileName(const QString &title) {
    return title.section(u'/', -1);
}

QString taskType(bool isUpload) {
    return isUpload ? u"上传"_s : u"下载"_s;
}

QString modifyTimeText(const QString &modifyTimeMicros) {
    bool isNumber = false;
    const qint64 micros = modifyTimeMicros.toLongLong(&isNumber);
    if (!isNumber)
        return {};
    return QDateTime::fromMSecsSinceEpoch(micros / 1000).toLocalTime().toString(u"yyyy-MM-dd HH:mm"_s);
}

QString finishedText(qint64 sent, qint64 size, bool isUpload) {
    if (sent != size)
        return {};
    return isUpload ? u"已上传"_s : u"已下载"_s;
}

double progressFraction(qint64 sent, qint64 size) {
    if (size <= 0)
        return 0;
    return std::clamp(double(sent) / double(size), 0.0, 1.0);
}

QString percentText(qint64 sent, qint64 size) {
    // Rounding can show "100 % " early: 996 of 1000 is 99.6, which becomes 100, while finishedText
    // is still empty.
    return u"%1 % "_s.arg(std::lround(progressFraction(sent, size) * 100));
}

QList<RowAction> actionsFor(int status) {
    const RowAction open{Action::Open, u"查看"_s};
    const RowAction resume{Action::Resume, u"恢复到队列"_s};
    const RowAction removeTask{Action::Remove, u"移除任务"_s};
    // Shares Action::Remove with removeTask, so the two differ in their text alone.
    const RowAction deleteRecord{Action::Remove, u"删除记录"_s};
    switch (status) {
    case waiting:
        return {open, removeTask};
    case running:
        return {open};
    case finished:
        return {open, deleteRecord};
    case paused:
    case failed:
        return {resume, removeTask};
    default:
        return {};
    }
}

} // namespace TransferRows
