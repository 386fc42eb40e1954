// The statistics views and the desktop statistics page: the chart, the period control, the
// hidden amounts, the sections over awkward collections, the page's breakpoints and the recap
// image's copy and save, over a real account's repository.
#include "desktop/projects/library_test_account.h"
#include "desktop/shell/desktop_shell.h"
#include "desktop/stats/desktop_stats_page.h"
#include "l10n/app_localizations.h"
#include "pages/stats/recap_card.h"
#include "pages/stats/stats_kits_list.h"
#include "pages/stats/stats_look.h"
#include "pages/stats/stats_sections.h"
#include "pages/tags/person_tags_scope.h"
#include "repos/projects_repository.h"
#include "services/analytics_manager.h"
#include "services/mosa_shared_preferences.h"
#include "services/stats/stats_calculator.h"
#include "support/screen_fixture.h"
#include "support/screenshots.h"
#include "support/test_registry.h"
#include "utils/clock.h"
#include "utils/locator.h"
#include "widgets/localized_texts.h"
#include "widgets/snack_bar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

using namespace mosalo;
using namespace std::chrono_literals;
using mosalo::test::awaitTask;

// Makes both types usable as cells of the test tables below. Like its counterpart for other types,
// the macro has to stand in the global namespace, before the first table that uses the type.
Q_DECLARE_METATYPE(mosalo::Project)
Q_DECLARE_METATYPE(mosalo::StatsHintKind)

namespace {

// The default hour is noon, which keeps a plain date clear of midnight, where a shift of one hour
// would move it to another day. The time is in the zone of the machine that runs the tests.
QDateTime localAt(int year, int month, int day, int hour = 12)
{
    return QDateTime(QDate(year, month, day), QTime(hour, 0), Qt::LocalTime);
}

// A negative duration puts the end before the start, which awkwardKits() uses on purpose. The id
// comes from the start in milliseconds, so two sessions of one kit need different starts to have
// different ids.
WorkLogRecord sessionAt(const QDateTime &start, std::chrono::milliseconds duration)
{
    WorkLogRecord session;
    session.recordId = QStringLiteral("s%1").arg(start.toMSecsSinceEpoch());
    session.timeStarted = start;
    session.timeEnded = start.addMSecs(duration.count());
    return session;
}

QList<StatsBucket> monthBuckets(int year, const QList<double> &values)
{
    QList<StatsBucket> buckets;
    // value() gives 0 for months past the end of the list: { 10, 40, 20, 5, 5 } fills January to
    // May and leaves June to December at zero, and an empty list gives a year without any time.
    for (int month = 1; month <= 12; ++month)
        buckets << StatsBucket { year, month, values.value(month - 1, 0.0) };
    return buckets;
}

// Amounts are in US dollars unless a call passes another currency. The fixed 2020 is the year that
// formatsFigures() expects to read in the all-time heading.
StatsFormat formatFor(
    const QWidget *context, StatsPeriod period, int currentYear, bool hidden = false)
{
    return StatsFormat(AppLocalizations::of(context),
        period,
        currentYear,
        2020,
        Currency::fromCode(QStringLiteral("USD")),
        hidden);
}

// Every text the view shows.
QStringList textsOf(const QWidget *view)
{
    // The search goes through the whole tree below the view and does not ask whether a widget is
    // visible, so a text that is merely hidden still counts as present.
    QStringList texts;
    for (const StatsText *text : view->findChildren<StatsText *>())
        texts << text->text().trimmed();
    for (const QAbstractButton *button : view->findChildren<QAbstractButton *>())
        texts << button->text();
    // The figures above the bars are asked from the chart's own columns, at a width of 400, since
    // they are not among the texts and buttons collected before.
    for (const StatsBars *bars : view->findChildren<StatsBars *>()) {
        for (const StatsBarColumn &column : bars->columns(400))
            texts << column.value;
    }
    return texts;
}

// A kit of the page's tests, stored under `id`.
Project statsKit(const QString &id, const QString &name, ProjectStatusTypes status)
{
    // Gives each kit square drills, so a kit that needs another shape must set it after this call,
    // as crowdedKits() does for c3.
    Project kit = test::libraryKit(id, name, status, 30);
    kit.edit().drillType = DrillType::Square;
    return kit;
}

// A collection with a bit of everything, its kits finished in 2026.
QList<Project> collection2026()
{
    // Three kits carry a finish date in 2026, one is finished without a date, one waits and one is
    // started. Tests count on these numbers and on the order of the returned list.
    Project first = statsKit(
        QStringLiteral("k1"), QStringLiteral("Moon Garden"), ProjectStatusTypes::completedKept);
    first.edit().dateFinished = localAt(2026, 3, 2);
    // Ordered in 2025, so its cost of 32 is not spending of 2026 although the kit is finished in
    // that year. The 25 of k2 and the 28 of k4 give the $53 that hiddenAmountsKeepTheShapes()
    // looks for.
    first.edit().dateOrdered = localAt(2025, 11, 2);
    first.edit().numberOfDrills = 24000;
    first.edit().cost = 32;
    first.edit().obtainedFrom = QStringLiteral("Diamond Art Club");
    first.edit().artistName = QStringLiteral("Lena Ray");
    first.edit().imageUrl = QStringLiteral("https://photos.example.org/k1.jpg");
    first.edit().workLogRecords
        = { sessionAt(localAt(2026, 2, 20), 6h), sessionAt(localAt(2026, 3, 1), 4h) };
    Project second = statsKit(
        QStringLiteral("k2"), QStringLiteral("Harbour Lights"), ProjectStatusTypes::completedSold);
    second.edit().dateFinished = localAt(2026, 6, 9);
    second.edit().dateOrdered = localAt(2026, 1, 9);
    second.edit().numberOfDrills = 18000;
    second.edit().cost = 25;
    // Sold for 60 after costing 25, a gain of 35: this is what lets the money section say that a
    // sale brought more than the kit cost.
    second.edit().priceSold = 60;
    second.edit().obtainedFrom = QStringLiteral("dac");
    second.edit().imageUrl = QStringLiteral("https://photos.example.org/k2.jpg");
    second.edit().workLogRecords = { sessionAt(localAt(2026, 5, 3), 9h) };
    Project third = statsKit(
        QStringLiteral("k3"), QStringLiteral("Autumn Owl"), ProjectStatusTypes::completedGifted);
    third.edit().dateFinished = localAt(2026, 9, 14);
    third.edit().dateOrdered = localAt(2026, 4, 1);
    third.edit().numberOfDrills = 15000;
    third.edit().cost = 40;
    // The one kit with a price in euros, so its 40 cannot simply be added to the dollar amounts.
    third.edit().currency = QStringLiteral("EUR");
    third.edit().workLogRecords = { sessionAt(localAt(2026, 9, 1), 7h) };
    Project waiting = statsKit(QStringLiteral("k4"),
        QStringLiteral("Cherry Blossoms"),
        ProjectStatusTypes::receivedNotStarted);
    waiting.edit().dateReceived = localAt(2026, 2, 1);
    waiting.edit().cost = 28;
    // Has no price and no finish date. It is at index 4, where theKitsListOpensTheKitOrItsEditor()
    // gives it a long session.
    Project started = statsKit(
        QStringLiteral("k5"), QStringLiteral("Starry Night"), ProjectStatusTypes::started);
    started.edit().dateOrdered = localAt(2026, 7, 1);
    started.edit().workLogRecords = { sessionAt(localAt(2026, 10, 1), 3h) };
    // Finished but without a finish date, so it is the one kit behind the no-finish-date link and
    // it stays out of the recap's count. It has no name and no price either.
    Project undated = statsKit(QStringLiteral("k6"), QString(), ProjectStatusTypes::completedKept);
    undated.edit().dateOrdered = localAt(2026, 8, 1);
    return { first, second, third, waiting, started, undated };
}

// The awkward records that must still give figures: dates in the future, zero and absurd
// canvases, an unknown currency, sessions that end before they start or overlap.
QList<Project> awkwardKits()
{
    Project future = statsKit(
        QStringLiteral("a1"), QStringLiteral("Future"), ProjectStatusTypes::completedKept);
    future.edit().dateFinished = localAt(2099, 1, 1);
    future.edit().dateOrdered = localAt(2098, 1, 1);
    // An area of zero would turn a figure divided by it into infinity or NaN, which the test looks
    // for in the texts.
    future.edit().dimensions = PictureDimensions { 0.0, 0.0, SizeMeasureUnit::cm };
    Project huge
        = statsKit(QStringLiteral("a2"), QStringLiteral("Huge"), ProjectStatusTypes::started);
    // The area comes to 1e24, far more than a 64-bit integer can hold, so a figure that passed
    // through one would overflow.
    huge.edit().dimensions = PictureDimensions { 1e12, 1e12, SizeMeasureUnit::inch };
    huge.edit().cost = 1e15;
    huge.edit().currency = QStringLiteral("ZZZ");
    // The first session ends five hours before it starts. The other two run from 12:00 to 14:00
    // and from 13:00 to 15:00, so they share an hour.
    huge.edit().workLogRecords = { sessionAt(localAt(2026, 3, 1), -5h),
        sessionAt(localAt(2026, 3, 2), 2h),
        sessionAt(localAt(2026, 3, 2, 13), 2h) };
    Project odd
        = statsKit(QStringLiteral("a3"), QStringLiteral("Odd"), ProjectStatusTypes::completedSold);
    odd.edit().dateFinished = localAt(2026, 2, 1);
    // Neither a count of drills nor a sale price should be negative; the test checks that no text
    // shows a number with a minus in front.
    odd.edit().numberOfDrills = -40;
    odd.edit().priceSold = -10;
    // A single session of 30 hours, from noon on 5 January to 18:00 on the next day, so it crosses
    // midnight.
    odd.edit().workLogRecords = { sessionAt(localAt(2026, 1, 5), 30h) };
    return { future, huge, odd };
}

// What crowds a narrow page: two finished kits (no pace yet), canvases of every size, one kit
// of special drills among three and a kit that cost a trillion.
QList<Project> crowdedKits()
{
    // Together with c3 this gives the size groups their two ends, 30 × 30 cm and 80 × 100 cm,
    // while c2 keeps the canvas that libraryKit() gives it.
    Project small = statsKit(
        QStringLiteral("c1"), QStringLiteral("Tiny Owl"), ProjectStatusTypes::completedKept);
    small.edit().dimensions = PictureDimensions { 30.0, 30.0, SizeMeasureUnit::cm };
    small.edit().dateFinished = localAt(2026, 3, 2);
    small.edit().dateOrdered = localAt(2026, 1, 2);
    small.edit().numberOfDrills = 14000;
    small.edit().cost = 12;
    small.edit().obtainedFrom = QStringLiteral("Diamond Art Club");
    small.edit().workLogRecords = { sessionAt(localAt(2026, 2, 20), 5h) };
    Project dear = statsKit(QStringLiteral("c2"),
        QStringLiteral("Harbour at Night"),
        ProjectStatusTypes::completedKept);
    dear.edit().dateFinished = localAt(2026, 6, 9);
    dear.edit().dateOrdered = localAt(2026, 2, 9);
    dear.edit().numberOfDrills = 30000;
    // With the 12 of c1 and the 45 of c3 the year's spending is 1,000,000,000,057, the widest
    // amount the page has to fit.
    dear.edit().cost = 1e12;
    dear.edit().obtainedFrom = QStringLiteral("Sparkle Shop");
    dear.edit().workLogRecords = { sessionAt(localAt(2026, 5, 3), 10h) };
    Project large = statsKit(QStringLiteral("c3"),
        QStringLiteral("Grand Canal at Sunset"),
        ProjectStatusTypes::receivedNotStarted);
    large.edit().dimensions = PictureDimensions { 80.0, 100.0, SizeMeasureUnit::cm };
    // One special kit beside two square ones takes a third of the shapes bar, a segment narrow
    // enough to test how its text is shortened.
    large.edit().drillType = DrillType::Special;
    large.edit().dateReceived = localAt(2026, 2, 1);
    large.edit().cost = 45;
    return { small, dear, large };
}

// Builds all four sections of a snapshot in one look.
QWidget *allSections(QWidget *parent,
    const StatsLook &look,
    const StatsSnapshot &stats,
    const StatsFormat &format,
    const QDateTime &now)
{
    // The parent owns the holder and the layout hands the sections to the holder, so deleting the
    // returned widget removes all four. The callbacks are empty: a click in these sections leads
    // nowhere.
    auto *holder = new QWidget(parent);
    auto *column = new QVBoxLayout(holder);
    column->addWidget(new StatsStashSection(look, stats.stash, format, now, [](bool) {}));
    column->addWidget(new StatsMoneySection(
        look, stats.money, format, now, [](bool) {}, [] {}));
    column->addWidget(
        new StatsTimeSection(look, stats.time, stats.hints.longSessions, format, now, [] {}));
    column->addWidget(new StatsCollectionSection(look, stats.collection, format, {}));
    // Shown so that the layout gives the sections real sizes before a test reads their texts and
    // bars.
    holder->resize(900, 2400);
    holder->show();
    return holder;
}

} // namespace

