/*
 * Stores sellers' posts with their pictures, places and topics in database tables and serves them
 * as JSON to the client. Handlers check the input and, where an owner matters, the caller, then
 * run a statement whose values are bound in the order of its placeholders. The post readers share
 * one SELECT text and its column numbers. Writing a post with pictures takes two calls: saving the
 * post returns its id, which the picture call then names. The tables must exist before the demo
 * data is seeded, and the seeded rows go through the same readers as saved ones.
 */
#include "contentModule.h"

#include "core/sandboxContext.h"
#include "demoUsers.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace {

// Together with maxPageSize this keeps the offset small: the largest is (1000000 - 1) * 100 =
// 99999900, far inside qint64.
constexpr qint64 maxPage = 1'000'000;
constexpr qint64 maxPageSize = 100;
constexpr qsizetype maxTitleLength = 100;
constexpr qsizetype maxContentLength = 5000;
constexpr qsizetype maxTopicLength = 30;
constexpr qsizetype maxPicturesPerPost = 30;
// The one type saveContent accepts. Its INSERT and the demo posts write the same 2 as a literal,
// so a change here has to be made there too.
constexpr qint64 postType = 2;

// Carries a whole sentence about a rule the user can break while typing, such as an empty title.
// Bad request parameters mostly go through ApiError::badRequest with the name of the field
// instead.
ApiError refusal(const QString &message) {
    return {ApiError::ErrorCode::badRequest, message};
}

// Completes stored media paths for the client. One leading slash is dropped, so "/a.png" and
// "a.png" give the same address; this relies on baseUrl() ending in a slash. An empty path gives
// the base URL itself, and the scheme test is case-sensitive.
QString absolute(const SandboxContext &context, const QString &path) {
    if (path.startsWith(u"http://"_s) || path.startsWith(u"https://"_s))
        return path;
    return context.baseUrl() + (path.startsWith(u'/') ? path.mid(1) : path);
}

// Turns a word into a "contains" pattern in which % and _ stand for themselves: 50%_a becomes
// %50\%\_a%. The backslash has to be doubled first, or the ones added for % and _ would be doubled
// as well. The pattern only works in a LIKE that declares ESCAPE '\'.
QString likePattern(const QString &word) {
    QString escaped = word;
    escaped.replace(u'\\', u"\\\\"_s).replace(u'%', u"\\%"_s).replace(u'_', u"\\_"_s);
    return u'%' + escaped + u'%';
}

struct Paging {
    qint64 limit = 0;
    qint64 offset = 0;
};

// Pages count from 1, so page 3 with pageSize 20 gives limit 20 and offset 40. Both ranges are
// checked before the multiplication.
Paging paging(const ApiCall &call) {
    const qint64 page = call.queryInteger(u"page"_s);
    const qint64 pageSize = call.queryInteger(u"pageSize"_s);
    if (page < 1 || page > maxPage)
        throw ApiError::badRequest(u"page"_s);
    if (pageSize < 1 || pageSize > maxPageSize)
        throw ApiError::badRequest(u"pageSize"_s);
    return {pageSize, (page - 1) * pageSize};
}

// simplified() trims the text and folds runs of white space, so "  a   b " gives two words. An
// absent or blank parameter gives an empty list, which the callers treat as no filter. The limit
// of ten words bounds the number of LIKE conditions in a statement.
QStringList searchWords(const ApiCall &call) {
    const QStringList words =
        call.optionalQuery(u"keywords"_s).value_or(QString()).simplified().split(u' ', Qt::SkipEmptyParts);
    if (words.size() > 10)
        throw ApiError::badRequest(u"keywords"_s);
    return words;
}

// The client names its user id in the request as well; it must equal the id of the session, which
// is the one that counts.
void requireSelf(const ApiCall &call, qint64 userId) {
    if (userId != call.userId())
        throw ApiError::forbidden(u"无权操作其他用户的内容"_s);
}

// The post's owner must be the caller.
void requireOwnPost(const ApiCall &call, qint64 contentId) {
    // An unknown post and somebody else's post get different answers: not found for the first,
    // forbidden for the second.
    QSqlQuery row = runSql(call.db(), u"SELECT user_id FROM content_posts WHERE id = ?"_s, {contentId});
    if (!row.next())
        throw ApiError::notFound(u"内容不存在"_s);
    if (row.value(0).toLongLong() != call.userId())
        throw ApiError::forbidden(u"只能修改自己的内容"_s);
}

