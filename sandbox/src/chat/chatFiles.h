#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

class ChatState;

// Pictures and files sent in chat messages. The client uploads the bytes over HTTPS first and
// sends the message with the upload's id; the element the recipients get (addresses, sizes,
// picture dimensions) is built here from what was stored, never taken from the sender. Bytes live
// in `directory`/<file id>[.large|.thumb]; the table chat_files describes them.
class ChatFiles {
public:
    static constexpr qint64 maxImageBytes = 10 * 1024 * 1024;
    static constexpr qint64 maxFileBytes = 20 * 1024 * 1024;
    // The longer side of the two smaller copies of a picture.
    static constexpr int largeSide = 720;
    static constexpr int thumbSide = 198;

    ChatFiles(ChatState &state, QString directory)
        : m_state(state)
        , m_directory(std::move(directory)) {}

    // Stores an upload of `owner` and answers its description ({"fileID", …}). Throws ChatError
    // for an empty or oversized upload and, for pictures, bytes that are no picture.
    QJsonObject storeImage(const QString &owner, const QString &name, const QByteArray &bytes);
    QJsonObject storeFile(const QString &owner, const QString &name, const QByteArray &bytes);

    // The element of a message carrying upload `fileId`: only the uploader may send it, and only
    // as the kind it was uploaded as. Throws ChatError otherwise.
    QJsonObject imageElem(const QString &sender, const QString &fileId) const;
    QJsonObject fileElem(const QString &sender, const QString &fileId) const;

    struct Stored {
        QString path;
        QByteArray contentType;
        QString name;
        bool isImage = false;
    };
    // Where the bytes of `fileId` (variant "", "large" or "thumb") are, if they exist.
    std::optional<Stored> locate(const QString &fileId, const QString &variant) const;

private:
    QJsonObject describe(const QString &fileId) const;
    QString address(const QString &fileId, const QString &variant) const;
    QString pathOf(const QString &fileId, const QString &variant) const;
    void write(const QString &fileId, const QString &variant, const QByteArray &bytes) const;

    ChatState &m_state;
    QString m_directory;
};
