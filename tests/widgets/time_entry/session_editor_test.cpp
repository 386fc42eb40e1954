// The session editor as a host uses it: typing start and end times, the length presets, the
// day arrows, the breaks section, a change of language, and its pictures.
#include "l10n/app_localizations.h"
#include "support/screen_fixture.h"
#include "support/screenshots.h"
#include "support/test_registry.h"
#include "widgets/localized_texts.h"
#include "widgets/time_entry/breaks_bar_view.h"
#include "widgets/time_entry/session_editor.h"
#include "widgets/time_entry/session_timeline_view.h"
#include "widgets/time_entry/time_entry_metatypes.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <memory>
#include <vector>

using namespace mosalo;
using namespace std::chrono_literals;

namespace {

// A local time on Monday 2 March 2026 (`day` 1 is 3 March).
QDateTime editorAt(int hour, int minute, int day = 0)
{
    return QDateTime(QDate(2026, 3, 2).addDays(day), QTime(hour, minute));
}

const QDateTime kNow = editorAt(18, 0);

const TimeEntryFormat kTwelveHour(QLocale(QLocale::English, QLocale::UnitedStates), false);
const TimeEntryFormat kTwentyFourHour(QLocale(QLocale::English, QLocale::UnitedStates), true);

// The host of the editor: it owns the draft, keeps every change the editor reports and gives it
// back, as the hours dialog does.
struct EditorHost {
    EditorHost(QWidget *parent, const TimeEntryDraft &draft, bool isNew = false)
        : editor(new SessionEditor(parent))
    {
        editor->setNow(kNow);
        editor->setNew(isNew);
        editor->setDraft(draft);
        QObject::connect(editor, &SessionEditor::draftChanged, editor, [this](const auto &next) {
            reported.push_back(next);
            editor->setDraft(next);
        });
        editor->setGeometry(0, 0, 440, 640);
        editor->show();
        editor->raise();
    }
    ~EditorHost() { delete editor; }
    EditorHost(const EditorHost &) = delete;
    EditorHost &operator=(const EditorHost &) = delete;

    template <class T = QWidget>
    [[nodiscard]] T *child(const char *name) const
    {
        return editor->findChild<T *>(QLatin1String(name));
    }
    [[nodiscard]] QLineEdit *box(TimeEntryEnd which) const
    {
        return child<QLineEdit>(
            which == TimeEntryEnd::start ? "sessionEditorStart" : "sessionEditorEnd");
    }
    [[nodiscard]] QString workedText() const
    {
        return child<QWidget>("sessionEditorWorked")->accessibleName();
    }

    SessionEditor *editor;
    std::vector<TimeEntryDraft> reported;
};

} // namespace

using Duration = std::chrono::milliseconds;

class SessionEditorTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<test::ScreenFixture> screen_;

    // Clicks into a box, so that it has the focus and its text is selected, and types `text`.
    void typeInto(QLineEdit *box, const QString &text)
    {
        screen_->window()->activateWindow();
        QTest::mouseClick(box, Qt::LeftButton);
        QTRY_VERIFY(box->hasFocus());
        QTRY_COMPARE(box->selectedText(), box->text());
        QTest::keyClicks(box, text);
        QCOMPARE(box->text(), text);
    }

