/*
 * Runs SQL on one SQLite handle, with JSON values going in as parameters and rows coming back as
 * JSON objects. query() takes its statement from the cache through prepare(), queryOnce() compiles
 * one just for the call, and both end in run(). The authorizer gathers the tables a statement
 * reads while it is compiled; the pre-update hook gathers changed tables and row ids while
 * statements run. Those change sets build up until a take call or forgetChanges() empties them, so
 * the caller decides which span of work they describe.
 */
#include "platform/sync/sqlite_connection.h"

// The pre-update hook also reports rows that REPLACE deletes and rows of a DELETE without WHERE,
// which the plain update hook misses; Debian's SQLite is built with it.
#define SQLITE_ENABLE_PREUPDATE_HOOK 1
#include <sqlite3.h>

#include <QFile>

#include <string_view>

namespace mosalo {

namespace {

// `index` counts from 1, as SQLite numbers parameters. `scratch` is written only for values that
// have to be turned into text first.
void bindValue(sqlite3_stmt *statement, int index, const Json &value, std::string &scratch)
{
    switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
        sqlite3_bind_null(statement, index);
        break;
    case Json::value_t::boolean:
        sqlite3_bind_int64(statement, index, value.get<bool>() ? 1 : 0);
        break;
    case Json::value_t::number_integer:
        sqlite3_bind_int64(statement, index, value.get<std::int64_t>());
        break;
    case Json::value_t::number_unsigned:
        // SQLite integers are signed 64-bit, so values above 9223372036854775807 wrap:
        // 18446744073709551615 is bound as -1.
        sqlite3_bind_int64(
            statement, index, static_cast<sqlite3_int64>(value.get<std::uint64_t>()));
        break;
    case Json::value_t::number_float:
        sqlite3_bind_double(statement, index, value.get<double>());
        break;
    case Json::value_t::string: {
        // This has to be a reference: SQLITE_STATIC makes SQLite keep the pointer, and a local
        // copy would be gone before the first step.
        const auto &text = value.get_ref<const std::string &>();
        // The parameters outlive the statement's run, so SQLite need not copy the text.
        sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
        break;
    }
    default:
        // Objects and arrays are stored as their JSON text.
        scratch = value.dump();
        // SQLITE_TRANSIENT has SQLite take its own copy during the call. An array holding 1 and 2
        // is bound as the five characters [1,2].
        sqlite3_bind_text64(
            statement, index, scratch.data(), scratch.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        break;
    }
}

Json columnValue(sqlite3_stmt *statement, int column)
{
    // SQLite types each value, not the column, so one column can give a number in one row and text
    // in the next.
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return Json(static_cast<std::int64_t>(sqlite3_column_int64(statement, column)));
    case SQLITE_FLOAT:
        return Json(sqlite3_column_double(statement, column));
    case SQLITE_TEXT: {
        // The text is fetched before its byte count, since fetching it may convert the value and
        // change the length. Passing the length keeps embedded zero bytes.
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
        return Json(
            std::string(text, static_cast<size_t>(sqlite3_column_bytes(statement, column))));
    }
    case SQLITE_BLOB: {
        // No synchronised column holds blobs; one read anyway comes back as its bytes.
        const auto *bytes = static_cast<const char *>(sqlite3_column_blob(statement, column));
        // SQLite gives a null pointer for a blob of zero length, which becomes an empty string
        // here.
        return Json(std::string(
            bytes ? bytes : "", static_cast<size_t>(sqlite3_column_bytes(statement, column))));
    }
    default:
        return Json(nullptr);
    }
}

} // namespace

