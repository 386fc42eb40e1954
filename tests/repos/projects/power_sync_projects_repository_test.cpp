// What only the kits repository over the synchronised database does: field changes inside one
// write transaction, store failures and rows that do not read.
#include "platform/sync/sqlite_sync_database.h"
#include "projects_backend.h"
#include "repos/power_sync_projects_repository.h"
#include "support/account_database_fixture.h"
#include "support/await_task.h"
#include "support/delaying_sync_database.h"
#include "support/json_text.h"
#include "support/log_capture.h"
#include "support/test_registry.h"
#include "sync/sync_schema.h"
#include "utils/json.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QRandomGenerator>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <functional>
#include <set>

using namespace mosalo;

namespace {

Project taggedKit(const QString &id, const QStringList &tags)
{
    Project kit = test::testKit(id, id);
    kit.edit().tags = tags;
    return kit;
}

// Runs the event loop until `condition` holds or `limit` has passed; says whether it held. Turns
// of a millisecond, so that a round of a stress test costs what its work costs.
bool within(const std::function<bool()> &condition, std::chrono::milliseconds limit)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > limit.count())
            return false;
        QEventLoop pause;
        QTimer::singleShot(1, &pause, &QEventLoop::quit);
        pause.exec();
    }
    return true;
}

std::optional<QString> shownName(const ProjectsRepository &repository, const QString &id)
{
    const std::optional<Project> kit = repository.projectByDocumentId(id);
    if (!kit)
        return std::nullopt;
    return kit->fields().projectName;
}

} // namespace

class PowerSyncProjectsRepositoryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        account_ = std::make_unique<test::AccountDatabaseFixture>(QStringLiteral("kits"));
        database_ = account_->database();
    }

    void cleanup()
    {
        publications_.reset();
        repository_.reset();
        database_.reset();
        account_.reset();
    }

    void changingTagsWritesOnlyTheChangedKitsInOneTransaction()
    {
        store(taggedKit("same", { "t1" }));
        store(taggedKit("changed", { "t1" }));
        store(taggedKit("emptied", { "t2" }));
        Project wish = taggedKit("wish", { "t1" });
        wish.edit().isWishList = true;
        store(wish);
        QVERIFY(start());
        const qint64 queuedBefore = test::awaitTask(database_->uploadQueueCount());

        QStringList asked;
        auto changing
            = repository_->changeProjectTags({ "same", "missing", "changed", "emptied", "wish" },
                [&asked](const QString &id, const QStringList &tags) {
                    asked << id;
                    if (id == QLatin1String("changed"))
                        return tags + QStringList { "t3" };
                    if (id == QLatin1String("emptied"))
                        return QStringList {};
                    if (id == QLatin1String("wish"))
                        return QStringList { "t4" };
                    return tags;
                });
        // Nothing is published before the transaction has committed.
        QCOMPARE(publications_->lists(), 0);
        const ProjectsRepository::PreviousTags previous = test::awaitTask(std::move(changing));

        QCOMPARE(asked, (QStringList { "same", "changed", "emptied", "wish" }));
        QCOMPARE(previous,
            (ProjectsRepository::PreviousTags {
                { "changed", { "t1" } }, { "emptied", { "t2" } }, { "wish", { "t1" } } }));
        QCOMPARE(
            test::jsonText(column("changed", "tags")), test::jsonText(Json("[\"t1\",\"t3\"]")));
        QCOMPARE(test::jsonText(column("emptied", "tags")), test::jsonText(Json(nullptr)));
        QCOMPARE(test::jsonText(column("same", "tags")), test::jsonText(Json("[\"t1\"]")));

        const std::vector<CrudEntry> written = queuedSince(queuedBefore);
        QCOMPARE(written.size(), size_t(3));
        QCOMPARE(written.at(0).id, QStringLiteral("changed"));
        QCOMPARE(written.at(1).id, QStringLiteral("emptied"));
        QCOMPARE(written.at(2).id, QStringLiteral("wish"));
        QVERIFY(written.at(0).transactionId);
        QCOMPARE(written.at(0).transactionId, written.at(1).transactionId);
        QCOMPARE(written.at(0).transactionId, written.at(2).transactionId);

        // The kits with both their changes, then the wishlist.
        QCOMPARE(publications_->order.mid(0, 2), (QStringList { "kits", "wishlist" }));
        QCOMPARE(publications_->wishlists.first().first()->tags, QStringList { "t4" });
        const QList<Project> published = publications_->kits.first();
        for (const Project &kit : published) {
            if (kit->documentID == QLatin1String("changed"))
                QCOMPARE(kit->tags, (QStringList { "t1", "t3" }));
            else if (kit->documentID == QLatin1String("emptied"))
                QVERIFY(kit->tags.isEmpty());
            else
                QCOMPARE(kit->tags, QStringList { "t1" });
        }
    }

    // The tags are read for all kits at once; a kit named twice still has its second change
    // made to what the first one wrote.
    void aKitNamedTwiceHasBothChanges()
    {
        store(taggedKit("kit", { "t1" }));
        QVERIFY(start());
        int round = 0;
        const ProjectsRepository::PreviousTags previous
            = test::awaitTask(repository_->changeProjectTags(
                { "kit", "kit" }, [&round](const QString &, const QStringList &tags) {
                    return tags + QStringList { QStringLiteral("r%1").arg(++round) };
                }));

        QCOMPARE(previous, (ProjectsRepository::PreviousTags { { "kit", { "t1", "r1" } } }));
        QCOMPARE(
            test::jsonText(column("kit", "tags")), test::jsonText(Json("[\"t1\",\"r1\",\"r2\"]")));
        QVERIFY(within(
            [this] {
                const std::optional<Project> kit = repository_->projectByDocumentId("kit");
                return kit && (*kit)->tags == QStringList { "t1", "r1", "r2" };
            },
            std::chrono::seconds(5)));
    }

    void aTransformThatThrowsRollsBackAndPublishesNothing()
    {
        store(taggedKit("first", { "t1" }));
        store(taggedKit("second", { "t1" }));
        QVERIFY(start());
        const qint64 queuedBefore = test::awaitTask(database_->uploadQueueCount());

        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
            test::awaitTask(repository_->changeProjectTags(
                { "first", "second" }, [](const QString &id, const QStringList &) -> QStringList {
                    if (id == QLatin1String("second"))
                        throw std::runtime_error("the change cannot be made");
                    return { "t9" };
                })));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
            test::awaitTask(repository_->changeProjectColourIssues(
                "first", [](const QList<ColourIssue> &) -> QList<ColourIssue> {
                    throw std::runtime_error("no issues today");
                })));
        QTest::qWait(50);
        QCOMPARE(test::jsonText(column("first", "tags")), test::jsonText(Json("[\"t1\"]")));
        QCOMPARE(test::awaitTask(database_->uploadQueueCount()), queuedBefore);
        QCOMPARE(publications_->lists(), 0);
    }

    // A refused write leaves nothing behind in memory: once the write has failed the kit is read
    // back and shown as the store holds it, without waiting for another change.
    void aFailingStatementShowsTheStoredKitAgain()
    {
        store(test::testKit("kit", "Stored name"));
        QVERIFY(start());
        test::awaitTask(database_->execute(
            QStringLiteral("CREATE TRIGGER refuse_kit_updates BEFORE UPDATE ON ps_data__projects "
                           "BEGIN SELECT RAISE(ABORT, 'updates refused'); END")));

        QVERIFY_THROWS_EXCEPTION(SqlError,
            test::awaitTask(repository_->modifyProjectData(test::testKit("kit", "Changed name"))));
        QCOMPARE(publications_->kits.first().first()->projectName, QStringLiteral("Changed name"));
        QTRY_COMPARE(repository_->projectByDocumentId("kit")->fields().projectName,
            QStringLiteral("Stored name"));
    }

    // Writes in quick succession: the store's delivery of an earlier write arrives after a later
    // kit was published from memory, and must not show the earlier kit again (a whole-kit write
    // made from that copy would store it back).
    void aDeliveryOfAnEarlierWriteNeverTakesBackALaterOne_data()
    {
        QTest::addColumn<int>("writes");
        QTest::newRow("two") << 2;
        QTest::newRow("five") << 5;
    }

    void aDeliveryOfAnEarlierWriteNeverTakesBackALaterOne()
    {
        QFETCH(int, writes);
        store(test::testKit("kit", "Stored"));
        store(test::testKit("other", "Other"));
        QVERIFY(start());
        std::vector<QCoro::Task<>> writing;
        for (int i = 1; i <= writes; ++i)
            writing.push_back(repository_->modifyProjectData(
                test::testKit("kit", QStringLiteral("Name %1").arg(i))));
        for (auto &task : writing)
            test::awaitTask(std::move(task));
        // Another device changes the other kit meanwhile: its delivery shows as usual.
        const SqlStatement rename
            = updateProjectStatement("other", test::testKit("other", "Renamed elsewhere"));
        test::awaitTask(database_->execute(rename.sql, rename.params));
        QTRY_COMPARE(repository_->projectByDocumentId("other")->fields().projectName,
            QStringLiteral("Renamed elsewhere"));

        const QString last = QStringLiteral("Name %1").arg(writes);
        int shownFrom = -1;
        for (int i = 0; i < publications_->kits.size(); ++i) {
            for (const Project &kit : publications_->kits.at(i)) {
                if (kit->documentID != QLatin1String("kit"))
                    continue;
                if (kit->projectName == last && shownFrom < 0)
                    shownFrom = i;
                if (shownFrom >= 0)
                    QCOMPARE(kit->projectName, std::optional(last));
            }
        }
        QVERIFY(shownFrom >= 0);
        QCOMPARE(
            test::jsonText(column("kit", "projectName")), test::jsonText(Json(last.toStdString())));
        QCOMPARE(repository_->projectByDocumentId("kit")->fields().projectName, last);
    }

    void rowsThatDoNotReadAreLoggedAndLeftOut()
    {
        store(test::testKit("good", "Good kit"));
        store(test::testKit("no-status", "No status"));
        store(test::testKit("bad-status", "Bad status"));
        test::awaitTask(database_->execute(
            QStringLiteral("UPDATE projects SET status = NULL WHERE id = 'no-status'")));
        test::awaitTask(database_->execute(
            QStringLiteral("UPDATE projects SET status = 'lost' WHERE id = 'bad-status'")));

        test::LogCapture log;
        QVERIFY(start());
        QCOMPARE(test::namesOf(repository_->currentProjects()), QStringList { "Good kit" });
        // The status counts them, so that the person can be told.
        QCOMPARE(database_->currentStatus().setAsideRows, qint64(2));
        const QStringList lines = log.lines(test::LogCapture::Level::error);
        QCOMPARE(lines.size(), 2);
        for (const QString &line : lines) {
            QVERIFY2(line.startsWith("Error parsing the project row "), qPrintable(line));
            QVERIFY2(
                line.contains(". Error: ") && line.contains(", StackTrace: "), qPrintable(line));
        }

        // A row is read again only when it changes: another change leaves them be, a new
        // version that still does not read is logged again.
        store(test::testKit("later", "Later kit"));
        QVERIFY(QTest::qWaitFor([&] { return repository_->currentProjects().size() == 2; }));
        QCOMPARE(log.count(test::LogCapture::Level::error, "Error parsing the project row "), 2);
        test::awaitTask(database_->execute(
            QStringLiteral("UPDATE projects SET status = 'gone' WHERE id = 'bad-status'")));
        QVERIFY(QTest::qWaitFor([&] {
            return log.count(test::LogCapture::Level::error, "Error parsing the project row ") == 3;
        }));
        // A row that reads again comes back.
        test::awaitTask(database_->execute(
            QStringLiteral("UPDATE projects SET status = 'started' WHERE id = 'no-status'")));
        QVERIFY(QTest::qWaitFor([&] { return repository_->currentProjects().size() == 3; }));
        QCOMPARE(database_->currentStatus().setAsideRows, qint64(1));
        test::awaitTask(
            database_->execute(QStringLiteral("DELETE FROM projects WHERE id = 'bad-status'")));
        QTRY_COMPARE(database_->currentStatus().setAsideRows, qint64(0));
    }

    void theStoreDeliveryOfAKitPublishedFromMemoryPublishesNothing()
    {
        store(test::testKit("kit", "Kit"));
        QVERIFY(start());
        Project kit = test::testKit("", "New kit");
        kit.edit().documentID.reset();
        const InsertProjectResult result = test::awaitTask(repository_->insertProject(kit));
        const QString id = *std::get<Project>(result)->documentID;
        QCOMPARE(publications_->kits.size(), 1);
        QCOMPARE(publications_->kitsChanges.first().inserted, QStringList { id });
        QCOMPARE(test::jsonText(column(id, "projectName")), test::jsonText(Json("New kit")));

        // The watch delivers the stored row, which reads as the kit already published. A later
        // change of another kit shows that the delivery has been handled by then.
        const SqlStatement rename = updateProjectStatement("kit", test::testKit("kit", "Renamed"));
        test::awaitTask(database_->execute(rename.sql, rename.params));
        QVERIFY(QTest::qWaitFor([&] { return publications_->kits.size() == 2; }));
        QCOMPARE(publications_->kitsChanges.at(1).changed, QStringList { "kit" });
        QVERIFY(publications_->kitsChanges.at(1).inserted.isEmpty());
        QCOMPARE(
            test::namesOf(repository_->currentProjects()), (QStringList { "Renamed", "New kit" }));
    }

    // Sessions added, changed and removed one after the other, each awaited, while the store's
    // deliveries of the earlier writes are still on their way: every change is kept, in memory
    // and in the store, whatever older log a late delivery briefly shows.
    void workLogChangesInQuickSuccessionAreAllKept()
    {
        store(test::testKit("kit", "Kit"));
        QVERIFY(start());
        const QDateTime morning(QDate(2024, 3, 5), QTime(9, 0));
        const auto session = [&morning](const QString &id, int hour) {
            WorkLogRecord record;
            record.recordId = id;
            record.timeStarted = morning.addSecs(3600LL * (hour - 9));
            record.timeEnded = morning.addSecs(3600LL * (hour - 9) + 1800);
            return record;
        };
        for (int hour = 9; hour < 15; ++hour)
            test::awaitTask(repository_->addProjectWorkInterval(
                QStringLiteral("kit"), session(QStringLiteral("s%1").arg(hour), hour)));
        test::awaitTask(
            repository_->removeProjectWorkInterval(QStringLiteral("kit"), QStringLiteral("s10")));
        test::awaitTask(repository_->modifyProjectWorkInterval(QStringLiteral("kit"),
            QStringLiteral("s11"),
            morning.addSecs(2 * 3600),
            morning.addSecs(2 * 3600 + 600),
            std::nullopt));
        test::awaitTask(repository_->addProjectWorkInterval(
            QStringLiteral("kit"), session(QStringLiteral("s15"), 15)));

        const QStringList expected { "s9", "s11", "s12", "s13", "s14", "s15" };
        const auto idsOf = [](const QList<WorkLogRecord> &log) {
            QStringList ids;
            for (const WorkLogRecord &each : log)
                ids << each.recordId;
            return ids;
        };
        QList<WorkLogRecord> stored;
        for (const Json &each : parseJson(column("kit", "workLogRecords").get<std::string>()))
            stored << WorkLogRecord::fromJson(each);
        QCOMPARE(idsOf(stored), expected);
        QCOMPARE(stored.at(1).timeEnded, morning.addSecs(2 * 3600 + 600));
        QTRY_COMPARE(
            idsOf(repository_->projectByDocumentId("kit").value()->workLogRecords), expected);
    }

    void aLargeFirstListIsReadInTheBackground()
    {
        // More kits than are read on the UI thread, and a repository closed while it reads.
        test::awaitTask(database_->writeTransaction([](SqlTransaction &tx) {
            for (int i = 0; i < 300; ++i) {
                const Project kit
                    = test::testKit(QStringLiteral("kit-%1").arg(i, 3, 10, QChar('0')),
                        QStringLiteral("Kit %1").arg(i),
                        i % 3 == 0);
                const SqlStatement insert = insertProjectStatement(*kit->documentID, kit);
                tx.execute(insert.sql, insert.params);
            }
        }));
        auto closedEarly = std::make_unique<PowerSyncProjectsRepository>(database_);
        closedEarly->close();
        closedEarly.reset();

        QVERIFY(start());
        QCOMPARE(repository_->currentProjects().size(), 200);
        QCOMPARE(repository_->currentWishlist().size(), 100);
        QCOMPARE(repository_->currentProjects().first()->projectName, QStringLiteral("Kit 1"));
        QCOMPARE(repository_->currentWishlist().last()->projectName, QStringLiteral("Kit 297"));
    }

    void aFirstListReadInSlicesIsPublishedOnceWhole()
    {
        SqliteSyncOptions options;
        options.storedRowsSlice = 2;
        account_ = std::make_unique<test::AccountDatabaseFixture>(QStringLiteral("kits"), options);
        database_ = account_->database();
        for (const char *id : { "a", "b", "c", "d", "e" })
            store(test::testKit(id, QStringLiteral("Kit %1").arg(QLatin1String(id)), *id == 'b'));
        // A row of the second slice does not read: it is left out and counted all the same.
        test::awaitTask(database_->execute(
            QStringLiteral("UPDATE projects SET status = 'lost' WHERE id = 'c'")));

        const test::LogCapture log;
        repository_ = std::make_unique<PowerSyncProjectsRepository>(database_);
        publications_ = std::make_unique<test::Publications>(*repository_);
        QVERIFY(test::loaded(*publications_));
        QCOMPARE(publications_->order, (QStringList { "kits", "wishlist" }));
        QCOMPARE(test::namesOf(publications_->kits.first()),
            (QStringList { "Kit a", "Kit d", "Kit e" }));
        QVERIFY(publications_->kitsChanges.first().whole);
        QCOMPARE(test::namesOf(publications_->wishlists.first()), QStringList { "Kit b" });
        QCOMPARE(database_->currentStatus().setAsideRows, qint64(1));

        // Later changes are read as before.
        store(test::testKit("f", "Kit f"));
        QTRY_COMPARE(test::namesOf(repository_->currentProjects()),
            (QStringList { "Kit a", "Kit d", "Kit e", "Kit f" }));
    }

    void publicationsNameWhatTheStoreChanged()
    {
        store(test::testKit("a", "Kit A"));
        store(test::testKit("b", "Kit B"));
        QVERIFY(start());
        const auto lastKitsChanges = [this] { return publications_->kitsChanges.last(); };
        const auto kitsPublications = [this](int count) {
            return QTest::qWaitFor([this, count] { return publications_->kits.size() == count; });
        };

        // Another device renames kit A: only the kits list, naming only kit A.
        const SqlStatement rename
            = updateProjectStatement("a", test::testKit("a", "Kit A renamed"));
        test::awaitTask(database_->execute(rename.sql, rename.params));
        QVERIFY(kitsPublications(1));
        QCOMPARE(publications_->order, QStringList { "kits" });
        QCOMPARE(lastKitsChanges().changed, QStringList { "a" });
        QVERIFY(lastKitsChanges().inserted.isEmpty() && lastKitsChanges().removed.isEmpty());
        QVERIFY(!lastKitsChanges().whole);

        store(test::testKit("c", "Kit C"));
        QVERIFY(kitsPublications(2));
        QCOMPARE(lastKitsChanges().inserted, QStringList { "c" });
        QVERIFY(lastKitsChanges().changed.isEmpty() && lastKitsChanges().removed.isEmpty());

        test::awaitTask(database_->execute(QStringLiteral("DELETE FROM projects WHERE id = 'b'")));
        QVERIFY(kitsPublications(3));
        QCOMPARE(lastKitsChanges().removed, QStringList { "b" });
        QVERIFY(lastKitsChanges().changed.isEmpty() && lastKitsChanges().inserted.isEmpty());

        // Kit C moves to the wishlist: removed from one list, inserted into the other.
        const SqlStatement wish = updateProjectStatement("c", test::testKit("c", "Kit C", true));
        test::awaitTask(database_->execute(wish.sql, wish.params));
        QVERIFY(kitsPublications(4));
        QCOMPARE(lastKitsChanges().removed, QStringList { "c" });
        QVERIFY(!publications_->wishlistChanges.isEmpty());
        QCOMPARE(publications_->wishlistChanges.last().inserted, QStringList { "c" });

        // Writing what the row already holds, and a transaction that rolls back, publish
        // nothing: the next publication names only the kit inserted after them.
        test::awaitTask(database_->execute(rename.sql, rename.params));
        QVERIFY_THROWS_EXCEPTION(
            std::runtime_error, test::awaitTask(database_->writeTransaction([](SqlTransaction &tx) {
                tx.execute(
                    QStringLiteral("UPDATE projects SET projectName = 'Lost' WHERE id = 'a'"));
                throw std::runtime_error("changed our mind");
            })));
        store(test::testKit("d", "Kit D"));
        QVERIFY(kitsPublications(5));
        QCOMPARE(lastKitsChanges().inserted, QStringList { "d" });
        QVERIFY(lastKitsChanges().changed.isEmpty() && lastKitsChanges().removed.isEmpty());
        QCOMPARE(test::namesOf(repository_->currentProjects()),
            (QStringList { "Kit A renamed", "Kit D" }));
    }

    void aRowChangedInTheStoreIsReadAgain()
    {
        store(test::testKit("a", "Kit A"));
        store(test::testKit("b", "Kit B"));
        QVERIFY(start());
        const Project kitB = repository_->currentProjects().at(1);
        // Another device renames kit A; kit B's row stays as it was.
        const SqlStatement update
            = updateProjectStatement("a", test::testKit("a", "Kit A renamed"));
        test::awaitTask(database_->execute(update.sql, update.params));
        QVERIFY(QTest::qWaitFor([&] { return !publications_->kits.isEmpty(); }));
        QCOMPARE(test::namesOf(repository_->currentProjects()),
            (QStringList { "Kit A renamed", "Kit B" }));
        QCOMPARE(repository_->currentProjects().at(1), kitB);
    }

    // After a write the kit is read back; another device's change of it that the store commits
    // and delivers meanwhile is newer than that read, and stays.
    void aReadBackNeverReplacesANewerDelivery_data()
    {
        QTest::addColumn<bool>("deleted");
        QTest::newRow("renamed elsewhere") << false;
        QTest::newRow("deleted elsewhere") << true;
    }

    void aReadBackNeverReplacesANewerDelivery()
    {
        QFETCH(bool, deleted);
        store(test::testKit("kit", "Stored"));
        store(test::testKit("other", "Other"));
        auto delaying = std::make_shared<test::DelayingSyncDatabase>(database_);
        delaying->setDelay([] { return std::chrono::milliseconds(150); });
        QVERIFY(start(delaying));

        test::awaitTask(repository_->modifyProjectData(test::testKit("kit", "Mine")));
        QCOMPARE(delaying->pendingReads(), 1);
        // The other device's change arrives in one commit with a change of another kit, whose
        // showing tells that the delivery has been taken in.
        downloadRound(deleted ? std::nullopt : std::optional(QStringLiteral("Theirs")),
            QStringLiteral("Other 1"));
        QVERIFY(within([this] { return shownName(*repository_, "other") == "Other 1"; },
            std::chrono::seconds(5)));
        QVERIFY(within([&] { return delaying->pendingReads() == 0; }, std::chrono::seconds(5)));
        QTest::qWait(20);

        if (deleted)
            QVERIFY(!repository_->projectByDocumentId("kit"));
        else
            QCOMPARE(shownName(*repository_, "kit"), std::optional(QStringLiteral("Theirs")));
        // The hold has ended: a later change shows as usual.
        if (!deleted) {
            downloadRound(QStringLiteral("Later"), QStringLiteral("Other 2"));
            QVERIFY(within([this] { return shownName(*repository_, "kit") == "Later"; },
                std::chrono::seconds(5)));
        }
    }

    // Writes each followed at once by another device's change of the same kit, with the
    // read-backs' answers held back for random short times: the other device's change is what
    // shows every time. MOSALO_READBACK_ROUNDS sets the number of rounds (scripts/convergence
    // runs 2,000).
    void writeThenDownloadRoundsNeverLeaveAnOlderKit()
    {
        const int rounds = qEnvironmentVariableIntValue("MOSALO_READBACK_ROUNDS") > 0
            ? qEnvironmentVariableIntValue("MOSALO_READBACK_ROUNDS")
            : 100;
        store(test::testKit("kit", "Stored"));
        store(test::testKit("other", "Other"));
        auto delaying = std::make_shared<test::DelayingSyncDatabase>(database_);
        QRandomGenerator random(39);
        delaying->setDelay([&random] { return std::chrono::milliseconds(random.bounded(0, 4)); });
        QVERIFY(start(delaying));

        int stale = 0;
        for (int round = 1; round <= rounds; ++round) {
            const QString theirs = QStringLiteral("Theirs %1").arg(round);
            const QString other = QStringLiteral("Other %1").arg(round);
            test::awaitTask(repository_->modifyProjectData(
                test::testKit("kit", QStringLiteral("Mine %1").arg(round))));
            downloadRound(theirs, other);
            QVERIFY2(within(
                         [&] {
                             return delaying->pendingReads() == 0
                                 && shownName(*repository_, "other") == other;
                         },
                         std::chrono::seconds(5)),
                qPrintable(QStringLiteral("round %1 did not settle").arg(round)));
            if (shownName(*repository_, "kit") != theirs) {
                // It may still be on its way; an older kit that stays is what counts.
                if (!within([&] { return shownName(*repository_, "kit") == theirs; },
                        std::chrono::milliseconds(300)))
                    ++stale;
            }
        }
        QCOMPARE(stale, 0);
    }

    // Only the fields a change makes are written, onto the kit as the store holds it: a field
    // another device changed meanwhile, not yet shown here, stays.
    void aChangeWritesOnlyTheFieldsItChangesOntoTheStoredKit()
    {
        Project kit = test::testKit("kit", "Stored");
        kit.edit().obtainedFrom = QStringLiteral("Old shop");
        store(kit);
        QVERIFY(start());
        const qint64 queuedBefore = test::awaitTask(database_->uploadQueueCount());
        // Behind the repository's back, in the store only.
        test::awaitTask(database_->execute(
            QStringLiteral("UPDATE projects SET obtainedFrom = 'New shop' WHERE id = 'kit'")));
        const qint64 queuedElsewhere = test::awaitTask(database_->uploadQueueCount());

        const bool stored = test::awaitTask(repository_->changeProject(
            QStringLiteral("kit"), [](const Project &current) -> std::optional<Project> {
                Project next = current;
                next.edit().rating = 4.5;
                return next;
            }));
        QVERIFY(stored);
        QCOMPARE(test::jsonText(column("kit", "obtainedFrom")), test::jsonText(Json("New shop")));
        QCOMPARE(column("kit", "rating").get<double>(), 4.5);
        const std::vector<CrudEntry> written = queuedSince(queuedElsewhere);
        QCOMPARE(written.size(), size_t(1));
        QVERIFY(written.front().opData);
        QCOMPARE(
            test::jsonText(*written.front().opData), test::jsonText(Json { { "rating", 4.5 } }));
        QVERIFY(queuedElsewhere > queuedBefore);
        QTRY_COMPARE(repository_->projectByDocumentId("kit")->fields().obtainedFrom,
            std::optional(QStringLiteral("New shop")));
        QCOMPARE(repository_->projectByDocumentId("kit")->fields().rating, 4.5);
    }

    // A kit deleted in the store while memory still shows it: the change is refused with a log
    // line, nothing is written or queued, and the kit leaves the list.
    void aChangeOfAKitNoLongerStoredIsRefused()
    {
        store(test::testKit("kit", "Stored"));
        QVERIFY(start());
        test::awaitTask(database_->execute(QStringLiteral("DELETE FROM ps_data__projects")));
        const qint64 queuedBefore = test::awaitTask(database_->uploadQueueCount());
        test::LogCapture log;
        int asked = 0;
        const bool stored = test::awaitTask(repository_->changeProject(
            QStringLiteral("kit"), [&asked](const Project &current) -> std::optional<Project> {
                ++asked;
                Project next = current;
                next.edit().rating = 5;
                return next;
            }));
        QVERIFY(!stored);
        QCOMPARE(log.count(test::LogCapture::Level::warning, "The kit is no longer stored"), 1);
        QCOMPARE(test::awaitTask(database_->uploadQueueCount()), queuedBefore);
        QVERIFY(
            test::awaitTask(database_->getAll(QStringLiteral("SELECT id FROM projects"))).empty());
        QTRY_VERIFY(!repository_->projectByDocumentId("kit"));
        QVERIFY(asked <= 1);
    }

    // A read-back that fails ends the hold all the same: a later change from elsewhere shows.
    void aFailedReadBackEndsTheHold()
    {
        store(test::testKit("kit", "Stored"));
        store(test::testKit("other", "Other"));
        auto delaying = std::make_shared<test::DelayingSyncDatabase>(database_);
        QVERIFY(start(delaying));
        delaying->failNextReads(1);
        test::LogCapture log;
        test::awaitTask(repository_->modifyProjectData(test::testKit("kit", "Mine")));
        QVERIFY(within([&] { return delaying->answeredReads() == 1; }, std::chrono::seconds(5)));
        QCOMPARE(log.count(test::LogCapture::Level::error, "Reading the kits failed"), 1);
        QCOMPARE(shownName(*repository_, "kit"), std::optional(QStringLiteral("Mine")));

        downloadRound(QStringLiteral("Theirs"), QStringLiteral("Other 1"));
        QVERIFY(within([this] { return shownName(*repository_, "kit") == "Theirs"; },
            std::chrono::seconds(5)));
    }

    // A kit whose delivered row does not read while it is held: logged, left out once the hold
    // ends, and nothing written over it.
    void aRowThatDoesNotReadWhileItsKitIsHeldIsLeftOut()
    {
        store(test::testKit("kit", "Stored"));
        store(test::testKit("other", "Other"));
        auto delaying = std::make_shared<test::DelayingSyncDatabase>(database_);
        delaying->setDelay([] { return std::chrono::milliseconds(100); });
        QVERIFY(start(delaying));
        test::LogCapture log;
        test::awaitTask(repository_->modifyProjectData(test::testKit("kit", "Mine")));
        const qint64 queuedBefore = test::awaitTask(database_->uploadQueueCount());
        test::awaitTask(database_->execute(
            QStringLiteral("UPDATE projects SET status = 'lost' WHERE id = 'kit'")));
        QVERIFY(within([&] { return delaying->pendingReads() == 0; }, std::chrono::seconds(5)));
        QVERIFY(within(
            [this] { return !repository_->projectByDocumentId("kit"); }, std::chrono::seconds(5)));
        QVERIFY(log.count(test::LogCapture::Level::error, "Error parsing the project row ") >= 1);
        QCOMPARE(test::awaitTask(database_->uploadQueueCount()), queuedBefore + 1);
        QCOMPARE(shownName(*repository_, "other"), std::optional(QStringLiteral("Other")));
    }

