// The texts a kit is described with on the desktop, and the card grid of the library.
#include "desktop/library/desktop_project_grid.h"
#include "desktop/library/project_labels.h"
#include "l10n/app_localizations.h"
#include "models/project.h"
#include "support/metatypes.h"
#include "support/test_registry.h"
#include "widgets/elapsed_time.h"

#include <QTest>

#include <memory>

using namespace mosalo;
using namespace std::chrono_literals;

namespace {

// Builds a started kit with just the fields the labels read. `entered` is how many colours are
// already listed in the kit, which may differ from the number it says it needs in `colors`.
Project kitWith(std::optional<double> width,
    std::optional<double> height,
    SizeMeasureUnit unit,
    DrillType drills,
    std::optional<double> colors,
    int entered)
{
    Project kit = Project::createEmptyProject(ProjectStatusTypes::started);
    ProjectFields &fields = kit.edit();
    // One side is enough to store dimensions, which lets a test make a kit with a width and no
    // height.
    if (width || height)
        fields.dimensions = PictureDimensions { width, height, unit };
    fields.drillType = drills;
    fields.numberOfColors = colors;
    // The codes c0, c1, c2 and so on are all different, so each record stands for a colour of its
    // own.
    for (int i = 0; i < entered; ++i)
        fields.bagsRequired.append(
            BagsRequiredRecord { drills, QStringLiteral("c%1").arg(i), 1.0 });
    return kit;
}

} // namespace

