/*
 * Lets the same project tests run against two kinds of storage, a sync database and a document
 * store, chosen by name. Each backend hands out a repository under test and also reads and writes
 * the same storage directly, so a test can prepare data or check results without going through
 * that repository. The signals of a repository are recorded by a listener, which has to be
 * connected before the first publication a test wants to see. Waiting for a load then means
 * waiting until both the kit list and the wishlist have been recorded.
 */
#include "projects_backend.h"

#include "platform/docstore/sqlite_document_store.h"
#include "platform/sync/sqlite_sync_database.h"
#include "repos/firestore_projects_repository.h"
#include "repos/power_sync_projects_repository.h"
#include "support/account_database_fixture.h"
#include "support/await_task.h"
#include "sync/sync_schema.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

namespace mosalo::test {

namespace {

class SyncBackend final : public ProjectsBackend {
public:
    SyncBackend()
        : account_(QStringLiteral("kits"))
        , database_(account_.database())
    {
    }

    std::unique_ptr<ProjectsRepository> makeRepository() override
    {
        return std::make_unique<PowerSyncProjectsRepository>(database_);
    }

    std::optional<Project> stored(const QString &id) override
    {
        const auto row = awaitTask(database_->getOptional(
            QStringLiteral("SELECT * FROM projects WHERE id = ?"), { id.toStdString() }));
        // An unknown id gives an empty result, not an error, so a test can check that a project is
        // absent.
        if (!row)
            return std::nullopt;
        return projectFromRow(*row);
    }

    void store(const Project &kit) override
    {
        // The kit needs a documentID, because it is dereferenced here without a check.
        const SqlStatement insert = insertProjectStatement(*kit->documentID, kit);
        awaitTask(database_->execute(insert.sql, insert.params));
    }

    int writeCount() override { return static_cast<int>(awaitTask(database_->uploadQueueCount())); }

