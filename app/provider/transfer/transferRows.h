#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QtGlobal>

// What one row of the transfer list shows and offers, decided from a record's values alone, so
// the page, its painting and its tests agree on every text.
namespace TransferRows {

// The three views of the list, chosen by the first status of the route's "status" list.
enum class View {
    InProgress,     // waiting (1) or running (2)
    Finished,       // finished (3)
    PausedOrFailed, // paused (4) or failed (5)
};
// 1 shows the records in progress, 3 the finished ones, any other first value the paused or
// failed ones. An empty list (the route had "status=" with nothing usable) shows the records in
// progress, the route's default, rather than reading past the list.
View viewFor(const QList<int> &statuses);
bool shows(View view, int status);

enum class FileKind { Document, Archive, Text, Picture };
// By the extension of the record's path: none → document, ".zip" → archive, ".txt" → text,
// anything else → picture.
FileKind fileKind(const QString &path);
// The last element of a slash-separated name.
QString fileName(const QString &title);

QString taskType(bool isUpload);
// The creation time (microseconds since the epoch, as decimal text) as local "yyyy-MM-dd HH:mm";
// empty when the text is no number.
QString modifyTimeText(const QString &modifyTimeMicros);

// "已上传"/"已下载" once everything is sent, else nothing (the row shows its progress).
QString finishedText(qint64 sent, qint64 size, bool isUpload);
// sent ÷ size, held to 0…1; 0 while the size is not known (0 or less).
double progressFraction(qint64 sent, qint64 size);
// The rounded percentage followed by " % ", e.g. "50 % ".
QString percentText(qint64 sent, qint64 size);

enum class Action { Open, Resume, Remove };
struct RowAction {
    Action action;
    QString text;
    bool operator==(const RowAction &) const = default;
};
// The buttons of a record in `status`, in their order: "查看" (1, 2, 3) or "恢复到队列" (4, 5)
// first, then "移除任务" (1, 4, 5) or "删除记录" (3).
QList<RowAction> actionsFor(int status);

} // namespace TransferRows

Q_DECLARE_METATYPE(TransferRows::View)
Q_DECLARE_METATYPE(TransferRows::FileKind)
Q_DECLARE_METATYPE(TransferRows::Action)
