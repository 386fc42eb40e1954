// The desktop's stop and discard flows of the running timer: the one-minute and six-hour
// thresholds, the hours dialog for a long stretch, the messages with their Undo and View, the
// discard question.
#include "desktop/timer/timer_screen.h"
#include "support/screenshots.h"
#include "support/test_registry.h"
#include "widgets/time_entry/session_editor.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace mosalo;
using namespace std::chrono_literals;
using test::timerDay;

namespace {

// The key under which the timer runs and the log is stored. The messages show the project's name
// instead, Ocean.
const QString kTimedKit = QStringLiteral("kit");

// Runs `task` and notes when it has completed.
QCoro::Task<> noteDone(QCoro::Task<> task, bool *done)
{
    // The task is already under way when it is handed in; this only waits for its end. `done` has
    // to outlive that wait.
    co_await std::move(task);
    *done = true;
}

} // namespace

class DesktopTimerActionsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        screen_ = std::make_unique<test::TimerScreen>();
        // The account owns the timer, and the screen owns the account. The tests only borrow the
        // pointer, so cleanup() clears it before the screen goes.
        timer_ = &screen_->account->makeTimer();
    }
    void cleanup()
    {
        timer_ = nullptr;
        screen_.reset();
    }

    // The timer starts at 10:00, pauses at 10:30, resumes at 10:40 and stops at 11:00. That is 30
    // and 20 minutes of work, so the message says 50m and leaves out the pause.
    void stoppingSavesTheSittingWithUndoAndView()
    {
        timer_->startTimer(kTimedKit);
        setClock(10, 30);
        test::awaitTask(timer_->pauseTimer());
        // A pause already writes the sitting to the log. Undo has to bring back exactly this text,
        // not an empty log.
        const QString pausedLog = test::textsOf(screen_->account->storedLogOf(kTimedKit));
        setClock(10, 40);
        timer_->resumeTimer();
        // Taken after the resume and before the clock moves on, this is the running state that
        // Undo must restore.
        const RunningTimerState before = timer_->state();
        setClock(11, 0);

        test::awaitTask(stopDesktopTimer(screen_->screen->window(), screen_->services()));

        QCOMPARE(screen_->message(), QStringLiteral("Added 50m to Ocean"));
        QVERIFY(isIdle(timer_->state()));
        // Shows that the stop did change the log; without this, the comparison after Undo could
        // pass with nothing undone.
        QVERIFY(test::textsOf(screen_->account->storedLogOf(kTimedKit)) != pausedLog);

        // Undo: the timer runs from its old start and the log is as it was at the last pause.
        screen_->press("snackBarAction");
        QTRY_COMPARE(toString(timer_->state()), toString(before));
        QTRY_COMPARE(test::textsOf(screen_->account->storedLogOf(kTimedKit)), pausedLog);

        // Undo left the timer running, so it can be stopped again to get a new message, this time
        // to try View.
        test::awaitTask(stopDesktopTimer(screen_->screen->window(), screen_->services()));
        screen_->press("snackBarInlineAction");
        QCOMPARE(screen_->opened, QStringList { kTimedKit });

        test::awaitTask(stopDesktopTimer(screen_->screen->window(), screen_->services()));
        QCOMPARE(screen_->message(), QString()); // idle: nothing to stop
    }

    // Work of 30 s before the pause and 29 s after it makes 59 s, although 69 s have passed since
    // the start. The limit is therefore on time worked, not on time elapsed.
    void stoppingUnderAMinuteDropsTheSittingWithUndo()
    {
        timer_->startTimer(kTimedKit);
        setClock(10, 0, 30);
        test::awaitTask(timer_->pauseTimer());
        const QString pausedLog = test::textsOf(screen_->account->storedLogOf(kTimedKit));
        // The pause has stored the first 30 s, so the stop below has something to take out of the
        // log.
        QVERIFY(!pausedLog.isEmpty());
        setClock(10, 0, 40);
        timer_->resumeTimer();
        const RunningTimerState before = timer_->state();
        setClock(10, 1, 9); // 59 s of work

        test::awaitTask(stopDesktopTimer(screen_->screen->window(), screen_->services()));

        QCOMPARE(screen_->message(), QStringLiteral("Under a minute, so not logged"));
        QVERIFY(isIdle(timer_->state()));
        // Dropping the sitting also removes what the pause had stored, and Undo puts it back
        // further down.
        QVERIFY(screen_->account->storedLogOf(kTimedKit).isEmpty());
        // Nothing was logged, so there is nothing to view. The button still exists and is only
        // hidden.
        QVERIFY(!screen_->snackBars->findChild<QPushButton *>("snackBarInlineAction")->isVisible());
        screen_->press("snackBarAction");
        QTRY_COMPARE(toString(timer_->state()), toString(before));
        QTRY_COMPARE(test::textsOf(screen_->account->storedLogOf(kTimedKit)), pausedLog);
    }

    // The other side of the limit: 59 s is dropped, 60 s is logged.
    void exactlyAMinuteIsSaved()
    {
        timer_->startTimer(kTimedKit);
        setClock(10, 1);
        test::awaitTask(stopDesktopTimer(screen_->screen->window(), screen_->services()));
        QCOMPARE(screen_->message(), QStringLiteral("Added 1m to Ocean"));
    }

    void aLongRunningStretchIsAskedAbout_data()
    {
        // The values in the rows are cast to qint64 because Qt Test requires a row's data to have
        // exactly the type of its column.
        QTest::addColumn<qint64>("workedMs");
        QTest::addColumn<bool>("paused");
        QTest::addColumn<bool>("asked");
        // The limit itself does not lead to a question: 21,600,000 ms is saved straight away,
        // 21,601,000 ms is asked about. A paused timer is not asked about even after 8 hours.
        QTest::newRow("running exactly 6 h") << qint64(6 * 3'600'000) << false << false;
        QTest::newRow("running 6 h and 1 s") << qint64(6 * 3'600'000 + 1000) << false << true;
        QTest::newRow("paused after 8 h") << qint64(8 * 3'600'000) << true << false;
    }

    void aLongRunningStretchIsAskedAbout()
    {
        QFETCH(qint64, workedMs);
        QFETCH(bool, paused);
        QFETCH(bool, asked);
        timer_->startTimer(kTimedKit);
        screen_->account->clock->advanceMs(workedMs);
        if (paused) {
            test::awaitTask(timer_->pauseTimer());
            // An hour passes in the pause. The message must still say 8h 00m, not 9h 00m.
            screen_->account->clock->advanceMs(3'600'000);
        }
        const RunningTimerState before = timer_->state();
        std::optional<LongSittingQuestion> question;
        // Stands in for the dialog: it records the question and returns a default answer, which
        // leaves the timer running. Inside the lambda `asked` is the question, not the column of
        // the same name.
        auto keepRunning
            = [&question](QWidget *, LongSittingQuestion asked) -> QCoro::Task<LongSittingAnswer> {
            question = asked;
            co_return LongSittingAnswer {};
        };

        test::awaitTask(
            stopDesktopTimer(screen_->screen->window(), screen_->services(keepRunning)));

        // An empty `question` means that the stop went through without asking.
        QCOMPARE(question.has_value(), asked);
        if (asked) {
            // These rows had no pause, so the whole time worked is still unsaved, and the question
            // covers 10:00 up to the current time.
            QCOMPARE(question->unsaved, std::chrono::milliseconds(workedMs));
            QCOMPARE(question->start, timerDay(10, 0));
            QCOMPARE(question->end, screen_->account->clock->now());
            QCOMPARE(toString(timer_->state()), toString(before)); // kept running
            QCOMPARE(screen_->message(), QString());
        } else {
            QVERIFY(isIdle(timer_->state()));
            // Of the rows that are not asked about, the paused one worked 8 hours and the other
            // exactly 6.
            QCOMPARE(screen_->message(),
                QStringLiteral("Added %1 to Ocean").arg(paused ? "8h 00m" : "6h 00m"));
        }
    }

    void theHoursDialogAsksAboutALongStretch_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("message");
        QTest::newRow("Keep Running") << "keep" << QString();
        QTest::newRow("Save with an earlier end") << "save"
                                                  << "Added 5h 00m to Ocean";
        QTest::newRow("Discard") << "discard"
                                 << "Timer discarded";
    }

    // The same question, but through the real dialog, since no replacement is passed to
    // services(). Each row gives one of the three answers and checks the message, the timer and
    // the log.
    void theHoursDialogAsksAboutALongStretch()
    {
        QFETCH(QString, answer);
        QFETCH(QString, message);
        timer_->startTimer(kTimedKit);
        // One second past six hours, the smallest step in these tests that brings up the question.
        setClock(16, 0, 1);
        const RunningTimerState before = timer_->state();
        bool done = false;
        // The stop cannot be awaited here, because it ends only once the dialog is answered below.
        // It has run as far as the open dialog by the time this statement is over. `done` and
        // `stopping` live until the end of the test.
        auto stopping
            = noteDone(stopDesktopTimer(screen_->screen->window(), screen_->services()), &done);

        QWidget *window = screen_->screen->window();
        QCOMPARE(window->findChild<QLabel *>(QStringLiteral("hoursDialogTitle"))->text(),
            QStringLiteral("Save this session?"));
        // The text drops the odd second and says 6h 00m, while the draft checked below keeps it.
        QCOMPARE(window->findChild<QLabel *>(QStringLiteral("hoursDialogMessage"))->text(),
            QStringLiteral("The timer ran for 6h 00m. If you forgot to stop it, change when you "
                           "finished."));
        auto *editor = window->findChild<SessionEditor *>();
        QVERIFY(editor);
        QCOMPARE(editor->draft(), TimeEntryDraft(timerDay(10, 0), timerDay(16, 0, 1)));
        QCOMPARE(window->findChild<QPushButton *>(QStringLiteral("hoursDialogCancel"))->text(),
            QStringLiteral("Keep Running"));
        // Asking does not stop the timer; it goes on running until an answer ends it.
        QVERIFY(std::holds_alternative<RunningTimerRunning>(timer_->state()));

        if (answer == QLatin1String("keep")) {
            QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("hoursDialogCancel")),
                Qt::LeftButton);
        } else if (answer == QLatin1String("save")) {
            // Moves the end back to 15:00, as a user would in the editor. 10:00 to 15:00 gives the
            // 5h 00m in the message.
            Q_EMIT editor->draftChanged(TimeEntryDraft(timerDay(10, 0), timerDay(15, 0)));
            QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("hoursDialogSave")),
                Qt::LeftButton);
        } else {
            QTest::mouseClick(
                window->findChild<QPushButton *>(QStringLiteral("hoursDialogDiscard")),
                Qt::LeftButton);
        }

        QTRY_VERIFY(done);
        QCOMPARE(screen_->screen->navigator().overlayCount(), 0);
        QCOMPARE(screen_->message(), message);
        // Read after the task has finished, so the log holds whatever the answer wrote.
        const QList<WorkLogRecord> log = screen_->account->storedLogOf(kTimedKit);
        if (answer == QLatin1String("keep")) {
            QCOMPARE(toString(timer_->state()), toString(before));
        } else if (answer == QLatin1String("save")) {
            QVERIFY(isIdle(timer_->state()));
            QCOMPARE(log.size(), qsizetype(1));
            // The record's id is made when it is saved, so it is copied from the result; the
            // comparison then covers the start, the end and the empty last field.
            QCOMPARE(log.first().toString(),
                (WorkLogRecord { log.first().recordId, timerDay(10, 0), timerDay(15, 0), {} })
                    .toString());
        } else {
            QVERIFY(isIdle(timer_->state()));
            QVERIFY(log.isEmpty());
        }
    }

    // Answers the question without a dialog, to check how the stop treats the answer itself. The
    // timer ran for ten hours, yet only 10:00 to 12:00 is logged, so the end comes from the answer
    // and not from the clock.
    void savingTheLongSittingWithAnEarlierEnd()
    {
        timer_->startTimer(kTimedKit);
        setClock(20, 0);
        auto endAtNoon
            = [](QWidget *, LongSittingQuestion asked) -> QCoro::Task<LongSittingAnswer> {
            // The start is passed back as it was asked and only the end is changed.
            co_return LongSittingAnswer {
                LongSittingAnswer::Kind::save, asked.start, timerDay(12, 0)
            };
        };

        test::awaitTask(stopDesktopTimer(screen_->screen->window(), screen_->services(endAtNoon)));

        const QList<WorkLogRecord> log = screen_->account->storedLogOf(kTimedKit);
        QCOMPARE(log.size(), qsizetype(1));
        QCOMPARE(log.first().toString(),
            (WorkLogRecord { log.first().recordId, timerDay(10, 0), timerDay(12, 0), {} })
                .toString());
        QCOMPARE(screen_->message(), QStringLiteral("Added 2h 00m to Ocean"));
    }

    void discardingAsksNamingTheWorkAndOffersUndo()
    {
        timer_->startTimer(kTimedKit);
        setClock(10, 20);
        // This returns with the question still open, which is why the test can read its text and
        // move the clock before it answers.
        discardDesktopTimer(screen_->screen->window(), screen_->services());
        QWidget *window = screen_->screen->window();
        auto *text = window->findChild<QLabel *>(QStringLiteral("discardTimerText"));
        QVERIFY(text);
        // The amount is the work at the time of asking, 10:00 to 10:20.
        QCOMPARE(text->text(), QStringLiteral("The 20m so far won't be logged."));
        QCOMPARE(window->findChild<QPushButton *>(QStringLiteral("discardTimerCancel"))->text(),
            QStringLiteral("Keep Timer"));

        setClock(10, 25); // the answer comes later; the sitting ends when it comes
        QTest::mouseClick(
            window->findChild<QPushButton *>(QStringLiteral("discardTimerYes")), Qt::LeftButton);
        QTRY_COMPARE(screen_->message(), QStringLiteral("Timer discarded"));
        QVERIFY(isIdle(timer_->state()));
        QVERIFY(screen_->account->storedLogOf(kTimedKit).isEmpty());

        screen_->press("snackBarAction");
        // Undo after a discard does not set the timer running again, as it does after a stop. It
        // comes back paused at the moment of the answer, with 25 minutes worked and not the 20
        // named in the question.
        QTRY_VERIFY(std::holds_alternative<RunningTimerPaused>(timer_->state()));
        const auto &paused = std::get<RunningTimerPaused>(timer_->state());
        QCOMPARE(paused.pausedAt, timerDay(10, 25));
        QCOMPARE(paused.worked, 25min);
        // A paused timer has its sitting in the log, so the undo has to write that record too. The
        // write may finish after the state has changed, hence the wait.
        QTRY_COMPARE(screen_->account->storedLogOf(kTimedKit).size(), qsizetype(1));
    }

    void keepingTheTimerChangesNothing()
    {
        timer_->startTimer(kTimedKit);
        setClock(10, 20);
        discardDesktopTimer(screen_->screen->window(), screen_->services());
        QWidget *window = screen_->screen->window();
        QTest::mouseClick(
            window->findChild<QPushButton *>(QStringLiteral("discardTimerCancel")), Qt::LeftButton);
        // Waits for the question to go away before checking that nothing has changed; checked any
        // earlier, a late effect of the click would be missed.
        QTRY_VERIFY(!window->findChild<QPushButton *>(QStringLiteral("discardTimerYes")));
        QVERIFY(std::holds_alternative<RunningTimerRunning>(timer_->state()));
        QCOMPARE(screen_->message(), QString());
    }

    void aWriteThatFailsKeepsTheTimerAndSaysSo_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("message");
        const QString stop = QStringLiteral(
            "The session couldn't be saved, so the timer is still running. Check that your disk "
            "has free space, then stop it again.");
        // A stop that would drop the sitting reports a failure in the same words as one that would
        // save it, since either way the timer is still running.
        QTest::newRow("stop") << QStringLiteral("stop") << stop;
        QTest::newRow("stop under a minute") << QStringLiteral("short") << stop;
        QTest::newRow("pause") << QStringLiteral("pause")
                               << QStringLiteral(
                                      "The pause couldn't be saved, so the timer is still "
                                      "running. Check that your disk has free space, then pause "
                                      "it again.");
        QTest::newRow("discard") << QStringLiteral("discard")
                                 << QStringLiteral(
                                        "The timer couldn't be discarded, so it is still running. "
                                        "Check that your disk has free space, then discard it "
                                        "again.");
    }

    // The store refuses the work log's write: the timer goes on as it was, and the message says
    // so and what to do instead of claiming the work was logged.
    void aWriteThatFailsKeepsTheTimerAndSaysSo()
    {
        QFETCH(QString, action);
        QFETCH(QString, message);
        timer_->startTimer(kTimedKit);
        if (action == QStringLiteral("short") || action == QStringLiteral("discard")) {
            // A sitting stored at a pause, so that dropping it is a write.
            setClock(10, 0, 20);
            test::awaitTask(timer_->pauseTimer());
            timer_->resumeTimer();
        }
        // The short case stops at 10:00:40, under a minute; the others act at 10:30:40, well over
        // it.
        setClock(10, action == QStringLiteral("short") ? 0 : 30, 40);
        const RunningTimerState before = timer_->state();
        // Rows that paused already have a stored sitting, the others have none. The number must be
        // the same after the failure.
        const qsizetype stored = screen_->account->storedLogOf(kTimedKit).size();
        // From here on SQLite aborts updates of the table that holds the projects, while reads
        // still work. The trigger comes after the pause above, whose own write has to succeed.
        test::awaitTask(screen_->account->database.database()->execute(
            QStringLiteral("CREATE TRIGGER refuse_kit_updates BEFORE UPDATE ON ps_data__projects "
                           "BEGIN SELECT RAISE(ABORT, 'updates refused'); END")));

        QWidget *window = screen_->screen->window();
        if (action == QStringLiteral("pause")) {
            test::awaitTask(pauseDesktopTimer(window, *timer_));
        } else if (action == QStringLiteral("discard")) {
            // Discarding asks first, so the refused write only happens once Yes is clicked.
            discardDesktopTimer(window, screen_->services());
            QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("discardTimerYes")),
                Qt::LeftButton);
        } else {
            test::awaitTask(stopDesktopTimer(window, screen_->services()));
        }

        // The discard is not awaited, so its message can arrive later than the click; the other
        // actions have finished by now.
        QTRY_COMPARE(screen_->message(), message);
        QCOMPARE(toString(timer_->state()), toString(before));
        QCOMPARE(screen_->account->storedLogOf(kTimedKit).size(), stored);
    }

