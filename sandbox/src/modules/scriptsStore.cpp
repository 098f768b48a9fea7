/*
 * Turns shot JSON into rows of three tables and back again. A save checks the whole shot first,
 * then writes the shot and its link, then the texts, then the pictures, while both listings and
 * the history build their JSON through one shared row reader. Two key tables drive checking,
 * writing and reading alike, so their order is part of the contract with the SQL column lists. A
 * shot can be linked to several orders, so deletion works on links and drops the shot only when no
 * link remains.
 */
#include "scriptsStore.h"

#include "core/apiError.h"
#include "core/database.h"
#include "core/jsonReader.h"
#include "demoUsers.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace {

// These limits are inclusive and counted in QString units (UTF-16), so a character outside the
// basic plane, such as most emoji, counts as two.
constexpr qsizetype maxTextLength = 500;
constexpr qsizetype maxUrlLength = 2000;
constexpr qsizetype maxPicturesPerGroup = 5;
constexpr qint64 maxSort = 1'000'000;

// JSON key of each text and its column; the column names are fixed here, never taken from input.
const std::pair<const char16_t *, const char16_t *> textColumns[] = {
    {u"camera_position", u"camera_position"},
    {u"duration", u"duration"},
    {u"focal_length", u"focal_length"},
    {u"notes", u"notes"},
    {u"shooting_scale", u"shooting_scale"},
    {u"movement", u"movement"},
    {u"music", u"music"},
    {u"dialog", u"dialog"},
    {u"external_link", u"external_link"},
};

// JSON key of each picture group and its stored name.
const std::pair<const char16_t *, const char16_t *> pictureGroups[] = {
    {u"reference_image_list", u"reference"},
    {u"scene_image_list", u"scene"},
    {u"light_image_list", u"light"},
    {u"posture_image_list", u"posture"},
};

// Selected positions matter: shotJson reads 0 to 2 as shot id, link id and sort, then 3 to 11 as
// the texts in the order of textColumns. A column added or moved here has to move there too, and
// any query using this list must alias the shot table as s and the link table as r.
const QString shotColumns = u"s.id, r.id, r.sort, s.camera_position, s.duration, s.focal_length, s.notes,"
                            " s.shooting_scale, s.movement, s.music, s.dialog, s.external_link"_s;

// Keeps SQL NULL apart from an empty text: the first becomes JSON null, the second an empty
// string.
QJsonValue nullableText(const QVariant &value) {
    return value.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(value.toString());
}

// Throws at the first member that breaks a rule and writes nothing. writeTexts and writePictures
// rely on it having run, since they repeat none of the limits.
void checkShot(const JsonReader &shot) {
    for (const auto &[key, column] : textColumns) {
        const std::optional<QString> text = shot.optionalString(QString::fromUtf16(key));
        // Only the external link gets the longer URL limit of 2000; the other texts stop at 500.
        const qsizetype limit = QStringView(key) == u"external_link" ? maxUrlLength : maxTextLength;
        if (text && text->size() > limit)
            throw ApiError::badRequest(QString::fromUtf16(key));
    }
    const qint64 sort = shot.integer(u"sort"_s);
    if (sort < 0 || sort > maxSort)
        throw ApiError::badRequest(u"sort"_s);
    // Zero passes because it marks a new shot. A mix of one zero and one real id also passes here
    // and is left to the link lookup in saveShot.
    if (shot.integer(u"script_id"_s) < 0 || shot.integer(u"relation_id"_s) < 0)
        throw ApiError::badRequest(u"script_id"_s);
    for (const auto &[key, group] : pictureGroups) {
        const QString name = QString::fromUtf16(key);
        const QJsonArray list = shot.array(name);
        if (list.size() > maxPicturesPerGroup)
            throw ApiError{ApiError::ErrorCode::badRequest, u"每组图片最多5张"_s};
        for (qsizetype index = 0; index < list.size(); ++index) {
            // Names the exact element in errors: the third scene picture gives
            // "scene_image_list[2]", and a bad address there is reported as
            // "scene_image_list[2].image_url".
            const QString where = u"%1[%2]"_s.arg(name).arg(index);
            if (!list.at(index).isObject())
                throw ApiError::badRequest(where);
            const JsonReader picture(list.at(index).toObject(), where);
            const QString url = picture.string(u"image_url"_s);
            // The prefix demanded here is the one shown() tests for, so an address that is stored
            // whole is later returned unchanged.
            if (!url.startsWith(u"https://"_s) || url.size() > maxUrlLength)
                throw ApiError::badRequest(where + u".image_url"_s);
            const qint64 pictureSort = picture.integer(u"sort"_s);
            if (pictureSort < 0 || pictureSort > maxSort)
                throw ApiError::badRequest(where + u".sort"_s);
        }
    }
}

} // namespace

