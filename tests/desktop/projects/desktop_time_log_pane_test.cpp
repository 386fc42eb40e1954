// A kit's work log in the inspector's time tab: sections and rows from the kit's stored sessions,
// the mode switch, and adding, editing and deleting through the work log model into the
// repository over a real synchronised database.
#include "blocs/list_roles.h"
#include "blocs/time_tracking_bloc.h"
#include "desktop/projects/panes/desktop_time_log_pane.h"
#include "desktop/timer/timer_screen.h"
#include "support/screenshots.h"
#include "support/test_registry.h"
#include "utils/second_tick.h"
#include "widgets/elapsed_time.h"
#include "widgets/route.h"
#include "widgets/time_entry/session_editor.h"
#include "widgets/time_entry/time_entry_format.h"
#include "widgets/weekly_hours_chart.h"

#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

using namespace mosalo;
using namespace std::chrono_literals;
using test::timerDay;

namespace {

// The kit that storeSessions() writes to. The account also has a kit "other", which the tests
// leave without sessions.
const QString kLoggedKit = QStringLiteral("kit");

// Local time in 2026, the year of the timer's day, so that the dates here and the clock of the
// tests agree.
QDateTime on(int month, int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2026, month, day), QTime(hour, minute));
}

// Three sessions: one in February, one yesterday (Sunday) with a 15-minute pause, one this
// morning (the timer's day is Monday 2 March 2026, 10:00). Written in one row, as a download
// would bring them, and followed until the repository shows them.
void storeSessions(test::TimerTestAccount &account)
{
    // Works on a copy of the kit; the repository sees the sessions only through the database. The
    // kit must already exist, as the result is used without a check.
    Project kit = *account.repository->projectByDocumentId(kLoggedKit);
    // The third value is the active time. Sunday's 18:00 to 20:00 is 120 minutes, less 15 of pause
    // gives 105; without a value the whole span counts, as with today's 90 minutes.
    kit.edit().workLogRecords = {
        { QStringLiteral("feb"), on(2, 20, 14), on(2, 20, 15), std::nullopt },
        { QStringLiteral("sunday"), on(3, 1, 18), on(3, 1, 20), 105min },
        { QStringLiteral("today"), on(3, 2, 8), on(3, 2, 9, 30), std::nullopt },
    };
    const SqlStatement replace = insertProjectStatement(kLoggedKit, kit);
    test::awaitTask(account.database.database()->execute(replace.sql, replace.params));
    // The write reaches the repository with a delay. Without this wait a pane could be built on a
    // kit that has no sessions yet, so a timeout ends the run instead of leading to confusing
    // failures later.
    if (!QTest::qWaitFor([&account] { return account.logOf(kLoggedKit).size() == 3; }))
        qFatal("The repository did not show the stored sessions");
}

// A pointer move over the list without a button held, as the window system sends it.
void hover(QWidget *viewport, const QPoint &pos)
{
    // The position is in the viewport's coordinates, the same as those of rowButtonRect().
    // sendEvent() delivers at once, so the list has handled the move when this returns.
    QMouseEvent move(QEvent::MouseMove,
        pos,
        viewport->mapToGlobal(pos),
        Qt::NoButton,
        Qt::NoButton,
        Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
}

} // namespace

