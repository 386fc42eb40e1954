/*
 * Supplies two interchangeable storage backends, so that the same stock tests can run over the
 * synchronised database and over the document store. Each constructor opens a fresh store and
 * returns only when the repository has published its first list. After that, seeding writes to the
 * store directly, bypassing the repository, and waits for the record to appear in the published
 * list. Each destructor closes the repository before the store beneath it goes away.
 */
#include "stock_backends.h"

#include "backend_rows.h"

#include "platform/docstore/sqlite_document_store.h"
#include "platform/sync/sqlite_sync_database.h"
#include "repos/firestore_drills_stock_repository.h"
#include "repos/power_sync_drills_stock_repository.h"
#include "support/account_database_fixture.h"
#include "support/await_task.h"
#include "sync/sync_schema.h"

#include <QTemporaryDir>

#include <algorithm>
#include <stdexcept>

namespace mosalo::test {

namespace {

// Looks only at the id, so it is true at once for a record that is listed already, whatever its
// fields. Waiting on it proves a delivery only for an id that is new to the repository.
bool hasRecord(const DrillsStockRepository &repository, const QString &id)
{
    const auto &records = repository.stockRecords();
    return std::any_of(records.begin(), records.end(), [&id](const CombinedStockRecord &record) {
        return record.id == id;
    });
}

// A new repository, once its store's first result has been published, so that a test's own
// changes are not followed by that first delivery.
template <class Repository, class... Args>
std::unique_ptr<Repository> startedRepository(Args &&...args)
{
    auto repository = std::make_unique<Repository>(std::forward<Args>(args)...);
    bool published = false;
    // The lambda refers to a local variable, so the connection must not outlive its first call: a
    // later change signal would otherwise write to a variable that is gone.
    QObject::connect(
        repository.get(),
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
    // Relies on account_ being declared before database_, since members are initialised in order
    // of declaration and the database comes from the fixture.
    PowerSyncStockBackend()
        : database_(account_.database())
    {
        repository_ = startedRepository<PowerSyncDrillsStockRepository>(database_);
    }

    ~PowerSyncStockBackend() override
    {
        repository_->close();
        repository_.reset();
    }

    DrillsStockRepository &repository() override { return *repository_; }

    void seed(const QString &id, const Json &fields) override
    {
        QStringList columns { QStringLiteral("id") };
        SqlParams params { id.toStdString() };
        // Column names cannot be bound as parameters, so the keys go into the SQL text in quotes
        // and must be real column names, while the values are bound. Seeding "a" with Round = 2
        // gives INSERT INTO drillsStock (id, "Round") VALUES (?, ?) with the parameters a and 2.
        for (const auto &[key, value] : fields.items()) {
            columns.append(QLatin1Char('"') + QString::fromStdString(key) + QLatin1Char('"'));
            params.push_back(value);
        }
        QStringList marks;
        // Filling to the size of columns yields one mark per column, the id included, so marks and
        // parameters stay equal in number.
        marks.fill(QStringLiteral("?"), columns.size());
        const QString sql
            = QStringLiteral("INSERT INTO drillsStock (%1) VALUES (%2)")
                  .arg(columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        awaitTask(database_->execute(sql, params));
        if (!waitUntil([&] { return hasRecord(*repository_, id); }))
            throw std::runtime_error("The seeded stock row was not published");
    }

    QList<Json> storedRecords() override
    {
        const SqlRows rows
            = awaitTask(database_->getAll(QStringLiteral("SELECT * FROM drillsStock")));
        return QList<Json>(rows.begin(), rows.end());
    }

    // Closes the database itself, whereas the document store stays open and merely refuses writes.
    void breakStore() override { account_.close(); }

    void addToStoredCount(const QString &id, DrillType type, double bags) override
    {
        // Both %1 markers are replaced by the same column name. The sum is made inside SQL from
        // the stored value, so 2 with 1 added becomes 3 whatever the repository holds in memory.
        // An unknown id changes no row, and a NULL count stays NULL.
        awaitTask(database_->execute(
            QStringLiteral("UPDATE drillsStock SET \"%1\" = \"%1\" + ? WHERE id = ?")
                .arg(toStoredName(type)),
            { bags, id.toStdString() }));
    }

private:
    // The repository is declared last and the fixture first, so that destruction runs from the
    // user of the database back to its owner.
    AccountDatabaseFixture account_;
    std::shared_ptr<SyncDatabase> database_;
    std::unique_ptr<PowerSyncDrillsStockRepository> repository_;
};

class DocumentStoreStockBackend final : public StockBackend {
public:
    DocumentStoreStockBackend()
    {
        if (!dir_.isValid())
            throw std::runtime_error("No temporary folder for the document store");
        store_
            = std::make_unique<SqliteDocumentStore>(dir_.filePath(QStringLiteral("documents.db")));
        repository_
            = startedRepository<FirestoreDrillsStockRepository>(*store_, QStringLiteral("u1"));
    }

    ~DocumentStoreStockBackend() override
    {
        repository_->close();
        repository_.reset();
    }

    DrillsStockRepository &repository() override { return *repository_; }

    // The fields must form a readable stock record, because one that the repository leaves out
    // never appears in its list and the wait ends in the exception.
    void seed(const QString &id, const Json &fields) override
    {
        awaitTask(store_->set(kCollection + QLatin1Char('/') + id, fields));
        if (!waitUntil([&] { return hasRecord(*repository_, id); }))
            throw std::runtime_error("The seeded stock document was not published");
    }

    QList<Json> storedRecords() override
    {
        QList<Json> records;
        for (const DocumentSnapshot &document : awaitTask(store_->getCollection(kCollection))) {
            // A snapshot without data becomes an empty object, so that it can still take its id.
            // The id is set last and replaces any field of that name.
            Json fields = document.data.value_or(Json::object());
            fields["id"] = document.id.toStdString();
            records.append(std::move(fields));
        }
        return records;
    }

    void breakStore() override
    {
        // Reads stay allowed, so the repository keeps its snapshot and storedRecords can still
        // show what the failed writes left behind.
        store_->setAccessRule(
            [](const QString &, DocumentAccess access) { return access == DocumentAccess::read; });
    }

private:
    // Has to name the same account, u1, as the repository built in the constructor.
    inline static const QString kCollection = QStringLiteral("accounts/u1/drillsStockV2");

    QTemporaryDir dir_;
    std::unique_ptr<SqliteDocumentStore> store_;
    std::unique_ptr<FirestoreDrillsStockRepository> repository_;
};

} // namespace

std::unique_ptr<StockBackend> makeStockBackend(const QString &name)
{
    if (name == QLatin1String("powersync"))
        return std::make_unique<PowerSyncStockBackend>();
    if (name == QLatin1String("docstore"))
        return std::make_unique<DocumentStoreStockBackend>();
    // An unknown name throws instead of returning null, so callers need not check the result.
    throw std::invalid_argument("No stock backend " + name.toStdString());
}

// Every name listed here must be one that makeStockBackend accepts; a new backend needs an entry
// in both.
QStringList stockBackendNames()
{
    return { QStringLiteral("powersync"), QStringLiteral("docstore") };
}

} // namespace mosalo::test
