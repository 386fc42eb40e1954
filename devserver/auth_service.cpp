/*
 * Answers sign-up, sign-in, password change, lookup, deletion and token renewal from three SQLite
 * tables: accounts, refresh tokens and reset codes. A route checks for a key parameter, parses the
 * body and calls one AuthService method, whose status and JSON become the HTTP response. Refusals
 * travel as such replies, while a failing SQL statement or password hash throws
 * std::runtime_error. Methods that take an ID token resolve it through accountOfIdToken, and
 * sign-up, sign-in and update end by issuing a new token pair. E-mail addresses are lower-cased
 * before they are stored or looked up; failed sign-ins are counted in memory only, so a restart
 * forgets them.
 */
#include "auth_service.h"
#include "json_response.h"
#include "token_revocations.h"

#include "build_settings.h"
#include "utils/json.h"

#include <sodium.h>
#include <sqlite3.h>

#include <QDateTime>
#include <QDir>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

#include <array>
#include <stdexcept>
#include <string_view>
#include <variant>

namespace mosalo::devserver {

namespace {

// Compared with QString::size(), which counts UTF-16 units: a character outside the basic plane
// counts as two. The WEAK_PASSWORD messages spell the number out and must change with it.
constexpr int kMinPasswordLength = 6;
// With ten failures inside the window, the eleventh try is refused.
constexpr int kMaxFailures = 10;
// Ten minutes in milliseconds, 600000, the unit of nowMs().
constexpr qint64 kFailureWindowMs = 10 * 60 * 1000;

// One prepared statement; every value is bound, never spliced into the SQL.
class AccountStatement final {
public:
    AccountStatement(sqlite3 *db, const char *sql)
    {
        // The length -1 makes SQLite read up to the terminating zero. On an error it leaves the
        // statement null, so nothing is left to finalize when the constructor throws and the
        // destructor does not run.
        if (sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("Auth store: ") + sqlite3_errmsg(db));
    }
    // The statements are locals of the service's methods, so they are finalized before the
    // destructor closes the connection; sqlite3_close refuses to close one that still has
    // statements.
    ~AccountStatement() { sqlite3_finalize(statement_); }
    // A copy would finalize the same handle twice.
    AccountStatement(const AccountStatement &) = delete;
    AccountStatement &operator=(const AccountStatement &) = delete;