SqliteConnection::SqliteConnection(const QString &path, bool create)
{
    // With SQLITE_OPEN_NOMUTEX SQLite does not lock the connection, so callers must keep to one
    // thread at a time.
    const int flags
        = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
    const QByteArray file = QFile::encodeName(path);
    const int rc = sqlite3_open_v2(file.constData(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still leaves a handle that holds the message. The message is
        // copied before the handle is closed, and the closing happens here because the destructor
        // does not run when a constructor throws.
        const std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw SqlError("Could not open the database " + file.toStdString() + ": " + message);
    }
    sqlite3_extended_result_codes(db_, 1);
    // A statement that meets another connection's lock retries for up to 10000 ms before it fails
    // as busy.
    sqlite3_busy_timeout(db_, 10000);
    sqlite3_preupdate_hook(db_, &SqliteConnection::noteUpdate, this);
}

SqliteConnection::~SqliteConnection()
{
    // Statements go before the handle: sqlite3_close_v2 keeps a connection alive for as long as
    // one of its statements is not finalised.
    for (auto &[sql, prepared] : cache_)
        sqlite3_finalize(prepared.statement);
    sqlite3_close_v2(db_);
}

int SqliteConnection::noteWalLength(void *frames, sqlite3 *, const char *, int length)
{
    // Relaxed order is enough because the number stands alone: no other data is published through
    // it.
    static_cast<std::atomic<int> *>(frames)->store(length, std::memory_order_relaxed);
    return SQLITE_OK;
}

void SqliteConnection::holdCheckpoints(std::shared_ptr<std::atomic<int>> frames)
{
    // The hook replaces the automatic checkpoint, which is itself such a hook.
    walFrames_ = std::move(frames);
    // SQLite gets a bare pointer, which walFrames_ keeps alive. `frames` must not be null, as the
    // hook writes through it unchecked.
    sqlite3_wal_hook(db_, &SqliteConnection::noteWalLength, walFrames_.get());
}

SqliteConnection::Checkpoint SqliteConnection::checkpoint()
{
    Checkpoint done;
    const int rc = sqlite3_wal_checkpoint_v2(
        db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, &done.logFrames, &done.copiedFrames);
    // Busy is not an error for a passive checkpoint; the counts tell how far it came. With 100
    // frames in the log and 60 copied, 40 are left for a later call.
    if (rc != SQLITE_OK && rc != SQLITE_BUSY)
        throw SqlError(std::string("Could not checkpoint the database: ") + sqlite3_errmsg(db_));
    return done;
}

// Called by SQLite while a statement is compiled. It permits every action and only listens: a read
// is reported per column, so selecting two columns of one table reports it twice and the set keeps
// it once. SQLite's own tables are left out.
int SqliteConnection::authorize(
    void *self, int action, const char *a, const char *, const char *, const char *)
{
    auto *connection = static_cast<SqliteConnection *>(self);
    if (action == SQLITE_READ && a && connection->collectingReads_) {
        const std::string_view table(a);
        if (!table.starts_with("sqlite_"))
            connection->collectingReads_->emplace(table);
    }
    return SQLITE_OK;
}

// Called before each row change. An insert has only a new row id and a delete only an old one; an
// update in place of row 5 records 5, and one that moves row 5 to 9 records both. Entries stay
// after a rollback until they are taken or forgotten.
void SqliteConnection::noteUpdate(void *self,
    sqlite3 *,
    int op,
    const char *,
    const char *table,
    long long oldRowid,
    long long newRowid)
{
    auto *connection = static_cast<SqliteConnection *>(self);
    connection->changedTables_.emplace(table);
    if (op == SQLITE_INSERT)
        connection->insertedTables_.emplace(table);
    // Once a table has overflowed, its ids are no longer collected, but it still counts as
    // changed.
    auto &rows = connection->changedRows_;
    if (rows.overflowed.contains(table))
        return;
    auto &ids = rows.rowids[table];
    if (op != SQLITE_INSERT)
        ids.push_back(oldRowid);
    if (op != SQLITE_DELETE && (op == SQLITE_INSERT || newRowid != oldRowid))
        ids.push_back(newRowid);
    // Repeated changes to one row count each time. The list may reach 512 ids; going past that
    // drops it whole, so no reader mistakes a partial list for a full one.
    if (ids.size() > kMaxTrackedRows) {
        rows.rowids.erase(table);
        rows.overflowed.emplace(table);
    }
}

// The message belongs to the connection's latest failed call, so call this before any other SQLite
// call can replace it.
void SqliteConnection::fail(int code, const std::string &context) const
{
    std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
    if (!context.empty())
        message += " (" + context + ")";
    throw SqlError(message);
}

// The reference is good only until the cache is next cleared, so use it before preparing another
// text.
SqliteConnection::Prepared &SqliteConnection::prepare(const std::string &sql)
{
    if (auto found = cache_.find(sql); found != cache_.end())
        return found->second;
    // A new text that arrives when 96 are cached empties the whole cache first.
    if (cache_.size() >= kMaxCachedStatements) {
        for (auto &[text, prepared] : cache_)
            sqlite3_finalize(prepared.statement);
        cache_.clear();
    }
    return cache_.emplace(sql, prepareStatement(sql)).first->second;
}

// The result does not free its statement: the cache or queryOnce() has to finalise it.
SqliteConnection::Prepared SqliteConnection::prepareStatement(const std::string &sql)
{
    Prepared prepared;
    collectingReads_ = &prepared.readTables;
    sqlite3_set_authorizer(db_, &SqliteConnection::authorize, this);
    const char *tail = nullptr;
    const int rc = sqlite3_prepare_v3(db_,
        sql.c_str(),
        static_cast<int>(sql.size()) + 1,
        SQLITE_PREPARE_PERSISTENT,
        &prepared.statement,
        &tail);
    // The authorizer and the pointer to the local set are cleared before anything below can throw,
    // or a later callback could write to a set that is gone.
    sqlite3_set_authorizer(db_, nullptr, nullptr);
    collectingReads_ = nullptr;
    if (rc != SQLITE_OK)
        fail(rc);
    // Text with only blanks or comments compiles without error but yields no statement.
    if (!prepared.statement)
        throw SqlError("The statement is empty");
    const int columns = sqlite3_column_count(prepared.statement);
    prepared.columnNames.reserve(static_cast<size_t>(columns));
    for (int i = 0; i < columns; ++i)
        prepared.columnNames.emplace_back(sqlite3_column_name(prepared.statement, i));
    // Compared only once every name is in place: a short name lives inside its string object,
    // so a view taken while the vector still grows would point at freed memory.
    std::set<std::string_view> seen;
    // Joining two tables and selecting both ids gives "id" twice, which sends run() down its
    // slower path by key.
    for (const std::string &name : prepared.columnNames) {
        if (!seen.insert(name).second)
            prepared.uniqueColumns = false;
    }
    return prepared;
}

SqlRows SqliteConnection::query(const std::string &sql, const SqlParams &params)
{
    std::set<std::string> ignored;
    return query(sql, params, ignored);
}

SqlRows SqliteConnection::query(
    const std::string &sql, const SqlParams &params, std::set<std::string> &readTables)
{
    Prepared &prepared = prepare(sql);
    // Replaces what the caller's set held, and does so before the run, so the set is filled even
    // if the run throws.
    readTables = prepared.readTables;
    return run(prepared, params);
}

SqlRows SqliteConnection::queryOnce(
    const std::string &sql, const SqlParams &params, std::set<std::string> &readTables)
{
    Prepared prepared = prepareStatement(sql);
    // Finalises the statement on every way out, including when run() throws.
    struct Finalize {
        sqlite3_stmt *statement;
        ~Finalize() { sqlite3_finalize(statement); }
    } finalize { prepared.statement };
    readTables = prepared.readTables;
    return run(prepared, params);
}

std::vector<SqliteConnection::ProgramStep> SqliteConnection::program(
    const std::string &sql, const SqlParams &params)
{
    const auto number = [](const Json &value) {
        return value.is_number_integer() ? value.get<qint64>() : qint64(0);
    };
    std::set<std::string> tables;
    std::vector<ProgramStep> steps;
    // EXPLAIN lists the program without running it, yet run() still checks the parameter count, so
    // `params` must fit the statement.
    for (const auto &row : queryOnce("EXPLAIN " + sql, params, tables)) {
        ProgramStep step;
        step.opcode = row.at("opcode").get<std::string>();
        step.p1 = number(row.at("p1"));
        step.p2 = number(row.at("p2"));
        step.p3 = number(row.at("p3"));
        const Json &p4 = row.at("p4");
        step.p4 = p4.is_string() ? p4.get<std::string>() : p4.is_null() ? std::string() : p4.dump();
        step.p5 = number(row.at("p5"));
        steps.push_back(std::move(step));
    }
    return steps;
}

SqlRows SqliteConnection::run(Prepared &prepared, const SqlParams &params)
{
    sqlite3_stmt *statement = prepared.statement;
    // Also runs on a throw, so a cached statement is ready for its next use and holds no read
    // open. Clearing the bindings drops the pointers into `params`.
    struct Reset {
        sqlite3_stmt *statement;
        ~Reset()
        {
            sqlite3_reset(statement);
            sqlite3_clear_bindings(statement);
        }
    } reset { statement };

    // This is the highest parameter index, not the number of marks: a text that uses ?1 twice
    // takes one value.
    const int expected = sqlite3_bind_parameter_count(statement);
    if (static_cast<int>(params.size()) != expected)
        throw SqlError("The statement takes " + std::to_string(expected) + " parameters, "
            + std::to_string(params.size()) + " were given");
    std::vector<std::string> scratch(params.size());
    for (size_t i = 0; i < params.size(); ++i)
        bindValue(statement, static_cast<int>(i) + 1, params[i], scratch[i]);

    SqlRows rows;
    const auto &names = prepared.columnNames;
    while (true) {
        const int rc = sqlite3_step(statement);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW)
            fail(rc);
        Json row = Json::object();
        auto &fields = row.get_ref<Json::object_t &>();
        for (size_t i = 0; i < names.size(); ++i) {
            if (prepared.uniqueColumns) {
                // The column names are distinct, so skip the ordered map's search for the key.
                static_cast<std::vector<std::pair<const std::string, Json>> &>(fields).emplace_back(
                    names[i], columnValue(statement, static_cast<int>(i)));
            } else {
                // For a repeated name the later column wins: 1 AS id, 2 AS id gives a row whose id
                // is 2.
                row[names[i]] = columnValue(statement, static_cast<int>(i));
            }
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

void SqliteConnection::exec(const std::string &sql)
{
    char *error = nullptr;
    const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        // The message is copied before SQLite's buffer is freed. Statements ahead of the failing
        // one have already run.
        std::string message = error ? error : sqlite3_errstr(rc);
        sqlite3_free(error);
        throw SqlError(message);
    }
}

// Leaves the row ids and the inserted tables as they are; only forgetChanges() clears all three.
std::set<std::string> SqliteConnection::takeChangedTables()
{
    return std::exchange(changedTables_, {});
}

SqliteConnection::ChangedRows SqliteConnection::takeChangedRows()
{
    return std::exchange(changedRows_, {});
}

bool SqliteConnection::inTransaction() const
{
    // SQLite can end a transaction itself after some errors, so its own state is asked for here.
    return sqlite3_get_autocommit(db_) == 0;
}

} // namespace mosalo