// Gives the pictures in their saved order, or an empty array for a post without any. Both content
// ids are the post's own, matching saveContentPictures, which refuses a picture whose two ids
// differ. The bought, pinned and access members are fixed values, as no table holds them.
QJsonArray listPictures(const ApiCall &call, qint64 contentId) {
    QSqlQuery rows =
        runSql(call.db(),
               u"SELECT id, user_id, url, compressed_url, size, single_img_price FROM content_pictures"
               " WHERE content_id = ? ORDER BY position"_s,
               {contentId});
    QJsonArray pictures;
    while (rows.next()) {
        // The name sent below is whatever follows the last slash of this address:
        // "static/orders/pictures/300.jpg" gives "300.jpg".
        const QString url = absolute(call.context(), rows.value(2).toString());
        pictures.append(
            QJsonObject{{u"compressed_img_url"_s, absolute(call.context(), rows.value(3).toString())},
                        {u"entrance_content_id"_s, contentId},
                        {u"original_content_id"_s, contentId},
                        {u"id"_s, rows.value(0).toLongLong()},
                        {u"img_access_id"_s, 0},
                        {u"is_bought"_s, false},
                        {u"name"_s, url.section(u'/', -1)},
                        {u"single_img_price"_s, rows.value(5).toLongLong()},
                        {u"url"_s, url},
                        {u"size"_s, rows.value(4).toLongLong()},
                        {u"pin_id"_s, 0},
                        {u"is_pinned"_s, false},
                        {u"user_id"_s, rows.value(1).toLongLong()}});
    }
    return pictures;
}

// An id without a row is no error: the answer keeps the id and has empty texts. This matters
// because saveContent only checks that place ids are not negative, not that they exist. withPlace
// adds the coordinates and the description.
QJsonObject location(const ApiCall &call, qint64 id, bool withPlace) {
    QSqlQuery row = runSql(call.db(),
                           u"SELECT country, city, district, latitude, longitude, location_desc"
                           " FROM content_locations WHERE id = ?"_s,
                           {id});
    // Moves the query onto its row. Without a row there is nothing value() could read, so the
    // lambda below falls back to empty strings.
    const bool known = row.next();
    const auto column = [&](int index) { return known ? row.value(index).toString() : QString(); };
    QJsonObject place{
        {u"country"_s, column(0)}, {u"city"_s, column(1)}, {u"district"_s, column(2)}, {u"id"_s, id}};
    if (withPlace) {
        place.insert(u"latitude"_s, column(3));
        place.insert(u"longitude"_s, column(4));
        place.insert(u"location_desc"_s, column(5));
    }
    return place;
}

// listRow and contentForPost read these columns by number, from 0 for p.id to 20 for p.role_code,
// so a new column belongs at the end. The inner join leaves out a post whose user has no row in
// users. Callers append their own WHERE.
const QString kPostSelect = u"SELECT p.id, p.user_id, p.title, p.content, p.cover_url, p.status, p.type,"
                            " p.single_img_price, p.group_img_price, p.photo_location_id, p.post_location_id,"
                            " p.num_likes, p.num_favorites, p.num_forwards, p.num_comments, p.num_views,"
                            " p.num_reads, p.updatetime, u.name, u.avatar_url, p.role_code"
                            " FROM content_posts p JOIN users u ON u.id = p.user_id"_s;

// Expects a query made from kPostSelect and already standing on a row. Each call runs three more
// statements, one for the pictures and two for the places, so a full page of 100 posts costs 300
// of them. The like, favorite and follow details about the caller are constants.
QJsonObject listRow(const ApiCall &call, const QSqlQuery &row) {
    const qint64 id = row.value(0).toLongLong();
    const qint64 userId = row.value(1).toLongLong();
    // When empty, one of six default images is picked by user id, so the choice stays the same
    // between calls: for 20001, 20001 % 6 + 1 = 4 gives default-4.png.
    const QString avatar = row.value(19).toString();
    return {
        {u"attach_picture"_s, listPictures(call, id)},
        {u"content"_s, row.value(3).toString()},
        {u"cover_url"_s, absolute(call.context(), row.value(4).toString())},
        {u"id"_s, id},
        {u"group_img_price"_s, row.value(8).toLongLong()},
        {u"my_favorite_info"_s, QJsonObject{{u"id"_s, 0}, {u"is_favorited"_s, false}}},
        {u"my_like_info"_s, QJsonObject{{u"id"_s, 0}, {u"is_liked"_s, false}}},
        {u"num_likes"_s, row.value(11).toLongLong()},
        {u"num_favorites"_s, row.value(12).toLongLong()},
        {u"num_forwards"_s, row.value(13).toLongLong()},
        {u"num_comments"_s, row.value(14).toLongLong()},
        {u"num_views"_s, row.value(15).toLongLong()},
        {u"num_reads"_s, row.value(16).toLongLong()},
        {u"photo_location_info"_s, location(call, row.value(9).toLongLong(), true)},
        {u"post_location_info"_s, location(call, row.value(10).toLongLong(), false)},
        {u"single_img_price"_s, row.value(7).toLongLong()},
        {u"title"_s, row.value(2).toString()},
        {u"updatetime"_s, row.value(17).toLongLong()},
        {u"user_info"_s,
         QJsonObject{
             {u"avatar_url"_s,
              absolute(call.context(),
                       avatar.isEmpty() ? u"static/avatars/default-%1.png"_s.arg(userId % 6 + 1) : avatar)},
             {u"id"_s, userId},
             {u"name"_s, row.value(18).toString()},
             {u"my_follow_id"_s, 0},
             {u"is_my_follow"_s, false},
             {u"follow_me_id"_s, 0},
             {u"is_follow_me"_s, false}}},
        {u"status"_s, row.value(5).toLongLong()},
        {u"type"_s, row.value(6).toLongLong()},
    };
}

