/*
 * Holds the file page's view, sort and folder choices and uploads a single file. The setters emit
 * changed() even when the value stays the same. An upload runs in order: send the pictures, read
 * the dimensions on a worker thread, then record the result with the returned URLs.
 */
#include "provider/file/filePageState.h"

#include "provider/common/appEvents.h"
#include "services/upload/imageUploader.h"
#include "services/upload/orderImageRecordServe.h"

#include <QCoro/QCoroFuture>
#include <QFileInfo>
#include <QImageReader>
#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::StringLiterals;

FilePageState::FilePageState(AppEvents &events, QObject *parent)
    : QObject(parent)
    , m_events(events) {}

QStringList FilePageState::breadcrumbs() const {
    // Empty parts are dropped: "/a//b/" gives a and b, and an empty path gives no crumbs.
    return m_currentPath.split(u'/', Qt::SkipEmptyParts);
}

QString FilePageState::countText() {
    return u"共10项"_s;
}

QString FilePageState::sortLabel() const {
    // Any type but "asc" reads as descending, and any field not named below as document size.
    const bool ascending = m_sortType == u"asc"_s;
    QString field;
    if (m_sortField == u"title"_s)
        field = u"名称"_s;
    else if (m_sortField == u"modifyTime"_s)
        field = u"修改时间"_s;
    else
        field = u"文档大小"_s;
    return u"按照"_s + field + (ascending ? u"升序"_s : u"降序"_s);
}

void FilePageState::toggleView() {
    m_isGridView = !m_isGridView;
    emit changed();
}

void FilePageState::setSortField(const QString &field) {
    m_sortField = field;
    emit changed();
}

void FilePageState::setSortType(const QString &type) {
    m_sortType = type;
    emit changed();
}

void FilePageState::clearPath() {
    m_currentPath.clear();
    emit changed();
}

QCoro::Task<bool> FilePageState::uploadFile(QString file) {
    // Kept in the coroutine's own frame, so the code after a co_await needs no member of this
    // object.
    AppEvents &events = m_events;
    auto uploading = ImageUploader::uploadHighDefiAndCompressedImages(file);
    const std::optional<UploadUrlsModel> urls = co_await uploading;
    if (!urls) {
        events.showErrorToast(u"上传失败"_s);
        co_return false;
    }
    // Only the size is needed: read from the header off the UI thread, 0 when unreadable.
    QFuture<QSize> probing = QtConcurrent::run([file] {
        const QSize size = QImageReader(file).size();
        return size.isValid() ? size : QSize(0, 0);
    });
    const QSize size = co_await probing;
    const QFileInfo info(file);
    // The file size is passed in whole units of 1024 bytes, rounded down: 1500 bytes become 1.
    OrderImageRecordServe::OriginalPic pic{
        urls->compressedUrl, info.size() / 1024, size.height(), urls->highDefiUrl, file,
        info.fileName(),     size.width()};
    // The outcome of this call is not looked at: true stands for the upload alone.
    co_await OrderImageRecordServe::createOneOriginalPicLog(pic);
    co_return true;
}