    // Parameter indexes start at 1, while the column indexes of the readers below start at 0.
    AccountStatement &bind(int index, const QString &value)
    {
        const QByteArray utf8 = value.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes at once; utf8 is gone when this method
        // returns, long before step() runs.
        sqlite3_bind_text(
            statement_, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
        return *this;
    }
    AccountStatement &bind(int index, qint64 value)
    {
        sqlite3_bind_int64(statement_, index, value);
        return *this;
    }
    AccountStatement &bindNull(int index)
    {
        sqlite3_bind_null(statement_, index);
        return *this;
    }
    // True means a row is ready to be read, false that the statement has finished. An INSERT,
    // UPDATE or DELETE takes effect only here and returns false.
    bool step()
    {
        const int result = sqlite3_step(statement_);
        if (result == SQLITE_ROW)
            return true;
        if (result == SQLITE_DONE)
            return false;
        // Broken constraints end here as well, such as a second account with the same e-mail.
        throw std::runtime_error(
            std::string("Auth store: ") + sqlite3_errmsg(sqlite3_db_handle(statement_)));
    }
    // A NULL column reads as a null QString; where NULL and empty text must be told apart, use
    // isNull().
    [[nodiscard]] QString text(int column) const
    {
        const auto *value = sqlite3_column_text(statement_, column);
        return value ? QString::fromUtf8(reinterpret_cast<const char *>(value)) : QString();
    }
    // Ask this before text() on the same column, because SQLite leaves the type undefined once a
    // value has been converted.
    [[nodiscard]] bool isNull(int column) const
    {
        return sqlite3_column_type(statement_, column) == SQLITE_NULL;
    }
    [[nodiscard]] qint64 integer(int column) const
    {
        return sqlite3_column_int64(statement_, column);
    }

private:
    sqlite3_stmt *statement_ = nullptr;
};

// Each byte becomes two hex digits, so 14 bytes give a text of 28 characters.
QString randomHex(size_t bytes)
{
    QByteArray buffer(static_cast<qsizetype>(bytes), '\0');
    randombytes_buf(buffer.data(), bytes);
    return QString::fromLatin1(buffer.toHex());
}

// An unsalted hash, so the same token gives the same 64 hex digits each time and its row can be
// found by primary key. Passwords need hashPassword instead, since they are not random like the
// tokens.
QString tokenHash(const QString &token)
{
    std::array<unsigned char, crypto_generichash_BYTES> digest {};
    const QByteArray utf8 = token.toUtf8();
    crypto_generichash(digest.data(),
        digest.size(),
        reinterpret_cast<const unsigned char *>(utf8.constData()),
        static_cast<unsigned long long>(utf8.size()),
        nullptr,
        0);
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(digest.data()), digest.size()).toHex());
}

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// The request's JSON object, absent when the body is not one.
std::optional<Json> jsonObject(const QByteArray &body)
{
    // An array or a bare value such as 5 is refused too, so the operations can rely on having an
    // object.
    Json parsed = parseJsonOrDiscarded(body);
    if (!parsed.is_object())
        return std::nullopt;
    return parsed;
}

// A text field of the request; absent when missing, empty or not a text.
std::optional<QString> textField(const Json &request, const char *key)
{
    const auto found = request.find(key);
    // The order matters: the end iterator must not be dereferenced, and get<std::string>() throws
    // on a value of another type.
    if (found == request.end() || !found->is_string() || found->get<std::string>().empty())
        return std::nullopt;
    return QString::fromStdString(found->get<std::string>());
}

bool isEmailAddress(const QString &email)
{
    static const QRegularExpression pattern(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    return pattern.match(email).hasMatch();
}

QHttpServerResponse toResponse(const AuthService::Reply &reply)
{
    return jsonResponse(reply.body, static_cast<QHttpServerResponse::StatusCode>(reply.status));
}

// Only the presence of the parameter counts; its value is not compared with anything.
bool hasApiKey(const QHttpServerRequest &request)
{
    return !QUrlQuery(request.url()).queryItemValue(QStringLiteral("key")).isEmpty();
}

AuthService::Reply missingApiKey()
{
    return AuthService::error(QStringLiteral("API key not valid. Please pass a valid API key."));
}

// The service's error code for a refused ID token, as the real service answers.
QString refusalCode(TokenRefusal refusal)
{
    // Without a default branch the compiler can warn when TokenRefusal gains a value that has no
    // code here.
    switch (refusal) {
    case TokenRefusal::revoked:
        return QStringLiteral("TOKEN_EXPIRED");
    case TokenRefusal::accountDeleted:
        return QStringLiteral("USER_NOT_FOUND");
    case TokenRefusal::invalid:
        break;
    }
    return QStringLiteral("INVALID_ID_TOKEN");
}

} // namespace

// accountById fills this struct by position, so the order of the fields must stay that of
// kAccountColumns.
struct AuthService::Account {
    QString uid;
    // Absent for an anonymous account, which also has an empty passwordHash.
    std::optional<QString> email;
    QString passwordHash;
    qint64 createdAtMs = 0;
    qint64 lastLoginAtMs = 0;
    qint64 passwordUpdatedAtMs = 0;
    // In seconds, unlike the three moments above, because the issue times of ID tokens are counted
    // in seconds as well.
    qint64 validSinceSecs = 0;
    bool disabled = false;
};

AuthService::HashingLimits AuthService::HashingLimits::fromEnvironment()
{
    if (qEnvironmentVariable("MOSALO_DEVSERVER_FAST_PASSWORD_HASHING") == QLatin1String("1"))
        return { crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN };
    return { crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE };
}

AuthService::AuthService(const QString &dataFolder, RequestAuth auth)
    : auth_(std::move(auth))
    , limits_(HashingLimits::fromEnvironment())
    , databasePath_(QDir(dataFolder).filePath(QStringLiteral("auth.sqlite")))
{
    // A return of 1 means that the library was already initialised, so only a negative value is a
    // failure. This must come before the first random number or hash.
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium could not be initialised");
    // SQLite creates a missing file but not a missing folder, so the folder has to exist first.
    QDir().mkpath(dataFolder);
    if (sqlite3_open(databasePath_.toUtf8().constData(), &db_) != SQLITE_OK)
        throw std::runtime_error("Cannot open the auth store " + databasePath_.toStdString());
    // The write-ahead log lets other connections read while one writes; it keeps side files next
    // to the database.
    exec("PRAGMA journal_mode=WAL");
    // UNIQUE still admits many anonymous accounts, because SQLite treats NULLs as distinct from
    // each other.
    exec("CREATE TABLE IF NOT EXISTS accounts ("
         " uid TEXT PRIMARY KEY, email TEXT UNIQUE, password_hash TEXT,"
         " created_at INTEGER NOT NULL, last_login_at INTEGER NOT NULL,"
         " password_updated_at INTEGER NOT NULL, valid_since INTEGER NOT NULL,"
         " disabled INTEGER NOT NULL DEFAULT 0)");
    // The uid is no foreign key, so the rows can outlive their account, which deleteAccount relies
    // on.
    exec("CREATE TABLE IF NOT EXISTS refresh_tokens ("
         " token_hash TEXT PRIMARY KEY, uid TEXT NOT NULL, created_at INTEGER NOT NULL)");
    // Codes belong to an address, not to a uid, hence the separate DELETE by e-mail in
    // deleteAccount.
    exec("CREATE TABLE IF NOT EXISTS oob_codes ("
         " code TEXT PRIMARY KEY, email TEXT NOT NULL, request_type TEXT NOT NULL,"
         " created_at INTEGER NOT NULL)");
}

AuthService::~AuthService()
{
    sqlite3_close(db_);
}

void AuthService::exec(const char *sql)
{
    char *message = nullptr;
    // For statements without parameters or wanted rows. SQLite allocates the message, so it is
    // copied before it is freed and the throw comes last.
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string text = message ? message : "unknown error";
        sqlite3_free(message);
        throw std::runtime_error("Auth store: " + text);
    }
}

