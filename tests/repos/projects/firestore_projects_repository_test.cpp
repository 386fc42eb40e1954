// What only the kits repository over the document store does: building the lists from query
// snapshots, refused inserts, documents without tags and writes nobody waits for.
#include "fake_document_store.h"
#include "platform/docstore/sqlite_document_store.h"
#include "projects_backend.h"
#include "repos/firestore_projects_repository.h"
#include "support/await_task.h"
#include "support/json_text.h"
#include "support/log_capture.h"
#include "support/test_registry.h"
#include "utils/json.h"

#include <QTemporaryDir>
#include <QTest>

using namespace mosalo;

namespace {

// The account in this path must be the one that init() hands to the repository, "uid-1". Tests
// find a stored document at this path plus "/" and the kit's id.
const QString kCollection = QStringLiteral("accounts/uid-1/projects");

ColourIssue missingIssue(const QString &colorId)
{
    ColourIssue issue;
    issue.colorId = colorId;
    return issue;
}

// The kit must already have a document ID, because it is dereferenced without a check. Kits whose
// ID was reset for an insert cannot go through here.
DocumentSnapshot documentOf(const Project &kit)
{
    return DocumentSnapshot { *kit->documentID, kit.toJson() };
}

// "A" is a kit named "A"; "bad" a document that does not read as a kit.
DocumentSnapshot documentNamed(const QString &id)
{
    // With projectName as its only field, this document reaches the repository like any other and
    // fails only when it is read as a kit.
    if (id == QLatin1String("bad"))
        return DocumentSnapshot { id, Json { { "projectName", "Not a kit" } } };
    return documentOf(test::testKit(id, id));
}

// "added:D", "removed:A", "modified:C=Renamed".
QList<DocumentChange> changesOf(const QStringList &texts)
{
    QList<DocumentChange> changes;
    for (const QString &text : texts) {
        // For "modified:C=Renamed" the kind is "modified", the text after the colon is
        // "C=Renamed", and cutting that at "=" leaves the id "C". Without "=", as in "added:D",
        // the whole rest is the id.
        const QString kind = text.section(':', 0, 0);
        const QString id = text.section(':', 1).section('=', 0, 0);
        DocumentSnapshot document = documentNamed(id);
        // A name after "=" replaces the document built above, so the kit keeps its id but no
        // longer shares it as its name.
        if (text.contains('='))
            document = documentOf(test::testKit(id, text.section('=', 1)));
        // Any kind other than "added" and "removed" becomes modified, so a misspelt kind in a data
        // row is not reported.
        const DocumentChangeType type = kind == QLatin1String("added") ? DocumentChangeType::added
            : kind == QLatin1String("removed")                         ? DocumentChangeType::removed
                                               : DocumentChangeType::modified;
        changes.append(DocumentChange { type, document });
    }
    return changes;
}

} // namespace

