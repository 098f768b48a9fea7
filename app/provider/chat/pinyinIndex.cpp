/*
 * Turns names into Latin letters with ICU and sorts them under tags, "A" to "Z" or "#". tag()
 * passes a name's first character through latin(), and tagBefore() orders the finished tags.
 */
#include "provider/chat/pinyinIndex.h"

#include <unicode/translit.h>
#include <unicode/unistr.h>
#include <unicode/utypes.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Made once: building the transliterator reads ICU's rule data.
const icu::Transliterator *transliterator() {
    static const std::unique_ptr<icu::Transliterator> instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Transliterator> made(icu::Transliterator::createInstance(
            icu::UnicodeString::fromUTF8("Han-Latin; Latin-ASCII"), UTRANS_FORWARD, status));
        // A failure is kept as null for the whole run, and latin() then returns names unchanged.
        return U_SUCCESS(status) ? std::move(made) : nullptr;
    }();
    return instance.get();
}

} // namespace

namespace PinyinIndex {

QString latin(const QString &name) {
    const icu::Transliterator *rules = transliterator();
    if (!rules || name.isEmpty())
        return name;
    icu::UnicodeString text(reinterpret_cast<const UChar *>(name.utf16()), int32_t(name.size()));
    rules->transliterate(text);
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length()).trimmed();
}

QString tag(const QString &name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return u"#"_s;
    // The first character decides; a surrogate pair stays whole.
    const qsizetype length = trimmed.at(0).isHighSurrogate() && trimmed.size() > 1 ? 2 : 1;
    const QString first = latin(trimmed.left(length));
    const QChar letter = first.isEmpty() ? QChar() : first.at(0).toUpper();
    // "张三" gives "zhang" for its first character, so "Z"; a leading digit, or a Han character
    // without the transliterator, gives "#".
    return letter >= u'A' && letter <= u'Z' ? QString(letter) : u"#"_s;
}

bool tagBefore(const QString &a, const QString &b) {
    const bool aHash = a == u"#"_s;
    const bool bHash = b == u"#"_s;
    // "#" precedes "A" in Unicode, so plain comparison would put it first; here "Z" comes before
    // "#", and equal tags give false, as sorting requires.
    if (aHash != bHash)
        return bHash;
    return a < b;
}

} // namespace PinyinIndex