AuthService::Reply AuthService::error(const QString &code, int status)
{
    // The status appears twice, as the HTTP status and inside the body: MISSING_EMAIL gives status
    // 400 and an "error" object with code 400 and that message.
    const std::string message = code.toStdString();
    return { status,
        { { "error",
            { { "code", status },
                { "message", message },
                { "errors",
                    Json::array({ { { "message", message },
                        { "domain", "global" },
                        { "reason", "invalid" } } }) } } } } };
}

namespace {
// accountById reads these columns by number, 0 for uid up to 7 for disabled; a new column belongs
// at the end, here and in Account.
const char *const kAccountColumns = "uid, email, password_hash, created_at, last_login_at,"
                                    " password_updated_at, valid_since, disabled";
} // namespace

std::optional<AuthService::Account> AuthService::accountById(const QString &uid) const
{
    // The temporary string lives until the end of this full expression, by which time the
    // statement has been prepared from it.
    AccountStatement query(
        db_, (std::string("SELECT ") + kAccountColumns + " FROM accounts WHERE uid = ?").c_str());
    query.bind(1, uid);
    if (!query.step())
        return std::nullopt;
    // A NULL e-mail becomes an absent optional rather than an empty text, so testing account.email
    // tells whether there is an address.
    Account account { query.text(0),
        query.isNull(1) ? std::nullopt : std::optional<QString>(query.text(1)),
        query.text(2),
        query.integer(3),
        query.integer(4),
        query.integer(5),
        query.integer(6),
        query.integer(7) != 0 };
    return account;
}

