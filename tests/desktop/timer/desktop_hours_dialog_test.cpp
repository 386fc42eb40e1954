// The hours dialog: what it opens with for each caller, the rule that a session may not end in
// the future, and that only Save and Discard answer, each after the dialog has closed.
#include "desktop/timer/desktop_hours_dialog.h"
#include "l10n/app_localizations.h"
#include "support/screen_fixture.h"
#include "support/screenshots.h"
#include "support/test_registry.h"
#include "utils/clock.h"
#include "utils/locator.h"
#include "widgets/route.h"
#include "widgets/time_entry/session_editor.h"

#include <QAbstractButton>
#include <QCalendarWidget>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace mosalo;
using namespace std::chrono_literals;

namespace {

// Builds a local time on one fixed day, with the seconds at zero, so no expectation here depends
// on the day the tests run.
QDateTime at(int hour, int minute)
{
    return QDateTime(QDate(2026, 3, 2), QTime(hour, minute));
}

// init() sets the app clock to this moment, so a session ending at 15:00 has just ended and one
// ending at 15:10 still lies ahead.
const QDateTime kNow = at(15, 0);

// Opens the dialog and notes when the task it returned has completed.
QCoro::Task<> openNoting(QWidget *context,
    std::function<void(const TimeEntryDraft &)> onSave,
    DesktopHoursDialogOptions options,
    bool *completed)
{
    // The flag is written only after the dialog's own task has finished, callbacks included. It is
    // a bare pointer, so whatever it points to has to outlive this coroutine.
    co_await showDesktopHoursDialog(context, std::move(onSave), std::move(options));
    *completed = true;
}

// Options as a caller would pass them after a long run of the timer. The session runs from 8:00 to
// 15:00, which is the 7h 00m written by hand in the message: change one and the other has to
// follow.
DesktopHoursDialogOptions longSessionOptions(std::function<void()> onDiscard)
{
    DesktopHoursDialogOptions options;
    options.routeName = QStringLiteral("Long Session");
    options.title = LocalizedText(&AppLocalizations::longSessionTitle);
    // The message takes an argument, so it needs a function that receives the translations; the
    // plain texts can name their member directly.
    options.message = LocalizedText([](const AppLocalizations &l10n) {
        return l10n.longSessionMessage(QStringLiteral("7h 00m"));
    });
    options.cancelLabel = LocalizedText(&AppLocalizations::keepRunning);
    options.initial = TimeEntryDraft(at(8, 0), kNow);
    options.allowBreaks = false;
    options.onDiscard = std::move(onDiscard);
    return options;
}

} // namespace

class DesktopHoursDialogTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this before each test and again before each data row, so the rows share no
    // counters and no dialog.
    void init()
    {
        screen_ = std::make_unique<test::ScreenFixture>();
        clock_ = std::make_shared<ManualClock>(kNow);
        setAppClock(clock_);
        saved_.reset();
        // -1 means that no callback has run. Zero would not do as the start value, because zero
        // open overlays is the result the tests look for.
        savedWhileOpen_ = -1;
        discarded_ = 0;
        completed_ = false;
    }
    void cleanup()
    {
        // A dialog left open closes here, so its task does not end during the next test.
        screen_->navigator().popUntilFirst();
        // A test that opened nothing has no task to wait for. Otherwise the wait keeps the event
        // loop turning until the task has ended; it has to come before the resets below, because
        // the callbacks read the screen.
        if (running_)
            QTRY_VERIFY(completed_);
        running_.reset();
        screen_.reset();
        clock_.reset();
    }

    void opensAsTheCallerAsks_data()
    {
        // An empty message in a row means that the dialog is expected to show none.
        QTest::addColumn<QString>("caller");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("cancel");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("routeName");
        // This row and the next differ in title, route name and whether a session is given.
        // Without one the confirm button reads "Add", with one it reads "Save".
        QTest::newRow("add") << "add"
                             << "Add"
                             << "Cancel" << QString() << "Add Past Time";
        QTest::newRow("edit") << "edit"
                              << "Save"
                              << "Cancel" << QString() << "Edit Time Entry";
        QTest::newRow("long session")
            << "long"
            << "Save"
            << "Keep Running"
            << "The timer ran for 7h 00m. If you forgot to stop it, change when you finished."
            << "Long Session";
    }

    void opensAsTheCallerAsks()
    {
        QFETCH(QString, caller);
        QFETCH(QString, confirm);
        QFETCH(QString, cancel);
        QFETCH(QString, message);
        QFETCH(QString, routeName);
        DesktopHoursDialogOptions options;
        TimeEntryDraft expected = TimeEntryDraft::endingAt(kNow); // the hour ending now
        if (caller == QLatin1String("add")) {
            options.title = LocalizedText(&AppLocalizations::addWorkHours);
        } else if (caller == QLatin1String("edit")) {
            options.title = LocalizedText(&AppLocalizations::editWorkHours);
            // The 20 minutes are part of the comparison below, so the test also fails if the
            // dialog drops them when it opens.
            expected = TimeEntryDraft(at(9, 0), at(11, 30), 20min);
            options.initial = expected;
        } else {
            options = longSessionOptions([] {});
            // The copy is taken here because `options` is moved away when the dialog opens.
            expected = *options.initial;
        }
        options.routeName = routeName;
        open(std::move(options));

        QCOMPARE(button("hoursDialogSave")->text(), confirm);
        QVERIFY(button("hoursDialogSave")->isEnabled());
        QCOMPARE(button("hoursDialogCancel")->text(), cancel);
        // button() gives null when the dialog has no such button. Of the three callers only the
        // long session passes a discard handler, and only there is Discard expected.
        QCOMPARE(button("hoursDialogDiscard") != nullptr, caller == QLatin1String("long"));
        auto *text = window()->findChild<QLabel *>(QStringLiteral("hoursDialogMessage"));
        // A missing label counts as an empty text, which lets rows with and without a message
        // share one check.
        QCOMPARE(text ? text->text() : QString(), message);
        QCOMPARE(editor()->draft(), expected);
        // The last recorded screen view carries the route name, so opening the dialog was noted
        // under the name the caller chose.
        QCOMPARE(screen_->screenViews().last(), routeName);
    }

    void saveWaitsUntilTheSessionHasEnded()
    {
        DesktopHoursDialogOptions options;
        options.title = LocalizedText(&AppLocalizations::editWorkHours);
        options.initial = TimeEntryDraft(at(14, 0), at(15, 10)); // ends in ten minutes
        open(std::move(options));
        QVERIFY(!button("hoursDialogSave")->isEnabled());

        // The keys are refused as well while the end lies ahead.
        pressControlEnter();
        // One overlay is the dialog itself, still open after the refused keys.
        QCOMPARE(screen_->navigator().overlayCount(), 1);
        QVERIFY(!saved_);

        // A change that ends the session before now may be saved; one after now may not.
        Q_EMIT editor()->draftChanged(TimeEntryDraft(at(14, 0), at(14, 55)));
        // The signal is emitted by hand in place of an edit by the user. That the editor now holds
        // the new draft shows that the dialog takes the change and gives it back to the editor.
        QCOMPARE(editor()->draft(), TimeEntryDraft(at(14, 0), at(14, 55)));
        QVERIFY(button("hoursDialogSave")->isEnabled());
        Q_EMIT editor()->draftChanged(TimeEntryDraft(at(14, 0), at(15, 10)));
        QVERIFY(!button("hoursDialogSave")->isEnabled());

        // Once the end has passed, the keys confirm at once.
        clock_->set(at(15, 11));
        // The draft has not changed since Save was disabled at 15:00. The keys work now only if
        // the end, 15:10, is measured against the moved clock, 15:11, and not against an answer
        // remembered from before.
        pressControlEnter();
        QTRY_VERIFY(completed_);
        QCOMPARE(saved_, TimeEntryDraft(at(14, 0), at(15, 10)));
    }

    void saveClosesThenHandsOverTheEditedSession()
    {
        open(longSessionOptions([this] { ++discarded_; }));
        const TimeEntryDraft edited(at(8, 0), at(12, 30));
        Q_EMIT editor()->draftChanged(edited);

        QTest::mouseClick(button("hoursDialogSave"), Qt::LeftButton);

        // Closing and the callback may need turns of the event loop, so the test waits for the
        // task before it looks at the results.
        QTRY_VERIFY(completed_);
        QCOMPARE(saved_, edited);
        QCOMPARE(savedWhileOpen_, 0); // the dialog had closed when the session was handed over
        QCOMPARE(discarded_, 0);
    }

    void discardClosesThenDiscards()
    {
        open(longSessionOptions([this] {
            ++discarded_;
            // The save counter is borrowed here to note how many overlays are open when the
            // discard handler runs.
            savedWhileOpen_ = screen_->navigator().overlayCount();
        }));
        QCOMPARE(button("hoursDialogDiscard")->text(), QStringLiteral("Discard"));

        QTest::mouseClick(button("hoursDialogDiscard"), Qt::LeftButton);

        QTRY_VERIFY(completed_);
        QCOMPARE(discarded_, 1);
        QCOMPARE(savedWhileOpen_, 0);
        QVERIFY(!saved_);
    }

    void otherWaysOutOnlyClose_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("Escape") << "escape";
        QTest::newRow("Keep Running") << "cancel";
        QTest::newRow("a click outside") << "outside";
    }

    void otherWaysOutOnlyClose()
    {
        QFETCH(QString, way);
        open(longSessionOptions([this] { ++discarded_; }));
        // The edited session ended at 12:30 and could be saved, so an exit that wrongly saved
        // would show up in `saved_`.
        Q_EMIT editor()->draftChanged(TimeEntryDraft(at(8, 0), at(12, 30)));

        // Escape is sent to the editor, where the focus would be, and still has to close the
        // dialog. The outside click lands 4 pixels from the corner of the route, clear of the
        // dialog.
        if (way == QLatin1String("escape"))
            QTest::keyClick(editor(), Qt::Key_Escape);
        else if (way == QLatin1String("cancel"))
            QTest::mouseClick(button("hoursDialogCancel"), Qt::LeftButton);
        else
            QTest::mouseClick(screen_->navigator().topRoute(), Qt::LeftButton, {}, QPoint(4, 4));

        QTRY_VERIFY(completed_);
        QCOMPARE(screen_->navigator().overlayCount(), 0);
        QVERIFY(!saved_);
        QCOMPARE(discarded_, 0);
    }

    // The day button opens a calendar of the days up to today; a picked day moves the session
    // there, keeping its times; a new session shows the length presets.
    void theDayButtonPicksADay()
    {
        DesktopHoursDialogOptions options;
        options.title = LocalizedText(&AppLocalizations::addWorkHours);
        // No session is given, so the dialog starts with 14:00 to 15:00 and the editor shows its
        // presets.
        open(options);
        QVERIFY(
            editor()->findChild<QWidget *>(QStringLiteral("sessionEditorPresets"))->isVisible());
        auto *day = editor()->findChild<QAbstractButton *>(QStringLiteral("sessionEditorDay"));
        QVERIFY(day);
        QTest::mouseClick(day, Qt::LeftButton);
        // The calendar is created by the click, so it is looked for repeatedly; the extra
        // parentheses mark the assignment inside the condition as intended.
        QCalendarWidget *calendar = nullptr;
        QTRY_VERIFY((calendar
            = window()->findChild<QCalendarWidget *>(QStringLiteral("hoursDialogCalendar"))));
        QCOMPARE(calendar->maximumDate(), kNow.date());
        QCOMPARE(calendar->minimumDate(), QDate(2015, 1, 1));
        // Three days before 2 March is 27 February, so the move also crosses the end of a month.
        const QDate picked = kNow.date().addDays(-3);
        Q_EMIT calendar->clicked(picked);
        QTRY_COMPARE(editor()->draft().start().date(), picked);
        // The start stays at 14:00, one hour before `kNow`; only its date has moved.
        QCOMPARE(editor()->draft().start().time(), kNow.addSecs(-3600).time());
        QTest::mouseClick(button("hoursDialogSave"), Qt::LeftButton);
        QTRY_VERIFY(completed_);
        QCOMPARE(saved_->start().date(), picked);
    }

