// The desktop colour picker: the grid's sections, tiles, stuck headers and clicks over a state
// of its own, and the dialog over a kit of a real account: its route and size, headings that
// follow the search and the ticks, and which ways of leaving write the kit and record what.
#include "desktop/projects/desktop_colors_picker.h"
#include "desktop/projects/desktop_colors_picker_grid.h"
#include "desktop/widgets/desktop_search_field.h"
#include "models/bags_required_record.h"
#include "pages/tags/tags_test_account.h"
#include "repos/custom_colors_repository.h"
#include "repos/power_sync_projects_repository.h"
#include "services/analytics_manager.h"
#include "services/color_codes_service.h"
#include "support/await_task.h"
#include "support/log_capture.h"
#include "support/screen_fixture.h"
#include "support/screenshots.h"
#include "support/test_registry.h"
#include "widgets/navigator.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

using namespace mosalo;

namespace {

// Custom colours kept in memory only: nothing of them is stored.
class MemoryCustomColors final : public CustomColorsRepository {
protected:
    void writeCustomColors(const Json &) override { }
    void stopWatching() override { }
};

// The one id fills the first two fields, so a test can find a tile by the same text that a
// selection holds. All items share a default colour, since the grid tests tell them apart by id.
ColorCodeItem colorItem(const QString &id, const QString &name, QColor color = QColor(200, 80, 90))
{
    return ColorCodeItem { id, id, name, color };
}

// `count` colours "<prefix>0", "<prefix>1", …
QList<ColorCodeItem> colorItems(const QString &prefix, int count)
{
    QList<ColorCodeItem> items;
    for (int i = 0; i < count; ++i)
        items << colorItem(prefix + QString::number(i), QStringLiteral("Shade %1").arg(i));
    return items;
}

// Starts from the state a picker opens with for these ticks and then puts the sections in by hand,
// so the grid can be driven without catalogues, a search or an account.
ProjectColorsPickerState gridState(
    QList<ColorsPickerSectionData> sections, QStringList selected = {}, QStringList hidden = {})
{
    ProjectColorsPickerState state = ProjectColorsPickerState::initial(std::move(selected));
    state.sectionData = std::move(sections);
    state.hiddenSections = std::move(hidden);
    return state;
}

// A DMC table of twelve colours and a Diamond Dotz table of three, as the catalogues hold them.
constexpr char kDmcTable[] = "colorId;colorCode;colorName;color\r\n"
                             "\"150\";\"150\";\"Dusty Rose Ultra Very Dark\";#AB0249\r\n"
                             "\"151\";\"151\";\"Dusty Rose Very Light\";#F0CED4\r\n"
                             "\"310\";\"310\";\"Black\";#000000\r\n"
                             "\"321\";\"321\";\"Red\";#C72B3B\r\n"
                             "\"349\";\"349\";\"Coral Dark\";#D21035\r\n"
                             "\"350\";\"350\";\"Coral Medium\";#E04848\r\n"
                             "\"352\";\"352\";\"Coral Light\";#FD9C97\r\n"
                             "\"400\";\"400\";\"Mahogany Dark\";#8F430F\r\n"
                             "\"415\";\"415\";\"Pearl Gray\";#D3D3D6\r\n"
                             "\"500\";\"500\";\"Blue Green Very Dark\";#044D33\r\n"
                             "\"3031\";\"3031\";\"Mocha Brown Very Dark\";#4B3C2A\r\n"
                             "\"B5200\";\"B5200\";\"Snow White\";#FFFFFF\r\n";
// DD3 has no usable colour value, yet it still counts as a colour: the dialog test expects
// "Diamond Dotz · 3" for this table.
constexpr char kDotzTable[] = "colorId;colorCode;colorName;color\r\n"
                              "\"DD1\";\"DD1\";\"Warm Grey\";#8A8378\r\n"
                              "\"DD2\";\"DD2\";\"Lemon\";#F7E04B\r\n"
                              "\"DD3\";\"DD3\";\"Moss\";N/A\r\n";

// Returns the path of the new file, which is good only as long as `folder` lives. The file is
// closed on return, so the text is flushed before a service reads it.
QString writtenTable(const QTemporaryDir &folder, const QString &name, const char *text)
{
    const QString path = folder.filePath(name);
    QFile file(path);
    // A helper that returns a value cannot use QVERIFY, which returns nothing, so a failed write
    // ends the whole run here.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) < 0)
        qFatal("Test table not written");
    return path;
}

} // namespace