// Every test starts from a new account and opens its own pane. Changes are checked at both ends,
// in the rows the list shows and in the log as stored, because the two can be up to date at
// different moments.
class DesktopTimeLogPaneTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        screen_ = std::make_unique<test::TimerScreen>();
        tick_ = std::make_unique<SecondTick>();
        // The timer has to exist before openPane(), which passes it to the pane by reference.
        screen_->account->makeTimer();
    }
    void cleanup()
    {
        // The pane goes first because it was built on the tick, the timer and the repository,
        // which are destroyed next. If a test failed before opening one, pane_ is null and delete
        // does nothing.
        delete pane_;
        tick_.reset();
        screen_.reset();
    }

    void showsTheSessionsBySectionWithTheirTimes()
    {
        storeSessions(*screen_->account);
        openPane(kLoggedKit);
        // The expected clock times go through the same formatter as the pane's, so the test does
        // not depend on how the locale writes them.
        const TimeEntryFormat format = TimeEntryFormat::of(pane_);
        const auto span = [&format](const QDateTime &start, const QDateTime &end) {
            return format.clock(start) + QStringLiteral(" - ") + format.clock(end);
        };

        // Five rows: the February heading, its session, the March heading and its two sessions.
        // March adds up 1 h 45 and 1 h 30 to 3 h 15, which shows that the pause is left out of the
        // heading's sum.
        QCOMPARE(rowTexts(),
            QStringList({ QStringLiteral("February, 2026 | (1 Hour)"),
                QStringLiteral("20 Feb, ") + span(on(2, 20, 14), on(2, 20, 15)) + " | 1 Hour",
                QStringLiteral("March, 2026 | (3 Hours 15 Minutes)"),
                QStringLiteral("01 Mar, ") + span(on(3, 1, 18), on(3, 1, 20))
                    + " | 1 Hour 45 Minutes | 15m paused",
                QStringLiteral("02 Mar, ") + span(on(3, 2, 8), on(3, 2, 9, 30))
                    + " | 1 Hour 30 Minutes" }));
        QCOMPARE(label("timeLogTotalLabel")->text(), QStringLiteral("total time"));
        // All three sessions: 60 + 105 + 90 = 255 minutes.
        QCOMPARE(pane_->findChild<LiveLoggedTime *>()->text(), QStringLiteral("4h 15m"));
        QVERIFY(!label("timeLogEmpty")->isVisibleTo(pane_));

        // The chart: the last seven days, today last; February is outside it.
        const WeeklyHoursChart *chart = pane_->findChild<WeeklyHoursChart *>();
        // Seven days ending on 2 March begin on 24 February, so the session of the 20th falls
        // outside. Index 5 is Sunday with 105 minutes and the last is Monday with 90, which makes
        // the 195 minutes of the chart's total.
        QCOMPARE(chart->data().days.size(), qsizetype(7));
        QCOMPARE(chart->data().days.last().label, QStringLiteral("Mon"));
        QVERIFY(chart->data().days.last().isToday);
        QCOMPARE(chart->data().days.last().duration, 90min);
        QCOMPARE(chart->data().days.at(5).duration, 105min);
        QCOMPARE(label("weeklyChartTotal")->text(), QStringLiteral("3 Hours 15 Minutes"));

        // By day, each day its own section.
        QTest::mouseClick(button("timeLogDaily"), Qt::LeftButton);
        QVERIFY(button("timeLogDaily")->isChecked());
        QVERIFY(!button("timeLogMonthly")->isChecked());
        // By day there are three headings for three sessions, six rows in all. The heading now
        // carries the date, so the session's title is just its span.
        QCOMPARE(rowTexts().first(), QStringLiteral("February 20, Friday | (1 Hour)"));
        QCOMPARE(rowTexts().at(1), span(on(2, 20, 14), on(2, 20, 15)) + " | 1 Hour");
        QCOMPARE(rowTexts().size(), 6);
        QVERIFY(screen_->account->analytics.sink->calls.contains(
            QStringLiteral("time_track_switch_mode(mode=daily view)")));
    }

    void followsTheLanguageAndKeepsTheLogsOwnTextsEnglish()
    {
        storeSessions(*screen_->account);
        openPane(kLoggedKit);
        pane_->setGeometry(0, 0, 520, 700); // as wide as the inspector's time tab
        // The English texts must fit on one line at this width first; otherwise the move to a
        // second line further down would prove nothing.
        QTRY_COMPARE(controlsLine(), 0);

        screen_->screen->setLanguage(QStringLiteral("de"));

        QTRY_COMPARE(label("timeLogTotalLabel")->text(), QStringLiteral("gesamtzeit"));
        QCOMPARE(button("timeLogAdd")->text(), QStringLiteral("Vergangene Zeit hinzufügen"));
        QCOMPARE(label("weeklyChartTitle")->text(), QStringLiteral("Letzte 7 Tage"));
        // Row 3 is Sunday's session, the one with a pause. The word for the pause is translated,
        // while the headings and durations stay English.
        QVERIFY2(rowText(3).endsWith(QStringLiteral(" | 15m pausiert")), qPrintable(rowText(3)));
        QCOMPARE(rowText(0), QStringLiteral("February, 2026 | (1 Hour)"));
        QCOMPARE(label("weeklyChartTotal")->text(), QStringLiteral("3 Hours 15 Minutes"));
        // The longer texts do not fit beside the total any more: the switch and the button move
        // to a line of their own rather than being cut.
        QTRY_COMPARE(controlsLine(), 1);
        // Being at least as wide as its size hint means the button shows its whole German text.
        QTRY_VERIFY(button("timeLogAdd")->width() >= button("timeLogAdd")->sizeHint().width());
    }

    void aKitWithoutSessionsSaysSo()
    {
        openPane(QStringLiteral("other"));
        QVERIFY(label("timeLogEmpty")->isVisibleTo(pane_));
        QCOMPARE(label("timeLogEmpty")->text(), QStringLiteral("No time logged yet"));
        QVERIFY(!list()->isVisibleTo(pane_));
        // With nothing logged the chart's total is blank, while the total at the top still reads
        // 0m.
        QCOMPARE(label("weeklyChartTotal")->text(), QString());
        QCOMPARE(pane_->findChild<LiveLoggedTime *>()->text(), QStringLiteral("0m"));
    }

    void addingStoresANewSessionAndShowsIt()
    {
        // storeSessions() is not called, so the kit starts with an empty log.
        openPane(kLoggedKit);
        QCOMPARE(button("timeLogAdd")->text(), QStringLiteral("Add Past Time"));

        QTest::mouseClick(button("timeLogAdd"), Qt::LeftButton);
        QCOMPARE(screen_->screen->screenViews().last(), QStringLiteral("Add Past Time"));
        QCOMPARE(dialogButton("hoursDialogSave")->text(), QStringLiteral("Add"));
        // Saved without touching the editor, so what is stored is the dialog's own suggestion.
        QTest::mouseClick(dialogButton("hoursDialogSave"), Qt::LeftButton);

        // The hour ending now (10:00), stored under a new ten-letter id and shown.
        QTRY_COMPARE(list()->model()->rowCount(), 2);
        QVERIFY(list()->isVisibleTo(pane_));
        // The list and the stored log are waited for separately, since the new row may show before
        // the write has finished.
        QTRY_COMPARE(screen_->account->storedLogOf(kLoggedKit).size(), qsizetype(1));
        const QList<WorkLogRecord> stored = screen_->account->storedLogOf(kLoggedKit);
        QCOMPARE(stored.first().recordId.toString().size(), qsizetype(10));
        QCOMPARE(QDateTime(stored.first().timeStarted), timerDay(9, 0));
        QCOMPARE(QDateTime(stored.first().timeEnded), timerDay(10, 0));
        // The suggestion has no breaks, so no active time is stored and the span itself is the
        // duration.
        QVERIFY(!stored.first().activeDuration);
        QVERIFY(screen_->account->analytics.sink->calls.contains(
            QStringLiteral("time_track_add_hours_tapped(page=view hours)")));
    }

    void editingChangesTheSessionInPlace()
    {
        storeSessions(*screen_->account);
        openPane(kLoggedKit);
        // Rows count the headings too: 0 is February, 1 its session, 2 March, 3 Sunday and 4
        // today.
        const int todayRow = 4;
        clickRowButton(todayRow, DesktopTimeLogPane::RowButton::edit);
        QCOMPARE(screen_->screen->screenViews().last(), QStringLiteral("Edit Time Entry"));
        auto *editor = screen_->screen->window()->findChild<SessionEditor *>();
        QVERIFY(editor);
        // The editor must open on the session that was clicked, here 8:00 to 9:30 without breaks.
        QCOMPARE(editor->draft(), TimeEntryDraft(on(3, 2, 8), on(3, 2, 9, 30)));
        QCOMPARE(dialogButton("hoursDialogSave")->text(), QStringLiteral("Save"));

        // Half an hour longer, with ten minutes of breaks.
        Q_EMIT editor->draftChanged(TimeEntryDraft(on(3, 2, 8), on(3, 2, 10), 10min));
        QTest::mouseClick(dialogButton("hoursDialogSave"), Qt::LeftButton);

        // section() drops the title, so only the duration and the pause are compared.
        QTRY_COMPARE(rowText(todayRow).section(QStringLiteral(" | "), 1),
            QStringLiteral("1 Hour 50 Minutes | 10m paused"));
        const QString edited
            = (WorkLogRecord { QStringLiteral("today"), on(3, 2, 8), on(3, 2, 10), 110min })
                  .toString();
        // Comparing whole records as text shows that the id is still "today", and last() that the
        // session kept its place.
        QTRY_COMPARE(screen_->account->storedLogOf(kLoggedKit).last().toString(), edited);
        // Still three sessions: the edit replaced the record and did not add another.
        QCOMPARE(screen_->account->storedLogOf(kLoggedKit).size(), qsizetype(3));
        QVERIFY(screen_->account->analytics.sink->calls.contains(
            QStringLiteral("time_track_edit_log()")));
    }

    void deletingAsksFirst()
    {
        storeSessions(*screen_->account);
        openPane(kLoggedKit);
        // Sunday's row, counting the two headings and the February session above it.
        const int sundayRow = 3;
        QWidget *window = screen_->screen->window();

        clickRowButton(sundayRow, DesktopTimeLogPane::RowButton::remove);
        auto *title = window->findChild<QLabel *>(QStringLiteral("deleteLogTitle"));
        QVERIFY(title);
        QCOMPARE(title->text(), QStringLiteral("Are you sure you want to delete this log record?"));
        QTest::mouseClick(dialogButton("deleteLogCancel"), Qt::LeftButton);
        // The dialog must be gone before the next click, because clickRowButton() expects exactly
        // one overlay afterwards.
        QTRY_COMPARE(screen_->screen->navigator().overlayCount(), 0);
        QCOMPARE(screen_->account->storedLogOf(kLoggedKit).size(), qsizetype(3));
        QCOMPARE(list()->model()->rowCount(), 5);

        clickRowButton(sundayRow, DesktopTimeLogPane::RowButton::remove);
        QTest::mouseClick(dialogButton("deleteLogYes"), Qt::LeftButton);

        // Only Sunday's row goes. The March heading stays for today's session, and its sum falls
        // from 3 h 15 to 1 h 30.
        QTRY_COMPARE(list()->model()->rowCount(), 4);
        QVERIFY(!rowTexts().join('\n').contains(QStringLiteral("01 Mar")));
        QCOMPARE(rowTexts().at(2), QStringLiteral("March, 2026 | (1 Hour 30 Minutes)"));
        // A function and not a list, so that each retry reads the stored log again.
        const auto storedIds = [this] {
            QStringList ids;
            for (const WorkLogRecord &record : screen_->account->storedLogOf(kLoggedKit))
                ids << record.recordId;
            return ids;
        };
        QTRY_COMPARE(storedIds(), QStringList({ "feb", "today" }));
        // Logged when asked, answered or not.
        QCOMPARE(screen_->account->analytics.sink->calls.count(
                     QStringLiteral("time_track_delete_log()")),
            2);
    }

    void rowButtonsTakeClicksOnlyUnderThePointer()
    {
        storeSessions(*screen_->account);
        openPane(kLoggedKit);
        // The box is known without the pointer being there, so the test can aim at a button that
        // is not shown.
        const QRect edit = pane_->rowButtonRect(4, DesktopTimeLogPane::RowButton::edit);
        QVERIFY(!edit.isEmpty());
        QVERIFY(pane_->rowButtonRect(0, DesktopTimeLogPane::RowButton::edit).isEmpty()); // heading

        // The pointer is over another row: the button there is not shown.
        hover(list()->viewport(),
            pane_->rowButtonRect(1, DesktopTimeLogPane::RowButton::edit).center());
        // No hover() to row 4 comes first, so row 1 is still the one under the pointer and the
        // click must not open the editor.
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, edit.center());
        QCOMPARE(screen_->screen->navigator().overlayCount(), 0);

        // After the pointer has left the list, no row is under it and the same spot must stay
        // without effect.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(list(), &leave);
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, edit.center());
        QCOMPARE(screen_->screen->navigator().overlayCount(), 0);
    }