std::optional<AuthService::Account> AuthService::accountByEmail(const QString &email) const
{
    AccountStatement query(db_, "SELECT uid FROM accounts WHERE email = ?");
    query.bind(1, email.toLower());
    if (!query.step())
        return std::nullopt;
    return accountById(query.text(0));
}

// Whenever the result is empty, failure holds the reply to send; otherwise it is left untouched.
// Callers return it as it is.
std::optional<AuthService::Account> AuthService::accountOfIdToken(
    const Json &request, Reply &failure) const
{
    const auto token = textField(request, "idToken");
    if (!token) {
        failure = error(QStringLiteral("MISSING_ID_TOKEN"));
        return std::nullopt;
    }
    const auto checked = auth_.checkToken(*token);
    // The refusal is handled first, because std::get below throws if the variant does not hold
    // claims.
    if (const auto *refusal = std::get_if<TokenRefusal>(&checked)) {
        failure = error(refusalCode(*refusal));
        return std::nullopt;
    }
    auto account = accountById(std::get<TokenClaims>(checked).uid);
    // A valid token is not enough: tokens can also be signed for a uid that has no row here.
    if (!account) {
        failure = error(QStringLiteral("USER_NOT_FOUND"));
        return std::nullopt;
    }
    if (account->disabled) {
        failure = error(QStringLiteral("USER_DISABLED"));
        return std::nullopt;
    }
    return account;
}

QString AuthService::hashPassword(const QString &password) const
{
    const QByteArray utf8 = password.toUtf8();
    // The text holds the algorithm, salt and cost limits beside the hash and ends in a zero.
    // Verifying therefore needs nothing else, and hashes made under other limits keep working.
    std::array<char, crypto_pwhash_STRBYTES> hashed {};
    if (crypto_pwhash_str(hashed.data(),
            utf8.constData(),
            static_cast<unsigned long long>(utf8.size()),
            limits_.opsLimit,
            limits_.memLimit)
        != 0)
        throw std::runtime_error("Out of memory while hashing a password");
    return QString::fromLatin1(hashed.data());
}

// Adds a new refresh token row on each call, so an account can have several sessions at once. The
// plain token exists only in the returned JSON; the table gets its hash.
Json AuthService::issueTokens(const Account &account)
{
    const QString refresh = randomHex(32);
    AccountStatement insert(
        db_, "INSERT INTO refresh_tokens (token_hash, uid, created_at) VALUES (?, ?, ?)");
    insert.bind(1, tokenHash(refresh)).bind(2, account.uid).bind(3, nowMs());
    insert.step();
    const QString idToken
        = auth_.tokenFor(account.uid, QDateTime::currentSecsSinceEpoch(), account.email);
    // The lifetime is sent as text, not as a number.
    return { { "idToken", idToken.toStdString() },
        { "refreshToken", refresh.toStdString() },
        { "expiresIn", std::to_string(RequestAuth::kTokenLifetimeSecs) } };
}

// Where a new pair is issued too, this has to run first, or it would delete the new token as well.
void AuthService::revokeRefreshTokens(const QString &uid)
{
    AccountStatement remove(db_, "DELETE FROM refresh_tokens WHERE uid = ?");
    remove.bind(1, uid);
    remove.step();
}

bool AuthService::tooManyFailures(const QString &email)
{
    // Creates an empty entry for an unseen address. The argument must be the lower-cased address,
    // as in recordFailure and deleteAccount.
    auto &times = failures_[email];
    const qint64 since = nowMs() - kFailureWindowMs;
    // Expired entries are dropped on each check, which keeps the list short. The comparison is
    // strict: a failure exactly 600000 ms old still counts, one of 600001 ms does not.
    times.removeIf([since](qint64 time) { return time < since; });
    return times.size() >= kMaxFailures;
}

void AuthService::recordFailure(const QString &email)
{
    failures_[email].append(nowMs());
}

