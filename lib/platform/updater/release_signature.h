#pragma once

#include <QByteArray>
#include <QString>

namespace mosalo {

enum class ReleaseSignatureCheck {
    valid,
    // The public key is not base64 of 32 bytes.
    badKey,
    // The signature is missing or not base64 of 64 bytes.
    badSignature,
    // Well-formed, but the file is not what the key's owner signed.
    mismatch,
    // The file cannot be read.
    unreadable,
};

// Checks the detached Ed25519 signature of the whole file, byte for byte. Reads the file, so
// call it off the UI thread for a large one.
[[nodiscard]] ReleaseSignatureCheck checkReleaseSignature(
    const QString &filePath, const QString &signatureBase64, const QString &publicKeyBase64);

// The same check over bytes in memory.
[[nodiscard]] ReleaseSignatureCheck checkReleaseSignature(
    const QByteArray &data, const QString &signatureBase64, const QString &publicKeyBase64);

} // namespace mosalo
