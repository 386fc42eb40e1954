/*
 * Turns a bearer token into its account's claims or a reason for refusal, and signs new tokens
 * with the same signer. A request's header is first reduced to the bare token; checkToken then has
 * the signer verify it and compares its issue time with the account's revocation record. The
 * methods that return an optional build on that check and drop the reason. Signer and revocations
 * are held by shared pointers, so copies of the object work on the same records.
 */
#include "request_auth.h"

#include "token_revocations.h"
#include "token_signer.h"
#include "utils/json.h"

#include <QDateTime>
#include <QHttpServerRequest>
#include <QRegularExpression>

namespace mosalo::devserver {

namespace {
// Holds no "exp"; the tokenFor overload that takes an issue time adds it. checkToken reads the
// account from "sub".
Json baseClaims(const QString &uid, qint64 issuedAtSecs)
{
    return { { "iss", "mosalo-devserver" },
        { "aud", "mosalo-local" },
        { "sub", uid.toStdString() },
        { "user_id", uid.toStdString() },
        { "iat", issuedAtSecs } };
}
} // namespace

RequestAuth::RequestAuth(const QString &dataFolder)
    : signer_(TokenSigner::openIn(dataFolder))
    , revocations_(std::make_shared<TokenRevocations>(dataFolder))
{
}

std::optional<TokenClaims> RequestAuth::claimsOf(const QString &token) const
{
    auto checked = checkToken(token);
    if (auto *claims = std::get_if<TokenClaims>(&checked))
        return std::move(*claims);
    return std::nullopt;
}

std::variant<TokenClaims, TokenRefusal> RequestAuth::checkToken(const QString &token) const
{
    const auto claims = signer_->verify(token, QDateTime::currentSecsSinceEpoch());
    if (!claims)
        return TokenRefusal::invalid;
    TokenClaims result;
    result.uid = QString::fromStdString((*claims)["sub"].get<std::string>());
    if (const auto exp = claims->find("exp"); exp != claims->end())
        result.expiresAtSecs = exp->get<qint64>();
    // Without an integer "iat" the issue time stays 0, so any revocation record with a later
    // validSinceSecs refuses the token.
    if (const auto iat = claims->find("iat"); iat != claims->end() && iat->is_number_integer())
        result.issuedAtSecs = iat->get<qint64>();
    if (const auto email = claims->find("email"); email != claims->end() && email->is_string())
        result.email = QString::fromStdString(email->get<std::string>());
    if (result.uid.isEmpty())
        return TokenRefusal::invalid;
    if (const auto refusal = revocationOf(result.uid, result.issuedAtSecs))
        return *refusal;
    return result;
}

// Deletion is tested before the time, so even a token issued after the deletion is refused. With
// validSinceSecs 100, a token issued at 99 is revoked and one issued at 100 passes.
std::optional<TokenRefusal> RequestAuth::revocationOf(const QString &uid, qint64 issuedAtSecs) const
{
    const auto entry = revocations_->entryFor(uid);
    if (!entry)
        return std::nullopt;
    if (entry->isAccountDeleted)
        return TokenRefusal::accountDeleted;
    // Whole seconds, as in the token: one issued in the second of the change still counts.
    if (issuedAtSecs < entry->validSinceSecs)
        return TokenRefusal::revoked;
    return std::nullopt;
}

std::optional<QString> RequestAuth::userIdForToken(const QString &token) const
{
    if (const auto claims = claimsOf(token))
        return claims->uid;
    return std::nullopt;
}

std::optional<QString> RequestAuth::userIdOf(const QHttpServerRequest &request) const
{
    if (const auto claims = claimsOf(request))
        return claims->uid;
    return std::nullopt;
}

std::optional<TokenClaims> RequestAuth::claimsOf(const QHttpServerRequest &request) const
{
    // The scheme is case-sensitive and followed by exactly one space: "Bearer abc" yields "abc",
    // while "bearer abc" or a missing header proves no account.
    static const QRegularExpression headerPattern(QStringLiteral("^(?:Token|Bearer) (\\S+)$"));
    const QString header = QString::fromUtf8(request.value("authorization"));
    const auto match = headerPattern.match(header);
    if (!match.hasMatch())
        return std::nullopt;
    return claimsOf(match.captured(1));
}

QString RequestAuth::tokenFor(const QString &uid) const
{
    return signer_->sign(baseClaims(uid, QDateTime::currentSecsSinceEpoch()));
}

QString RequestAuth::tokenFor(
    const QString &uid, qint64 issuedAtSecs, const std::optional<QString> &email) const
{
    Json claims = baseClaims(uid, issuedAtSecs);
    // Issued at 1000, the token expires at 4600.
    claims["exp"] = issuedAtSecs + kTokenLifetimeSecs;
    if (email)
        claims["email"] = email->toStdString();
    return signer_->sign(claims);
}

} // namespace mosalo::devserver