ScriptsStore::ScriptsStore(QSqlDatabase db, QString baseUrl)
    : m_db(std::move(db))
    , m_baseUrl(std::move(baseUrl)) {}

QList<QStringList> ScriptsStore::migrations() {
    // Tables come before those that reference them. UNIQUE (order_id, script_id) lets a shot
    // appear once per order at most. That index starts with order_id, so lookups by shot, as in
    // deleteShot, get an index of their own. The kinds in the CHECK must match the stored names in
    // pictureGroups, or inserting a picture of a new group fails.
    return {{
        u"CREATE TABLE movie_scripts (id INTEGER PRIMARY KEY, user_id INTEGER NOT NULL REFERENCES users(id),"
        " camera_position TEXT, duration TEXT, focal_length TEXT, notes TEXT, shooting_scale TEXT,"
        " movement TEXT, music TEXT, dialog TEXT, external_link TEXT, updated_ms INTEGER NOT NULL)"_s,
        u"CREATE INDEX movie_scripts_by_user ON movie_scripts (user_id, updated_ms)"_s,
        u"CREATE TABLE movie_script_relations (id INTEGER PRIMARY KEY,"
        " order_id INTEGER NOT NULL REFERENCES orders(id),"
        " script_id INTEGER NOT NULL REFERENCES movie_scripts(id), sort INTEGER NOT NULL,"
        " UNIQUE (order_id, script_id))"_s,
        u"CREATE INDEX movie_script_relations_by_script ON movie_script_relations (script_id)"_s,
        u"CREATE TABLE movie_script_images (script_id INTEGER NOT NULL REFERENCES movie_scripts(id),"
        " kind TEXT NOT NULL CHECK (kind IN ('reference', 'scene', 'light', 'posture')),"
        " position INTEGER NOT NULL, sort INTEGER NOT NULL, image_url TEXT NOT NULL,"
        " PRIMARY KEY (script_id, kind, position))"_s,
    }};
}

// Inverse of shown(): an address beginning with the base URL loses that prefix, and any other is
// kept as it came.
QString ScriptsStore::stored(const QString &url) const {
    // The sandbox's own pictures are kept relative, so they survive a change of port.
    return !m_baseUrl.isEmpty() && url.startsWith(m_baseUrl) ? url.mid(m_baseUrl.size()) : url;
}

// A full https address passes through; anything else is taken as relative and gets the current
// base URL in front.
QString ScriptsStore::shown(const QString &url) const {
    return url.startsWith(u"https://"_s) ? url : m_baseUrl + url;
}

// Sorted by position, the index in the list the client sent, not by the client's own "sort", which
// is only handed back. A group with no pictures gives an empty array.
QJsonArray ScriptsStore::pictures(qint64 scriptId, const QString &group) const {
    QSqlQuery rows = runSql(
        m_db,
        u"SELECT image_url, sort FROM movie_script_images WHERE script_id = ? AND kind = ? ORDER BY position"_s,
        {scriptId, group});
    QJsonArray list;
    while (rows.next())
        list.append(QJsonObject{{u"image_url"_s, shown(rows.value(0).toString())},
                                {u"sort"_s, rows.value(1).toLongLong()}});
    return list;
}

// Expects a row selected with shotColumns and already positioned by next(). Each shot costs four
// more queries, one per picture group, so a page of 20 shots runs 81 statements.
QJsonObject ScriptsStore::shotJson(const QSqlQuery &row) const {
    const qint64 scriptId = row.value(0).toLongLong();
    QJsonObject shot{{u"script_id"_s, scriptId},
                     {u"relation_id"_s, row.value(1).toLongLong()},
                     {u"sort"_s, row.value(2).toLongLong()}};
    int column = 3;
    for (const auto &[key, name] : textColumns)
        shot.insert(QString::fromUtf16(key), nullableText(row.value(column++)));
    for (const auto &[key, group] : pictureGroups)
        shot.insert(QString::fromUtf16(key), pictures(scriptId, QString::fromUtf16(group)));
    return shot;
}

