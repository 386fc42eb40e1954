/*
 * Keeps JSON documents as rows of one SQLite table and sends new results to live watches after
 * committed writes. Database work runs during the call itself, but its result or error is held
 * back until a later turn of the event loop, and watch signals are queued in the same spirit.
 * Single writes become batches of one, so all writes share the same path: check, execute in a
 * transaction, commit, then refresh the watches that the touched paths concern. The store and its
 * watches hold plain pointers to each other, which forget() and detach() clear when either side
 * goes away.
 */
#include "platform/docstore/sqlite_document_store.h"

#include "platform/sync/sqlite_connection.h"
#include "utils/logger.h"

#include <QMetaObject>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>
#include <coroutine>
#include <exception>
#include <map>
#include <type_traits>
#include <utility>

namespace mosalo {

namespace {

// Stored names: changing them makes existing files unreadable.
constexpr auto kSchemaSql = "CREATE TABLE IF NOT EXISTS documents ("
                            "path TEXT PRIMARY KEY NOT NULL, collection TEXT NOT NULL, "
                            "id TEXT NOT NULL, data TEXT NOT NULL);"
                            "CREATE INDEX IF NOT EXISTS documents_by_collection "
                            "ON documents (collection, id);";
constexpr auto kSelectDocumentSql = "SELECT data FROM documents WHERE path = ?";
constexpr auto kSelectCollectionSql
    = "SELECT id, data FROM documents WHERE collection = ? ORDER BY id";
// On a conflict only the data changes: collection and id are derived from the path, so the
// existing row already holds the right ones.
constexpr auto kUpsertSql
    = "INSERT INTO documents (path, collection, id, data) VALUES (?, ?, ?, ?) "
      "ON CONFLICT (path) DO UPDATE SET data = excluded.data";
constexpr auto kUpdateSql = "UPDATE documents SET data = ? WHERE path = ?";
constexpr auto kDeleteSql = "DELETE FROM documents WHERE path = ?";

constexpr char kIdAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr int kIdLength = 20;

const QString kInvalidArgument = QStringLiteral("invalid-argument");

enum class PathKind { collection, document };

// Paths alternate collection and document ids, so a document path has an even number of
// segments. Empty, "." and ".." segments are refused so that two spellings never name one
// document.
void validatePath(const QString &path, PathKind kind)
{
    // "accounts/u1" splits into two segments and is a document; "accounts/u1/projects" splits into
    // three and is a collection. A leading, trailing or doubled slash gives an empty segment, and
    // so does an empty path, so these are refused too.
    const QStringList segments = path.split(QLatin1Char('/'));
    const bool wellFormed
        = std::none_of(segments.begin(), segments.end(), [](const QString &segment) {
              return segment.isEmpty() || segment == QLatin1String(".")
                  || segment == QLatin1String("..");
          });
    const bool document = kind == PathKind::document;
    if (!wellFormed || (segments.size() % 2 == 0) != document) {
        throw DocumentStoreException(kInvalidArgument,
            QStringLiteral("\"%1\" is not a %2 path")
                .arg(path, document ? QStringLiteral("document") : QStringLiteral("collection")));
    }
}

QString parentCollection(const QString &documentPath)
{
    // For "accounts/u1/projects/p1" this gives "accounts/u1/projects", and documentId() gives
    // "p1". Both expect a validated path: without a slash, each would return the whole string.
    return documentPath.left(documentPath.lastIndexOf(QLatin1Char('/')));
}

QString documentId(const QString &documentPath)
{
    return documentPath.mid(documentPath.lastIndexOf(QLatin1Char('/')) + 1);
}

void requireObject(const Json &data, const QString &path)
{
    if (!data.is_object())
        throw DocumentStoreException(
            kInvalidArgument, QStringLiteral("The data for \"%1\" is not an object").arg(path));
}

Json text(const QString &value)
{
    return Json(value.toStdString());
}

Json storedText(const Json &data, const QString &path)
{
    try {
        return Json(data.dump());
    } catch (const Json::exception &error) {
        // Strings that are not UTF-8 cannot be stored.
        throw DocumentStoreException(kInvalidArgument,
            QStringLiteral("The data for \"%1\" cannot be stored: %2")
                .arg(path, QString::fromUtf8(error.what())));
    }
}

Json parseStored(const Json &column, const QString &path)
{
    try {
        // Text that does not parse and valid JSON that is not an object both end at the throw
        // below, so callers can rely on getting an object.
        Json data = parseJson(column.get<std::string>());
        if (data.is_object())
            return data;
    } catch (const Json::exception &) {
    }
    throw DocumentStoreException(QStringLiteral("internal"),
        QStringLiteral("The stored document \"%1\" is damaged").arg(path));
}

DocumentStoreException unavailable(const SqlError &error)
{
    return DocumentStoreException(QStringLiteral("unavailable"), QString::fromUtf8(error.what()));
}

DocumentStoreException permissionDenied(const QString &path)
{
    return DocumentStoreException(QStringLiteral("permission-denied"),
        QStringLiteral("Access to \"%1\" is not allowed").arg(path));
}

// Resumes the awaiting coroutine from the event loop, as a reply from a remote store would.
struct NextEventLoopTurn {
    [[nodiscard]] bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) const
    {
        // The timer belongs to the calling thread, so the task completes only if that thread runs
        // an event loop.
        QTimer::singleShot(0, [waiting] { waiting.resume(); });
    }
    void await_resume() const noexcept { }
};

// Runs the work now and completes the task from the event loop with its result or failure.
template <class T>
QCoro::Task<T> completeLater(std::function<T()> work)
{
    // The optional spares T a default constructor. It cannot hold void, so a bool takes its place
    // there and is not used.
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> result {};
    std::exception_ptr failure;
    try {
        if constexpr (std::is_void_v<T>)
            work();
        else
            result.emplace(work());
    } catch (...) {
        // The failure is kept until after the suspension, so errors arrive with the same timing as
        // results.
        failure = std::current_exception();
    }
    NextEventLoopTurn turn;
    co_await turn;
    if (failure)
        std::rethrow_exception(failure);
    if constexpr (!std::is_void_v<T>)
        co_return std::move(*result);
}

// Rolls back unless commit() was called.
class WriteTransaction final {
public:
    explicit WriteTransaction(SqliteConnection &db)
        : db_(db)
    {
        // IMMEDIATE takes the write lock at once, so a competing writer is met here and not
        // halfway through the batch. If this throws, the destructor does not run and no rollback
        // is tried.
        db_.exec("BEGIN IMMEDIATE");
    }
    ~WriteTransaction()
    {
        if (committed_)
            return;
        // The destructor may run while another exception unwinds the stack, and an exception
        // leaving it would end the program, so a failed rollback is only logged.
        try {
            db_.exec("ROLLBACK");
        } catch (const SqlError &error) {
            logger().e(std::string("Could not roll back a document store write: ") + error.what());
        }
    }
    WriteTransaction(const WriteTransaction &) = delete;
    WriteTransaction &operator=(const WriteTransaction &) = delete;