bool AuthService::deleteAccount(const QString &uid)
{
    // Read before the row goes, because the reset codes and failure counts are found by its
    // e-mail.
    const auto account = accountById(uid);
    if (account && account->email) {
        AccountStatement codes(db_, "DELETE FROM oob_codes WHERE email = ?");
        codes.bind(1, *account->email);
        codes.step();
        failures_.remove(*account->email);
    }
    // The refresh tokens stay, so that renewing one answers USER_NOT_FOUND as the real service
    // does for a deleted user; they are stored only as hashes and can never issue a token again.
    AccountStatement remove(db_, "DELETE FROM accounts WHERE uid = ?");
    remove.bind(1, uid);
    remove.step();
    // sqlite3_changes reports on the latest INSERT, UPDATE or DELETE of the connection, so it must
    // be read before another one runs.
    const bool existed = sqlite3_changes(db_) > 0;
    // Also for an account this service never had (tokenFor's): its tokens stop here too, and
    // the other services drop what they keep for it.
    auth_.revocations().revokeForDeletedAccount(uid);
    return existed;
}

AuthService::Reply AuthService::signUp(const Json &request)
{
    const auto email = textField(request, "email");
    const auto password = textField(request, "password");
    Account account;
    // 28 hex digits.
    account.uid = randomHex(14);
    account.createdAtMs = account.lastLoginAtMs = account.passwordUpdatedAtMs = nowMs();
    account.validSinceSecs = QDateTime::currentSecsSinceEpoch();
    // Neither e-mail nor password: an anonymous (guest) account.
    if (email || password) {
        if (!email)
            return error(QStringLiteral("MISSING_EMAIL"));
        if (!isEmailAddress(*email))
            return error(QStringLiteral("INVALID_EMAIL"));
        if (!password)
            return error(QStringLiteral("MISSING_PASSWORD"));
        if (password->size() < kMinPasswordLength)
            return error(
                QStringLiteral("WEAK_PASSWORD : Password should be at least 6 characters"));
        // Without this check the UNIQUE column would make the insert throw instead of giving the
        // client an EMAIL_EXISTS reply.
        if (accountByEmail(*email))
            return error(QStringLiteral("EMAIL_EXISTS"));
        account.email = email->toLower();
        // Hashing is slow by design, so it comes after the checks that can refuse the request.
        account.passwordHash = hashPassword(*password);
    }
    AccountStatement insert(db_,
        "INSERT INTO accounts (uid, email, password_hash, created_at,"
        " last_login_at, password_updated_at, valid_since) VALUES (?, ?, ?, ?, ?, ?, ?)");
    // The disabled column is not listed and takes its default of 0.
    insert.bind(1, account.uid);
    if (account.email)
        insert.bind(2, *account.email).bind(3, account.passwordHash);
    else
        insert.bindNull(2).bindNull(3);
    insert.bind(4, account.createdAtMs)
        .bind(5, account.lastLoginAtMs)
        .bind(6, account.passwordUpdatedAtMs)
        .bind(7, account.validSinceSecs);
    insert.step();
    Json reply = { { "kind", "identitytoolkit#SignupNewUserResponse" } };
    // Merges the token fields into the reply object beside "kind".
    reply.update(issueTokens(account));
    if (account.email)
        reply["email"] = account.email->toStdString();
    reply["localId"] = account.uid.toStdString();
    return { 200, reply };
}