// Link ids grow as shots are added, so sorting by r.id gives the linking order. Changing a shot's
// sort does not move it in this list.
QJsonArray ScriptsStore::orderShots(qint64 orderId) const {
    QSqlQuery rows = runSql(m_db,
                            u"SELECT "_s + shotColumns +
                                u" FROM movie_script_relations r JOIN movie_scripts s ON s.id = r.script_id"
                                " WHERE r.order_id = ? ORDER BY r.id"_s,
                            {orderId});
    QJsonArray shots;
    while (rows.next())
        shots.append(shotJson(rows));
    return shots;
}

// Replaces all nine texts at once: a text for which optionalString returns nothing is set to NULL,
// not left at its old value, so a caller has to send the full shot. The values are bound by
// position, so the column list in the UPDATE must follow textColumns.
void ScriptsStore::writeTexts(qint64 scriptId, const JsonReader &shot, qint64 nowMs) {
    QVariantList values;
    for (const auto &[key, column] : textColumns) {
        const std::optional<QString> text = shot.optionalString(QString::fromUtf16(key));
        values << (text ? QVariant(*text) : QVariant(QMetaType::fromType<QString>()));
    }
    values << nowMs << scriptId;
    runSql(m_db,
           u"UPDATE movie_scripts SET camera_position = ?, duration = ?, focal_length = ?, notes = ?,"
           " shooting_scale = ?, movement = ?, music = ?, dialog = ?, external_link = ?, updated_ms = ?"
           " WHERE id = ?"_s,
           values);
}

void ScriptsStore::writePictures(qint64 scriptId, const JsonReader &shot) {
    // Clearing first makes the sent lists the complete new state. Without it, positions starting
    // again at 0 would collide with the primary key, and a shortened list would leave old pictures
    // at its end.
    runSql(m_db, u"DELETE FROM movie_script_images WHERE script_id = ?"_s, {scriptId});
    for (const auto &[key, group] : pictureGroups) {
        const QJsonArray list = shot.array(QString::fromUtf16(key));
        for (qsizetype index = 0; index < list.size(); ++index) {
            // The lenient reads are enough here because checkShot has already required an object
            // with a valid address and sort.
            const QJsonObject picture = list.at(index).toObject();
            runSql(m_db,
                   u"INSERT INTO movie_script_images (script_id, kind, position, sort, image_url)"
                   " VALUES (?, ?, ?, ?, ?)"_s,
                   {scriptId, QString::fromUtf16(group), index, picture.value(u"sort"_s).toInteger(),
                    stored(picture.value(u"image_url"_s).toString())});
        }
    }
}

ScriptsStore::Ids ScriptsStore::saveShot(qint64 orderId, qint64 userId, const JsonReader &shot,
                                         qint64 nowMs) {
    // Runs before the first statement, so a rejected shot leaves no rows behind.
    checkShot(shot);
    Ids ids{shot.integer(u"script_id"_s), shot.integer(u"relation_id"_s)};
    const qint64 sort = shot.integer(u"sort"_s);
    if (ids.scriptId == 0 && ids.relationId == 0) {
        // The shot goes in first, with its texts still NULL, because the link needs its id;
        // writeTexts fills the texts in below.
        ids.scriptId =
            runSql(m_db, u"INSERT INTO movie_scripts (user_id, updated_ms) VALUES (?, ?)"_s, {userId, nowMs})
                .lastInsertId()
                .toLongLong();
        ids.relationId =
            runSql(m_db, u"INSERT INTO movie_script_relations (order_id, script_id, sort) VALUES (?, ?, ?)"_s,
                   {orderId, ids.scriptId, sort})
                .lastInsertId()
                .toLongLong();
    } else {
        // All three ids must agree, so a link id from another order, or one paired with the wrong
        // shot, is refused before anything changes.
        QSqlQuery link = runSql(
            m_db, u"SELECT 1 FROM movie_script_relations WHERE id = ? AND script_id = ? AND order_id = ?"_s,
            {ids.relationId, ids.scriptId, orderId});
        if (!link.next())
            throw ApiError::notFound(u"镜头不存在"_s);
        // Sort belongs to the link, so this affects one order only, whereas the texts and pictures
        // written next belong to the shot and change on every order linked to it. The author
        // recorded at creation stays the same; userId is not used on this path.
        runSql(m_db, u"UPDATE movie_script_relations SET sort = ? WHERE id = ?"_s, {sort, ids.relationId});
    }
    writeTexts(ids.scriptId, shot, nowMs);
    writePictures(ids.scriptId, shot);
    return ids;
}

