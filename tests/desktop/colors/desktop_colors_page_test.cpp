// The desktop colours tab: the wall on its own (headers of every section, clicks, badges, a
// changed cell repainting only its tile), and the page, inspector and sidebar over a real account:
// the page's keys, selection and subtitle, the search and stock filter with the no-matches view,
// the inspector's steps and saving, kits opened from it, and the sidebar's counts and choices,
// all through the workspace's own factories.
#include "colors_test_account.h"
#include "desktop/colors/desktop_color_inspector.h"
#include "desktop/shell/desktop_selection_cubit.h"
#include "desktop/widgets/desktop_filter_row.h"
#include "desktop/widgets/desktop_search_field.h"
#include "support/screen_fixture.h"
#include "support/screenshots.h"
#include "support/test_registry.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace mosalo;

namespace {

// Aborts the whole run when the tile is not wholly inside the viewport. A click aimed at a tile
// that is scrolled away or in a closed section would otherwise hit something else or nothing, and
// the test would stop much later with a misleading message.
void clickTile(DesktopColorsPage *page, const QString &colorId)
{
    const QRect tile = page->wall()->tileRect(colorId);
    // An empty rectangle, which the wall gives for a tile of a closed section, is not valid. Since
    // contains() takes the whole rectangle, a tile cut by the viewport's edge is refused too.
    if (!tile.isValid() || !page->wall()->viewport()->rect().contains(tile))
        qFatal("The tile %s is not in sight", qPrintable(colorId));
    QTest::mouseClick(page->wall()->viewport(), Qt::LeftButton, {}, tile.center());
}

// Searches the whole tree under the panel by object name. It ends the run instead of returning
// null, so callers can chain count() or isSelected() without a check of their own.
DesktopFilterRow *row(QWidget *panel, const QString &name)
{
    auto *found = panel->findChild<DesktopFilterRow *>(name);
    if (!found)
        qFatal("No row %s", qPrintable(name));
    return found;
}

// Adds up the cells of the sections as the bloc gives them, whether a section is open or closed.
// No sections, or only empty ones, give 0.
int cellsIn(const QList<SectionWithColors> &sections)
{
    int count = 0;
    for (const SectionWithColors &section : sections)
        count += static_cast<int>(section.cells.size());
    return count;
}

} // namespace

namespace {

// Records the regions the wall's viewport paints.
class PaintRecorder final : public QObject {
public:
    // Grows with each paint until the test clears it, so what the first layout painted has to be
    // dropped before a change is measured.
    QList<QRegion> regions;

protected:
    // Notes the region before the viewport handles the event, then passes the event on to the base
    // class, which does not swallow it, so the wall still paints as usual.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            regions << static_cast<QPaintEvent *>(event)->region();
        return QObject::eventFilter(watched, event);
    }
};

// Builds a section whose colour ids are its name followed by the index: ("A", 3) gives A0, A1 and
// A2. The tests look tiles up by these ids, so sections of one wall need different names. A count
// of 0 gives a section without cells.
SectionWithColors wallSection(const QString &name, int count, bool open = true)
{
    SectionWithColors section { name, open, {} };
    // The index also shifts the green channel, so neighbouring cells differ in colour. With 60 as
    // the start, it stays within the 255 a QColor accepts for up to 196 cells.
    for (int i = 0; i < count; ++i)
        section.cells << ColorCellData { ColorCodeItem { name + QString::number(i),
                                             name + QString::number(i),
                                             QStringLiteral("Shade"),
                                             QColor(120, 60 + i, 90) },
            std::nullopt,
            0,
            DrillType::Round };
    return section;
}

} // namespace

