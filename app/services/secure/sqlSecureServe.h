#pragma once

#include <QString>

// Cleans a search text typed by the user before it goes to the backend as "keywords".
class SqlSecureServe {
public:
    static constexpr qsizetype maxKeywordLength = 100;

    // Drops every ', = and ", trims, collapses runs of white space to one blank and keeps at most
    // the first 100 characters.
    static QString preprocessKeywords(const QString &text);
};
