#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

// The check that stands between a downloaded installer and running it. The publisher signs each
// installer with an Ed25519 key; the detached signature (the 64 raw signature bytes) is published
// next to the installer at the installer's address with ".sig" appended. The client holds only
// the publisher's public key (PEM, SubjectPublicKeyInfo) from its deployment settings.
namespace InstallerSignature {

inline constexpr qsizetype signatureSize = 64;

// True only when `signature` is a valid Ed25519 signature of `installer` under `publicKeyPem`.
// A missing or malformed key, a key of another type or a signature of the wrong size all give
// false, with the reason in `error`.
bool verify(const QByteArray &installer, const QByteArray &signature, const QByteArray &publicKeyPem,
            QString *error = nullptr);

// The address of an installer's detached signature.
QUrl signatureUrl(const QUrl &installerUrl);

} // namespace InstallerSignature