// Gives the caller the order whose access rule applies to a link. A link id that exists but joins
// a different shot yields nullopt, just like an unknown one.
std::optional<qint64> ScriptsStore::linkOrder(qint64 relationId, qint64 scriptId) const {
    QSqlQuery link =
        runSql(m_db, u"SELECT order_id FROM movie_script_relations WHERE id = ? AND script_id = ?"_s,
               {relationId, scriptId});
    if (!link.next())
        return std::nullopt;
    return link.value(0).toLongLong();
}

// Both ids must come from the same link, which linkOrder can confirm beforehand: the link is
// removed by relationId alone, while the search for remaining links uses scriptId.
void ScriptsStore::deleteShot(qint64 relationId, qint64 scriptId) {
    runSql(m_db, u"DELETE FROM movie_script_relations WHERE id = ?"_s, {relationId});
    QSqlQuery others =
        runSql(m_db, u"SELECT 1 FROM movie_script_relations WHERE script_id = ?"_s, {scriptId});
    if (!others.next()) {
        // Pictures go before the shot because their rows reference it.
        runSql(m_db, u"DELETE FROM movie_script_images WHERE script_id = ?"_s, {scriptId});
        runSql(m_db, u"DELETE FROM movie_scripts WHERE id = ?"_s, {scriptId});
    }
}

// Yields one entry per link, so a shot used on two orders appears twice with different relation
// ids, and limit and offset count those entries. Saving a shot renews updated_ms and moves it to
// the front. The link id breaks ties, which keeps the order of equal times fixed between pages.
QJsonArray ScriptsStore::history(qint64 userId, qint64 limit, qint64 offset) const {
    QSqlQuery rows =
        runSql(m_db,
               u"SELECT "_s + shotColumns +
                   u" FROM movie_scripts s JOIN movie_script_relations r ON r.script_id = s.id"
                   " WHERE s.user_id = ? ORDER BY s.updated_ms DESC, r.id DESC LIMIT ? OFFSET ?"_s,
               {userId, limit, offset});
    QJsonArray shots;
    while (rows.next())
        shots.append(shotJson(rows));
    return shots;
}

QJsonArray ScriptsStore::dump() const {
    // Pictures are counted in a subquery because joining them would repeat a link once per picture
    // and drop links without pictures.
    QSqlQuery rows = runSql(
        m_db, u"SELECT r.id, r.script_id, r.order_id, s.user_id, r.sort,"
              " (SELECT COUNT(*) FROM movie_script_images i WHERE i.script_id = s.id)"
              " FROM movie_script_relations r JOIN movie_scripts s ON s.id = r.script_id ORDER BY r.id"_s);
    QJsonArray links;
    while (rows.next())
        links.append(QJsonObject{{u"relationId"_s, rows.value(0).toLongLong()},
                                 {u"scriptId"_s, rows.value(1).toLongLong()},
                                 {u"orderId"_s, rows.value(2).toLongLong()},
                                 {u"userId"_s, rows.value(3).toLongLong()},
                                 {u"sort"_s, rows.value(4).toLongLong()},
                                 {u"pictures"_s, rows.value(5).toLongLong()}});
    return links;
}

