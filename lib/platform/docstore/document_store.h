#pragma once

#include "utils/json.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>
#include <variant>

namespace mosalo {

// A document database laid out as collections of documents, each document a JSON object and a
// parent of further collections. Paths alternate collection and document ids:
// "accounts/<uid>/projects" is a collection, "accounts/<uid>/projects/<id>" a document.

// A failure of the store. `code` is the store's own word for it ("permission-denied",
// "not-found", "invalid-argument", "unavailable", …); the text always contains it.
class DocumentStoreException : public std::runtime_error {
public:
    DocumentStoreException(QString code, const QString &message);
    [[nodiscard]] const QString &code() const { return code_; }

private:
    QString code_;
};

// One document as read: its id, and its fields when it exists.
struct DocumentSnapshot {
    QString id;
    std::optional<Json> data;

    [[nodiscard]] bool exists() const { return data.has_value(); }
    bool operator==(const DocumentSnapshot &) const = default;
};

enum class DocumentChangeType { added, modified, removed };

// How one document of a query's result changed since the query's previous snapshot. A removed
// document carries its last known data.
struct DocumentChange {
    DocumentChangeType type = DocumentChangeType::added;
    DocumentSnapshot document;
    bool operator==(const DocumentChange &) const = default;
};

// A query's full result and what changed since its previous snapshot. The first snapshot of a
// query lists every document as added.
struct QuerySnapshot {
    QList<DocumentSnapshot> documents;
    QList<DocumentChange> changes;
};

// Only documents whose top-level `field` equals `value` (a JSON scalar).
struct FieldEquals {
    QString field;
    Json value;
};

// Writes that the store applies all together or not at all.
class WriteBatch {
public:
    struct Set {
        QString path;
        Json data;
    };
    struct Update {
        QString path;
        Json fields;
    };
    struct Delete {
        QString path;
    };
    using Operation = std::variant<Set, Update, Delete>;

    void set(QString documentPath, Json data)
    {
        operations_.append(Set { std::move(documentPath), std::move(data) });
    }
    void update(QString documentPath, Json fields)
    {
        operations_.append(Update { std::move(documentPath), std::move(fields) });
    }
    void remove(QString documentPath) { operations_.append(Delete { std::move(documentPath) }); }

    [[nodiscard]] const QList<Operation> &operations() const { return operations_; }
    [[nodiscard]] bool isEmpty() const { return operations_.isEmpty(); }

private:
    QList<Operation> operations_;
};

// A live query or document: it delivers a first snapshot soon after it starts and another after
// every change that touches its result. Deleting the object, or cancel(), ends it; an error ends
// it too, after `failed`.
class QuerySubscription : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void cancel() = 0;

Q_SIGNALS:
    void snapshot(const mosalo::QuerySnapshot &snapshot);
    void failed(const QString &error);
};

class DocumentSubscription : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void cancel() = 0;

Q_SIGNALS:
    void snapshot(const mosalo::DocumentSnapshot &snapshot);
    void failed(const QString &error);
};

// Every call completes on the caller's thread. Writes complete when the store accepted them;
// reads and snapshots see every write that completed before them.
class DocumentStore : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // A new document id chosen by the store: 20 random letters and digits.
    [[nodiscard]] virtual QString newDocumentId() = 0;

    [[nodiscard]] virtual QCoro::Task<DocumentSnapshot> get(QString documentPath) = 0;
    // Every document of a collection, ordered by id.
    [[nodiscard]] virtual QCoro::Task<QList<DocumentSnapshot>> getCollection(QString collectionPath)
        = 0;
    // Creates the document or replaces all its fields.
    virtual QCoro::Task<> set(QString documentPath, Json data) = 0;
    // Replaces only the given top-level fields; fails with "not-found" when there is no document.
    virtual QCoro::Task<> update(QString documentPath, Json fields) = 0;
    // Deleting a document that does not exist succeeds.
    virtual QCoro::Task<> remove(QString documentPath) = 0;
    virtual QCoro::Task<> commit(WriteBatch batch) = 0;

    // A live query of a collection's documents, optionally only those with a field equal to a
    // value.
    [[nodiscard]] virtual std::unique_ptr<QuerySubscription> watchCollection(
        QString collectionPath, std::optional<FieldEquals> where = std::nullopt)
        = 0;
    // A live document; a snapshot of a missing document has no data.
    [[nodiscard]] virtual std::unique_ptr<DocumentSubscription> watchDocument(QString documentPath)
        = 0;
};

} // namespace mosalo
