#pragma once

#include <QString>

#include <memory>
#include <optional>
#include <variant>

class QHttpServerRequest;

namespace mosalo::devserver {
class TokenRevocations;
class TokenSigner;

// What a valid ID token says.
struct TokenClaims {
    QString uid;
    qint64 issuedAtSecs = 0;
    // Absent for tokenFor's tokens, which do not expire.
    std::optional<qint64> expiresAtSecs;
    std::optional<QString> email;
};

// Why a token proves no account.
enum class TokenRefusal {
    // Not signed with the stand-in's key, malformed or expired.
    invalid,
    // Issued before the account's last password change.
    revoked,
    // Its account has been deleted.
    accountDeleted,
};

// Says which account a request to the stand-in speaks for. Every route that serves one account's
// data asks it first, so this is the one place where a token is checked. It accepts the tokens
// signed with the stand-in's key (the sign-in service's ID tokens and tokenFor's), as long as
// their signature holds, they have not expired, their account has not been deleted and they
// were not issued before the account's last password change.
class RequestAuth {
public:
    // The signing key and the revocations live in `dataFolder`.
    explicit RequestAuth(const QString &dataFolder);

    // The account a bearer token proves, or absent when it proves none.
    [[nodiscard]] std::optional<QString> userIdForToken(const QString &token) const;
    // The account of the request's "authorization" header ("Bearer <token>" or "Token <token>").
    [[nodiscard]] std::optional<QString> userIdOf(const QHttpServerRequest &request) const;
    // The claims of the request's token, when it proves an account.
    [[nodiscard]] std::optional<TokenClaims> claimsOf(const QHttpServerRequest &request) const;
    // A token this stand-in accepts for `uid`, for tests and tools: signed like the sign-in
    // service's ID tokens but without "exp", so it does not run out during a test and routes
    // that read a token's expiry use their own lifetime for it.
    [[nodiscard]] QString tokenFor(const QString &uid) const;

    // ID tokens live this long.
    static constexpr qint64 kTokenLifetimeSecs = 3600;
    // A signed ID token for `uid` issued at `issuedAtSecs` (seconds since the epoch) that
    // expires kTokenLifetimeSecs later, with the e-mail claim when one is given.
    [[nodiscard]] QString tokenFor(const QString &uid,
        qint64 issuedAtSecs,
        const std::optional<QString> &email = std::nullopt) const;
    // The full claims of a valid token.
    [[nodiscard]] std::optional<TokenClaims> claimsOf(const QString &token) const;
    // The claims of a valid token, or why it is refused.
    [[nodiscard]] std::variant<TokenClaims, TokenRefusal> checkToken(const QString &token) const;
    // Why a token of `uid` issued at `issuedAtSecs` no longer counts, or absent while it does;
    // for holders of a token checked earlier, such as an open download stream.
    [[nodiscard]] std::optional<TokenRefusal> revocationOf(
        const QString &uid, qint64 issuedAtSecs) const;
    // Shared by every copy of this object: the sign-in service records password changes and
    // deletions there, and the routes learn from its signals.
    [[nodiscard]] TokenRevocations &revocations() const { return *revocations_; }

private:
    std::shared_ptr<TokenSigner> signer_;
    std::shared_ptr<TokenRevocations> revocations_;
};

} // namespace mosalo::devserver
