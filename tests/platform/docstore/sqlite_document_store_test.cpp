/*
 * Runs SqliteDocumentStore against a real database file in a temporary folder and checks what
 * callers see: stored data, batches, live queries, paths and access rules. init builds a new
 * folder and store for each test run and cleanup drops both, so tests share no data. Store calls
 * return tasks that test::awaitTask waits for, and failureCode turns a thrown
 * DocumentStoreException into comparable text. Snapshots and subscription failures arrive later
 * through the event loop, so tests wait for them with the QTRY macros. Where no delivery is
 * expected, a further write or a second subscription shows that a late one would have arrived by
 * then.
 */
#include "platform/docstore/sqlite_document_store.h"
#include "support/await_task.h"
#include "support/test_registry.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace mosalo;

namespace {
// Three segments, so this names a collection. Paths alternate between collection and document: an
// odd number of segments is a collection, an even number a document.
const QString kProjects = QStringLiteral("accounts/u1/projects");

// The id may hold slashes to reach deeper: "a/sessions" gives the five segments of a
// subcollection, "a/sessions/s1" the six of a document inside it.
QString documentPath(const QString &id)
{
    return kProjects + QLatin1Char('/') + id;
}

// The failure code of a task, or "none" when it succeeded.
template <class T>
QString failureCode(QCoro::Task<T> task)
{
    // Other exception types are not caught here, so they leave the helper instead of being turned
    // into a code.
    try {
        test::awaitTask(std::move(task));
    } catch (const DocumentStoreException &error) {
        // The text must carry the code as well: callers match on it.
        if (!QString::fromUtf8(error.what()).contains(error.code()))
            return QStringLiteral("code missing from the text");
        return error.code();
    }
    return QStringLiteral("none");
}

QString changeText(const DocumentChange &change)
{
    // Indexed by the numeric value of DocumentChangeType, so the order of the names must follow
    // the order of the enumerators. A new change type needs an entry here, or the lookup reads
    // past the end.
    static const char *const names[] = { "added", "modified", "removed" };
    return QString::fromLatin1(names[static_cast<int>(change.type)]) + QLatin1Char(':')
        + change.document.id;
}

// Keeps the order of the changes, so comparing the result with a list checks their order as well
// as their content.
QStringList changeTexts(const QuerySnapshot &snapshot)
{
    QStringList texts;
    for (const auto &change : snapshot.changes)
        texts << changeText(change);
    return texts;
}

// Keeps the order of the documents too, which lets the tests check sorting by id.
QStringList ids(const QList<DocumentSnapshot> &documents)
{
    QStringList result;
    for (const auto &document : documents)
        result << document.id;
    return result;
}

// Everything a live query delivered.
struct QueryRecorder {
    // The lambdas hold a pointer to this recorder, so it must stay where it was built and not be
    // moved. Connecting after the subscription exists loses nothing, because the first snapshot
    // waits for the event loop.
    explicit QueryRecorder(std::unique_ptr<QuerySubscription> watched)
        : subscription(std::move(watched))
    {
        QObject::connect(subscription.get(),
            &QuerySubscription::snapshot,
            subscription.get(),
            [this](const QuerySnapshot &snapshot) { snapshots.append(snapshot); });
        QObject::connect(subscription.get(),
            &QuerySubscription::failed,
            subscription.get(),
            [this](const QString &error) { failures.append(error); });
    }
    // Owned here, so the subscription ends together with the recorder. Tests also reach through it
    // to cancel.
    std::unique_ptr<QuerySubscription> subscription;
    // In order of arrival: index 0 holds the first delivery, with the documents present when the
    // watch began, and later entries hold the changes.
    QList<QuerySnapshot> snapshots;
    QStringList failures;
};
} // namespace

class SqliteDocumentStoreTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each test function, and again for each data row, so a row never
    // sees documents written by another.
    void init()
    {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        // filePath() reads dir_, so the folder has to exist before the store is built.
        store_ = std::make_unique<SqliteDocumentStore>(filePath());
    }

    void cleanup()
    {
        // The store goes first, so that its database file is closed before the folder is deleted;
        // some platforms refuse to delete an open file. A test that already dropped the store
        // leaves a null pointer, for which reset() does nothing.
        store_.reset();
        dir_.reset();
    }

    void setAndGetKeepKeyOrder()
    {
        // The keys are out of alphabetical order on both levels, so a store that sorted them would
        // give back a different dump. The nested list and null check that deeper values come back
        // as well.
        const Json data
            = Json::parse(R"({"zeta":1,"alpha":{"y":2,"b":[3,{"k":null}]},"mid":"text"})");
        test::awaitTask(store_->set(documentPath("p1"), data));

        const DocumentSnapshot read = test::awaitTask(store_->get(documentPath("p1")));
        QCOMPARE(read.id, QStringLiteral("p1"));
        QVERIFY(read.exists());
        QCOMPARE(read.data->dump(), data.dump());

        // Reading a missing document is no failure: the snapshot carries the id asked for and no
        // data.
        const DocumentSnapshot missing = test::awaitTask(store_->get(documentPath("nothing")));
        QCOMPARE(missing.id, QStringLiteral("nothing"));
        QVERIFY(!missing.exists());
    }

    void setReplacesEveryField()
    {
        test::awaitTask(store_->set(documentPath("p1"), Json { { "a", 1 }, { "b", 2 } }));
        // Fields a and b are not named here and must be gone afterwards, which is what sets this
        // apart from an update.
        test::awaitTask(store_->set(documentPath("p1"), Json { { "c", 3 } }));
        QCOMPARE(test::awaitTask(store_->get(documentPath("p1"))).data->dump(),
            Json({ { "c", 3 } }).dump());
    }

    void updateMergesTopLevelFields()
    {
        test::awaitTask(
            store_->set(documentPath("p1"), Json::parse(R"({"a":1,"b":{"x":1},"c":true})")));
        // Here b keeps its second place but loses x, and the new field d goes to the end. The
        // expected text is a literal, so it pins the order too.
        test::awaitTask(store_->update(documentPath("p1"), Json::parse(R"({"d":4,"b":{"y":2}})")));

        // A nested map is replaced whole; untouched fields and their order stay.
        QCOMPARE(test::awaitTask(store_->get(documentPath("p1"))).data->dump(),
            std::string(R"({"a":1,"b":{"y":2},"c":true,"d":4})"));
    }

    // An update needs an existing document, unlike set, which creates one. The read afterwards
    // shows that the failed call left no empty document behind.
    void updateOfMissingDocumentFailsAndCreatesNothing()
    {
        QCOMPARE(failureCode(store_->update(documentPath("ghost"), Json { { "a", 1 } })),
            QStringLiteral("not-found"));
        QVERIFY(!test::awaitTask(store_->get(documentPath("ghost"))).exists());
    }

    void removeDeletesAndAcceptsMissingDocument()
    {
        test::awaitTask(store_->set(documentPath("p1"), Json { { "a", 1 } }));
        test::awaitTask(store_->remove(documentPath("p1")));
        QVERIFY(!test::awaitTask(store_->get(documentPath("p1"))).exists());
        // The second removal finds nothing and still succeeds, so callers need not check for
        // existence first.
        QCOMPARE(failureCode(store_->remove(documentPath("p1"))), QStringLiteral("none"));
    }

    void collectionHoldsOnlyItsOwnDocumentsOrderedById()
    {
        // Written as b, then a, so the expected order a, b cannot come from the order of
        // insertion.
        test::awaitTask(store_->set(documentPath("b"), Json { { "n", 2 } }));
        test::awaitTask(store_->set(documentPath("a"), Json { { "n", 1 } }));
        // This path begins with the path of the collection but lies two segments deeper. A lookup
        // by plain prefix would wrongly list it among the projects.
        test::awaitTask(store_->set(documentPath("a/sessions/s1"), Json { { "n", 3 } }));
        test::awaitTask(store_->set(QStringLiteral("accounts/u2/projects/c"), Json { { "n", 4 } }));

        const auto documents = test::awaitTask(store_->getCollection(kProjects));
        QCOMPARE(ids(documents), QStringList({ "a", "b" }));
        QCOMPARE(documents.at(1).data->dump(), Json({ { "n", 2 } }).dump());
        // The nested document is found when its own collection is asked for.
        QCOMPARE(ids(test::awaitTask(store_->getCollection(documentPath("a/sessions")))),
            QStringList({ "s1" }));
    }

    void batchIsAllOrNothing()
    {
        test::awaitTask(store_->set(documentPath("kept"), Json { { "v", 1 } }));
        QueryRecorder recorder(store_->watchCollection(kProjects));
        // Takes the first snapshot out of the way, so that the batch under test has to show up at
        // index 1.
        QTRY_COMPARE(recorder.snapshots.size(), 1);

        // The first two steps could succeed on their own; the third fails because ghost does not
        // exist. Both earlier steps must be undone, so kept is still there and new is not.
        WriteBatch failing;
        failing.set(documentPath("new"), Json { { "v", 2 } });
        failing.remove(documentPath("kept"));
        failing.update(documentPath("ghost"), Json { { "v", 3 } });
        QCOMPARE(failureCode(store_->commit(failing)), QStringLiteral("not-found"));
        QCOMPARE(ids(test::awaitTask(store_->getCollection(kProjects))), QStringList({ "kept" }));

        WriteBatch working;
        working.set(documentPath("new"), Json { { "v", 2 } });
        // Steps see the effect of earlier ones in the same batch: new does not exist before the
        // batch, yet this update finds it and adds w.
        working.update(documentPath("new"), Json { { "w", 3 } });
        working.remove(documentPath("kept"));
        test::awaitTask(store_->commit(working));

        // The failed batch delivered nothing; the good one a single snapshot with all its changes.
        QTRY_COMPARE(recorder.snapshots.size(), 2);
        // The changes describe the difference between before and after, not the steps: new was set
        // and then updated, but is reported once, as added. The removal comes first although it
        // was the last step.
        QCOMPARE(
            changeTexts(recorder.snapshots.at(1)), QStringList({ "removed:kept", "added:new" }));
        QCOMPARE(
            recorder.snapshots.at(1).documents.at(0).data->dump(), std::string(R"({"v":2,"w":3})"));
    }

    // Before each row, a is off the wish list and b is on it. A row makes one write and names the
    // changes the query must report; an empty list means that no snapshot may come.
    void liveQueryReportsChanges_data()
    {
        QTest::addColumn<bool>("onlyWishlist");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("data"); // empty: delete the document
        QTest::addColumn<QStringList>("expected");

        // Equal to what a holds at the start, so writing it to a changes nothing, while writing it
        // to b takes b off the wish list.
        const QString kit = QStringLiteral(R"({"isWishList":false,"name":"a"})");
        QTest::newRow("new document")
            << false << documentPath("c") << kit << QStringList { "added:c" };
        QTest::newRow("changed data")
            << false << documentPath("a") << QStringLiteral(R"({"isWishList":false,"name":"A"})")
            << QStringList { "modified:a" };
        QTest::newRow("deleted") << false << documentPath("a") << QString()
                                 << QStringList { "removed:a" };
        // The document still exists, but to a filtered query a document that stops matching counts
        // as removed. The next row is the reverse: an existing document that starts to match
        // counts as added.
        QTest::newRow("leaves the filter")
            << true << documentPath("b") << kit << QStringList { "removed:b" };
        QTest::newRow("enters the filter")
            << true << documentPath("a") << QStringLiteral(R"({"isWishList":true})")
            << QStringList { "added:a" };
        // The data of a does change here, but a matches the filter neither before nor after the
        // write.
        QTest::newRow("change outside the filter")
            << true << documentPath("a") << QStringLiteral(R"({"isWishList":false,"name":"A"})")
            << QStringList {};
        // Writing equal data is no change, so it must not wake the subscribers.
        QTest::newRow("same data again") << false << documentPath("a") << kit << QStringList {};
        QTest::newRow("deleting a missing document")
            << false << documentPath("x") << QString() << QStringList {};
        // Same last segment as a watched document, but under another account, so the id alone must
        // not decide.
        QTest::newRow("other collection")
            << false << QStringLiteral("accounts/u2/projects/a") << kit << QStringList {};
        QTest::newRow("subcollection")
            << false << documentPath("a/sessions/s") << kit << QStringList {};
    }

    void liveQueryReportsChanges()
    {
        QFETCH(bool, onlyWishlist);
        QFETCH(QString, path);
        QFETCH(QString, data);
        QFETCH(QStringList, expected);

        const Json wished = Json::parse(R"({"isWishList":true,"name":"b"})");
        test::awaitTask(
            store_->set(documentPath("a"), Json::parse(R"({"isWishList":false,"name":"a"})")));
        test::awaitTask(store_->set(documentPath("b"), wished));
        // Left empty, it makes the query watch the whole collection.
        std::optional<FieldEquals> where;
        if (onlyWishlist)
            where = FieldEquals { QStringLiteral("isWishList"), true };
        QueryRecorder recorder(store_->watchCollection(kProjects, where));
        // From here on index 0 is the starting state, so the change of the row is expected at
        // index 1.
        QTRY_COMPARE(recorder.snapshots.size(), 1);

        if (data.isEmpty())
            test::awaitTask(store_->remove(path));
        else
            test::awaitTask(store_->set(path, Json::parse(data.toStdString())));
        // A write the query sees for sure, so that a missing snapshot is not just a late one.
        test::awaitTask(store_->set(documentPath("z"), wished));

        // Without an expected change there are two snapshots, the first one and the one for z;
        // otherwise the change of the row lies between them.
        QTRY_COMPARE(recorder.snapshots.size(), expected.isEmpty() ? 2 : 3);
        QCOMPARE(changeTexts(recorder.snapshots.last()), QStringList { "added:z" });
        if (expected.isEmpty())
            return;
        const QuerySnapshot &changed = recorder.snapshots.at(1);
        QCOMPARE(changeTexts(changed), expected);
        // The expected documents are worked out by filtering a plain read by hand. That read comes
        // after z was written, so z is taken out again to get the state at the time of the second
        // snapshot.
        const auto all = test::awaitTask(store_->getCollection(kProjects));
        QList<DocumentSnapshot> matching;
        std::copy_if(all.begin(),
            all.end(),
            std::back_inserter(matching),
            [&](const DocumentSnapshot &document) {
                return !onlyWishlist || document.data->value("isWishList", false);
            });
        matching.removeIf(
            [](const DocumentSnapshot &document) { return document.id == QLatin1String("z"); });
        QCOMPARE(changed.documents, matching);
        const DocumentChange &change = changed.changes.front();
        if (change.type == DocumentChangeType::removed) {
            // A removed document carries its last data.
            QVERIFY(change.document.exists());
            // Last data means the data that last matched the query. In the row where b leaves the
            // filter, the new data has the name "a", but the removed change must still carry "b".
            QCOMPARE(change.document.data->value("name", std::string()),
                change.document.id.toStdString());
        }
    }

    void firstSnapshotArrivesThroughTheEventLoop()
    {
        test::awaitTask(store_->set(documentPath("b"), Json { { "n", 2 } }));
        test::awaitTask(store_->set(documentPath("a"), Json { { "n", 1 } }));
        QueryRecorder recorder(store_->watchCollection(kProjects));
        QueryRecorder empty(store_->watchCollection(QStringLiteral("accounts/u1/empty")));
        // The event loop has not run since the watch began, so nothing may have arrived. This is
        // what gives callers time to connect their slots.
        QVERIFY(recorder.snapshots.isEmpty());

        QTRY_COMPARE(recorder.snapshots.size(), 1);
        // The first snapshot reports the documents already there as added, in order of id and not
        // of writing.
        QCOMPARE(changeTexts(recorder.snapshots.front()), QStringList({ "added:a", "added:b" }));
        QCOMPARE(ids(recorder.snapshots.front().documents), QStringList({ "a", "b" }));
        // An empty collection still gets its first snapshot.
        QTRY_COMPARE(empty.snapshots.size(), 1);
        QVERIFY(empty.snapshots.front().documents.isEmpty());

        // Neither the write's task nor its snapshot completes inside the call.
        auto pending = store_->set(documentPath("c"), Json { { "n", 3 } });
        QVERIFY(!pending.isReady());
        QCOMPARE(recorder.snapshots.size(), 1);
        test::awaitTask(std::move(pending));
        // One write gives one more snapshot once the loop runs.
        QTRY_COMPARE(recorder.snapshots.size(), 2);
    }

    void cancelDropsQueuedSnapshots()
    {
        QueryRecorder cancelled(store_->watchCollection(kProjects));
        // Subscribed after the other one and never cancelled, so its deliveries show when those of
        // the cancelled one would have arrived.
        QueryRecorder witness(store_->watchCollection(kProjects));
        QTRY_COMPARE(witness.snapshots.size(), 1);
        QCOMPARE(cancelled.snapshots.size(), 1);

        auto pending = store_->set(documentPath("a"), Json { { "n", 1 } });
        // Cancelled after the write was started but before the event loop ran again, so a snapshot
        // on its way must be dropped and not just later ones prevented.
        cancelled.subscription->cancel();
        test::awaitTask(std::move(pending));
        test::awaitTask(store_->set(documentPath("b"), Json { { "n", 2 } }));

        // The first snapshot plus one for each write. Once all three are here, a count of one on
        // the cancelled side cannot be a mere delay.
        QTRY_COMPARE(witness.snapshots.size(), 3);
        QCOMPARE(cancelled.snapshots.size(), 1);
    }

    void deletingASubscriptionWithQueuedSnapshotsIsSafe()
    {
        auto subscription = store_->watchCollection(kProjects);
        auto pending = store_->set(documentPath("a"), Json { { "n", 1 } });
        // Neither the first snapshot nor the one for the write has been delivered yet. Whatever is
        // still queued must not reach the deleted object when awaitTask runs the event loop.
        subscription.reset();
        test::awaitTask(std::move(pending));

        // The store outliving its subscriber and the other way round both end quietly.
        auto orphan = store_->watchDocument(documentPath("a"));
        // The first snapshot of orphan is still waiting at this point and must arrive although the
        // store is gone.
        store_.reset();
        // The spy may be attached this late because no event loop has run since the watch began;
        // wait() then runs one for up to a second.
        QSignalSpy snapshots(orphan.get(), &DocumentSubscription::snapshot);
        QVERIFY(snapshots.wait(1000));
        // Cancelling must also work when there is no store left to tell.
        orphan->cancel();
    }

    void subscriberMayEndTheSubscriptionFromItsSlot()
    {
        auto subscription = store_->watchCollection(kProjects);
        int delivered = 0;
        connect(subscription.get(), &QuerySubscription::snapshot, this, [&] {
            ++delivered;
            // Deletes the sender while its signal is still being emitted, so the emitting code
            // must not touch the subscription after the slot returns.
            subscription.reset();
        });
        // The write queues a second snapshot behind the first.
        test::awaitTask(store_->set(documentPath("a"), Json { { "n", 1 } }));

        // Subscribed last, so once its first snapshot arrives, the second one of the ended
        // subscription would have had its turn. The counter must then still be 1.
        QueryRecorder witness(store_->watchCollection(kProjects));
        QTRY_COMPARE(witness.snapshots.size(), 1);
        QCOMPARE(delivered, 1);
        QVERIFY(!subscription);
    }

    void documentWatchFollowsOneDocument()
    {
        auto watch = store_->watchDocument(documentPath("a"));
        QList<DocumentSnapshot> seen;
        connect(watch.get(),
            &DocumentSubscription::snapshot,
            this,
            [&seen](const DocumentSnapshot &snapshot) { seen.append(snapshot); });
        // A missing document also gets a first snapshot, with its id and no data.
        QTRY_COMPARE(seen.size(), 1);
        QCOMPARE(seen.front(), (DocumentSnapshot { QStringLiteral("a"), std::nullopt }));

        // Of these six writes three change the watched document: the first set, the removal and
        // the last set. Writing b, updating a to the data it already has and writing below a give
        // no snapshot, so four are expected with the first one.
        test::awaitTask(store_->set(documentPath("a"), Json { { "n", 1 } }));
        test::awaitTask(store_->set(documentPath("b"), Json { { "n", 1 } }));
        test::awaitTask(store_->update(documentPath("a"), Json { { "n", 1 } }));
        test::awaitTask(store_->remove(documentPath("a")));
        test::awaitTask(store_->set(documentPath("a/sessions/s"), Json { { "n", 1 } }));
        test::awaitTask(store_->set(documentPath("a"), Json { { "n", 2 } }));

        QTRY_COMPARE(seen.size(), 4);
        QCOMPARE(seen.at(1), (DocumentSnapshot { QStringLiteral("a"), Json { { "n", 1 } } }));
        QCOMPARE(seen.at(2), (DocumentSnapshot { QStringLiteral("a"), std::nullopt }));
        QCOMPARE(seen.at(3), (DocumentSnapshot { QStringLiteral("a"), Json { { "n", 2 } } }));
    }

    void dataSurvivesReopeningTheFile()
    {
        test::awaitTask(store_->set(documentPath("p1"), Json { { "kept", true } }));
        // The new store is built before the assignment destroys the old one, so both have the file
        // open for a moment. Opening must cope with that.
        store_ = std::make_unique<SqliteDocumentStore>(filePath());
        QCOMPARE(test::awaitTask(store_->get(documentPath("p1"))).data,
            std::optional<Json>(Json { { "kept", true } }));
    }

    void newIdsAreTwentyLettersOrDigits()
    {
        const QRegularExpression format(QStringLiteral("^[A-Za-z0-9]{20}$"));
        QSet<QString> seen;
        // Fifty ids of twenty characters from an alphabet of 62 do not collide by chance, so a
        // repeat would mean that the generator does not vary enough.
        for (int i = 0; i < 50; ++i) {
            const QString id = store_->newDocumentId();
            QVERIFY2(format.match(id).hasMatch(), qPrintable(id));
            seen.insert(id);
        }
        QCOMPARE(seen.size(), 50);
    }

    // Several rows have the right number of segments, or would have it once tidied up, so counting
    // alone does not refuse them. Skipping the empty segment in "accounts//u1/projects/p", for
    // example, would leave four segments and a valid document path.
    void refusesInvalidPaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("isDocument");
        QTest::newRow("empty document") << QString() << true;
        QTest::newRow("collection as document") << QStringLiteral("accounts") << true;
        QTest::newRow("odd document") << QStringLiteral("accounts/u1/projects") << true;
        QTest::newRow("leading slash") << QStringLiteral("/accounts/u1") << true;
        QTest::newRow("trailing slash") << QStringLiteral("accounts/u1/") << true;
        QTest::newRow("empty segment") << QStringLiteral("accounts//u1/projects/p") << true;
        QTest::newRow("dot segment") << QStringLiteral("accounts/./projects/p") << true;
        QTest::newRow("parent segment") << QStringLiteral("accounts/u1/projects/..") << true;
        QTest::newRow("empty collection") << QString() << false;
        QTest::newRow("document as collection") << QStringLiteral("accounts/u1") << false;
        // Five segments, which fits a collection, so the ".." has to be what refuses it. Resolved
        // like a file path, it would lead to the data of another account.
        QTest::newRow("parent in collection")
            << QStringLiteral("accounts/u1/../u2/projects") << false;
    }

    void refusesInvalidPaths()
    {
        QFETCH(QString, path);
        QFETCH(bool, isDocument);
        const QString invalid = QStringLiteral("invalid-argument");
        // Declared outside the branches because both fill it, and because the slot writes to it,
        // so it has to outlive the subscription.
        QString failure;
        if (isDocument) {
            QCOMPARE(failureCode(store_->get(path)), invalid);
            QCOMPARE(failureCode(store_->set(path, Json { { "a", 1 } })), invalid);
            QCOMPARE(failureCode(store_->update(path, Json { { "a", 1 } })), invalid);
            QCOMPARE(failureCode(store_->remove(path)), invalid);
            // A watch has no task that could fail, so the call returns a subscription in any case
            // and the error comes through its signal.
            auto subscription = store_->watchDocument(path);
            connect(subscription.get(),
                &DocumentSubscription::failed,
                this,
                [&failure](const QString &error) { failure = error; });
            QTRY_VERIFY(!failure.isEmpty());
        } else {
            QCOMPARE(failureCode(store_->getCollection(path)), invalid);
            QueryRecorder recorder(store_->watchCollection(path));
            QTRY_COMPARE(recorder.failures.size(), 1);
            failure = recorder.failures.front();
        }
        QVERIFY2(failure.contains(invalid), qPrintable(failure));
        // Nothing was written under a tidied-up path either: "/accounts/u1" stored as
        // "accounts/u1" would show up here.
        QVERIFY(test::awaitTask(store_->getCollection(QStringLiteral("accounts"))).isEmpty());
    }

    void refusesDataThatIsNotAnObject_data()
    {
        QTest::addColumn<QString>("data");
        QTest::newRow("array") << QStringLiteral("[1,2]");
        QTest::newRow("number") << QStringLiteral("3");
        // A JSON null is refused like other values that are not objects; it does not delete the
        // document.
        QTest::newRow("null") << QStringLiteral("null");
    }

    void refusesDataThatIsNotAnObject()
    {
        QFETCH(QString, data);
        // The document has to exist, so that the update is refused for its data and not with
        // "not-found".
        test::awaitTask(store_->set(documentPath("p1"), Json { { "a", 1 } }));
        const Json value = Json::parse(data.toStdString());
        QCOMPARE(failureCode(store_->set(documentPath("p1"), value)),
            QStringLiteral("invalid-argument"));
        QCOMPARE(failureCode(store_->update(documentPath("p1"), value)),
            QStringLiteral("invalid-argument"));
        QCOMPARE(test::awaitTask(store_->get(documentPath("p1"))).data,
            std::optional<Json>(Json { { "a", 1 } }));
    }

    // Empty contents mean that no file is written before the store tries to open the path.
    void openingABadFileFails_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("contents");
        QTest::newRow("missing folder")
            << QStringLiteral("no/such/folder/store.db") << QByteArray();
        QTest::newRow("a folder") << QStringLiteral("folder") << QByteArray();
        // SQLite looks at the contents of a file on first access rather than on opening, so the
        // constructor has to read from the file to refuse this one.
        QTest::newRow("not a database") << QStringLiteral("notes.txt") << QByteArray(4096, 'x');
    }

    void openingABadFileFails()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, contents);
        const QString path = dir_->filePath(name);
        if (name == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(path));
        if (!contents.isEmpty()) {
            // The inner scope closes the file, which writes out its buffer before the store opens
            // the same path.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(contents);
        }
        try {
            SqliteDocumentStore store(path);
            // Reached if the constructor did not throw, which would otherwise let the test pass
            // without a check.
            QFAIL("the store opened");
        } catch (const DocumentStoreException &error) {
            QCOMPARE(error.code(), QStringLiteral("unavailable"));
            QVERIFY2(QString::fromUtf8(error.what()).contains(path), error.what());
        }
    }

    void refusedWritesChangeNothing()
    {
        test::awaitTask(store_->set(documentPath("open"), Json { { "v", 1 } }));
        // The rule returns true to allow an access. This one allows all reads, so the results can
        // be checked, and refuses writes to paths ending in "/locked".
        store_->setAccessRule([](const QString &path, DocumentAccess access) {
            return access == DocumentAccess::read || !path.endsWith(QLatin1String("/locked"));
        });
        const QString denied = QStringLiteral("permission-denied");
        QCOMPARE(failureCode(store_->set(documentPath("locked"), Json { { "v", 1 } })), denied);
        WriteBatch batch;
        // This step is allowed by itself, but the refused removal after it must stop the whole
        // batch, so v stays 1.
        batch.update(documentPath("open"), Json { { "v", 2 } });
        batch.remove(documentPath("locked"));
        QCOMPARE(failureCode(store_->commit(batch)), denied);

        QCOMPARE(test::awaitTask(store_->get(documentPath("open"))).data,
            std::optional<Json>(Json { { "v", 1 } }));
        QVERIFY(!test::awaitTask(store_->get(documentPath("locked"))).exists());
    }

    void refusedReadsFail()
    {
        // The reverse of the rule above: writing is allowed without reading, and the set further
        // down must succeed.
        store_->setAccessRule(
            [](const QString &, DocumentAccess access) { return access == DocumentAccess::write; });
        const QString denied = QStringLiteral("permission-denied");
        QCOMPARE(failureCode(store_->get(documentPath("a"))), denied);
        QCOMPARE(failureCode(store_->getCollection(kProjects)), denied);
        QCOMPARE(failureCode(store_->set(documentPath("a"), Json { { "v", 1 } })),
            QStringLiteral("none"));

        QueryRecorder recorder(store_->watchCollection(kProjects));
        QTRY_COMPARE(recorder.failures.size(), 1);
        QVERIFY(recorder.failures.front().contains(denied));
        QVERIFY(recorder.snapshots.isEmpty());
    }

    void ruleChangeEndsRefusedSubscriptions()
    {
        QueryRecorder refused(store_->watchCollection(kProjects));
        // Watches another account, which the coming rule does not touch. It shows that just the
        // refused subscription ends, and later serves as the witness.
        QueryRecorder other(store_->watchCollection(QStringLiteral("accounts/u2/projects")));
        QTRY_COMPARE(refused.snapshots.size(), 1);
        QTRY_COMPARE(other.snapshots.size(), 1);

        // Set while both subscriptions are running, so the store must check them against the new
        // rule at once and not wait for the next write.
        store_->setAccessRule([](const QString &path, DocumentAccess) {
            return !path.startsWith(QLatin1String("accounts/u1"));
        });
        QTRY_COMPARE(refused.failures.size(), 1);
        QVERIFY(refused.failures.front().contains(QStringLiteral("permission-denied")));

        // Once failed, the subscription stays quiet even when reading is allowed again.
        store_->setAccessRule({});
        test::awaitTask(store_->set(documentPath("a"), Json { { "v", 1 } }));
        test::awaitTask(store_->set(QStringLiteral("accounts/u2/projects/a"), Json { { "v", 1 } }));
        // This write came after the one to the refused collection, so once it is reported, a
        // snapshot for the earlier one would have arrived too.
        QTRY_COMPARE(other.snapshots.size(), 2);
        QCOMPARE(refused.snapshots.size(), 1);
        QCOMPARE(refused.failures.size(), 1);
        QVERIFY(other.failures.isEmpty());
    }

private:
    // Gives the same path throughout one test run, which is what lets a second store reopen the
    // data of the first.
    [[nodiscard]] QString filePath() const
    {
        return dir_->filePath(QStringLiteral("documents.db"));
    }

    // Declared before the store and therefore destroyed after it, in line with the order in
    // cleanup.
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<SqliteDocumentStore> store_;
};

// The generated file included below needs the complete class, so it has to stay after the class
// definition.
MOSALO_TEST(SqliteDocumentStoreTest)
#include "sqlite_document_store_test.moc"