private:
    // Sets an absolute time on the test's day. The clock stands still between calls, which is what
    // makes durations such as 59 s exact.
    void setClock(int hour, int minute, int second = 0)
    {
        screen_->account->clock->set(timerDay(hour, minute, second));
    }

    std::unique_ptr<test::TimerScreen> screen_;
    RunningTimerCubit *timer_ = nullptr;
};

MOSALO_TEST(DesktopTimerActionsTest)

MOSALO_SCREENSHOT_SCENE(DesktopTimerStopped, [](test::ScreenshotScene &scene) {
    test::TimerTestAccount account;
    QWidget *window = scene.screen().window();
    // The host has to be there before the stop, so that the message has somewhere to appear.
    auto *snackBars = new SnackBarHost(window);
    RunningTimerCubit &timer = account.makeTimer();
    timer.startTimer(kTimedKit);
    account.clock->set(timerDay(11, 25));
    test::awaitTask(stopDesktopTimer(window,
        DesktopTimerServices {
            timer, *account.repository, [](QWidget *, const Project &) {}, {} }));
    scene.save(window, QStringLiteral("timer_stopped_message"));
    // Removed while the account and its timer still exist, because the Undo in the message acts on
    // them.
    delete snackBars;
})

#include "desktop_timer_actions_test.moc"
