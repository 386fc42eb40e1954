#pragma once

#include "platform/sync/sync_types.h"
#include "repos/custom_colors_repository.h"
#include "repos/own_writes_hold.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace mosalo {
class SqlWatch;
class SyncDatabase;

// The custom colours in the account's "<uid>:customColors" row of the synchronised
// `configuration` table.
class PowerSyncCustomColorsRepository final : public CustomColorsRepository {
    Q_OBJECT
public:
    PowerSyncCustomColorsRepository(
        QString uid, std::shared_ptr<SyncDatabase> database, QObject *parent = nullptr);
    ~PowerSyncCustomColorsRepository() override;

protected:
    void writeCustomColors(const Json &document) override;
    void stopWatching() override;

private:
    QCoro::Task<> store(SqlParams params);

    QString rowId_;
    std::shared_ptr<SyncDatabase> database_;
    std::unique_ptr<SqlWatch> watch_;
    // Deliveries of reads older than the repository's own last write would show the list as it
    // was before it, and a change made then would be made to that older list.
    OwnWritesHold hold_;
};

} // namespace mosalo
