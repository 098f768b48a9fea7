/*
 * Keeps the pictures and files sent in chats: the bytes in a directory, their description in the
 * chat_files table. storeImage and storeFile check the size, write the bytes, insert the row and
 * answer with describe, which builds its reply from the row. imageElem and fileElem turn an
 * uploaded id into message content for its owner, and locate finds the stored file and its content
 * type for a given id and variant. The bytes are written before the row, so a failed write leaves
 * no row that points to a missing file.
 */
#include "chatFiles.h"

#include "chatState.h"
#include "core/apiError.h"
#include "core/sandboxClock.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QSaveFile>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace {

// Stored in the kind column and compared when reading, so changing a value would orphan the rows
// already written.
const QString imageKind = u"image"_s;
const QString fileKind = u"file"_s;

// A name as the recipients see it: no folders, no control characters, at most 255 characters.
QString cleanName(const QString &name, const QString &fallback) {
    // Cuts at both kinds of separator: C:\pics\a.png and pics/a.png both become a.png. A name
    // ending in a separator becomes empty and takes the fallback.
    QString clean = name.section(u'/', -1).section(u'\\', -1);
    clean.removeIf([](QChar c) { return c.category() == QChar::Other_Control; });
    clean = clean.trimmed().left(255);
    // Checked after the cleaning, so a name made up of spaces or control characters takes the
    // fallback too.
    return clean.isEmpty() || clean == u"."_s || clean == u".."_s ? fallback : clean;
}

// One copy of a picture with its pixel size, which is saved in the row next to the byte count.
struct Encoded {
    QByteArray bytes;
    QSize size;
};

// A copy that fits `side` × `side`: the picture itself when it already does (no re-encoding).
Encoded shrunk(const QImage &image, const QByteArray &original, const QByteArray &format, int side) {
    // Both sides have to fit. A small picture keeps its original bytes and thus its format, so a
    // small GIF stays a GIF.
    if (image.width() <= side && image.height() <= side)
        return {original, image.size()};
    // Keeps the proportions: 1600 × 1000 with a side of 200 becomes 200 × 125.
    const QImage scaled = image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Pictures with transparency stay PNG; everything else becomes JPEG.
    const bool png = format == "png" || image.hasAlphaChannel();
    // A quality of -1 means the default setting of the PNG writer; JPEG uses 85.
    scaled.save(&buffer, png ? "PNG" : "JPEG", png ? -1 : 85);
    return {bytes, scaled.size()};
}

// Expects the format name in lower case. Any other name, including an empty one, counts as JPEG.
QByteArray contentTypeOf(const QByteArray &format) {
    if (format == "png")
        return "image/png";
    if (format == "gif")
        return "image/gif";
    if (format == "webp")
        return "image/webp";
    if (format == "bmp")
        return "image/bmp";
    return "image/jpeg";
}

} // namespace

QString ChatFiles::pathOf(const QString &fileId, const QString &variant) const {
    // The original has the bare id as its file name and a copy adds its variant, as in id.thumb.
    // The web address in address uses a slash there instead.
    return QDir(m_directory).filePath(variant.isEmpty() ? fileId : fileId + u'.' + variant);
}

QString ChatFiles::address(const QString &fileId, const QString &variant) const {
    return m_state.absoluteUrl(u"chatfiles/"_s + fileId + (variant.isEmpty() ? QString() : u'/' + variant));
}

void ChatFiles::write(const QString &fileId, const QString &variant, const QByteArray &bytes) const {
    // The directory is created on demand; an existing one is no error.
    QDir().mkpath(m_directory);
    QSaveFile file(pathOf(fileId, variant));
    // QSaveFile writes to a temporary file and puts it in place on commit, so an interrupted write
    // leaves no half-written file under the final name.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw ApiError::internal(u"cannot store a chat file: "_s + file.errorString());
}

QJsonObject ChatFiles::storeImage(const QString &owner, const QString &name, const QByteArray &bytes) {
    // The size is checked before decoding, so an oversized upload is refused without the cost of
    // reading the picture.
    if (bytes.isEmpty() || bytes.size() > maxImageBytes)
        chat::refuse(ChatCode::invalidParameters, u"图片大小须在 1 字节到 10 MB 之间"_s);
    QBuffer source;
    source.setData(bytes);
    source.open(QIODevice::ReadOnly);
    QImageReader reader(&source);
    // Taken from the content and not from the name; it decides the content type, the fallback name
    // and whether the copies stay PNG.
    const QByteArray format = reader.format().toLower();
    QImage image;
    if (format.isEmpty() || !reader.read(&image) || image.isNull())
        chat::refuse(ChatCode::invalidParameters, u"不是可识别的图片"_s);
    // Both copies are made from the decoded original, so the thumbnail does not suffer from a
    // second round of compression.
    const Encoded large = shrunk(image, bytes, format, largeSide);
    const Encoded thumb = shrunk(image, bytes, format, thumbSide);

    // Id128 gives 32 hexadecimal digits without braces or hyphens, which fit into a file name and
    // an address as they are.
    const QString fileId = QUuid::createUuid().toString(QUuid::Id128);
    // All three files come before the row. If one write throws, no row is added, though files
    // written earlier stay on disk.
    write(fileId, {}, bytes);
    write(fileId, u"large"_s, large.bytes);
    write(fileId, u"thumb"_s, thumb.bytes);
    runSql(m_state.db,
           u"INSERT INTO chat_files (file_id, owner, kind, name, content_type, size, width, height,"
           " large_size, large_width, large_height, thumb_size, thumb_width, thumb_height, created_ms)"
           " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
           {fileId, owner, imageKind, cleanName(name, u"image."_s + QString::fromLatin1(format)),
            QString::fromLatin1(contentTypeOf(format)), bytes.size(), image.width(), image.height(),
            large.bytes.size(), large.size.width(), large.size.height(), thumb.bytes.size(),
            thumb.size.width(), thumb.size.height(), m_state.clock.nowMs()});
    return describe(fileId);
}