// Checks plain functions that turn values into text or a grid layout, so no window is needed. Most
// tests are tables: a _data slot lists inputs with the expected result, and the slot of the same
// name runs once per row. The label texts come from the English localization, loaded once before
// the first test.
class ProjectLabelsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { english_ = lookupAppLocalizations(QStringLiteral("en")); }

    void timesAsTheLibraryWritesThem()
    {
        // 3909 seconds are 3600 + 5 × 60 + 9, hence "1:05:09". Logged time has no seconds and cuts
        // them off without rounding, so 59 min 59 s stays "59m". A full hour keeps its two-digit
        // minutes.
        QCOMPARE(stopwatchLabel(3909s), QStringLiteral("1:05:09"));
        QCOMPARE(loggedTimeLabel(60min), QStringLiteral("1h 00m"));
        QCOMPARE(loggedTimeLabel(59min + 59s), QStringLiteral("59m"));
    }

    void compactNumbers_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 3.0 << "3";
        QTest::newRow("half") << 2.5 << "2.5";
        QTest::newRow("negative whole") << -4.0 << "-4";
        // The sum is not exactly 0.3 as a double. The text must keep all the digits needed to read
        // the same value back, not round them to something nicer.
        QTest::newRow("many decimals") << 0.1 + 0.2 << "0.30000000000000004";
    }

    void compactNumbers()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(compactNumber(value), text);
    }

    void kitLabels_data()
    {
        QTest::addColumn<std::optional<double>>("width");
        QTest::addColumn<std::optional<double>>("height");
        QTest::addColumn<bool>("inches");
        QTest::addColumn<bool>("round");
        QTest::addColumn<std::optional<double>>("colors");
        QTest::addColumn<int>("entered");
        QTest::addColumn<QString>("meta");
        QTest::addColumn<std::optional<QString>>("shortfall");
        const std::optional<double> none;
        const std::optional<QString> noText;
        // All 36 colours are entered, so there is no shortfall text.
        QTest::newRow("full") << std::optional(40.0) << std::optional(50.0) << false << true
                              << std::optional(36.0) << 36 << "40 × 50 cm · Round · 36 colors"
                              << noText;
        QTest::newRow("inches with decimals")
            << std::optional(11.81) << std::optional(15.75) << true << false << none << 0
            << "11.81 × 15.75 in · Square" << noText;
        // Without a height the size is left out of the label. The one colour takes the singular,
        // and with nothing entered the shortfall reads "0 of 1 added".
        QTest::newRow("width without height")
            << std::optional(40.0) << none << false << false << std::optional(1.0) << 0
            << "Square · 1 color" << std::optional<QString>("0 of 1 added");
        // The needed count is rounded before it is shown and compared: 12.4 becomes 12, and 3
        // records give "3 of 12 added".
        QTest::newRow("shortfall counts rounded colours")
            << none << none << false << true << std::optional(12.4) << 3 << "Round · 12 colors"
            << std::optional<QString>("3 of 12 added");
        // More records than needed must not produce a shortfall such as "31 of 30".
        QTest::newRow("every colour entered")
            << none << none << false << true << std::optional(30.0) << 31 << "Round · 30 colors"
            << noText;
        QTest::newRow("colours round to none")
            << none << none << false << false << std::optional(0.4) << 0 << "Square" << noText;
        // Infinity has no integer value, and converting it to one is undefined in C++. Such a
        // count has to be treated as if none were given.
        QTest::newRow("absurd colours")
            << none << none << false << false
            << std::optional(std::numeric_limits<double>::infinity()) << 0 << "Square" << noText;
    }

    void kitLabels()
    {
        QFETCH(std::optional<double>, width);
        QFETCH(std::optional<double>, height);
        QFETCH(bool, inches);
        QFETCH(bool, round);
        QFETCH(std::optional<double>, colors);
        QFETCH(int, entered);
        QFETCH(QString, meta);
        QFETCH(std::optional<QString>, shortfall);
        const Project kit = kitWith(width,
            height,
            inches ? SizeMeasureUnit::inch : SizeMeasureUnit::cm,
            round ? DrillType::Round : DrillType::Square,
            colors,
            entered);
        QCOMPARE(projectMetaLabel(*english_, kit), meta);
        QCOMPARE(paletteShortfallLabel(*english_, kit), shortfall);
    }

    void gridColumns_data()
    {
        QTest::addColumn<double>("usableWidth");
        QTest::addColumn<int>("columns");
        QTest::addColumn<double>("tileWidth");
        // The tile width is what remains after 18 px gaps between columns: 800 gives 3 columns and
        // 2 gaps, so 764 / 3. The rows 268 and 269 stand on both sides of a step: one pixel more
        // makes two columns, and the tile drops from 268 to 125.5.
        QTest::newRow("800") << 800.0 << 3 << (800.0 - 36) / 3;
        QTest::newRow("268") << 268.0 << 1 << 268.0;
        QTest::newRow("269") << 269.0 << 2 << (269.0 - 18) / 2;
        QTest::newRow("3300") << 3300.0 << 12 << (3300.0 - 11 * 18) / 12;
        // With no usable width there is still one column, so nothing divides by zero and the tile
        // is simply 0 wide.
        QTest::newRow("nothing left") << 0.0 << 1 << 0.0;
    }

    void gridColumns()
    {
        QFETCH(double, usableWidth);
        QFETCH(int, columns);
        QFETCH(double, tileWidth);
        // forWidth takes the full width and keeps 40 px of it for the margins, so these are added
        // to the usable width of the table.
        const DesktopProjectGrid grid = DesktopProjectGrid::forWidth(usableWidth + 40);
        QCOMPARE(grid.columns, columns);
        QCOMPARE(grid.tile.width(), tileWidth);
        // The height follows from the width: three quarters of it, plus a fixed 86 px.
        QCOMPARE(grid.tile.height(), tileWidth * 0.75 + 86);
    }

    void aGridOf800IsThreeCardsOfAbout255By277()
    {
        const DesktopProjectGrid grid = DesktopProjectGrid::forWidth(840);
        // 840 less 40 leaves 800, and (800 - 36) / 3 is 254.67. Times ten and rounded, that is
        // 2547, which checks one decimal without comparing fractions. The height is 191 + 86 =
        // 277.
        QCOMPARE(qRound(grid.tile.width() * 10), 2547);
        QCOMPARE(qRound(grid.tile.height()), 277);
    }

private:
    std::unique_ptr<AppLocalizations> english_;
};

MOSALO_TEST(ProjectLabelsTest)
#include "project_labels_test.moc"
