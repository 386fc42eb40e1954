/*
 * Runs SyncDatabaseService against real SQLite files and a sync server started afresh for each
 * test. A test signs a user in on the auth client, opens that user's database through the service,
 * then judges the outcome from three sides: the database handle, the files on disk and the rows or
 * streams the server holds. makeService supplies the service with its folder, connector and
 * database factories, so a test that needs other timing closes the current service and builds a
 * new one over the same folder. Sign-in comes before open wherever changes have to reach the
 * server.
 */
#include "dev_server.h"
#include "support/auth_server_fixture.h"
#include "support/await_task.h"
#include "support/sync_test_device.h"
#include "support/test_registry.h"
#include "sync/sync_database_service.h"
#include "sync/sync_schema.h"
#include "sync_service_routes.h"
#include "utils/timeout_error.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <functional>
#include <memory>

using namespace mosalo;
using namespace std::chrono_literals;

namespace {

const QString kFirstUser = QStringLiteral("userA");
const QString kSecondUser = QStringLiteral("userB");
// The empty suffix stands for the database file itself; the other three are the companion files
// SQLite may keep next to it.
const QStringList kDatabaseSuffixes { "", "-journal", "-wal", "-shm" };

// Probes with a harmless read: a closed database makes uploadQueueCount() throw, and awaitTask
// passes that on. Any std::exception counts as closed, so use it where no other failure is
// expected.
bool isClosed(SyncDatabase &database)
{
    try {
        test::awaitTask(database.uploadQueueCount());
    } catch (const std::exception &) {
        return true;
    }
    return false;
}

// Writes to the local database, which also puts one entry in the upload queue; it returns before
// that entry has been uploaded.
void insertTag(SyncDatabase &database, const QString &id)
{
    test::awaitTask(
        database.execute(kInsertTagSql, { id.toStdString(), "Label", "red", nullptr, 1.0 }));
}

} // namespace

