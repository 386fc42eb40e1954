#pragma once

#include "platform/docstore/document_store.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <set>

namespace mosalo {

class SqliteConnection;

enum class DocumentAccess { read, write };

// Decides whether a path may be read or written. A collection query asks for its collection's
// path, every other call for the document's path.
using DocumentAccessRule = std::function<bool(const QString &path, DocumentAccess access)>;

// The document store kept on this machine, in a SQLite file of its own. The desktop never uses it
// at run time: it is there so that the document-store repositories run and can be tested against
// a store that behaves like a remote one. So every call completes through the event loop, never
// inside the call, and live queries deliver their snapshots the same way. An access rule lets a
// test make the store refuse reads or writes, and end running subscriptions when it changes.
class SqliteDocumentStore final : public DocumentStore {
    Q_OBJECT
public:
    // Opens or creates the file; throws DocumentStoreException ("unavailable") when it cannot.
    explicit SqliteDocumentStore(const QString &filePath, QObject *parent = nullptr);
    ~SqliteDocumentStore() override;

    [[nodiscard]] QString newDocumentId() override;

    [[nodiscard]] QCoro::Task<DocumentSnapshot> get(QString documentPath) override;
    [[nodiscard]] QCoro::Task<QList<DocumentSnapshot>> getCollection(
        QString collectionPath) override;
    QCoro::Task<> set(QString documentPath, Json data) override;
    QCoro::Task<> update(QString documentPath, Json fields) override;
    QCoro::Task<> remove(QString documentPath) override;
    QCoro::Task<> commit(WriteBatch batch) override;

    [[nodiscard]] std::unique_ptr<QuerySubscription> watchCollection(
        QString collectionPath, std::optional<FieldEquals> where = std::nullopt) override;
    [[nodiscard]] std::unique_ptr<DocumentSubscription> watchDocument(
        QString documentPath) override;

    // Replaces the access rule (the default allows everything). Running subscriptions whose
    // path the new rule refuses fail and end.
    void setAccessRule(DocumentAccessRule rule);

private:
    class Watch;
    template <class Subscription, class Snapshot>
    class LiveWatch;
    class CollectionWatch;
    class DocumentWatch;

    void checkAccess(const QString &path, DocumentAccess access) const;
    [[nodiscard]] bool allows(const QString &path, DocumentAccess access) const;
    [[nodiscard]] DocumentSnapshot readDocument(const QString &documentPath);
    [[nodiscard]] QList<DocumentSnapshot> readCollection(const QString &collectionPath);
    // Applies the writes in one transaction and refreshes the watches they touch.
    void applyWrites(const QList<WriteBatch::Operation> &operations);
    void applyOne(const WriteBatch::Operation &operation, std::set<QString> &touchedPaths);
    void refreshWatches(const std::set<QString> &touchedPaths);
    void forget(Watch *watch);

    std::unique_ptr<SqliteConnection> db_;
    DocumentAccessRule accessRule_;
    // Live watches, in the order they started; each removes itself when it ends.
    QList<Watch *> watches_;
};

} // namespace mosalo