// Builds the statement piece by piece: who may see a post, then type and status, then the search
// words, the sort order and the page. Each piece adds its values as it adds its placeholders, and
// that order must be kept.
ApiReply displayList(ApiCall &call) {
    const qint64 myUid = call.queryInteger(u"my_uid"_s);
    requireSelf(call, myUid);
    const Paging page = paging(call);
    // The condition that is true for each row lets every later piece start with AND.
    QString where = u" WHERE 1 = 1"_s;
    QVariantList values;
    if (call.optionalQueryInteger(u"only_my_post"_s).value_or(0) == 1) {
        where += u" AND p.user_id = ?"_s;
        // With this branch the caller sees their own posts in any status, drafts included.
        values << myUid;
    } else {
        // Other sellers' posts only once they are published.
        where += u" AND (p.user_id = ? OR p.status = 0)"_s;
        values << myUid;
    }
    // Adds one placeholder per code, so two status codes give " AND p.status IN (?, ?)". An empty
    // list adds nothing and therefore does not filter. The column goes into the SQL as text, so it
    // must be a name from this code and never client input.
    const auto inList = [&](const QString &column, const QList<qint64> &codes) {
        if (codes.isEmpty())
            return;
        QStringList marks;
        for (qint64 code : codes) {
            marks << u"?"_s;
            values << code;
        }
        where += u" AND "_s + column + u" IN ("_s + marks.join(u", "_s) + u')';
    };
    inList(u"p.type"_s, call.queryIntegerList(u"content_type"_s));
    // This can only narrow the visibility condition above: asking for status 1 without
    // only_my_post still returns just the caller's own drafts.
    inList(u"p.status"_s, call.queryIntegerList(u"status"_s));
    // Every word must appear in the title or the body.
    for (const QString &word : searchWords(call)) {
        where += u" AND (p.title LIKE ? ESCAPE '\\' OR p.content LIKE ? ESCAPE '\\')"_s;
        // Bound twice, once for the title and once for the body. The word is cut to 100 characters
        // before escaping, so the cut cannot separate a backslash from the character it escapes.
        values << likePattern(word.left(100)) << likePattern(word.left(100));
    }
    // Only these columns ever reach the statement; the client's text selects one of them.
    static const QHash<QString, QString> sortColumns{{u"updatetime"_s, u"p.updatetime"_s},
                                                     {u"group_img_price"_s, u"p.group_img_price"_s},
                                                     {u"single_img_price"_s, u"p.single_img_price"_s},
                                                     {u"num_likes"_s, u"p.num_likes"_s},
                                                     {u"num_favorites"_s, u"p.num_favorites"_s}};
    const QString order = call.orderByFromQuery(sortColumns, u"p.id"_s);
    // Added last, limit before offset, because their placeholders end the statement.
    values << page.limit << page.offset;
    QSqlQuery rows = runSql(call.db(), kPostSelect + where + order + u" LIMIT ? OFFSET ?"_s, values);
    QJsonArray list;
    while (rows.next())
        list.append(listRow(call, rows));
    return list;
}