// Drives the grid alone: each test pushes a state with setState and reads the outcome back from
// headings(), tileRect() and headerRect(). Those rectangles are in viewport coordinates, so they
// move with scrolling and can be used directly as click positions.
class DesktopColorsPickerGridTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test and each data row, so no scroll position, size or tick carries over.
    // The wait for exposure matters because the tests grab pixels, send clicks and ask whether the
    // scroll bar is visible.
    void init()
    {
        screen_ = std::make_unique<test::ScreenFixture>();
        grid_ = std::make_unique<DesktopColorsPickerGrid>();
        grid_->resize(700, 400);
        grid_->show();
        QVERIFY(QTest::qWaitForWindowExposed(grid_.get()));
    }
    // The grid goes before the screen fixture it was created under, the reverse of init().
    void cleanup()
    {
        grid_.reset();
        screen_.reset();
    }

    void headingsCountTheListedAndTickedColours_data()
    {
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QStringList>("headings");
        // DMC holds d0 to d11, so d3 and d7 count and x9 belongs to no section: twelve listed, two
        // ticked. A section without ticks shows no tick part at all, rather than a zero.
        QTest::newRow("two ticked") << QStringList { "d3", "d7", "x9" }
                                    << QStringList { "Custom Colors · 1", "DMC · 12 · 2 ✓" };
        QTest::newRow("none ticked")
            << QStringList {} << QStringList { "Custom Colors · 1", "DMC · 12" };
        QTest::newRow("only a colour no section lists")
            << QStringList { "gone" } << QStringList { "Custom Colors · 1", "DMC · 12" };
    }
    void headingsCountTheListedAndTickedColours()
    {
        QFETCH(QStringList, selected);
        QFETCH(QStringList, headings);
        // The section the search emptied is left out.
        grid_->setState(gridState({ { QStringLiteral("Custom Colors"), colorItems("c", 1) },
                                      { QStringLiteral("DMC"), colorItems("d", 12) },
                                      { QStringLiteral("Diamond Dotz"), {} } },
            selected));
        QCOMPARE(grid_->headings(), headings);
        // A section without colours takes no space either: its header rectangle is empty, just as
        // its heading is absent.
        QVERIFY(grid_->headerRect(QStringLiteral("Diamond Dotz")).isEmpty());
    }

    void laysTilesOutWithinTheirLimits_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("narrow") << 300;
        QTest::newRow("dialog") << 820;
        QTest::newRow("odd") << 517;
    }
    void laysTilesOutWithinTheirLimits()
    {
        // The width replaces the 700 set in init(), so the column count is worked out anew for
        // each row. The test never names an expected count; it checks the rules that any count
        // must obey.
        QFETCH(int, width);
        grid_->resize(width, 400);
        grid_->setState(gridState({ { QStringLiteral("DMC"), colorItems("d", 30) } }));
        // Tiles fill row by row, so with 4 columns d0 to d3 form the first row and d4 starts the
        // second. The thirty colours must outnumber the columns, or the tile looked up as `below`
        // would not exist.
        const int columns = grid_->columns();
        QVERIFY(columns >= 1);
        const QRect first = grid_->tileRect(QStringLiteral("d0"));
        const QRect last = grid_->tileRect(QStringLiteral("d%1").arg(columns - 1));
        const QRect below = grid_->tileRect(QStringLiteral("d%1").arg(columns));
        QVERIFY(first.width() <= DesktopColorsPickerGrid::kMaxTileWidth);
        QCOMPARE(first.height(), static_cast<int>(DesktopColorsPickerGrid::kTileHeight));
        QCOMPARE(last.top(), first.top());
        // QRect::right() is the last pixel inside the rectangle, so it has to be strictly less
        // than the viewport's width.
        QVERIFY(last.right() < grid_->viewport()->width());
        QCOMPARE(below.left(), first.left());
        // QRect::bottom() is also inclusive, hence the extra 1: a tile from 100 with height 50
        // ends at 149, and one starting at 160 leaves 160 - 149 - 1 = 10 pixels between them.
        QCOMPARE(below.top() - first.bottom() - 1, static_cast<int>(DesktopColorsPickerGrid::kGap));
        if (columns > 1) {
            const QRect second = grid_->tileRect(QStringLiteral("d1"));
            // Sideways the gap may be off by one pixel, because sharing a width among the columns
            // need not give whole pixels. The vertical gap above is compared exactly.
            QVERIFY(
                std::abs(second.left() - first.right() - 1 - DesktopColorsPickerGrid::kGap) <= 1);
        }
        // The fewest columns whose tiles keep within the limit: one column less would not.
        const double usable = grid_->viewport()->width() - 2 * (first.left());
        // One column less means `columns - 1` tiles with `columns - 2` gaps between them. With 4
        // columns, a usable width of 640 and a gap of 10, three tiles would each be (640 - 20) /
        // 3, about 207 wide, and that must exceed the limit. A single column cannot be reduced,
        // and testing for it first also avoids dividing by zero.
        QVERIFY(columns == 1
            || (usable - (columns - 2) * DesktopColorsPickerGrid::kGap) / (columns - 1)
                > DesktopColorsPickerGrid::kMaxTileWidth);
    }

    // Compares grabbed pixels through tick, untick and tick again. Returning to exactly the
    // earlier images shows that a finished change leaves nothing behind from its animation.
    void aTileSettlesOnTheLookOfItsTick()
    {
        const QList<ColorsPickerSectionData> sections { { QStringLiteral("DMC"),
            colorItems("d", 6) } };
        grid_->setState(gridState(sections));
        // Looks the rectangle up at each call and grabs only that part of the viewport, so other
        // tiles cannot affect the comparison.
        const auto tile = [this] {
            return grid_->viewport()->grab(grid_->tileRect(QStringLiteral("d2"))).toImage();
        };
        // Taken without a wait, because the first state has no earlier tick to change from.
        const QImage unticked = tile();
        grid_->setState(gridState(sections, { QStringLiteral("d2") }));
        // Waits 100 ms beyond the length of the change. A grab in the middle of it would match
        // neither settled look.
        QTest::qWait(DesktopColorsPickerGrid::kSelectionMs + 100);
        const QImage ticked = tile();
        QVERIFY(ticked != unticked);
        grid_->setState(gridState(sections));
        QTest::qWait(DesktopColorsPickerGrid::kSelectionMs + 100);
        QCOMPARE(tile(), unticked);
        grid_->setState(gridState(sections, { QStringLiteral("d2") }));
        QTest::qWait(DesktopColorsPickerGrid::kSelectionMs + 100);
        QCOMPARE(tile(), ticked);
    }

    void aCollapsedSectionShowsItsHeaderOnly()
    {
        grid_->setState(gridState({ { QStringLiteral("Custom Colors"), colorItems("c", 3) },
                                      { QStringLiteral("DMC"), colorItems("d", 5) } },
            {},
            { QStringLiteral("Custom Colors") }));
        // A hidden section's tiles have empty rectangles, which is also how the dialog tests
        // recognise a collapsed section.
        QVERIFY(grid_->tileRect(QStringLiteral("c0")).isEmpty());
        const QRect custom = grid_->headerRect(QStringLiteral("Custom Colors"));
        const QRect dmc = grid_->headerRect(QStringLiteral("DMC"));
        // `bottom() + 1` is the first row of pixels below the header, so the next header follows
        // directly, with no space kept for the three hidden tiles.
        QCOMPARE(dmc.top(), custom.bottom() + 1);
        QVERIFY(!grid_->tileRect(QStringLiteral("d0")).isEmpty());
        // Collapsing hides tiles but not numbers: the heading still counts all 3 custom colours.
        QCOMPARE(grid_->headings(),
            QStringList({ QStringLiteral("Custom Colors · 3"), QStringLiteral("DMC · 5") }));
    }

    // Sends three clicks, on a tile, on a header and on a gap, and counts signals only at the end.
    // Each count staying at 1 shows both that the right signal came and that the gap added none.
    // The tile clicked is already ticked, so a ticked tile reports its click as well.
    void clicksNameTheTileOrTheSection()
    {
        grid_->setState(gridState({ { QStringLiteral("Custom Colors"), colorItems("c", 2) },
                                      { QStringLiteral("DMC"), colorItems("d", 60) } },
            { QStringLiteral("d4") }));
        QSignalSpy colors(grid_.get(), &DesktopColorsPickerGrid::colorClicked);
        QSignalSpy sections(grid_.get(), &DesktopColorsPickerGrid::sectionClicked);
        QTest::mouseClick(
            grid_->viewport(), Qt::LeftButton, {}, grid_->tileRect(QStringLiteral("d4")).center());
        QTest::mouseClick(grid_->viewport(),
            Qt::LeftButton,
            {},
            grid_->headerRect(QStringLiteral("DMC")).center());
        // Between two tiles nothing is clicked.
        const QRect d0 = grid_->tileRect(QStringLiteral("d0"));
        // `d0.right() + 1` is the first pixel of the gap and half of kGap more lands in its
        // middle, at the height of the tiles' centres.
        QTest::mouseClick(grid_->viewport(),
            Qt::LeftButton,
            {},
            QPoint(d0.right() + 1 + static_cast<int>(DesktopColorsPickerGrid::kGap) / 2,
                d0.center().y()));
        QCOMPARE(colors.size(), 1);
        QCOMPARE(colors.first().first().toString(), QStringLiteral("d4"));
        QCOMPARE(sections.size(), 1);
        QCOMPARE(sections.first().first().toString(), QStringLiteral("DMC"));
    }

    void theHeaderOfTheScrolledSectionSticksAtTheTop()
    {
        // The counts give room to scroll: 120 colours keep DMC under the top edge for well over
        // 300 pixels, and the 60 after it let the last header be brought near the top.
        grid_->setState(gridState({ { QStringLiteral("Custom Colors"), colorItems("c", 2) },
            { QStringLiteral("DMC"), colorItems("d", 120) },
            { QStringLiteral("Diamond Dotz"), colorItems("z", 60) } }));
        // Without a scroll range the setValue() calls below would be clamped and the header would
        // never need to stick.
        QVERIFY(grid_->verticalScrollBar()->isVisible());
        const QRect dmc = grid_->headerRect(QStringLiteral("DMC"));
        // The grid is still at scroll position 0, so the header's viewport top equals its place in
        // the content. Adding 300 scrolls well past it.
        grid_->verticalScrollBar()->setValue(dmc.top() + 300);
        // headerRect() reports where the header is shown, so it gives 0 while stuck and not the
        // -300 its place in the content would give.
        QCOMPARE(grid_->headerRect(QStringLiteral("DMC")).top(), 0);
        // A click on it is a click on its section.
        QSignalSpy sections(grid_.get(), &DesktopColorsPickerGrid::sectionClicked);
        // The point lies 10 pixels below the top edge, where tiles have scrolled beneath the stuck
        // header. The header has to win over them.
        QTest::mouseClick(grid_->viewport(), Qt::LeftButton, {}, QPoint(100, 10));
        QCOMPARE(sections.size(), 1);
        QCOMPARE(sections.first().first().toString(), QStringLiteral("DMC"));
        // The next header pushes it out as it arrives.
        const QRect dotz = grid_->headerRect(QStringLiteral("Diamond Dotz"));
        // `dotz.top()` is measured from the current scroll position, so it is added to the present
        // value. Taking off 10 leaves the Diamond Dotz header 10 pixels below the top edge.
        grid_->verticalScrollBar()->setValue(grid_->verticalScrollBar()->value() + dotz.top() - 10);
        // The stuck header now has only those 10 pixels, so it ends where the next one starts. One
        // 40 high, for example, would begin at -30, which is why its top is negative.
        QCOMPARE(grid_->headerRect(QStringLiteral("DMC")).bottom() + 1,
            grid_->headerRect(QStringLiteral("Diamond Dotz")).top());
        QVERIFY(grid_->headerRect(QStringLiteral("DMC")).top() < 0);
    }

