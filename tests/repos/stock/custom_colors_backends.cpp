/*
 * Provides the two storage backends that the custom colours tests run against, one over a document
 * store in a temporary folder and one over an account's synchronised database. Each constructor
 * creates its repository, starts counting its publications and waits for the first list, so a test
 * starts with a repository that has already published. Storing a document writes past the
 * repository and then waits until the publication count has risen. Each destructor closes the
 * repository before the store beneath it goes away.
 */
#include "custom_colors_backends.h"

#include "backend_rows.h"

#include "platform/docstore/sqlite_document_store.h"
#include "platform/sync/sqlite_sync_database.h"
#include "repos/firestore_custom_colors_repository.h"
#include "repos/power_sync_custom_colors_repository.h"
#include "support/account_database_fixture.h"
#include "support/await_task.h"
#include "sync/sync_schema.h"

#include <QTemporaryDir>

#include <stdexcept>

namespace mosalo::test {

void CustomColorsBackend::countPublications()
{
    // Calls the virtual repository(), so this has to run in the body of the derived constructor,
    // once the repository exists. The repository is also the context object, so the connection
    // ends with it.
    QObject::connect(
        &repository(), &CustomColorsRepository::customColorsChanged, &repository(), [this] {
            ++publications_;
        });
}

bool CustomColorsBackend::waitForPublicationAfter(int seen)
{
    return waitUntil([this, seen] { return publications_ > seen; });
}

namespace {

const QString kUid = QStringLiteral("u1");

const QString kDocumentPath = QStringLiteral("accounts/u1/configuration/customColors");

class DocumentStoreCustomColorsBackend final : public CustomColorsBackend {
public:
    DocumentStoreCustomColorsBackend()
    {
        // An invalid folder would otherwise show only later, as a less clear failure of the store.
        if (!dir_.isValid())
            throw std::runtime_error("No temporary folder for the document store");
        store_
            = std::make_unique<SqliteDocumentStore>(dir_.filePath(QStringLiteral("documents.db")));
        repository_ = std::make_unique<FirestoreCustomColorsRepository>(*store_, kUid);
        // Counting starts before the event loop runs again, so a first list that is delivered
        // asynchronously is counted.
        countPublications();
        if (!waitForPublicationAfter(0))
            throw std::runtime_error("The custom colours repository published no first list");
    }

    ~DocumentStoreCustomColorsBackend() override
    {
        // Closed and destroyed here, while the store it refers to still exists.
        repository_->close();
        repository_.reset();
    }

    CustomColorsRepository &repository() override { return *repository_; }

    void storeDocument(const Json &document) override
    {
        // Taken before the write, since the delivery may arrive while the write is being awaited;
        // a count taken afterwards could already include it, and the wait would run out.
        const int seen = publications();
        awaitTask(store_->set(kDocumentPath, document));
        if (!waitForPublicationAfter(seen))
            throw std::runtime_error("The stored custom colours were not published");
    }

    std::optional<Json> storedDocument() override
    {
        return awaitTask(store_->get(kDocumentPath)).data;
    }

    void breakStore() override
    {
        // Reads stay allowed, so the stored document can still be inspected while writes are
        // refused.
        store_->setAccessRule(
            [](const QString &, DocumentAccess access) { return access == DocumentAccess::read; });
    }

private:
    // Members are destroyed in reverse order, so the store goes before the folder that holds its
    // file.
    QTemporaryDir dir_;
    std::unique_ptr<SqliteDocumentStore> store_;
    std::unique_ptr<FirestoreCustomColorsRepository> repository_;
};

} // namespace

struct PowerSyncCustomColorsBackend::Parts {
    // Declared first because the initialiser of `database` uses it.
    AccountDatabaseFixture account;
    std::shared_ptr<SyncDatabase> database = account.database();
    std::unique_ptr<PowerSyncCustomColorsRepository> repository;
};

PowerSyncCustomColorsBackend::PowerSyncCustomColorsBackend()
    : parts_(std::make_unique<Parts>())
{
    parts_->repository = std::make_unique<PowerSyncCustomColorsRepository>(kUid, parts_->database);
    countPublications();
    if (!waitForPublicationAfter(0))
        throw std::runtime_error("The custom colours repository published no first list");
}

PowerSyncCustomColorsBackend::~PowerSyncCustomColorsBackend()
{
    parts_->repository->close();
    parts_->repository.reset();
}

CustomColorsRepository &PowerSyncCustomColorsBackend::repository()
{
    return *parts_->repository;
}

void PowerSyncCustomColorsBackend::storeDocument(const Json &document)
{
    storeData(document.dump());
}

void PowerSyncCustomColorsBackend::storeData(const std::string &data)
{
    const int seen = publications();
    // Goes to the database and not through the repository, under the row id of the same account
    // and document type, so that the repository meets the text as a change from elsewhere.
    awaitTask(parts_->database->execute(kWriteConfigurationSql,
        { configurationRowId(kUid, kCustomColorsDocType).toStdString(), "customColors", data }));
    if (!waitForPublicationAfter(seen))
        throw std::runtime_error("The stored custom colours were not published");
}

std::optional<Json> PowerSyncCustomColorsBackend::storedDocument()
{
    const auto row = awaitTask(parts_->database->getOptional(
        kReadConfigurationSql, { configurationRowId(kUid, kCustomColorsDocType).toStdString() }));
    if (!row)
        return std::nullopt;
    // A text that is no document shows as a discarded value rather than failing the test.
    return parseJsonOrDiscarded((*row)["data"].get<std::string>());
}

void PowerSyncCustomColorsBackend::breakStore()
{
    // Closes the whole account database, where the document store's backend only refuses writes.
    parts_->account.close();
}

std::unique_ptr<CustomColorsBackend> makeCustomColorsBackend(const QString &name)
{
    if (name == QLatin1String("powersync"))
        return std::make_unique<PowerSyncCustomColorsBackend>();
    if (name == QLatin1String("docstore"))
        return std::make_unique<DocumentStoreCustomColorsBackend>();
    // An unknown name throws instead of returning null, so a misspelt data row fails at once.
    throw std::invalid_argument("No custom colours backend " + name.toStdString());
}

QStringList customColorsBackendNames()
{
    return { QStringLiteral("powersync"), QStringLiteral("docstore") };
}

} // namespace mosalo::test
