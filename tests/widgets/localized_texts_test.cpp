/*
 * Checks the English texts for range filters, project statuses, drill types, filter options,
 * durations and the drop hint. An English AppLocalizations is installed in a LocalizationScope in
 * the locator before each test, and the tests read it back through AppLocalizations::of(this). The
 * range titles run from a table of bounds and expected strings; the other tests compare fixed
 * strings directly.
 */
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "support/test_registry.h"
#include "utils/locator.h"
#include "widgets/localized_texts.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace mosalo;
using namespace std::chrono_literals;

using Bound = std::optional<double>;
// Lets an optional bound be a column of a test table, where an empty optional stands for a bound
// that is not set.
Q_DECLARE_METATYPE(Bound)

class LocalizedTextsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // QTest calls init before each data row as well as before each plain test, so the texts
        // are in place for each case. The _data functions run before it and must not look up
        // localizations.
        locator().emplace<LocalizationScope>().install(
            lookupAppLocalizations(QStringLiteral("en")));
    }
    // Takes the scope out again, so that each init registers its own and none is left in the
    // locator after the last test.
    void cleanup() { locator().unregister<LocalizationScope>(); }

    // The columns list max before min, in the order the title functions take them. One bound gives
    // a phrase, two give a range written from low to high, and none gives an empty title.
    void writesRangeTitles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<Bound>("max");
        QTest::addColumn<Bound>("min");
        QTest::addColumn<QString>("expected");
        const Bound none;
        QTest::newRow("size, only max") << "size" << Bound(50) << none << "Less than 50 cm";
        // The fraction is cut, not rounded: 30.9 gives 30, where rounding would give 31.
        QTest::newRow("size, only min") << "size" << none << Bound(30.9) << "More than 30 cm";
        QTest::newRow("size, both") << "size" << Bound(60) << Bound(40) << "40-60 cm";
        QTest::newRow("size, neither") << "size" << none << none << "";
        QTest::newRow("price, both")
            << "price" << Bound(20) << Bound(10) << QString::fromUtf8("€10-€20");
        QTest::newRow("price, only max cut towards zero")
            << "price" << Bound(19.99) << none << QString::fromUtf8("Less than €19");
        QTest::newRow("price, only min")
            << "price" << none << Bound(5) << QString::fromUtf8("More than €5");
        QTest::newRow("price, neither") << "price" << none << none << "";
        // Digits stay ungrouped, so 20000 is not written as 20,000.
        QTest::newRow("drills, both, no grouping")
            << "drills" << Bound(20000) << Bound(1000) << "1000-20000";
        QTest::newRow("drills, only max") << "drills" << Bound(5000) << none << "Less than 5000";
        // Tells cutting from rounding down: -1.5 becomes -1, where a floor would give -2.
        QTest::newRow("drills, negative cut towards zero")
            << "drills" << none << Bound(-1.5) << "More than -1";
        // The invalid max is dropped and the min of 3 still counts, so the title is that of a
        // range with only a min.
        QTest::newRow("not a number counts as absent")
            << "drills" << Bound(std::nan("")) << Bound(3) << "More than 3";
        QTest::newRow("infinity counts as absent")
            << "size" << Bound(std::numeric_limits<double>::infinity()) << none << "";
        // 1e300 is finite, so it counts as a bound, but it lies far beyond a 64-bit integer, whose
        // largest value is about 9.22e18. Converting it unchecked would be undefined behaviour;
        // the expected text shows it held to a number that fits.
        QTest::newRow("huge bound stays a number")
            << "drills" << Bound(1e300) << none << "Less than 9000000000000000000";
    }
    void writesRangeTitles()
    {
        // QFETCH finds a column by name and type, so both must match what the _data function
        // added.
        QFETCH(QString, kind);
        QFETCH(Bound, max);
        QFETCH(Bound, min);
        QFETCH(QString, expected);
        const AppLocalizations &l10n = AppLocalizations::of(this);
        QString title;
        // The unit and the currency sign are passed in by the caller, while the drill count takes
        // neither. A kind other than size or price ends up in the last branch.
        if (kind == QLatin1String("size"))
            title = FilterLocalizations::sizeFilterTitle(l10n, max, min, QStringLiteral("cm"));
        else if (kind == QLatin1String("price"))
            title = FilterLocalizations::priceFilterTitle(l10n, QString::fromUtf8("€"), max, min);
        else
            title = FilterLocalizations::numberOfDrillsFilterTitle(l10n, max, min);
        QCOMPARE(title, expected);
    }

    void titlesStatusesDrillTypesAndCoverage()
    {
        const AppLocalizations &l10n = AppLocalizations::of(this);
        QCOMPARE(
            LocalizedProjectStatus::localizedTitle(ProjectStatusTypes::receivedNotStarted, l10n),
            QStringLiteral("Received, Not Started"));
        QCOMPARE(LocalizedProjectStatus::localizedTitle(ProjectStatusTypes::completedKept, l10n),
            QStringLiteral("Completed - Kept"));
        // Collects the title of each status that enumValues gives, so a status added later is
        // checked here too.
        QStringList titles;
        for (ProjectStatusTypes status : enumValues<ProjectStatusTypes>())
            titles << LocalizedProjectStatus::localizedTitle(status, l10n);
        // removeDuplicates returns how many entries it took out, so 0 means that no two statuses
        // share a title.
        QCOMPARE(titles.removeDuplicates(), 0);
        QCOMPARE(FilterLocalizations::drillTypeTitle(l10n, DrillType::CrystalSpecial),
            QStringLiteral("Crystal Special"));
        QCOMPARE(FilterLocalizations::coverageTitle(l10n, FullOrPartialDrillType::Partial),
            QStringLiteral("Partial Drill"));
    }

    void titlesFilterOptionsByKey()
    {
        const AppLocalizations &l10n = AppLocalizations::of(this);
        QCOMPARE(
            FilterLocalizations::getLocalizedAnyTitle(l10n, QStringLiteral("any_full_partial")),
            std::optional<QString>(QStringLiteral("Any")));
        QCOMPARE(FilterLocalizations::getLocalizedAnyTitle(l10n, QStringLiteral("any_rating")),
            std::optional<QString>(QStringLiteral("Any rating")));
        // A key without a title gives an empty optional instead of some fallback text, so callers
        // have to handle that case.
        QCOMPARE(FilterLocalizations::getLocalizedAnyTitle(l10n, QStringLiteral("any_colour")),
            std::nullopt);
        QCOMPARE(
            FilterLocalizations::getLocalizedDateFilterTitle(l10n, QStringLiteral("date_started")),
            std::optional<QString>(QStringLiteral("Started")));
        QCOMPARE(FilterLocalizations::getLocalizedDateFilterTitle(l10n, QString()), std::nullopt);
        QCOMPARE(FilterLocalizations::getLocalizedRatingFilterTitle(
                     l10n, QStringLiteral("without_rating")),
            std::optional<QString>(QStringLiteral("Without rating")));
        // The chip labels put the given value after a fixed prefix and return a plain string, not
        // an optional as the key lookups above do.
        QCOMPARE(FilterLocalizations::getLocalizedStatusChipLabel(l10n, QStringLiteral("On Hold")),
            QStringLiteral("Status: On Hold"));
        QCOMPARE(FilterLocalizations::getLocalizedRatingChipLabel(l10n, QStringLiteral("5")),
            QStringLiteral("Rating: 5"));
    }

    void writesShortDurations()
    {
        const AppLocalizations &l10n = AppLocalizations::of(this);
        QCOMPARE(shortDurationLabel(l10n, 45min), QStringLiteral("45 min"));
        QCOMPARE(shortDurationLabel(l10n, 2h), QStringLiteral("2 h"));
        // 7530 seconds hold 2 whole hours, and the 330 left over hold 5 whole minutes; the last 30
        // seconds are dropped. A zero part is left out, as in "2 h" above.
        QCOMPARE(shortDurationLabel(l10n, 2h + 5min + 30s), QStringLiteral("2 h 5 min"));
        // With both parts zero the minutes are still written, so the label is not empty.
        QCOMPARE(shortDurationLabel(l10n, 0s), QStringLiteral("0 min"));
    }

    void namesThePlatformsPasteShortcutInTheHint()
    {
        QCOMPARE(dropOrPasteHint(AppLocalizations::of(this)),
            QStringLiteral("Drop an image here or press Ctrl+V"));
    }
};

MOSALO_TEST(LocalizedTextsTest)
#include "localized_texts_test.moc"