private:
    // Starts the dialog and keeps its task in `running_`. The coroutine runs at once up to its
    // first wait, which is why the editor can be looked up straight away. A failed check in this
    // helper leaves only the helper, not the test that called it.
    void open(DesktopHoursDialogOptions options)
    {
        running_ = openNoting(
            window(),
            [this](const TimeEntryDraft &draft) {
                saved_ = draft;
                savedWhileOpen_ = screen_->navigator().overlayCount();
                // The session is handed over before the task completes, so waiting for
                // `completed_` is enough to know that `saved_` is final.
                QVERIFY(!completed_);
            },
            std::move(options),
            &completed_);
        QVERIFY(editor());
    }

    void pressControlEnter()
    {
        // Key shortcuts need an active window, and activation can arrive later, hence the wait
        // before the key is sent.
        window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window()));
        QTest::keyClick(editor(), Qt::Key_Return, Qt::ControlModifier);
    }

    [[nodiscard]] QWidget *window() const { return screen_->window(); }
    // Looks the button up afresh on each call and keeps no pointer, since closing the dialog takes
    // its buttons away. Gives null if there is none.
    [[nodiscard]] QPushButton *button(const char *name) const
    {
        return window()->findChild<QPushButton *>(QLatin1String(name));
    }
    [[nodiscard]] SessionEditor *editor() const
    {
        return window()->findChild<SessionEditor *>(QStringLiteral("hoursDialogEditor"));
    }

    std::unique_ptr<test::ScreenFixture> screen_;
    std::shared_ptr<ManualClock> clock_;
    std::optional<QCoro::Task<>> running_;
    // Empty until the save callback runs, which is how the tests tell that nothing was saved.
    std::optional<TimeEntryDraft> saved_;
    int savedWhileOpen_ = -1;
    int discarded_ = 0;
    bool completed_ = false;
};

