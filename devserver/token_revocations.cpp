/*
 * Keeps one row per account in an SQLite table, saying from which second its tokens count and
 * whether the account was deleted. The constructor opens the database and creates the table; both
 * revoke methods pass their own upsert to write(), which binds the same two parameters for either.
 * Signals go out only once the row is stored, so a directly connected slot that calls entryFor()
 * reads the new state.
 */
#include "token_revocations.h"

#include <sqlite3.h>

#include <QDir>
#include <QtDebug>

#include <stdexcept>
#include <string>

namespace mosalo::devserver {

namespace {

// Stored data: changing the table or its columns breaks existing auth.sqlite files.
const char *const kRevocationsSchema = "CREATE TABLE IF NOT EXISTS token_revocations ("
                                       " uid TEXT PRIMARY KEY NOT NULL,"
                                       " valid_since INTEGER NOT NULL,"
                                       " is_deleted INTEGER NOT NULL DEFAULT 0)";

// A moved moment never goes back, and a deletion is never undone.
const char *const kRevokeBefore
    = "INSERT INTO token_revocations (uid, valid_since, is_deleted) VALUES (?, ?, 0)"
      " ON CONFLICT (uid) DO UPDATE SET valid_since = max(valid_since, excluded.valid_since)";
// Bound with 0, this keeps a stored moment: with 500 in the row, max(500, 0) leaves 500 and only
// is_deleted changes. An account without a row gets one with 0 and the deletion mark.
const char *const kRevokeAll
    = "INSERT INTO token_revocations (uid, valid_since, is_deleted) VALUES (?, ?, 1)"
      " ON CONFLICT (uid) DO UPDATE SET is_deleted = 1,"
      " valid_since = max(valid_since, excluded.valid_since)";

// A prepared statement, finalised when it goes out of scope.
class RevocationStatement final {
public:
    RevocationStatement(sqlite3 *db, const char *sql)
    {
        // On failure statement_ stays null, which step() turns into SQLITE_ERROR and
        // sqlite3_finalize() ignores.
        if (sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) != SQLITE_OK)
            qWarning("The token revocations could not prepare a statement: %s", sqlite3_errmsg(db));
    }
    ~RevocationStatement() { sqlite3_finalize(statement_); }
    RevocationStatement(const RevocationStatement &) = delete;
    RevocationStatement &operator=(const RevocationStatement &) = delete;

    RevocationStatement &bind(int index, const QString &value)
    {
        const QByteArray utf8 = value.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes at once, since utf8 is gone when this
        // returns. Parameters count from 1, while the columns in integer() count from 0.
        sqlite3_bind_text(statement_, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        return *this;
    }
    RevocationStatement &bind(int index, qint64 value)
    {
        sqlite3_bind_int64(statement_, index, value);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step() { return statement_ ? sqlite3_step(statement_) : SQLITE_ERROR; }
    [[nodiscard]] qint64 integer(int column) const
    {
        return sqlite3_column_int64(statement_, column);
    }

private:
    sqlite3_stmt *statement_ = nullptr;
};

} // namespace

TokenRevocations::TokenRevocations(const QString &dataFolder, QObject *parent)
    : QObject(parent)
{
    QDir().mkpath(dataFolder);
    const QString path = QDir(dataFolder).filePath(QStringLiteral("auth.sqlite"));
    // The timeout is set before the first statements run, so they can wait up to 2000 ms for
    // another connection's lock.
    if (sqlite3_open(path.toUtf8().constData(), &db_) != SQLITE_OK
        || sqlite3_busy_timeout(db_, 2000) != SQLITE_OK
        || sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr) != SQLITE_OK
        || sqlite3_exec(db_, kRevocationsSchema, nullptr, nullptr, nullptr) != SQLITE_OK) {
        // The text belongs to the connection, so it is copied before the close. A failed
        // sqlite3_open can still leave a handle, and the destructor does not run after a throw
        // here, so the handle is closed by hand.
        const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        throw std::runtime_error(
            "Cannot open the token revocations in " + path.toStdString() + ": " + message);
    }
}

TokenRevocations::~TokenRevocations()
{
    sqlite3_close(db_);
}

std::optional<TokenRevocations::Entry> TokenRevocations::entryFor(const QString &uid) const
{
    RevocationStatement select(
        db_, "SELECT valid_since, is_deleted FROM token_revocations WHERE uid = ?");
    select.bind(1, uid);
    if (select.step() != SQLITE_ROW)
        return std::nullopt;
    return Entry { select.integer(0), select.integer(1) != 0 };
}

void TokenRevocations::revokeIssuedBefore(const QString &uid, qint64 validSinceSecs)
{
    // The signal is also sent when the stored moment is already later: 400 against a stored 500
    // leaves 500 and still signals.
    if (write(kRevokeBefore, uid, validSinceSecs))
        Q_EMIT tokensRevoked(uid);
}

void TokenRevocations::revokeForDeletedAccount(const QString &uid)
{
    if (!write(kRevokeAll, uid, 0))
        return;
    Q_EMIT tokensRevoked(uid);
    Q_EMIT accountDeleted(uid);
}

bool TokenRevocations::write(const char *sql, const QString &uid, qint64 validSinceSecs)
{
    RevocationStatement upsert(db_, sql);
    upsert.bind(1, uid).bind(2, validSinceSecs);
    // An upsert returns no rows, so success is SQLITE_DONE at the first step.
    if (upsert.step() == SQLITE_DONE)
        return true;
    qWarning("The token revocations could not be stored: %s", sqlite3_errmsg(db_));
    return false;
}

} // namespace mosalo::devserver