    void commit()
    {
        db_.exec("COMMIT");
        // Set only after COMMIT succeeded; when COMMIT throws, the destructor still rolls back.
        committed_ = true;
    }

private:
    SqliteConnection &db_;
    bool committed_ = false;
};

} // namespace

// What the store knows of a live query or document: which writes concern it, and how to bring
// it up to date. The store tells it when it goes away.
class SqliteDocumentStore::Watch {
public:
    Watch(SqliteDocumentStore *store, QString path)
        : store_(store)
        , path_(std::move(path))
    {
        // The watch is listed before its path has been validated; for a bad path, start() calls
        // fail(), which takes it off the list again.
        store_->watches_.append(this);
    }
    virtual ~Watch() = default;
    Watch(const Watch &) = delete;
    Watch &operator=(const Watch &) = delete;

    [[nodiscard]] const QString &path() const { return path_; }
    [[nodiscard]] virtual bool concerns(const QString &documentPath) const = 0;
    // Reads the current result and queues a snapshot when it differs from the last one
    // delivered; a failure queues `failed` and ends the watch.
    virtual void refresh() = 0;
    virtual void fail(const QString &error) = 0;
    // For the store's destructor: the subscriber still owns the watch, which must not reach back
    // into the store afterwards.
    void detach() { store_ = nullptr; }

protected:
    // Stops refreshes; what is already queued is still delivered.
    void stop()
    {
        // Safe to repeat: the pointer is null after the first call, so cancelling and then
        // deleting a watch unregisters it once.
        if (store_)
            store_->forget(this);
        store_ = nullptr;
    }

