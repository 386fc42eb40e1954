/*
 * Runs the drill stock and custom colour repositories against a real SQLite document store in a
 * temporary folder, to pin down how they treat unreadable documents, failing snapshots and refused
 * writes. Each test writes its documents first, builds the repository over them and then polls for
 * the published list, because snapshots arrive asynchronously. Failures are provoked by replacing
 * the store's access rule while the repository is already listening. The outcome is read from the
 * repository's published values and from the captured log.
 */
#include "platform/docstore/sqlite_document_store.h"
#include "repos/firestore_custom_colors_repository.h"
#include "repos/firestore_drills_stock_repository.h"
#include "support/await_task.h"
#include "support/log_capture.h"
#include "support/test_registry.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace mosalo;

namespace {
// Both paths carry the account id u1 and have to match the id passed to the repositories, or these
// would listen to documents that no test writes.
const QString kStock = QStringLiteral("accounts/u1/drillsStockV2");
const QString kCustomColors = QStringLiteral("accounts/u1/configuration/customColors");

// Refusing reads as well makes a snapshot that is already being listened to fail, which readOnly
// would not do.
bool refuseEverything(const QString &, DocumentAccess)
{
    return false;
}

bool readOnly(const QString &, DocumentAccess access)
{
    return access == DocumentAccess::read;
}
} // namespace

// What only the document-store backends do: documents are raw JSON that another client may have
// written in any shape, snapshot streams can fail, and a batch commit is nobody's to wait for.
class FirestoreRepositoriesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        store_
            = std::make_unique<SqliteDocumentStore>(dir_->filePath(QStringLiteral("documents.db")));
    }

    void cleanup()
    {
        // The store goes before the folder because its database file lies inside it.
        store_.reset();
        dir_.reset();
    }

    void aStockDocumentThatDoesNotReadIsLoggedAndLeftOut()
    {
        test::awaitTask(store_->set(
            kStock + QStringLiteral("/a"), Json { { "colorId", "310" }, { "Round", 2 } }));
        // A count of the wrong type makes the whole document unreadable, while document c shows
        // that a missing count is accepted. That leaves two records out of three documents.
        test::awaitTask(store_->set(
            kStock + QStringLiteral("/b"), Json { { "colorId", "311" }, { "Round", "two" } }));
        test::awaitTask(store_->set(kStock + QStringLiteral("/c"), Json { { "colorId", "312" } }));
        // Capturing starts before the repository exists, so an error from its first snapshot
        // cannot be missed.
        test::LogCapture log;

        FirestoreDrillsStockRepository repository(*store_, QStringLiteral("u1"));

        QTRY_COMPARE(repository.stockRecords().size(), 2);
        QCOMPARE(
            repository.getStockRecordOrNull(QStringLiteral("310"))->bagsLeftFor(DrillType::Round),
            2.0);
        QVERIFY(!repository.getStockRecordOrNull(QStringLiteral("311")));
        QCOMPARE(repository.getStockRecordOrNull(QStringLiteral("312"))->id, QStringLiteral("c"));
        QCOMPARE(log.count(test::LogCapture::Level::error, "Round"), 1);
    }

    void aFailedStockSnapshotIsLoggedAndPublishedAsEmpty()
    {
        test::awaitTask(store_->set(
            kStock + QStringLiteral("/a"), Json { { "colorId", "310" }, { "Round", 2 } }));
        FirestoreDrillsStockRepository repository(*store_, QStringLiteral("u1"));
        QTRY_COMPARE(repository.stockRecords().size(), 1);
        // Capturing starts only after the first good list, so the single expected entry can come
        // only from the refusal below.
        test::LogCapture log;

        // Nothing is written here: the change of rule alone has to reach the repository as a
        // failed snapshot.
        store_->setAccessRule(refuseEverything);

        QTRY_VERIFY(repository.stockRecords().isEmpty());
        QCOMPARE(log.count(test::LogCapture::Level::error, "Error reading the drill stock: "), 1);
    }

    void aFailedStockBatchIsOnlyLogged()
    {
        test::awaitTask(store_->set(
            kStock + QStringLiteral("/a"), Json { { "colorId", "310" }, { "Round", 2 } }));
        FirestoreDrillsStockRepository repository(*store_, QStringLiteral("u1"));
        QTRY_COMPARE(repository.stockRecords().size(), 1);
        store_->setAccessRule(readOnly);
        test::LogCapture log;

        // The task finishes although the commit is refused, and returns one previous total per
        // change, including the one for colour 400, which has no record yet.
        const QList<StockTotal> previous = test::awaitTask(
            repository.changeBags({ { QStringLiteral("310"), DrillType::Round, 1 },
                { QStringLiteral("400"), DrillType::Square, 1 } }));

        QCOMPARE(previous.size(), 2);
        // The published count is 2 + 1 = 3 even though the store refused the write; the repository
        // applies the change in memory.
        QCOMPARE(
            repository.getStockRecordOrNull(QStringLiteral("310"))->bagsLeftFor(DrillType::Round),
            3.0);
        QCOMPARE(
            repository.getStockRecordOrNull(QStringLiteral("400"))->bagsLeftFor(DrillType::Square),
            1.0);
        // The commit's failure may arrive after the task has finished, so the log is polled
        // instead of read once.
        QTRY_COMPARE(
            log.count(test::LogCapture::Level::error, "Error saving the stock change: "), 1);
        // Reads are still allowed under readOnly, which lets the test see that neither the raised
        // count nor a document for colour 400 was stored.
        const auto stored = test::awaitTask(store_->getCollection(kStock));
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.front().data->at("Round").get<double>(), 2.0);
    }

    void aFailedCustomColorsSnapshotIsLoggedAndPublishedAsEmpty()
    {
        // Unlike the stock, with one document per record, the custom colours sit together in one
        // array of a single document.
        test::awaitTask(store_->set(kCustomColors,
            Json { { "customColors", Json::array({ Json { { "colorId", "custom_a" } } }) } }));
        FirestoreCustomColorsRepository repository(*store_, QStringLiteral("u1"));
        QTRY_COMPARE(repository.customColors().size(), 1);
        test::LogCapture log;

        store_->setAccessRule(refuseEverything);

        QTRY_VERIFY(repository.customColors().isEmpty());
        QCOMPARE(log.count(test::LogCapture::Level::error, "Error reading the custom colors: "), 1);
    }

private:
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<SqliteDocumentStore> store_;
};

MOSALO_TEST(FirestoreRepositoriesTest)
#include "firestore_repositories_test.moc"
