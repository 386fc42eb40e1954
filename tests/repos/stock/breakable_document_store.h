/*
 * Wraps another document store so that a test can make it fail at a chosen moment. Reads, new ids
 * and new live queries go to the inner store in either state, while set, update, remove and commit
 * first look at a flag that breakWrites() raises. Subscriptions belong to the caller; this class
 * remembers them only through guarded pointers, so that failSubscriptions() can emit on those
 * still alive. The inner store is held by reference and must outlive this one.
 */
#pragma once

#include "platform/docstore/document_store.h"

#include <QPointer>

#include <memory>
#include <vector>

namespace mosalo::test {

// A document store that passes everything to another one until the test breaks it: then every
// write fails as an unavailable store's would, and every live query and document it handed out
// reports a failure.
class BreakableDocumentStore final : public DocumentStore {
    Q_OBJECT
public:
    explicit BreakableDocumentStore(DocumentStore &inner)
        : inner_(inner)
    {
    }

    // There is no way back: nothing lowers the flag again, so a test that needs a working store
    // takes a new one.
    void breakWrites() { writesFail_ = true; }

    void failSubscriptions(const QString &error)
    {
        // A caller may have destroyed its subscription since; its QPointer is then null and is
        // skipped.
        for (const auto &query : queries_) {
            if (query)
                emit query->failed(error);
        }
        for (const auto &document : documents_) {
            if (document)
                emit document->failed(error);
        }
    }

    QString newDocumentId() override { return inner_.newDocumentId(); }
    QCoro::Task<DocumentSnapshot> get(QString path) override { return inner_.get(std::move(path)); }
    QCoro::Task<QList<DocumentSnapshot>> getCollection(QString path) override
    {
        return inner_.getCollection(std::move(path));
    }
    QCoro::Task<> set(QString path, Json data) override
    {
        // This method is no coroutine, so the flag is read at the call and not when the task is
        // awaited.
        if (writesFail_)
            return failedWrite();
        return inner_.set(std::move(path), std::move(data));
    }
    QCoro::Task<> update(QString path, Json fields) override
    {
        if (writesFail_)
            return failedWrite();
        return inner_.update(std::move(path), std::move(fields));
    }
    QCoro::Task<> remove(QString path) override
    {
        if (writesFail_)
            return failedWrite();
        return inner_.remove(std::move(path));
    }
    QCoro::Task<> commit(WriteBatch batch) override
    {
        if (writesFail_)
            return failedWrite();
        return inner_.commit(std::move(batch));
    }
    std::unique_ptr<QuerySubscription> watchCollection(
        QString path, std::optional<FieldEquals> where) override
    {
        auto query = inner_.watchCollection(std::move(path), std::move(where));
        // Noted before the return hands ownership to the caller.
        queries_.emplace_back(query.get());
        return query;
    }
    std::unique_ptr<DocumentSubscription> watchDocument(QString path) override
    {
        auto document = inner_.watchDocument(std::move(path));
        documents_.emplace_back(document.get());
        return document;
    }

private:
    static QCoro::Task<> failedWrite()
    {
        // Thrown inside a coroutine, so the exception travels in the task to whoever awaits it.
        // The co_return is never reached, but it is what makes this function a coroutine.
        throw DocumentStoreException(QStringLiteral("unavailable"), QStringLiteral("The store is down"));
        co_return;
    }

    DocumentStore &inner_;
    bool writesFail_ = false;
    std::vector<QPointer<QuerySubscription>> queries_;
    std::vector<QPointer<DocumentSubscription>> documents_;
};

} // namespace mosalo::test