// Tests the wall without an account or a page: sections are handed to it directly, and clicks are
// read back from its signals. A new wall is made for each test, so no layout or selection is
// carried over.
class DesktopColorsWallTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Waits until the window is exposed, because a widget that is not on screen gets no paint
    // events for the repaint test to record.
    void init()
    {
        screen_ = std::make_unique<test::ScreenFixture>();
        wall_ = std::make_unique<DesktopColorsWall>();
        wall_->resize(700, 500);
        wall_->show();
        QVERIFY(QTest::qWaitForWindowExposed(wall_.get()));
    }
    // Goes in the reverse order of init(), so the wall does not outlive the screen fixture it was
    // made under.
    void cleanup()
    {
        wall_.reset();
        screen_.reset();
    }

    // Sets the same sections twice with one cell changed in between, and checks where the wall
    // painted after the second call. Repainting everything would show up as a region far larger
    // than the tile.
    void aChangedCellRepaintsOnlyItsTile()
    {
        QList<SectionWithColors> sections { wallSection("A", 12), wallSection("B", 12) };
        wall_->setSections(sections);
        PaintRecorder recorder;
        wall_->viewport()->installEventFilter(&recorder);
        // Lets the paints caused by the first setSections() run out before the record is cleared.
        // Without the wait they could arrive later and be taken for the effect of the changed
        // cell.
        QTest::qWait(50);
        recorder.regions.clear();
        CombinedStockRecord record;
        record.colorId = QStringLiteral("A3");
        record.setBagsLeft(DrillType::Round, 2.5);
        // Index 3 is the cell with the id A3, the same one the stock record names and whose tile
        // is measured below.
        sections[0].cells[3].stock = record;
        wall_->setSections(sections);
        // Paints come through the event loop, so the test has to wait for one. This also keeps the
        // loop below from passing on an empty list, where it would check nothing.
        QTRY_VERIFY(!recorder.regions.isEmpty());
        const QRect tile = wall_->tileRect(QStringLiteral("A3"));
        // Allows two pixels around the tile: a tile at (10, 10) of 50 by 50 may repaint from (8,
        // 8) over 54 by 54. Each recorded paint has to fit, not just the first.
        for (const QRegion &region : std::as_const(recorder.regions))
            QVERIFY(tile.adjusted(-2, -2, 2, 2).contains(region.boundingRect()));
    }

    // Covers the three kinds of section: open with cells, open without cells, and closed. The
    // empty one still has a header, and the closed one gives its tiles no area.
    void everySectionHasAHeaderAndClicksAskForTheirChange()
    {
        wall_->setSections(
            { wallSection("A", 3), wallSection("Empty", 0), wallSection("Closed", 4, false) });
        QVERIFY(wall_->headerRect(QStringLiteral("Empty")).isValid());
        QVERIFY(wall_->tileRect(QStringLiteral("Closed0")).isEmpty());
        // The spies record what the wall asks for. The wall is used alone here, so nobody answers
        // the signals and the sections stay as they were set.
        QSignalSpy sections(wall_.get(), &DesktopColorsWall::sectionClicked);
        QSignalSpy colors(wall_.get(), &DesktopColorsWall::colorClicked);
        QTest::mouseClick(wall_->viewport(),
            Qt::LeftButton,
            {},
            wall_->headerRect(QStringLiteral("Closed")).center());
        QTest::mouseClick(
            wall_->viewport(), Qt::LeftButton, {}, wall_->tileRect(QStringLiteral("A2")).center());
        // QList::value() gives a default for an index that does not exist, so a signal that was
        // not sent shows as an empty string in the comparison instead of stopping the program on a
        // bad index.
        QCOMPARE(sections.value(0).value(0).toString(), QStringLiteral("Closed"));
        QCOMPARE(colors.value(0).value(0).toString(), QStringLiteral("A2"));
    }

    // Each row names the drill type the cell is shown in. The stock is the same for all three
    // rows, so only the type decides the badge: 0 bags give none, 3 gives "3" without decimals,
    // and a half gives "0.5".
    void badgeShowsTheBagsOfTheCellsDrillType_data()
    {
        QTest::addColumn<DrillType>("type");
        QTest::addColumn<QString>("badge");
        QTest::newRow("none of the type") << DrillType::Round << QString();
        QTest::newRow("whole bags") << DrillType::Square << QStringLiteral("3");
        QTest::newRow("a half") << DrillType::Special << QStringLiteral("0.5");
    }
    void badgeShowsTheBagsOfTheCellsDrillType()
    {
        QFETCH(DrillType, type);
        QFETCH(QString, badge);
        CombinedStockRecord record;
        record.colorId = QStringLiteral("c");
        // The three amounts differ on purpose: a badge that took another type's bags, or their sum
        // of 3.5, would not match its row.
        record.setBagsLeft(DrillType::Round, 0);
        record.setBagsLeft(DrillType::Square, 3);
        record.setBagsLeft(DrillType::Special, 0.5);
        const ColorCellData cell { ColorCodeItem { "c", "c", "", std::nullopt }, record, 0, type };
        // A cell without a badge gives no value, which becomes an empty string here so that it can
        // be compared with the table's text.
        QCOMPARE(DesktopColorsWall::badgeOf(cell).value_or(QString()), badge);
    }