QJsonObject ChatFiles::storeFile(const QString &owner, const QString &name, const QByteArray &bytes) {
    if (bytes.isEmpty() || bytes.size() > maxFileBytes)
        chat::refuse(ChatCode::invalidParameters, u"文件大小须在 1 字节到 20 MB 之间"_s);
    const QString fileId = QUuid::createUuid().toString(QUuid::Id128);
    write(fileId, {}, bytes);
    // Files have no smaller copies, so the columns for dimensions are left out. The content type
    // is the generic one whatever the name's ending says.
    runSql(m_state.db,
           u"INSERT INTO chat_files (file_id, owner, kind, name, content_type, size, created_ms)"
           " VALUES (?, ?, ?, ?, ?, ?, ?)"_s,
           {fileId, owner, fileKind, cleanName(name, u"file"_s), u"application/octet-stream"_s, bytes.size(),
            m_state.clock.nowMs()});
    return describe(fileId);
}

QJsonObject ChatFiles::describe(const QString &fileId) const {
    QSqlQuery row = runSql(m_state.db,
                           u"SELECT kind, name, size, width, height, large_size, large_width, large_height,"
                           " thumb_size, thumb_width, thumb_height FROM chat_files WHERE file_id = ?"_s,
                           {fileId});
    // An unknown id gives an empty object, not an error.
    if (!row.next())
        return {};
    if (row.value(0).toString() == fileKind) {
        return {{u"fileID"_s, fileId},
                {u"fileName"_s, row.value(1).toString()},
                {u"fileSize"_s, row.value(2).toLongLong()},
                {u"url"_s, address(fileId, {})}};
    }
    // `first` is the column of a size, followed by its width and height: 2 reads columns 2 to 4, 5
    // reads 5 to 7 and 8 reads 8 to 10. The order of the SELECT above must be kept for this.
    const auto picture = [&](const QString &variant, int first) {
        return QJsonObject{{u"url"_s, address(fileId, variant)},
                           {u"size"_s, row.value(first).toLongLong()},
                           {u"width"_s, row.value(first + 1).toInt()},
                           {u"height"_s, row.value(first + 2).toInt()}};
    };
    return {{u"fileID"_s, fileId},
            {u"fileName"_s, row.value(1).toString()},
            {u"original"_s, picture({}, 2)},
            {u"large"_s, picture(u"large"_s, 5)},
            {u"thumb"_s, picture(u"thumb"_s, 8)}};
}

QJsonObject ChatFiles::imageElem(const QString &sender, const QString &fileId) const {
    QSqlQuery row = runSql(m_state.db, u"SELECT owner, kind FROM chat_files WHERE file_id = ?"_s, {fileId});
    // An unknown id, another user's upload and a plain file get the same refusal. next() has to
    // come first, as it moves the query to the row.
    if (!row.next() || row.value(0).toString() != sender || row.value(1).toString() != imageKind)
        chat::refuse(ChatCode::invalidParameters,
                     u"imageElem.fileID is not an image uploaded by the sender"_s);
    return describe(fileId);
}

QJsonObject ChatFiles::fileElem(const QString &sender, const QString &fileId) const {
    QSqlQuery row = runSql(m_state.db, u"SELECT owner, kind FROM chat_files WHERE file_id = ?"_s, {fileId});
    // The same check for the other kind, so a picture cannot be sent as a file through this
    // method.
    if (!row.next() || row.value(0).toString() != sender || row.value(1).toString() != fileKind)
        chat::refuse(ChatCode::invalidParameters, u"fileElem.fileID is not a file uploaded by the sender"_s);
    return describe(fileId);
}

std::optional<ChatFiles::Stored> ChatFiles::locate(const QString &fileId, const QString &variant) const {
    // Just the two known copies and the original (an empty variant) are accepted, before the
    // variant becomes part of a path.
    if (!variant.isEmpty() && variant != u"large"_s && variant != u"thumb"_s)
        return std::nullopt;
    QSqlQuery row =
        runSql(m_state.db, u"SELECT kind, name, content_type FROM chat_files WHERE file_id = ?"_s, {fileId});
    if (!row.next())
        return std::nullopt;
    const bool isImage = row.value(0).toString() == imageKind;
    // Plain files exist in their original form alone.
    if (!isImage && !variant.isEmpty())
        return std::nullopt;
    // Starts with the content type from the row, which describes the original.
    Stored stored{pathOf(fileId, variant), row.value(2).toString().toLatin1(), row.value(1).toString(),
                  isImage};
    if (isImage && !variant.isEmpty()) {
        // The smaller copies of a PNG are PNG; of anything else, JPEG unless kept as they were.
        QImageReader reader(stored.path);
        // A copy can differ from the original: a large WebP without transparency has JPEG copies,
        // while a small one keeps WebP. The type is therefore read from the file itself.
        stored.contentType = contentTypeOf(reader.format().toLower());
    }
    // The row alone is not enough, as the file may be gone from the directory; the caller then
    // gets the same answer as for an unknown id.
    if (!QFile::exists(stored.path))
        return std::nullopt;
    return stored;
}
