/*
 * Puts failures into words and converts CloudDiskFile to and from JSON. The two read helpers share
 * one convention: false means a bad member, named in the error text, while an absent optional
 * member counts as success and leaves its default in place. fromJson chains them, so reading ends
 * at the first bad member.
 */
#include "netdisk/netdiskTypes.h"

#include <QJsonValue>

using namespace Qt::StringLiterals;

namespace netdisk {

QString Failure::toString() const {
    switch (kind) {
    case FailureKind::None:
        return u"成功"_s;
    case FailureKind::Transport:
        return u"网络连接失败: "_s + message;
    case FailureKind::HttpStatus:
        return u"HTTP %1: %2"_s.arg(httpStatus).arg(message);
    case FailureKind::Disk:
        return u"网盘错误 %1: %2"_s.arg(diskErrno).arg(message);
    case FailureKind::BadReply:
        return u"网盘应答无法解析: "_s + message;
    case FailureKind::LocalFile:
        return u"本地文件读写失败: "_s + message;
    case FailureKind::ShortBody:
        return u"下载不完整: "_s + message;
    case FailureKind::DigestMismatch:
        return u"分片校验失败: "_s + message;
    }
    // The switch has no default label, so a compiler can warn when a new kind lacks a case. This
    // line serves only values outside the enumeration.
    return message;
}

namespace {
// toInteger() answers 0 for a number with a fraction, so 1.5 is compared with 0 and refused, while
// 3.0 passes. A string such as "3" already fails isDouble().
bool isInteger(const QJsonValue &value) {
    return value.isDouble() && value.toDouble() == double(value.toInteger());
}

// Only an absent member is excused when not required. An explicit null is not undefined, so it
// fails the type check even for an optional member.
bool readInteger(const QJsonObject &object, const QString &key, bool required, qint64 &out, QString *error) {
    const QJsonValue value = object.value(key);
    if (value.isUndefined() && !required)
        return true;
    if (!isInteger(value)) {
        *error = key + u" must be an integer"_s;
        return false;
    }
    out = value.toInteger();
    return true;
}

bool readString(const QJsonObject &object, const QString &key, bool required, QString &out, QString *error) {
    const QJsonValue value = object.value(key);
    if (value.isUndefined() && !required)
        return true;
    if (!value.isString()) {
        *error = key + u" must be a string"_s;
        return false;
    }
    out = value.toString();
    return true;
}
} // namespace

std::optional<CloudDiskFile> CloudDiskFile::fromJson(const QJsonObject &object, QString *error) {
    CloudDiskFile file;
    qint64 isdir = 0;
    qint64 category = 0;
    // The && chain stops at the first failure, so the error text is not overwritten by later
    // members.
    const bool ok = readInteger(object, u"fs_id"_s, true, file.fsId, error) &&
                    readString(object, u"path"_s, true, file.path, error) &&
                    readInteger(object, u"isdir"_s, true, isdir, error) &&
                    readString(object, u"server_filename"_s, false, file.serverFilename, error) &&
                    readInteger(object, u"size"_s, false, file.size, error) &&
                    readString(object, u"md5"_s, false, file.md5, error) &&
                    readInteger(object, u"category"_s, false, category, error) &&
                    readInteger(object, u"server_ctime"_s, false, file.serverCtime, error) &&
                    readInteger(object, u"server_mtime"_s, false, file.serverMtime, error) &&
                    readInteger(object, u"local_ctime"_s, false, file.localCtime, error) &&
                    readInteger(object, u"local_mtime"_s, false, file.localMtime, error);
    if (!ok)
        return std::nullopt;
    // Checked while still 64 bits wide: 4294967297 would narrow to 1 and pass as a folder.
    if (isdir != 0 && isdir != 1) {
        *error = u"isdir must be 0 or 1"_s;
        return std::nullopt;
    }
    file.isdir = int(isdir);
    file.category = int(category);
    return file;
}

// Writes the keys that fromJson reads, defaults included: an optional member that was absent on
// reading comes out as 0 or an empty string.
QJsonObject CloudDiskFile::toJson() const {
    return {{u"fs_id"_s, fsId},
            {u"path"_s, path},
            {u"server_filename"_s, serverFilename},
            {u"isdir"_s, isdir},
            {u"size"_s, size},
            {u"md5"_s, md5},
            {u"category"_s, category},
            {u"server_ctime"_s, serverCtime},
            {u"server_mtime"_s, serverMtime},
            {u"local_ctime"_s, localCtime},
            {u"local_mtime"_s, localMtime}};
}

} // namespace netdisk