// The shared views and sections.
class StatsViewsTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before each row of a data table as well, so every row gets its own window.
    void init() { screen_ = std::make_unique<test::ScreenFixture>(); }
    void cleanup() { screen_.reset(); }

    void barsFollowTheCalendar_data()
    {
        QTest::addColumn<bool>("computer");
        QTest::newRow("computer") << true;
        QTest::newRow("phone") << false;
    }

    // The current year seen in March: April to December are future stubs and March is
    // highlighted although February is larger.
    void barsFollowTheCalendar()
    {
        QFETCH(bool, computer);
        const StatsLook look
            = computer ? StatsLook::computerOf(screen_->window()) : StatsLook::phone(false);
        const QDateTime now = localAt(2026, 3, 15);
        const StatsFormat format = formatFor(screen_->window(), StatsYear { 2026 }, 2026);
        // April and May have values of 5 although they lie after the clock's 15 March. They must
        // still come out as stubs, which shows that the date decides and not an empty month.
        StatsBars bars(
            look,
            monthBuckets(2026, { 10, 40, 20, 5, 5 }),
            format,
            [](double v) { return QString::number(v); },
            QStringLiteral("Logged"),
            now);
        const QList<StatsBarColumn> columns = bars.columns(600);
        QCOMPARE(columns.size(), 12);
        // February has the largest value, so its bar takes the full height for bars, which is the
        // chart's height less 40.
        const qreal tallest = StatsBars::heightFor(look) - 40;
        QCOMPARE(columns.at(1).bar.height(), tallest);
        QCOMPARE(columns.at(2).color, look.highlight);
        QCOMPARE(columns.at(1).color, look.bar);
        // March shows its value in both looks because it is the highlighted month. The phone look
        // leaves out the value of February, while the computer look shows it too.
        QCOMPARE(columns.at(2).value, computer ? QStringLiteral("20") : QStringLiteral("20"));
        QCOMPARE(columns.at(1).value, computer ? QStringLiteral("40") : QString());
        // Indexes 3 to 11 are April to December. A stub has the track colour, the smallest height
        // and no value text.
        for (int i = 3; i < 12; ++i) {
            QVERIFY(columns.at(i).future);
            QCOMPARE(columns.at(i).color, look.track);
            QCOMPARE(columns.at(i).bar.height(), 4.0);
            QVERIFY(columns.at(i).value.isEmpty());
        }
        QCOMPARE(columns.first().label, QStringLiteral("J"));
        // A width of 600 leaves 50 for each of the twelve columns, so the limit on the bar's width
        // applies and not the space there is.
        QVERIFY(columns.at(0).bar.width() <= (computer ? 26 : 20));
    }

    // A past year without time: every bar 4 high, January highlighted, no value text.
    void anEmptyPastYearIsFlat()
    {
        const StatsLook look = StatsLook::computerOf(screen_->window());
        const StatsFormat format = formatFor(screen_->window(), StatsYear { 2024 }, 2026);
        StatsBars bars(
            look,
            monthBuckets(2024, {}),
            format,
            [](double v) { return QString::number(v); },
            {},
            localAt(2026, 3, 15));
        const QList<StatsBarColumn> columns = bars.columns(600);
        // All twelve values are zero, so the largest is zero as well: dividing by it must not
        // reach the heights, which stay at 4. Among equal months the first takes the highlight.
        for (qsizetype i = 0; i < columns.size(); ++i) {
            QCOMPARE(columns.at(i).bar.height(), 4.0);
            QVERIFY(columns.at(i).value.isEmpty());
            QCOMPARE(columns.at(i).color, i == 0 ? look.highlight : look.bar);
        }
    }

    void periodControlSteps_data()
    {
        QTest::addColumn<bool>("allTime");
        QTest::addColumn<int>("shown");
        QTest::addColumn<bool>("backEnabled");
        QTest::addColumn<bool>("forwardEnabled");
        // The control is given 2024, 2025 and 2026. The first has no year before it and the last
        // none after it, so one arrow is disabled at each end.
        QTest::newRow("first year") << false << 2024 << false << true;
        QTest::newRow("middle year") << false << 2025 << true << true;
        QTest::newRow("current year") << false << 2026 << true << false;
        // The two false values are not compared: in all time the test checks that the arrows do
        // not exist and returns early.
        QTest::newRow("all time") << true << 2026 << false << false;
    }

    void periodControlSteps()
    {
        QFETCH(bool, allTime);
        QFETCH(int, shown);
        QFETCH(bool, backEnabled);
        QFETCH(bool, forwardEnabled);
        // The control calls back into this list by reference, so it is declared first and outlives
        // the control.
        QList<StatsPeriod> asked;
        const StatsPeriod period
            = allTime ? StatsPeriod(StatsAllTime {}) : StatsPeriod(StatsYear { shown });
        StatsPeriodControl control(
            StatsLook::computerOf(screen_->window()),
            period,
            2026,
            { 2024, 2025, 2026 },
            [&asked](StatsPeriod p) { asked << p; },
            screen_->window());
        control.show();
        QCOMPARE(control.shownYear(), shown);
        QCOMPARE(control.yearSegment()->isChecked(), !allTime);
        QCOMPARE(control.allTimeSegment()->isChecked(), allTime);
        if (allTime) {
            QVERIFY(!control.backButton());
            QVERIFY(!control.forwardButton());
            // From all time, a click on the year segment asks for the year the control holds, here
            // 2026.
            QTest::mouseClick(control.yearSegment(), Qt::LeftButton);
            QCOMPARE(asked, (QList<StatsPeriod> { StatsYear { 2026 } }));
            return;
        }
        QCOMPARE(control.backButton()->isEnabled(), backEnabled);
        QCOMPARE(control.forwardButton()->isEnabled(), forwardEnabled);
        // The control does not move by itself. Made with 2025, it asks for 2024 and then for 2026,
        // both counted from 2025 and not from its own last request. A disabled arrow asks for
        // nothing, nor does the year segment when a year is already shown.
        QTest::mouseClick(control.backButton(), Qt::LeftButton);
        QTest::mouseClick(control.forwardButton(), Qt::LeftButton);
        QTest::mouseClick(control.yearSegment(), Qt::LeftButton);
        QList<StatsPeriod> expected;
        if (backEnabled)
            expected << StatsYear { shown - 1 };
        if (forwardEnabled)
            expected << StatsYear { shown + 1 };
        QCOMPARE(asked, expected);
    }

    void formatsFigures()
    {
        const StatsFormat format = formatFor(screen_->window(), StatsYear { 2026 }, 2026);
        // Anything below one month still reads as one month. 14 splits into 12 and 2, and for 24
        // the part with zero months is left out.
        QCOMPARE(format.months(0.4), QStringLiteral("1 month"));
        QCOMPARE(format.months(14), QStringLiteral("1 year 2 months"));
        QCOMPARE(format.months(24), QStringLiteral("2 years"));
        // Months are counted on the calendar, not in days. 31 January to 1 March is 29 days but
        // passes a whole month, while 15 March to 14 April is 30 days and falls one day short of
        // it, so it is given in days.
        QCOMPARE(format.age(localAt(2026, 1, 31), localAt(2026, 3, 1)), QStringLiteral("1 month"));
        QCOMPARE(format.age(localAt(2026, 3, 15), localAt(2026, 4, 14)), QStringLiteral("30 days"));
        // An end before the start counts as no time at all.
        QCOMPARE(format.age(localAt(2026, 5, 1), localAt(2026, 4, 1)), QStringLiteral("0 days"));
        // A started hour is not rounded up: 9 h 59 min stays at 9 h. Amounts lose their cents, and
        // NaN becomes zero instead of reaching the text.
        QCOMPARE(format.hours(9h + 59min), QStringLiteral("9 h"));
        QCOMPARE(format.money(1234.4), QStringLiteral("$1,234"));
        QCOMPARE(format.money(std::nan("")), QStringLiteral("$0"));
        // Hiding covers an amount in another currency too, and its symbol goes with it. Headings
        // and empty states hold no amount, so they read as usual.
        const StatsFormat hidden = formatFor(screen_->window(), StatsAllTime {}, 2026, true);
        QCOMPARE(
            hidden.money(1234.4, Currency::fromCode(QStringLiteral("EUR"))), QStringLiteral("•••"));
        QCOMPARE(hidden.spentHeading(), QStringLiteral("Spent since 2020"));
        QCOMPARE(hidden.noSales(), QStringLiteral("no kits sold yet"));
    }

    // With amounts hidden every amount reads "•••", the per-kit and profit clauses go, and the
    // bars and meters still follow the amounts.
    void hiddenAmountsKeepTheShapes()
    {
        const QDateTime now = localAt(2026, 12, 10);
        const StatsSnapshot stats = computeStats(
            Currency::fromCode(QStringLiteral("USD")), now, StatsYear { 2026 }, collection2026());
        const StatsLook look = StatsLook::computerOf(screen_->window());
        // The two sections get the same figures and differ in the hidden flag alone, so any other
        // difference between them comes from hiding. Empty callbacks are enough, since nothing is
        // clicked.
        auto *shown = new StatsMoneySection(look,
            stats.money,
            formatFor(screen_->window(), StatsYear { 2026 }, 2026, false),
            now,
            {},
            {},
            screen_->window());
        auto *hidden = new StatsMoneySection(look,
            stats.money,
            formatFor(screen_->window(), StatsYear { 2026 }, 2026, true),
            now,
            {},
            {},
            screen_->window());
        const QStringList shownTexts = textsOf(shown);
        const QStringList hiddenTexts = textsOf(hidden);
        // First makes sure that the visible section has the amount and the clauses; otherwise
        // their absence from the hidden one would prove nothing.
        QVERIFY(shownTexts.join(' ').contains(QStringLiteral("$53")));
        QVERIFY(shownTexts.join(' ').contains(QStringLiteral("About")));
        QVERIFY(shownTexts.join(' ').contains(QStringLiteral("more than it cost")));
        for (const QString &text : hiddenTexts) {
            QVERIFY2(!text.contains(QLatin1Char('$')) && !text.contains(QStringLiteral("€")),
                qPrintable(text));
            QVERIFY2(!text.contains(QStringLiteral("About")), qPrintable(text));
            QVERIFY2(!text.contains(QStringLiteral("cost")), qPrintable(text));
        }
        QVERIFY(hiddenTexts.contains(QStringLiteral("•••")));
        // The sign of a gain stays in front of the dots.
        QVERIFY(hiddenTexts.contains(QStringLiteral("+ •••")));
        const QList<StatsBarColumn> a = shown->findChild<StatsBars *>()->columns(500);
        const QList<StatsBarColumn> b = hidden->findChild<StatsBars *>()->columns(500);
        QCOMPARE(a.size(), b.size());
        // Without this flag the loop would also pass if no column of the hidden chart had a value
        // to look at.
        bool anyValue = false;
        for (qsizetype i = 0; i < a.size(); ++i) {
            QCOMPARE(a.at(i).bar, b.at(i).bar);
            if (!b.at(i).value.isEmpty()) {
                anyValue = true;
                QCOMPARE(b.at(i).value, QStringLiteral("•••"));
            }
        }
        QVERIFY(anyValue);
        // The meters are compared as fractions in the order found. The later check for an empty
        // list keeps two sections without meters from counting as equal.
        QList<double> shownMeters;
        QList<double> hiddenMeters;
        for (const StatsMeter *meter : shown->findChildren<StatsMeter *>())
            shownMeters << meter->fraction();
        for (const StatsMeter *meter : hidden->findChildren<StatsMeter *>())
            hiddenMeters << meter->fraction();
        QCOMPARE(hiddenMeters, shownMeters);
        QVERIFY(!shownMeters.isEmpty());
    }

    void awkwardCollectionsGiveFigures_data()
    {
        QTest::addColumn<QList<Project>>("kits");
        QTest::addColumn<bool>("allTime");
        // Both kinds of period are run for each list, since a year picks the records by date and
        // all time does not.
        QTest::newRow("no kits, year") << QList<Project> {} << false;
        QTest::newRow("no kits, all time") << QList<Project> {} << true;
        QTest::newRow("awkward, year") << awkwardKits() << false;
        QTest::newRow("awkward, all time") << awkwardKits() << true;
    }

    // Whatever the records, the sections show figures or empty states: no NaN, no infinity, no
    // negative count.
    void awkwardCollectionsGiveFigures()
    {
        QFETCH(QList<Project>, kits);
        QFETCH(bool, allTime);
        const QDateTime now = localAt(2026, 3, 20);
        const StatsPeriod period
            = allTime ? StatsPeriod(StatsAllTime {}) : StatsPeriod(StatsYear { 2026 });
        const StatsSnapshot stats
            = computeStats(Currency::fromCode(QStringLiteral("USD")), now, period, kits);
        for (const StatsLook &look :
            { StatsLook::computerOf(screen_->window()), StatsLook::phone(true) }) {
            // The view is deleted at the end of each turn, so the second look is not read together
            // with the first. If a check fails before that, the window still owns the view and
            // removes it in cleanup().
            QWidget *view = allSections(
                screen_->window(), look, stats, formatFor(screen_->window(), period, 2026), now);
            for (const QString &text : textsOf(view)) {
                QVERIFY2(
                    !text.contains(QStringLiteral("nan"), Qt::CaseInsensitive), qPrintable(text));
                QVERIFY2(
                    !text.contains(QStringLiteral("inf"), Qt::CaseInsensitive), qPrintable(text));
                // Looks for a hyphen or a true minus sign at the start of a text or after a space,
                // directly before a digit. "-40" matches, while the hyphen inside "2025-26" does
                // not.
                QVERIFY2(
                    !QRegularExpression(QStringLiteral("(^|\\s)[-−]\\d")).match(text).hasMatch(),
                    qPrintable(text));
            }
            for (const StatsBars *bars : view->findChildren<StatsBars *>()) {
                // 4 is the height of a stub or of an empty month, so no bar may be lower, and
                // isfinite() also catches a height divided by a largest value of zero.
                for (const StatsBarColumn &column : bars->columns(500))
                    QVERIFY(std::isfinite(column.bar.height()) && column.bar.height() >= 4);
            }
            delete view;
        }
    }

    // An empty collection: the stash stops after its figure, money shows zero and no sales,
    // time asks for a pace, the collection shows neither lists nor shapes.
    void anEmptyCollectionShowsEmptyStates()
    {
        const QDateTime now = localAt(2026, 3, 20);
        const StatsSnapshot stats
            = computeStats(Currency::fromCode(QStringLiteral("USD")), now, StatsYear { 2026 }, {});
        QWidget *view = allSections(screen_->window(),
            StatsLook::computerOf(screen_->window()),
            stats,
            formatFor(screen_->window(), StatsYear { 2026 }, 2026),
            now);
        const QStringList texts = textsOf(view);
        QVERIFY(texts.contains(QStringLiteral("kits waiting")));
        // The bar that splits the waiting kits would have nothing to split, so it is not made at
        // all.
        QVERIFY(!view->findChild<StatsStashSection *>()->findChild<StatsStackedBar *>());
        QVERIFY(texts.contains(QStringLiteral("$0")));
        QVERIFY(texts.contains(QStringLiteral("On 0 kits, prices on 0.")));
        QVERIFY(texts.contains(QStringLiteral("None")));
        QVERIFY(texts.contains(QStringLiteral("no kits sold in 2026")));
        QVERIFY(texts.contains(QStringLiteral("0 kits")));
        QVERIFY(texts.contains(QStringLiteral("Log time on 3 kits to see your pace")));
        QVERIFY(!texts.contains(QStringLiteral("Fastest kit")));
        QVERIFY(!texts.contains(QStringLiteral("Shops")));
        QVERIFY(!texts.contains(QStringLiteral("Drill shape")));
        QVERIFY(!texts.contains(QStringLiteral("Sizes")));
        // The holder of the shop rows exists even without shops, so the test looks inside it and
        // expects no child.
        QVERIFY(view->findChild<QWidget *>(QStringLiteral("statsShopRows"))
                    ->findChildren<QWidget *>()
                    .isEmpty());
        delete view;
    }

    // Shapes: three square and one round among four kits take three quarters and a quarter.
    void shapeBarSplitsByCount()
    {
        StatsCollection collection;
        collection.kits = 4;
        // Special has a count of 0 and must not become a segment, which is why two segments are
        // expected for three shapes.
        collection.shapes
            = { { DrillShape::square, 3 }, { DrillShape::round, 1 }, { DrillShape::special, 0 } };
        collection.sizes = { { StatsSizeGroup::small, 0 },
            { StatsSizeGroup::medium, 0 },
            { StatsSizeGroup::large, 0 } };
        const StatsLook look = StatsLook::computerOf(screen_->window());
        StatsCollectionSection section(
            look, collection, formatFor(screen_->window(), StatsYear { 2026 }, 2026), {});
        auto *bar = section.findChild<StatsStackedBar *>();
        QVERIFY(bar);
        QCOMPARE(bar->segments().size(), 2);
        QCOMPARE(bar->segments().at(0).text, QStringLiteral("Square 75%"));
        QCOMPARE(bar->segments().at(1).text, QStringLiteral("Round 25%"));
        // With a width of 402 the two boxes take 400 and leave 2 beside them: three quarters are
        // 300 and one quarter is 100.
        const QList<QRectF> boxes = bar->segmentBoxes(402);
        QCOMPARE(boxes.at(0).width(), 300.0);
        QCOMPARE(boxes.at(1).width(), 100.0);
        // The spoken name gives the counts, while the segments show percentages.
        QCOMPARE(bar->accessibleName(), QStringLiteral("Square 3, Round 1"));
    }

    void kitDetails_data()
    {
        QTest::addColumn<Project>("kit");
        QTest::addColumn<QString>("details");
        Project started = Project::createEmptyProject(ProjectStatusTypes::started);
        started.edit().dateStarted = localAt(2025, 3, 9);
        Project finishedOnly = Project::createEmptyProject(ProjectStatusTypes::completedKept);
        // A finish date is not named in the details, but it is a date, so the text for a kit
        // without any dates must not appear either.
        finishedOnly.edit().dateFinished = localAt(2025, 3, 9);
        QTest::newRow("started") << started << QStringLiteral("Started, started March 2025");
        QTest::newRow("finish date only") << finishedOnly << QStringLiteral("Kept");
        QTest::newRow("no dates") << Project::createEmptyProject(ProjectStatusTypes::onHold)
                                  << QStringLiteral("On Hold, no dates at all");
    }

    void kitDetails()
    {
        QFETCH(Project, kit);
        QFETCH(QString, details);
        const QString title
            = LocalizedProjectStatus::localizedTitle(kit->status, AppLocalizations::of());
        // The status word in the table serves only for reading. The pattern takes the text up to
        // the first comma and puts the localized title there, so "Started, started March 2025"
        // checks the part after the comma. "Kept" has no comma and is replaced as a whole.
        QCOMPARE(statsKitDetails(AppLocalizations::of(), kit),
            details.replace(QRegularExpression(QStringLiteral("^[^,]+")), title));
    }

    // The start month is named on its own with its year: the nominative where a language
    // declines month names ("березень", not the genitive "березня").
    void kitDetailsNameTheMonthOnItsOwn_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("details");
        QTest::newRow("en") << QStringLiteral("en")
                            << QStringLiteral("Started, started March 2025");
        QTest::newRow("de") << QStringLiteral("de")
                            << QStringLiteral("Begonnen, begonnen im März 2025");
        QTest::newRow("uk") << QStringLiteral("uk")
                            << QStringLiteral("Розпочато, розпочато: березень 2025");
    }
    void kitDetailsNameTheMonthOnItsOwn()
    {
        QFETCH(QString, language);
        QFETCH(QString, details);
        Project started = Project::createEmptyProject(ProjectStatusTypes::started);
        started.edit().dateStarted = localAt(2025, 3, 9);
        // The texts are looked up by language code, so the row does not depend on the language of
        // the window.
        const auto l10n = lookupAppLocalizations(language);
        const QString title = LocalizedProjectStatus::localizedTitle(started->status, *l10n);
        // As in kitDetails(), the status title is put in first and the comparison is about the
        // wording after the comma.
        QCOMPARE(statsKitDetails(*l10n, started),
            details.replace(QRegularExpression(QStringLiteral("^[^,]+")), title));
    }

