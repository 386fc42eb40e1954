/*
 * Checks a detached Ed25519 signature over a release, given as a file or as bytes in memory. Both
 * entry points first decode the two base64 texts, so a malformed key or signature is answered
 * before the file is opened. What decodes goes to one libsodium call, whose outcome becomes valid
 * or mismatch. The file variant has a step in between: it maps the file, or reads it whole when
 * mapping fails, and answers unreadable when opening or reading fails.
 */
#include "release_signature.h"

#include "utils/logger.h"

#include <sodium.h>

#include <QFile>

#include <optional>
#include <variant>

namespace mosalo {

namespace {

// Base64 text of exactly `size` bytes (surrounding white space ignored), or none.
std::optional<QByteArray> decodedOfSize(const QString &base64, qsizetype size)
{
    const QByteArray text = base64.trimmed().toLatin1();
    if (text.isEmpty())
        return std::nullopt;
    // The abort option makes a stray character fail the decoding; by default Qt skips it, and the
    // rest could still have the right size. The size test matters because libsodium gets bare
    // pointers and reads 32 key bytes and 64 signature bytes without being told a length.
    auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != size)
        return std::nullopt;
    return std::move(decoded.decoded);
}

struct DecodedPair {
    QByteArray key;
    QByteArray signature;
};

// The key and signature, or the reason they cannot be used.
std::variant<DecodedPair, ReleaseSignatureCheck> decode(
    const QString &signatureBase64, const QString &publicKeyBase64)
{
    // The key is decoded first, so when both texts are malformed the answer is badKey.
    const std::optional<QByteArray> key
        = decodedOfSize(publicKeyBase64, crypto_sign_ed25519_PUBLICKEYBYTES);
    if (!key)
        return ReleaseSignatureCheck::badKey;
    const std::optional<QByteArray> signature
        = decodedOfSize(signatureBase64, crypto_sign_ed25519_BYTES);
    if (!signature)
        return ReleaseSignatureCheck::badSignature;
    return DecodedPair { *key, *signature };
}

ReleaseSignatureCheck verify(const DecodedPair &pair, const uchar *data, qint64 size)
{
    // Runs once per process, at the first verification. sodium_init() returns 1 when the library
    // was already initialized, hence >= 0. A failure is remembered as well, so each later check
    // answers mismatch.
    static const bool sodiumReady = sodium_init() >= 0;
    if (!sodiumReady) {
        logger().e("The signature library could not start; the release is refused");
        return ReleaseSignatureCheck::mismatch;
    }
    // An empty file still has a valid address to hand over.
    static const uchar nothing = 0;
    const int result = crypto_sign_ed25519_verify_detached(
        reinterpret_cast<const unsigned char *>(pair.signature.constData()),
        size > 0 ? data : &nothing,
        static_cast<unsigned long long>(size),
        reinterpret_cast<const unsigned char *>(pair.key.constData()));
    return result == 0 ? ReleaseSignatureCheck::valid : ReleaseSignatureCheck::mismatch;
}

} // namespace

ReleaseSignatureCheck checkReleaseSignature(
    const QString &filePath, const QString &signatureBase64, const QString &publicKeyBase64)
{
    const auto decoded = decode(signatureBase64, publicKeyBase64);
    if (const auto *refusal = std::get_if<ReleaseSignatureCheck>(&decoded))
        return *refusal;
    const DecodedPair &pair = std::get<DecodedPair>(decoded);

    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        logger().w(QStringLiteral("Release file %1 could not be read: %2")
                       .arg(filePath, file.errorString()));
        return ReleaseSignatureCheck::unreadable;
    }
    const qint64 size = file.size();
    if (size == 0)
        return verify(pair, nullptr, 0);
    // Mapped read-only: a large archive is checked without a copy in memory.
    if (uchar *mapped = file.map(0, size)) {
        // The result is taken before unmapping, since verify() reads through the mapped pointer.
        const ReleaseSignatureCheck check = verify(pair, mapped, size);
        file.unmap(mapped);
        return check;
    }
    // A file that cannot be mapped (a pipe, a special file system) is read instead.
    const QByteArray data = file.readAll();
    // readAll() returns whatever it got, even after a failure, so only error() tells a broken read
    // from a complete one.
    if (file.error() != QFileDevice::NoError) {
        logger().w(QStringLiteral("Release file %1 could not be read: %2")
                       .arg(filePath, file.errorString()));
        return ReleaseSignatureCheck::unreadable;
    }
    return verify(pair, reinterpret_cast<const uchar *>(data.constData()), data.size());
}

ReleaseSignatureCheck checkReleaseSignature(
    const QByteArray &data, const QString &signatureBase64, const QString &publicKeyBase64)
{
    const auto decoded = decode(signatureBase64, publicKeyBase64);
    if (const auto *refusal = std::get_if<ReleaseSignatureCheck>(&decoded))
        return *refusal;
    // An empty array is verified as an empty message, and unreadable cannot occur here.
    return verify(std::get<DecodedPair>(decoded),
        reinterpret_cast<const uchar *>(data.constData()),
        data.size());
}

} // namespace mosalo