    // Null once the watch has ended or the store is gone; refresh() then does nothing.
    SqliteDocumentStore *store_ = nullptr;
    QString path_;
};

// Queues every delivery so that it reaches the subscriber from the event loop, never from
// inside the write that caused it; a cancelled subscription drops what is still queued.
template <class Subscription, class Snapshot>
class SqliteDocumentStore::LiveWatch : public Subscription, public Watch {
public:
    LiveWatch(SqliteDocumentStore *store, QString path)
        : Watch(store, std::move(path))
    {
    }
    // The base destructor does not unregister, so without this the store would keep a dangling
    // pointer. Qt discards calls still queued for a deleted object.
    ~LiveWatch() override { stop(); }

    void cancel() override
    {
        // stop() alone would let snapshots already queued through; the flag makes them drop out on
        // arrival.
        cancelled_ = true;
        stop();
    }

    void fail(const QString &error) override
    {
        // Stopping first means no snapshot can be queued behind the failure. Those queued earlier
        // are still delivered before it.
        stop();
        QMetaObject::invokeMethod(
            this,
            [this, error] {
                if (!cancelled_)
                    Q_EMIT this->failed(error);
            },
            Qt::QueuedConnection);
    }

    // Queues the first snapshot, or the failure when the path is not of the given kind.
    void start(PathKind kind)
    {
        try {
            validatePath(path_, kind);
        } catch (const DocumentStoreException &error) {
            fail(QString::fromUtf8(error.what()));
            return;
        }
        refresh();
    }

    void refresh() override
    {
        if (!store_)
            return;
        try {
            // The rule is asked again at every refresh. The read functions turn SQLite errors into
            // DocumentStoreException, so the one catch below ends the watch for a denied path, a
            // damaged document and a failing database alike.
            store_->checkAccess(path_, DocumentAccess::read);
            // nextSnapshot() also records the result as the last one, so what it returns has to be
            // queued: a dropped snapshot's changes would not appear in the next comparison.
            std::optional<Snapshot> next = nextSnapshot();
            if (!next)
                return;
            QMetaObject::invokeMethod(
                this,
                [this, delivered = std::move(*next)] {
                    if (!cancelled_)
                        Q_EMIT this->snapshot(delivered);
                },
                Qt::QueuedConnection);
        } catch (const DocumentStoreException &error) {
            fail(QString::fromUtf8(error.what()));
        }
    }

protected:
    // The snapshot to deliver, or nothing when the result did not change visibly.
    [[nodiscard]] virtual std::optional<Snapshot> nextSnapshot() = 0;

    // False until the first result has been read, which tells "nothing changed" from "nothing
    // delivered yet".
    bool started_ = false;

private:
    bool cancelled_ = false;
};