private:
    std::unique_ptr<test::ScreenFixture> screen_;
};

MOSALO_TEST(StatsViewsTest)

namespace {

// The flow of the page's tests: the kits it opened and the kits whose editor it opened.
struct StatsFlow final : ProjectsFlow {
    // Notes the id instead of opening a page. A kit without an id would leave an empty entry, so
    // the call would still show up in the list.
    void openProject(QWidget *, const Project &kit) override
    {
        opened << kit->documentID.value_or(QString());
    }
    QCoro::Task<> createProject(QWidget *, bool, QString, std::optional<QString>) override
    {
        // Makes the function a coroutine, so that it returns a task which has nothing left to do.
        co_return;
    }
    void editProject(QWidget *, const Project &kit) override
    {
        // Kept apart from the opened kits, since the tests must tell a kit that was opened from
        // one whose editor was.
        edited << kit->documentID.value_or(QString());
    }
    void onEditorFinished(QWidget *, const ProjectEditorResult &) override { }

    QStringList opened;
    QStringList edited;
};

// The page's account: the kits stored, the program-wide services registered, a clock the test
// sets and a snack-bar host on the window.
struct StatsPageFixture {
    // In the initializers "kits" is the parameter, the list; in the rest of the struct it is the
    // member, the number of kits. The list goes to the account, the number is what makePage()
    // waits for.
    explicit StatsPageFixture(
        const QList<Project> &kits, const QDateTime &now, QSize window = { 1100, 760 })
        : kits(static_cast<int>(kits.size()))
        , screen(test::ScreenOptions { .windowSize = window })
        , clock(std::make_shared<ManualClock>(now))
        , account(kits)
    {
        // The clock is set before any page is made, since the date decides on the recap card and
        // on the current year.
        setAppClock(clock);
        new SnackBarHost(screen.window());
    }

