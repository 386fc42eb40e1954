/*
 * Checks the order of work inside SyncDatabaseService with in-memory fakes, so delays, failures
 * and queue contents are under the test's control. The factories passed in by makeService record
 * what the service asks for: each fake database lands in opened_ in opening order, and each
 * connector's user in connectorUsers_. A test sets the delay or failure flag, calls the service,
 * then reads call counts off the recorded fakes. Time limits are proved from both sides with
 * elapsed-time bounds. The last test stands apart and covers the stored names of migration modes.
 */
#include "support/await_task.h"
#include "support/fake_sync_database.h"
#include "support/log_capture.h"
#include "support/test_registry.h"
#include "sync/sync_database_service.h"
#include "sync/sync_schema.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>
#include <stdexcept>
#include <vector>

using namespace mosalo;
using namespace std::chrono_literals;

namespace {

// Gives no credentials and finishes uploads without doing anything, so the upload queue changes
// only when a test changes it.
class NullConnector final : public SyncBackendConnector {
public:
    QCoro::Task<std::optional<SyncCredentials>> fetchCredentials() override
    {
        co_return std::nullopt;
    }
    QCoro::Task<> uploadData(SyncDatabase &) override { co_return; }
};

// Runs the task to its end, drops the result and gives the message of the exception it threw.
// Success gives a null string, which compares equal to an empty one, so one comparison can cover
// both outcomes.
template <class T>
QString failureOf(QCoro::Task<T> task)
{
    try {
        test::awaitTask(std::move(task));
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

// Creates the file or truncates an existing one. A failing QVERIFY here returns from this helper
// only; the calling test is marked as failed but runs on.
void touch(const QString &path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
}

const QStringList kSuffixes { "", "-journal", "-wal", "-shm" };

} // namespace

class SyncDatabaseServiceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs all tests on one object, so a delay or failure flag set by one test would
    // otherwise carry over into the next.
    void init()
    {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        opened_.clear();
        connectorUsers_.clear();
        initializeDelay_ = 0ms;
        failInitialize_ = false;
        service_ = makeService({ 300ms, 300ms, 20ms });
    }

    void cleanup()
    {
        // The service goes first because its factories point back at this object and read dir_.
        service_.reset();
        opened_.clear();
        dir_.reset();
    }

    void opensTheUsersFileWithTheSchemaAndConnectsIt()
    {
        const auto database = test::awaitTask(service_->open("4fQx"));
        QCOMPARE(opened_.size(), std::size_t(1));
        QCOMPARE(database.get(), opened_.front().get());
        // The user id goes into the file name unchanged, upper and lower case included: 4fQx gives
        // powersync-4fQx.db.
        QCOMPARE(opened_.front()->path, dir_->path() + "/powersync-4fQx.db");
        QCOMPARE(schemas_.front(), syncSchema());
        // One open must run each stage exactly once; a repeated initialize or connect would leave
        // the returned pointer the same and show only in these counts.
        QCOMPARE(opened_.front()->initializeCalls, 1);
        QCOMPARE(opened_.front()->connectCalls, 1);
        QVERIFY(opened_.front()->connector != nullptr);
        QCOMPARE(connectorUsers_, QStringList { "4fQx" });
        QCOMPARE(service_->database().get(), database.get());
        QCOMPARE(service_->uid(), std::optional<QString>("4fQx"));
    }

    void openingTwiceForOneUserGivesOneDatabaseAndOneConnection()
    {
        const auto first = test::awaitTask(service_->open("userA"));
        const auto second = test::awaitTask(service_->open("userA"));
        QCOMPARE(first.get(), second.get());
        QCOMPARE(opened_.size(), std::size_t(1));
        QCOMPARE(opened_.front()->connectCalls, 1);
        // The second call must find the user already open and return at once, not close and
        // reopen.
        QCOMPARE(opened_.front()->closeCalls, 0);
        QCOMPARE(service_->database().get(), first.get());
        QCOMPARE(service_->uid(), std::optional<QString>("userA"));
    }

    void openingForAnotherUserClosesTheFirstUsersDatabase()
    {
        const auto first = test::awaitTask(service_->open("userA"));
        const auto second = test::awaitTask(service_->open("userB"));
        QVERIFY(first.get() != second.get());
        // The test still holds the first pointer, so this counts an explicit close and not a mere
        // release of the last reference.
        QCOMPARE(opened_.at(0)->closeCalls, 1);
        QCOMPARE(opened_.at(1)->closeCalls, 0);
        QCOMPARE(service_->uid(), std::optional<QString>("userB"));
        QCOMPARE(service_->database().get(), second.get());
    }

    void overlappingOpensForOneUserShareOneDatabase()
    {
        // The delay keeps the first open inside initialize() while the second call arrives.
        // Without queuing, the second would see nothing open yet and create a second database on
        // the same file.
        initializeDelay_ = 50ms;
        auto first = service_->open("userA");
        auto second = service_->open("userA");
        const auto firstDatabase = test::awaitTask(std::move(first));
        const auto secondDatabase = test::awaitTask(std::move(second));
        QCOMPARE(firstDatabase.get(), secondDatabase.get());
        QCOMPARE(opened_.size(), std::size_t(1));
        QCOMPARE(opened_.front()->connectCalls, 1);
        QCOMPARE(opened_.front()->closeCalls, 0);
    }

    void overlappingOpensForTwoUsersRunInTurn()
    {
        initializeDelay_ = 50ms;
        auto first = service_->open("userA");
        // Started second but awaited first: the outcome must follow the order of the calls, not
        // the order in which the results are collected.
        auto second = service_->open("userB");
        (void)test::awaitTask(std::move(second));
        (void)test::awaitTask(std::move(first));
        QCOMPARE(opened_.size(), std::size_t(2));
        QCOMPARE(opened_.at(0)->path, dir_->path() + "/powersync-userA.db");
        // The first user's database is fully opened and then closed by the second open, so the
        // first task hands back a database that is already closed.
        QCOMPARE(opened_.at(0)->closeCalls, 1);
        QCOMPARE(opened_.at(1)->closeCalls, 0);
        QCOMPARE(service_->uid(), std::optional<QString>("userB"));
        QCOMPARE(service_->database().get(), opened_.at(1).get());
    }

    void closeAskedForDuringAnOpenClosesTheOpenedDatabase()
    {
        initializeDelay_ = 50ms;
        auto opening = service_->open("userA");
        // At this moment nothing is open yet. A close that looked only at the current state would
        // return at once and leave the database open when the pending open finished.
        auto closing = service_->close();
        test::awaitTask(std::move(closing));
        (void)test::awaitTask(std::move(opening));
        QCOMPARE(opened_.size(), std::size_t(1));
        // One close, and the opening task still completes without an error although its database
        // is already closed again.
        QCOMPARE(opened_.front()->closeCalls, 1);
        QVERIFY(!service_->uid());
        QVERIFY_THROWS_EXCEPTION(std::logic_error, (void)service_->database());
    }

    void failedOpenLeavesNothingOpen()
    {
        failInitialize_ = true;
        // The fake's message must reach the caller unchanged.
        QCOMPARE(failureOf(service_->open("userA")),
            QStringLiteral("The database file cannot be opened"));
        // The database existed before initialize() failed, so the service has to close it;
        // dropping it would leave the handle to chance.
        QCOMPARE(opened_.front()->closeCalls, 1);
        QVERIFY(!service_->uid());
        QVERIFY_THROWS_EXCEPTION(std::logic_error, (void)service_->database());

        // The factory copies the flag into each new fake, so this affects the next open and not
        // the one that failed. The retry also shows that a failure does not block later calls.
        failInitialize_ = false;
        const auto database = test::awaitTask(service_->open("userA"));
        // back(), because the failed fake is still at the front of opened_.
        QCOMPARE(database.get(), opened_.back().get());
    }

    void refusesUserIdsThatAreNoSafeFileName_data()
    {
        QTest::addColumn<QString>("uid");
        QTest::newRow("empty") << "";
        QTest::newRow("parent folder") << "../escape";
        QTest::newRow("slash") << "a/b";
        QTest::newRow("space") << "a b";
        QTest::newRow("not ASCII") << "üser";
        // Put together from parts, since a plain literal would end at the zero character and leave
        // just "a".
        QTest::newRow("nul") << QString("a") + QChar(0) + "b";
        // One more than the longest accepted id, which has 128 characters.
        QTest::newRow("129 characters") << QString(129, 'a');
    }

    void refusesUserIdsThatAreNoSafeFileName()
    {
        QFETCH(QString, uid);
        // Opening and deleting both build a path from the id, so both must refuse it; "../escape"
        // could otherwise reach outside the folder.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, test::awaitTask(service_->open(uid)));
        QVERIFY_THROWS_EXCEPTION(
            std::invalid_argument, test::awaitTask(service_->deleteLocalDatabase(uid)));
        // Empty means the refusal came before the database factory was called, not from a later
        // failure to open the file.
        QVERIFY(opened_.empty());
        QVERIFY(QDir(dir_->path()).isEmpty());
    }

    void acceptsTheLongestUserId()
    {
        // 64 + 62 + 2 = 128 characters, exactly the limit, with lower case, upper case, underscore
        // and hyphen all present.
        const QString uid = QString(64, 'a') + QString(62, 'Z') + "_-";
        (void)test::awaitTask(service_->open(uid));
        QCOMPARE(service_->uid(), std::optional(uid));
    }

    void afterCloseTheDatabaseIsNotOpen()
    {
        (void)test::awaitTask(service_->open("userA"));
        test::awaitTask(service_->close());
        QCOMPARE(opened_.front()->closeCalls, 1);
        QVERIFY(!service_->uid());
        // Written out instead of using the exception macro because the message is checked as well
        // as the type.
        try {
            (void)service_->database();
            QFAIL("database() gave a database after close()");
        } catch (const std::logic_error &error) {
            QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("Sync database is not open"));
        }
        // Closing again is allowed and does nothing: the count stays at 1.
        test::awaitTask(service_->close());
        QCOMPARE(opened_.front()->closeCalls, 1);
    }

