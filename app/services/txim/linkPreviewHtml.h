#pragma once

#include "models/txim/linkPreviewData.h"

#include <QByteArray>
#include <QUrl>

// Reads the preview of a web page from its HTML: the Open Graph tags first (og:title,
// og:description, og:image, then their twitter: and plain "description" forms), else <title>.
// Character references are decoded, white space collapsed, long texts cut; a picture is kept only
// as an http or https address (relative ones resolved against the page).
namespace LinkPreviewHtml {

inline constexpr int maxTitleLength = 120;
inline constexpr int maxDescriptionLength = 240;

// `charset` is the one the reply's Content-Type named (empty: look in the page, else UTF-8).
LinkPreviewData read(const QByteArray &html, const QUrl &page, const QByteArray &charset = {});

// `text` with its character references (&amp;, &#39;, &#x4E2D;, …) replaced by what they stand for.
QString decodeEntities(const QString &text);

} // namespace LinkPreviewHtml