    // Without a dialog the page gets the real one, so a test that saves passes its own. If the
    // kits do not arrive within 10 seconds there is just a warning, and the test's own checks then
    // fail.
    DesktopStatsPage *makePage(RecapSaveDialog dialog = {})
    {
        // The page has to be shown before the wait, since a page that is not shown computes
        // nothing and the count would stay at zero.
        DesktopStatsPage *page = makeHiddenPage(std::move(dialog));
        page->show();
        // The repository's list arrives after the first state; the figures follow it.
        if (!QTest::qWaitFor(
                [page, this] { return page->cubit().state().stats.collection.kits == kits; },
                10000))
            qWarning("The kits did not reach the statistics");
        return page;
    }

    // The page as the workspace makes the page of a tab not selected: not shown.
    DesktopStatsPage *makeHiddenPage(RecapSaveDialog dialog = {})
    {
        // The page gets references to the account's services and a pointer to the flow, both
        // members of the fixture. Through the flow a test sees which kits the page opened.
        DesktopStatsPageServices services { account.scope->projects(),
            account.preferences.preferences(),
            *account.analytics.manager,
            account.covers,
            nullptr,
            &personTagsScopeOf(*account.scope),
            &flow,
            dialog ? std::move(dialog) : RecapSaveDialog(askRecapSavePath),
            nullptr };
        auto *page = new DesktopStatsPage(std::move(services), screen.window());
        // Sized like the window although it is not shown yet, so the first layout already has its
        // real width.
        page->setGeometry(screen.window()->rect());
        return page;
    }