private:
    std::unique_ptr<test::ScreenFixture> screen_;
    std::unique_ptr<DesktopColorsPickerGrid> grid_;
};

MOSALO_TEST(DesktopColorsPickerGridTest)

class DesktopColorsPickerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Builds everything the picker reads, in order of need: the tables are on disk before the
    // colour service is given their paths, and the service has finished loading before any test
    // opens the dialog.
    void init()
    {
        screen_ = std::make_unique<test::ScreenFixture>();
        tables_ = std::make_unique<QTemporaryDir>();
        colors_ = std::make_unique<ColorCodesService>(QList<ColorCatalogueSource> {
            { QStringLiteral("DMC"), writtenTable(*tables_, QStringLiteral("dmc.csv"), kDmcTable) },
            { QStringLiteral("Diamond Dotz"),
                writtenTable(*tables_, QStringLiteral("dd.csv"), kDotzTable) } });
        test::awaitTask(colors_->loaded());
        custom_ = std::make_unique<MemoryCustomColors>();
        // The name "Rose" lets a single search reach two sections, as two DMC names contain that
        // word too.
        custom_->addNewCustomColor(
            QColor(240, 160, 180), QStringLiteral("C1"), QStringLiteral("Rose"));
        account_ = std::make_unique<test::TagsTestAccount>();
        Project kit = test::testKit(QStringLiteral("kit-1"), {});
        kit.edit().drillType = DrillType::Square;
        // The two records decide what is ticked on opening. 150 has no bags and 310 has 2.5, so a
        // test can tell whether applying keeps an existing amount.
        kit.edit().bagsRequired = { { DrillType::Square, QStringLiteral("150"), 0 },
            { DrillType::Square, QStringLiteral("310"), 2.5 } };
        account_->storeKits({ kit });
        QVERIFY(account_->open());
    }
    // Popping the routes closes a dialog that a test left open, and its task must finish before
    // the repositories and services it works on are dropped.
    void cleanup()
    {
        screen_->navigator().popUntilFirst();
        // Empty when the test did not go through open(), as in withoutANavigatorNothingOpens().
        if (showing_)
            QTRY_VERIFY(showing_->isReady());
        showing_.reset();
        account_.reset();
        custom_.reset();
        colors_.reset();
        tables_.reset();
        screen_.reset();
    }

    void opensWithTheSearchReadyAndTheKitsColoursTicked()
    {
        open(QStringLiteral("kit-1"));
        QCOMPARE(screen_->navigator().routeNames(),
            QStringList({ QStringLiteral("Home"), QStringLiteral("Colors Picker") }));
        QCOMPARE(screen_->screenViews().last(), QStringLiteral("Colors Picker"));
        // 820 wide at most, and 40 clear of the 760-high window.
        QCOMPARE(screen_->navigator().topRoute()->content()->geometry(), QRect(140, 40, 820, 680));
        // The focus is in the search from the start, so typing and the keyboard shortcuts work
        // without a click first.
        QCOMPARE(QApplication::focusWidget(), search()->input());
        // The title can be compared at once because it counts the ids passed in. The headings
        // below depend on the sections, which may come later, so those are waited for.
        QCOMPARE(title(), QStringLiteral("Pick Colors (2 picked)"));
        QTRY_COMPARE(grid()->headings(),
            QStringList({ QStringLiteral("Custom Colors · 1"),
                QStringLiteral("DMC · 12 · 2 ✓"),
                QStringLiteral("Diamond Dotz · 3") }));
        QVERIFY(grid()->verticalScrollBar()->isVisible());
    }

    void headingsFollowTheSearch_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("headings");
        // 310 and 3031 both contain "31", while 321 does not. Only 310 is ticked, which gives two
        // listed and one ticked.
        QTest::newRow("codes") << "31" << QStringList { "DMC · 2 · 1 ✓" };
        // Finds the custom colour Rose and the DMC colours 150 and 151, both Dusty Rose. Of these
        // only 150 is ticked.
        QTest::newRow("names in any case")
            << "ROSE" << QStringList { "Custom Colors · 1", "DMC · 2 · 1 ✓" };
        // Matches 349, 350 and 352, whose names go on after "Coral" with a blank and another word.
        // None is ticked, so the tick part is missing.
        QTest::newRow("a trailing blank takes part") << "coral " << QStringList { "DMC · 3" };
        QTest::newRow("no match shows no section") << "zzz" << QStringList {};
    }
    void headingsFollowTheSearch()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, headings);
        open(QStringLiteral("kit-1"));
        // Waits for the sections before typing. Otherwise the row that expects no headings could
        // pass on a grid that has not been filled yet.
        QTRY_VERIFY(!grid()->headings().isEmpty());
        QTest::keyClicks(search()->input(), typed);
        QTRY_COMPARE(grid()->headings(), headings);
        // Clearing the text brings every colour back.
        search()->input()->selectAll();
        QTest::keyClick(search()->input(), Qt::Key_Backspace);
        // Three headings again, one for the custom colours and one for each of the two tables.
        QTRY_COMPARE(grid()->headings().size(), 3);
    }

    void tilesTickAndHeadersCollapse()
    {
        open(QStringLiteral("kit-1"));
        // A tile has an empty rectangle until its section is laid out, and the centre of such a
        // rectangle would miss the tile.
        QTRY_VERIFY(!grid()->tileRect(QStringLiteral("321")).isEmpty());
        clickTile(QStringLiteral("321"));
        QTRY_COMPARE(title(), QStringLiteral("Pick Colors (3 picked)"));
        // Index 1 is DMC, which follows the custom colours. 321 joins 150 and 310, so two ticks
        // become three.
        QCOMPARE(grid()->headings().at(1), QStringLiteral("DMC · 12 · 3 ✓"));

        clickHeader(QStringLiteral("DMC"));
        QTRY_VERIFY(grid()->tileRect(QStringLiteral("321")).isEmpty());
        // Only the clicked section folds: a tile of the section below it still has its place.
        QVERIFY(!grid()->tileRect(QStringLiteral("DD1")).isEmpty());
        QCOMPARE(grid()->headings().at(1), QStringLiteral("DMC · 12 · 3 ✓"));
        clickHeader(QStringLiteral("DMC"));
        QTRY_VERIFY(!grid()->tileRect(QStringLiteral("321")).isEmpty());
    }

    // Each row names a way of leaving, the events it records and the colour ids the kit holds
    // afterwards. All rows start by ticking 321, so there is a change that can be written or
    // dropped.
    void onlyApplyWritesTheKit_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QStringList>("colorIds");
        // The lists are compared in order: the colours the kit already had come first and the
        // newly ticked one is added after them.
        const QStringList written { "150", "310", "321" };
        const QStringList kept { "150", "310" };
        // The amount is the number of all ticked colours, 150, 310 and 321, and not just the one
        // that was added.
        const QStringList applied { "pick_colors_apply(amount=3)" };
        const QStringList cancelled { "pick_colors_cancel()" };
        QTest::newRow("apply button") << "apply" << applied << written;
        QTest::newRow("ctrl+return in the search") << "ctrl+return" << applied << written;
        QTest::newRow("ctrl+enter in the search") << "ctrl+enter" << applied << written;
        QTest::newRow("cancel button") << "cancel" << cancelled << kept;
        QTest::newRow("escape in the search") << "escape" << cancelled << kept;
        // A click outside drops the change as cancelling does, but records no event.
        QTest::newRow("click outside") << "outside" << QStringList {} << kept;
    }
    void onlyApplyWritesTheKit()
    {
        QFETCH(QString, how);
        QFETCH(QStringList, events);
        QFETCH(QStringList, colorIds);
        open(QStringLiteral("kit-1"));
        QTRY_VERIFY(!grid()->tileRect(QStringLiteral("321")).isEmpty());
        clickTile(QStringLiteral("321"));
        QTRY_COMPARE(title(), QStringLiteral("Pick Colors (3 picked)"));
        // The tile click may have moved the focus, so it is put back before the rows that press
        // keys in the search.
        search()->input()->setFocus();
        if (how == "apply" || how == "cancel") {
            QTest::mouseClick(button(how == "apply" ? "colorsPickerApply" : "colorsPickerCancel"),
                Qt::LeftButton);
        } else if (how == "ctrl+return") {
            QTest::keyClick(search()->input(), Qt::Key_Return, Qt::ControlModifier);
        } else if (how == "ctrl+enter") {
            QTest::keyClick(search()->input(), Qt::Key_Enter, Qt::ControlModifier);
        } else if (how == "escape") {
            QTest::keyClick(search()->input(), Qt::Key_Escape);
        } else {
            // The dialog's content starts at (140, 40), so the point (10, 10) hits the route
            // around it.
            QTest::mouseClick(screen_->navigator().topRoute(), Qt::LeftButton, {}, QPoint(10, 10));
        }
        // However the dialog is left, its task has to finish. Events and stored ids are looked at
        // only after that.
        QTRY_VERIFY(showing_->isReady());
        QCOMPARE(screen_->navigator().overlayCount(), 0);
        QCOMPARE(pickerEvents(), events);
        QTRY_COMPARE(storedColorIds(QStringLiteral("kit-1")), colorIds);
        const std::optional<Project> kit = account_->projects().projectByDocumentId("kit-1");
        // 310 is second in both expected lists, so this index holds for every row. On the applying
        // rows it shows that the existing record was kept and not replaced by one without bags.
        QCOMPARE((*kit)->bagsRequired.at(1).bagsRequired, 2.5); // 310 keeps its bags
    }

    // The second key press follows straight after the first, while the search field can still be
    // found. The single event afterwards shows that only one apply went through. Its amount is 2
    // because nothing was ticked beyond the kit's own colours.
    void aSecondApplyWhileTheFirstWritesIsIgnored()
    {
        open(QStringLiteral("kit-1"));
        QTRY_VERIFY(!grid()->headings().isEmpty());
        QTest::keyClick(search()->input(), Qt::Key_Return, Qt::ControlModifier);
        QTest::keyClick(search()->input(), Qt::Key_Return, Qt::ControlModifier);
        QTRY_VERIFY(showing_->isReady());
        QCOMPARE(pickerEvents(), QStringList { QStringLiteral("pick_colors_apply(amount=2)") });
    }

    void aKitDeletedMeanwhileLeavesTheDialogOpen()
    {
        // Set up before the dialog opens, so that it sees the error the apply logs.
        test::LogCapture log;
        open(QStringLiteral("gone"));
        QTRY_VERIFY(!grid()->headings().isEmpty());
        QTest::mouseClick(button("colorsPickerApply"), Qt::LeftButton);
        QTRY_VERIFY(log.count(test::LogCapture::Level::error,
                        QStringLiteral("Project with this id is missing!"))
            == 1);
        // A failed write neither finishes the task nor closes the overlay, and the apply event is
        // not recorded.
        QVERIFY(!showing_->isReady());
        QCOMPARE(screen_->navigator().overlayCount(), 1);
        QVERIFY(pickerEvents().isEmpty());
        // It can still be left.
        QVERIFY(button("colorsPickerCancel")->isEnabled());
        QTest::keyClick(search()->input(), Qt::Key_Escape);
        QTRY_VERIFY(showing_->isReady());
        QCOMPARE(pickerEvents(), QStringList { QStringLiteral("pick_colors_cancel()") });
    }

    // The widget stands alone with no navigator above it, so the returned task must already be
    // finished. It is kept in a local variable, which leaves `showing_` empty for cleanup().
    void withoutANavigatorNothingOpens()
    {
        QWidget lonely;
        auto showing = showDesktopColorsPicker(&lonely, services(), {}, QStringLiteral("kit-1"));
        QVERIFY(showing.isReady());
    }

