#pragma once

#include <QString>

// Filing names under the letters of the contact and group lists: the first letter of a name's
// pinyin (ICU's "Han-Latin; Latin-ASCII" transliteration), upper case, or "#" for anything that is
// not a letter A–Z. "#" comes after Z.
namespace PinyinIndex {

// The name in plain ASCII letters ("张三" → "zhang san").
QString latin(const QString &name);
// "Z" for "张三", "L" for "Lily", "#" for "123" or "".
QString tag(const QString &name);
// Orders tags A…Z, then "#".
bool tagBefore(const QString &a, const QString &b);

} // namespace PinyinIndex