    // The sink keeps each call as one text with its parameters, so the name of the event is found
    // at its start and "how=save" or "how=copy" further on.
    [[nodiscard]] QStringList recapEvents() const
    {
        QStringList events;
        for (const QString &call : account.analytics.sink->calls) {
            if (call.startsWith(QStringLiteral("stats_recap_shared")))
                events << call;
        }
        return events;
    }

    // The texts here look like "stats_hint_opened(kind=no_price)", so a test can compare the kind
    // along with the number of events.
    [[nodiscard]] QStringList hintEvents() const
    {
        QStringList events;
        for (const QString &call : account.analytics.sink->calls) {
            if (call.startsWith(QStringLiteral("stats_hint_opened")))
                events << call;
        }
        return events;
    }

    // An empty text stands for no message, and also for a window without a host.
    [[nodiscard]] QString snackText() const
    {
        SnackBarHost *host = screen.window()->findChild<SnackBarHost *>();
        return host ? host->currentText() : QString();
    }

    int kits = 0;
    test::ScreenFixture screen;
    std::shared_ptr<ManualClock> clock;
    test::LibraryAccount account;
    StatsFlow flow;
};

// Resizes the page so that its content is `width` wide.
void setContentWidth(DesktopStatsPage *page, int width)
{
    // The content is narrower than the page, so the page changes by the missing difference: with a
    // page of 1200 and a content of 1150, a wish for 900 gives 950. The space beside the content
    // may change with the width, hence up to three rounds. The function does not report a miss, so
    // the caller compares the width itself.
    for (int round = 0; round < 3 && page->contentWidth() != width; ++round) {
        page->resize(page->width() + width - page->contentWidth(), page->height());
        QApplication::processEvents();
    }
}

} // namespace

