#pragma once

#include <QString>
#include <QStringList>

#include <compare>
#include <optional>

// A semantic version (major.minor.patch with optional "-pre.release" and "+build"), compared by
// precedence: numbers numerically (1.4.2 < 1.4.10), a pre-release below its release, pre-release
// identifiers field by field (numeric ones numerically and below alphanumeric ones, a shorter
// list first when all shared fields are equal); build metadata does not take part.
class SemanticVersion {
public:
    // Absent for anything that is not a complete semantic version ("1.4", "v1.4.2", "01.2.3").
    static std::optional<SemanticVersion> parse(const QString &text);

    quint64 major() const { return m_major; }
    quint64 minor() const { return m_minor; }
    quint64 patch() const { return m_patch; }
    const QStringList &preRelease() const { return m_preRelease; }
    const QStringList &build() const { return m_build; }
    bool isPreRelease() const { return !m_preRelease.isEmpty(); }

    QString toString() const;

    std::strong_ordering operator<=>(const SemanticVersion &other) const;
    // Equal precedence; two versions that differ only in build metadata are equal.
    bool operator==(const SemanticVersion &other) const { return (*this <=> other) == 0; }

private:
    quint64 m_major = 0;
    quint64 m_minor = 0;
    quint64 m_patch = 0;
    QStringList m_preRelease;
    QStringList m_build;
};
