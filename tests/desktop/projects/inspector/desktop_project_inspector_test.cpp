// The kit inspector: its tabs and their counts, the tab remembered across kits, the hero's
// timer button and cover, following the stored kit (also once it is deleted) and adding past
// sessions through its controller, over a real synchronised database.
#include "blocs/running_timer/running_timer_cubit.h"
#include "desktop/projects/inspector/desktop_inspector_hero.h"
#include "desktop/projects/inspector/desktop_inspector_overview.h"
#include "desktop/projects/inspector/desktop_project_inspector.h"
#include "desktop/projects/inspector/inspector_test_account.h"
#include "desktop/projects/panes/desktop_colors_pane.h"
#include "desktop/projects/panes/desktop_colors_pane_grid.h"
#include "desktop/projects/panes/desktop_photos_pane.h"
#include "desktop/projects/panes/desktop_time_log_pane.h"
#include "l10n/app_localizations.h"
#include "pages/projects/project_colors_controller.h"
#include "pages/projects/published_projects_repository.h"
#include "support/screen_fixture.h"
#include "support/screenshots.h"
#include "support/test_registry.h"
#include "utils/clock.h"
#include "utils/locator.h"
#include "widgets/blurred_fill_image.h"
#include "widgets/elapsed_time.h"
#include "widgets/navigator.h"
#include "widgets/route.h"
#include "widgets/snack_bar.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <memory>

using namespace mosalo;
using namespace std::chrono_literals;
using Tab = DesktopProjectInspector::Tab;

namespace {

// The code points that the timer button's iconCode() is checked against. The rows of
// theTimerButtonShowsTheKitsTimer() cast them to int because their icon column is an int.
constexpr char16_t kPlayIcon = 0xE037;
constexpr char16_t kPauseIcon = 0xE034;

// The fixed moment that every running time in these tests is measured from. It seeds the
// ManualClock and is also the base of the timer states and of the picture kits' dates, so elapsed
// times come out exact: a timer started 600 seconds before it reads 0:10:00 on every run.
QDateTime now()
{
    return QDateTime(QDate(2026, 3, 2), QTime(10, 0));
}

// "a": a started kit with a cover, an artist, two photos, three colours and an hour logged.
// "b": a started kit with nothing added. "n": a cover and no name. "w": a wishlist item.
QList<Project> inspectorKits()
{
    using S = ProjectStatusTypes;
    Project a = test::libraryKit(QStringLiteral("a"),
        QStringLiteral("Ocean Breeze"),
        S::started,
        36,
        QStringLiteral("https://photos.example.org/ocean.jpg"));
    a.edit().artistName = QStringLiteral("Mira Holt");
    a.edit().progressImages
        = { { QStringLiteral("https://photos.example.org/p1.jpg"), QStringLiteral("Rows"), {} },
              { QStringLiteral("https://photos.example.org/p2.jpg"), QStringLiteral("Sky"), {} } };
    // Three entries but four bags in all (2 + 1 + 1). The colours tab is expected to show 3, so
    // its count goes by entries and not by bags.
    a.edit().bagsRequired = { { DrillType::Round, QStringLiteral("310"), 2 },
        { DrillType::Round, QStringLiteral("550"), 1 },
        { DrillType::Round, QStringLiteral("3865"), 1 } };
    // One session from 18:00 to 19:00 on the day before now(). Its last field is left unset, so
    // the hour that the time tab shows as "1h 00m" comes from the two times alone.
    a.edit().workLogRecords = { { QStringLiteral("s1"),
        QDateTime(QDate(2026, 3, 1), QTime(18, 0)),
        QDateTime(QDate(2026, 3, 1), QTime(19, 0)),
        std::nullopt } };
    Project n = test::libraryKit(QStringLiteral("n"),
        QString(),
        S::onHold,
        std::nullopt,
        QStringLiteral("https://photos.example.org/unnamed.jpg"));
    // The kit is built with a null string for its name, which is still a name that is set. The
    // reset makes the optional itself empty, so the full screen title is tested with no name at
    // all.
    n.edit().projectName.reset();
    Project w
        = test::libraryKit(QStringLiteral("w"), QStringLiteral("Lavender Fields"), S::wishList);
    // The wishlist flag is a field apart from the status, and this kit carries both.
    w.edit().isWishList = true;
    return {
        a, test::libraryKit(QStringLiteral("b"), QStringLiteral("Forest Path"), S::started), n, w
    };
}

// The timer states the tests start from, by name.
RunningTimerState timerState(const QString &name)
{
    // The last letter of a timer name is the id of the kit it runs on, so "runningb" is a running
    // timer on "b" and "pauseda" a paused one on "a". This works only while kit ids are one letter
    // long. Any name with neither prefix, such as "idle", falls through to the idle state.
    if (name.startsWith(QLatin1String("running"))) {
        RunningTimerRunning running;
        running.projectId = name.right(1);
        // Ten minutes back, so the button reads 0:10:00 and the time tab 10m until the manual
        // clock moves.
        running.startedAt = now().addSecs(-10 * 60);
        return running;
    }
    if (name.startsWith(QLatin1String("paused"))) {
        RunningTimerPaused paused;
        paused.projectId = name.right(1);
        // The three figures disagree on purpose: 40 minutes lie between the start and the pause,
        // 60 between the start and now, yet only 25 were worked. A button that shows 0:25:00 can
        // only have read the worked time.
        paused.startedAt = now().addSecs(-60 * 60);
        paused.pausedAt = now().addSecs(-20 * 60);
        paused.worked = 25min;
        return paused;
    }
    return RunningTimerIdle {};
}

// Records the kits the inspector asks the flow to edit.
struct EditRecordingFlow final : ProjectsFlow {
    void openProject(QWidget *, const Project &) override { }
    QCoro::Task<> createProject(QWidget *, bool, QString, std::optional<QString>) override
    {
        // Makes the function a coroutine that finishes without doing anything; without it there
        // would be no task to return.
        co_return;
    }
    void onEditorFinished(QWidget *, const ProjectEditorResult &) override { }
    void editProject(QWidget *, const Project &kit) override
    {
        // Each request is kept as "id:name", for example "b:Forest Path", so one comparison checks
        // both the kit and the version of it that was passed on. An absent id or name becomes an
        // empty part.
        edited << kit->documentID.value_or(QString()) + QLatin1Char(':')
                + kit->projectName.value_or(QString());
    }
    QStringList edited;
};

} // namespace

