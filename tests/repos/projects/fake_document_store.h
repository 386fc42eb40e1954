#pragma once

#include "platform/docstore/document_store.h"

#include <QPointer>

#include <map>
#include <optional>

namespace mosalo::test {

// A live query whose snapshots the test hands in itself.
class FakeQuery final : public QuerySubscription {
    Q_OBJECT
public:
    FakeQuery(QString path, std::optional<FieldEquals> where)
        : path(std::move(path))
        , where(std::move(where))
    {
    }
    void cancel() override { cancelled = true; }

    QString path;
    std::optional<FieldEquals> where;
    bool cancelled = false;
};

// A document store that records every write, keeps documents in a map and fails on request,
// so that tests decide exactly which snapshots and failures a repository sees.
class FakeDocumentStore final : public DocumentStore {
    Q_OBJECT
public:
    struct Write {
        QString kind; // "set", "update" or "remove"
        QString path;
        Json data;
    };

    QString newDocumentId() override
    {
        return QStringLiteral("doc%1").arg(++issuedIds_, 17, 10, QLatin1Char('0'));
    }

    QCoro::Task<DocumentSnapshot> get(QString documentPath) override
    {
        const auto found = documents.find(documentPath);
        co_return DocumentSnapshot { documentPath.section('/', -1),
            found == documents.end() ? std::nullopt : std::optional<Json>(found->second) };
    }
    QCoro::Task<QList<DocumentSnapshot>> getCollection(QString) override
    {
        co_return QList<DocumentSnapshot> {};
    }
    QCoro::Task<> set(QString documentPath, Json data) override
    {
        failIfAsked();
        writes.append({ QStringLiteral("set"), documentPath, data });
        documents[documentPath] = data;
        co_return;
    }
    QCoro::Task<> update(QString documentPath, Json fields) override
    {
        failIfAsked();
        writes.append({ QStringLiteral("update"), documentPath, fields });
        documents[documentPath].update(fields);
        co_return;
    }
    QCoro::Task<> remove(QString documentPath) override
    {
        failIfAsked();
        writes.append({ QStringLiteral("remove"), documentPath, Json() });
        documents.erase(documentPath);
        co_return;
    }
    QCoro::Task<> commit(WriteBatch) override { co_return; }
    std::unique_ptr<QuerySubscription> watchCollection(
        QString collectionPath, std::optional<FieldEquals> where) override
    {
        auto query = std::make_unique<FakeQuery>(std::move(collectionPath), std::move(where));
        queries.append(query.get());
        return query;
    }
    std::unique_ptr<DocumentSubscription> watchDocument(QString) override { return nullptr; }

    // The code every following write fails with; none lets writes through.
    std::optional<QString> failureCode;
    QList<Write> writes;
    std::map<QString, Json> documents;
    QList<QPointer<FakeQuery>> queries;

private:
    void failIfAsked()
    {
        if (failureCode)
            throw DocumentStoreException(*failureCode, QStringLiteral("refused by the test"));
    }

    int issuedIds_ = 0;
};

} // namespace mosalo::test