// The service over the real sync client, the real connector and the stand-in.
class SyncDatabaseServiceEndToEndTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        stand_ = test::startSyncStandIn();
        QVERIFY(stand_);
        folder_ = std::make_unique<QTemporaryDir>();
        QVERIFY(folder_->isValid());
        auth_ = std::make_unique<test::StandInAuthClient>(stand_->server().auth());
        service_ = makeService();
    }

    void cleanup()
    {
        // A failed QVERIFY in init() returns before the service is built, hence the check. Closing
        // is awaited while server and folder still exist, and the service goes before the auth
        // client because its connector factory holds a raw pointer to it.
        if (service_)
            test::awaitTask(service_->close());
        service_.reset();
        auth_.reset();
        stand_.reset();
        folder_.reset();
    }

    void openingTwiceForOneUserGivesOneDatabaseAndOneConnection()
    {
        auth_->signIn(kFirstUser);
        const auto first = test::awaitTask(service_->open(kFirstUser));
        const auto second = test::awaitTask(service_->open(kFirstUser));
        QCOMPARE(first.get(), second.get());
        test::awaitTask(service_->waitForFirstSync());
        // A second connection would show up here as a count of 2; comparing the two pointers alone
        // would not reveal it.
        QCOMPARE(stand_->server().syncService().openStreamCount(), 1);
        QVERIFY(!isClosed(*first));
    }

    void openingForAnotherUserClosesTheFirst()
    {
        auth_->signIn(kFirstUser);
        const auto first = test::awaitTask(service_->open(kFirstUser));
        test::awaitTask(service_->waitForFirstSync());

        auth_->signIn(kSecondUser);
        const auto second = test::awaitTask(service_->open(kSecondUser));
        test::awaitTask(service_->waitForFirstSync());
        QVERIFY(isClosed(*first));
        QVERIFY(!isClosed(*second));
        QCOMPARE(service_->uid(), std::optional<QString>(kSecondUser));
        // Polled, not read once: the server counts streams from its own side, which can lag behind
        // the client's close.
        QVERIFY(test::eventually(
            [&] { return stand_->server().syncService().openStreamCount() == 1; }));

        // The second account's changes travel with the second account's token.
        insertTag(*second, QStringLiteral("tag-of-b"));
        QVERIFY(test::eventually([&] { return test::awaitTask(second->uploadQueueCount()) == 0; }));
        // The store keeps rows per user, so the place where the row turns up tells whose token
        // carried it. Checking the first user too rules out an upload under the wrong account.
        QVERIFY(stand_->server().syncStore().row(kSecondUser, kTagsTable, "tag-of-b").has_value());
        QVERIFY(!stand_->server().syncStore().row(kFirstUser, kTagsTable, "tag-of-b").has_value());
    }

    void drainingAnEmptyQueueReturnsAtOnce()
    {
        // With an hour between two looks at the queue, only a drain that never waits for the
        // next look ends within the minute.
        test::awaitTask(service_->close());
        // The three values are the limit of the first-sync wait, the limit of a drain and the
        // pause between two looks at the queue.
        service_ = makeService(SyncDatabaseTiming { 2s, 2h, 1h });
        auth_->signIn(kFirstUser);
        test::awaitTask(service_->open(kFirstUser));
        const auto drained = test::awaitTask(awaitWithin(service_->drainUploadQueue(), 1min));
        QCOMPARE(drained, std::optional<qint64>(0));
    }

    void drainingWaitsForTheUploadsToGoThrough()
    {
        // The limit only bounds a drain that cannot finish; this one ends once the queue is empty,
        // however slowly a loaded machine uploads.
        test::awaitTask(service_->close());
        service_ = makeService(SyncDatabaseTiming { 2s, 60s, 20ms });
        auth_->signIn(kFirstUser);
        const auto database = test::awaitTask(service_->open(kFirstUser));
        for (int i = 0; i < 3; ++i)
            insertTag(*database, QStringLiteral("tag-%1").arg(i));
        // The drain returns how many entries are left, so 0 means that all three inserts have gone
        // up and not that the 60 s limit ran out.
        QCOMPARE(test::awaitTask(service_->drainUploadQueue()), qint64(0));
        QVERIFY(stand_->server().syncStore().row(kFirstUser, kTagsTable, "tag-2").has_value());
    }

    void drainingGivesTheRemainingCountWhenTheStandInIsDown()
    {
        auth_->signIn(kFirstUser);
        const auto database = test::awaitTask(service_->open(kFirstUser));
        // Stopped after the open but before the inserts, so none of the three entries can leave
        // the queue.
        stand_->stop();
        for (int i = 0; i < 3; ++i)
            insertTag(*database, QStringLiteral("tag-%1").arg(i));

        QElapsedTimer timer;
        timer.start();
        QCOMPARE(test::awaitTask(service_->drainUploadQueue()), qint64(3));
        // Slightly below the 300 ms limit to leave room for timer precision, yet high enough to
        // show that the drain did wait.
        QVERIFY2(timer.elapsed() >= 250, qPrintable(QString::number(timer.elapsed())));
        // Ends at its limit of 300 ms, not when the queue empties (never, here); the bound is
        // loose so that a loaded machine does not fail it.
        QVERIFY2(timer.elapsed() < 10'000, qPrintable(QString::number(timer.elapsed())));
        // Giving up drops nothing: the entries stay queued for a later connection.
        QCOMPARE(test::awaitTask(database->uploadQueueCount()), qint64(3));
    }

    void deletingAUsersFilesLeavesTheOpenDatabaseOfAnother()
    {
        auth_->signIn(kSecondUser);
        const auto second = test::awaitTask(service_->open(kSecondUser));
        insertTag(*second, QStringLiteral("tag-of-b"));
        auth_->signIn(kFirstUser);
        // Opening the first user closes the second user's database, so the files deleted below
        // belong to a closed one.
        const auto first = test::awaitTask(service_->open(kFirstUser));

        const QString secondPath = service_->databasePath(kSecondUser);
        // Has to come before the loop. With the empty suffix the loop would create the main file
        // as well, and a wrong databasePath() would then go unnoticed.
        QVERIFY(QFile::exists(secondPath));
        // Whichever companions SQLite left behind, all four kinds go.
        for (const QString &suffix : kDatabaseSuffixes) {
            QFile companion(secondPath + suffix);
            if (!companion.exists()) {
                QVERIFY(companion.open(QIODevice::WriteOnly));
                companion.write("x");
            }
        }

        test::awaitTask(service_->deleteLocalDatabase(kSecondUser));
        for (const QString &suffix : kDatabaseSuffixes)
            QVERIFY2(!QFile::exists(secondPath + suffix), qPrintable(suffix));
        QCOMPARE(service_->uid(), std::optional<QString>(kFirstUser));
        QVERIFY(!isClosed(*first));
        QVERIFY(QFile::exists(service_->databasePath(kFirstUser)));
        // A write followed by a complete drain shows that the first user's database still stores
        // and uploads, not merely that its handle answers.
        insertTag(*first, QStringLiteral("tag-of-a"));
        QCOMPARE(test::awaitTask(service_->drainUploadQueue()), qint64(0));
    }

    void deletingTheOpenUsersFilesClosesItFirst()
    {
        auth_->signIn(kFirstUser);
        const auto database = test::awaitTask(service_->open(kFirstUser));
        insertTag(*database, QStringLiteral("tag-1"));

        test::awaitTask(service_->deleteLocalDatabase(kFirstUser));
        QVERIFY(isClosed(*database));
        QVERIFY(!service_->uid());
        for (const QString &suffix : kDatabaseSuffixes)
            QVERIFY2(
                !QFile::exists(service_->databasePath(kFirstUser) + suffix), qPrintable(suffix));

        // A new file starts empty.
        const auto reopened = test::awaitTask(service_->open(kFirstUser));
        // The upload queue lives in the database file, so a file that survived the deletion could
        // bring back the entry for tag-1.
        QCOMPARE(test::awaitTask(reopened->uploadQueueCount()), qint64(0));
    }

    void aFileThatSyncedBeforeNeedsNoServerForItsFirstSync()
    {
        auth_->signIn(kFirstUser);
        const auto database = test::awaitTask(service_->open(kFirstUser));
        test::awaitTask(service_->waitForFirstSync());
        test::awaitTask(service_->close());
        stand_->stop();

        // A new service has no memory of the earlier sync. With the server stopped, it can learn
        // of it only from the file in the shared folder.
        service_ = makeService();
        test::awaitTask(service_->open(kFirstUser));
        QElapsedTimer timer;
        timer.start();
        test::awaitTask(service_->waitForFirstSync());
        // Well under the 2 s limit, so the wait was answered from stored state and did not sit out
        // its time.
        QVERIFY2(timer.elapsed() < 200, qPrintable(QString::number(timer.elapsed())));
    }

    void aNewFileWithoutServerFailsItsFirstSync()
    {
        stand_->stop();
        auth_->signIn(kFirstUser);
        // Outside the throwing check on purpose: opening works without a server, and the failure
        // belongs to the wait alone.
        test::awaitTask(service_->open(kFirstUser));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, test::awaitTask(service_->waitForFirstSync()));
    }