private:
    std::unique_ptr<test::ScreenFixture> screen_;
    std::unique_ptr<DesktopColorsWall> wall_;
};

MOSALO_TEST(DesktopColorsWallTest)

class DesktopColorsPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Waits for the first colours to reach the page, because the tests ask for ids and tile
    // positions straight away and would find none before that.
    void init()
    {
        screen_ = std::make_unique<test::ScreenFixture>();
        account_ = std::make_unique<test::ColorsAccount>();
        account_->show(screen_->window());
        QTRY_VERIFY(account_->page->colorCount() > 0);
    }
    // The account, whose page is shown in the fixture's window, goes before the fixture that owns
    // that window.
    void cleanup()
    {
        account_.reset();
        screen_.reset();
    }

    // Sends the keys to the page itself. The steps build on each other: the search takes the focus
    // first, then a tile is selected and cleared with Escape, and the new-colour dialog comes last
    // because it stays open over the page.
    void keysFocusTheSearchOpenANewColourAndClearTheSelection()
    {
        DesktopColorsPage *page = account_->page;
        // Nothing in this test gives the page the focus, so it has to have taken it on being
        // shown.
        QTRY_VERIFY(page->hasFocus());
        QTest::keyClick(page, Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(page->searchField()->input()->hasFocus());

        // With no colours at all value(0) would be an empty id, and clickTile() would stop the run
        // there.
        const QString id = account_->firstIds(1).value(0);
        clickTile(page, id);
        QTRY_VERIFY(page->inspector());
        QTest::keyClick(page, Qt::Key_Escape);
        QTRY_VERIFY(!page->inspector());
        QCOMPARE(page->selectedId(), std::nullopt);

        QTest::keyClick(page, Qt::Key_N, Qt::ControlModifier);
        // The dialog is looked for under the window and not under the page, as it need not be a
        // child of the page.
        QTRY_VERIFY(screen_->window()->findChild<QWidget *>(QStringLiteral("customColorDialog")));
    }

    // A second click on the same tile neither toggles the selection off nor builds the inspector
    // again.
    void clickingTheSelectedTileKeepsItSelected()
    {
        DesktopColorsPage *page = account_->page;
        const QString id = account_->firstIds(1).value(0);
        clickTile(page, id);
        QTRY_VERIFY(page->inspector());
        // A QPointer turns null if the inspector is destroyed. With a plain pointer, a new
        // inspector that happened to get the same address would look like the old one.
        const QPointer<DesktopColorInspector> first = page->inspector();
        clickTile(page, id);
        QCOMPARE(page->selectedId(), std::optional<QString>(id));
        QCOMPARE(page->inspector(), first.data()); // the same inspector stays
    }

    // Covers typing without Return: choosing another tile is what writes the count. The typed
    // "3,5" is stored as 3.5 for the first colour, and the second colour must not receive it.
    void typedCountIsSavedWhenAnotherTileIsSelected()
    {
        DesktopColorsPage *page = account_->page;
        const QStringList ids = account_->firstIds(2);
        clickTile(page, ids[0]);
        QTRY_VERIFY(page->inspector());
        QLineEdit *field = page->inspector()->countField();
        // Selects the shown count so that the typed text replaces it instead of being added to its
        // end.
        field->selectAll();
        QTest::keyClicks(field, QStringLiteral("3,5"));
        clickTile(page, ids[1]);
        // The store is checked for the first colour before the inspector, because both the write
        // and the move to the second colour may take a turn of the event loop.
        QTRY_COMPARE(account_->stockOf(ids[0], DrillType::Round), 3.5);
        QTRY_COMPARE(page->inspector()->colorId(), ids[1]);
        QCOMPARE(account_->stockOf(ids[1], DrillType::Round), -1.0); // nothing typed, no record
    }

    // A change of drill type replaces the inspector, so a count still being typed has to be
    // written under the old type first. The typed 2 must end up in Round while Square keeps its 4.
    void typedCountIsSavedWhenTheSidebarChangesTheDrillType()
    {
        DesktopColorsPage *page = account_->page;
        const QString id = account_->firstIds(1).value(0);
        // Picked, so that the Square stock does not move the view to Square by itself.
        account_->bloc().onSwitchedDrillType(DrillType::Round);
        account_->setStock(id, { { DrillType::Square, 4 } });
        clickTile(page, id);
        QTRY_VERIFY(page->inspector());
        const QPointer<DesktopColorInspector> roundInspector = page->inspector();
        QLineEdit *field = roundInspector->countField();
        field->selectAll();
        QTest::keyClicks(field, QStringLiteral("2"));
        QTest::mouseClick(
            row(account_->panel, QStringLiteral("drillTypeRow_Square")), Qt::LeftButton);
        QTRY_COMPARE(account_->stockOf(id, DrillType::Round), 2.0);
        // The pointer turns null once the Round inspector is destroyed. Waiting for this makes
        // sure the checks below read the new inspector and not the old one.
        QTRY_VERIFY(!roundInspector);
        QVERIFY(page->inspector());
        QCOMPARE(page->inspector()->drillType(), DrillType::Square);
        QCOMPARE(page->inspector()->countField()->text(), QStringLiteral("4"));
        // The field's text alone would not show whether the pending 2 was also written to Square,
        // so the store is asked too.
        QCOMPARE(account_->stockOf(id, DrillType::Square), 4.0);
    }

    // Closes the first section by clicking its header and expects the page's count to stay the
    // same, while the tiles of that section lose their place on the wall.
    void subtitleCountsTheCellsOfClosedSectionsToo()
    {
        DesktopColorsPage *page = account_->page;
        const int all = account_->allColorsCount();
        QCOMPARE(page->colorCount(), all);
        const QString first = account_->bloc().latestSections().value(0).name;
        QTest::mouseClick(
            page->wall()->viewport(), Qt::LeftButton, {}, page->wall()->headerRect(first).center());
        QTRY_VERIFY(!account_->bloc().latestSections().value(0).open);
        QCOMPARE(page->colorCount(), all);
        // The first id comes from the first section only if that section has cells. When it has
        // none, the id belongs to a section that is still open, and its tile may well be in sight.
        QVERIFY(page->wall()->tileRect(account_->firstIds(1).value(0)).isEmpty()
            || account_->bloc().latestSections().value(0).cells.isEmpty());
    }

    // A search empties the sections but leaves them in the list, so the wall keeps its headers.
    // The stock filter removes the sections themselves, and only an empty list brings the
    // no-matches view.
    void aSearchMatchingNothingKeepsEverySectionUntilTheFilterLeavesNone()
    {
        DesktopColorsPage *page = account_->page;
        const qsizetype sections = account_->bloc().latestSections().size();
        QTest::keyClicks(page->searchField()->input(), QStringLiteral("zzqqxx"));
        QTRY_COMPARE(page->colorCount(), 0);
        // The bloc's list and the wall's are both compared, so a section dropped on the way from
        // one to the other would be noticed.
        QCOMPARE(account_->bloc().latestSections().size(), sections);
        QCOMPARE(page->wall()->sections().size(), sections);
        QVERIFY(!page->showsNoMatches());

        // With nothing in stock the filter leaves no section: the no-matches view, whose
        // "Clear all" resets the search and the filter.
        QTest::mouseClick(row(account_->panel, QStringLiteral("inStockRow")), Qt::LeftButton);
        QTRY_VERIFY(page->showsNoMatches());
        auto *clearAll = page->findChild<QPushButton *>(QStringLiteral("clearAllButton"));
        QVERIFY(clearAll && clearAll->isVisible());
        QTest::mouseClick(clearAll, Qt::LeftButton);
        QTRY_VERIFY(!page->showsNoMatches());
        QCOMPARE(page->searchField()->text(), QString());
        QCOMPARE(account_->bloc().leftoversOption(), FilterLeftoversOptionEnum::ClearFilter);
        // The full count shows that clearing reached the list itself and not just the search field
        // and the filter's setting.
        QCOMPARE(page->colorCount(), account_->allColorsCount());
    }

    // The selection outlives the colour: the inspector goes because it has nothing to show, but
    // the page keeps the id it was given.
    void aSelectedCustomColourThatLeavesTheListShowsNoInspector()
    {
        DesktopColorsPage *page = account_->page;
        const ColorCodeItem made = account_->customColors().addNewCustomColor(
            QColor(10, 20, 30), QStringLiteral("C1"), QStringLiteral("Night"));
        // The new colour is returned at once, but its tile appears only after the change has gone
        // through the account to the wall.
        QTRY_VERIFY(page->wall()->tileRect(made.colorId).isValid());
        clickTile(page, made.colorId);
        QTRY_VERIFY(page->inspector());
        // isVisibleTo() asks whether the button would show along with the inspector, whatever the
        // state of the windows above it.
        QVERIFY(page->inspector()->editButton()->isVisibleTo(page->inspector()));
        account_->storeNoCustomColors();
        QTRY_VERIFY(!page->inspector());
        QCOMPARE(page->selectedId(), std::optional<QString>(made.colorId));
    }

    // Stores stock under ids that no catalogue and no custom colour has. Such rows must not add
    // cells, open an inspector or count as being in stock.
    void stockOfUnknownColoursNeverCrashesAView()
    {
        DesktopColorsPage *page = account_->page;
        account_->storeStockRow(QStringLiteral("no-such-colour"), 5);
        account_->storeStockRow(QStringLiteral("custom_Gone"), 2);
        QTRY_COMPARE(page->colorCount(), account_->allColorsCount());
        // There is no tile to click for an unknown id, so it is selected through the page
        // directly.
        page->select(QStringLiteral("custom_Gone"));
        QVERIFY(!page->inspector());
        QTest::mouseClick(row(account_->panel, QStringLiteral("inStockRow")), Qt::LeftButton);
        // The 5 and 2 bags belong to no known colour, so the filter finds nothing in stock and
        // leaves no section.
        QTRY_VERIFY(page->showsNoMatches());
    }

    void aKitRowOpensTheKitWhereItLives_data()
    {
        QTest::addColumn<bool>("wishList");
        QTest::newRow("collection") << false;
        QTest::newRow("wishlist") << true;
    }
    // Opens a kit from the inspector and reads the shared desktop selection: it has to name the
    // kit and say which of the two lists it lives in, as the flag in the table does.
    void aKitRowOpensTheKitWhereItLives()
    {
        QFETCH(bool, wishList);
        // The account made by init() has no kits. It is dropped before the new one is made, so
        // that two accounts do not stand in the same window.
        account_.reset();
        const QString id = QStringLiteral("310");
        account_ = std::make_unique<test::ColorsAccount>(
            QList<Project> { test::roundKit(QStringLiteral("k1"), { id }, 2.5, wishList) });
        account_->show(screen_->window());
        DesktopColorsPage *page = account_->page;
        QTRY_VERIFY(page->colorCount() > 0);
        page->select(id);
        QTRY_VERIFY(page->inspector());
        // The inspector can appear before its kits are known, so the row is waited for before it
        // is clicked.
        QTRY_COMPARE(page->inspector()->kitRows().size(), 1);
        QTest::mouseClick(page->inspector()->kitRows().constFirst(), Qt::LeftButton);
        const auto selection = desktopSelectionOf(*account_->scope).state();
        QVERIFY(selection);
        QCOMPARE(selection->projectId, QStringLiteral("k1"));
        QCOMPARE(selection->isWishList, wishList);
        // Opening saved the shown count first: the colour now has a record.
        QTRY_COMPARE(account_->stockOf(id, DrillType::Round), 0.0);
    }

private:
    // Declared before the account, so that it is destroyed after it even when cleanup() has not
    // run.
    std::unique_ptr<test::ScreenFixture> screen_;
    std::unique_ptr<test::ColorsAccount> account_;
};