class SqliteDocumentStore::CollectionWatch final
    : public LiveWatch<QuerySubscription, QuerySnapshot> {
public:
    CollectionWatch(
        SqliteDocumentStore *store, QString collectionPath, std::optional<FieldEquals> where)
        : LiveWatch(store, std::move(collectionPath))
        , where_(std::move(where))
    {
    }

    [[nodiscard]] bool concerns(const QString &documentPath) const override
    {
        // Only direct children count: a write to "accounts/u1/projects/p1" concerns
        // "accounts/u1/projects", one to "accounts/u1/projects/p1/tasks/t1" does not. The filter
        // is left out on purpose of this test, since a document that stops matching must be
        // reported as removed.
        return parentCollection(documentPath) == path_;
    }

protected:
    std::optional<QuerySnapshot> nextSnapshot() override
    {
        QuerySnapshot next;
        std::map<QString, Json> current;
        for (auto &document : store_->readCollection(path_)) {
            if (matches(*document.data)) {
                // The copy must come before the next line moves the document away.
                current.emplace(document.id, *document.data);
                next.documents.append(std::move(document));
            }
        }
        // With a=1, b=2 last time and b=3, c=4 now, the changes are: a removed with its old data
        // 1, b modified, c added. Removals come first, the rest follow in id order. A document
        // that no longer passes the filter counts as removed even though it still exists.
        for (const auto &[id, data] : last_) {
            if (!current.contains(id))
                next.changes.append({ DocumentChangeType::removed, { id, data } });
        }
        for (const auto &document : std::as_const(next.documents)) {
            const auto previous = last_.find(document.id);
            if (previous == last_.end())
                next.changes.append({ DocumentChangeType::added, document });
            else if (previous->second != *document.data)
                next.changes.append({ DocumentChangeType::modified, document });
        }
        last_ = std::move(current);
        // The first snapshot is delivered even when the collection is empty.
        if (std::exchange(started_, true) && next.changes.isEmpty())
            return std::nullopt;
        return next;
    }

private:
    [[nodiscard]] bool matches(const Json &data) const
    {
        if (!where_)
            return true;
        // A document without the field does not match, even when the wanted value is null.
        const auto field = data.find(where_->field.toStdString());
        return field != data.end() && *field == where_->value;
    }

    std::optional<FieldEquals> where_;
    // The documents of the last snapshot by id, to tell what changed since.
    std::map<QString, Json> last_;
};

class SqliteDocumentStore::DocumentWatch final
    : public LiveWatch<DocumentSubscription, DocumentSnapshot> {
public:
    DocumentWatch(SqliteDocumentStore *store, QString documentPath)
        : LiveWatch(store, std::move(documentPath))
    {
    }

    [[nodiscard]] bool concerns(const QString &documentPath) const override
    {
        return documentPath == path_;
    }

protected:
    std::optional<DocumentSnapshot> nextSnapshot() override
    {
        DocumentSnapshot next = store_->readDocument(path_);
        // Two absent results compare equal, so deleting a missing document stays silent, but the
        // first snapshot is delivered even when there is no document.
        if (std::exchange(started_, true) && next.data == last_)
            return std::nullopt;
        last_ = next.data;
        return next;
    }

private:
    std::optional<Json> last_;
};

SqliteDocumentStore::SqliteDocumentStore(const QString &filePath, QObject *parent)
    : DocumentStore(parent)
{
    // SQLite would quietly open a private temporary database for an empty name.
    if (filePath.isEmpty())
        throw DocumentStoreException(
            kInvalidArgument, QStringLiteral("The document store needs a file"));
    try {
        db_ = std::make_unique<SqliteConnection>(filePath, true);
        // Both statements apply only when the table or index is missing, so running them at every
        // opening leaves stored documents alone.
        db_->exec(kSchemaSql);
    } catch (const SqlError &error) {
        throw DocumentStoreException(QStringLiteral("unavailable"),
            QStringLiteral("Could not open the document store %1: %2")
                .arg(filePath, QString::fromUtf8(error.what())));
    }
}

SqliteDocumentStore::~SqliteDocumentStore()
{
    // Subscribers own the watches and may keep them longer than the store. They get no failure
    // signal here, just no further snapshots.
    for (Watch *watch : std::as_const(watches_))
        watch->detach();
}

QString SqliteDocumentStore::newDocumentId()
{
    // sizeof counts the closing null character, so this is 63 - 1 = 62; bounded() excludes its
    // limit, which gives indexes 0 to 61.
    constexpr int alphabetSize = sizeof(kIdAlphabet) - 1;
    QString id;
    id.reserve(kIdLength);
    for (int i = 0; i < kIdLength; ++i)
        id.append(QLatin1Char(kIdAlphabet[QRandomGenerator::system()->bounded(alphabetSize)]));
    return id;
}