// Gives the owner a single post with the fields that saveContent takes, such as the role code and
// the place id. Since only the owner gets this far, drafts are returned too. The pictures are
// reduced to their two addresses and the size.
ApiReply contentForPost(ApiCall &call) {
    const qint64 contentId = call.queryInteger(u"content_id"_s);
    requireOwnPost(call, contentId);
    QSqlQuery row = runSql(call.db(), kPostSelect + u" WHERE p.id = ?"_s, {contentId});
    // The query stands before its first row until next() is called, so the reads below depend on
    // it. requireOwnPost has already refused an id without a post.
    row.next();
    QJsonArray pictures;
    for (const QJsonValue &picture : listPictures(call, contentId))
        pictures.append(QJsonObject{{u"compressed_img_url"_s, picture[u"compressed_img_url"_s]},
                                    {u"url"_s, picture[u"url"_s]},
                                    {u"size"_s, picture[u"size"_s]}});
    const qint64 photoLocationId = row.value(9).toLongLong();
    return QJsonObject{{u"attach_picture"_s, pictures},
                       {u"content"_s, row.value(3).toString()},
                       {u"cover_url"_s, absolute(call.context(), row.value(4).toString())},
                       {u"id"_s, contentId},
                       {u"photo_location_desc"_s, location(call, photoLocationId, true)[u"location_desc"_s]},
                       {u"photo_location_id"_s, photoLocationId},
                       {u"title"_s, row.value(2).toString()},
                       {u"user_id"_s, row.value(1).toLongLong()},
                       {u"single_img_price"_s, row.value(7).toLongLong()},
                       {u"group_img_price"_s, row.value(8).toLongLong()},
                       {u"role_code"_s, row.value(20).toLongLong()}};
}

// The price columns carry a CHECK for the same rule; testing here names the offending field
// instead of letting the statement fail. Zero is accepted.
qint64 nonNegative(const JsonReader &body, const QString &key) {
    const qint64 value = body.integer(key);
    if (value < 0)
        throw ApiError::badRequest(key);
    return value;
}

// Creates a post when content_id is 0 and otherwise updates that post. Both ways return the post's
// id, which the client needs to send the pictures. All fields are checked before anything is
// written.
ApiReply saveContent(ApiCall &call) {
    const JsonReader &body = call.body();
    requireSelf(call, body.integer(u"user_id"_s));
    if (body.integer(u"type"_s) != postType)
        throw ApiError::badRequest(u"type"_s);
    // Clients can set only published (0) or draft (1). The table also allows 4 and 5, which in
    // this module only the demo posts use.
    const qint64 status = body.integer(u"status"_s);
    if (status != 0 && status != 1)
        throw ApiError::badRequest(u"status"_s);
    // The title is stored trimmed and measured after trimming. The body is trimmed only for the
    // test for emptiness and is stored with its white space. size() counts UTF-16 units, so an
    // emoji outside the basic plane counts as two.
    const QString title = body.string(u"title"_s).trimmed();
    if (title.isEmpty())
        throw refusal(u"标题不能为空"_s);
    if (title.size() > maxTitleLength)
        throw refusal(u"标题过长"_s);
    const QString content = body.string(u"content"_s);
    if (content.trimmed().isEmpty())
        throw refusal(u"正文内容不能为空"_s);
    if (content.size() > maxContentLength)
        throw refusal(u"正文过长"_s);
    // The order of these eleven values must match both the SET list of the UPDATE and the first
    // eleven columns of the INSERT; each statement appends what it needs beyond them. The last
    // value is the time in seconds, not milliseconds.
    const QVariantList fields{title,
                              content,
                              body.string(u"cover_url"_s),
                              status,
                              nonNegative(body, u"single_img_price"_s),
                              nonNegative(body, u"group_img_price"_s),
                              nonNegative(body, u"photo_location_id"_s),
                              nonNegative(body, u"post_location_id"_s),
                              body.integer(u"role_code"_s),
                              body.string(u"keywords"_s),
                              call.nowMs() / 1000};
    const qint64 contentId = body.integer(u"content_id"_s);
    if (contentId != 0) {
        // Needed before the UPDATE, whose WHERE looks at the post's id alone and not at its owner.
        requireOwnPost(call, contentId);
        runSql(
            call.db(),
            u"UPDATE content_posts SET title = ?, content = ?, cover_url = ?, status = ?, single_img_price = "
            u"?,"
            " group_img_price = ?, photo_location_id = ?, post_location_id = ?, role_code = ?, keywords = ?,"
            " updatetime = ? WHERE id = ?"_s,
            fields + QVariantList{contentId});
        return QJsonValue(contentId);
    }
    // The owner is taken from the session. The counters are not listed and start at their column
    // default of 0.
    QSqlQuery insert =
        runSql(call.db(),
               u"INSERT INTO content_posts (title, content, cover_url, status, single_img_price,"
               " group_img_price, photo_location_id, post_location_id, role_code, keywords,"
               " updatetime, user_id, type) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 2)"_s,
               fields + QVariantList{call.userId()});
    return QJsonValue(insert.lastInsertId().toLongLong());
}