// Every test starts from a fresh window, account and clock made by init(), puts one inspector on
// screen with open(), then acts on it by clicks, timer changes or writes to the repository. Writes
// and some redraws finish on a later turn of the event loop, so their results are awaited with the
// QTRY macros; a plain QCOMPARE or QVERIFY marks what must already be true when the call returns.
class DesktopProjectInspectorTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The manual clock is installed before the account and the inspector are built, so that
    // neither starts out on real time. The remembered tab is static and outlives any inspector, so
    // it is set back here to keep one test's choice out of the next.
    void init()
    {
        screen_ = std::make_unique<test::ScreenFixture>();
        clock_ = std::make_shared<ManualClock>(now());
        setAppClock(clock_);
        DesktopProjectInspector::setLastTab(Tab::overview);
        account_ = std::make_unique<test::LibraryAccount>(inspectorKits());
        standIns_ = std::make_unique<test::InspectorStandIns>();
        snackBars_ = new SnackBarHost(screen_->window());
        // open() looks its kit up in the repository, which can answer only after both the kits and
        // the wishlist have been published.
        QTRY_VERIFY(account_->scope->projects().hasPublishedBothLists());
    }
    void cleanup()
    {
        // A test may have deleted the inspector already. The QPointer is then null, and deleting
        // null does nothing.
        delete inspector_.data();
        account_.reset();
        standIns_.reset();
        screen_.reset();
        DesktopProjectInspector::setLastTab(Tab::overview);
    }

    void offersTheTabsAndTimerOfItsKind_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QStringList>("tabs");
        QTest::addColumn<bool>("timer");
        QTest::newRow("a kit") << "a"
                               << QStringList { "InspectorTab.overview",
                                      "InspectorTab.photos",
                                      "InspectorTab.colors",
                                      "InspectorTab.time" }
                               << true;
        // A wishlist item has neither the time tab nor the timer button, as no work is logged on
        // it.
        QTest::newRow("a wishlist item")
            << "w"
            << QStringList { "InspectorTab.overview", "InspectorTab.photos", "InspectorTab.colors" }
            << false;
    }
    void offersTheTabsAndTimerOfItsKind()
    {
        QFETCH(QString, id);
        QFETCH(QStringList, tabs);
        QFETCH(bool, timer);
        open(id);
        QStringList shown;
        for (const Tab tab : inspector_->tabStrip()->shownTabs())
            shown << toString(tab);
        QCOMPARE(shown, tabs);
        // isVisibleTo() asks whether the button would show if the inspector did, so the answer
        // does not depend on the window really being on screen.
        QCOMPARE(inspector_->hero()->timerButton()->isVisibleTo(inspector_), timer);
        // Checked for both rows: the strip keeps a button for the time tab, label included, even
        // for a wishlist item, where shownTabs() leaves that tab out.
        QCOMPARE(inspector_->tabStrip()->button(Tab::time)->label(), QStringLiteral("Time log"));
        QVERIFY(qobject_cast<DesktopInspectorOverview *>(inspector_->body()));
    }

    void countsThePhotosColoursAndTime_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("timer");
        QTest::addColumn<QString>("photos");
        QTest::addColumn<QString>("colors");
        QTest::addColumn<QString>("time"); // empty: no count
        QTest::addColumn<QString>("timeLater"); // a minute on
        QTest::newRow("an empty kit") << "b"
                                      << "idle"
                                      << "0"
                                      << "0"
                                      << ""
                                      << "";
        // The logged hour stays at 1h 00m a minute later, since no timer adds to it.
        QTest::newRow("photos, colours and an hour") << "a"
                                                     << "idle"
                                                     << "2"
                                                     << "3"
                                                     << "1h 00m"
                                                     << "1h 00m";
        // Nothing is logged on "b", so the whole count is the running sitting: 10 minutes at
        // first, then 11 once the clock has moved by 60 seconds.
        QTest::newRow("an empty kit while its timer runs") << "b"
                                                           << "runningb"
                                                           << "0"
                                                           << "0"
                                                           << "10m"
                                                           << "11m";
        // A sitting on "a" must not leak into the count of "b", which stays without one.
        QTest::newRow("an empty kit while another kit's timer runs") << "b"
                                                                     << "runninga"
                                                                     << "0"
                                                                     << "0"
                                                                     << ""
                                                                     << "";
    }
    void countsThePhotosColoursAndTime()
    {
        QFETCH(QString, id);
        QFETCH(QString, timer);
        QFETCH(QString, photos);
        QFETCH(QString, colors);
        QFETCH(QString, time);
        QFETCH(QString, timeLater);
        open(id);
        // The timer is set after the inspector is open, so the counts have to follow the change
        // and not merely be right at construction.
        account_->timer->restoreTimer(timerState(timer));
        DesktopInspectorTabStrip *strip = inspector_->tabStrip();
        QVERIFY(!strip->button(Tab::overview)->count());
        // An absent count is turned into "none" so that it cannot pass for a count of zero: an
        // empty kit must show "0" on photos and colours. The time tab works the other way round
        // and drops its count when there is nothing to show, so there an absent count is mapped to
        // the empty string of the table.
        QCOMPARE(strip->button(Tab::photos)->count().value_or(QStringLiteral("none")), photos);
        QCOMPARE(strip->button(Tab::colors)->count().value_or(QStringLiteral("none")), colors);
        QCOMPARE(strip->button(Tab::time)->count().value_or(QString()), time);
        // The clock has to move before the tick is sent, because the tick only says that it is
        // time to redraw and carries no time itself.
        clock_->advanceMs(60 * 1000);
        Q_EMIT account_->tick.ticked();
        QCOMPARE(strip->button(Tab::time)->count().value_or(QString()), timeLater);
    }

    void remembersTheChosenTabForTheNextKit()
    {
        open(QStringLiteral("a"));
        QCOMPARE(toString(inspector_->tab()), toString(Tab::overview));
        // A QPointer, so that the test can see the old body being destroyed. The clicked tab may
        // leave it alive until a later turn of the event loop, which is why its end is awaited
        // below.
        QPointer<QWidget> overview = inspector_->body();
        QTest::mouseClick(inspector_->tabStrip()->button(Tab::colors), Qt::LeftButton);
        QCOMPARE(toString(inspector_->tab()), toString(Tab::colors));
        // The choice is kept twice: by this inspector and in the static last tab that the next
        // inspector starts from.
        QCOMPARE(toString(DesktopProjectInspector::lastTab()), toString(Tab::colors));
        QCOMPARE(toString(inspector_->tabStrip()->current()), toString(Tab::colors));
        QCOMPARE(colorCount(), QStringLiteral("3 colors"));
        // Only the shown tab's body exists.
        QTRY_VERIFY(!overview);
        auto *pane = qobject_cast<DesktopColorsPane *>(inspector_->body());
        QVERIFY(pane);
        // Watches the controller of the first pane. It is checked right after the inspector is
        // deleted, without waiting, so the controller must die together with its pane.
        const QPointer<ProjectColorsController> first(&pane->controller());
        // The tiles take the room they need inside the inspector's scrolling column.
        QTRY_VERIFY(!pane->sectionGrids().isEmpty() && pane->sectionGrids().first()->height() > 0);

        // Another kit gets a pane with a controller of its own; the old one is gone.
        delete inspector_.data();
        QVERIFY(!first);
        open(QStringLiteral("b"));
        pane = qobject_cast<DesktopColorsPane *>(inspector_->body());
        QVERIFY(pane);
        // The tab carries over to the next kit but the data does not: the new controller has to
        // hold "b", whose palette is empty, and not the three colours of "a".
        QCOMPARE(pane->controller().project()->documentID, QStringLiteral("b"));
        QCOMPARE(toString(inspector_->tab()), toString(Tab::colors));
        QVERIFY(inspector_->tabStrip()->button(Tab::colors)->isSelected());
        QVERIFY(!inspector_->tabStrip()->button(Tab::overview)->isSelected());
        QCOMPARE(colorCount(), QStringLiteral("0 colors"));

        QTest::mouseClick(inspector_->tabStrip()->button(Tab::photos), Qt::LeftButton);
        QVERIFY(qobject_cast<DesktopPhotosPane *>(inspector_->body()));
        QTest::mouseClick(inspector_->tabStrip()->button(Tab::time), Qt::LeftButton);
        QVERIFY(qobject_cast<DesktopTimeLogPane *>(inspector_->body()));
    }

    void theOverviewsActionsOpenTheirTabsAndTheHoursDialog()
    {
        open(QStringLiteral("a"));
        // Finds the widget anew at each call, because every change of tab replaces the body and
        // with it the buttons of the overview. A click on a widget without a size would miss, so
        // the helper first waits until the layout has given it one.
        const auto click = [this](const char *name) {
            auto *target = inspector_->body()->findChild<QWidget *>(QLatin1String(name));
            QVERIFY2(target, name);
            QTRY_VERIFY(target->isVisible() && !target->rect().isEmpty()); // laid out
            QTest::mouseClick(target, Qt::LeftButton);
        };
        // The overview's own buttons replace it: it goes once their click is over.
        click("overviewViewLog");
        QCOMPARE(toString(inspector_->tab()), toString(Tab::time));
        QVERIFY(qobject_cast<DesktopTimeLogPane *>(inspector_->body()));
        // The click has replaced the overview by the time log, so the overview must be brought
        // back before its next button can be found.
        inspector_->showTab(Tab::overview);
        click("overviewPaletteSwatches");
        QCOMPARE(toString(DesktopProjectInspector::lastTab()), toString(Tab::colors));
        QCOMPARE(colorCount(), QStringLiteral("3 colors"));
        inspector_->showTab(Tab::overview);
        click("overviewAddPastTime");
        // The names of opened screens are collected in order, so the last one tells that the
        // dialog came up.
        QCOMPARE(screen_->screenViews().last(), QStringLiteral("Add Past Time"));
    }

    void showsAWishlistItemsOverviewWhileTheTimeTabIsChosen()
    {
        DesktopProjectInspector::setLastTab(Tab::time);
        open(QStringLiteral("w"));
        // tab() is what the person chose and shownTab() is what this kit can show. For a wishlist
        // item the time tab does not exist, so the shown tab falls back to the overview while the
        // choice stays on time, both here and for the kit opened next.
        QCOMPARE(toString(inspector_->tab()), toString(Tab::time));
        QCOMPARE(toString(inspector_->shownTab()), toString(Tab::overview));
        QCOMPARE(toString(inspector_->tabStrip()->current()), toString(Tab::overview));
        QVERIFY(qobject_cast<DesktopInspectorOverview *>(inspector_->body()));
        // The choice stays for the next kit.
        delete inspector_.data();
        open(QStringLiteral("a"));
        QCOMPARE(toString(inspector_->shownTab()), toString(Tab::time));
        QVERIFY(qobject_cast<DesktopTimeLogPane *>(inspector_->body()));
    }

    void theTimerButtonShowsTheKitsTimer_data()
    {
        QTest::addColumn<QString>("timer");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("textLater"); // five seconds on
        QTest::addColumn<int>("icon");
        QTest::addColumn<QString>("tooltip");
        QTest::newRow("idle") << "idle"
                              << "Start Timer"
                              << "Start Timer" << int(kPlayIcon) << "";
        // A timer on another kit, running or paused, leaves this button looking just as it does
        // when idle.
        QTest::newRow("running on another kit") << "runninga"
                                                << "Start Timer"
                                                << "Start Timer" << int(kPlayIcon) << "";
        QTest::newRow("paused on another kit") << "pauseda"
                                               << "Start Timer"
                                               << "Start Timer" << int(kPlayIcon) << "";
        // Five seconds on, the running time has gone from 0:10:00 to 0:10:05. The icon and tooltip
        // name what a press would do, so a running timer offers the pause.
        QTest::newRow("running here") << "runningb"
                                      << "0:10:00"
                                      << "0:10:05" << int(kPauseIcon) << "Pause";
        // A paused timer ignores the clock: it reads 0:25:00 before and after the five seconds.
        QTest::newRow("paused here") << "pausedb"
                                     << "0:25:00"
                                     << "0:25:00" << int(kPlayIcon) << "Resume";
    }
    void theTimerButtonShowsTheKitsTimer()
    {
        QFETCH(QString, timer);
        QFETCH(QString, text);
        QFETCH(QString, textLater);
        QFETCH(int, icon);
        QFETCH(QString, tooltip);
        open(QStringLiteral("b"));
        account_->timer->restoreTimer(timerState(timer));
        DesktopInspectorTimerButton *button = inspector_->hero()->timerButton();
        QCOMPARE(button->shownText(), text);
        QCOMPARE(int(button->iconCode()), icon);
        QCOMPARE(button->toolTip(), tooltip);
        clock_->advanceMs(5000);
        Q_EMIT account_->tick.ticked();
        QCOMPARE(button->shownText(), textLater);
    }

    void pressingTheTimerButton_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after"); // the timer's kit and kind afterwards
        QTest::addColumn<QString>("message");
        QTest::newRow("idle: starts here") << "idle"
                                           << "running:b"
                                           << "";
        // A running timer on another kit blocks the start, while a paused one does not and gives
        // way to a new sitting on this kit, as the next row shows.
        QTest::newRow("running on another kit: refused") << "runninga"
                                                         << "running:a"
                                                         << "Stop the current timer first";
        QTest::newRow("paused on another kit: starts here") << "pauseda"
                                                            << "running:b"
                                                            << "";
        QTest::newRow("paused here: resumes") << "pausedb"
                                              << "running:b"
                                              << "";
        QTest::newRow("running here: pauses") << "runningb"
                                              << "paused:b"
                                              << "";
    }
    void pressingTheTimerButton()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QString, message);
        open(QStringLiteral("b"));
        account_->timer->restoreTimer(timerState(before));
        QTest::mouseClick(inspector_->hero()->timerButton(), Qt::LeftButton);
        const RunningTimerState &state = account_->timer->state();
        // The state is reduced to one string such as "running:b" so that kind and kit are compared
        // together. An idle state has no kit and would give "idle:".
        const QString kind = std::holds_alternative<RunningTimerRunning>(state)
            ? QStringLiteral("running")
            : std::holds_alternative<RunningTimerPaused>(state) ? QStringLiteral("paused")
                                                                : QStringLiteral("idle");
        QCOMPARE(kind + QLatin1Char(':') + projectIdOf(state).value_or(QString()), after);
        // Checked for every row, so a press that is accepted must also stay silent.
        QCOMPARE(snackBars_->isShowingMessage(), !message.isEmpty());
        if (!message.isEmpty()) {
            QCOMPARE(snackBars_->currentText(), message);
            // Refused: the other kit's sitting is untouched.
            QCOMPARE(toString(state), toString(timerState(before)));
        }
        // Only the row that pauses on "b" gets here. That kit begins without sessions, so a count
        // of one proves that the pause wrote its sitting. The write ends after the click has
        // returned, hence the wait.
        if (kind == QLatin1String("paused")) // the pause writes the sitting
            QTRY_COMPARE(account_->scope->projects()
                             .projectByDocumentId(QStringLiteral("b"))
                             .value()
                             ->workLogRecords.size(),
                qsizetype(1));
    }

    void followsTheStoredKitWithoutRebuilding()
    {
        open(QStringLiteral("b"));
        // These pointers are kept so that the end of the test can tell a redraw from a rebuild: a
        // rebuilt hero or body would have another address.
        DesktopInspectorHero *hero = inspector_->hero();
        QWidget *body = inspector_->body();
        QCOMPARE(hero->name(), QStringLiteral("Forest Path"));
        QCOMPARE(hero->statusText(), QStringLiteral("Started"));
        QVERIFY(!hero->showsCover());

        ProjectsRepository &projects = account_->scope->projects();
        // A copy of the stored kit. Editing it changes nothing in the repository or on screen
        // until modifyProjectData() has stored it.
        Project changed = *projects.projectByDocumentId(QStringLiteral("b"));
        changed.edit().projectName = QStringLiteral("Forest Path at Dawn");
        changed.edit().status = ProjectStatusTypes::onHold;
        changed.edit().imageUrl = QStringLiteral("https://photos.example.org/forest.jpg");
        changed.edit().progressImages = {
            { QStringLiteral("https://photos.example.org/f1.jpg"), QStringLiteral("Top"), {} }
        };
        test::awaitTask(projects.modifyProjectData(changed));

        // Only the name is waited for. The checks after it do not wait, so the status, cover and
        // photo count must arrive in the same update as the name.
        QTRY_COMPARE(hero->name(), QStringLiteral("Forest Path at Dawn"));
        QCOMPARE(hero->statusText(), QStringLiteral("On Hold"));
        QVERIFY(hero->showsCover());
        QCOMPARE(inspector_->tabStrip()->button(Tab::photos)->count().value_or(QString()),
            QStringLiteral("1"));
        QCOMPARE(inspector_->kit()->projectName, QStringLiteral("Forest Path at Dawn"));
        // Redrawn in place: the same hero and body, the overview given the new kit.
        QCOMPARE(inspector_->hero(), hero);
        QCOMPARE(inspector_->body(), body);
        QCOMPARE(qobject_cast<DesktopInspectorOverview *>(body)->kit()->projectName,
            QStringLiteral("Forest Path at Dawn"));
    }

    void keepsADeletedKitAndSaysItIsGone()
    {
        EditRecordingFlow flow;
        open(QStringLiteral("b"), &flow);
        auto *edit = inspector_->findChild<QAbstractButton *>(QStringLiteral("inspectorEdit"));
        QVERIFY(edit);
        QTest::mouseClick(edit, Qt::LeftButton);
        QCOMPARE(flow.edited, QStringList { QStringLiteral("b:Forest Path") });
        // The hours dialog is open while the kit is deleted elsewhere.
        inspector_->addPastTime();
        QCOMPARE(screen_->screenViews().last(), QStringLiteral("Add Past Time"));

        ProjectsRepository &projects = account_->scope->projects();
        test::awaitTask(projects.deleteProject(QStringLiteral("b")));
        QTRY_VERIFY(!projects.projectByDocumentId(QStringLiteral("b")));
        // With the stored kit gone the inspector holds on to the last version it was given, so its
        // hero does not go blank.
        QCOMPARE(inspector_->kit()->projectName, QStringLiteral("Forest Path"));
        QCOMPARE(inspector_->hero()->name(), QStringLiteral("Forest Path"));
        const QString gone = QStringLiteral("This project has been deleted.");

        // A past session for it could never be stored: it is not added, and the person is told.
        QTest::mouseClick(dialogButton("hoursDialogSave"), Qt::LeftButton);
        QTRY_COMPARE(snackBars_->currentText(), gone);
        // All four refusals show the same text. Each message is taken away, and its end awaited,
        // before the next action; otherwise the next check could pass on the message left from the
        // one before.
        snackBars_->hideMessage();
        QTRY_VERIFY(!snackBars_->isShowingMessage());

        // Editing it would store it again.
        QTest::mouseClick(edit, Qt::LeftButton);
        // Still the one request from before the deletion, so this click never reached the flow.
        QCOMPARE(flow.edited.size(), 1);
        QTRY_COMPARE(snackBars_->currentText(), gone);
        snackBars_->hideMessage();
        QTRY_VERIFY(!snackBars_->isShowingMessage());

        // A sitting on it could never be stored.
        QTest::mouseClick(inspector_->hero()->timerButton(), Qt::LeftButton);
        QVERIFY(isIdle(account_->timer->state()));
        QTRY_COMPARE(snackBars_->currentText(), gone);
        snackBars_->hideMessage();
        QTRY_VERIFY(!snackBars_->isShowingMessage());

        // Nor is the hours dialog opened for it.
        const qsizetype views = screen_->screenViews().size();
        inspector_->addPastTime();
        QTRY_COMPARE(snackBars_->currentText(), gone);
        QCOMPARE(screen_->screenViews().size(), views);
        // None of the four refused actions may have stored the kit again.
        QVERIFY(!projects.projectByDocumentId(QStringLiteral("b")));
    }

    void theCoverOpensFullScreen_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("title");
        QTest::newRow("a named kit") << "a" << true << "Ocean Breeze";
        QTest::newRow("a kit without a name") << "n" << true << "";
        QTest::newRow("a kit without a cover") << "b" << false << "";
    }
    void theCoverOpensFullScreen()
    {
        QFETCH(QString, id);
        QFETCH(bool, opens);
        QFETCH(QString, title);
        open(id);
        QCOMPARE(inspector_->hero()->showsCover(), opens);
        const qsizetype views = screen_->screenViews().size();
        // Clicks the hero at a fixed point near its top left corner; without a position QTest
        // would click its centre.
        QTest::mouseClick(inspector_->hero(), Qt::LeftButton, {}, QPoint(60, 60));
        if (!opens) {
            // Something that must not happen cannot be waited for, so the event loop is given 20
            // ms in which a delayed opening would show up.
            QTest::qWait(20);
            QCOMPARE(screen_->screenViews().size(), views);
            return;
        }
        QTRY_COMPARE(screen_->screenViews().last(), QStringLiteral("Full Screen Image"));
        auto *shown
            = screen_->window()->findChild<QLabel *>(QStringLiteral("fullScreenImageTitle"));
        QVERIFY(shown);
        // For the kit without a name the label must still be there, with empty text.
        QCOMPARE(shown->text(), title);
        screen_->navigator().popUntilFirst();
    }

    void addsAPastSessionUnderANewId()
    {
        open(QStringLiteral("b"));
        inspector_->addPastTime();
        QCOMPARE(screen_->screenViews().last(), QStringLiteral("Add Past Time"));
        // The dialog is saved exactly as it opens, so its starting values are what is tested: an
        // hour that ends now, from 9:00 to 10:00 on the manual clock.
        QTest::mouseClick(dialogButton("hoursDialogSave"), Qt::LeftButton);
        // The hour that ends now, under ten random letters.
        ProjectsRepository &projects = account_->scope->projects();
        QTRY_COMPARE(
            projects.projectByDocumentId(QStringLiteral("b")).value()->workLogRecords.size(),
            qsizetype(1));
        const WorkLogRecord session
            = projects.projectByDocumentId(QStringLiteral("b")).value()->workLogRecords.first();
        QVERIFY2(QRegularExpression(QStringLiteral("^[A-Za-z]{10}$"))
                     .match(session.recordId.toString())
                     .hasMatch(),
            qPrintable(session.recordId.toString()));
        QCOMPARE(QDateTime(session.timeStarted), now().addSecs(-3600));
        QCOMPARE(QDateTime(session.timeEnded), now());
        // The reported minutes are the length of the stored session: 3600 seconds are 60 minutes.
        QVERIFY(account_->analytics.sink->calls.contains(
            QStringLiteral("time_track_time_added(minutes=60)")));
        // The strip counts it.
        QTRY_COMPARE(inspector_->tabStrip()->button(Tab::time)->count().value_or(QString()),
            QStringLiteral("1h 00m"));
    }

    void showsASessionTheStoreRefused()
    {
        // A repository that takes its lists by hand and, as the message below shows, does not
        // store the added session. It is filled with the kits of the real account so that "b" can
        // be found in it.
        test::PublishedProjectsRepository refusing;
        refusing.publishKits(account_->scope->projects().currentProjects());
        refusing.publishWishlist({});
        DesktopInspectorServices services = test::inspectorServices(*account_, *standIns_);
        // Repeats the account's services with another repository in first place. The values are
        // matched to the fields by position, so a field added to the struct or moved within it
        // needs the same change here.
        DesktopInspectorServices refused { refusing,
            services.timer,
            services.tick,
            services.photos,
            services.images,
            services.analytics,
            services.accountPreferences,
            services.colors,
            services.personTags,
            services.tags,
            services.tagsEnabled,
            services.userId,
            nullptr,
            services.openUrl,
            services.canvasSizesEnabled,
            {},
            services.stock,
            services.customColors,
            services.preferences,
            services.symbols,
            services.statsEnabled };
        inspector_ = new DesktopProjectInspector(std::move(refused),
            *refusing.projectByDocumentId(QStringLiteral("b")),
            {},
            screen_->window());
        inspector_->show();
        inspector_->addPastTime();
        QTest::mouseClick(dialogButton("hoursDialogSave"), Qt::LeftButton);
        QTRY_COMPARE(snackBars_->currentText(),
            QStringLiteral("The changes couldn't be saved. Please try again."));
        // The repository is a local of this test, and the inspector uses it. Leaving the inspector
        // to cleanup() would let it outlive what it refers to.
        delete inspector_.data();
    }

    void closesOnTheNextTurnOfTheEventLoop()
    {
        int closes = 0;
        // The callback destroys the inspector whose close button is being clicked. Called straight
        // from the click, it would free the button while its own handler still runs, so the
        // inspector has to put the call off: none when the click returns, then exactly one.
        open(QStringLiteral("b"), nullptr, [this, &closes] {
            ++closes;
            delete inspector_.data(); // as the page does
        });
        QTest::mouseClick(
            inspector_->findChild<QAbstractButton *>(QStringLiteral("inspectorClose")),
            Qt::LeftButton);
        QCOMPARE(closes, 0);
        QTRY_COMPARE(closes, 1);
        QVERIFY(!inspector_);
    }

    void scrollsTheHeroAndStripAwayWithTheBody()
    {
        open(QStringLiteral("b"));
        // Replaces the 800 by 720 that open() gives. The layout catches up later, so the scroll
        // range is awaited.
        inspector_->resize(700, 300); // lower than the hero, the strip and the overview
        QScrollArea *scroll = inspector_->scrollArea();
        QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 0);
        // The hero and the strip are children of the scrolled content and not of the inspector
        // around it; this is what makes them move away with the body.
        QCOMPARE(inspector_->hero()->parentWidget(), scroll->widget());
        QCOMPARE(inspector_->tabStrip()->parentWidget(), scroll->widget());
        // The lack of height must turn into scrolling and not into a squeezed hero.
        QCOMPARE(inspector_->hero()->height(), DesktopInspectorHero::kHeight);
    }

    void followsAChangeOfLanguage()
    {
        open(QStringLiteral("a"));
        screen_->setLanguage(QStringLiteral("de"));
        DesktopInspectorTabStrip *strip = inspector_->tabStrip();
        // The first label is awaited and the others are not, so the tabs, the hero and the timer
        // button must all have changed language together.
        QTRY_COMPARE(strip->button(Tab::overview)->label(), QStringLiteral("Übersicht"));
        QCOMPARE(strip->button(Tab::time)->label(), QStringLiteral("Zeitprotokoll"));
        QCOMPARE(inspector_->hero()->statusText(), QStringLiteral("Begonnen"));
        // The artist is data and stays as typed, while the drill type and coverage are translated.
        // The size is not set in inspectorKits(), so it comes from what libraryKit() fills in.
        QCOMPARE(inspector_->hero()->subtitle(),
            QStringLiteral("Mira Holt · 40 × 50 cm · Rund · Vollbild"));
        QCOMPARE(inspector_->hero()->timerButton()->shownText(), QStringLiteral("Timer starten"));
    }