private Q_SLOTS:
    void init() { screen_ = std::make_unique<test::ScreenFixture>(); }
    void cleanup() { screen_.reset(); }

    void typingATimeIntoABox_data()
    {
        QTest::addColumn<bool>("twelveHour");
        QTest::addColumn<bool>("intoEnd");
        QTest::addColumn<TimeEntryDraft>("before");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("pressEnter");
        QTest::addColumn<TimeEntryDraft>("after");

        const TimeEntryDraft afternoon(editorAt(15, 0), editorAt(16, 0));
        const TimeEntryDraft morning(editorAt(9, 0), editorAt(10, 0));
        // A start typed as "9" is 21:00 when the start is in the afternoon; a start at or after the
        // end keeps the length.
        QTest::newRow("12-hour start 15:00 typed 9")
            << true << false << afternoon << "9" << true
            << TimeEntryDraft(editorAt(21, 0), editorAt(22, 0));
        QTest::newRow("24-hour start 15:00 typed 9")
            << false << false << afternoon << "9" << true
            << TimeEntryDraft(editorAt(9, 0), editorAt(16, 0));
        QTest::newRow("12-hour end typed 5 after 9:00")
            << true << true << morning << "5" << false
            << TimeEntryDraft(editorAt(9, 0), editorAt(17, 0));
        QTest::newRow("24-hour end typed 5 moves to the next day")
            << false << true << morning << "5" << false
            << TimeEntryDraft(editorAt(9, 0), editorAt(5, 0, 1));
        QTest::newRow("end before the start moves to the next day")
            << false << true << TimeEntryDraft(editorAt(22, 0), editorAt(23, 0)) << "1:30" << true
            << TimeEntryDraft(editorAt(22, 0), editorAt(1, 30, 1));
        QTest::newRow("an unreadable start changes nothing")
            << false << false << morning << "half past" << false << morning;
        QTest::newRow("an unreadable end changes nothing")
            << true << true << morning << "25:00" << true << morning;
    }
    // Enter or leaving the box reads the text; the box then shows the draft's time, and a text
    // that is no time puts the shown time back once the box has lost the focus.
    void typingATimeIntoABox()
    {
        QFETCH(bool, twelveHour);
        QFETCH(bool, intoEnd);
        QFETCH(TimeEntryDraft, before);
        QFETCH(QString, typed);
        QFETCH(bool, pressEnter);
        QFETCH(TimeEntryDraft, after);
        const TimeEntryFormat format = twelveHour ? kTwelveHour : kTwentyFourHour;

        EditorHost host(screen_->window(), before);
        host.editor->setTimeFormat(format);
        const TimeEntryEnd which = intoEnd ? TimeEntryEnd::end : TimeEntryEnd::start;
        QLineEdit *box = host.box(which);
        QLineEdit *other = host.box(intoEnd ? TimeEntryEnd::start : TimeEntryEnd::end);
        QCOMPARE(box->text(), format.clock(before.at(which)));

        typeInto(box, typed);
        if (pressEnter)
            QTest::keyClick(box, Qt::Key_Return);
        other->setFocus();
        QTRY_VERIFY(!box->hasFocus());

        QCOMPARE(host.editor->draft(), after);
        QCOMPARE(host.reported.size(), size_t(after == before ? 0 : 1));
        QCOMPARE(box->text(), format.clock(after.at(which)));
        QCOMPARE(other->text(),
            format.clock(after.at(intoEnd ? TimeEntryEnd::start : TimeEntryEnd::end)));
    }

    // While the box keeps the focus after Enter, what was typed stays; leaving shows the time.
    void aBoxKeepsTheTypedTextWhileItHasTheFocus()
    {
        EditorHost host(screen_->window(), TimeEntryDraft(editorAt(9, 0), editorAt(10, 0)));
        host.editor->setTimeFormat(kTwentyFourHour);
        QLineEdit *start = host.box(TimeEntryEnd::start);
        typeInto(start, QStringLiteral("830"));
        QTest::keyClick(start, Qt::Key_Return);
        QCOMPARE(host.editor->draft(), TimeEntryDraft(editorAt(8, 30), editorAt(10, 0)));
        QCOMPARE(start->text(), QStringLiteral("830"));
        host.box(TimeEntryEnd::end)->setFocus();
        QTRY_COMPARE(start->text(), QStringLiteral("08:30"));
        QCOMPARE(host.reported.size(), size_t(1));
    }

    // The end shows its own day when the session runs past midnight.
    void anEndOnTheNextDayShowsItsDay()
    {
        EditorHost host(screen_->window(), TimeEntryDraft(editorAt(23, 0), editorAt(1, 0, 1)));
        host.editor->setTimeFormat(kTwentyFourHour);
        auto *endDay = host.child<QLabel>("sessionEditorEndDay");
        QVERIFY(endDay->isVisible());
        QVERIFY(endDay->text().endsWith(kTwentyFourHour.shortDay(editorAt(1, 0, 1))));
        host.editor->setDraft(TimeEntryDraft(editorAt(21, 0), editorAt(23, 30)));
        QVERIFY(!endDay->isVisible());
    }

    // A new session: the preset of its length is selected and the end says "now"; a preset keeps
    // the end and moves the start.
    void lengthPresetsOfANewSession()
    {
        EditorHost host(screen_->window(), TimeEntryDraft(kNow.addSecs(-3600), kNow), true);
        auto *hour = host.child<QAbstractButton>("sessionEditorLength60");
        auto *threeHours = host.child<QAbstractButton>("sessionEditorLength180");
        auto *badge = host.child<QLabel>("sessionEditorEndBadge");
        QVERIFY(hour->isVisible());
        QVERIFY(hour->isChecked());
        QVERIFY(!threeHours->isChecked());
        QVERIFY(badge->isVisible());
        QCOMPARE(badge->text(), AppLocalizations::of().timeEntryNow());

        QTest::mouseClick(threeHours, Qt::LeftButton);
        QCOMPARE(host.editor->draft(), TimeEntryDraft(kNow.addSecs(-3 * 3600), kNow));
        QVERIFY(threeHours->isChecked());
        QVERIFY(!hour->isChecked());
        QVERIFY(badge->isVisible());

        // A selected preset reports nothing and stays selected.
        QTest::mouseClick(threeHours, Qt::LeftButton);
        QCOMPARE(host.reported.size(), size_t(1));
        QVERIFY(threeHours->isChecked());

        host.editor->setDraft(TimeEntryDraft(kNow.addSecs(-3 * 3600), kNow.addSecs(-600)));
        QVERIFY(!badge->isVisible());
        QVERIFY(!threeHours->isChecked());
    }

    void anEditedSessionHasNoPresetsNorBadge()
    {
        EditorHost host(screen_->window(), TimeEntryDraft(kNow.addSecs(-3600), kNow));
        QVERIFY(!host.child("sessionEditorPresets")->isVisible());
        QVERIFY(!host.child<QLabel>("sessionEditorEndBadge")->isVisible());
    }

    // The next day is offered only for a session before today; stepping forward can end in the
    // future, which the status line says.
    void dayArrowsAndTheFutureWarning()
    {
        EditorHost host(
            screen_->window(), TimeEntryDraft(editorAt(16, 0, -1), editorAt(17, 30, -1)));
        auto *next = host.child<QAbstractButton>("sessionEditorNextDay");
        auto *previous = host.child<QAbstractButton>("sessionEditorPreviousDay");
        auto *status = host.child<QWidget>("sessionEditorStatus");
        QVERIFY(next->isEnabled());
        QCOMPARE(status->accessibleName(), QString());

        QTest::mouseClick(next, Qt::LeftButton);
        QCOMPARE(host.editor->draft(), TimeEntryDraft(editorAt(16, 0), editorAt(17, 30)));
        QVERIFY(!next->isEnabled());
        QTest::mouseClick(next, Qt::LeftButton);
        QCOMPARE(host.reported.size(), size_t(1));

        host.editor->setDraft(TimeEntryDraft(editorAt(17, 30), editorAt(18, 30)));
        QCOMPARE(status->accessibleName(), AppLocalizations::of().timeEntryEndsInFuture());

        QTest::mouseClick(previous, Qt::LeftButton);
        QCOMPARE(host.editor->draft(), TimeEntryDraft(editorAt(17, 30, -1), editorAt(18, 30, -1)));
        QVERIFY(previous->isEnabled());
        QCOMPARE(status->accessibleName(), QString());
    }

    // The day button asks the host's picker for the draft's day and moves the session to the
    // date it gives; a dismissed picker changes nothing.
    void theDayButtonAsksTheHostsPicker()
    {
        EditorHost host(screen_->window(), TimeEntryDraft(editorAt(23, 0), editorAt(0, 30, 1)));
        std::vector<QDate> asked;
        std::optional<QDate> answer = QDate(2026, 2, 14);
        host.editor->setDayPicker([&](QDate day) -> QCoro::Task<std::optional<QDate>> {
            asked.push_back(day);
            co_return answer;
        });
        auto *day = host.child<QAbstractButton>("sessionEditorDay");
        QTest::mouseClick(day, Qt::LeftButton);
        QCOMPARE(asked, std::vector<QDate> { QDate(2026, 3, 2) });
        QTRY_COMPARE(host.editor->draft(),
            TimeEntryDraft(QDateTime(QDate(2026, 2, 14), QTime(23, 0)),
                QDateTime(QDate(2026, 2, 15), QTime(0, 30))));
        answer.reset();
        QTest::mouseClick(day, Qt::LeftButton);
        QTest::qWait(10);
        QCOMPARE(host.reported.size(), size_t(1));
    }

    void theBreaksSection_data()
    {
        QTest::addColumn<TimeEntryDraft>("draft");
        QTest::addColumn<bool>("opensAtOnce");
        QTest::addColumn<bool>("showsSessionLength");
        QTest::addColumn<Duration>("added");

        QTest::newRow("without breaks")
            << TimeEntryDraft(editorAt(9, 0), editorAt(10, 0)) << false << false << Duration(15min);
        QTest::newRow("with breaks") << TimeEntryDraft(editorAt(9, 0), editorAt(10, 0), 20min)
                                     << true << true << Duration(20min);
        QTest::newRow("30 seconds of breaks")
            << TimeEntryDraft(editorAt(9, 0), editorAt(10, 0), 30s) << true << false
            << Duration(30s);
        QTest::newRow("a 15-minute session gets 10 minutes")
            << TimeEntryDraft(editorAt(9, 0), editorAt(9, 15)) << false << false << Duration(10min);
        QTest::newRow("a 5-minute session gets none")
            << TimeEntryDraft(editorAt(9, 0), editorAt(9, 5)) << false << false << Duration(0min);
    }
    // A stored session with breaks opens the bar at once; "Add a break" opens it with 15
    // minutes (at most the length less 5 minutes), "Remove" closes it without breaks.
    void theBreaksSection()
    {
        QFETCH(TimeEntryDraft, draft);
        QFETCH(bool, opensAtOnce);
        QFETCH(bool, showsSessionLength);
        QFETCH(Duration, added);

        EditorHost host(screen_->window(), draft);
        auto *bar = host.child<BreaksBarView>("sessionEditorBreaksBar");
        auto *add = host.child<QAbstractButton>("sessionEditorAddBreak");
        auto *remove = host.child<QAbstractButton>("sessionEditorRemoveBreaks");
        auto *status = host.child<QWidget>("sessionEditorStatus");
        QCOMPARE(bar->isVisible(), opensAtOnce);
        QCOMPARE(add->isVisible(), !opensAtOnce);
        const QString sessionLine = AppLocalizations::of().timeEntryOfSession(
            shortDurationLabel(AppLocalizations::of(), draft.length()));
        QCOMPARE(status->accessibleName(), showsSessionLength ? sessionLine : QString());

        if (!opensAtOnce) {
            QTest::mouseClick(add, Qt::LeftButton);
            QVERIFY(bar->isVisible());
            QVERIFY(!add->isVisible());
        }
        QCOMPARE(host.editor->draft().breaks(), added);
        QCOMPARE(bar->draft(), host.editor->draft());
        // Breaks taken to nothing with the bar leave it open.
        host.editor->setDraft(host.editor->draft().breaksDraggedTo(0ms));
        QVERIFY(bar->isVisible());

        QTest::mouseClick(remove, Qt::LeftButton);
        QVERIFY(!bar->isVisible());
        QVERIFY(add->isVisible());
        QCOMPARE(host.editor->draft().breaks(), 0ms);
        QCOMPARE(host.editor->draft().start(), draft.start());
        QCOMPARE(host.editor->draft().end(), draft.end());
    }

    // Without breaks allowed (the stop flow) the whole section, bar and button, is hidden.
    void breaksCanBeSwitchedOff()
    {
        EditorHost host(screen_->window(), TimeEntryDraft(editorAt(9, 0), editorAt(11, 0), 30min));
        auto *bar = host.child<BreaksBarView>("sessionEditorBreaksBar");
        auto *add = host.child<QAbstractButton>("sessionEditorAddBreak");
        QVERIFY(bar->isVisible());
        host.editor->setAllowBreaks(false);
        QVERIFY(!bar->isVisible());
        QVERIFY(!add->isVisible());
        QVERIFY(!host.child("sessionEditorBreaks")->isVisible());
        host.editor->setAllowBreaks(true);
        QVERIFY(bar->isVisible());
    }

    // The breaks title carries the breaks only while the bar cannot label them itself.
    void theBreaksTitleNamesTheBreaksWhenTheBarCannot()
    {
        EditorHost host(screen_->window(), TimeEntryDraft(editorAt(9, 0), editorAt(11, 0), 30min));
        auto *title = host.child<QLabel>("sessionEditorBreaksTitle");
        const AppLocalizations &l10n = AppLocalizations::of();
        // 440 wide: a track of 392, a quarter of it is 98 points.
        QCOMPARE(title->text(), l10n.timeEntryBreaks());
        host.editor->setDraft(TimeEntryDraft(editorAt(9, 0), editorAt(11, 0), 10min));
        QCOMPARE(title->text(),
            l10n.timeEntryBreaks() + QStringLiteral(" · ") + shortDurationLabel(l10n, 10min));
    }

    // Every catalogue text and the day follow a change of language at once.
    void followsALanguageChange()
    {
        EditorHost host(
            screen_->window(), TimeEntryDraft(editorAt(23, 0, -1), editorAt(1, 15), 15min));
        auto shownTexts = [&host] {
            return QStringList { host.child<QLabel>("sessionEditorCaption")->text(),
                host.child<QLabel>("sessionEditorStartLabel")->text(),
                host.child<QLabel>("sessionEditorEndLabel")->text(),
                host.child<QAbstractButton>("sessionEditorDay")->text(),
                host.child<QAbstractButton>("sessionEditorPreviousDay")->toolTip(),
                host.child<QAbstractButton>("sessionEditorRemoveBreaks")->text(),
                host.workedText(),
                host.child<QWidget>("sessionEditorStatus")->accessibleName(),
                host.child<QLabel>("sessionEditorEndDay")->text() };
        };
        auto expected = [](const QString &language) {
            const AppLocalizations &l10n = AppLocalizations::of();
            const TimeEntryFormat format { QLocale(language) };
            return QStringList { l10n.timeEntryTimeWorked(),
                l10n.timeEntryStarted(),
                l10n.timeEntryEnded(),
                format.day(editorAt(23, 0, -1)),
                l10n.timeEntryPreviousDay(),
                l10n.timeEntryRemoveBreaks(),
                shortDurationLabel(l10n, 2h),
                l10n.timeEntryOfSession(shortDurationLabel(l10n, 2h + 15min)),
                QStringLiteral(" · ") + format.shortDay(editorAt(1, 15)) };
        };
        QCOMPARE(shownTexts(), expected(QStringLiteral("en")));
        screen_->setLanguage(QStringLiteral("de"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
        QCOMPARE(AppLocalizations::of().localeName(), QStringLiteral("de"));
        QCOMPARE(shownTexts(), expected(QStringLiteral("de")));
        QVERIFY(shownTexts().at(3).startsWith(QStringLiteral("Sonntag")));
    }

    // The labels styled from the palette take the new theme's colours.
    void followsAThemeChange()
    {
        EditorHost host(screen_->window(), TimeEntryDraft(editorAt(9, 0), editorAt(10, 0)));
        auto *caption = host.child<QLabel>("sessionEditorCaption");
        auto shownColour
            = [caption] { return caption->palette().color(caption->foregroundRole()).rgba(); };
        const QRgb light = TimeEntryPalette::of(host.editor).mutedText.rgba();
        QCOMPARE(shownColour(), light);
        screen_->theme().setMode(ThemeMode::dark);
        QCoreApplication::processEvents();
        const QRgb dark = TimeEntryPalette::of(host.editor).mutedText.rgba();
        QVERIFY(dark != light);
        QTRY_COMPARE(shownColour(), dark);
    }
};

MOSALO_TEST(SessionEditorTest)

namespace {

// The editor as the hours dialog shows it: on the dialog's surface, 432 wide.
void saveEditor(test::ScreenshotScene &scene,
    const TimeEntryDraft &draft,
    bool isNew,
    const QDateTime &now,
    const QString &shot)
{
    QWidget surface(scene.screen().window());
    surface.setAutoFillBackground(true);
    QPalette colours = surface.palette();
    colours.setColor(QPalette::Window, AppTheme::of(&surface).rolesFor(&surface).scheme.surface);
    surface.setPalette(colours);
    surface.setGeometry(0, 0, 480, 660);
    auto *editor = new SessionEditor(&surface);
    editor->setNow(now);
    editor->setNew(isNew);
    editor->setDraft(draft);
    editor->setGeometry(24, 16, 432, 628);
    surface.show();
    surface.raise();
    scene.save(&surface, shot);
}

} // namespace

MOSALO_SCREENSHOT_SCENE(SessionEditor, [](test::ScreenshotScene &scene) {
    const QDateTime now = editorAt(18, 7);
    saveEditor(scene,
        TimeEntryDraft::endingAt(TimeEntryDraft::snapped(now)),
        true,
        now,
        QStringLiteral("session_editor_new_hour"));
    saveEditor(scene,
        TimeEntryDraft(editorAt(22, 30, -1), editorAt(1, 15)),
        false,
        now,
        QStringLiteral("session_editor_midnight"));
    saveEditor(scene,
        TimeEntryDraft(editorAt(13, 0), editorAt(16, 30), 45min),
        false,
        now,
        QStringLiteral("session_editor_breaks"));
})

#include "session_editor_test.moc"
