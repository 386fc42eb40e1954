/*
 * Checks how time entry values turn into text and back in a chosen language, and which colours the
 * time entry palette gives. Slots with a table run once per row: the slot ending in _data fills
 * the table, and QFETCH takes a row's values by column name and type. The format cases build a
 * TimeEntryFormat straight from a QLocale, except the one that goes through the shared locator and
 * has to clear it again.
 */
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "styles/app_theme.h"
#include "support/test_registry.h"
#include "utils/locator.h"
#include "widgets/time_entry/time_entry_format.h"
#include "widgets/time_entry/time_entry_palette.h"

#include <QTest>

using namespace mosalo;

namespace {

// Counts from Tuesday, 4 March 2025; `day` moves the date on, so formatAt(8, 0, 1) is 08:00 on 5
// March.
QDateTime formatAt(int hour, int minute, int day = 0)
{
    return QDateTime(QDate(2025, 3, 4).addDays(day), QTime(hour, minute));
}

} // namespace

class TimeEntryFormatTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void writesClockTimesInTheLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("always24");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("twelveHour");
        QTest::newRow("US English morning") << "en" << false << QTime(9, 30) << "9:30 AM" << true;
        QTest::newRow("US English evening") << "en" << false << QTime(21, 5) << "9:05 PM" << true;
        // The setting overrides the language: the 9:30 that reads "9:30 AM" above becomes "09:30",
        // with a leading zero. The German and Spanish rows get there with the setting off, by the
        // language alone.
        QTest::newRow("US English, 24-hour setting")
            << "en" << true << QTime(9, 30) << "09:30" << false;
        QTest::newRow("German") << "de" << false << QTime(9, 30) << "09:30" << false;
        QTest::newRow("Spanish") << "es" << false << QTime(21, 5) << "21:05" << false;
        QTest::newRow("Ukrainian, 24-hour setting")
            << "uk" << true << QTime(7, 0) << "07:00" << false;
    }
    void writesClockTimesInTheLanguage()
    {
        QFETCH(QString, language);
        QFETCH(bool, always24);
        QFETCH(QTime, time);
        QFETCH(QString, text);
        QFETCH(bool, twelveHour);
        const TimeEntryFormat format { QLocale(language), always24 };
        QCOMPARE(format.clock(QDateTime(QDate(2025, 3, 4), time)), text);
        QCOMPARE(format.isTwelveHour(), twelveHour);
    }

    // The same day in three languages, which differ in the order of day and month and in the marks
    // between them. A bare language code is expected to come back with a territory, "en" as
    // "en-US".
    void writesDays_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("day");
        QTest::addColumn<QString>("shortDay");
        QTest::addColumn<QString>("tag");
        QTest::newRow("en") << "en"
                            << "Tuesday, March 4"
                            << "Tue, Mar 4"
                            << "en-US";
        QTest::newRow("de") << "de"
                            << "Dienstag, 4. März"
                            << "Di., 4. März"
                            << "de-DE";
        QTest::newRow("fr") << "fr"
                            << "mardi 4 mars"
                            << "mar. 4 mars"
                            << "fr-FR";
    }
    void writesDays()
    {
        QFETCH(QString, language);
        QFETCH(QString, day);
        QFETCH(QString, shortDay);
        QFETCH(QString, tag);
        const TimeEntryFormat format { QLocale(language) };
        QCOMPARE(format.day(formatAt(9, 0)), day);
        QCOMPARE(format.shortDay(formatAt(9, 0)), shortDay);
        QCOMPARE(format.languageTag(), tag);
    }

    void followsTheInterfaceLanguage()
    {
        // The scope has to be in the locator before of() is called, as nothing else here asks for
        // German.
        locator().emplace<LocalizationScope>().install(
            lookupAppLocalizations(QStringLiteral("de")));
        const TimeEntryFormat format = TimeEntryFormat::of(nullptr);
        // Taken out before the comparisons, because a failing QCOMPARE returns from the slot at
        // once and would leave German installed for the tests that follow.
        locator().unregister<LocalizationScope>();
        QCOMPARE(format.languageTag(), QString("de-DE"));
        QCOMPARE(format.shortDay(formatAt(9, 0)), QString("Di., 4. März"));
        QCOMPARE(format.clock(formatAt(9, 30)), QString("09:30"));
    }

    // What a time box commits: a text that is no clock time leaves the draft and puts back the
    // time shown; a clock time is applied and shown in the box's own format.
    void commitsTypedTimes_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("understood");
        // The enum goes through the table as an int, which needs no metatype declaration; the test
        // casts it back.
        const int start = int(TimeEntryEnd::start);
        const int end = int(TimeEntryEnd::end);
        QTest::newRow("not a time, start")
            << start << "noon" << formatAt(9, 0) << formatAt(10, 0) << "9:00 AM" << false;
        QTest::newRow("not a time, end")
            << end << "25:00" << formatAt(9, 0) << formatAt(10, 0) << "10:00 AM" << false;
        QTest::newRow("emptied box")
            << end << "" << formatAt(9, 0) << formatAt(10, 0) << "10:00 AM" << false;
        // `understood` tells whether the text was read, not whether the draft changed: "0900"
        // gives the 9:00 already there and still counts.
        QTest::newRow("the shown time, written otherwise")
            << start << "0900" << formatAt(9, 0) << formatAt(10, 0) << "9:00 AM" << true;
        QTest::newRow("an afternoon end")
            << end << "930p" << formatAt(9, 0) << formatAt(21, 30) << "9:30 PM" << true;
        // An end typed earlier than the start is taken as the next day: 8:00 against a start at
        // 9:00 gives a session of 23 hours.
        QTest::newRow("an end before the start")
            << end << "8am" << formatAt(9, 0) << formatAt(8, 0, 1) << "8:00 AM" << true;
    }
    void commitsTypedTimes()
    {
        QFETCH(int, which);
        QFETCH(QString, typed);
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        QFETCH(QString, shown);
        QFETCH(bool, understood);
        const TimeEntryFormat format { QLocale("en") };
        // Every row starts from this draft, 9:00 to 10:00; the table's start and end are the
        // expected outcome, not input.
        const TimeEntryDraft draft(formatAt(9, 0), formatAt(10, 0));
        const TypedTime result = format.typed(draft, TimeEntryEnd(which), typed);
        QCOMPARE(result.draft.start(), start);
        QCOMPARE(result.draft.end(), end);
        QCOMPARE(result.text, shown);
        QCOMPARE(result.understood, understood);
    }
};

class TimeEntryPaletteTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void choosesInkThatReadsOnTheAccent_data()
    {
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QColor>("ink");
        // Written as alpha, red, green, blue: fully opaque, so it equals the #2B1024 expected for
        // the dark phone palette below.
        const QColor dark = QColor::fromRgba(0xFF2B1024);
        QTest::newRow("phone light accent") << QColor("#EC00BE") << QColor(Qt::white);
        QTest::newRow("phone dark accent") << QColor("#FF79C6") << dark;
        QTest::newRow("white") << QColor(Qt::white) << dark;
        QTest::newRow("black") << QColor(Qt::black) << QColor(Qt::white);
    }
    void choosesInkThatReadsOnTheAccent()
    {
        QFETCH(QColor, background);
        QFETCH(QColor, ink);
        QCOMPARE(TimeEntryPalette::inkOn(background), ink);
    }

    void takesTheDesktopColoursFromTheTheme()
    {
        for (const ThemeData *theme : { &appThemeLight(), &appThemeDark() }) {
            const ThemeData desktop = desktopThemeFrom(*theme);
            const ColorScheme &scheme = desktop.scheme;
            const TimeEntryPalette palette = TimeEntryPalette::desktop(scheme);
            QCOMPARE(palette.accent, scheme.primary);
            QCOMPARE(palette.onAccent, TimeEntryPalette::inkOn(scheme.primary));
            QCOMPARE(palette.track, scheme.surfaceContainerHighest);
            QCOMPARE(palette.future, scheme.surfaceContainerLow);
            QCOMPARE(palette.outline, scheme.outlineVariant);
            // The warning is compared with no role of the scheme: it is one of two fixed colours,
            // chosen by brightness.
            QCOMPARE(palette.warning,
                QColor(scheme.brightness == Brightness::dark ? "#FFB74D" : "#B45309"));
        }
        const TimeEntryPalette phoneDark = TimeEntryPalette::phone(Brightness::dark);
        QCOMPARE(phoneDark.accent, QColor("#FF79C6"));
        QCOMPARE(phoneDark.onAccent, QColor("#2B1024"));
        // fromRgba keeps the alpha: 0xDD is 221 of 255, a black about 87 % opaque.
        QCOMPARE(TimeEntryPalette::phone(Brightness::light).text, QColor::fromRgba(0xDD000000));
    }
};

MOSALO_TEST(TimeEntryFormatTest)
MOSALO_TEST(TimeEntryPaletteTest)
#include "time_entry_format_test.moc"