private:
    // Another device's change as a download publishes it: one commit that renames (or, with no
    // name, deletes) the kit "kit" and renames the kit "other".
    void downloadRound(const std::optional<QString> &kitName, const QString &otherName)
    {
        test::awaitTask(database_->writeTransaction([kitName, otherName](SqlTransaction &tx) {
            if (kitName)
                tx.execute(QStringLiteral("UPDATE projects SET projectName = ? WHERE id = 'kit'"),
                    { kitName->toStdString() });
            else
                tx.execute(QStringLiteral("DELETE FROM projects WHERE id = 'kit'"));
            tx.execute(QStringLiteral("UPDATE projects SET projectName = ? WHERE id = 'other'"),
                { otherName.toStdString() });
        }));
    }

    [[nodiscard]] bool start(std::shared_ptr<SyncDatabase> over)
    {
        repository_ = std::make_unique<PowerSyncProjectsRepository>(std::move(over));
        publications_ = std::make_unique<test::Publications>(*repository_);
        const bool done = test::loaded(*publications_);
        publications_->clear();
        return done;
    }

    [[nodiscard]] bool start()
    {
        repository_ = std::make_unique<PowerSyncProjectsRepository>(database_);
        publications_ = std::make_unique<test::Publications>(*repository_);
        const bool done = test::loaded(*publications_);
        publications_->clear();
        return done;
    }

    void store(const Project &kit)
    {
        const SqlStatement insert = insertProjectStatement(*kit->documentID, kit);
        test::awaitTask(database_->execute(insert.sql, insert.params));
    }

    Json column(const QString &id, const char *name)
    {
        const SqlRow row = test::awaitTask(database_->get(
            QStringLiteral("SELECT %1 FROM projects WHERE id = ?").arg(QLatin1String(name)),
            { id.toStdString() }));
        return row.at(name);
    }

    std::vector<CrudEntry> queuedSince(qint64 count)
    {
        const std::optional<CrudBatch> batch = test::awaitTask(database_->getCrudBatch(10'000));
        std::vector<CrudEntry> entries = batch ? batch->crud : std::vector<CrudEntry> {};
        entries.erase(entries.begin(), entries.begin() + std::min<qint64>(count, entries.size()));
        return entries;
    }

    std::unique_ptr<test::AccountDatabaseFixture> account_;
    std::shared_ptr<SyncDatabase> database_;
    std::unique_ptr<PowerSyncProjectsRepository> repository_;
    std::unique_ptr<test::Publications> publications_;
};

MOSALO_TEST(PowerSyncProjectsRepositoryTest)
#include "power_sync_projects_repository_test.moc"