    void drainGivesZeroWithoutAnOpenDatabase()
    {
        // Unlike database(), which throws when nothing is open, draining treats that case as an
        // empty queue.
        QCOMPARE(test::awaitTask(service_->drainUploadQueue()), 0);
    }

    void drainGivesZeroAtOnceForAnEmptyQueue()
    {
        // With 500 ms between looks, an end before 400 ms proves that the first look happens at
        // once and not after a pause.
        service_ = makeService({ 300ms, 10'000ms, 500ms });
        (void)test::awaitTask(service_->open("userA"));
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(test::awaitTask(service_->drainUploadQueue()), 0);
        QVERIFY(clock.elapsed() < 400);
    }

    void drainGivesWhatIsStillQueuedAfterItsLimit()
    {
        (void)test::awaitTask(service_->open("userA"));
        opened_.front()->enqueuePuts(3);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(test::awaitTask(service_->drainUploadQueue()), 3);
        // Just under the 300 ms limit, to allow for timer precision.
        QVERIFY(clock.elapsed() >= 290);
        QVERIFY(clock.elapsed() < 5000);
    }

    void drainEndsOnceTheQueueHasEmptied()
    {
        service_ = makeService({ 300ms, 10'000ms, 20ms });
        (void)test::awaitTask(service_->open("userA"));
        auto *database = opened_.front().get();
        database->enqueuePuts(3);
        // Stands for uploads going through: clearing the fake empties its queue after 100 ms,
        // while the drain is waiting. The database is the timer's context object, so the call is
        // dropped if the fake is destroyed first.
        QTimer::singleShot(100ms, database, [database] { (void)database->disconnectAndClear(); });
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(test::awaitTask(service_->drainUploadQueue()), 0);
        // The drain's limit is 10 s, so ending within 5 s means that it noticed the empty queue.
        QVERIFY(clock.elapsed() < 5000);
    }

    void deletingAnotherUsersFilesLeavesTheOpenDatabaseAlone()
    {
        (void)test::awaitTask(service_->open("userA"));
        for (const QString &suffix : kSuffixes) {
            // Both users get the full set of files, so a deletion that matched too broadly would
            // show in the open user's set.
            touch(service_->databasePath("userA") + suffix);
            touch(service_->databasePath("userB") + suffix);
        }
        // Starts after the setup, so the log covers the deletion alone.
        test::LogCapture log;
        test::awaitTask(service_->deleteLocalDatabase("userB"));
        for (const QString &suffix : kSuffixes) {
            QVERIFY(!QFile::exists(service_->databasePath("userB") + suffix));
            QVERIFY(QFile::exists(service_->databasePath("userA") + suffix));
        }
        QCOMPARE(opened_.front()->closeCalls, 0);
        QCOMPARE(service_->uid(), std::optional<QString>("userA"));
        QVERIFY(log.allLines().isEmpty());
    }

    void deletingTheOpenUsersFilesClosesTheDatabaseFirst()
    {
        (void)test::awaitTask(service_->open("userA"));
        touch(service_->databasePath("userA"));
        // Here the companion files do not exist; deletion has to cope with a partial set.
        test::awaitTask(service_->deleteLocalDatabase("userA"));
        QCOMPARE(opened_.front()->closeCalls, 1);
        QVERIFY(!service_->uid());
        QVERIFY(!QFile::exists(service_->databasePath("userA")));
    }

    void deletingWithoutFilesLogsNothing()
    {
        test::LogCapture log;
        test::awaitTask(service_->deleteLocalDatabase("userB"));
        // A missing file counts as already deleted and must not be reported as a failure.
        QVERIFY(log.allLines().isEmpty());
    }

    void fileThatCannotBeDeletedIsLoggedAndTheOthersAreDeleted()
    {
        const QString path = service_->databasePath("userB");
        // A folder in place of a file cannot be removed as a file, even by the superuser.
        QVERIFY(QDir().mkpath(path + "-wal/inside"));
        touch(path);
        touch(path + "-shm");
        test::LogCapture log;
        // Returns normally: a file that stays behind is reported in the log and not thrown to the
        // caller.
        test::awaitTask(service_->deleteLocalDatabase("userB"));
        QCOMPARE(log.count(test::LogCapture::Level::error,
                     "Failed to delete sync db file " + path + "-wal: "),
            1);
        // One line in total. The missing -journal file adds none, and the failure on -wal must not
        // stop the removal of the main file or of -shm.
        QCOMPARE(log.allLines().size(), 1);
        QVERIFY(!QFile::exists(path));
        QVERIFY(!QFile::exists(path + "-shm"));
    }

    void firstSyncWaitEndsAtOnceWhenTheDatabaseHasSyncedBefore()
    {
        service_ = makeService({ 10'000ms, 300ms, 20ms });
        (void)test::awaitTask(service_->open("userA"));
        // Set before the wait begins, so no change signal follows. The wait must read the current
        // status first; one that merely listened would run to its 10 s limit.
        opened_.front()->setStatus(synced());
        QElapsedTimer clock;
        clock.start();
        test::awaitTask(service_->waitForFirstSync());
        QVERIFY(clock.elapsed() < 1000);
    }

    void firstSyncWaitSettlesWithALaterStatus_data()
    {
        QTest::addColumn<QString>("downloadError");
        // A null string is what failureOf gives for success, so the expected error doubles as the
        // expected outcome.
        QTest::newRow("synced") << QString();
        QTest::newRow("download failed") << "PSYNC_S2103 JWT has expired";
    }

    // An upload error comes first: it does not end the wait.
    void firstSyncWaitSettlesWithALaterStatus()
    {
        QFETCH(QString, downloadError);
        service_ = makeService({ 10'000ms, 300ms, 20ms });
        (void)test::awaitTask(service_->open("userA"));
        auto *database = opened_.front().get();
        QTimer::singleShot(20ms, database, [database] {
            SyncStatus uploading;
            uploading.uploadError = QStringLiteral("upload refused");
            database->setStatus(uploading);
        });
        // At 60 ms comes the status that settles the wait, 40 ms after the upload error.
        QTimer::singleShot(60ms, database, [database, downloadError] {
            SyncStatus next = synced();
            if (!downloadError.isEmpty()) {
                // Cleared so that the download error alone has to end the wait; with hasSynced
                // left true the row would not tell the two causes apart.
                next.hasSynced = false;
                next.downloadError = downloadError;
            }
            database->setStatus(next);
        });
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(failureOf(service_->waitForFirstSync()), downloadError);
        // Above 20 ms and below 60 ms: a wait that ended on the upload error would finish too
        // early for this bound.
        QVERIFY(clock.elapsed() >= 50);
        QVERIFY(clock.elapsed() < 5000);
    }

    void firstSyncWaitGivesUpAfterItsLimit()
    {
        (void)test::awaitTask(service_->open("userA"));
        SyncStatus uploadFailing;
        uploadFailing.uploadError = QStringLiteral("upload refused");
        // An upload error that is there from the start is no reason to stop either; the wait must
        // run to its limit and report that.
        opened_.front()->setStatus(uploadFailing);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(failureOf(service_->waitForFirstSync()),
            QStringLiteral("The first sync did not complete within 300 ms"));
        QVERIFY(clock.elapsed() >= 250);
        // Nothing is left listening: a later status does not reach the finished wait.
        opened_.front()->setStatus(synced());
    }

    void firstSyncWaitNeedsAnOpenDatabase()
    {
        // Fails through the task with the same message that database() throws.
        QCOMPARE(
            failureOf(service_->waitForFirstSync()), QStringLiteral("Sync database is not open"));
    }

    void migrationModesKeepTheirStoredNames()
    {
        // Stored names are compared as text, because a renamed mode could no longer be read back
        // from what was saved under its old name.
        QCOMPARE(toStoredName(MigrationMode::powersync), QStringLiteral("powersync"));
        QCOMPARE(fromStoredName<MigrationMode>("firestore"), MigrationMode::firestore);
        QCOMPARE(MigrationModeService().sessionMode(), MigrationMode::powersync);
        try {
            (void)fromStoredName<MigrationMode>("sqlite");
            QFAIL("an unknown mode was read");
        } catch (const std::invalid_argument &error) {
            const QString message = QString::fromUtf8(error.what());
            // The message must name the rejected value and list the accepted ones, so that the
            // error can be understood from a log.
            QVERIFY(message.contains("sqlite"));
            QVERIFY(message.contains("powersync, firestore"));
        }
    }

private:
    // A fixed time instead of the current one, so two calls give equal statuses and no test
    // depends on the clock.
    static SyncStatus synced()
    {
        SyncStatus status;
        status.connected = true;
        status.hasSynced = true;
        status.lastSyncedAt = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
        return status;
    }

    // The factories read the fields when a database is opened, not when the service is built, so a
    // test may change the delay or failure flag after this call.
    std::unique_ptr<SyncDatabaseService> makeService(SyncDatabaseTiming timing)
    {
        return std::make_unique<SyncDatabaseService>([this] { return dir_->path(); },
            [this](const QString &uid) {
                connectorUsers_.append(uid);
                return std::make_shared<NullConnector>();
            },
            [this](const QString &path, const SyncSchema &schema) {
                auto database = std::make_shared<test::FakeSyncDatabase>(path);
                database->initializeDelay = initializeDelay_;
                database->failInitialize = failInitialize_;
                // Shared with the service, so the counts can still be read after the service has
                // closed and let go of the database.
                opened_.push_back(database);
                schemas_.push_back(schema);
                return database;
            },
            timing);
    }

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<SyncDatabaseService> service_;
    std::vector<std::shared_ptr<test::FakeSyncDatabase>> opened_;
    std::vector<SyncSchema> schemas_;
    QStringList connectorUsers_;
    std::chrono::milliseconds initializeDelay_ { 0 };
    bool failInitialize_ = false;
};

MOSALO_TEST(SyncDatabaseServiceTest)
#include "sync_database_service_test.moc"