private:
    // The default timing keeps failing waits short: 2 s for the first sync, 300 ms for a drain, 20
    // ms between looks. URL and folder are copied into the factories, but the auth client is held
    // as a raw pointer and must outlive the service.
    std::unique_ptr<SyncDatabaseService> makeService(
        SyncDatabaseTiming timing = SyncDatabaseTiming { 2s, 300ms, 20ms })
    {
        const QString baseUrl = stand_->baseUrl();
        const QString folder = folder_->path();
        test::StandInAuthClient *auth = auth_.get();
        return std::make_unique<SyncDatabaseService>([folder] { return folder; },
            [baseUrl, auth](const QString &uid) {
                return std::make_shared<MosaSyncConnector>(
                    uid, *auth, test::standInConnectorOptions(baseUrl));
            },
            [](const QString &path, const SyncSchema &schema) {
                return openSqliteSyncDatabase(path, schema, test::fastSyncOptions());
            },
            timing);
    }

    // Members are destroyed in reverse order, so even without cleanup() the service goes before
    // the things its factories use.
    std::unique_ptr<test::AuthServerFixture> stand_;
    std::unique_ptr<QTemporaryDir> folder_;
    std::unique_ptr<test::StandInAuthClient> auth_;
    std::unique_ptr<SyncDatabaseService> service_;
};

// The .moc include that follows is needed because a Q_OBJECT class defined in a .cpp file has its
// meta-object code generated separately.
MOSALO_TEST(SyncDatabaseServiceEndToEndTest)
#include "sync_database_service_end_to_end_test.moc"