QCoro::Task<DocumentSnapshot> SqliteDocumentStore::get(QString documentPath)
{
    // The checks sit inside the work so that a bad path fails the task and not the call.
    // Validation comes first, so the access rule sees only well-formed paths. The work is done
    // before the task suspends, so the store is not needed when it resumes.
    return completeLater<DocumentSnapshot>([this, documentPath] {
        validatePath(documentPath, PathKind::document);
        checkAccess(documentPath, DocumentAccess::read);
        return readDocument(documentPath);
    });
}

QCoro::Task<QList<DocumentSnapshot>> SqliteDocumentStore::getCollection(QString collectionPath)
{
    return completeLater<QList<DocumentSnapshot>>([this, collectionPath] {
        validatePath(collectionPath, PathKind::collection);
        checkAccess(collectionPath, DocumentAccess::read);
        return readCollection(collectionPath);
    });
}

QCoro::Task<> SqliteDocumentStore::set(QString documentPath, Json data)
{
    WriteBatch batch;
    batch.set(std::move(documentPath), std::move(data));
    return commit(std::move(batch));
}

QCoro::Task<> SqliteDocumentStore::update(QString documentPath, Json fields)
{
    WriteBatch batch;
    batch.update(std::move(documentPath), std::move(fields));
    return commit(std::move(batch));
}

QCoro::Task<> SqliteDocumentStore::remove(QString documentPath)
{
    WriteBatch batch;
    batch.remove(std::move(documentPath));
    return commit(std::move(batch));
}

QCoro::Task<> SqliteDocumentStore::commit(WriteBatch batch)
{
    return completeLater<void>(
        [this, operations = batch.operations()] { applyWrites(operations); });
}

std::unique_ptr<QuerySubscription> SqliteDocumentStore::watchCollection(
    QString collectionPath, std::optional<FieldEquals> where)
{
    auto watch
        = std::make_unique<CollectionWatch>(this, std::move(collectionPath), std::move(where));
    // Starting is a separate step because it calls the virtual nextSnapshot(), which a base
    // constructor could not reach in the derived class. Signals are queued, so the caller can
    // still connect after this returns and before going back to the event loop.
    watch->start(PathKind::collection);
    return watch;
}

std::unique_ptr<DocumentSubscription> SqliteDocumentStore::watchDocument(QString documentPath)
{
    auto watch = std::make_unique<DocumentWatch>(this, std::move(documentPath));
    watch->start(PathKind::document);
    return watch;
}

void SqliteDocumentStore::setAccessRule(DocumentAccessRule rule)
{
    accessRule_ = std::move(rule);
    // A copy, because fail() takes the watch off the list being walked. Watches that may still
    // read are left as they are, and one ended here does not come back when a later rule allows
    // its path again.
    const auto watches = watches_;
    for (Watch *watch : watches) {
        if (watches_.contains(watch) && !allows(watch->path(), DocumentAccess::read))
            watch->fail(QString::fromUtf8(permissionDenied(watch->path()).what()));
    }
}

bool SqliteDocumentStore::allows(const QString &path, DocumentAccess access) const
{
    // Without a rule, every access is allowed.
    return !accessRule_ || accessRule_(path, access);
}

void SqliteDocumentStore::checkAccess(const QString &path, DocumentAccess access) const
{
    if (!allows(path, access))
        throw permissionDenied(path);
}

DocumentSnapshot SqliteDocumentStore::readDocument(const QString &documentPath)
{
    // A missing row is not an error: the snapshot then has the id but no data.
    DocumentSnapshot snapshot { documentId(documentPath), std::nullopt };
    try {
        const auto rows = db_->query(kSelectDocumentSql, { text(documentPath) });
        if (!rows.empty())
            snapshot.data = parseStored(rows.front().at("data"), documentPath);
    } catch (const SqlError &error) {
        throw unavailable(error);
    }
    return snapshot;
}