// The pictures of a post are replaced as a whole by the list sent, in its order.
ApiReply saveContentPictures(ApiCall &call) {
    // Everything is checked before the transaction starts, so a refused request leaves the stored
    // pictures as they were. One request may carry pictures for several posts.
    const JsonReader &body = call.body();
    requireSelf(call, body.integer(u"user_id"_s));
    const QJsonArray images = body.array(u"img_data"_s);
    struct Picture {
        qint64 contentId;
        QString url, compressedUrl;
        qint64 size, price;
    };
    QList<Picture> pictures;
    for (qsizetype index = 0; index < images.size(); ++index) {
        if (!images.at(index).isObject())
            throw ApiError::badRequest(u"img_data[%1]"_s.arg(index));
        // The second argument names the array element, with the index counted from 0, like the
        // messages built by hand here.
        const JsonReader image(images.at(index).toObject(), u"img_data[%1]"_s.arg(index));
        const qint64 contentId = image.integer(u"entranceContentId"_s);
        // A picture has to name the same post twice; only this one id is kept and stored.
        if (image.integer(u"originalContentId"_s) != contentId)
            throw ApiError::badRequest(u"img_data[%1].originalContentId"_s.arg(index));
        const QString url = image.string(u"originalImageUrl"_s);
        const QString compressed = image.string(u"compressedImageUrl"_s);
        // Uploaded pictures must have full https addresses, which absolute() later passes through
        // unchanged. The relative paths in the table come from the demo data.
        if (!url.startsWith(u"https://"_s) || !compressed.startsWith(u"https://"_s))
            throw ApiError::badRequest(u"img_data[%1] 图片地址"_s.arg(index));
        pictures.append({contentId, url, compressed, nonNegative(image, u"originalImageSize"_s),
                         nonNegative(image, u"singleImgPrice"_s)});
    }
    // Collects each post once, so ownership is checked once per post and not once per picture.
    QList<qint64> posts;
    for (const Picture &picture : pictures) {
        if (!posts.contains(picture.contentId)) {
            requireOwnPost(call, picture.contentId);
            posts.append(picture.contentId);
        }
    }
    // The limit holds per post, not per request: 20 pictures for one post and 30 for another pass,
    // while 31 for a single post are refused.
    for (qint64 post : posts) {
        qsizetype count = 0;
        for (const Picture &picture : pictures)
            count += picture.contentId == post ? 1 : 0;
        if (count > maxPicturesPerPost)
            throw refusal(u"最多上传30张"_s);
    }
    // Joins the deletes and inserts, so that a post is not left with its old pictures gone and
    // only some of the new ones stored.
    Transaction transaction(call.db());
    // Only posts named in the list lose their pictures. An empty list names none, so it deletes
    // nothing and still answers true.
    for (qint64 post : posts)
        runSql(call.db(), u"DELETE FROM content_pictures WHERE content_id = ?"_s, {post});
    // Runs on across posts instead of restarting: two pictures for each of two posts get 0, 1 and
    // 2, 3 when sent post by post. Only the order within a post matters, as listPictures sorts by
    // it.
    qint64 position = 0;
    for (const Picture &picture : pictures) {
        runSql(call.db(),
               u"INSERT INTO content_pictures (content_id, user_id, position, url, compressed_url, size,"
               " single_img_price) VALUES (?, ?, ?, ?, ?, ?, ?)"_s,
               {picture.contentId, call.userId(), position++, picture.url, picture.compressedUrl,
                picture.size, picture.price});
    }
    transaction.commit();
    return QJsonValue(true);
}

// Lists the topics that contain all the search words, most viewed first. The id breaks ties, so
// topics with equal views keep their order from one page to the next.
ApiReply topicList(ApiCall &call) {
    const Paging page = paging(call);
    // Stays empty without search words, which lists all topics. The first word adds WHERE and the
    // later ones AND.
    QString where;
    QVariantList values;
    for (const QString &word : searchWords(call)) {
        where += (where.isEmpty() ? u" WHERE"_s : u" AND"_s) + u" topic LIKE ? ESCAPE '\\'"_s;
        values << likePattern(word.left(100));
    }
    values << page.limit << page.offset;
    QSqlQuery rows = runSql(call.db(),
                            u"SELECT id, num_views, topic FROM content_topics"_s + where +
                                u" ORDER BY num_views DESC, id LIMIT ? OFFSET ?"_s,
                            values);
    QJsonArray topics;
    while (rows.next())
        topics.append(QJsonObject{{u"id"_s, rows.value(0).toLongLong()},
                                  {u"num_views"_s, rows.value(1).toLongLong()},
                                  {u"topic"_s, rows.value(2).toString()}});
    return topics;
}