// The desktop statistics page.
class DesktopStatsPageTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs after the test function has returned and its fixture is gone. The services and the
    // clock are program-wide, and without this the next test would start with those of the last
    // one.
    void cleanup()
    {
        locator().reset();
        setAppClock(nullptr);
    }

    void overviewBreakpoints_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("overview");
        QTest::addColumn<int>("columns");
        // The layout goes into the table as an int, so the enum needs no declaration as a meta
        // type.
        QTest::newRow("1000") << 1000 << int(StatsOverviewLayout::oneRow) << 2;
        QTest::newRow("900") << 900 << int(StatsOverviewLayout::recapBelow) << 2;
        // 776 and 775 lie on the two sides of the limit between two columns and one. The overview
        // stays the same there, so its own limits are at other widths.
        QTest::newRow("776") << 776 << int(StatsOverviewLayout::recapBelow) << 2;
        QTest::newRow("775") << 775 << int(StatsOverviewLayout::recapBelow) << 1;
        QTest::newRow("650") << 650 << int(StatsOverviewLayout::stacked) << 1;
    }

    // Not shown, the page computes nothing however the kits change; shown, it computes once,
    // with the latest kits, and offers December's recap.
    void computesOnlyWhenShown()
    {
        StatsPageFixture fixture(collection2026(), localAt(2026, 12, 10));
        DesktopStatsPage *page = fixture.makeHiddenPage();
        ProjectsRepository &projects = fixture.account.scope->projects();
        // The repository loads in the background. Waiting here makes sure that the kits are there
        // and that the page had something it could have computed.
        QTRY_COMPARE(projects.currentProjects().size(), fixture.kits);
        Project late = statsKit(
            QStringLiteral("k9"), QStringLiteral("Late Bloom"), ProjectStatusTypes::completedKept);
        late.edit().dateFinished = localAt(2026, 11, 30);
        awaitTask(projects.insertProject(late));
        // The new kit is in the list before the page's counter is read, so zero means the page
        // ignored the change and not that none had come.
        QCOMPARE(projects.currentProjects().size(), fixture.kits + 1);
        QCOMPARE(page->cubit().computations(), 0);
        QVERIFY(!page->recapCard());

        page->show();
        // Compared without waiting: the first computation happens within show() itself, and the
        // earlier changes do not add further ones.
        QCOMPARE(page->cubit().computations(), 1);
        QCOMPARE(page->cubit().state().stats.collection.kits, fixture.kits + 1);
        QVERIFY(page->recapCard());
        QVERIFY(page->recapController());
        // k1, k2 and k3 finished in 2026 and k9 joins them. k6 is finished too but has no date, so
        // it does not count.
        QCOMPARE(page->recapController()->recap().finished, 4);
    }

    // In December with a kit finished in the year the recap card joins the overview.
    void overviewBreakpoints()
    {
        QFETCH(int, width);
        QFETCH(int, overview);
        QFETCH(int, columns);
        // The window is wider than the usual 1100, which leaves room for a content of 1000.
        StatsPageFixture fixture(collection2026(), localAt(2026, 12, 10), { 1200, 760 });
        DesktopStatsPage *page = fixture.makePage();
        QVERIFY(page->recapCard());
        setContentWidth(page, width);
        QCOMPARE(page->contentWidth(), width);
        QCOMPARE(int(page->overviewLayout()), overview);
        QCOMPARE(page->sectionColumns(), columns);
        // The place of the recap card shows that the layout was carried out and not just named:
        // level with the finished card in one row, below its lower edge otherwise.
        const QRect finished
            = page->findChild<QWidget *>(QStringLiteral("statsFinishedCard"))->geometry();
        const QRect recap = page->recapCard()->geometry();
        if (overview == int(StatsOverviewLayout::oneRow))
            QCOMPARE(recap.top(), finished.top());
        else
            QVERIFY(recap.top() > finished.bottom());
    }

    // In all time the no-finish-date link is not there; in a year it names the kits.
    void noFinishDateLinkOnlyInAYear()
    {
        StatsPageFixture fixture(collection2026(), localAt(2026, 12, 10));
        DesktopStatsPage *page = fixture.makePage();
        // k6 is the one kit meant: finished, but without a finish date.
        auto *link = page->findChild<StatsHintLink *>(QStringLiteral("statsNoFinishDateLink"));
        QVERIFY(link);
        QCOMPARE(link->text(), QStringLiteral("1 finished kit has no finish date"));
        QTest::mouseClick(page->periodControl()->allTimeSegment(), Qt::LeftButton);
        // The new period reaches the state after the click has returned, so the test waits for it.
        // After that the link must be gone from the tree, not just hidden.
        QTRY_VERIFY(std::holds_alternative<StatsAllTime>(page->cubit().state().period));
        QVERIFY(!page->findChild<StatsHintLink *>(QStringLiteral("statsNoFinishDateLink")));
    }

    void theKitsListOpensTheKitOrItsEditor_data()
    {
        QTest::addColumn<StatsHintKind>("kind");
        QTest::addColumn<bool>("choose");
        QTest::addColumn<QString>("event");
        QTest::addColumn<QStringList>("opened");
        QTest::addColumn<QStringList>("edited");
        const QStringList none;
        QTest::newRow("no finish date, chosen")
            << StatsHintKind::noFinishDate << true << QStringLiteral("no_finish_date") << none
            << QStringList { QStringLiteral("k6") };
        QTest::newRow("no finish date, closed") << StatsHintKind::noFinishDate << false
                                                << QStringLiteral("no_finish_date") << none << none;
        // k5 is the answer because the test gives k6 a price first; with two kits lacking one the
        // list would have two rows.
        QTest::newRow("no price, chosen")
            << StatsHintKind::noPrice << true << QStringLiteral("no_price") << none
            << QStringList { QStringLiteral("k5") };
        QTest::newRow("long session, chosen")
            << StatsHintKind::longSession << true << QStringLiteral("long_session")
            << QStringList { QStringLiteral("k5") } << none;
        QTest::newRow("long session, closed") << StatsHintKind::longSession << false
                                              << QStringLiteral("long_session") << none << none;
    }

    // A hint opens its kits in a 520 × 600 sheet and sends its event at once, whatever the
    // person does next; a chosen kit opens itself for long sessions and its editor otherwise,
    // Close opens nothing.
    void theKitsListOpensTheKitOrItsEditor()
    {
        QFETCH(StatsHintKind, kind);
        QFETCH(bool, choose);
        QFETCH(QString, event);
        QFETCH(QStringList, opened);
        QFETCH(QStringList, edited);
        // Indexes 4 and 5 below are k5 and k6 in the order of collection2026(), so a kit inserted
        // before them would change the wrong records.
        QList<Project> kits = collection2026();
        // A 13-hour sitting on the started kit: a long session.
        kits[4].edit().workLogRecords << sessionAt(localAt(2026, 10, 5, 8), 13h);
        // A price on the undated kit: the started one is the one kit without a price.
        kits[5].edit().cost = 10;
        StatsPageFixture fixture(kits, localAt(2026, 12, 10));
        DesktopStatsPage *page = fixture.makePage();
        QWidget *section = nullptr;
        switch (kind) {
        case StatsHintKind::noFinishDate:
            section = page->findChild<QWidget *>(QStringLiteral("statsOverviewRow"));
            break;
        case StatsHintKind::noPrice:
            section = page->findChild<StatsMoneySection *>();
            break;
        case StatsHintKind::longSession:
            section = page->findChild<StatsTimeSection *>();
            break;
        }
        QVERIFY(section);
        // Searched within the section, since the page can hold several hint links at once and each
        // opens its own list.
        auto *link = section->findChild<StatsHintLink *>();
        QVERIFY(link);
        link->click();

        StatsKitsList *list = nullptr;
        // The sheet opens after the click has returned. The assignment inside the condition looks
        // for the list again at each try, and the pointer is kept for the checks that follow.
        QTRY_VERIFY(
            (list = fixture.screen.window()->findChild<StatsKitsList *>()) && list->isVisible());
        QCOMPARE(list->kind(), kind);
        QCOMPARE(fixture.screen.navigator().routeNames().last(), QStringLiteral("Stats Kits List"));
        auto *sheet
            = fixture.screen.window()->findChild<QWidget *>(QStringLiteral("desktopPageSheet"));
        QVERIFY(sheet && sheet->isAncestorOf(list));
        QCOMPARE(sheet->size(), QSize(520, 600));
        // Checked before anything is chosen, so the event must come from opening the list.
        QCOMPARE(fixture.hintEvents(),
            QStringList { QStringLiteral("stats_hint_opened(kind=%1)").arg(event) });
        QCOMPARE(list->rows().size(), qsizetype(1));

        // Both ways out close the sheet, so the test waits for the last overlay to go and then
        // compares what was opened and what was edited.
        QTest::mouseClick(choose ? list->rows().first() : list->closeButton(), Qt::LeftButton);
        QTRY_COMPARE(fixture.screen.navigator().overlayCount(), 0);
        QTRY_COMPARE(fixture.flow.opened, opened);
        QTRY_COMPARE(fixture.flow.edited, edited);
        // Choosing a kit or closing the list adds no second event.
        QCOMPARE(fixture.hintEvents().size(), qsizetype(1));
    }

    void textsFitTheWindow_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QString>("language");
        // Two sizes and two languages make four rows, with names such as "1024x640 en".
        for (const QSize window : { QSize(1024, 640), QSize(1200, 800) }) {
            for (const QString &language : { QStringLiteral("en"), QStringLiteral("de") }) {
                QTest::addRow("%dx%d %s", window.width(), window.height(), qPrintable(language))
                    << window << language;
            }
        }
    }

    // Beside the sidebar at the smallest and a common window size, in English and German, no
    // text is cut off: long texts wrap or end in "…", amounts shrink to fit, and the texts
    // that matter show whole.
    void textsFitTheWindow()
    {
        QFETCH(QSize, window);
        QFETCH(QString, language);
        StatsPageFixture fixture(crowdedKits(), localAt(2026, 12, 10), window);
        // Set before the page is made, so its texts are in the wanted language from the start. The
        // expected texts further down are taken from the page's own localization for the same
        // reason.
        fixture.screen.setLanguage(language);
        DesktopStatsPage *page = fixture.makePage();
        // The sidebar is not built here; its width is taken off instead, so that the page has the
        // room it gets in the real window.
        page->resize(window.width() - DesktopShell::kSidebarWidth, window.height());
        QTRY_VERIFY(page->contentWidth() > 0);
        QApplication::processEvents();
        auto *content = page->findChild<QWidget *>(QStringLiteral("statsContent"));
        QVERIFY(content);
        const AppLocalizations &l10n = AppLocalizations::of(page);

        QStringList whole;
        QStringList cut;
        for (const StatsText *text : content->findChildren<StatsText *>()) {
            if (!text->isVisibleTo(content))
                continue;
            const QString name = text->text();
            // Goes up from the text to the content and checks each view against its parent.
            // Looking at the text alone would miss a frame that sticks out further up.
            for (const QWidget *view = text; view != content; view = view->parentWidget()) {
                QVERIFY2(view->parentWidget()->rect().contains(view->geometry()),
                    qPrintable(name + QStringLiteral(" lies outside ") + view->objectName()));
            }
            // A text that wraps needs the height for its present width, any other the height of
            // its one line. Less than that would cut it at the bottom.
            QVERIFY2(
                text->height() >= (text->hasHeightForWidth() ? text->heightForWidth(text->width())
                                                             : text->minimumSizeHint().height()),
                qPrintable(name));
            const QStringList lines = text->shownLines();
            // A single line may be drawn in a smaller font to fit, so it has to be measured in
            // that one. Several lines keep the text's own font.
            const QFontMetrics metrics(
                lines.size() == 1 ? text->fittedFont(text->width()) : text->font());
            for (const QString &line : lines)
                QVERIFY2(metrics.horizontalAdvance(line) <= text->width() + 1, qPrintable(line));
            // The shown lines joined by spaces give the full text again if nothing was left out. A
            // text that ends in "…" differs and goes to the other list. The simplified form covers
            // spaces lost at line breaks.
            const QString joined = lines.join(QLatin1Char(' '));
            (joined == name || joined == name.simplified() ? whole : cut) << name;
        }
        // The pace still to learn, the canvas sizes and the trillion spent show whole.
        const QStringList expected { l10n.statsNeedPace(),
            l10n.statsSizeSmall(),
            l10n.statsSizeMedium(),
            l10n.statsSizeLarge(),
            l10n.statsSizeSmallNote(),
            l10n.statsSizeMediumNote(),
            l10n.statsSizeLargeNote() };
        // The same text can stand in two places, whole in one and shortened in the other, so being
        // among the whole ones is not enough.
        for (const QString &text : expected)
            QVERIFY2(whole.contains(text) && !cut.contains(text), qPrintable(text));
        auto *spent = page->findChild<StatsMoneySection *>()->findChild<StatsText *>(
            QStringLiteral("statsBigNumber"));
        // The costs of 12, 1e12 and 45 add up to 1,000,000,000,057. The test looks for its
        // beginning with commas as in English or with points as in German.
        QVERIFY2(spent->text().contains(QStringLiteral("1,000,000,000,0"))
                || spent->text().contains(QStringLiteral("1.000.000.000.0")),
            qPrintable(spent->text()));
        QVERIFY2(whole.contains(spent->text()) && !cut.contains(spent->text()),
            qPrintable(spent->shownLines().join('|')));

        // A narrow segment of the drill shapes keeps its share, or says nothing.
        for (const StatsStackedBar *bar : content->findChildren<StatsStackedBar *>()) {
            const QStringList shown = bar->shownTexts(bar->width());
            for (qsizetype i = 0; i < shown.size(); ++i) {
                // For a segment such as "Square 67%" the last word is "67%". The shown text may be
                // all of it, this share or nothing, but not a piece cut out of the middle.
                const QString full = bar->segments().at(i).text;
                QVERIFY2(shown.at(i).isEmpty() || shown.at(i) == full
                        || shown.at(i) == full.section(QLatin1Char(' '), -1),
                    qPrintable(shown.at(i)));
            }
        }
    }

    // The toolbar's button hides every amount of the page.
    void theToolbarHidesAmounts()
    {
        StatsPageFixture fixture(collection2026(), localAt(2026, 12, 10));
        DesktopStatsPage *page = fixture.makePage();
        QCOMPARE(page->moneyButton()->text(), QStringLiteral("Hide amounts"));
        // Makes sure there are amounts to hide, or the last check would pass on a page that had
        // none.
        QVERIFY(textsOf(page).join(' ').contains(QLatin1Char('$')));
        QTest::mouseClick(page->moneyButton(), Qt::LeftButton);
        // The label names what the next click does, so it changes once the state says that the
        // amounts are hidden.
        QTRY_VERIFY(page->cubit().state().moneyHidden);
        QCOMPARE(page->moneyButton()->text(), QStringLiteral("Show amounts"));
        QVERIFY(!textsOf(page).join(' ').contains(QLatin1Char('$')));
    }

    // The dialog proposes the recap's name and knows the suffix; the page writes the name the
    // dialog gives.
    void saveWritesTheDialogsName()
    {
        QTemporaryDir folder;
        StatsPageFixture fixture(collection2026(), localAt(2026, 12, 10));
        QList<RecapSaveRequest> asked;
        // Answers at once with a name unlike the proposed one, so the test can tell which of the
        // two the page writes. The request is kept for the checks below.
        DesktopStatsPage *page = fixture.makePage([&](QWidget *, const RecapSaveRequest &request) {
            asked << request;
            return std::optional(folder.filePath(QStringLiteral("card.png")));
        });
        awaitTask(page->saveRecap());
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().proposedName, QStringLiteral("mosalo-2026.png"));
        QCOMPARE(asked.first().defaultSuffix, QStringLiteral("png"));
        QCOMPARE(asked.first().title, QStringLiteral("Save image"));
        // Read as PNG explicitly, so a file in another format under this name would give an empty
        // image and fail on the size.
        QImage image(folder.filePath(QStringLiteral("card.png")), "PNG");
        QCOMPARE(image.size(), QSize(1080, 1350));
        // The chosen name is the one file in the folder: nothing was written under the proposed
        // name and no temporary file is left.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList { "card.png" });
        QCOMPARE(fixture.snackText(), QStringLiteral("Image saved"));
        QCOMPARE(fixture.recapEvents().size(), 1);
        QVERIFY(fixture.recapEvents().first().contains(QStringLiteral("how=save")));
    }

    // A cancelled save writes nothing, shows nothing and sends nothing.
    void aCancelledSaveIsSilent()
    {
        StatsPageFixture fixture(collection2026(), localAt(2026, 12, 10));
        DesktopStatsPage *page = fixture.makePage(
            [](QWidget *, const RecapSaveRequest &) { return std::optional<QString>(); });
        // An empty optional is the dialog's way of saying that it was cancelled. The save still
        // runs to its end, and the button has to be enabled again afterwards.
        awaitTask(page->saveRecap());
        QCOMPARE(fixture.snackText(), QString());
        QVERIFY(fixture.recapEvents().isEmpty());
        QVERIFY(page->findChild<QPushButton *>(QStringLiteral("statsRecapSave"))->isEnabled());
    }

    void theSaveDialogAsksBeforeReplacingTheFinalName_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("existing");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<QString>("chosen");
        const QList<int> none;
        const QList<int> yes { QMessageBox::Yes };
        // No file is there, so no question is expected and the list of answers is empty.
        QTest::newRow("no suffix, new") << "card" << QString() << none << "card.png";
        QTest::newRow("no suffix over a file") << "card"
                                               << "card.png" << yes << "card.png";
        QTest::newRow("a dot, new") << "card.v2" << QString() << none << "card.v2.png";
        QTest::newRow("a dot over a file") << "recap.2025"
                                           << "recap.2025.png" << yes << "recap.2025.png";
        // After No the dialog stays open and the test cancels it, so the result is no name at all.
        QTest::newRow("a dot over a file, refused, then cancelled")
            << "recap.2025"
            << "recap.2025.png" << QList<int> { QMessageBox::No } << QString();
        // The suffix is recognized in upper case too, so no second one is added.
        QTest::newRow("upper-case suffix over a file") << "card.PNG"
                                                       << "card.PNG" << yes << "card.PNG";
        // A different suffix counts as part of the name and is kept, with ".png" added after it.
        QTest::newRow("another suffix") << "card.jpg" << QString() << none << "card.jpg.png";
    }

    // The dialog completes the name with ".png" before it looks for the file, also when the
    // name holds a dot, so it asks before replacing the file that is written; refused, it stays
    // open.
    void theSaveDialogAsksBeforeReplacingTheFinalName()
    {
        QFETCH(QString, typed);
        QFETCH(QString, existing);
        QFETCH(QList<int>, answers);
        QFETCH(QString, chosen);
        test::ScreenFixture screen;
        QTemporaryDir folder;
        if (!existing.isEmpty()) {
            QFile file(folder.filePath(existing));
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Known contents, so that the end of the test can tell whether the file was touched.
            file.write("old");
        }
        QStringList questions;
        bool openAfterAnswers = false;
        // askRecapSavePath() does not return while its dialog is open, so the steps are queued
        // beforehand and run in the dialog's own event loop.
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            dialog->setDirectory(folder.path());
            // "fileNameEdit" is the line edit of Qt's own file dialog; a dialog of the operating
            // system would have no such child.
            dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(typed);
            // The answers are queued before accept(), because accept() itself waits for the
            // question it opens. The timer then fires in the loop of that question and finds the
            // message box on top.
            for (const int answer : std::as_const(answers)) {
                QTimer::singleShot(0, [&questions, answer] {
                    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                    QVERIFY(box);
                    questions << box->text();
                    box->button(QMessageBox::StandardButton(answer))->click();
                });
            }
            // Called by name through the meta-object, since accept() is protected in QFileDialog.
            QMetaObject::invokeMethod(dialog, "accept");
            // Still visible here means that the name was refused. The test must then close the
            // dialog itself, or askRecapSavePath() would wait forever.
            openAfterAnswers = dialog->isVisible();
            if (openAfterAnswers)
                dialog->reject();
        });
        const std::optional<QString> result = askRecapSavePath(screen.window(),
            RecapSaveRequest { QStringLiteral("Save image"),
                QStringLiteral("mosalo-2026.png"),
                QStringLiteral("PNG (*.png)"),
                QStringLiteral("png") });
        // As many questions as answers: a missing question would mean that an existing file could
        // be replaced without asking, an additional one that the dialog asked for no reason.
        QCOMPARE(questions.size(), answers.size());
        for (const QString &question : std::as_const(questions))
            QVERIFY2(question.startsWith(existing + QStringLiteral(" already exists")),
                qPrintable(question));
        QCOMPARE(openAfterAnswers, chosen.isEmpty());
        // With no chosen name the result must be empty and not a path to the folder.
        QCOMPARE(result, chosen.isEmpty() ? std::nullopt : std::optional(folder.filePath(chosen)));
        if (!existing.isEmpty()) {
            QFile file(folder.filePath(existing));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), QByteArray("old")); // the dialog writes nothing
        }
    }

    // Copying puts the 1080 × 1350 card on the clipboard; a second click while the first runs
    // starts nothing.
    void copyPutsTheCardOnTheClipboard()
    {
        StatsPageFixture fixture(collection2026(), localAt(2026, 12, 10));
        DesktopStatsPage *page = fixture.makePage();
        // The clipboard is shared by the whole program, so an image left by something else could
        // otherwise pass for the copied card.
        QGuiApplication::clipboard()->clear();
        auto *copy = page->findChild<QPushButton *>(QStringLiteral("statsRecapCopy"));
        QVERIFY(copy);
        QTest::mouseClick(copy, Qt::LeftButton);
        // The covers load in the background: the second click lands on a disabled button.
        QVERIFY(!copy->isEnabled());
        QTest::mouseClick(copy, Qt::LeftButton);
        // The message comes after the copy is done, so once it shows the image can be read.
        QTRY_COMPARE(fixture.snackText(), QStringLiteral("Image copied"));
        const QImage image = QGuiApplication::clipboard()->image();
        QCOMPARE(image.size(), QSize(1080, 1350));
        QTRY_VERIFY(copy->isEnabled());
        // One event after two clicks confirms that the second click started no copy.
        QCOMPARE(fixture.recapEvents().size(), 1);
        QVERIFY(fixture.recapEvents().first().contains(QStringLiteral("how=copy")));
    }

    // Outside December and January there is no recap card.
    void noRecapInMarch()
    {
        // The kits are the same as in the December tests and k1 is already finished by this date,
        // so the month alone keeps the card away.
        StatsPageFixture fixture(collection2026(), localAt(2026, 3, 20));
        DesktopStatsPage *page = fixture.makePage();
        QVERIFY(!page->recapCard());
        QVERIFY(!page->recapController());
    }
};