AuthService::Reply AuthService::signInWithPassword(const Json &request)
{
    const auto email = textField(request, "email");
    const auto password = textField(request, "password");
    if (!email)
        return error(QStringLiteral("INVALID_EMAIL"));
    if (!password)
        return error(QStringLiteral("MISSING_PASSWORD"));
    const QString key = email->toLower();
    // Asked before the password is hashed, so a blocked address costs little. Even the right
    // password is refused until enough failures have left the window.
    if (tooManyFailures(key))
        return error(QStringLiteral("TOO_MANY_ATTEMPTS_TRY_LATER"));
    const auto account = accountByEmail(key);
    // An unknown address records no failure.
    if (!account)
        return error(QStringLiteral("EMAIL_NOT_FOUND"));
    const QByteArray utf8 = password->toUtf8();
    const QByteArray stored = account->passwordHash.toLatin1();
    // The empty test comes first, so an account without a password is refused without calling
    // libsodium, which expects a complete hash text.
    if (stored.isEmpty()
        || crypto_pwhash_str_verify(
               stored.constData(), utf8.constData(), static_cast<unsigned long long>(utf8.size()))
            != 0) {
        recordFailure(key);
        return error(QStringLiteral("INVALID_PASSWORD"));
    }
    // Checked after the password, so only a caller who knows it learns that the account is
    // disabled.
    if (account->disabled)
        return error(QStringLiteral("USER_DISABLED"));
    // A success wipes the slate: after nine failures and one good sign-in, the count starts at
    // zero again.
    failures_.remove(key);
    AccountStatement touch(db_, "UPDATE accounts SET last_login_at = ? WHERE uid = ?");
    touch.bind(1, nowMs()).bind(2, account->uid);
    touch.step();
    Json reply = { { "kind", "identitytoolkit#VerifyPasswordResponse" },
        { "localId", account->uid.toStdString() },
        { "email", account->email.value_or(QString()).toStdString() },
        { "displayName", "" },
        { "registered", true } };
    reply.update(issueTokens(*account));
    return { 200, reply };
}

AuthService::Reply AuthService::sendOobCode(const Json &request)
{
    // A missing requestType becomes an empty text and is refused like any other type.
    if (textField(request, "requestType").value_or(QString()) != QLatin1String("PASSWORD_RESET"))
        return error(QStringLiteral("INVALID_REQ_TYPE"));
    const auto email = textField(request, "email");
    if (!email)
        return error(QStringLiteral("MISSING_EMAIL"));
    if (!isEmailAddress(*email))
        return error(QStringLiteral("INVALID_EMAIL"));
    if (!accountByEmail(*email))
        return error(QStringLiteral("EMAIL_NOT_FOUND"));
    // No mail leaves the stand-in; the code is kept for tools that want to complete the reset.
    AccountStatement insert(db_,
        "INSERT INTO oob_codes (code, email, request_type, created_at)"
        " VALUES (?, ?, 'PASSWORD_RESET', ?)");
    // Each request adds a code of 32 hex digits and leaves earlier ones in place. The address is
    // stored in lower case, or deleteAccount would not find it. The reply does not contain the
    // code.
    insert.bind(1, randomHex(16)).bind(2, email->toLower()).bind(3, nowMs());
    insert.step();
    return { 200,
        { { "kind", "identitytoolkit#GetOobConfirmationCodeResponse" },
            { "email", email->toLower().toStdString() } } };
}

// Sets a password, and optionally an address, for the token's account. This also turns an
// anonymous account into a permanent one with the same uid, in which case the e-mail is required.
AuthService::Reply AuthService::update(const Json &request)
{
    Reply failure;
    auto account = accountOfIdToken(request, failure);
    if (!account)
        return failure;
    const auto email = textField(request, "email");
    const auto password = textField(request, "password");
    if (!password)
        return error(QStringLiteral("MISSING_PASSWORD"));
    if (password->size() < kMinPasswordLength)
        return error(QStringLiteral("WEAK_PASSWORD : Password should be at least 6 characters"));
    if (email) {
        if (!isEmailAddress(*email))
            return error(QStringLiteral("INVALID_EMAIL"));
        // Sending the account's own present address is allowed; only another holder is a conflict.
        if (const auto holder = accountByEmail(*email); holder && holder->uid != account->uid)
            return error(QStringLiteral("EMAIL_EXISTS"));
        account->email = email->toLower();
    } else if (!account->email) {
        return error(QStringLiteral("MISSING_EMAIL"));
    }
    account->passwordHash = hashPassword(*password);
    account->passwordUpdatedAtMs = nowMs();
    // Taken before issueTokens reads the clock below, so the new ID token does not count as issued
    // before the change: with a change at second 1000, a token from 999 is cut off and one from
    // 1000 is not.
    account->validSinceSecs = QDateTime::currentSecsSinceEpoch();
    AccountStatement write(db_,
        "UPDATE accounts SET email = ?, password_hash = ?,"
        " password_updated_at = ?, valid_since = ? WHERE uid = ?");
    write.bind(1, *account->email)
        .bind(2, account->passwordHash)
        .bind(3, account->passwordUpdatedAtMs)
        .bind(4, account->validSinceSecs)
        .bind(5, account->uid);
    // Written before anything is revoked: if this throws, the old password and the old sessions
    // both remain.
    write.step();
    // The change ends every other session of the account: its refresh tokens, and on every
    // route the ID tokens issued before it.
    revokeRefreshTokens(account->uid);
    auth_.revocations().revokeIssuedBefore(account->uid, account->validSinceSecs);
    Json reply = { { "kind", "identitytoolkit#SetAccountInfoResponse" },
        { "localId", account->uid.toStdString() },
        { "email", account->email->toStdString() },
        { "providerUserInfo",
            Json::array({ { { "providerId", "password" },
                { "federatedId", account->email->toStdString() } } }) } };
    // Must follow revokeRefreshTokens, so that the caller's new session survives.
    reply.update(issueTokens(*account));
    return { 200, reply };
}