// Stores the topic without its mark: "# 西湖 " becomes "西湖". Just one leading # is taken off, so
// "##西湖" still contains one and is refused below.
ApiReply saveTopic(ApiCall &call) {
    QString topic = call.body().string(u"topic"_s).trimmed();
    if (topic.startsWith(u'#'))
        topic = topic.mid(1).trimmed();
    if (topic.isEmpty())
        throw refusal(u"话题不能为空"_s);
    // In post texts # starts a topic and @ a mention, as the demo posts show, so neither may occur
    // inside a topic's name.
    if (topic.size() > maxTopicLength || topic.contains(u'#') || topic.contains(u'@'))
        throw refusal(u"话题格式不正确"_s);
    // The column is UNIQUE, so a duplicate would make the INSERT fail; asking first gives the user
    // a readable message.
    if (runSql(call.db(), u"SELECT 1 FROM content_topics WHERE topic = ?"_s, {topic}).next())
        throw refusal(u"话题已存在"_s);
    runSql(call.db(), u"INSERT INTO content_topics (topic, num_views, created_by) VALUES (?, 0, ?)"_s,
           {topic, call.userId()});
    return QJsonValue(true);
}

// Finds users other than the caller by name. The number of contents counts published posts only,
// so drafts do not show in it. The follow, fan and sales figures and the intro are constants.
ApiReply userList(ApiCall &call) {
    const qint64 myUid = call.queryInteger(u"my_uid"_s);
    requireSelf(call, myUid);
    const Paging page = paging(call);
    QString where = u" WHERE u.id <> ?"_s;
    // Must be the first value, as the placeholder for excluding the caller opens the WHERE clause.
    QVariantList values{myUid};
    for (const QString &word : searchWords(call)) {
        where += u" AND u.name LIKE ? ESCAPE '\\'"_s;
        values << likePattern(word.left(100));
    }
    values << page.limit << page.offset;
    QSqlQuery rows = runSql(call.db(),
                            u"SELECT u.id, u.name, u.avatar_url,"
                            " (SELECT COUNT(*) FROM content_posts p WHERE p.user_id = u.id AND p.status = 0)"
                            " FROM users u"_s +
                                where + u" ORDER BY u.id LIMIT ? OFFSET ?"_s,
                            values);
    QJsonArray users;
    while (rows.next()) {
        const qint64 id = rows.value(0).toLongLong();
        // An empty value leads to the same default image as in listRow, so a user looks alike in
        // both lists.
        const QString avatar = rows.value(2).toString();
        users.append(QJsonObject{
            {u"accum_sell"_s, 0},
            {u"avatar_url"_s,
             absolute(call.context(),
                      avatar.isEmpty() ? u"static/avatars/default-%1.png"_s.arg(id % 6 + 1) : avatar)},
            {u"follow_me_id"_s, 0},
            {u"id"_s, id},
            {u"intro"_s, QString()},
            {u"is_follow_me"_s, false},
            {u"is_my_follow"_s, false},
            {u"my_follow_id"_s, 0},
            {u"name"_s, rows.value(1).toString()},
            {u"num_contents"_s, rows.value(3).toLongLong()},
            {u"num_follows"_s, 0},
            {u"num_fans"_s, 0},
            {u"follow_me_updatetime"_s, 0},
            {u"my_follow_updatetime"_s, 0},
        });
    }
    return users;
}

} // namespace

// Posts refer to the users table, which is not created here. Their place ids have no foreign key,
// so a post may name a place without a row; location() copes with that. The CHECK on status must
// admit each value that saveContent or seedDemo writes. Place 238 is the one the demo posts use.
QList<Migration> ContentModule::migrations() const {
    return {{
        u"CREATE TABLE content_locations (id INTEGER PRIMARY KEY, country TEXT NOT NULL, city TEXT NOT NULL,"
        " district TEXT NOT NULL, latitude TEXT NOT NULL, longitude TEXT NOT NULL, location_desc TEXT NOT NULL)"_s,
        // The place clients send when they know no other.
        u"INSERT INTO content_locations VALUES (238, '中国', '杭州', '西湖区', '30.2590', '120.1490', '西湖')"_s,
        u"CREATE TABLE content_posts (id INTEGER PRIMARY KEY, user_id INTEGER NOT NULL REFERENCES users(id),"
        " type INTEGER NOT NULL, status INTEGER NOT NULL CHECK (status IN (0, 1, 4, 5)), title TEXT NOT NULL,"
        " content TEXT NOT NULL, cover_url TEXT NOT NULL, keywords TEXT NOT NULL DEFAULT '',"
        " single_img_price INTEGER NOT NULL CHECK (single_img_price >= 0),"
        " group_img_price INTEGER NOT NULL CHECK (group_img_price >= 0),"
        " photo_location_id INTEGER NOT NULL, post_location_id INTEGER NOT NULL, role_code INTEGER NOT NULL,"
        " num_likes INTEGER NOT NULL DEFAULT 0, num_favorites INTEGER NOT NULL DEFAULT 0,"
        " num_forwards INTEGER NOT NULL DEFAULT 0, num_comments INTEGER NOT NULL DEFAULT 0,"
        " num_views INTEGER NOT NULL DEFAULT 0, num_reads INTEGER NOT NULL DEFAULT 0,"
        " updatetime INTEGER NOT NULL)"_s,
        u"CREATE INDEX content_posts_user ON content_posts (user_id, status)"_s,
        u"CREATE TABLE content_pictures (id INTEGER PRIMARY KEY,"
        " content_id INTEGER NOT NULL REFERENCES content_posts(id), user_id INTEGER NOT NULL,"
        " position INTEGER NOT NULL, url TEXT NOT NULL, compressed_url TEXT NOT NULL, size INTEGER NOT NULL,"
        " single_img_price INTEGER NOT NULL)"_s,
        u"CREATE INDEX content_pictures_post ON content_pictures (content_id, position)"_s,
        u"CREATE TABLE content_topics (id INTEGER PRIMARY KEY, topic TEXT NOT NULL UNIQUE,"
        " num_views INTEGER NOT NULL DEFAULT 0, created_by INTEGER NOT NULL DEFAULT 0)"_s,
    }};
}