MOSALO_TEST(DesktopStatsPageTest)

namespace {

void statsPageScenes(test::ScreenshotScene &scene)
{
    // The light variant is drawn a second time in Ukrainian. The empty entry leaves the language
    // as it is and adds no suffix to the names.
    const QList<QString> languages = scene.variant().name == QStringLiteral("light")
        ? QList<QString> { QString(), QStringLiteral("uk") }
        : QList<QString> { QString() };
    for (const QString &language : languages) {
        auto clock = std::make_shared<ManualClock>(localAt(2026, 12, 10));
        setAppClock(clock);
        test::LibraryAccount account(collection2026());
        new SnackBarHost(scene.screen().window());
        if (!language.isEmpty())
            scene.screen().setLanguage(language);
        scene.screen().window()->resize(1280, 1500);
        DesktopStatsPageServices services { account.scope->projects(),
            account.preferences.preferences(),
            *account.analytics.manager,
            account.covers,
            nullptr,
            &personTagsScopeOf(*account.scope),
            nullptr,
            askRecapSavePath,
            nullptr };
        auto *page = new DesktopStatsPage(std::move(services), scene.screen().window());
        page->setGeometry(scene.screen().window()->rect());
        page->show();
        // Here it is enough that some kits have arrived. After a timeout the picture is still
        // taken, with a warning in the log.
        if (!QTest::qWaitFor(
                [page] { return page->cubit().state().stats.collection.kits > 0; }, 10000))
            qWarning("The kits did not reach the statistics");
        // The state has the figures before the window is painted with them, so events run a little
        // longer before the picture is taken.
        QTest::qWait(200);
        const QString suffix = language.isEmpty() ? QString() : QStringLiteral("_") + language;
        scene.save(page, QStringLiteral("stats_page") + suffix);
        // The narrow page, the preview and the card are made in the first language alone.
        if (language.isEmpty()) {
            page->resize(760, 1500);
            QTest::qWait(200);
            scene.save(page, QStringLiteral("stats_page_narrow"));
            page->resize(1280, 1500);
            page->openRecapPreview();
            QTest::qWait(600);
            scene.save(scene.screen().window(), QStringLiteral("stats_recap_preview"));
            // Closes the preview, so that it does not lie over the window in later pictures.
            scene.screen().navigator().popUntil(nullptr);
            // The controller exists just when there is a recap. The card is written in the light
            // variant alone, and only if a folder for the pictures is set.
            RecapCardController *controller = page->recapController();
            if (controller && scene.variant().name == QStringLiteral("light")
                && !test::screenshotFolder().isEmpty()) {
                // The card is rendered as a task, and awaitTask() waits for its bytes before they
                // are decoded and saved.
                auto rendering = controller->png(AppLocalizations::of());
                QImage::fromData(awaitTask(std::move(rendering)), "PNG")
                    .save(test::screenshotFolder() + QStringLiteral("/stats_recap_card.png"));
            }
        }
        // The page uses services of this turn's account, so it is deleted before the account goes
        // out of scope at the end of the loop body.
        delete page;
        if (!language.isEmpty())
            scene.screen().setLanguage(QStringLiteral("en"));
    }
}

} // namespace

