#pragma once

#include "platform/sync/sync_types.h"

#include <QString>

#include <atomic>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace mosalo {

// One SQLite connection used by exactly one thread at a time. It binds JSON values as
// parameters, reads rows as JSON objects, remembers which tables each prepared statement reads
// (for watched queries) and which tables the connection changed since the last call of
// takeChangedTables() (for the commit path). It knows nothing of sync.
class SqliteConnection final {
public:
    // Opens (and creates when `create`) the file; throws SqlError.
    SqliteConnection(const QString &path, bool create);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection &) = delete;
    SqliteConnection &operator=(const SqliteConnection &) = delete;

    // Runs one statement with bound parameters and gives its rows; throws SqlError.
    SqlRows query(const std::string &sql, const SqlParams &params = {});
    // The same, also giving the tables the statement reads (learnt when it was prepared).
    SqlRows query(
        const std::string &sql, const SqlParams &params, std::set<std::string> &readTables);
    // Like query(), without keeping the statement prepared (for one-off statement texts).
    SqlRows queryOnce(
        const std::string &sql, const SqlParams &params, std::set<std::string> &readTables);
    // One operation of a statement's program as EXPLAIN lists it (p4 as its text).
    struct ProgramStep {
        std::string opcode;
        qint64 p1 = 0;
        qint64 p2 = 0;
        qint64 p3 = 0;
        std::string p4;
        qint64 p5 = 0;
    };
    // The operations of the statement's program, in order (EXPLAIN).
    std::vector<ProgramStep> program(const std::string &sql, const SqlParams &params);
    // Runs one or more statements without parameters; throws SqlError.
    void exec(const std::string &sql);

    // Leaves checkpoints to the caller: SQLite no longer folds the write-ahead log into the
    // file inside a commit; after each commit `frames` holds the log's length in frames.
    void holdCheckpoints(std::shared_ptr<std::atomic<int>> frames);
    // A passive checkpoint: copies what no reader still needs from the log into the file,
    // waiting for no one. Gives the log's length and the frames copied, in frames.
    struct Checkpoint {
        int logFrames = 0;
        int copiedFrames = 0;
    };
    Checkpoint checkpoint();

    // Row ids changed per table since forgetChanges(); a table with more changes than the
    // limit is reported in `overflowed` instead.
    struct ChangedRows {
        std::map<std::string, std::vector<qint64>> rowids;
        std::set<std::string> overflowed;
    };
    ChangedRows takeChangedRows();
    static constexpr size_t kMaxTrackedRows = 512;

    // Tables whose rows changed since the last call, as SQLite's pre-update hook reported
    // them.
    std::set<std::string> takeChangedTables();
    // Whether rows were inserted into `table` since the last forgetChanges().
    [[nodiscard]] bool inserted(const std::string &table) const
    {
        return insertedTables_.contains(table);
    }
    // Marks a table as changed in ways the hook does not report row by row.
    void noteChanged(const std::string &table)
    {
        changedTables_.insert(table);
        changedRows_.rowids.erase(table);
        changedRows_.overflowed.insert(table);
    }
    void forgetChanges()
    {
        changedTables_.clear();
        insertedTables_.clear();
        changedRows_ = {};
    }

    [[nodiscard]] bool inTransaction() const;
    [[nodiscard]] sqlite3 *handle() const { return db_; }

private:
    struct Prepared {
        sqlite3_stmt *statement = nullptr;
        std::set<std::string> readTables;
        std::vector<std::string> columnNames;
        bool uniqueColumns = true;
    };
    Prepared &prepare(const std::string &sql);
    Prepared prepareStatement(const std::string &sql);
    SqlRows run(Prepared &prepared, const SqlParams &params);
    [[noreturn]] void fail(int code, const std::string &context = {}) const;

    sqlite3 *db_ = nullptr;
    std::shared_ptr<std::atomic<int>> walFrames_;
    // Statements are kept prepared: the same few statements run again and again.
    std::unordered_map<std::string, Prepared> cache_;
    std::set<std::string> *collectingReads_ = nullptr;
    std::set<std::string> changedTables_;
    std::set<std::string> insertedTables_;
    ChangedRows changedRows_;
    static constexpr size_t kMaxCachedStatements = 96;

    static int noteWalLength(void *frames, sqlite3 *db, const char *name, int length);
    static int authorize(
        void *self, int action, const char *a, const char *b, const char *, const char *);
    static void noteUpdate(void *self,
        sqlite3 *,
        int op,
        const char *,
        const char *table,
        long long oldRowid,
        long long newRowid);
};

} // namespace mosalo