// Drives the repository from both ends: tests emit snapshots on the queries it opened in the fake
// store, then look at its lists, the recorded publications and the recorded writes. Nothing
// arrives unless a test emits it.
class FirestoreProjectsRepositoryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each test function and again for each data row, so neither kits
    // nor a failure code carry over. The repository opens its queries while it is constructed,
    // which is why tests can use them straight away.
    void init()
    {
        store_ = std::make_shared<test::FakeDocumentStore>();
        repository_
            = std::make_unique<FirestoreProjectsRepository>(QStringLiteral("uid-1"), store_);
        publications_ = std::make_unique<test::Publications>(*repository_);
    }

    void cleanup()
    {
        // Tears down in the reverse order of init(): the recorder is built on the repository, and
        // the repository on the store.
        publications_.reset();
        repository_.reset();
        store_.reset();
    }

    void followsTheKitsAndTheWishlistOfTheAccount()
    {
        QCOMPARE(store_->queries.size(), 2);
        // Query 0 must ask for isWishList false and query 1 for true. The other tests rely on this
        // order when they emit on query 0 to fill the kits list.
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(store_->queries.at(i)->path, kCollection);
            QCOMPARE(store_->queries.at(i)->where->field, QStringLiteral("isWishList"));
            QCOMPARE(
                test::jsonText(store_->queries.at(i)->where->value), test::jsonText(Json(i == 1)));
        }
        // The change list is empty here, so the wishlist can only have been filled from the full
        // document list. The kits list must not be published along with it.
        Q_EMIT store_->queries.at(1)->snapshot(
            QuerySnapshot { { documentOf(test::testKit("w", "Wish", true)) }, {} });
        QCOMPARE(publications_->order, QStringList { "wishlist" });
        QCOMPARE(test::namesOf(repository_->currentWishlist()), QStringList { "Wish" });

        repository_->close();
        // Closing may either cancel a query or destroy it. The QPointer turns null on destruction,
        // and testing that first keeps the second half from dereferencing a deleted query.
        QVERIFY(store_->queries.at(0).isNull() || store_->queries.at(0)->cancelled);
        QVERIFY(store_->queries.at(1).isNull() || store_->queries.at(1)->cancelled);
    }

    void snapshotsFillAnEmptyListThenOnlyApplyTheirChanges_data()
    {
        QTest::addColumn<QStringList>("changes");
        QTest::addColumn<QStringList>("names");
        // Whether the second snapshot changed the list, and so published it.
        QTest::addColumn<bool>("published");
        // Each row starts from the list A, C that the first snapshot leaves. Here D is appended
        // and A taken out, which gives C, D.
        QTest::newRow("one added, one removed")
            << QStringList { "added:D", "removed:A" } << QStringList { "C", "D" } << true;
        // C is already listed with the same content, so the list stays as it was and there is
        // nothing to publish.
        QTest::newRow("added again")
            << QStringList { "added:C" } << QStringList { "A", "C" } << false;
        QTest::newRow("modified") << QStringList { "modified:C=Renamed" }
                                  << QStringList { "A", "Renamed" } << true;
        // A modification of a kit that is not in the list is dropped; it does not insert the kit.
        QTest::newRow("modified but not listed")
            << QStringList { "modified:E=Else" } << QStringList { "A", "C" } << false;
        QTest::newRow("unreadable change skipped")
            << QStringList { "added:bad", "added:F" } << QStringList { "A", "C", "F" } << true;
        // The snapshot's full document list plays no part once the list holds kits.
        QTest::newRow("no changes") << QStringList {} << QStringList { "A", "C" } << false;
    }

    void snapshotsFillAnEmptyListThenOnlyApplyTheirChanges()
    {
        QFETCH(QStringList, changes);
        QFETCH(QStringList, names);
        QFETCH(bool, published);
        test::LogCapture log;
        test::FakeQuery *kits = store_->queries.at(0);
        // The unreadable document is in both the full list and the changes. The single error line
        // checked below shows that filling an empty list reads just one of the two.
        Q_EMIT kits->snapshot(
            QuerySnapshot { { documentNamed("A"), documentNamed("bad"), documentNamed("C") },
                changesOf({ "added:A", "added:bad", "added:C" }) });
        QCOMPARE(test::namesOf(repository_->currentProjects()), (QStringList { "A", "C" }));
        QCOMPARE(log.count(test::LogCapture::Level::error, "Error parsing the project "), 1);

        // "Z" is only in the full list and in no expected result, so it would show up if the list
        // were rebuilt from the documents.
        Q_EMIT kits->snapshot(QuerySnapshot { { documentNamed("Z") }, changesOf(changes) });
        QCOMPARE(test::namesOf(repository_->currentProjects()), names);
        // The first snapshot accounts for one publication; the second adds another only when it
        // altered the list.
        QCOMPARE(publications_->kits.size(), published ? 2 : 1);
    }

    void anInsertTheStoreRefusesKeepsTheKitInMemory_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("denied");
        QTest::newRow("permission denied") << "permission-denied" << true;
        QTest::newRow("unavailable") << "unavailable" << false;
    }

    void anInsertTheStoreRefusesKeepsTheKitInMemory()
    {
        QFETCH(QString, code);
        QFETCH(bool, denied);
        test::LogCapture log;
        // From here on the fake store throws before it records or keeps anything, so the insert
        // below fails with this code.
        store_->failureCode = code;
        Project kit = test::testKit("", "Refused");
        // Without an ID the repository has to ask the store for a new one, even though the write
        // is then refused.
        kit.edit().documentID.reset();
        const InsertProjectResult result = test::awaitTask(repository_->insertProject(kit));

        const FirestoreError *error = std::get_if<FirestoreError>(&result);
        QVERIFY(error);
        QCOMPARE(std::holds_alternative<FirestoreInsufficientPermissions>(*error), denied);
        if (!denied) {
            const auto &unexpected = std::get<FirestoreUnexpected>(*error);
            QVERIFY(unexpected.description.contains(code));
            QCOMPARE(log.count(test::LogCapture::Level::trace, code), 1);
        }
        QCOMPARE(test::namesOf(repository_->currentProjects()), QStringList { "Refused" });
        // The fake store's IDs are "doc" and a number padded with zeros to 17 digits, such as
        // doc00000000000000001, so 3 + 17 = 20 characters.
        QCOMPARE(repository_->currentProjects().first()->documentID->size(), 20);
    }

    void theLocalStoreRefusingWritesGivesInsufficientPermissions()
    {
        // Declared first so that it is destroyed last, after the repository and the store that
        // keep their file in it.
        QTemporaryDir dir;
        auto store = std::make_shared<SqliteDocumentStore>(dir.filePath("documents.db"));
        // Reads stay allowed, so the repository's queries and the lookup at the end work while the
        // insert is refused.
        store->setAccessRule(
            [](const QString &, DocumentAccess access) { return access == DocumentAccess::read; });
        FirestoreProjectsRepository repository(QStringLiteral("uid-1"), store);
        Project kit = test::testKit("", "Refused");
        kit.edit().documentID.reset();
        const InsertProjectResult result = test::awaitTask(repository.insertProject(kit));
        QVERIFY(std::holds_alternative<FirestoreError>(result));
        QVERIFY(std::holds_alternative<FirestoreInsufficientPermissions>(
            std::get<FirestoreError>(result)));
        QCOMPARE(test::namesOf(repository.currentProjects()), QStringList { "Refused" });
        // The kit is in memory under its issued ID; looking up that same ID shows that no document
        // was written for it.
        const DocumentSnapshot stored = test::awaitTask(
            store->get(kCollection + '/' + *repository.currentProjects().first()->documentID));
        QVERIFY(!stored.exists());
        repository.close();
    }

    void documentsNeverGetTags()
    {
        // Puts A in the list, so that the lookup further down has a kit to dereference.
        Q_EMIT store_->queries.at(0)->snapshot(QuerySnapshot { { documentNamed("A") }, {} });
        Project kit = test::testKit("", "Tagged");
        kit.edit().documentID.reset();
        kit.edit().tags = { "t1" };
        const InsertProjectResult result = test::awaitTask(repository_->insertProject(kit));
        const QString id = *std::get<Project>(result)->documentID;
        QCOMPARE(store_->writes.size(), 1);
        QCOMPARE(store_->writes.at(0).kind, QStringLiteral("set"));
        QCOMPARE(store_->writes.at(0).path, kCollection + '/' + id);
        // This refers into the list of writes, and the next write may move its elements. Use it
        // only before modifyProjectData is called below.
        const Json &data = store_->writes.at(0).data;
        QVERIFY(!data.contains("tags"));
        QCOMPARE(test::jsonText(data.at("documentID")), test::jsonText(Json(id.toStdString())));
        QVERIFY(data.contains("bagsLeft"));
        QCOMPARE(test::jsonText(data.at("projectName")), test::jsonText(Json("Tagged")));

        Project tagged = *repository_->projectByDocumentId("A");
        tagged.edit().tags = { "t2" };
        test::awaitTask(repository_->modifyProjectData(tagged));
        QCOMPARE(store_->writes.at(1).kind, QStringLiteral("update"));
        QVERIFY(!store_->writes.at(1).data.contains("tags"));
        QCOMPARE(
            test::jsonText(store_->writes.at(1).data.at("projectName")), test::jsonText(Json("A")));
    }

    void changingTagsFailsBeforeAnyChange()
    {
        Q_EMIT store_->queries.at(0)->snapshot(QuerySnapshot { { documentNamed("A") }, {} });
        // Drops the publication caused by the snapshot, so that the count of zero at the end
        // covers only the tag change.
        publications_->clear();
        bool called = false;
        try {
            // The callback must not run at all: the refusal comes before any tags are asked for,
            // written or published.
            test::awaitTask(repository_->changeProjectTags(
                { "A" }, [&called](const QString &, const QStringList &) {
                    called = true;
                    return QStringList { "t1" };
                }));
            QFAIL("changing tags did not fail");
        } catch (const UnsupportedOperationError &error) {
            QCOMPARE(QString::fromUtf8(error.what()),
                QStringLiteral("Tags need the PowerSync data path"));
        }
        QVERIFY(!called);
        QVERIFY(store_->writes.isEmpty());
        QCOMPARE(publications_->lists(), 0);
    }

    void fieldWritesThatFailAreLoggedAndTheChangeStays_data()
    {
        QTest::addColumn<bool>("leftovers");
        QTest::addColumn<QString>("line");
        QTest::newRow("colour issues") << false << "Error saving the colour flags of A: ";
        QTest::newRow("leftovers") << true << "Error saving the leftovers record of A: ";
    }

    // Unlike a refused insert, these calls give the caller no error: awaiting them succeeds, the
    // new value stays in memory and is published once, and the failure shows only as one log line
    // naming the kit.
    void fieldWritesThatFailAreLoggedAndTheChangeStays()
    {
        QFETCH(bool, leftovers);
        QFETCH(QString, line);
        Q_EMIT store_->queries.at(0)->snapshot(QuerySnapshot { { documentNamed("A") }, {} });
        publications_->clear();
        test::LogCapture log;
        store_->failureCode = QStringLiteral("unavailable");
        if (leftovers) {
            test::awaitTask(repository_->changeProjectLeftovers(
                "A", [](const std::optional<ProjectLeftovers> &) {
                    return std::optional(ProjectLeftovers {
                        QDateTime::fromMSecsSinceEpoch(0), DrillType::Round, { { "310", 1.5 } } });
                }));
            QVERIFY(repository_->projectByDocumentId("A")->fields().leftovers);
        } else {
            test::awaitTask(
                repository_->changeProjectColourIssues("A", [](QList<ColourIssue> issues) {
                    issues.append(missingIssue("310"));
                    return issues;
                }));
            QCOMPARE(repository_->projectByDocumentId("A")->fields().colourIssues.size(), 1);
        }
        QCOMPARE(publications_->order, QStringList { "kits" });
        const QStringList errors = log.lines(test::LogCapture::Level::error);
        QCOMPARE(errors.size(), 1);
        // The line must start with the text for its field and also carry the store's failure code,
        // so the cause can be read from the log.
        QVERIFY2(errors.first().startsWith(line) && errors.first().contains("unavailable"),
            qPrintable(errors.first()));
    }

    void fieldWritesTouchOnlyTheirField()
    {
        Project kit = test::testKit("A", "A");
        // The kit starts with one colour issue so that emptying the list is a real change, which
        // must be written as an empty array.
        kit.edit().colourIssues = { missingIssue("310") };
        Q_EMIT store_->queries.at(0)->snapshot(QuerySnapshot { { documentOf(kit) }, {} });
        test::awaitTask(repository_->changeProjectColourIssues(
            "A", [](const QList<ColourIssue> &) { return QList<ColourIssue> {}; }));
        test::awaitTask(
            repository_->changeProjectLeftovers("A", [](const std::optional<ProjectLeftovers> &) {
                return std::optional(
                    ProjectLeftovers { QDateTime::fromMSecsSinceEpoch(0), DrillType::Round, {} });
            }));
        // Takes back the leftovers set by the call before, so this step depends on that one.
        // Clearing them must write an explicit null; an update that left the field out would keep
        // the old record in the document.
        test::awaitTask(
            repository_->changeProjectLeftovers("A", [](const std::optional<ProjectLeftovers> &) {
                return std::optional<ProjectLeftovers> {};
            }));
        QCOMPARE(store_->writes.size(), 3);
        QCOMPARE(test::jsonText(store_->writes.at(0).data),
            test::jsonText((Json { { "colourIssues", Json::array() } })));
        QVERIFY(store_->writes.at(1).data.at("leftovers").is_object());
        QCOMPARE(test::jsonText(store_->writes.at(2).data),
            test::jsonText((Json { { "leftovers", nullptr } })));
        // All three writes must be updates of the same document, since a set would replace its
        // other fields.
        for (const auto &write : store_->writes) {
            QCOMPARE(write.kind, QStringLiteral("update"));
            QCOMPARE(write.path, kCollection + "/A");
        }
    }

private:
    // Shared with the repository, so tests can set failures and read the writes while the
    // repository uses it.
    std::shared_ptr<test::FakeDocumentStore> store_;
    std::unique_ptr<FirestoreProjectsRepository> repository_;
    std::unique_ptr<test::Publications> publications_;
};

MOSALO_TEST(FirestoreProjectsRepositoryTest)
#include "firestore_projects_repository_test.moc"