MOSALO_SCREENSHOT_SCENE(DesktopStatsPage, statsPageScenes)

// The crowded collection beside the sidebar at the smallest window and at 1200 × 800: the
// page as it shows, and its whole column.
namespace {

void crowdedStatsPageScene(test::ScreenshotScene &scene)
{
    setAppClock(std::make_shared<ManualClock>(localAt(2026, 12, 10)));
    test::LibraryAccount account(crowdedKits());
    DesktopStatsPageServices services { account.scope->projects(),
        account.preferences.preferences(),
        *account.analytics.manager,
        account.covers,
        nullptr,
        &personTagsScopeOf(*account.scope),
        nullptr,
        askRecapSavePath,
        nullptr };
    auto *page = new DesktopStatsPage(std::move(services), scene.screen().window());
    page->show();
    // One page serves both window sizes, so the kits have to arrive just once, before the loop.
    if (!QTest::qWaitFor([page] { return page->cubit().state().stats.collection.kits > 0; }, 10000))
        qWarning("The kits did not reach the statistics");
    for (const QSize window : { QSize(1024, 640), QSize(1200, 800) }) {
        scene.screen().window()->resize(window);
        // The page gets what the sidebar leaves of the window's width, as in textsFitTheWindow().
        page->setGeometry(0, 0, window.width() - DesktopShell::kSidebarWidth, window.height());
        QTest::qWait(200);
        const QString name
            = QStringLiteral("stats_page_crowded_%1x%2").arg(window.width()).arg(window.height());
        // The first picture ends where the page ends. The second takes the column inside the
        // scroll area, with the parts one would have to scroll to.
        scene.save(page, name);
        scene.save(page->findChild<QWidget *>(QStringLiteral("statsContentOuter")),
            name + QStringLiteral("_column"));
    }
    // Deleted here because the account, whose services the page uses, is a local of this function.
    delete page;
}

} // namespace

MOSALO_SCREENSHOT_SCENE(DesktopStatsPageCrowded, crowdedStatsPageScene)

#include "desktop_stats_page_test.moc"