AuthService::Reply AuthService::lookup(const Json &request)
{
    Reply failure;
    const auto account = accountOfIdToken(request, failure);
    if (!account)
        return failure;
    Json user = { { "localId", account->uid.toStdString() } };
    // Stays an empty list for an anonymous account, whose reply also lacks "email".
    Json providers = Json::array();
    if (account->email) {
        user["email"] = account->email->toStdString();
        providers.push_back({ { "providerId", "password" },
            { "federatedId", account->email->toStdString() },
            { "email", account->email->toStdString() } });
    }
    user["emailVerified"] = false;
    user["providerUserInfo"] = providers;
    // The moments differ in form: this one is a number in milliseconds, validSince is text in
    // seconds, and the two below are text in milliseconds.
    user["passwordUpdatedAt"] = static_cast<double>(account->passwordUpdatedAtMs);
    user["validSince"] = std::to_string(account->validSinceSecs);
    user["disabled"] = account->disabled;
    user["lastLoginAt"] = std::to_string(account->lastLoginAtMs);
    user["createdAt"] = std::to_string(account->createdAtMs);
    return { 200,
        { { "kind", "identitytoolkit#GetAccountInfoResponse" },
            { "users", Json::array({ user }) } } };
}

AuthService::Reply AuthService::deleteWithIdToken(const Json &request)
{
    Reply failure;
    const auto account = accountOfIdToken(request, failure);
    if (!account)
        return failure;
    // The row was found just above, so the returned flag says nothing new.
    deleteAccount(account->uid);
    return { 200, { { "kind", "identitytoolkit#DeleteAccountResponse" } } };
}

AuthService::Reply AuthService::refreshToken(const QByteArray &formBody)
{
    // The body is form data, grant_type=refresh_token&refresh_token=..., not JSON as for the other
    // operations; FullyDecoded resolves its percent escapes.
    const QUrlQuery form(QString::fromUtf8(formBody));
    const QString grantType = form.queryItemValue(QStringLiteral("grant_type"), QUrl::FullyDecoded);
    const QString refresh
        = form.queryItemValue(QStringLiteral("refresh_token"), QUrl::FullyDecoded);
    if (grantType.isEmpty())
        return error(QStringLiteral("MISSING_GRANT_TYPE"));
    if (grantType != QLatin1String("refresh_token"))
        return error(QStringLiteral("INVALID_GRANT_TYPE"));
    if (refresh.isEmpty())
        return error(QStringLiteral("MISSING_REFRESH_TOKEN"));
    // created_at is in milliseconds while revocationOf gets whole seconds, hence the division
    // below: 1999 becomes 1.
    AccountStatement query(db_, "SELECT uid, created_at FROM refresh_tokens WHERE token_hash = ?");
    query.bind(1, tokenHash(refresh));
    if (!query.step())
        return error(QStringLiteral("INVALID_REFRESH_TOKEN"));
    // Refresh tokens follow the same moment of validity as ID tokens.
    if (const auto refusal = auth_.revocationOf(query.text(0), query.integer(1) / 1000))
        return error(refusalCode(*refusal));
    // Loaded afresh, so the new ID token carries the present e-mail and a disabled account is
    // noticed.
    const auto account = accountById(query.text(0));
    if (!account)
        return error(QStringLiteral("USER_NOT_FOUND"));
    if (account->disabled)
        return error(QStringLiteral("USER_DISABLED"));
    const QString idToken
        = auth_.tokenFor(account->uid, QDateTime::currentSecsSinceEpoch(), account->email);
    const std::string lifetime = std::to_string(RequestAuth::kTokenLifetimeSecs);
    // The refresh token is not replaced: the same one goes back and its row stays, so it can be
    // used again. The ID token also serves as access token.
    return { 200,
        { { "expires_in", lifetime },
            { "token_type", "Bearer" },
            { "refresh_token", refresh.toStdString() },
            { "id_token", idToken.toStdString() },
            { "access_token", idToken.toStdString() },
            { "user_id", account->uid.toStdString() },
            { "project_id", "mosalo-local" } } };
}