private:
    // Puts an inspector for a stored kit on screen; the id must be one of inspectorKits(). It does
    // not remove an earlier inspector but only points inspector_ at the new one, so a test that
    // opens a second kit deletes the first beforehand. Without a flow or a callback the inspector
    // gets a null flow and a close action that does nothing.
    void open(
        const QString &id, ProjectsFlow *flow = nullptr, std::function<void()> onClose = [] {})
    {
        const std::optional<Project> kit = account_->scope->projects().projectByDocumentId(id);
        QVERIFY2(kit, qPrintable(id));
        inspector_
            = new DesktopProjectInspector(test::inspectorServices(*account_, *standIns_, flow),
                *kit,
                std::move(onClose),
                screen_->window());
        // A fixed size, so that clicks and layouts do not depend on the platform's default window
        // size.
        inspector_->setGeometry(0, 0, 800, 720);
        inspector_->show();
    }

    // Reads the count out of the body now shown. When another tab is open there is no such label,
    // and the text returned instead makes a failed comparison say so.
    [[nodiscard]] QString colorCount() const
    {
        auto *count = inspector_->body()->findChild<QLabel *>(QStringLiteral("desktopColorsCount"));
        return count ? count->text() : QStringLiteral("(no count)");
    }

    // Searches the whole window, since the dialog is not looked for inside the inspector. The
    // result is null when no button has that name, and the warning then tells which one was
    // wanted.
    [[nodiscard]] QPushButton *dialogButton(const char *name) const
    {
        auto *button = screen_->window()->findChild<QPushButton *>(QLatin1String(name));
        if (!button)
            qWarning("No dialog button %s", name);
        return button;
    }

    std::unique_ptr<test::ScreenFixture> screen_;
    // Shared with the app, which reads the same object through setAppClock(), so advancing it here
    // moves the time everywhere.
    std::shared_ptr<ManualClock> clock_;
    std::unique_ptr<test::LibraryAccount> account_;
    std::unique_ptr<test::InspectorStandIns> standIns_;
    SnackBarHost *snackBars_ = nullptr;
    // A QPointer because the inspector can be deleted by a test, by the close callback or by its
    // parent window; it turns null in each case and does not dangle.
    QPointer<DesktopProjectInspector> inspector_;
};