private:
    // QVERIFY leaves only this helper, so for an unknown kit pane_ stays null and the test itself
    // runs on.
    void openPane(const QString &kitId)
    {
        const std::optional<Project> kit = screen_->account->repository->projectByDocumentId(kitId);
        QVERIFY(kit);
        QWidget *window = screen_->screen->window();
        pane_ = new DesktopTimeLogPane(*kit,
            *screen_->account->repository,
            *screen_->account->analytics.manager,
            *screen_->account->timer,
            *tick_,
            window);
        pane_->setGeometry(window->rect());
        pane_->show();
        // Lets the pane finish its layout, so that the button boxes and label positions the tests
        // ask for are the real ones.
        QCoreApplication::processEvents();
    }

    // The row buttons react only in the row under the pointer, so the move has to come before the
    // click. No other overlay may be open, as exactly one is expected at the end.
    void clickRowButton(int row, DesktopTimeLogPane::RowButton which)
    {
        const QRect box = pane_->rowButtonRect(row, which);
        QVERIFY(!box.isEmpty());
        hover(list()->viewport(), box.center());
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, box.center());
        QCOMPARE(screen_->screen->navigator().overlayCount(), 1);
    }

    // 0 while the mode switch stands on the line of the total, 1 when it stands below it.
    [[nodiscard]] int controlsLine() const
    {
        // Both positions are taken in the pane's coordinates, since the two widgets may have
        // different parents. With the label at 20 and 16 high, a button at 24 counts as the same
        // line and one at 50 as the line below.
        const int total = label("timeLogTotalLabel")->mapTo(pane_, QPoint()).y();
        const int add = button("timeLogAdd")->mapTo(pane_, QPoint()).y();
        return add > total + label("timeLogTotalLabel")->height() ? 1 : 0;
    }

    // A row as "<title> | <trailing>[ | <paused>]".
    [[nodiscard]] QString rowText(int row) const
    {
        const QModelIndex index = list()->model()->index(row, 0);
        QString text = index.data(ListRole::title).toString() + QStringLiteral(" | ")
            + index.data(ListRole::trailing).toString();
        // The pause is added only where there is one, so headings and unbroken sessions have two
        // parts and not three.
        const QString paused = index.data(ListRole::subtitle).toString();
        if (!paused.isEmpty())
            text += QStringLiteral(" | ") + paused;
        return text;
    }
    [[nodiscard]] QStringList rowTexts() const
    {
        QStringList texts;
        for (int row = 0; row < list()->model()->rowCount(); ++row)
            texts << rowText(row);
        return texts;
    }

    [[nodiscard]] QListView *list() const
    {
        return pane_->findChild<QListView *>(QStringLiteral("timeLogSessions"));
    }
    [[nodiscard]] QLabel *label(const char *name) const
    {
        return pane_->findChild<QLabel *>(QLatin1String(name));
    }
    [[nodiscard]] QPushButton *button(const char *name) const
    {
        return pane_->findChild<QPushButton *>(QLatin1String(name));
    }
    // Dialogs open over the window and not inside the pane, so the search starts at the window.
    // The warning names the button before a caller trips over the null.
    [[nodiscard]] QPushButton *dialogButton(const char *name) const
    {
        auto *found = screen_->screen->window()->findChild<QPushButton *>(QLatin1String(name));
        if (!found)
            qWarning("No button %s", name);
        return found;
    }

    std::unique_ptr<test::TimerScreen> screen_;
    std::unique_ptr<SecondTick> tick_;
    // Owned by the window as its parent, but deleted earlier by cleanup(). The QPointer turns null
    // if the window should delete the pane first.
    QPointer<DesktopTimeLogPane> pane_;
};