    bool isNewKitId(const QString &id) const override
    {
        // Accepts lower-case version 4 UUIDs only: the third group starts with 4 and the fourth
        // with 8, 9, a or b. Being static, the pattern is compiled once.
        static const QRegularExpression uuid4(QStringLiteral(
            "^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
        return uuid4.match(id).hasMatch();
    }

    [[nodiscard]] SyncDatabase &database() { return *database_; }

private:
    AccountDatabaseFixture account_;
    // Declared after account_ because the constructor fills it from that fixture; members are
    // initialised in declaration order.
    std::shared_ptr<SyncDatabase> database_;
};

// Passes every call on to the real store and counts the writes.
class CountingDocumentStore final : public DocumentStore {
public:
    explicit CountingDocumentStore(std::unique_ptr<DocumentStore> store)
        : store_(std::move(store))
    {
    }

    QString newDocumentId() override { return store_->newDocumentId(); }
    QCoro::Task<DocumentSnapshot> get(QString path) override { return store_->get(path); }
    QCoro::Task<QList<DocumentSnapshot>> getCollection(QString path) override
    {
        return store_->getCollection(path);
    }
    QCoro::Task<> set(QString path, Json data) override
    {
        // Counted when the call is made, before the returned task has finished, so a write that
        // later fails is counted too.
        ++writes;
        return store_->set(path, data);
    }
    QCoro::Task<> update(QString path, Json fields) override
    {
        ++writes;
        return store_->update(path, fields);
    }
    QCoro::Task<> remove(QString path) override
    {
        ++writes;
        return store_->remove(path);
    }
    QCoro::Task<> commit(WriteBatch batch) override
    {
        // A batch counts as one write, however many changes it holds.
        ++writes;
        return store_->commit(batch);
    }
    std::unique_ptr<QuerySubscription> watchCollection(
        QString path, std::optional<FieldEquals> where) override
    {
        return store_->watchCollection(path, where);
    }
    std::unique_ptr<DocumentSubscription> watchDocument(QString path) override
    {
        return store_->watchDocument(path);
    }

    int writes = 0;

private:
    std::unique_ptr<DocumentStore> store_;
};

class DocumentStoreBackend final : public ProjectsBackend {
public:
    DocumentStoreBackend()
    {
        if (!dir_.isValid())
            throw std::runtime_error("no temporary folder");
        store_ = std::make_shared<CountingDocumentStore>(
            std::make_unique<SqliteDocumentStore>(dir_.filePath(QStringLiteral("documents.db"))));
    }

    std::unique_ptr<ProjectsRepository> makeRepository() override
    {
        return std::make_unique<FirestoreProjectsRepository>(kUid, store_);
    }

    std::optional<Project> stored(const QString &id) override
    {
        const DocumentSnapshot document = awaitTask(store_->get(path(id)));
        if (!document.data)
            return std::nullopt;
        return Project::fromJsonAndDocumentID(*document.data, id);
    }

    void store(const Project &kit) override
    {
        Json data = kit.toJson();
        // The stored document has no "tags" field, whatever the kit holds, so a later read has to
        // cope with its absence.
        data.erase("tags");
        // Remembered so that the count can be put back: at 3, the set below raises it to 4 and the
        // last line returns it to 3. The write goes through the counting store, the same one the
        // repository uses.
        const int writes = store_->writes;
        awaitTask(store_->set(path(*kit->documentID), data));
        // Writes of the test itself do not count.
        store_->writes = writes;
    }

    int writeCount() override { return store_->writes; }

    bool isNewKitId(const QString &id) const override
    {
        static const QRegularExpression storeId(QStringLiteral("^[A-Za-z0-9]{20}$"));
        return storeId.match(id).hasMatch();
    }

private:
    inline static const QString kUid = QStringLiteral("uid-1");

    static QString path(const QString &id)
    {
        // Uses the same kUid as makeRepository(), so direct access and the repository address one
        // account. For id "k1" the result is "accounts/uid-1/projects/k1".
        return QStringLiteral("accounts/%1/projects/%2").arg(kUid, id);
    }

    // Declared before store_ so that it is destroyed after it: the folder is deleted only once
    // this backend has let go of its store.
    QTemporaryDir dir_;
    std::shared_ptr<CountingDocumentStore> store_;
};

} // namespace

std::unique_ptr<ProjectsBackend> makeProjectsBackend(const QString &name)
{
    // The match is exact and case-sensitive, so these names must stay equal to those in
    // projectsBackendNames(). Any other name throws.
    if (name == QLatin1String("sync"))
        return std::make_unique<SyncBackend>();
    if (name == QLatin1String("document store"))
        return std::make_unique<DocumentStoreBackend>();
    throw std::invalid_argument("no such backend: " + name.toStdString());
}

QStringList projectsBackendNames()
{
    return { QStringLiteral("sync"), QStringLiteral("document store") };
}

Publications::Publications(ProjectsRepository &repository)
{
    // Passing this as the context ends the connection when the recorder is destroyed, so the
    // lambda can't write to a dead object.
    connect(&repository,
        &ProjectsRepository::projectsChanged,
        this,
        [this](const QList<Project> &list, const KeyedChanges &changes) {
            // Both list signals append to order, which keeps their relative sequence; kits and
            // kitsChanges grow together, so equal indexes belong to one publication.
            order << QStringLiteral("kits");
            kits << list;
            kitsChanges << changes;
        });
    connect(&repository,
        &ProjectsRepository::wishlistChanged,
        this,
        [this](const QList<Project> &list, const KeyedChanges &changes) {
            order << QStringLiteral("wishlist");
            wishlists << list;
            wishlistChanges << changes;
        });
    connect(&repository,
        &ProjectsRepository::combinedProjectsChanged,
        this,
        [this](const QList<Project> &) { ++combined; });
    connect(&repository, &ProjectsRepository::closed, this, [this] { ++closed; });
}

void Publications::clear()
{
    order.clear();
    kits.clear();
    wishlists.clear();
    kitsChanges.clear();
    wishlistChanges.clear();
    // The closed count is not reset, so it runs on across calls to clear().
    combined = 0;
}

bool loaded(const Publications &publications)
{
    // Runs the event loop until both lists have arrived, and returns false on timeout. An empty
    // project list counts as arrived, since kits holds one entry per publication. After clear(),
    // both must be published again.
    return QTest::qWaitFor(
        [&] { return !publications.kits.isEmpty() && !publications.wishlists.isEmpty(); });
}

Project testKit(const QString &id, const QString &name, bool wishlist, DrillType drillType)
{
    // The wishlist flag sets both the status here and isWishList below, so the two agree.
    Project kit = Project::createEmptyProject(
        wishlist ? ProjectStatusTypes::wishList : ProjectStatusTypes::started);
    kit.edit().documentID = id;
    kit.edit().projectName = name;
    kit.edit().isWishList = wishlist;
    kit.edit().drillType = drillType;
    return kit;
}

QStringList namesOf(const QList<Project> &kits)
{
    QStringList names;
    for (const Project &kit : kits)
        names << kit->projectName.value_or(QStringLiteral("<none>"));
    return names;
}

} // namespace mosalo::test