MOSALO_TEST(DesktopProjectInspectorTest)

// The line under the name: the artist, the size, the drill type and the coverage, without the
// absent and empty ones.
class InspectorSubtitleTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The screen is needed only for its window, from which the translations are looked up. No
    // account or inspector takes part.
    void init() { screen_ = std::make_unique<test::ScreenFixture>(); }
    void cleanup() { screen_.reset(); }

    void joinsThePartsThatAreThere_data()
    {
        QTest::addColumn<std::optional<QString>>("artist");
        QTest::addColumn<std::optional<PictureDimensions>>("size");
        QTest::addColumn<DrillType>("drills");
        QTest::addColumn<FullOrPartialDrillType>("coverage");
        QTest::addColumn<QString>("subtitle");
        const PictureDimensions cm { 40.0, 50.0, SizeMeasureUnit::cm };
        QTest::newRow("everything")
            << std::optional<QString>(QStringLiteral("Mira Holt")) << std::optional(cm)
            << DrillType::Round << FullOrPartialDrillType::Full
            << "Mira Holt · 40 × 50 cm · Round · Full Drill";
        QTest::newRow("no artist")
            << std::optional<QString>() << std::optional(cm) << DrillType::Square
            << FullOrPartialDrillType::Partial << "40 × 50 cm · Square · Partial Drill";
        // An artist that is set but empty must be dropped like an absent one, or the line would
        // begin with a stray separator.
        QTest::newRow("an empty artist")
            << std::optional<QString>(QString()) << std::optional(cm) << DrillType::Square
            << FullOrPartialDrillType::Full << "40 × 50 cm · Square · Full Drill";
        QTest::newRow("no size") << std::optional<QString>(QStringLiteral("Lee"))
                                 << std::optional<PictureDimensions>() << DrillType::CrystalRound
                                 << FullOrPartialDrillType::Full
                                 << "Lee · Crystal Round · Full Drill";
        // One side alone makes no size, so the whole part is left out and the 40 is not shown by
        // itself.
        QTest::newRow("a size without a height")
            << std::optional<QString>(QStringLiteral("Lee"))
            << std::optional(PictureDimensions { 40.0, std::nullopt, SizeMeasureUnit::cm })
            << DrillType::Round << FullOrPartialDrillType::Full << "Lee · Round · Full Drill";
        // Fractions are kept as they are, while the 40.0 and 50.0 of the other rows lose their
        // zeros and read "40 × 50".
        QTest::newRow("inches") << std::optional<QString>()
                                << std::optional(
                                       PictureDimensions { 11.81, 15.75, SizeMeasureUnit::inch })
                                << DrillType::Round << FullOrPartialDrillType::Partial
                                << "11.81 × 15.75 in · Round · Partial Drill";
    }
    void joinsThePartsThatAreThere()
    {
        QFETCH(std::optional<QString>, artist);
        QFETCH(std::optional<PictureDimensions>, size);
        QFETCH(DrillType, drills);
        QFETCH(FullOrPartialDrillType, coverage);
        QFETCH(QString, subtitle);
        // The kit is never stored: the subtitle is worked out from the kit and the translations
        // alone.
        Project kit = Project::createEmptyProject(ProjectStatusTypes::started);
        kit.edit().artistName = artist;
        kit.edit().dimensions = size;
        kit.edit().drillType = drills;
        kit.edit().fullOrPartialDrillType = coverage;
        QCOMPARE(inspectorSubtitle(AppLocalizations::of(screen_->window()), kit), subtitle);
    }

