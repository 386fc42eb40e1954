#pragma once

#include "platform/sync/sync_types.h"

#include <QString>

#include <memory>
#include <set>
#include <string>
#include <unordered_map>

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
    SqlRows query(const std::string &sql, const SqlParams &params, std::set<std::string> &readTables);
    // Runs one or more statements without parameters; throws SqlError.
    void exec(const std::string &sql);

    // Tables whose rows changed since the last call, as SQLite's update hook reported them.
    // Tables without rowid are not reported.
    std::set<std::string> takeChangedTables();
    // Whether rows were inserted into `table` since the last forgetChanges().
    [[nodiscard]] bool inserted(const std::string &table) const
    {
        return insertedTables_.contains(table);
    }
    void noteChanged(const std::string &table) { changedTables_.insert(table); }
    void forgetChanges()
    {
        changedTables_.clear();
        insertedTables_.clear();
    }

    [[nodiscard]] bool inTransaction() const;
    [[nodiscard]] qint64 totalChanges() const;
    [[nodiscard]] sqlite3 *handle() const { return db_; }

private:
    struct Prepared {
        sqlite3_stmt *statement = nullptr;
        std::set<std::string> readTables;
        std::vector<std::string> columnNames;
        bool uniqueColumns = true;
    };
    Prepared &prepare(const std::string &sql);
    [[noreturn]] void fail(int code, const std::string &context = {}) const;

    sqlite3 *db_ = nullptr;
    // Statements are kept prepared: the same few statements run again and again.
    std::unordered_map<std::string, Prepared> cache_;
    std::set<std::string> *collectingReads_ = nullptr;
    std::set<std::string> changedTables_;
    std::set<std::string> insertedTables_;
    static constexpr size_t kMaxCachedStatements = 96;

    static int authorize(void *self, int action, const char *a, const char *b, const char *, const char *);
    static void noteUpdate(void *self, int op, const char *, const char *table, long long);
};

} // namespace mosalo
