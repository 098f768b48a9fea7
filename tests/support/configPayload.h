#pragma once

#include <QByteArray>

// Builds encrypted configuration payloads the way the backend does (AES-256-GCM, Base64 of
// nonce ‖ ciphertext ‖ tag), for tests that need exact or broken payloads.
namespace ConfigPayload {

// `nonce` empty: a random one.
QByteArray sealRaw(const QByteArray &key, const QByteArray &plaintext, const QByteArray &nonce = {});
inline QByteArray seal(const QByteArray &key, const QByteArray &plaintext, const QByteArray &nonce = {}) {
    return sealRaw(key, plaintext, nonce).toBase64();
}

} // namespace ConfigPayload