QList<DocumentSnapshot> SqliteDocumentStore::readCollection(const QString &collectionPath)
{
    QList<DocumentSnapshot> documents;
    try {
        const auto rows = db_->query(kSelectCollectionSql, { text(collectionPath) });
        documents.reserve(static_cast<qsizetype>(rows.size()));
        for (const auto &row : rows) {
            // One damaged document fails the read of the whole collection; the path is rebuilt
            // here so that the error names that document.
            const QString id = QString::fromStdString(row.at("id").get<std::string>());
            documents.append(
                { id, parseStored(row.at("data"), collectionPath + QLatin1Char('/') + id) });
        }
    } catch (const SqlError &error) {
        throw unavailable(error);
    }
    return documents;
}

void SqliteDocumentStore::applyWrites(const QList<WriteBatch::Operation> &operations)
{
    std::set<QString> touchedPaths;
    try {
        // The transaction lives inside the try block, so an exception from an operation rolls back
        // all earlier ones. For example, a valid set followed by an update of a missing document
        // stores nothing. A DocumentStoreException passes the catch below unchanged.
        WriteTransaction transaction(*db_);
        for (const auto &operation : operations)
            applyOne(operation, touchedPaths);
        transaction.commit();
    } catch (const SqlError &error) {
        throw unavailable(error);
    }
    // Reached only after the commit, so watches read committed data and a failed batch causes no
    // refresh.
    refreshWatches(touchedPaths);
}

void SqliteDocumentStore::applyOne(
    const WriteBatch::Operation &operation, std::set<QString> &touchedPaths)
{
    const QString &path
        = std::visit([](const auto &write) -> const QString & { return write.path; }, operation);
    // Each operation is checked when its turn comes, not up front; a refusal relies on the
    // rollback to undo those before it.
    validatePath(path, PathKind::document);
    checkAccess(path, DocumentAccess::write);
    if (const auto *set = std::get_if<WriteBatch::Set>(&operation)) {
        requireObject(set->data, path);
        db_->query(kUpsertSql,
            { text(path),
                text(parentCollection(path)),
                text(documentId(path)),
                storedText(set->data, path) });
    } else if (const auto *update = std::get_if<WriteBatch::Update>(&operation)) {
        requireObject(update->fields, path);
        // Read inside the transaction, so earlier operations of the batch count: set then update
        // of a new path works, remove then update fails with "not-found".
        const auto rows = db_->query(kSelectDocumentSql, { text(path) });
        if (rows.empty())
            throw DocumentStoreException(QStringLiteral("not-found"),
                QStringLiteral("There is no document \"%1\" to update").arg(path));
        // The merge is one level deep: stored {"a":1,"b":{"x":1}} with fields {"b":{"y":2}}
        // becomes {"a":1,"b":{"y":2}}. A null value is stored as null and does not remove the
        // field.
        Json data = parseStored(rows.front().at("data"), path);
        // Fields already there keep their place; new ones come last.
        for (const auto &[key, value] : update->fields.items())
            data[key] = value;
        db_->query(kUpdateSql, { storedText(data, path), text(path) });
    } else {
        // Matches this exact path only: documents in collections below it keep their rows.
        // Deleting nothing is no error.
        db_->query(kDeleteSql, { text(path) });
    }
    // A write that changed nothing is listed too; the watches compare results themselves and stay
    // silent.
    touchedPaths.insert(path);
}

void SqliteDocumentStore::refreshWatches(const std::set<QString> &touchedPaths)
{
    // A refresh that fails ends its watch, which changes the list.
    const auto watches = watches_;
    for (Watch *watch : watches) {
        // One match is enough, so a batch that writes three documents of a collection refreshes
        // its watch once and yields a single snapshot with all three changes.
        const bool touched = std::any_of(touchedPaths.begin(),
            touchedPaths.end(),
            [watch](const QString &path) { return watch->concerns(path); });
        if (touched && watches_.contains(watch))
            watch->refresh();
    }
}

void SqliteDocumentStore::forget(Watch *watch)
{
    watches_.removeOne(watch);
}

} // namespace mosalo
