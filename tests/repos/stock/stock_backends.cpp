#include "stock_backends.h"

#include "platform/sync/sqlite_sync_database.h"
#include "repos/power_sync_drills_stock_repository.h"
#include "support/await_task.h"
#include "sync/sync_schema.h"

#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <stdexcept>

namespace mosalo::test {

namespace {

bool hasRecord(const DrillsStockRepository &repository, const QString &id)
{
    const auto &records = repository.stockRecords();
    return std::any_of(records.begin(), records.end(), [&id](const CombinedStockRecord &record) {
        return record.id == id;
    });
}

// Runs the event loop until `condition` holds; false after five seconds.
template <class Condition> bool waitUntil(Condition condition)
{
    QDeadlineTimer deadline(5000);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(5);
    }
    return true;
}

// A new repository, once its store's first result has been published, so that a test's own
// changes are not followed by that first delivery.
template <class Repository, class... Args>
std::unique_ptr<Repository> startedRepository(Args &&...args)
{
    auto repository = std::make_unique<Repository>(std::forward<Args>(args)...);
    bool published = false;
    QObject::connect(repository.get(),
        &DrillsStockRepository::stockChanged,
        repository.get(),
        [&published] { published = true; },
        Qt::SingleShotConnection);
    if (!waitUntil([&published] { return published; }))
        throw std::runtime_error("The stock repository published no first list");
    return repository;
}

class PowerSyncStockBackend final : public StockBackend {
public:
    PowerSyncStockBackend()
    {
        if (!dir_.isValid())
            throw std::runtime_error("No temporary folder for the database");
        database_ = openSqliteSyncDatabase(dir_.filePath(QStringLiteral("powersync-u1.db")), syncSchema());
        awaitTask(database_->initialize());
        repository_ = startedRepository<PowerSyncDrillsStockRepository>(database_);
    }

    ~PowerSyncStockBackend() override
    {
        repository_->dispose();
        repository_.reset();
        if (!closed_)
            awaitTask(database_->close());
    }

    DrillsStockRepository &repository() override { return *repository_; }

    void seed(const QString &id, const Json &fields) override
    {
        QStringList columns { QStringLiteral("id") };
        SqlParams params { id.toStdString() };
        for (const auto &[key, value] : fields.items()) {
            columns.append(QLatin1Char('"') + QString::fromStdString(key) + QLatin1Char('"'));
            params.push_back(value);
        }
        QStringList marks;
        marks.fill(QStringLiteral("?"), columns.size());
        const QString sql = QStringLiteral("INSERT INTO drillsStock (%1) VALUES (%2)")
                                .arg(columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        awaitTask(database_->execute(sql, params));
        if (!waitUntil([&] { return hasRecord(*repository_, id); }))
            throw std::runtime_error("The seeded stock row was not published");
    }

    QList<Json> storedRecords() override
    {
        const SqlRows rows = awaitTask(database_->getAll(QStringLiteral("SELECT * FROM drillsStock")));
        return QList<Json>(rows.begin(), rows.end());
    }

    void breakStore() override
    {
        awaitTask(database_->close());
        closed_ = true;
    }

private:
    QTemporaryDir dir_;
    std::shared_ptr<SyncDatabase> database_;
    std::unique_ptr<PowerSyncDrillsStockRepository> repository_;
    bool closed_ = false;
};

} // namespace

std::unique_ptr<StockBackend> makeStockBackend(const QString &name)
{
    if (name == QLatin1String("powersync"))
        return std::make_unique<PowerSyncStockBackend>();
    throw std::invalid_argument("No stock backend " + name.toStdString());
}

QStringList stockBackendNames()
{
    return { QStringLiteral("powersync") };
}

} // namespace mosalo::test
