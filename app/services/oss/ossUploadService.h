#pragma once

#include "models/upload/ossAuthModel.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace oss {
class Client;
}

// The process's one way into the object-storage bucket: temporary credentials from the backend,
// renewed at the first upload 55 minutes or more after they were fetched (and at once when the
// service reports them expired), and the upload of a file under its key: the user's part of the
// bucket, the day and the file's content digest (two pictures never share a key; the same picture
// gets the same address again).
class OSSUploadService {
public:
    static constexpr qint64 renewAfterMinutes = 55;

    static OSSUploadService &shared();

    // Fetches credentials and creates the client; false (logged) when none came.
    QCoro::Task<bool> initOSSClient();
    // The credentials, or absent (logged as "获取阿里云上传授权失败: …").
    QCoro::Task<std::optional<OssAuthData>> _authGetter();
    // The public address of the uploaded object, or absent (logged as "阿里云上传图片失败: …").
    // `onProgress(sent, total)` follows the body as it goes out.
    QCoro::Task<std::optional<QString>>
    uploadImage(QString file, std::function<void(qint64 sent, qint64 total)> onProgress = {});

    // `keyPrefix` + "YYYYMMDD/" + the content's MD5 as lower-case hex + the file name's extension
    // as it is (with its dot).
    static QString objectKey(const QString &keyPrefix, const QByteArray &contentMd5Hex,
                             const QString &fileName, const QDate &day);
    // The prefix the credentials name, else the user's own folder under "resource/uploads/".
    static QString keyPrefixFor(const OssAuthData &auth, qint64 userId);
    // True when credentials fetched at `lastInitMs` must be renewed at `nowMs`.
    static bool needsRenewal(std::optional<qint64> lastInitMs, qint64 nowMs);

    // Forgets the client and its credentials (tests start each case afresh).
    void reset();

private:
    OSSUploadService() = default;

    std::shared_ptr<oss::Client> m_client;
    std::optional<qint64> m_lastInitMs;
    QString m_keyPrefix;
};