MOSALO_TEST(DesktopHoursDialogTest)

namespace {

// The dialog over a window of the workspace's size, for pictures.
void showForPicture(test::ScreenshotScene &scene, DesktopHoursDialogOptions options)
{
    // A fixed clock keeps the times in the pictures the same from run to run.
    setAppClock(std::make_shared<ManualClock>(kNow));
    QWidget *window = scene.screen().window();
    // The task is let go when this function returns, while the dialog stays on screen for the
    // caller to save its picture.
    [[maybe_unused]] auto running = showDesktopHoursDialog(
        window, [](const TimeEntryDraft &) {}, std::move(options));
}

} // namespace

MOSALO_SCREENSHOT_SCENE(DesktopHoursDialog, [](test::ScreenshotScene &scene) {
    DesktopHoursDialogOptions add;
    add.title = LocalizedText(&AppLocalizations::addWorkHours);
    showForPicture(scene, std::move(add));
    scene.save(scene.screen().window(), QStringLiteral("hours_dialog_add"));
    // Closes the dialog before the next one opens, so that no picture shows two on top of each
    // other.
    scene.screen().navigator().popUntilFirst();

    DesktopHoursDialogOptions edit;
    edit.title = LocalizedText(&AppLocalizations::editWorkHours);
    edit.initial = TimeEntryDraft(at(9, 0), at(11, 30), 20min);
    showForPicture(scene, std::move(edit));
    scene.save(scene.screen().window(), QStringLiteral("hours_dialog_edit"));
    scene.screen().navigator().popUntilFirst();

    showForPicture(scene, longSessionOptions([] {}));
    scene.save(scene.screen().window(), QStringLiteral("hours_dialog_long_session"));
})

#include "desktop_hours_dialog_test.moc"