MOSALO_TEST(DesktopColorsPageTest)

class DesktopColorInspectorTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        screen_ = std::make_unique<test::ScreenFixture>();
        account_ = std::make_unique<test::ColorsAccount>();
        account_->show(screen_->window());
        QTRY_VERIFY(account_->page->colorCount() > 0);
    }
    void cleanup()
    {
        account_.reset();
        screen_.reset();
    }

    // One step is 0.5 and the count stops at zero: 0.5 - 0.5 gives 0, and 0.3 - 0.5 would give
    // -0.2 but also ends at 0. The comma row shows that both separators are read alike.
    void minusStepsDownToZeroThenDisables_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("a half") << QStringLiteral("0.5");
        QTest::newRow("less than a half") << QStringLiteral("0.3");
        QTest::newRow("a comma") << QStringLiteral("0,3");
    }
    void minusStepsDownToZeroThenDisables()
    {
        QFETCH(QString, typed);
        const QString id = account_->firstIds(1).value(0);
        account_->page->select(id);
        QTRY_VERIFY(account_->page->inspector());
        DesktopColorInspector *inspector = account_->page->inspector();
        QLineEdit *field = inspector->countField();
        field->selectAll();
        QTest::keyClicks(field, typed);
        // The button already follows the typed text here, before anything has been saved: with a
        // colour without stock it would otherwise still be off.
        QVERIFY(inspector->minusButton()->isEnabled());
        QTest::mouseClick(inspector->minusButton(), Qt::LeftButton);
        QTRY_COMPARE(field->text(), QStringLiteral("0"));
        QVERIFY(!inspector->minusButton()->isEnabled());
        // Each step writes the stock at once.
        QTRY_COMPARE(account_->stockOf(id, DrillType::Round), 0.0);
    }

    // Goes through the three ways a count is saved: a step button, Return, and moving the focus
    // elsewhere. Each uses a different amount, so an earlier save cannot pass for a later one.
    void plusWritesAtOnceAndTheFieldTakesOnlyDigitsAndSeparators()
    {
        const QString id = account_->firstIds(1).value(0);
        account_->page->select(id);
        QTRY_VERIFY(account_->page->inspector());
        DesktopColorInspector *inspector = account_->page->inspector();
        QTest::mouseClick(inspector->plusButton(), Qt::LeftButton);
        // A colour without a record counts as 0 for the step, so one press gives 0.5.
        QTRY_COMPARE(account_->stockOf(id, DrillType::Round), 0.5);
        QLineEdit *field = inspector->countField();
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        field->selectAll();
        // The field drops the minus, the "e" and the "x" as they are typed and keeps 1, 9 and 2,
        // so exponents and negative counts cannot be entered.
        QTest::keyClicks(field, QStringLiteral("-1e9x2"));
        QCOMPARE(field->text(), QStringLiteral("192"));
        // Return saves and leaves the field.
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_COMPARE(account_->stockOf(id, DrillType::Round), 192.0);
        QVERIFY(!field->hasFocus());
        // Leaving the field after typing saves too.
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        field->selectAll();
        QTest::keyClicks(field, QStringLiteral("7"));
        // Giving the focus to the search field takes it from the count, and that loss of focus is
        // what saves the 7.
        account_->page->searchField()->input()->setFocus();
        QTRY_COMPARE(account_->stockOf(id, DrillType::Round), 7.0);
    }

    // The flag says whether the ink is dark, not the colour: white and yellow need dark ink, black
    // and mid red need light ink.
    void swatchInkFollowsTheColoursLuminance_data()
    {
        QTest::addColumn<QColor>("color");
        QTest::addColumn<bool>("dark");
        QTest::newRow("white") << QColor(Qt::white) << true;
        QTest::newRow("yellow") << QColor(255, 230, 80) << true;
        QTest::newRow("black") << QColor(Qt::black) << false;
        QTest::newRow("mid red") << QColor(200, 40, 40) << false;
    }
    void swatchInkFollowsTheColoursLuminance()
    {
        QFETCH(QColor, color);
        QFETCH(bool, dark);
        // QColor's lightness runs from 0 to 255, so 128 splits it in the middle. The test fixes
        // only which side the ink is on, not its exact shade.
        QCOMPARE(DesktopColorInspector::inkOn(color).lightness() < 128, dark);
    }

    // The name comes first, then the code, then the id. An empty name counts as missing, so the
    // second row falls through to the code.
    void titleFallsBackToTheCodeThenTheId_data()
    {
        QTest::addColumn<ColorCodeItem>("color");
        QTest::addColumn<QString>("title");
        QTest::newRow("named") << ColorCodeItem { "310", "310", "Black", std::nullopt }
                               << QStringLiteral("Black");
        QTest::newRow("empty name")
            << ColorCodeItem { "310", "310", "", std::nullopt } << QStringLiteral("310");
        QTest::newRow("no code") << ColorCodeItem {
            "custom_x", std::nullopt, std::nullopt, std::nullopt
        } << QStringLiteral("custom_x");
    }
    void titleFallsBackToTheCodeThenTheId()
    {
        QFETCH(ColorCodeItem, color);
        QFETCH(QString, title);
        QCOMPARE(DesktopColorInspector::titleOf(color), title);
    }

