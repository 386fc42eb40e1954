/*
 * Runs the kit page's controller against a repository with real storage and checks what it shows,
 * stores and reports. A test first starts the fixture with its kits, then opens a viewer on one of
 * them, then changes the store either through the repository or through the viewer. Changes come
 * back through the viewer's project value, while the cover state is fixed at opening. Results are
 * read in three places: the viewer, the stored row and the recorded analytics events. The order
 * matters, since a viewer can only be opened on a kit the repository already holds.
 */
#include "pages/projects/project_viewer_controller.h"

#include "project_editor_fixture.h"
#include "services/analytics_manager.h"
#include "support/test_registry.h"

#include <QSignalSpy>
#include <QTest>

#include <chrono>
#include <memory>
#include <stdexcept>

using namespace mosalo;
using test::awaitTask;
using test::kitWith;

// Needed for the activeMs column, where an empty optional means a session without a stored active
// time.
Q_DECLARE_METATYPE(std::optional<qint64>)

namespace {

// A fixed start, so that sessions built from the same numbers are equal and can be compared whole.
const QDateTime kStart(QDate(2026, 3, 14), QTime(18, 0), Qt::LocalTime);

// Builds a session lasting spanMs from kStart. The active time is separate from the span and stays
// unset when activeMs is empty, which makes the span the only source for its length.
WorkLogRecord session(const QString &id, qint64 spanMs, std::optional<qint64> activeMs)
{
    WorkLogRecord record;
    record.recordId = id;
    record.timeStarted = kStart;
    record.timeEnded = kStart.addMSecs(spanMs);
    if (activeMs)
        record.activeDuration = std::chrono::milliseconds(*activeMs);
    return record;
}

} // namespace

// The kit page's model over a real account: the kits repository on a temporary synchronised
// database, the analytics events kept.
class ProjectViewerControllerTest : public QObject {
    Q_OBJECT
private:
    // Holds a fixture only between init and cleanup, so f() must not be called outside a running
    // test.
    std::unique_ptr<test::ProjectEditorFixture> fixture_;

    test::ProjectEditorFixture &f() { return *fixture_; }

    // Opens a viewer on the kit as the repository holds it now. The lookup result is dereferenced
    // unchecked, so f().start must have loaded a kit with this id. Tests keep the viewer in a
    // local variable, which is gone before cleanup destroys the fixture it works on.
    std::unique_ptr<ProjectViewerController> viewerOf(const QString &id)
    {
        return std::make_unique<ProjectViewerController>(
            *f().projects().projectByDocumentId(id), f().projects(), f().account().analytics());
    }

    // Edits its own by-value parameter and returns it; the new name reaches the store only once
    // the result is passed to modifyProjectData.
    static Project renamed(Project kit, const QString &name)
    {
        kit.edit().projectName = name;
        return kit;
    }

private Q_SLOTS:
    // Runs before each test and each data row, so no kits, events or triggers carry over.
    void init()
    {
        fixture_ = std::make_unique<test::ProjectEditorFixture>();
        QVERIFY(fixture_->isListening());
    }

    void cleanup() { fixture_.reset(); }

    // The view follows the stored kit, is not told of other kits' changes, and keeps the last
    // kit when it leaves the store instead of emptying the page.
    void followsTheKitAndKeepsTheLastOneWhenItIsDeleted()
    {
        QVERIFY(f().start({ kitWith("k"), kitWith("other") }));
        const auto viewer = viewerOf("k");
        // Attached after the viewer is built, so it counts only the changes made from here on.
        QSignalSpy changes(&viewer->projectValue(), &ReplayingValueBase::changed);
        QCOMPARE(viewer->project()->projectName, std::optional<QString>("Kit k"));

        awaitTask(f().projects().modifyProjectData(
            renamed(*f().projects().projectByDocumentId("k"), "Ocean sunset")));
        QCOMPARE(viewer->project()->projectName, std::optional<QString>("Ocean sunset"));
        QCOMPARE(changes.count(), 1);

        awaitTask(f().projects().modifyProjectData(
            renamed(*f().projects().projectByDocumentId("other"), "Forest")));
        // Still 1 from the rename above: the write to the other kit added no signal.
        QCOMPARE(changes.count(), 1);

        awaitTask(f().projects().deleteProject("k"));
        QTest::qWait(50); // the store's own delivery of the deletion
        // Proves the kit has left the store, so the values compared next can only be the ones the
        // viewer kept.
        QVERIFY(!f().projects().projectByDocumentId("k"));
        QCOMPARE(viewer->project()->projectName, std::optional<QString>("Ocean sunset"));
        QCOMPARE(viewer->project()->documentID, std::optional<QString>("k"));
        QCOMPARE(changes.count(), 1);
    }

    void coverStateIsThatOfTheOpeningAndStaysSo_data()
    {
        QTest::addColumn<bool>("hasCover");
        QTest::addColumn<QString>("state");
        QTest::newRow("a kit with a cover") << true << "ProjectImageEditState.imageSet";
        QTest::newRow("a kit without one") << false << "ProjectImageEditState.imageNotSet";
    }

