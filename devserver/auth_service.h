#pragma once

#include "request_auth.h"
#include "utils/json.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class QHttpServer;
class QUrlQuery;
struct sqlite3;

namespace mosalo::devserver {

// The stand-in's sign-in service: the subset of the Identity Toolkit REST protocol that the
// application's client speaks, with accounts kept in an SQLite file of the data folder.
// Passwords are stored only as salted Argon2id hashes and refresh tokens only as hashes; ID
// tokens are signed through RequestAuth, so every other route accepts them.
class AuthService final {
public:
    // Cost of the password hashes. The interactive limits unless the environment variable
    // MOSALO_DEVSERVER_FAST_PASSWORD_HASHING is "1", which tests and benchmarks set to stay fast.
    struct HashingLimits {
        unsigned long long opsLimit = 0;
        size_t memLimit = 0;
        [[nodiscard]] static HashingLimits fromEnvironment();
    };

    struct Reply {
        int status = 200;
        Json body;
    };

    AuthService(const QString &dataFolder, RequestAuth auth);
    ~AuthService();
    AuthService(const AuthService &) = delete;
    AuthService &operator=(const AuthService &) = delete;

    // The file the accounts live in.
    [[nodiscard]] QString databasePath() const { return databasePath_; }
    // Removes the account and revokes every token of `uid`, whereupon the other services drop
    // what they keep for it; false when there was no account (its tokens are revoked anyway).
    bool deleteAccount(const QString &uid);

    // The account operations take the request's JSON object; the routes answer a body that is
    // not one with INVALID_JSON_PAYLOAD.
    Reply signUp(const Json &request);
    Reply signInWithPassword(const Json &request);
    Reply sendOobCode(const Json &request);
    Reply update(const Json &request);
    Reply lookup(const Json &request);
    Reply deleteWithIdToken(const Json &request);
    Reply refreshToken(const QByteArray &formBody);

    // The error body of the sign-in protocol for a service error code.
    [[nodiscard]] static Reply error(const QString &code, int status = 400);

private:
    struct Account;
    [[nodiscard]] std::optional<Account> accountById(const QString &uid) const;
    [[nodiscard]] std::optional<Account> accountByEmail(const QString &email) const;
    [[nodiscard]] std::optional<Account> accountOfIdToken(
        const Json &request, Reply &failure) const;
    Json issueTokens(const Account &account);
    void revokeRefreshTokens(const QString &uid);
    [[nodiscard]] QString hashPassword(const QString &password) const;
    bool tooManyFailures(const QString &email);
    void recordFailure(const QString &email);
    void exec(const char *sql);

    RequestAuth auth_;
    HashingLimits limits_;
    QString databasePath_;
    sqlite3 *db_ = nullptr;
    // Failed sign-ins per e-mail address (milliseconds since the epoch), for throttling.
    QHash<QString, QList<qint64>> failures_;
};

// Registers the account operations under the path of the build's sign-in service address
// (MOSALO_AUTH_SERVICE_URL) and the token renewal under the path of its token service address
// (MOSALO_AUTH_TOKEN_URL), and each only there.
void addAuthRoutes(QHttpServer &http, std::shared_ptr<AuthService> service);

} // namespace mosalo::devserver