private:
    // Hands the picker what init() created, so it may only be called between init() and cleanup(),
    // and those objects must outlive the dialog.
    ColorsPickerServices services() const
    {
        return { account_->projects(), *custom_, *colors_, nullptr, account_->analytics() };
    }

    // Opens the picker on the kit's colours; a kit that is not stored opens on 150 and 310.
    void open(const QString &kitId)
    {
        const QStringList ids = account_->projects().projectByDocumentId(kitId)
            ? storedColorIds(kitId)
            : QStringList { QStringLiteral("150"), QStringLiteral("310") };
        // The task is kept because its readiness is how the tests learn that the dialog has been
        // left.
        showing_.emplace(showDesktopColorsPicker(screen_->window(), services(), ids, kitId));
    }
    // The tile must be laid out and within the visible part of the viewport, as nothing is
    // scrolled here. Callers wait for its rectangle to be filled first.
    void clickTile(const QString &colorId) const
    {
        QTest::mouseClick(
            grid()->viewport(), Qt::LeftButton, {}, grid()->tileRect(colorId).center());
    }
    void clickHeader(const QString &sectionName) const
    {
        QTest::mouseClick(
            grid()->viewport(), Qt::LeftButton, {}, grid()->headerRect(sectionName).center());
    }

    // Searched by object name at each call, because every dialog brings its own grid. The result
    // is null while none is open, and the callers do not check for that.
    [[nodiscard]] DesktopColorsPickerGrid *grid() const
    {
        return screen_->window()->findChild<DesktopColorsPickerGrid *>(
            QStringLiteral("colorsPickerGrid"));
    }
    [[nodiscard]] DesktopSearchField *search() const
    {
        return screen_->window()->findChild<DesktopSearchField *>(
            QStringLiteral("colorsPickerSearch"));
    }
    [[nodiscard]] QAbstractButton *button(const char *name) const
    {
        return screen_->window()->findChild<QAbstractButton *>(QString::fromLatin1(name));
    }
    [[nodiscard]] QString title() const
    {
        return screen_->window()->findChild<QLabel *>(QStringLiteral("colorsPickerTitle"))->text();
    }
    // Lists apply events before cancel events whatever order they came in, which is enough for
    // tests that expect one event at most.
    [[nodiscard]] QStringList pickerEvents() const
    {
        return account_->events(QStringLiteral("pick_colors_apply"))
            + account_->events(QStringLiteral("pick_colors_cancel"));
    }
    // Keeps the order of the kit's records, on which the comparisons rely. A kit that is not
    // stored gives an empty list.
    [[nodiscard]] QStringList storedColorIds(const QString &kitId) const
    {
        QStringList ids;
        if (const auto kit = account_->projects().projectByDocumentId(kitId)) {
            for (const BagsRequiredRecord &record : kit.value()->bagsRequired)
                ids << record.colorId;
        }
        return ids;
    }

    // Declared in the order init() fills them, so destruction without cleanup() also runs from the
    // task back to the screen.
    std::unique_ptr<test::ScreenFixture> screen_;
    std::unique_ptr<QTemporaryDir> tables_;
    std::unique_ptr<ColorCodesService> colors_;
    std::unique_ptr<MemoryCustomColors> custom_;
    std::unique_ptr<test::TagsTestAccount> account_;
    std::optional<QCoro::Task<>> showing_;
};