private:
    std::unique_ptr<test::ScreenFixture> screen_;
    std::unique_ptr<test::ColorsAccount> account_;
};

MOSALO_TEST(DesktopColorInspectorTest)

class ColorsSidebarFiltersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        screen_ = std::make_unique<test::ScreenFixture>();
        account_ = std::make_unique<test::ColorsAccount>();
        account_->show(screen_->window());
        QTRY_VERIFY(account_->page->colorCount() > 0);
    }
    void cleanup()
    {
        account_.reset();
        screen_.reset();
    }

    // Two known colours are stocked: the first with 0 Round and 3 Square, the second with 1.5
    // Round. The view stays on Round, so one colour is in stock, all the others are out, and the
    // bags come to 1.5, without the 3 Square ones.
    void countsOnlyBagsOfEachTypeAndOnlyKnownColours()
    {
        const QStringList ids = account_->firstIds(2);
        // 0 Round and 3 Square bags: in stock for Square, not for Round.
        account_->setStock(ids[0], { { DrillType::Round, 0 }, { DrillType::Square, 3 } });
        account_->setStock(ids[1], { { DrillType::Round, 1.5 } });
        // Stock of colours nobody knows counts nowhere, however much of it there is.
        account_->storeStockRow(QStringLiteral("no-such-colour"), 7);
        account_->storeStockRow(QStringLiteral("custom_Gone"), 9);
        QWidget *panel = account_->panel;
        const int all = account_->allColorsCount();
        // Only the first count is waited for. The rest are compared at once, so the rows have to
        // be updated together.
        QTRY_COMPARE(row(panel, QStringLiteral("drillTypeRow_Square"))->count(), 1);
        QCOMPARE(row(panel, QStringLiteral("drillTypeRow_Round"))->count(), 1);
        QCOMPARE(row(panel, QStringLiteral("drillTypeRow_Special"))->count(), 0);
        QCOMPARE(row(panel, QStringLiteral("allColorsRow"))->count(), all);
        QCOMPARE(row(panel, QStringLiteral("inStockRow"))->count(), 1);
        QCOMPARE(row(panel, QStringLiteral("outOfStockRow"))->count(), all - 1);
        QCOMPARE(panel->findChild<QLabel *>(QStringLiteral("bagsInStockValue"))->text(),
            QStringLiteral("1.5"));

        // The in-stock cells the filter shows are the ones the row counts.
        QTest::mouseClick(row(panel, QStringLiteral("inStockRow")), Qt::LeftButton);
        QTRY_COMPARE(cellsIn(account_->bloc().latestSections()), 1);
        QVERIFY(row(panel, QStringLiteral("inStockRow"))->isSelected());
    }

    // Takes the expected number from the catalogues themselves instead of a fixed figure, so the
    // test holds when a catalogue grows. A custom colour without a shade still adds one.
    void allColoursCountsCustomColoursAndEveryCatalogue()
    {
        QWidget *panel = account_->panel;
        int catalogues = 0;
        for (const ColorsCatalogue &catalogue : account_->colors().colorCatalogues())
            catalogues += static_cast<int>(catalogue.colors.size());
        QCOMPARE(row(panel, QStringLiteral("allColorsRow"))->count(), catalogues);
        account_->customColors().addNewCustomColor(std::nullopt, QStringLiteral("X1"), QString());
        QTRY_COMPARE(row(panel, QStringLiteral("allColorsRow"))->count(), catalogues + 1);
        // Nothing is stocked in this test, so the out-of-stock row has to match the row of all
        // colours.
        QCOMPARE(row(panel, QStringLiteral("outOfStockRow"))->count(), catalogues + 1);
    }

    // Changes the bloc directly, without a click on the panel, to show that the rows read the
    // shared state. Within each group the newly chosen row is selected and the former one is let
    // go.
    void rowsFollowTheSharedViewState()
    {
        QWidget *panel = account_->panel;
        QVERIFY(row(panel, QStringLiteral("drillTypeRow_Round"))->isSelected());
        QVERIFY(row(panel, QStringLiteral("allColorsRow"))->isSelected());
        account_->bloc().onSwitchedDrillType(DrillType::CrystalSquare);
        account_->bloc().onChangedLeftoversFilter(FilterLeftoversOptionEnum::OutOfStockOnly);
        QTRY_VERIFY(row(panel, QStringLiteral("drillTypeRow_CrystalSquare"))->isSelected());
        QVERIFY(!row(panel, QStringLiteral("drillTypeRow_Round"))->isSelected());
        QVERIFY(row(panel, QStringLiteral("outOfStockRow"))->isSelected());
        QVERIFY(!row(panel, QStringLiteral("allColorsRow"))->isSelected());
    }