namespace {
// The path of a build setting's address, ending in "/".
QString pathPrefix(const char *address)
{
    // A path of "/identity" gives "/identity/", and an address without a path gives "/", so route
    // names can simply be appended.
    QString prefix = QUrl(QString::fromUtf8(address)).path();
    if (!prefix.endsWith(QLatin1Char('/')))
        prefix += QLatin1Char('/');
    return prefix;
}
} // namespace

void addAuthRoutes(QHttpServer &http, std::shared_ptr<AuthService> service)
{
    const QString prefix = pathPrefix(build::kAuthServiceUrl);
    using Handler = AuthService::Reply (AuthService::*)(const Json &);
    // These operations share one signature and thus one loop; refreshToken takes the raw form body
    // and gets its own route below.
    const std::pair<const char *, Handler> operations[] = {
        { "v1/accounts:signUp", &AuthService::signUp },
        { "v1/accounts:signInWithPassword", &AuthService::signInWithPassword },
        { "v1/accounts:sendOobCode", &AuthService::sendOobCode },
        { "v1/accounts:update", &AuthService::update },
        { "v1/accounts:lookup", &AuthService::lookup },
        { "v1/accounts:delete", &AuthService::deleteWithIdToken },
    };
    for (const auto &[path, handler] : operations) {
        // With the prefix "/identity/", the first entry is served at
        // "/identity/v1/accounts:signUp".
        http.route(prefix + QLatin1String(path),
            QHttpServerRequest::Method::Post,
            [service, handler](const QHttpServerRequest &request) {
                // The key is checked before the body, so a request lacking both gets the API key
                // error. The lambda holds copies of the shared pointer and the method pointer, as
                // the local table is gone when requests arrive.
                if (!hasApiKey(request))
                    return toResponse(missingApiKey());
                const auto body = jsonObject(request.body());
                if (!body)
                    return toResponse(AuthService::error(QStringLiteral("INVALID_JSON_PAYLOAD")));
                return toResponse(((*service).*handler)(*body));
            });
    }
    // The real service renews tokens on a host of its own; the renewal is served only under the
    // token service's path, so a client that sends it to the accounts address fails here too.
    http.route(pathPrefix(build::kAuthTokenUrl) + QStringLiteral("v1/token"),
        QHttpServerRequest::Method::Post,
        [service](const QHttpServerRequest &request) {
            if (!hasApiKey(request))
                return toResponse(missingApiKey());
            return toResponse(service->refreshToken(request.body()));
        });
    // Custom tokens are minted by a back end the stand-in does not have.
    http.route(prefix + QStringLiteral("v1/accounts:signInWithCustomToken"),
        QHttpServerRequest::Method::Post,
        [](const QHttpServerRequest &) {
            return toResponse(AuthService::error(QStringLiteral("OPERATION_NOT_ALLOWED")));
        });
}

} // namespace mosalo::devserver
