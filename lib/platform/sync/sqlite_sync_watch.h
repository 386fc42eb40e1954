#pragma once

#include "platform/sync/sync_database.h"

#include <QPointer>

#include <optional>
#include <set>
#include <string>

class QTimer;

namespace mosalo {

class SqliteSyncDatabase;

// A watched query of SqliteSyncDatabase: runs once at start and again after every commit that
// changed a table it reads (learnt from SQLite when the query is prepared). At most one run is
// in flight; changes during a run lead to exactly one more run, so bursts merge.
class SqliteSyncWatch final : public SqlWatch {
    Q_OBJECT
public:
    SqliteSyncWatch(SqliteSyncDatabase *database, std::string sql, SqlParams params);
    ~SqliteSyncWatch() override;

    void cancel() override;
    void start();
    // Called by the database after a commit, with the changed tables as watches name them.
    void tablesChanged(const std::set<std::string> &tables);

private:
    void schedule();
    void run();
    void finished(SqlRows rows, std::set<std::string> tables, std::optional<QString> error);

    QPointer<SqliteSyncDatabase> database_;
    std::string sql_;
    SqlParams params_;
    // Absent until a run has prepared the query; until then every change re-runs it.
    std::optional<std::set<std::string>> tables_;
    QTimer *throttle_ = nullptr;
    bool running_ = false;
    bool dirty_ = false;
    bool cancelled_ = false;
};

} // namespace mosalo
