#include "services/txim/linkPreviewHtml.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>

using namespace Qt::StringLiterals;

namespace LinkPreviewHtml {

namespace {

const QHash<QString, char32_t> &namedEntities() {
    static const QHash<QString, char32_t> entities{
        {u"amp"_s, U'&'},         {u"lt"_s, U'<'},          {u"gt"_s, U'>'},         {u"quot"_s, U'"'},
        {u"apos"_s, U'\''},       {u"nbsp"_s, U'\u00A0'},   {u"copy"_s, U'\u00A9'},  {u"reg"_s, U'\u00AE'},
        {u"trade"_s, U'\u2122'},  {u"hellip"_s, U'\u2026'}, {u"mdash"_s, U'\u2014'}, {u"ndash"_s, U'\u2013'},
        {u"middot"_s, U'\u00B7'}, {u"laquo"_s, U'\u00AB'},  {u"raquo"_s, U'\u00BB'}, {u"ldquo"_s, U'\u201C'},
        {u"rdquo"_s, U'\u201D'},  {u"lsquo"_s, U'\u2018'},  {u"rsquo"_s, U'\u2019'}, {u"yen"_s, U'\u00A5'},
    };
    return entities;
}

QString fromCodePoint(char32_t code) {
    // Nothing, surrogates and what lies past Unicode stand for the replacement character.
    if (code == 0 || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
        code = 0xFFFD;
    return QString::fromUcs4(&code, 1);
}

QString cleaned(const QString &raw, int maxLength) {
    QString text = decodeEntities(raw).simplified();
    if (text.size() > maxLength)
        text = text.left(maxLength - 1) + u'…';
    return text;
}

// The attributes of one tag, names in lower case.
QHash<QString, QString> attributesOf(const QString &tag) {
    static const QRegularExpression attribute(
        uR"re(([A-Za-z_:][-A-Za-z0-9_:.]*)\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s"'=<>`]+)))re"_s);
    QHash<QString, QString> attributes;
    for (auto it = attribute.globalMatch(tag); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        QString value = match.captured(2);
        if (match.capturedStart(3) >= 0)
            value = match.captured(3);
        else if (match.capturedStart(4) >= 0)
            value = match.captured(4);
        attributes.insert(match.captured(1).toLower(), value);
    }
    return attributes;
}

// The charset a page declares in its first bytes: <meta charset> or the http-equiv form.
QByteArray declaredCharset(const QByteArray &html) {
    static const QRegularExpression charset(uR"re(<meta[^>]+charset\s*=\s*["']?\s*([-A-Za-z0-9_]+))re"_s,
                                            QRegularExpression::CaseInsensitiveOption);
    const QString head = QString::fromLatin1(html.left(4096));
    const QRegularExpressionMatch match = charset.match(head);
    return match.hasMatch() ? match.captured(1).toLatin1() : QByteArray();
}

QString decoded(const QByteArray &html, QByteArray charset) {
    if (charset.isEmpty())
        charset = declaredCharset(html);
    if (!charset.isEmpty()) {
        QStringDecoder decoder(charset.constData());
        if (decoder.isValid())
            return decoder.decode(html);
    }
    return QString::fromUtf8(html);
}

} // namespace

QString decodeEntities(const QString &text) {
    static const QRegularExpression reference(u"&(#[0-9]{1,8}|#[xX][0-9A-Fa-f]{1,7}|[A-Za-z]{2,8});?"_s);
    if (!text.contains(u'&'))
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype from = 0;
    for (auto it = reference.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QString name = match.captured(1);
        QString replacement;
        if (name.startsWith(u'#')) {
            const bool hex = name.size() > 1 && (name.at(1) == u'x' || name.at(1) == u'X');
            bool ok = false;
            const uint code = hex ? name.mid(2).toUInt(&ok, 16) : name.mid(1).toUInt(&ok, 10);
            replacement = fromCodePoint(ok ? char32_t(code) : 0xFFFD);
        } else if (const auto named = namedEntities().constFind(name); named != namedEntities().cend()) {
            replacement = fromCodePoint(*named);
        } else {
            continue; // not a reference we know: the text stays as it is
        }
        out += QStringView(text).mid(from, match.capturedStart() - from);
        out += replacement;
        from = match.capturedEnd();
    }
    out += QStringView(text).mid(from);
    return out;
}

LinkPreviewData read(const QByteArray &html, const QUrl &page, const QByteArray &charset) {
    static const QRegularExpression metaTag(u"<meta\\s[^>]*>"_s, QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression titleTag(u"<title[^>]*>(.*?)</title\\s*>"_s,
                                             QRegularExpression::CaseInsensitiveOption |
                                                 QRegularExpression::DotMatchesEverythingOption);
    const QString text = decoded(html, charset);
    QHash<QString, QString> meta; // the first of each property counts
    for (auto it = metaTag.globalMatch(text); it.hasNext();) {
        const QHash<QString, QString> attributes = attributesOf(it.next().captured());
        const QString key = attributes.value(u"property"_s, attributes.value(u"name"_s)).toLower();
        if (!key.isEmpty() && attributes.contains(u"content"_s) && !meta.contains(key))
            meta.insert(key, attributes.value(u"content"_s));
    }
    const auto first = [&meta](std::initializer_list<QString> keys) {
        for (const QString &key : keys) {
            const QString value = meta.value(key).trimmed();
            if (!value.isEmpty())
                return value;
        }
        return QString();
    };
    LinkPreviewData preview;
    preview.url = page.toString();
    preview.title = cleaned(first({u"og:title"_s, u"twitter:title"_s}), maxTitleLength);
    if (preview.title.isEmpty()) {
        const QRegularExpressionMatch title = titleTag.match(text);
        if (title.hasMatch())
            preview.title = cleaned(title.captured(1), maxTitleLength);
    }
    preview.description = cleaned(first({u"og:description"_s, u"twitter:description"_s, u"description"_s}),
                                  maxDescriptionLength);
    const QString image = decodeEntities(first({u"og:image"_s, u"og:image:url"_s, u"twitter:image"_s}));
    if (!image.isEmpty()) {
        const QUrl resolved = page.resolved(QUrl(image));
        const QString scheme = resolved.scheme().toLower();
        if (resolved.isValid() && !resolved.host().isEmpty() && (scheme == u"http" || scheme == u"https"))
            preview.imageUrl = resolved.toString();
    }
    return preview;
}

} // namespace LinkPreviewHtml
