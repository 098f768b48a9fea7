#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QString>

#include <optional>

class JsonReader;

// The shooting scripts: shots (texts and four groups of pictures) owned by the user who wrote
// them, linked to orders with a position ("sort"). Every statement binds its values; nothing a
// client sends becomes part of SQL text.
//
// Tables: movie_scripts (the shot, its author, texts), movie_script_relations (order, shot,
// sort), movie_script_images (shot, group, position, sort, address). Who may read or change an
// order's script is the module's rule.
class ScriptsStore {
public:
    struct Ids {
        qint64 scriptId = 0;
        qint64 relationId = 0;
    };

    // `baseUrl` turns the stored addresses of the sandbox's own pictures into full ones.
    ScriptsStore(QSqlDatabase db, QString baseUrl);

    static QList<QStringList> migrations();

    // The order's shots in the order they were linked (the client sorts by "sort").
    QJsonArray orderShots(qint64 orderId) const;
    // Creates a shot sent with both ids 0 (written by `userId`), otherwise updates the shot of
    // that link in place; the link must belong to `orderId` (else 40400 "镜头不存在"). The shot's
    // members are checked first (40000 naming the member).
    Ids saveShot(qint64 orderId, qint64 userId, const JsonReader &shot, qint64 nowMs);
    // The order of the link `relationId` when it joins the shot `scriptId`.
    std::optional<qint64> linkOrder(qint64 relationId, qint64 scriptId) const;
    // Removes the link; the shot goes with its last link.
    void deleteShot(qint64 relationId, qint64 scriptId);
    // The shots `userId` wrote, on every order, newest first.
    QJsonArray history(qint64 userId, qint64 limit, qint64 offset) const;

    // For /sandbox/state: every link with its shot's author, sort and picture count.
    QJsonArray dump() const;

    // Demo data: the scripts of two of the demo seller's orders and earlier shots on the
    // completed ones, 45 in all, with reference pictures in the bucket (`pictureUrls`: stored
    // addresses, cycled through).
    void seedDemo(const QStringList &pictureUrls, qint64 nowMs);

private:
    QJsonObject shotJson(const class QSqlQuery &row) const;
    QJsonArray pictures(qint64 scriptId, const QString &group) const;
    void writeTexts(qint64 scriptId, const JsonReader &shot, qint64 nowMs);
    void writePictures(qint64 scriptId, const JsonReader &shot);
    QString stored(const QString &url) const;
    QString shown(const QString &url) const;

    QSqlDatabase m_db;
    QString m_baseUrl;
};
