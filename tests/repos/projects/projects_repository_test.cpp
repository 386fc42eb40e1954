// The kits repository's behaviour that every storage backend shares, run once per backend.
#include "projects_backend.h"
#include "support/await_task.h"
#include "support/test_registry.h"

#include <QTest>

using namespace mosalo;
using namespace std::chrono_literals;

namespace {

// The fixed point that session times are counted from, so the records are the same on each run.
const QDateTime kMorning(QDate(2024, 3, 5), QTime(9, 0));

// Builds a work session from a start hour on the day of kMorning and a length in minutes. Without
// the last argument the record has no active duration, which several tests tell apart from a given
// one.
WorkLogRecord session(const QString &id,
    int startHour,
    int minutes,
    std::optional<std::chrono::milliseconds> active = std::nullopt)
{
    WorkLogRecord record;
    record.recordId = id;
    // The offset is taken from nine o'clock and may be negative: startHour 8 gives -3600 seconds,
    // so 8:00, and startHour 15 gives 21600 seconds, so 15:00.
    record.timeStarted = kMorning.addSecs(3600LL * (startHour - 9));
    record.timeEnded = kMorning.addSecs(3600LL * (startHour - 9) + 60LL * minutes);
    record.activeDuration = active;
    return record;
}

// The last value is the same in each record, because the colour lookup tests tell records apart by
// drill type and colour alone.
BagsRequiredRecord bags(DrillType type, const QString &colorId)
{
    return BagsRequiredRecord { type, colorId, 1.0 };
}

// The flag time is fixed, so two calls with the same colour build equal issues; the colour issue
// test compares such a pair.
ColourIssue missing(const QString &colorId)
{
    ColourIssue issue;
    issue.colorId = colorId;
    issue.flaggedAt = kMorning;
    return issue;
}

} // namespace