// Each route asks for a session, because the ownership checks in the handlers compare against
// call.userId().
void ContentModule::registerRoutes(Router &router) {
    router.get(u"/mobileapp/content/content_info/get_display_list"_s, Access::Session, displayList);
    router.get(u"/mobileapp/content/content_info/get_content_info_for_post"_s, Access::Session,
               contentForPost);
    router.get(u"/mobileapp/content/content_info/get_content_topic_list"_s, Access::Session, topicList);
    router.get(u"/mobileapp/content/content_info/get_search_user_list"_s, Access::Session, userList);
    router.post(u"/mobileapp/content/content_info/save_update_content_info"_s, Access::Session, saveContent);
    router.post(u"/mobileapp/content/content_info/save_content_img"_s, Access::Session, saveContentPictures);
    router.post(u"/mobileapp/content/content_info/save_content_topic"_s, Access::Session, saveTopic);
}

// Fixed ids and ON CONFLICT DO NOTHING make this repeatable: a row whose id is already there stays
// as it is, including changes made to it since.
void ContentModule::seedDemo(SandboxContext &context) {
    // The demo seller's posts: published ones, drafts and two held back by review.
    struct Post {
        qint64 id;
        // 0 is published, 1 a draft, 4 in review and 5 turned down. displayList shows the last
        // three to the seller alone.
        int status;
        const char16_t *title;
        const char16_t *content;
        int single, group, likes, favorites, views, reads, pictures;
    };
    const Post posts[] = {
        {7001, 0, u"西湖晨雾", u"清晨六点的断桥 #西湖 #风光摄影 ", 10, 120, 86, 31, 12800, 940, 6},
        {7002, 0, u"良渚文化村的秋天", u"银杏叶落满小径 #秋日 @陈小雨{{{20001}}}", 15, 150, 42, 12, 5300, 410,
         4},
        {7003, 0, u"城市夜景·钱江新城", u"灯光秀前的蓝调时刻 #城市夜景 ", 20, 200, 130, 57, 23100, 1650, 8},
        {7004, 0, u"毕业季人像合集", u"浙大紫金港的一个下午 #人像 ", 12, 99, 64, 20, 7600, 520, 5},
        {7005, 0, u"九溪烟树", u"雨后的九溪十八涧 #风光摄影 ", 8, 60, 18, 4, 980, 75, 3},
        {7006, 0, u"茶园里的春天", u"龙井村的采茶季 #春日 ", 10, 80, 27, 9, 3400, 260, 4},
        {7007, 0, u"运河边的老街", u"拱宸桥边的烟火气 #街头 ", 6, 45, 11, 2, 640, 51, 3},
        {7008, 1, u"未完成：婚纱外景", u"太子湾的樱花季，待补充 #婚纱 ", 25, 260, 0, 0, 0, 0, 2},
        {7009, 1, u"草稿：建筑线条", u"来福士的曲线 #建筑 ", 10, 90, 0, 0, 0, 0, 1},
        {7010, 4, u"审核中：千岛湖日出", u"日出前的湖面 #风光摄影 ", 18, 180, 0, 0, 0, 0, 3},
        {7011, 5, u"未通过：航拍西溪", u"西溪湿地俯瞰", 30, 300, 0, 0, 0, 0, 2},
    };
    const qint64 nowSecs = context.clock().nowMs() / 1000;
    // Numbers the image files across all posts: 7001 has six pictures and takes 300 to 305, so
    // 7002 starts at 306. It advances even when a row already exists, which keeps the numbers
    // equal on each run.
    qint64 pictureSeed = 300;
    for (const Post &post : posts) {
        // Kept for the cover, which is the small version of the post's first picture.
        const qint64 firstSeed = pictureSeed;
        // The seller must already have a row in users, or the join in kPostSelect would hide these
        // posts. The update time goes back one day per post, so 7001 is one day old and 7011
        // eleven, which gives sorting by time a clear order.
        runSql(
            context.db(),
            u"INSERT INTO content_posts (id, user_id, type, status, title, content, cover_url, keywords,"
            " single_img_price, group_img_price, photo_location_id, post_location_id, role_code, num_likes,"
            " num_favorites, num_views, num_reads, updatetime)"
            " VALUES (?, ?, 2, ?, ?, ?, ?, '', ?, ?, 238, 238, 1, ?, ?, ?, ?, ?) ON CONFLICT DO NOTHING"_s,
            {post.id, DemoUsers::sellerId, post.status, QString::fromUtf16(post.title),
             QString::fromUtf16(post.content), u"static/orders/pictures/%1.jpg?size=small"_s.arg(firstSeed),
             post.single, post.group, post.likes, post.favorites, post.views, post.reads,
             nowSecs - (post.id - 7000) * 86'400});
        for (int index = 0; index < post.pictures; ++index) {
            const qint64 seed = pictureSeed++;
            // The picture id is built from the post's: index 2 of post 7001 gets 700102. This
            // stays unique for up to 100 pictures per post.
            runSql(
                context.db(),
                u"INSERT INTO content_pictures (id, content_id, user_id, position, url, compressed_url, size,"
                " single_img_price) VALUES (?, ?, ?, ?, ?, ?, 2048, ?) ON CONFLICT DO NOTHING"_s,
                {post.id * 100 + index, post.id, DemoUsers::sellerId, index,
                 u"static/orders/pictures/%1.jpg"_s.arg(seed),
                 u"static/orders/pictures/%1.jpg?size=small"_s.arg(seed), post.single});
        }
    }
    const std::pair<qint64, const char16_t *> topics[] = {
        {5001, u"西湖"}, {5002, u"风光摄影"}, {5003, u"秋日"}, {5004, u"城市夜景"},
        {5005, u"人像"}, {5006, u"春日"},     {5007, u"街头"}, {5008, u"婚纱"},
        {5009, u"建筑"}, {5010, u"胶片"},     {5011, u"旅拍"}, {5012, u"西湖十景"},
    };
    // Falls by 350 per topic, from 5000 to 5000 - 11 * 350 = 1150 for the twelfth, so topicList
    // returns the demo topics in the order written above.
    qint64 views = 5000;
    for (const auto &[id, topic] : topics) {
        // The conflict clause also covers the UNIQUE name: a topic that already exists under
        // another id is skipped.
        runSql(context.db(),
               u"INSERT INTO content_topics (id, topic, num_views) VALUES (?, ?, ?) ON CONFLICT DO NOTHING"_s,
               {id, QString::fromUtf16(topic), views});
        views -= 350;
    }
}

// Reports the posts of all users in any status, unlike the client's list, with a picture count in
// place of the pictures. Ordering by id keeps the result stable for comparisons; topics are sorted
// by id too, not by views.
QJsonObject ContentModule::dumpState(SandboxContext &context) const {
    QJsonArray posts;
    QSqlQuery rows = runSql(
        context.db(), u"SELECT p.id, p.user_id, p.status, p.title, p.photo_location_id, p.post_location_id,"
                      " (SELECT COUNT(*) FROM content_pictures c WHERE c.content_id = p.id)"
                      " FROM content_posts p ORDER BY p.id"_s);
    while (rows.next())
        posts.append(QJsonObject{{u"id"_s, rows.value(0).toLongLong()},
                                 {u"userId"_s, rows.value(1).toLongLong()},
                                 {u"status"_s, rows.value(2).toLongLong()},
                                 {u"title"_s, rows.value(3).toString()},
                                 {u"photoLocationId"_s, rows.value(4).toLongLong()},
                                 {u"postLocationId"_s, rows.value(5).toLongLong()},
                                 {u"pictures"_s, rows.value(6).toLongLong()}});
    QJsonArray topics;
    QSqlQuery topicRows = runSql(context.db(), u"SELECT topic FROM content_topics ORDER BY id"_s);
    while (topicRows.next())
        topics.append(topicRows.value(0).toString());
    return {{u"posts"_s, posts}, {u"topics"_s, topics}};
}
