#include "platform/sync/sqlite_sync_watch.h"

#include "platform/sync/sqlite_sync_database.h"
#include "platform/sync/sync_schema_sql.h"

#include <QTimer>

namespace mosalo {

SqliteSyncWatch::SqliteSyncWatch(SqliteSyncDatabase *database, std::string sql, SqlParams params)
    : database_(database), sql_(std::move(sql)), params_(std::move(params)),
      throttle_(new QTimer(this))
{
    throttle_->setSingleShot(true);
    throttle_->setInterval(database->options().watchThrottle);
    connect(throttle_, &QTimer::timeout, this, &SqliteSyncWatch::run);
}

SqliteSyncWatch::~SqliteSyncWatch()
{
    if (database_)
        database_->forgetWatch(this);
}

void SqliteSyncWatch::cancel()
{
    cancelled_ = true;
    throttle_->stop();
    if (database_)
        database_->forgetWatch(this);
}

void SqliteSyncWatch::start()
{
    run();
}

void SqliteSyncWatch::tablesChanged(const std::set<std::string> &tables)
{
    if (cancelled_)
        return;
    bool affected = !tables_;
    if (tables_) {
        for (const auto &table : tables) {
            if (tables_->contains(table)) {
                affected = true;
                break;
            }
        }
    }
    if (!affected)
        return;
    if (running_) {
        dirty_ = true;
        return;
    }
    schedule();
}

void SqliteSyncWatch::schedule()
{
    if (!throttle_->isActive())
        throttle_->start();
}

void SqliteSyncWatch::run()
{
    if (cancelled_ || !database_ || database_->isClosed())
        return;
    running_ = true;
    dirty_ = false;
    QPointer<SqliteSyncWatch> self(this);
    database_->runWatchQuery(sql_,
                             params_,
                             [self](SqlRows rows, std::set<std::string> tables, std::optional<QString> error) {
                                 if (self)
                                     self->finished(std::move(rows), std::move(tables), std::move(error));
                             });
}

void SqliteSyncWatch::finished(SqlRows rows, std::set<std::string> tables, std::optional<QString> error)
{
    running_ = false;
    if (cancelled_ || !database_ || database_->isClosed())
        return;
    if (!tables.empty()) {
        std::set<std::string> watched;
        for (const auto &table : tables)
            watched.insert(sync_sql::watchedName(table));
        tables_ = std::move(watched);
    }
    if (dirty_)
        schedule();
    if (error) {
        emit errorOccurred(*error);
        return;
    }
    emit resultsChanged(rows);
}

} // namespace mosalo