    void coverStateIsThatOfTheOpeningAndStaysSo()
    {
        QFETCH(bool, hasCover);
        QFETCH(QString, state);
        // The kit gets its cover before the viewer opens, because the cover state is taken at that
        // moment.
        QVERIFY(f().start({ kitWith("k", [&](ProjectFields &k) {
            if (hasCover)
                k.imageUrl = QStringLiteral("https://photos.example/alice/cover.jpg");
        }) }));
        const auto viewer = viewerOf("k");
        QCOMPARE(toString(viewer->imageEditState().value()), state);

        // The cover changes elsewhere; the page's cover state is the one it opened with.
        Project changed = *f().projects().projectByDocumentId("k");
        // Turns the row's situation round: a kit with a cover loses it, one without gains one. A
        // state that followed the kit would therefore flip in both rows.
        changed.edit().imageUrl = hasCover
            ? std::nullopt
            : std::optional<QString>("https://photos.example/alice/new.jpg");
        awaitTask(f().projects().modifyProjectData(changed));
        // Shows that the viewer did receive the new image, so the unchanged state below is not
        // just a late update.
        QCOMPARE(viewer->project()->imageUrl, changed->imageUrl);
        QCOMPARE(toString(viewer->imageEditState().value()), state);
    }

    void addedSessionIsStoredAndRecordsItsWholeMinutes_data()
    {
        QTest::addColumn<qint64>("spanMs");
        QTest::addColumn<std::optional<qint64>>("activeMs");
        QTest::addColumn<int>("minutes");
        // Minutes are cut, not rounded: 3,599,000 ms is 59.98 minutes and counts as 59, and 30,000
        // ms counts as 0.
        QTest::newRow("59 minutes 59 seconds")
            << qint64(3'599'000) << std::optional<qint64>() << 59;
        QTest::newRow("30 seconds") << qint64(30'000) << std::optional<qint64>() << 0;
        QTest::newRow("an exact hour") << qint64(3'600'000) << std::optional<qint64>() << 60;
        // 1,530,000 ms is 25.5 minutes, giving 25; the two-hour span would have given 120.
        QTest::newRow("the stored active time, not the span")
            << qint64(7'200'000) << std::optional<qint64>(1'530'000) << 25;
    }

    void addedSessionIsStoredAndRecordsItsWholeMinutes()
    {
        QFETCH(qint64, spanMs);
        QFETCH(std::optional<qint64>, activeMs);
        QFETCH(int, minutes);
        QVERIFY(f().start({ kitWith("k") }));
        const auto viewer = viewerOf("k");
        const WorkLogRecord added = session("s1", spanMs, activeMs);

        awaitTask(viewer->addProjectWorkInterval(added));

        // Comparing the whole list also proves that the event was recorded exactly once.
        QCOMPARE(f().account().events("time_track_time_added"),
            QStringList { QStringLiteral("time_track_time_added(minutes=%1)").arg(minutes) });
        // Checks the stored row as well as the viewer, so a session that only reached the page's
        // copy would fail.
        QCOMPARE(f().storedRow("k")->fields().workLogRecords, QList<WorkLogRecord> { added });
        QCOMPARE(viewer->project()->workLogRecords, QList<WorkLogRecord> { added });
    }

    // The session goes to the kit by its id, into the log as the store holds it now.
    void sessionJoinsTheLogTheKitHasNow()
    {
        const WorkLogRecord earlier = session("s0", 600'000, std::nullopt);
        QVERIFY(f().start({ kitWith("k") }));
        // Opened while the log is still empty. Writing back the kit as it was at opening would
        // lose s0, which is added next through the repository.
        const auto viewer = viewerOf("k");
        awaitTask(f().projects().addProjectWorkInterval("k", earlier));

        WorkLogRecord later = session("s1", 60'000, std::nullopt);
        // Moves the session to the next day with the same 60-second span, so the two records
        // differ in time as well as in id.
        later.timeStarted = kStart.addDays(1);
        later.timeEnded = kStart.addDays(1).addSecs(60);
        awaitTask(viewer->addProjectWorkInterval(later));

        QCOMPARE(
            f().storedRow("k")->fields().workLogRecords, (QList<WorkLogRecord> { earlier, later }));
    }

    void failedWriteReachesTheCallerAfterTheEvent()
    {
        QVERIFY(f().start({ kitWith("k") }));
        const auto viewer = viewerOf("k");
        // The trigger aborts updates of the kits table, which makes the write fail inside the
        // database while the kit stays readable.
        awaitTask(f().account().database()->execute(
            QStringLiteral("CREATE TRIGGER refuse_kit_updates BEFORE UPDATE ON ps_data__projects "
                           "BEGIN SELECT RAISE(ABORT, 'updates refused'); END")));

        // Starts false, so a write that wrongly succeeds also fails the test.
        bool failed = false;
        try {
            awaitTask(viewer->addProjectWorkInterval(session("s1", 120'000, std::nullopt)));
        } catch (const std::exception &) {
            failed = true;
        }
        QVERIFY(failed);
        // The event is there although nothing was stored, so it is recorded without waiting for
        // the write to succeed.
        QCOMPARE(f().account().events("time_track_time_added").size(), 1);
        QVERIFY(f().storedRow("k")->fields().workLogRecords.isEmpty());
    }

    void closedControllerFollowsNothingMore()
    {
        QVERIFY(f().start({ kitWith("k") }));
        const auto viewer = viewerOf("k");
        viewer->close();
        QVERIFY(viewer->projectValue().isClosed());
        QVERIFY(viewer->imageEditState().isClosed());

        awaitTask(f().projects().modifyProjectData(
            renamed(*f().projects().projectByDocumentId("k"), "After closing")));
        // The last kit can still be read after closing; it is merely no longer updated.
        QCOMPARE(viewer->project()->projectName, std::optional<QString>("Kit k"));
    }
};

MOSALO_TEST(ProjectViewerControllerTest)
#include "project_viewer_controller_test.moc"