private:
    std::unique_ptr<test::ScreenFixture> screen_;
    std::unique_ptr<test::ColorsAccount> account_;
};

MOSALO_TEST(ColorsSidebarFiltersTest)

namespace {

// Draws the page with stock in two drill types, a custom colour and a colour used by two kits,
// then again with a filter that leaves nothing.
void colorsScenes(test::ScreenshotScene &scene)
{
    test::ColorsAccount account({ test::roundKit(QStringLiteral("k1"), { "AB01", "AB03" }, 2.5),
        test::roundKit(QStringLiteral("k2"), { "AB01" }, 1) });
    QWidget *window = scene.screen().window();
    window->resize(1280, 760);
    account.show(window);
    // Without colours there is nothing worth drawing, so the scene ends without a picture when
    // they do not arrive in time.
    if (!QTest::qWaitFor([&account] { return account.page->colorCount() > 0; }))
        return;
    const QStringList ids = account.firstIds(6);
    account.setStock(ids.value(0), { { DrillType::Round, 3 } });
    account.setStock(ids.value(2), { { DrillType::Round, 0.5 }, { DrillType::Square, 2 } });
    account.customColors().addNewCustomColor(
        QColor(0x44, 0x3A, 0x49), QStringLiteral("AUB-01"), QStringLiteral("Aubergine dusk"));
    account.page->select(QStringLiteral("AB01"));
    // Gives the stock, the new colour and the inspector time to reach the widgets before the first
    // picture.
    QTest::qWait(200);
    // Saves the picture under its name and, in the light variant only, once more in Ukrainian with
    // "_uk" added. English is set again afterwards, so the next picture starts from the same
    // language.
    const auto save = [&](const QString &shot) {
        scene.save(window, shot);
        if (scene.variant().name == QLatin1String("light")) {
            scene.screen().setLanguage(QStringLiteral("uk"));
            QTest::qWait(50);
            scene.save(window, shot + QStringLiteral("_uk"));
            scene.screen().setLanguage(QStringLiteral("en"));
            QTest::qWait(50);
        }
    };
    save(QStringLiteral("colors_wall_inspector"));
    scene.save(account.panel, QStringLiteral("colors_sidebar"));
    // Nothing stocked of Special drills: the stock filter leaves no section.
    account.bloc().onSwitchedDrillType(DrillType::Special);
    account.bloc().onChangedLeftoversFilter(FilterLeftoversOptionEnum::InStockOnly);
    QTest::qWait(50);
    save(QStringLiteral("colors_no_matches"));
}

} // namespace

MOSALO_SCREENSHOT_SCENE(DesktopColorsPage, colorsScenes)

#include "desktop_colors_page_test.moc"