// Each test fills the backend's store, calls start() or makeRepository() to put a recorded
// repository over it, and then checks three places: the publications, the repository's own lists
// and the store. Publications are often compared before the returned task is awaited, which pins
// down that the repository updates its lists first and writes afterwards.
class ProjectsRepositoryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs the whole set of test functions once for each row of this global table, so a
    // new backend name is covered without touching the tests.
    void initTestCase_data()
    {
        QTest::addColumn<QString>("backend");
        for (const QString &name : test::projectsBackendNames())
            QTest::newRow(name.toUtf8().constData()) << name;
    }

    // Each test function and each of its data rows gets a new backend, so writes and ids cannot
    // leak from one to the next.
    void init()
    {
        QFETCH_GLOBAL(QString, backend);
        backend_ = test::makeProjectsBackend(backend);
    }

    // The order matters: the recorder was built on the repository, and the repository works over
    // the backend's store, so each goes before what it depends on.
    void cleanup()
    {
        publications_.reset();
        repository_.reset();
        backend_.reset();
    }

    // The store starts with one kit and one wish, so a publication of the wrong list would show up
    // in the order.
    void insertingAWishlistItemPublishesOnlyTheWishlist()
    {
        backend_->store(test::testKit("kit", "Kit"));
        backend_->store(test::testKit("wish", "First wish", true));
        QVERIFY(start());

        Project item = test::testKit("", "Second wish", true);
        // Without an id the repository has to choose one itself, and isNewKitId then checks its
        // form for the backend at hand.
        item.edit().documentID.reset();
        auto inserting = repository_->insertProject(item);
        // Published before the write is awaited.
        QCOMPARE(publications_->order, QStringList { "wishlist" });
        QCOMPARE(test::namesOf(publications_->wishlists.last()),
            (QStringList { "First wish", "Second wish" }));
        // The new item comes last in the published wishlist and already carries its final id, the
        // same one that the result and the store show later.
        const QString newId = *publications_->wishlists.last().last()->documentID;
        QVERIFY2(backend_->isNewKitId(newId), qPrintable(newId));

        const InsertProjectResult result = test::awaitTask(std::move(inserting));
        QVERIFY(std::holds_alternative<Project>(result));
        QCOMPARE(std::get<Project>(result)->documentID, newId);
        const std::optional<Project> stored = backend_->stored(newId);
        QVERIFY(stored);
        QCOMPARE((*stored)->projectName, QStringLiteral("Second wish"));
        QVERIFY((*stored)->isWishList);
    }

    // The list the kit lands in comes first and the list it leaves second, so a listener that
    // handles them in turn sees the kit in both lists for a moment, not in neither. A kit that
    // stays where it is causes one publication.
    void modifyingPublishesTheListItLandsInFirst_data()
    {
        QTest::addColumn<bool>("fromWishlist");
        QTest::addColumn<bool>("toWishlist");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("wishlist to kits") << true << false << QStringList { "kits", "wishlist" };
        QTest::newRow("kits to wishlist") << false << true << QStringList { "wishlist", "kits" };
        QTest::newRow("stays a kit") << false << false << QStringList { "kits" };
        QTest::newRow("stays a wish") << true << true << QStringList { "wishlist" };
    }

    // One kit and one wish stay put while a third item changes its name and, depending on the row,
    // its list.
    void modifyingPublishesTheListItLandsInFirst()
    {
        QFETCH(bool, fromWishlist);
        QFETCH(bool, toWishlist);
        QFETCH(QStringList, order);
        backend_->store(test::testKit("a", "Kit A"));
        backend_->store(test::testKit("b", "Wish B", true));
        backend_->store(test::testKit("moving", "Moving", fromWishlist));
        QVERIFY(start());

        // An edited copy is handed over, so the lists change through modifyProjectData and not
        // through this object.
        Project changed = *repository_->projectByDocumentId("moving");
        changed.edit().isWishList = toWishlist;
        changed.edit().projectName = QStringLiteral("Moved");
        auto modifying = repository_->modifyProjectData(changed);
        QCOMPARE(publications_->order, order);
        const QList<Project> &target
            = toWishlist ? repository_->currentWishlist() : repository_->currentProjects();
        const QList<Project> &other
            = toWishlist ? repository_->currentProjects() : repository_->currentWishlist();
        // The item is expected at the end of its list in all four rows. Where it stays, it was
        // also the last one stored.
        QCOMPARE(target.last()->projectName, QStringLiteral("Moved"));
        // Both names are counted, since a stale entry left in the other list would still be called
        // "Moving".
        QCOMPARE(test::namesOf(other).count("Moved") + test::namesOf(other).count("Moving"), 0);

        test::awaitTask(std::move(modifying));
        const std::optional<Project> stored = backend_->stored("moving");
        QVERIFY(stored);
        QCOMPARE((*stored)->isWishList, toWishlist);
        QCOMPARE((*stored)->projectName, QStringLiteral("Moved"));
    }

    // Covers two ways of being unknown: "kit" has a row that is not loaded yet, and "ghost" has no
    // row at all. Both changes must be dropped, or an edit could overwrite a stored kit the
    // repository has not seen.
    void aKitInNeitherListIsNeitherPublishedNorWritten()
    {
        backend_->store(test::testKit("kit", "Stored name"));
        const int writesBefore = backend_->writeCount();
        // start() would wait for the lists and so lose the state under test.
        makeRepository();
        // The lists are still empty: the store has not delivered yet, though the row exists.
        auto modifying = repository_->modifyProjectData(test::testKit("kit", "Changed name"));
        auto unknown = repository_->modifyProjectData(test::testKit("ghost", "Ghost"));
        // Checked before anything is awaited, because the lists may arrive as soon as the event
        // loop runs.
        QCOMPARE(publications_->lists(), 0);
        test::awaitTask(std::move(modifying));
        test::awaitTask(std::move(unknown));
        QVERIFY(test::loaded(*publications_));
        QCOMPARE(backend_->writeCount(), writesBefore);
        QCOMPARE(backend_->stored("kit")->fields().projectName, QStringLiteral("Stored name"));
        QVERIFY(!backend_->stored("ghost"));
    }

    // Just the first publication is checked, which leaves room for another one when the store
    // reports the deletion back.
    void deletingRemovesTheKitFromItsList()
    {
        backend_->store(test::testKit("a", "Kit A"));
        backend_->store(test::testKit("b", "Kit B"));
        QVERIFY(start());
        test::awaitTask(repository_->deleteProject("a"));
        QCOMPARE(publications_->order.first(), QStringLiteral("kits"));
        QCOMPARE(test::namesOf(publications_->kits.first()), QStringList { "Kit B" });
        QVERIFY(!backend_->stored("a"));
    }

    // Unlike a modification, a deletion needs nothing but the id, so it reaches the store even
    // before the lists are loaded.
    void deletingAnIdInNeitherListStillDeletesTheStoredKit()
    {
        backend_->store(test::testKit("kit", "Stored"));
        makeRepository();
        auto deleting = repository_->deleteProject("kit");
        QCOMPARE(publications_->lists(), 0);
        test::awaitTask(std::move(deleting));
        QVERIFY(!backend_->stored("kit"));
    }

    // The lookup goes through kits and wishlist items by the kit's drill type and returns one
    // entry per matching bags record.
    void kitsAreFoundByColourUnderTheirOwnDrillType()
    {
        Project round = test::testKit("round", "Round kit");
        // A bags record naming another drill type still counts under the kit's own.
        round.edit().bagsRequired = { bags(DrillType::Square, "310"),
            bags(DrillType::Round, "310"),
            bags(DrillType::Round, "311") };
        Project square = test::testKit("square", "Square kit", false, DrillType::Square);
        square.edit().bagsRequired = { bags(DrillType::Square, "310") };
        Project wish = test::testKit("wish", "Round wish", true);
        wish.edit().bagsRequired = { bags(DrillType::Round, "310") };
        backend_->store(round);
        backend_->store(square);
        backend_->store(wish);
        QVERIFY(start());

        // "Round kit" appears twice because two of its records name colour 310, one of them marked
        // square. The wishlist item follows the kits.
        QCOMPARE(test::namesOf(repository_->getProjectsForColor("310", DrillType::Round)),
            (QStringList { "Round kit", "Round kit", "Round wish" }));
        QCOMPARE(test::namesOf(repository_->getProjectsForColor("310", DrillType::Square)),
            QStringList { "Square kit" });
        QVERIFY(repository_->getProjectsForColor("999", DrillType::Round).isEmpty());
        QVERIFY(repository_->getProjectsForColor("311", DrillType::Square).isEmpty());

        // The next lookup after a publication sees the change.
        Project changed = *repository_->projectByDocumentId("square");
        changed.edit().drillType = DrillType::Round;
        auto modifying = repository_->modifyProjectData(changed);
        // Two entries from the round kit, one from the wish and one from the former square kit
        // make 4, although that last record itself still says square. An index kept from the
        // earlier lookups would give 3.
        QCOMPARE(repository_->getProjectsForColor("310", DrillType::Round).size(), 4);
        QVERIFY(repository_->getProjectsForColor("310", DrillType::Square).isEmpty());
        test::awaitTask(std::move(modifying));
    }

    // The stream reports a kit with a value while it exists and an empty optional once it is
    // deleted.
    void aSingleKitStreamFollowsPublicationsAndEndsOnClose()
    {
        backend_->store(test::testKit("kit", "Kit"));
        QVERIFY(start());
        auto stream = repository_->createSingleProjectStream("kit");
        QList<std::optional<Project>> seen;
        int ended = 0;
        connect(stream.get(),
            &SingleProjectStream::projectChanged,
            this,
            [&seen](const std::optional<Project> &kit) { seen << kit; });
        connect(stream.get(), &SingleProjectStream::ended, this, [&ended] { ++ended; });
        // Creating the stream delivers nothing by itself; the current kit has to be read from the
        // repository.
        QVERIFY(seen.isEmpty());

        Project renamed = *repository_->projectByDocumentId("kit");
        renamed.edit().projectName = QStringLiteral("Renamed");
        auto modifying = repository_->modifyProjectData(renamed);
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen.first()->fields().projectName, QStringLiteral("Renamed"));
        test::awaitTask(std::move(modifying));

        auto deleting = repository_->deleteProject("kit");
        // The last entry is checked and not the count, since the awaited write before it may have
        // led to further reports.
        QVERIFY(!seen.last().has_value());
        test::awaitTask(std::move(deleting));

        // The second close must not end the stream again.
        repository_->close();
        repository_->close();
        QCOMPARE(ended, 1);
    }

    // The record id decides between replacing and adding, and the start time decides the position
    // in the log.
    void addingAWorkSessionReplacesItsRecordAndKeepsTheLogSorted()
    {
        Project kit = test::testKit("kit", "Kit");
        kit.edit().workLogRecords = { session("early", 9, 30), session("late", 15, 30) };
        backend_->store(kit);
        QVERIFY(start());

        // A kit that is not in memory gets nothing.
        const int writes = backend_->writeCount();
        test::awaitTask(repository_->addProjectWorkInterval("ghost", session("x", 9, 5)));
        QCOMPARE(publications_->lists(), 0);
        QCOMPARE(backend_->writeCount(), writes);

        // "late" exists at 15:00, so this call moves it to 11:00 through 11:45 and adds no second
        // record.
        auto adding = repository_->addProjectWorkInterval("kit", session("late", 11, 45));
        QCOMPARE(publications_->order, QStringList { "kits" });
        test::awaitTask(std::move(adding));
        // This one is added last but starts at 8:00, so it has to end up at the front.
        test::awaitTask(repository_->addProjectWorkInterval("kit", session("first", 8, 10)));

        const QList<WorkLogRecord> log = backend_->stored("kit")->fields().workLogRecords;
        QCOMPARE(log.size(), 3);
        QCOMPARE(log.at(0).recordId, QStringLiteral("first"));
        QCOMPARE(log.at(1).recordId, QStringLiteral("early"));
        QCOMPARE(log.at(2).recordId, QStringLiteral("late"));
        // Two hours after nine is 11:00, which shows that the replacement was kept and not the
        // record from 15:00.
        QCOMPARE(log.at(2).timeStarted, kMorning.addSecs(2 * 3600));
    }

    // The active duration follows three rules: a given value is stored, a missing one is cleared
    // when the span changes, and a missing one becomes the full span when the span stays the same.
    // If the outcome equals what is stored, nothing is written.
    void modifyingAWorkSession_data()
    {
        QTest::addColumn<int>("startHour");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<qint64>("givenActiveMs"); // -1: none given
        QTest::addColumn<bool>("written");
        QTest::addColumn<qint64>("storedActiveMs"); // -1: none stored
        // The stored session runs 9:00 to 10:00 with 40 active minutes.
        QTest::newRow("same span, same duration")
            << 9 << 60 << qint64(2'400'000) << false << qint64(2'400'000);
        // The session now ends at 10:30, so the old 40 minutes no longer belong to its span and
        // are dropped.
        QTest::newRow("new end without duration clears it")
            << 9 << 90 << qint64(-1) << true << qint64(-1);
        // From 9:00 to 10:00 is 60 minutes, or 3'600'000 ms, which replaces the stored 2'400'000
        // ms.
        QTest::newRow("same span without duration takes the span")
            << 9 << 60 << qint64(-1) << true << qint64(3'600'000);
        QTest::newRow("same span, new duration")
            << 9 << 60 << qint64(1'200'000) << true << qint64(1'200'000);
        // The span grows to 8:00 through 10:00, and the given 10 minutes are kept as they are.
        QTest::newRow("new start with duration")
            << 8 << 120 << qint64(600'000) << true << qint64(600'000);
    }

    // The second session, at 12:00, is there to show that changing one record leaves the others in
    // the log.
    void modifyingAWorkSession()
    {
        QFETCH(int, startHour);
        QFETCH(int, minutes);
        QFETCH(qint64, givenActiveMs);
        QFETCH(bool, written);
        QFETCH(qint64, storedActiveMs);
        Project kit = test::testKit("kit", "Kit");
        kit.edit().workLogRecords = { session("s", 9, 60, 2'400'000ms), session("other", 12, 10) };
        backend_->store(kit);
        QVERIFY(start());
        const int writes = backend_->writeCount();

        // Built just for its start and end times; the record itself is not passed on.
        const WorkLogRecord target = session("s", startHour, minutes);
        const auto given = givenActiveMs < 0
            ? std::nullopt
            : std::optional(std::chrono::milliseconds(givenActiveMs));
        test::awaitTask(repository_->modifyProjectWorkInterval(
            "kit", "s", target.timeStarted, target.timeEnded, given));

        // Both comparisons work in either direction: an unchanged session must cause no
        // publication and no write, a changed one must cause both.
        QCOMPARE(publications_->lists() > 0, written);
        QCOMPARE(backend_->writeCount() > writes, written);
        // The session starts at 8:00 or 9:00, so it stays ahead of the one at 12:00 in the sorted
        // log.
        const WorkLogRecord stored = backend_->stored("kit")->fields().workLogRecords.first();
        QCOMPARE(stored.timeStarted, target.timeStarted);
        QCOMPARE(stored.timeEnded, target.timeEnded);
        const auto expected = storedActiveMs < 0
            ? std::nullopt
            : std::optional(std::chrono::milliseconds(storedActiveMs));
        QVERIFY(stored.activeDuration == expected);
        QCOMPARE(backend_->stored("kit")->fields().workLogRecords.size(), 2);
    }

    // A missing kit stops each of these calls. A missing session stops a modification but not a
    // removal, which still saves the kit.
    void workSessionChangesOfUnknownKitsOrSessions()
    {
        Project kit = test::testKit("kit", "Kit");
        kit.edit().workLogRecords = { session("s", 9, 60) };
        backend_->store(kit);
        QVERIFY(start());
        const int writes = backend_->writeCount();
        test::awaitTask(repository_->modifyProjectWorkInterval(
            "kit", "nope", kMorning, kMorning.addSecs(60), std::nullopt));
        test::awaitTask(repository_->removeProjectWorkInterval("ghost", "s"));
        test::awaitTask(repository_->updateProjectProgressImages("ghost", {}));
        QCOMPARE(publications_->lists(), 0);
        QCOMPARE(backend_->writeCount(), writes);

        // Removing a session the kit does not have still saves the kit; nothing changed, so
        // nothing is published.
        test::awaitTask(repository_->removeProjectWorkInterval("kit", "nope"));
        QCOMPARE(publications_->lists(), 0);
        QCOMPARE(backend_->stored("kit")->fields().workLogRecords.size(), 1);
        test::awaitTask(repository_->removeProjectWorkInterval("kit", "s"));
        QVERIFY(backend_->stored("kit")->fields().workLogRecords.isEmpty());
    }

    // The callback gets the kit's current issues and returns the new list; the repository compares
    // the two before it publishes or writes.
    void colourIssuesThatStayEqualAreNeitherWrittenNorPublished()
    {
        Project kit = test::testKit("kit", "Kit");
        kit.edit().colourIssues = { missing("310") };
        backend_->store(kit);
        QVERIFY(start());
        const int writes = backend_->writeCount();

        QList<ColourIssue> seen;
        test::awaitTask(repository_->changeProjectColourIssues(
            "kit", [&seen](const QList<ColourIssue> &issues) {
                seen = issues;
                return issues;
            }));
        // Proves that the callback did run, so the missing write comes from the comparison and not
        // from a skipped call.
        QCOMPARE(seen, QList<ColourIssue> { missing("310") });
        QCOMPARE(publications_->lists(), 0);
        QCOMPARE(backend_->writeCount(), writes);

        test::awaitTask(
            repository_->changeProjectColourIssues("kit", [](QList<ColourIssue> issues) {
                issues.append(missing("311"));
                return issues;
            }));
        // The store is polled here, so the test does not depend on the write having arrived by the
        // time the task ends.
        QVERIFY(QTest::qWaitFor(
            [&] { return backend_->stored("kit")->fields().colourIssues.size() == 2; }));
        QCOMPARE(repository_->projectByDocumentId("kit")->fields().colourIssues.size(), 2);
        QCOMPARE(publications_->order.first(), QStringLiteral("kits"));
    }

    // An empty optional from the callback means that the leftovers are to be removed, not that
    // they are to be left alone.
    void leftoversChangedToNoneAreCleared()
    {
        Project kit = test::testKit("kit", "Kit");
        kit.edit().leftovers = ProjectLeftovers { kMorning, DrillType::Round, { { "310", 2.0 } } };
        backend_->store(kit);
        QVERIFY(start());

        test::awaitTask(repository_->changeProjectLeftovers(
            "kit", [](const std::optional<ProjectLeftovers> &) { return std::nullopt; }));
        QVERIFY(QTest::qWaitFor([&] { return !backend_->stored("kit")->fields().leftovers; }));
        QCOMPARE(publications_->order.first(), QStringLiteral("kits"));
        // The first publication must already show the kit without leftovers, before any later
        // report from the store.
        QVERIFY(!publications_->kits.first().first()->leftovers);
        QVERIFY(!repository_->projectByDocumentId("kit")->fields().leftovers);
    }

    // The store is empty at first, so any kit in the closed repository's list could have come only
    // from the late delivery.
    void closingTwiceEndsOnceAndStopsPublishing()
    {
        QVERIFY(start());
        repository_->close();
        repository_->close();
        QCOMPARE(publications_->closed, 1);
        QVERIFY(repository_->isClosed());

        // A change the store delivers afterwards reaches a fresh repository but not this one.
        backend_->store(test::testKit("late", "Late kit"));
        auto fresh = backend_->makeRepository();
        test::Publications freshPublications(*fresh);
        // Waiting for the second repository shows that the change was delivered, which gives the
        // checks on the closed one their meaning.
        QVERIFY(test::loaded(freshPublications));
        QCOMPARE(test::namesOf(fresh->currentProjects()), QStringList { "Late kit" });
        QCOMPARE(publications_->lists(), 0);
        QVERIFY(repository_->currentProjects().isEmpty());
        fresh->close();
    }

private:
    // The recorder is attached at once, before the event loop can deliver the first lists, so
    // those are recorded too and loaded() can see them.
    void makeRepository()
    {
        repository_ = backend_->makeRepository();
        publications_ = std::make_unique<test::Publications>(*repository_);
    }

    // A repository whose lists are loaded, with its publications recorded from then on.
    [[nodiscard]] bool start()
    {
        makeRepository();
        const bool done = test::loaded(*publications_);
        // Drops the publications from loading, so that tests can compare the order and the counts
        // with what their own calls caused.
        publications_->clear();
        return done;
    }

    // Declared in the order of dependence, since members are destroyed in reverse.
    std::unique_ptr<test::ProjectsBackend> backend_;
    std::unique_ptr<ProjectsRepository> repository_;
    std::unique_ptr<test::Publications> publications_;
};

MOSALO_TEST(ProjectsRepositoryTest)
#include "projects_repository_test.moc"
