/*
 * Follows one row of the configuration table and saves the custom colours into it. Deliveries of
 * the watch go through hold_, which passes over those older than the repository's own writes, and
 * the others are read and published. A save runs in the background and holds deliveries until it
 * has ended.
 */
#include "repos/power_sync_custom_colors_repository.h"

#include "platform/sync/sync_database.h"
#include "repos/background_write.h"
#include "sync/sync_schema.h"
#include "utils/logger.h"

namespace mosalo {

PowerSyncCustomColorsRepository::PowerSyncCustomColorsRepository(
    QString uid, std::shared_ptr<SyncDatabase> database, QObject *parent)
    : CustomColorsRepository(parent)
    , rowId_(configurationRowId(uid, kCustomColorsDocType))
    , database_(std::move(database))
    , hold_(*database_)
{
    watch_ = database_->watch(kReadConfigurationSql, { rowId_.toStdString() });
    const auto show = [this](const SqlRows &rows) {
        publishStored([&rows] {
            // A missing row, a row that is not an object and a row without data all read as null.
            const Json data = rows.empty() || !rows.front().is_object()
                ? Json()
                : rows.front().value("data", Json());
            return readCustomColorsData(data);
        });
    };
    hold_.setReplay(show);
    connect(watch_.get(), &SqlWatch::resultsChanged, this, [this, show](const SqlRows &rows) {
        if (!hold_.passesOver(*watch_, rows))
            show(rows);
    });
    connect(watch_.get(), &SqlWatch::errorOccurred, this, [](const QString &message) {
        logger().e(QStringLiteral("Error watching the custom colors: ") + message);
    });
}

PowerSyncCustomColorsRepository::~PowerSyncCustomColorsRepository() = default;

void PowerSyncCustomColorsRepository::stopWatching()
{
    if (!watch_)
        return;
    watch_->cancel();
    watch_.reset();
}

void PowerSyncCustomColorsRepository::writeCustomColors(const Json &document)
{
    // Invalid UTF-8 is replaced in the dump, where the default handler would throw.
    SqlParams params { rowId_.toStdString(),
        kCustomColorsDocType.toStdString(),
        document.dump(-1, ' ', false, Json::error_handler_t::replace) };
    finishInBackground(
        store(std::move(params)), QStringLiteral("Error saving the custom colors: "));
}

QCoro::Task<> PowerSyncCustomColorsRepository::store(SqlParams params)
{
    // Lives in the coroutine's frame, so the hold lasts until the write ends, also when it fails.
    OwnWritesHold::Scope held(this, hold_);
    auto pending = database_->execute(kWriteConfigurationSql, std::move(params));
    co_await std::move(pending);
}

} // namespace mosalo
