/*
 * Parses version text strictly and orders versions by precedence. parse cuts the build part off
 * the end, then the pre-release part, and what remains must be three numbers. The comparison
 * relies on what parse has checked, above all on numeric identifiers having no leading zeros.
 */
#include "services/versionControl/semanticVersion.h"

using namespace Qt::StringLiterals;

namespace {

// Compares with ASCII digits directly, because QChar::isDigit would also accept the digits of
// other scripts.
bool isDigits(QStringView text) {
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// Refusing empty text is what rejects "1.0.0-" and "1.0.0-a..b", whose splits contain empty parts.
bool isIdentifier(QStringView text) {
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'-'))
            return false;
    return true;
}

// A numeric field: digits without a leading zero (except "0" itself) that fit the type.
std::optional<quint64> numericField(QStringView text) {
    if (!isDigits(text) || (text.size() > 1 && text.front() == u'0'))
        return std::nullopt;
    bool ok = false;
    // The conversion fails beyond 64 bits, so 18446744073709551616 makes the version invalid
    // instead of wrapping round.
    const quint64 value = text.toULongLong(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

std::strong_ordering compareIdentifiers(const QString &a, const QString &b) {
    const bool aNumeric = isDigits(a);
    const bool bNumeric = isDigits(b);
    if (aNumeric && bNumeric) {
        // Longer digit strings are larger (no leading zeros), so no integer overflow can bite.
        if (a.size() != b.size())
            return a.size() <=> b.size();
        // With equal lengths, character order is also numeric order. "9" against "10" was already
        // settled above by length, 1 < 2.
        return QString::compare(a, b) <=> 0;
    }
    if (aNumeric != bNumeric)
        return aNumeric ? std::strong_ordering::less : std::strong_ordering::greater;
    // ASCII order, as the identifiers are restricted to ASCII.
    return QString::compare(a, b, Qt::CaseSensitive) <=> 0;
}

} // namespace

std::optional<SemanticVersion> SemanticVersion::parse(const QString &text) {
    QString rest = text.trimmed();
    SemanticVersion version;

    // The build part goes first because it may contain hyphens: "1.0.0+a-b" has the build "a-b"
    // and no pre-release. A second plus stays in the build text and fails the identifier check.
    const qsizetype plus = rest.indexOf(u'+');
    if (plus >= 0) {
        version.m_build = rest.mid(plus + 1).split(u'.');
        rest.truncate(plus);
        for (const QString &identifier : std::as_const(version.m_build))
            if (!isIdentifier(identifier))
                return std::nullopt;
    }
    // Only the first hyphen separates; later ones belong to the identifiers, as in "1.0.0-x-y".
    const qsizetype dash = rest.indexOf(u'-');
    if (dash >= 0) {
        version.m_preRelease = rest.mid(dash + 1).split(u'.');
        rest.truncate(dash);
        for (const QString &identifier : std::as_const(version.m_preRelease)) {
            if (!isIdentifier(identifier))
                return std::nullopt;
            // compareIdentifiers orders numbers by length, which holds only without leading zeros.
            // "0a" is allowed, as it is not all digits.
            if (isDigits(identifier) && identifier.size() > 1 && identifier.front() == u'0')
                return std::nullopt;
        }
    }
    // split keeps empty parts, so "1..2" has three fields here and is refused by numericField for
    // the empty one.
    const QStringList core = rest.split(u'.');
    if (core.size() != 3)
        return std::nullopt;
    const auto major = numericField(core[0]);
    const auto minor = numericField(core[1]);
    const auto patch = numericField(core[2]);
    if (!major || !minor || !patch)
        return std::nullopt;
    version.m_major = *major;
    version.m_minor = *minor;
    version.m_patch = *patch;
    return version;
}

QString SemanticVersion::toString() const {
    QString text =
        QString::number(m_major) + u'.' + QString::number(m_minor) + u'.' + QString::number(m_patch);
    if (!m_preRelease.isEmpty())
        text += u'-' + m_preRelease.join(u'.');
    if (!m_build.isEmpty())
        text += u'+' + m_build.join(u'.');
    return text;
}

std::strong_ordering SemanticVersion::operator<=>(const SemanticVersion &other) const {
    if (auto order = m_major <=> other.m_major; order != 0)
        return order;
    if (auto order = m_minor <=> other.m_minor; order != 0)
        return order;
    if (auto order = m_patch <=> other.m_patch; order != 0)
        return order;
    // False orders before true, so the side that has a pre-release is the smaller one; two plain
    // releases come out equal.
    if (m_preRelease.isEmpty() || other.m_preRelease.isEmpty())
        return m_preRelease.isEmpty() <=> other.m_preRelease.isEmpty();
    const qsizetype shared = std::min(m_preRelease.size(), other.m_preRelease.size());
    for (qsizetype i = 0; i < shared; ++i)
        if (auto order = compareIdentifiers(m_preRelease[i], other.m_preRelease[i]); order != 0)
            return order;
    // Reached when all shared fields are equal: "alpha" comes before "alpha.1".
    return m_preRelease.size() <=> other.m_preRelease.size();
}