// Ids are fixed and each insert skips conflicts, so running it again leaves existing rows as they
// are. The addresses are inserted without passing through stored(), so they must already be in
// stored form.
void ScriptsStore::seedDemo(const QStringList &pictureUrls, qint64 nowMs) {
    struct Shot {
        const char16_t *scale;
        const char16_t *position;
        const char16_t *movement;
        const char16_t *focal;
        const char16_t *duration;
        const char16_t *music;
        const char16_t *dialog;
        const char16_t *notes;
    };
    const Shot shots[] = {
        {u"远景", u"平视", u"横移", u"24mm", u"8秒", u"轻音乐《晨光》", u"无",
         u"湖边晨雾，人物从画面左侧走入"},
        {u"中景（全身）", u"平视", u"固定", u"35mm", u"5秒", u"无", u"今天天气真好", u"全身站姿，手持花束"},
        {u"近景（半身）", u"俯视", u"变焦推拉", u"50mm", u"4秒", u"无", u"无", u"低头微笑，镜头缓慢推近"},
        {u"特写", u"仰视", u"固定", u"85mm", u"3秒", u"钢琴曲", u"无", u"戒指与手部特写，逆光"},
        {u"中景（全身）", u"平视", u"升降", u"35mm", u"6秒", u"无", u"我们去那边看看吧", u"牵手走过石桥"},
        {u"远景", u"俯视", u"旋转", u"16mm", u"10秒", u"纯音乐", u"无", u"航拍视角，人物居中"},
        {u"近景（半身）", u"平视", u"横摇", u"85mm", u"4秒", u"无", u"无", u"回头看向镜头"},
        {u"特写", u"平视", u"固定", u"135mm", u"2秒", u"无", u"无", u"眼神特写，背景虚化"},
        {u"中景（全身）", u"仰视", u"俯仰", u"24mm", u"5秒", u"民谣", u"无", u"草地上奔跑，裙摆飞扬"},
    };
    // Two in-progress orders have scripts (stored out of order: the client sorts them); the rest
    // are earlier shots on completed orders.
    struct Placement {
        qint64 orderId;
        int sort;
    };
    // Link ids follow this list, so orderShots returns order 1001 with sorts 3, 1, 2, 4.
    QList<Placement> placements{{1001, 3}, {1001, 1}, {1001, 2}, {1001, 4}, {1003, 2}, {1003, 1}, {1003, 3}};
    // Adds 38 placements to the first 7, going round the twelve orders 1017 to 1028. Three full
    // rounds make 36, and the last two give 1017 and 1018 a fourth shot. Each sort is one more
    // than the number of shots already on that order.
    for (qint64 order = 1017; placements.size() < 45; order = order == 1028 ? 1017 : order + 1) {
        int onOrder = 0;
        for (const Placement &placement : placements)
            onOrder += placement.orderId == order ? 1 : 0;
        placements.append({order, onOrder + 1});
    }
    for (qsizetype index = 0; index < placements.size(); ++index) {
        const qint64 scriptId = 50001 + index;
        const qint64 relationId = 80001 + index;
        // Nine sample shots are reused in turn, so index 9 shows the first one again.
        const Shot &shot = shots[index % std::size(shots)];
        // Each shot is dated an hour before the previous one, so history lists index 0 first.
        // Every third shot, starting with 50001, carries an external link.
        const QVariantList values{scriptId,
                                  DemoUsers::sellerId,
                                  QString::fromUtf16(shot.position),
                                  QString::fromUtf16(shot.duration),
                                  QString::fromUtf16(shot.focal),
                                  QString::fromUtf16(shot.notes),
                                  QString::fromUtf16(shot.scale),
                                  QString::fromUtf16(shot.movement),
                                  QString::fromUtf16(shot.music),
                                  QString::fromUtf16(shot.dialog),
                                  index % 3 == 0 ? u"https://example.com/moodboard/%1"_s.arg(scriptId)
                                                 : QString(),
                                  nowMs - index * 3'600'000};
        runSql(m_db,
               u"INSERT INTO movie_scripts (id, user_id, camera_position, duration, focal_length, notes,"
               " shooting_scale, movement, music, dialog, external_link, updated_ms)"
               " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT DO NOTHING"_s,
               values);
        runSql(m_db,
               u"INSERT INTO movie_script_relations (id, order_id, script_id, sort) VALUES (?, ?, ?, ?)"
               " ON CONFLICT DO NOTHING"_s,
               {relationId, placements[index].orderId, scriptId, placements[index].sort});
        // Also keeps the modulo in the lambda below from dividing by zero.
        if (pictureUrls.isEmpty())
            continue;
        // One to three reference pictures, and a scene, lighting and pose picture on some shots.
        const auto picture = [&](const QString &kind, int position, qsizetype pick) {
            runSql(m_db,
                   u"INSERT INTO movie_script_images (script_id, kind, position, sort, image_url)"
                   " VALUES (?, ?, ?, ?, ?) ON CONFLICT DO NOTHING"_s,
                   {scriptId, kind, position, position + 1, pictureUrls.at(pick % pictureUrls.size())});
        };
        // Index 5, for example, gets reference pictures from picks 5, 6 and 7, no scene (odd), no
        // light (5 % 3 is 2) and a posture picture from pick 12, which wraps to entry 2 in a list
        // of ten.
        for (int n = 0; n < 1 + int(index % 3); ++n)
            picture(u"reference"_s, n, index + n);
        if (index % 2 == 0)
            picture(u"scene"_s, 0, index + 3);
        if (index % 3 != 2)
            picture(u"light"_s, 0, index + 5);
        if (index % 4 == 1)
            picture(u"posture"_s, 0, index + 7);
    }
}
