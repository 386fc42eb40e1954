// The session timeline and the breaks bar under the mouse: where a drag of a handle may take a
// session, panning against an end of the track, and the breaks in five-minute steps.
#include "support/screen_fixture.h"
#include "support/test_registry.h"
#include "widgets/time_entry/breaks_bar_view.h"
#include "widgets/time_entry/session_timeline_view.h"
#include "widgets/time_entry/time_entry_metatypes.h"

#include <QTest>

#include <memory>
#include <vector>

using namespace mosalo;
using namespace std::chrono_literals;

namespace {

using Duration = std::chrono::milliseconds;

// A local time on 2 March 2026.
QDateTime at(int hour, int minute)
{
    return QDateTime(QDate(2026, 3, 2), QTime(hour, minute));
}

// 644 wide, so the tracks are 600: the window 08:30–10:30 around 09:00–10:00 puts 09:00 at
// track x 150 and 10:00 at 450, five points a minute.
constexpr int kViewsWidth = 644;

// A host that keeps every draft a view reports and gives it back, as the editor does.
template <class View>
struct Host {
    Host(QWidget *parent, const TimeEntryDraft &draft)
        : view(new View(parent))
    {
        view->setDraft(draft);
        QObject::connect(view, &View::draftChanged, view, [this](const TimeEntryDraft &next) {
            reported.push_back(next);
            view->setDraft(next);
        });
        view->setGeometry(0, 0, kViewsWidth, view->sizeHint().height());
        view->show();
        view->raise();
    }
    ~Host() { delete view; }
    Host(const Host &) = delete;
    Host &operator=(const Host &) = delete;

    View *view;
    std::vector<TimeEntryDraft> reported;
};

QPoint trackPoint(double trackX, int y)
{
    return QPoint(int(std::lround(trackX + timeline_geometry::kInset)), y);
}

} // namespace

class SessionTimelineViewTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<test::ScreenFixture> screen_;

private Q_SLOTS:
    void init() { screen_ = std::make_unique<test::ScreenFixture>(); }
    void cleanup() { screen_.reset(); }

    // The end follows the pointer in five-minute steps but stops at now; the start stops five
    // minutes before the end.
    void draggingTheHandles()
    {
        Host<SessionTimelineView> host(screen_->window(), TimeEntryDraft(at(9, 0), at(10, 0)));
        const QDateTime now = at(10, 20); // track x 550
        host.view->setNow(now);
        SessionTimelineView *view = host.view;
        const std::optional<QPoint> end = view->handleCentre(TimeEntryEnd::end);
        QVERIFY(end);
        QCOMPARE(*end, trackPoint(450, 46));

        QTest::mousePress(view, Qt::LeftButton, {}, *end);
        QTest::mouseMove(view, trackPoint(487, 46)); // 10:07:24
        QCOMPARE(view->draft(), TimeEntryDraft(at(9, 0), at(10, 5)));
        QTest::mouseMove(view, trackPoint(640, 46)); // past the track's end
        QCOMPARE(view->draft(), TimeEntryDraft(at(9, 0), now));
        QVERIFY(!view->model().isPanning());
        QTest::mouseRelease(view, Qt::LeftButton, {}, trackPoint(640, 46));
        for (const TimeEntryDraft &draft : host.reported)
            QVERIFY2(draft.end() <= now, qPrintable(draft.toString()));

        // The start dragged onto and past the end.
        const std::optional<QPoint> start = view->handleCentre(TimeEntryEnd::start);
        QVERIFY(start);
        QTest::mousePress(view, Qt::LeftButton, {}, *start);
        QTest::mouseMove(view, trackPoint(560, 46));
        QTest::mouseMove(view, trackPoint(600, 46));
        QTest::mouseRelease(view, Qt::LeftButton, {}, trackPoint(600, 46));
        QCOMPARE(view->draft(), TimeEntryDraft(at(10, 15), now));
        QVERIFY(!view->model().draggedPart());
    }

    // With now beyond the window, holding the end against the track's end pans forward until
    // now is in view; the end never passes now.
    void pressingTheEndAgainstTheTrackPansButNeverPastNow()
    {
        Host<SessionTimelineView> host(screen_->window(), TimeEntryDraft(at(9, 0), at(10, 0)));
        const QDateTime now = at(10, 50);
        host.view->setNow(now);
        SessionTimelineView *view = host.view;
        const QDateTime windowStart = view->model().window().start();

        QTest::mousePress(view, Qt::LeftButton, {}, *view->handleCentre(TimeEntryEnd::end));
        QTest::mouseMove(view, trackPoint(630, 46));
        QVERIFY(view->model().isPanning());
        QCOMPARE(view->model().panSpeed(), 140.0);
        QTRY_COMPARE_WITH_TIMEOUT(view->draft().end(), now, 5000);
        QTRY_VERIFY(view->model().window().contains(now));
        QVERIFY(view->model().window().start() > windowStart);
        // Now in view holds the end, and the panning slows down as now nears its resting place
        // 28 points from the track's end.
        QTRY_VERIFY(view->model().panSpeed() < 10);
        QCOMPARE(view->draft().end(), now);
        QTest::mouseRelease(view, Qt::LeftButton, {}, trackPoint(630, 46));

        QVERIFY(!host.reported.empty());
        for (const TimeEntryDraft &draft : host.reported)
            QVERIFY2(draft.end() <= now, qPrintable(draft.toString()));
        // Released, the window frames the session again.
        QCOMPARE(view->model().window(), TimelineWindow::around(view->draft()));
    }

    // Dragging the block keeps the length and does not pass now either.
    void draggingTheBlockMovesTheWholeSession()
    {
        Host<SessionTimelineView> host(screen_->window(), TimeEntryDraft(at(9, 0), at(10, 0)));
        host.view->setNow(at(10, 20));
        SessionTimelineView *view = host.view;
        QTest::mousePress(view, Qt::LeftButton, {}, trackPoint(300, 46));
        QTest::mouseMove(view, trackPoint(250, 46));
        QCOMPARE(view->draft(), TimeEntryDraft(at(8, 50), at(9, 50)));
        QTest::mouseMove(view, trackPoint(500, 46));
        QCOMPARE(view->draft(), TimeEntryDraft(at(9, 20), at(10, 20)));
        QTest::mouseRelease(view, Qt::LeftButton, {}, trackPoint(500, 46));
    }

    // A press outside the block and the handles starts nothing.
    void aPressBesideTheSessionDragsNothing()
    {
        Host<SessionTimelineView> host(screen_->window(), TimeEntryDraft(at(9, 0), at(10, 0)));
        host.view->setNow(at(10, 20));
        QTest::mousePress(host.view, Qt::LeftButton, {}, trackPoint(60, 46));
        QTest::mouseMove(host.view, trackPoint(300, 46));
        QTest::mouseRelease(host.view, Qt::LeftButton, {}, trackPoint(300, 46));
        QVERIFY(host.reported.empty());
    }
};