MOSALO_TEST(DesktopTimeLogPaneTest)

namespace {

// Each picture gets an account and a tick of its own, so the sessions stored for one kit cannot
// show in the other picture.
void showPane(test::ScreenshotScene &scene, const QString &kitId, const QString &shot)
{
    test::TimerTestAccount account;
    SecondTick tick;
    // The other kit is left empty on purpose, for the picture of the pane without sessions.
    if (kitId == kLoggedKit)
        storeSessions(account);
    RunningTimerCubit &timer = account.makeTimer();
    QWidget *window = scene.screen().window();
    auto *pane = new DesktopTimeLogPane(*account.repository->projectByDocumentId(kitId),
        *account.repository,
        *account.analytics.manager,
        timer,
        tick,
        window);
    // As wide as the inspector's time tab.
    pane->setGeometry(0, 0, 520, window->height());
    pane->show();
    // The layout has to be done before rowButtonRect() is asked below, or the pointer would be put
    // in the wrong place.
    QCoreApplication::processEvents();
    if (kitId == kLoggedKit) {
        // The pointer over this morning's session shows its buttons.
        auto *list = pane->findChild<QListView *>(QStringLiteral("timeLogSessions"));
        // Row 4 is today's session, counting the two month headings.
        hover(
            list->viewport(), pane->rowButtonRect(4, DesktopTimeLogPane::RowButton::edit).center());
    }
    scene.save(pane, shot);
    // Deleted by hand, because the window outlives this function while the account, timer and tick
    // the pane refers to do not. It also clears the window for the next picture.
    delete pane;
}

} // namespace

MOSALO_SCREENSHOT_SCENE(DesktopTimeLogPane, [](test::ScreenshotScene &scene) {
    // Both pictures are taken in the same window, one after the other.
    showPane(scene, kLoggedKit, QStringLiteral("time_log_pane"));
    showPane(scene, QStringLiteral("other"), QStringLiteral("time_log_pane_empty"));
})

#include "desktop_time_log_pane_test.moc"