private:
    std::unique_ptr<test::ScreenFixture> screen_;
};

MOSALO_TEST(InspectorSubtitleTest)

namespace {

// The kits of the pictures: "a" with everything the tabs show, "b" bare with the timer on it,
// "w" a wishlist item.
QList<Project> sceneKits()
{
    QList<Project> kits = inspectorKits();
    // A reference into the list, so the edits below change the kit that is returned. It relies on
    // inspectorKits() listing "a" first.
    Project &a = kits[0];
    // Counts back from the date of now(), 2 March 2026, so at(1, 19) is 1 March at 19:00 and the
    // pictures show the same dates on every run.
    const auto at = [](int daysAgo, int hour, int minute = 0) {
        return QDateTime(now().date().addDays(-daysAgo), QTime(hour, minute));
    };
    a.edit().notes = QStringLiteral("Bought at the spring fair. Two bags of 310 were short.");
    a.edit().rating = 4;
    a.edit().cost = 34.5;
    a.edit().obtainedFrom = QStringLiteral("Sparkle Shop");
    a.edit().obtainedFromUrl = QStringLiteral("example.com/ocean-breeze");
    a.edit().dateOrdered = at(40, 12);
    a.edit().dateReceived = at(30, 12);
    a.edit().dateStarted = at(12, 12);
    // Replaces the single hour of inspectorKits() and does not add to it. The last session spans
    // 100 minutes, from 19:00 to 20:40, but has a duration of 85 minutes of its own; the other
    // three leave that field unset.
    a.edit().workLogRecords = { { QStringLiteral("s1"), at(6, 18), at(6, 19, 30), std::nullopt },
        { QStringLiteral("s2"), at(4, 20), at(4, 21), std::nullopt },
        { QStringLiteral("s3"), at(2, 9), at(2, 11, 15), std::nullopt },
        { QStringLiteral("s4"), at(1, 19), at(1, 20, 40), 85min } };
    a.edit().progressImages = {
        { QStringLiteral("https://photos.example.org/p1.jpg"), QStringLiteral("Rows"), {} },
        { QStringLiteral("https://photos.example.org/p2.jpg"), QStringLiteral("Sky"), {} },
        { QStringLiteral("https://photos.example.org/p3.jpg"), QStringLiteral("Waves"), {} }
    };
    return kits;
}

// The four tabs of a full kit, a kit whose timer runs and a wishlist item.
void inspectorScene(test::ScreenshotScene &scene)
{
    auto clock = std::make_shared<ManualClock>(now());
    setAppClock(clock);
    DesktopProjectInspector::setLastTab(Tab::overview);
    test::LibraryAccount account(sceneKits());
    test::InspectorStandIns standIns;
    EditRecordingFlow flow;
    new SnackBarHost(scene.screen().window());
    // The QTRY macros belong to test functions, so the wait is written out here. If the lists are
    // not published within ten seconds the scene ends without saving a picture.
    if (!QTest::qWaitFor(
            [&account] { return account.scope->projects().hasPublishedBothLists(); }, 10000))
        return;
    scene.screen().window()->resize(820, 760);
    // Fills the window with an inspector for the kit and returns it once the pictures have had
    // time to load. The caller deletes it. The id must exist, as the lookup is not checked.
    const auto make = [&](const QString &id) {
        auto *inspector
            = new DesktopProjectInspector(test::inspectorServices(account, standIns, &flow),
                *account.scope->projects().projectByDocumentId(id),
                {},
                scene.screen().window());
        inspector->setGeometry(scene.screen().window()->rect());
        inspector->show();
        QTest::qWait(400); // covers and photos decode off the UI thread
        return inspector;
    };
    DesktopProjectInspector *inspector = make(QStringLiteral("a"));
    scene.save(inspector, QStringLiteral("inspector_overview"));
    const QList<QPair<Tab, QString>> tabs { { Tab::photos, QStringLiteral("inspector_photos") },
        { Tab::colors, QStringLiteral("inspector_colors") },
        { Tab::time, QStringLiteral("inspector_time") } };
    for (const auto &[tab, shot] : tabs) {
        inspector->showTab(tab);
        // Each tab builds its body when it is shown, so its images need their own time to load
        // before the picture is taken.
        QTest::qWait(400);
        scene.save(inspector, shot);
    }
    delete inspector;

    RunningTimerRunning running;
    running.projectId = QStringLiteral("b");
    // 42 minutes and 17 seconds are 2537 seconds, so the timer began at 9:17:43 and the button
    // reads 0:42:17. The manual clock stands still, so the waiting does not change it.
    running.startedAt = now().addSecs(-(42 * 60 + 17));
    account.timer->restoreTimer(running);
    // The loop above has moved through the other tabs. Setting the remembered one back makes sure
    // that "b" is pictured on its overview.
    DesktopProjectInspector::setLastTab(Tab::overview);
    inspector = make(QStringLiteral("b"));
    scene.save(inspector, QStringLiteral("inspector_timer_running"));
    delete inspector;

    inspector = make(QStringLiteral("w"));
    scene.save(inspector, QStringLiteral("inspector_wishlist"));
    delete inspector;
    // The remembered tab is static, so it is put back for whatever runs after this scene.
    DesktopProjectInspector::setLastTab(Tab::overview);
}

} // namespace

MOSALO_SCREENSHOT_SCENE(DesktopProjectInspector, inspectorScene)

#include "desktop_project_inspector_test.moc"