MOSALO_TEST(SessionTimelineViewTest)

class BreaksBarViewTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<test::ScreenFixture> screen_;

private Q_SLOTS:
    void init() { screen_ = std::make_unique<test::ScreenFixture>(); }
    void cleanup() { screen_.reset(); }

    void draggingTheHandle_data()
    {
        QTest::addColumn<Duration>("breaks");
        QTest::addColumn<QList<int>>("moves");
        QTest::addColumn<Duration>("expected");

        // Two hours over 600 points: 5 points a minute.
        QTest::newRow("under half a step") << Duration(0min) << QList<int> { 12 } << Duration(0min);
        QTest::newRow("half a step rounds up")
            << Duration(0min) << QList<int> { 13 } << Duration(5min);
        QTest::newRow("in several moves")
            << Duration(0min) << QList<int> { 10, 10, 10, 10, 10 } << Duration(10min);
        QTest::newRow("back from 30 minutes")
            << Duration(30min) << QList<int> { -40 } << Duration(20min);
        QTest::newRow("past the start") << Duration(30min) << QList<int> { -400 } << Duration(0min);
        QTest::newRow("past the end") << Duration(0min) << QList<int> { 700 } << Duration(115min);
    }
    // The breaks move by the session's length times the share of the track the pointer
    // travelled since the press, in five-minute steps, within [0, length − 5 minutes].
    void draggingTheHandle()
    {
        QFETCH(Duration, breaks);
        QFETCH(QList<int>, moves);
        QFETCH(Duration, expected);

        Host<BreaksBarView> host(screen_->window(), TimeEntryDraft(at(9, 0), at(11, 0), breaks));
        BreaksBarView *bar = host.view;
        QCOMPARE(bar->trackWidth(), 600.0);
        QPoint pointer = bar->handleCentre();
        QTest::mousePress(bar, Qt::LeftButton, {}, pointer);
        for (const int move : moves) {
            pointer.rx() += move;
            QTest::mouseMove(bar, pointer);
        }
        QTest::mouseRelease(bar, Qt::LeftButton, {}, pointer);

        QCOMPARE(bar->draft().breaks(), expected);
        for (const TimeEntryDraft &draft : host.reported) {
            QCOMPARE(draft.breaks().count() % Duration(5min).count(), 0);
            QCOMPARE(draft.start(), at(9, 0));
            QCOMPARE(draft.end(), at(11, 0));
        }
        if (expected == breaks)
            QVERIFY(host.reported.empty());
        else
            QCOMPARE(host.reported.back().breaks(), expected);

        // Once released, moving the pointer changes nothing.
        const size_t reports = host.reported.size();
        QTest::mouseMove(bar, pointer + QPoint(200, 0));
        QCOMPARE(host.reported.size(), reports);
    }

    // Only the handle starts a drag.
    void aPressAwayFromTheHandleDragsNothing()
    {
        Host<BreaksBarView> host(screen_->window(), TimeEntryDraft(at(9, 0), at(11, 0), 30min));
        const QPoint away = host.view->handleCentre() + QPoint(100, 0);
        QTest::mousePress(host.view, Qt::LeftButton, {}, away);
        QTest::mouseMove(host.view, away + QPoint(100, 0));
        QTest::mouseRelease(host.view, Qt::LeftButton, {}, away + QPoint(100, 0));
        QVERIFY(host.reported.empty());
    }
};

MOSALO_TEST(BreaksBarViewTest)

#include "time_entry_views_test.moc"
