#pragma once

#include "repos/custom_colors_repository.h"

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
    QString rowId_;
    std::shared_ptr<SyncDatabase> database_;
    std::unique_ptr<SqlWatch> watch_;
};

} // namespace mosalo
