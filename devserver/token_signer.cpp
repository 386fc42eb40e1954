/*
 * Makes and checks JWTs signed with Ed25519 through libsodium. A signer is made in openIn(),
 * because that initialises the library and supplies both halves of the key pair. sign() joins the
 * encoded header and claims with a dot and signs that text; verify() checks the signature over the
 * same two parts as received, and only then decodes them and looks at the claims.
 */
#include "token_signer.h"

#include "utils/json.h"

#include <sodium.h>

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <stdexcept>
#include <string_view>

namespace mosalo::devserver {

namespace {

constexpr auto kEncoding = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;
const char *const kKeyFileName = "auth-signing-key";

QByteArray encodePart(const Json &json)
{
    return QByteArray::fromStdString(json.dump()).toBase64(kEncoding);
}

std::optional<QByteArray> decodePart(const QByteArray &part)
{
    // The abort flag turns a character outside the alphabet into nullopt; without it Qt would skip
    // the character and decode the rest.
    auto decoded
        = QByteArray::fromBase64Encoding(part, kEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return decoded.decoded;
}

} // namespace

TokenSigner::TokenSigner(QByteArray publicKey, QByteArray secretKey)
    : publicKey_(std::move(publicKey))
    , secretKey_(std::move(secretKey))
{
}

std::shared_ptr<TokenSigner> TokenSigner::openIn(const QString &dataFolder)
{
    // sodium_init() returns 1 when it has already run, so only a negative result is a failure.
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium could not be initialised");
    QDir().mkpath(dataFolder);
    const QString path = QDir(dataFolder).filePath(QString::fromLatin1(kKeyFileName));
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly)) {
        const QByteArray secret = existing.readAll();
        // The secret key alone is stored, as libsodium's form of it contains the public key. A
        // file of another length is not used and a new pair replaces it; tokens signed with an
        // earlier key then no longer verify.
        if (secret.size() == crypto_sign_SECRETKEYBYTES) {
            QByteArray publicKey(crypto_sign_PUBLICKEYBYTES, '\0');
            crypto_sign_ed25519_sk_to_pk(reinterpret_cast<unsigned char *>(publicKey.data()),
                reinterpret_cast<const unsigned char *>(secret.data()));
            return std::shared_ptr<TokenSigner>(new TokenSigner(publicKey, secret));
        }
    }
    QByteArray publicKey(crypto_sign_PUBLICKEYBYTES, '\0');
    QByteArray secretKey(crypto_sign_SECRETKEYBYTES, '\0');
    crypto_sign_keypair(reinterpret_cast<unsigned char *>(publicKey.data()),
        reinterpret_cast<unsigned char *>(secretKey.data()));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("Cannot write the signing key to " + path.toStdString());
    // Set before the secret is written; commit() then puts the finished file in place and also
    // reports a write that failed earlier.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(secretKey);
    if (!file.commit())
        throw std::runtime_error("Cannot write the signing key to " + path.toStdString());
    return std::shared_ptr<TokenSigner>(new TokenSigner(publicKey, secretKey));
}

QString TokenSigner::sign(const Json &claims) const
{
    const QByteArray signingInput
        = encodePart(Json { { "alg", "EdDSA" }, { "typ", "JWT" } }) + '.' + encodePart(claims);
    QByteArray signature(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char *>(signature.data()),
        nullptr,
        reinterpret_cast<const unsigned char *>(signingInput.constData()),
        static_cast<unsigned long long>(signingInput.size()),
        reinterpret_cast<const unsigned char *>(secretKey_.constData()));
    return QString::fromLatin1(signingInput + '.' + signature.toBase64(kEncoding));
}

std::optional<Json> TokenSigner::verify(const QString &token, qint64 nowSecs) const
{
    const QByteArray text = token.toLatin1();
    const QList<QByteArray> parts = text.split('.');
    if (parts.size() != 3)
        return std::nullopt;
    const auto signature = decodePart(parts[2]);
    // libsodium reads crypto_sign_BYTES bytes from the pointer without knowing the real length, so
    // a shorter signature has to be refused first.
    if (!signature || signature->size() != crypto_sign_BYTES)
        return std::nullopt;
    const QByteArray signingInput = parts[0] + '.' + parts[1];
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(signature->constData()),
            reinterpret_cast<const unsigned char *>(signingInput.constData()),
            static_cast<unsigned long long>(signingInput.size()),
            reinterpret_cast<const unsigned char *>(publicKey_.constData()))
        != 0)
        return std::nullopt;
    const auto header = decodePart(parts[0]);
    const auto payload = decodePart(parts[1]);
    if (!header || !payload)
        return std::nullopt;
    const Json headerJson = parseJsonOrDiscarded(*header);
    if (!headerJson.is_object() || headerJson.value("alg", std::string()) != "EdDSA")
        return std::nullopt;
    Json claims = parseJsonOrDiscarded(*payload);
    if (!claims.is_object() || !claims.contains("sub") || !claims["sub"].is_string())
        return std::nullopt;
    // A token without "exp" does not expire here. With an "exp" of 1000 it passes at nowSecs 999
    // and is refused at 1000; one written as 1000.5 or as a text is refused too.
    if (const auto exp = claims.find("exp"); exp != claims.end()) {
        if (!exp->is_number_integer() || exp->get<qint64>() <= nowSecs)
            return std::nullopt;
    }
    return claims;
}

} // namespace mosalo::devserver