MOSALO_TEST(DesktopColorsPickerTest)

namespace {

// The picker over the shipped catalogues and five custom colours, on a kit with colours of two
// catalogues and two custom colours, in a window of the workspace's size.
void showPickerScenes(test::ScreenshotScene &scene)
{
    ColorCodesService colors;
    test::awaitTask(colors.loaded());
    MemoryCustomColors custom;
    const QList<std::pair<QString, QColor>> mine { { QStringLiteral("Rose Glow"),
                                                       QColor(240, 160, 180) },
        { QStringLiteral("Night Sky"), QColor(30, 40, 90) },
        { QStringLiteral("Moss"), QColor(90, 120, 60) },
        { QStringLiteral("Sand"), QColor(225, 205, 160) },
        { QString(), QColor() } };
    QStringList ids;
    for (qsizetype i = 0; i < mine.size(); ++i) {
        const auto &[name, color] = mine.at(i);
        // The last entry has neither name nor colour and is passed as two empty optionals, so the
        // pictures include a custom colour without them. The codes run from M1 to M5.
        const ColorCodeItem item
            = custom.addNewCustomColor(color.isValid() ? std::optional(color) : std::nullopt,
                QStringLiteral("M%1").arg(i + 1),
                name.isEmpty() ? std::nullopt : std::optional(name));
        // Even positions 0, 2 and 4 are ticked, which leaves ticked and unticked tiles side by
        // side.
        if (i % 2 == 0)
            ids << item.colorId;
    }
    const QList<ColorCodeItem> &aurora = colors.colorCatalogues().first().colors;
    // Low positions keep these ticks near the start of the section. The catalogue needs at least
    // ten colours, since at() does not accept a position past the end.
    for (const int i : { 1, 4, 5, 9 })
        ids << aurora.at(i).colorId;
    test::TagsTestAccount account;
    Project kit = test::testKit(QStringLiteral("kit-1"), {});
    // Gives the kit one record for each id, so the stored kit agrees with the ticks the picker is
    // opened with.
    for (const QString &id : std::as_const(ids))
        kit.edit().bagsRequired.append({ DrillType::Square, id, 0 });
    account.storeKits({ kit });
    if (!account.open())
        return;
    // Nothing reads the task, but it is held to the end of the scene. Being declared after the
    // services, it is destroyed before them.
    [[maybe_unused]] auto showing = showDesktopColorsPicker(scene.screen().window(),
        { account.projects(), custom, colors, nullptr, account.analytics() },
        ids,
        QStringLiteral("kit-1"));
    auto *grid = scene.screen().window()->findChild<DesktopColorsPickerGrid *>();
    auto *search = scene.screen().window()->findChild<DesktopSearchField *>();
    // Fixed waits stand in for checks here: they give the sections time to arrive and animations
    // time to end, so the picture shows a settled dialog.
    QTest::qWait(300);
    scene.save(scene.screen().window(), QStringLiteral("colors_picker_ticked"));

    QTest::keyClicks(search->input(), QStringLiteral("red"));
    QTest::qWait(300);
    scene.save(scene.screen().window(), QStringLiteral("colors_picker_search"));

    search->input()->selectAll();
    QTest::keyClick(search->input(), Qt::Key_Backspace);
    QTest::qWait(50);
    // Folding the custom colours moves the first catalogue up before the scrolled picture is
    // taken.
    QTest::mouseClick(grid->viewport(),
        Qt::LeftButton,
        {},
        grid->headerRect(QStringLiteral("Custom Colors")).center());
    QTest::qWait(50);
    // The header's rectangle is read after the fold has been given time to take effect. From
    // scroll position 0, its top plus 260 goes past the header, so the picture shows it stuck
    // above scrolled tiles.
    grid->verticalScrollBar()->setValue(
        grid->headerRect(QStringLiteral("Aurora Borealis")).top() + 260);
    QTest::qWait(300);
    scene.save(scene.screen().window(), QStringLiteral("colors_picker_scrolled"));
    // Closes the dialog while the local repositories and services still exist, and the short wait
    // lets the closing run before they go out of scope.
    scene.screen().navigator().popUntilFirst();
    QTest::qWait(50);
}

} // namespace

MOSALO_SCREENSHOT_SCENE(DesktopColorsPicker, showPickerScenes)

#include "desktop_colors_picker_test.moc"
