// The inspector's colours pane over the real kits, stock and custom colours repositories: its
// header and sections, the leftovers card and the spares banner, the tile grid's columns, the
// tiles' texts and tooltips, and the dialogs it opens with the controller they share.
#include "desktop/projects/panes/desktop_colors_pane.h"
#include "desktop/projects/panes/desktop_colors_pane_grid.h"
#include "l10n/texts/desktop_projects_texts.h"
#include "pages/projects/project_colors/project_color_sheet_body.h"
#include "pages/projects/project_colors/project_colors_account.h"
#include "pages/projects/project_colors/project_colors_notices.h"
#include "styles/roles_of.h"
#include "support/screen_fixture.h"
#include "support/screenshots.h"
#include "support/test_registry.h"
#include "widgets/navigator.h"
#include "widgets/project_colors_palette.h"
#include "widgets/route.h"
#include "widgets/snack_bar.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

#include <memory>

using namespace mosalo;

// The bags of a colour under each drill type.
using Stock = QList<std::pair<DrillType, double>>;
// The alias is needed here as well as handy: the comma inside the pair type would split the
// macro's argument in two. The declaration lets QtTest carry the type in a data column.
Q_DECLARE_METATYPE(Stock)
Q_DECLARE_METATYPE(mosalo::ColourIssue)
Q_DECLARE_METATYPE(mosalo::ProjectStatusTypes)

namespace {

// A kit of square drills needing the colours, with the flagged ones flagged missing in order.
Project kitWith(const QString &id,
    const QStringList &colors,
    const QStringList &flagged = {},
    ProjectStatusTypes status = ProjectStatusTypes::started)
{
    // Colours and flags are appended in the order given. The last argument of openIssue counts up
    // from 0 with the flags, and the "oldest first" case relies on that order to show 550 before
    // 310.
    return test::colorsKit(id, [&](ProjectFields &kit) {
        kit.status = status;
        for (const QString &color : colors)
            kit.bagsRequired.append(test::bagsOf(color));
        for (qsizetype i = 0; i < flagged.size(); ++i)
            kit.colourIssues.append(test::openIssue(
                flagged.at(i), ColourIssueType::missing, std::nullopt, static_cast<int>(i)));
    });
}

} // namespace

// Each test starts the account with its kits, sets stock where spares matter, and only then calls
// show() to build the pane over the account's repositories. What the pane shows is read from its
// accessors and child widgets, and what it opens from the navigator's route names. Changes reach
// the pane and the navigator through the event loop, so those checks mostly wait with the QTRY
// macros. A pane shares its controller with the dialogs it opens, which is why cleanup closes
// dialogs before it deletes the pane.
class DesktopColorsPaneTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // The window is wide enough for a pane of the default 720 px and for a dialog card with
        // room left beside it to click on.
        screen_ = std::make_unique<test::ScreenFixture>(test::ScreenOptions { QSize(1100, 760) });
        // Kept so that tests can tell the window's messages from those of a dialog, which has a
        // host of its own.
        snackBars_ = new SnackBarHost(screen_->window());
        account_ = std::make_unique<test::ProjectColorsAccount>();
    }
    void cleanup()
    {
        // The order matters. An open dialog holds on to the pane's controller, so dialogs go first
        // and the pane second. The controller works on the account's repositories, so the account
        // has to be there until both are gone.
        screen_->navigator().popUntilFirst();
        delete pane_.data();
        // Runs pending events and deferred deletions once, while the account still exists for
        // whatever they touch.
        QTest::qWait(0);
        account_.reset();
        screen_.reset();
    }

    void showsTheCountsAndTheSections_data()
    {
        QTest::addColumn<QStringList>("colors");
        QTest::addColumn<QStringList>("flagged");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("attention");
        QTest::addColumn<QStringList>("headings");
        QTest::addColumn<QStringList>("tiles");

        // An empty kit has a count of "0 colors" but no heading at all, not a heading with a zero.
        QTest::newRow("no colour") << QStringList() << QStringList() << "0 colors"
                                   << "" << QStringList() << QStringList();
        QTest::newRow("one") << QStringList { "310" } << QStringList() << "1 color"
                             << "" << QStringList { "DMC · 1" } << QStringList { "310" };
        // The attention section leads, and the catalogues follow in their own order and not the
        // kit's: AB01 comes before 310 although it was added last. The flagged 550 is taken out of
        // its catalogue, so DMC counts 1 and not 2.
        QTest::newRow("one flagged of three")
            << QStringList { "310", "550", "AB01" } << QStringList { "550" } << "3 colors"
            << "1 needs attention"
            << QStringList { "NEEDS ATTENTION · 1", "AURORA BOREALIS · 1", "DMC · 1" }
            << QStringList { "550", "AB01", "310" };
        // With both colours flagged the catalogue section has nothing left and its heading goes
        // too. The tiles follow the order of flagging, 550 then 310, not the order in the kit.
        QTest::newRow("all flagged, oldest first")
            << QStringList { "310", "550" } << QStringList { "550", "310" } << "2 colors"
            << "2 need attention" << QStringList { "NEEDS ATTENTION · 2" }
            << QStringList { "550", "310" };
    }
    void showsTheCountsAndTheSections()
    {
        QFETCH(QStringList, colors);
        QFETCH(QStringList, flagged);
        QFETCH(QString, count);
        QFETCH(QString, attention);
        QFETCH(QStringList, headings);
        QFETCH(QStringList, tiles);
        QVERIFY(account_->start({ kitWith(QStringLiteral("k"), colors, flagged) }));
        show(QStringLiteral("k"));

        QCOMPARE(label("desktopColorsCount")->text(), count);
        QCOMPARE(pane_->attentionText(), attention);
        QCOMPARE(pane_->sectionHeadings(), headings);
        // Every colour has one tile: a flagged one only under "Needs attention".
        QStringList shown;
        // The tiles of all sections are joined in display order, so a colour shown twice or left
        // out would change the list.
        for (const DesktopColorTilesGrid *grid : pane_->sectionGrids())
            shown << test::colorIdsOf(grid->colors());
        QCOMPARE(shown, tiles);
        // isVisibleTo asks whether the label would show if the pane does, which keeps the answer
        // independent of the window's state.
        QCOMPARE(label("desktopColorsEmpty")->isVisibleTo(pane_), colors.isEmpty());
        // The wording is pinned for the empty kit. With colours the label is hidden and is merely
        // compared with itself.
        QCOMPARE(label("desktopColorsEmpty")->text(),
            colors.isEmpty()
                ? QStringLiteral("No colors yet. Add the kit's colors to track bags and stock.")
                : label("desktopColorsEmpty")->text());
        // Without colours there is nothing that could be left over, so the menu entry is disabled.
        QCOMPARE(pane_->addLeftoversAction()->isEnabled(), !colors.isEmpty());
    }

    void followsTheKitAsItChanges()
    {
        QVERIFY(account_->start({ kitWith(QStringLiteral("k"), { QStringLiteral("310") }) }));
        show(QStringLiteral("k"));
        QCOMPARE(pane_->attentionText(), QString());
        // The grid pointers are kept to compare them after the change. There is one section before
        // and one after, so the lists can match exactly.
        QList<DesktopColorTilesGrid *> grids = pane_->sectionGrids();

        // The flag is set through the pane's own controller, the same one its dialogs use. The
        // call returns a task, which has to finish before the result is looked for.
        auto flagging
            = pane_->controller().toggleIssue(QStringLiteral("310"), ColourIssueType::notEnough);
        test::awaitTask(std::move(flagging));
        // The finished task does not mean that the pane has caught up, so the text is waited for.
        QTRY_COMPARE(pane_->attentionText(), QStringLiteral("1 needs attention"));
        // 310 was the kit's single colour. Once it is flagged the DMC section is empty and
        // disappears.
        QCOMPARE(pane_->sectionHeadings(), QStringList { QStringLiteral("NEEDS ATTENTION · 1") });
        // The section's views are refilled, not made again.
        QCOMPARE(pane_->sectionGrids(), grids);
    }

    void showsTheLeftoversCardAboveTheBanner_data()
    {
        QTest::addColumn<ProjectStatusTypes>("status");
        QTest::addColumn<bool>("withColors");
        QTest::addColumn<bool>("card");

        // The card needs a kit that is finished, gifted or abandoned and that has colours. A
        // started kit, or a finished one with no colours, fails one half of that.
        QTest::newRow("finished") << ProjectStatusTypes::completedKept << true << true;
        QTest::newRow("gifted") << ProjectStatusTypes::completedGifted << true << true;
        QTest::newRow("abandoned") << ProjectStatusTypes::abandoned << true << true;
        QTest::newRow("started") << ProjectStatusTypes::started << true << false;
        QTest::newRow("finished without colours")
            << ProjectStatusTypes::completedKept << false << false;
    }
    void showsTheLeftoversCardAboveTheBanner()
    {
        QFETCH(ProjectStatusTypes, status);
        QFETCH(bool, withColors);
        QFETCH(bool, card);
        const QStringList colors = withColors
            ? QStringList { QStringLiteral("310"), QStringLiteral("550"), QStringLiteral("3865") }
            : QStringList();
        // The kit is stored and its stock set before the pane is made, so the pane starts on
        // complete data.
        QVERIFY(account_->start({ kitWith(QStringLiteral("k"), colors, {}, status) }));
        // Spares of three colours only under round drills: a review is suggested.
        for (const QString &color : colors)
            account_->setStock(color, Stock { { DrillType::Round, 2.0 } });
        show(QStringLiteral("k"));

        auto *finished = pane_->findChild<FinishedKitCard *>();
        auto *banner = pane_->findChild<SparesReviewBanner *>();
        // The review is worked out after the pane is built, hence the wait. The banner does not
        // depend on the status: the started kit with colours gets it as well, but without the
        // card.
        QTRY_COMPARE(banner->isVisibleTo(pane_), withColors);
        QCOMPARE(finished->isVisibleTo(pane_), card);
        if (card)
            QVERIFY(finished->geometry().bottom() < banner->geometry().top());
        // All three colours have spares under round drills while the kit takes square ones, so
        // each belongs in the review.
        if (withColors)
            QCOMPARE(banner->review().colors.size(), 3);
    }

    void columnsFollowTheWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");

        // The rows fit one column per full 148 px, held between 2 and 12. 443 / 148 is just under
        // 3 and gives 2, while 444 gives 3. A width of 0 still gives 2, and 4000, with room for
        // 27, stops at 12.
        QTest::newRow("nothing") << 0 << 2;
        QTest::newRow("below two tiles") << 295 << 2;
        QTest::newRow("two tiles") << 296 << 2;
        QTest::newRow("just short of three") << 443 << 2;
        QTest::newRow("three") << 444 << 3;
        QTest::newRow("just short of twelve") << 1775 << 11;
        QTest::newRow("twelve") << 1776 << 12;
        QTest::newRow("very wide") << 4000 << 12;
    }
    void columnsFollowTheWidth()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        QCOMPARE(DesktopColorsPane::columnsFor(width), columns);
    }

    void laysTheTilesOutInColumns_data()
    {
        QTest::addColumn<int>("tilesWidth");
        QTest::addColumn<int>("columns");

        // 260 px has room for one column by width alone and shows the lower limit of two at work.
        QTest::newRow("narrow") << 260 << 2;
        QTest::newRow("middle") << 620 << 4;
        QTest::newRow("wide") << 1776 << 12;
    }
    void laysTheTilesOutInColumns()
    {
        QFETCH(int, tilesWidth);
        QFETCH(int, columns);
        QStringList colors;
        const QList<ColorCodeItem> &dmc = account_->colors().colorCatalogues().at(2).colors;
        // Thirteen colours are one more than the highest number of columns, so even the widest
        // case has a second row to measure. The catalogue must have at least that many entries.
        for (qsizetype i = 0; i < 13; ++i)
            colors << dmc.at(i).colorId;
        QVERIFY(account_->start({ kitWith(QStringLiteral("k"), colors) }));
        // The window is made 20 px wider than the pane and the pane two side margins wider than
        // the tiles, so the grid itself gets exactly the width of the table.
        screen_->window()->resize(tilesWidth + 2 * DesktopColorsPane::kSideMargin + 20, 900);
        show(QStringLiteral("k"), tilesWidth + 2 * DesktopColorsPane::kSideMargin);

        DesktopColorTilesGrid *grid = pane_->sectionGrids().value(0);
        QVERIFY(grid);
        // The grid has its final width only after a layout pass. The rectangles below would be
        // wrong if they were read sooner.
        QTRY_COMPARE(grid->width(), tilesWidth);
        // The gaps come off first, then the rest is split in whole pixels. With 620 px and 4
        // columns that is (620 - 30) / 4 = 147, and the 2 px left over are not shared out.
        const int tileWidth = (tilesWidth - (columns - 1) * DesktopColorTilesGrid::kGap) / columns;
        const QRect first = grid->tileRect(0);
        QCOMPARE(first.width(), tileWidth);
        // The last tile of the first row and the first of the second, 10 px apart.
        QCOMPARE(grid->tileRect(columns - 1).top(), first.top());
        // QRect::bottom() is the last pixel inside the rectangle, one less than top plus height,
        // so 1 is added before the gap. The same holds for right() in the next check.
        QCOMPARE(grid->tileRect(columns).top(), first.bottom() + 1 + DesktopColorTilesGrid::kGap);
        QCOMPARE(grid->tileRect(1).left(), first.right() + 1 + DesktopColorTilesGrid::kGap);
        // The colour area is 5:3 and the view is as high as its rows.
        QVERIFY(first.height() > tileWidth * 3 / 5);
        // Division rounded up: 13 tiles take 7 rows in 2 columns, 4 rows in 4 and 2 rows in 12.
        const int rows = (13 + columns - 1) / columns;
        // Gaps lie between rows and none follows the last, so 7 rows have 6 gaps.
        QCOMPARE(grid->height(), rows * first.height() + (rows - 1) * DesktopColorTilesGrid::kGap);
    }

    void tilesTellTheSpares_data()
    {
        QTest::addColumn<Stock>("stock");
        QTest::addColumn<bool>("flagged");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("colour");

        // Spares of the kit's own square drills are counted directly. For a flagged colour they
        // are good news and take the success colour, while an unflagged one keeps the plain text
        // colour.
        QTest::newRow("flagged with spares")
            << Stock { { DrillType::Square, 1.5 } } << true << "1½ in spares"
            << "success";
        QTest::newRow("spares") << Stock { { DrillType::Square, 2.0 } } << false << "2 in spares"
                                << "text";
        // With nothing under square, the tile points to the other type with the most bags: 3 under
        // round beats 2 under crystal round. The amounts are not added up to 5.
        QTest::newRow("only under other types, most under round")
            << Stock { { DrillType::Round, 3.0 }, { DrillType::CrystalRound, 2.0 } } << false
            << "3 under Round"
            << "accent";
        // Crystal round is listed first in the stock, yet round is named, so a tie is settled by
        // the order of the drill types and not by the order of the entries.
        QTest::newRow("a tie goes to the earlier type")
            << Stock { { DrillType::CrystalRound, 2.0 }, { DrillType::Round, 2.0 } } << true
            << "2 under Round"
            << "accent";
        QTest::newRow("none") << Stock() << false << "None in spares"
                              << "outline";
    }
    void tilesTellTheSpares()
    {
        QFETCH(Stock, stock);
        QFETCH(bool, flagged);
        QFETCH(QString, text);
        QFETCH(QString, colour);
        const QString id = QStringLiteral("310");
        QVERIFY(account_->start({ kitWith(
            QStringLiteral("k"), { id }, flagged ? QStringList { id } : QStringList()) }));
        if (!stock.isEmpty())
            account_->setStock(id, stock);
        show(QStringLiteral("k"));
        DesktopColorTilesGrid *grid = pane_->sectionGrids().value(0);
        QVERIFY(grid);
        // The stock may reach the tiles after the pane is shown. Spares of the kit's type show up
        // in `spares` and those of other types as a hint, so either one ends the wait. With no
        // stock there is nothing to wait for.
        QTRY_VERIFY(grid->colors().value(0).spares > 0 || grid->colors().value(0).sparesHint()
            || stock.isEmpty());

        const DesktopColorTilesGrid::SparesLine line = grid->sparesLineOf(grid->colors().at(0));
        QCOMPARE(line.text, text);
        const ProjectColorsPalette &palette = ProjectColorsPalette::of(grid);
        const ColorScheme &scheme = rolesOf(grid).scheme;
        // The table names the colours in words because the real ones depend on the theme in use.
        // "text" has no branch of its own and falls through to the surface's text colour.
        const QColor expected = colour == u"success" ? palette.success
            : colour == u"accent"                    ? palette.accent
            : colour == u"outline"                   ? scheme.outline
                                                     : scheme.onSurface;
        QCOMPARE(line.color, expected);
    }

    void tooltipsNameTheColourAndItsIssue_data()
    {
        QTest::addColumn<ColourIssue>("issue");
        QTest::addColumn<QString>("tip");

        const QString id = QStringLiteral("310");
        // A default issue has an empty colour id, which the test body takes as a sign to flag
        // nothing. The tip is then a single line with no break at its end.
        QTest::newRow("no issue") << ColourIssue() << "310 · Black";
        QTest::newRow("missing") << test::openIssue(id, ColourIssueType::missing)
                                 << "310 · Black\nMissing from kit";
        QTest::newRow("short, amount unknown")
            << test::openIssue(id, ColourIssueType::notEnough) << "310 · Black\nNot enough";
        // An amount is added when it is known: 1.5 reads "1½ bags short", while the row before
        // stops at "Not enough".
        QTest::newRow("short by 1½ bags") << test::openIssue(id, ColourIssueType::notEnough, 1.5)
                                          << "310 · Black\nNot enough · 1½ bags short";
    }
    void tooltipsNameTheColourAndItsIssue()
    {
        QFETCH(ColourIssue, issue);
        QFETCH(QString, tip);
        QVERIFY(account_->start({ test::colorsKit(QStringLiteral("k"), [&](ProjectFields &kit) {
            kit.bagsRequired.append(test::bagsOf(QStringLiteral("310")));
            // The kit has the same one colour in all cases, so the tips differ through the issue
            // alone.
            if (!issue.colorId.isEmpty())
                kit.colourIssues.append(issue);
        }) }));
        show(QStringLiteral("k"));
        DesktopColorTilesGrid *grid = pane_->sectionGrids().value(0);
        QVERIFY(grid);

        // Shown only once the pointer has rested on the tile.
        QToolTip::hideText();
        // The pointer is first put 4 px outside the tile, so that the next move really enters it
        // and starts the resting time.
        QTest::mouseMove(grid, grid->tileRect(0).bottomRight() + QPoint(4, 4));
        QTest::mouseMove(grid, grid->tileRect(0).center());
        // Checked right after the move, before any events have had time to run: a tip that came up
        // at once would fail here.
        QVERIFY(!QToolTip::isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(QToolTip::isVisible(), 3000);
        QCOMPARE(QToolTip::text(), tip);
        // There is one tooltip for the whole application, so it is taken down before the next row
        // starts.
        QToolTip::hideText();
    }

    void aTileOpensItsColourInADialog()
    {
        QVERIFY(account_->start({ kitWith(QStringLiteral("k"),
            { QStringLiteral("310"), QStringLiteral("550") },
            { QStringLiteral("550") }) }));
        show(QStringLiteral("k"));
        // Section 0 is "Needs attention" with 550, so 310 is the first tile of section 1. This
        // also shows that a click is matched within its own section.
        DesktopColorTilesGrid *grid = pane_->sectionGrids().value(1);
        QVERIFY(grid);
        QTest::mouseClick(grid, Qt::LeftButton, {}, grid->tileRect(0).center());

        Navigator &navigator = screen_->navigator();
        // Index 0 is the first route and 1 the dialog over it. value() gives an empty string while
        // the dialog is not there yet, so the check can be repeated until it is.
        QTRY_COMPARE(navigator.routeNames().value(1), QStringLiteral("Project Color"));
        Route *route = navigator.topRoute();
        auto *body = route->findChild<ProjectColorSheetBody *>();
        QVERIFY(body);
        QCOMPARE(body->colorId(), QStringLiteral("310"));
        auto *card = route->findChild<QWidget *>(QStringLiteral("projectColorDialogCard"));
        QVERIFY(card);
        QVERIFY(card->width() <= 420);
        // The centre is in whole pixels, so half a pixel of rounding on either side is allowed
        // for.
        QVERIFY(qAbs(card->geometry().center().x() - screen_->window()->width() / 2) <= 1);
        // The dialog's own messages stay in it.
        QVERIFY(SnackBarHost::of(body) != snackBars_);

        // A click beside the card closes it.
        auto *page = route->findChild<QWidget *>(QStringLiteral("projectColorDialog"));
        // The window is 1100 px wide and the card at most 420 and centred, so at least about 340
        // px are free on each side and the corner of the page is well clear of it.
        QTest::mouseClick(page, Qt::LeftButton, {}, QPoint(4, 4));
        QTRY_COMPARE(navigator.overlayCount(), 0);
    }

    // The controller belongs to whoever still uses it: it must survive the pane while a dialog is
    // open and go when the last user does. Guarded pointers show the moment of its deletion
    // without keeping it alive.
    void theControllerLastsWhileADialogUsesIt()
    {
        QVERIFY(account_->start({ kitWith(QStringLiteral("k"), { QStringLiteral("310") }) }));
        show(QStringLiteral("k"));
        const QPointer<ProjectColorsController> controller(&pane_->controller());
        pane_->openColor(QStringLiteral("310"));
        QTRY_COMPARE(screen_->navigator().overlayCount(), 1);

        delete pane_.data();
        QVERIFY(controller);
        // Being alive is not enough: a closed controller could no longer serve the dialog that is
        // still open.
        QVERIFY(!controller->isClosed());
        screen_->navigator().popUntilFirst();
        // The dialog lets go of the controller after it is popped, perhaps in a later pass of the
        // event loop, so this is waited for.
        QTRY_VERIFY(!controller);

        // Without a dialog the pane takes its controller with it.
        show(QStringLiteral("k"));
        const QPointer<ProjectColorsController> second(&pane_->controller());
        delete pane_.data();
        // No waiting here: with no dialog, deleting the pane must release the controller before
        // delete returns, not some time later.
        QVERIFY(!second);
    }

    void controlsOpenTheirDialogs_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("route");

        // The menu entry and the card of a finished kit are two ways to the same dialog, so they
        // share a route name.
        QTest::newRow("add colours") << "add"
                                     << "Colors Picker";
        QTest::newRow("menu") << "menu"
                              << "Add Leftovers";
        QTest::newRow("finished card") << "card"
                                       << "Add Leftovers";
        QTest::newRow("banner") << "banner"
                                << "Spares Review";
    }
    void controlsOpenTheirDialogs()
    {
        QFETCH(QString, control);
        QFETCH(QString, route);
        const QStringList colors { "310", "550", "3865" };
        // The kit is finished and has colours, which the card needs, and the stock below lies
        // under round drills, which the banner needs. All four controls are therefore usable in
        // one setup.
        QVERIFY(account_->start(
            { kitWith(QStringLiteral("k"), colors, {}, ProjectStatusTypes::completedKept) }));
        for (const QString &color : colors)
            account_->setStock(color, Stock { { DrillType::Round, 2.0 } });
        show(QStringLiteral("k"));
        // The banner's dialog needs a review to show, and this is worked out after the pane
        // appears. Asking for it earlier would test the timing and not the control.
        QTRY_VERIFY(pane_->controller().state().sparesReview.has_value());

        // The button gets a real click, while the menu entry is triggered and the card and banner
        // send their signals directly. What is tested is the pane's connection to the dialog, not
        // the inner layout of the cards.
        if (control == u"add")
            QTest::mouseClick(pane_->findChild<QPushButton *>(QStringLiteral("desktopColorsAdd")),
                Qt::LeftButton);
        else if (control == u"menu")
            pane_->addLeftoversAction()->trigger();
        else if (control == u"card")
            Q_EMIT pane_->findChild<FinishedKitCard *>()->addLeftoversRequested();
        else
            Q_EMIT pane_->findChild<SparesReviewBanner *>()->reviewRequested();
        QTRY_COMPARE(screen_->navigator().routeNames().value(1), route);
    }

    void aSparesMoveOffersUndo_data()
    {
        QTest::addColumn<bool>("moved");
        QTest::newRow("moved") << true;
        QTest::newRow("kept or closed") << false;
    }
    void aSparesMoveOffersUndo()
    {
        QFETCH(bool, moved);
        const QStringList colors { "310", "550", "3865" };
        QVERIFY(account_->start({ kitWith(QStringLiteral("k"), colors) }));
        for (const QString &color : colors)
            account_->setStock(color, Stock { { DrillType::Round, 2.0 } });
        show(QStringLiteral("k"));
        QTRY_VERIFY(pane_->controller().state().sparesReview.has_value());
        Q_EMIT pane_->findChild<SparesReviewBanner *>()->reviewRequested();
        QTRY_COMPARE(screen_->navigator().routeNames().value(1), QStringLiteral("Spares Review"));

        int undone = 0;
        // A typed handle on the open route lets the test end the dialog with a chosen result,
        // without going through its buttons. The type has to be the one the pane awaits.
        const RouteHandle<SparesMoved> review(screen_->navigator().topRoute());
        // The result carries the number of bags moved and a way to undo it. The callback here just
        // counts its runs, so no stock changes. It refers to a local variable and must therefore
        // run before the test returns.
        if (moved)
            review.close(SparesMoved { 2.5, [&undone]() -> QCoro::Task<> {
                                          ++undone;
                                          co_return;
                                      } });
        else
            review.dismiss();
        QTRY_COMPARE(screen_->navigator().overlayCount(), 0);
        // A message would appear some time after the dialog has closed. Without this pause the
        // check that none is shown could pass simply by coming too early.
        QTest::qWait(50);
        if (!moved) {
            QVERIFY(!snackBars_->isShowingMessage());
            return;
        }
        QVERIFY(snackBars_->isShowingMessage());
        // The amount 2.5 is written as "2½", and Square is the type the kit uses, to which the
        // bags were changed.
        QCOMPARE(snackBars_->currentText(), QStringLiteral("Changed 2½ bags to Square"));
        QPushButton *undo = nullptr;
        // The button has no name to look it up by. Hidden ones are skipped so that the click lands
        // on the message now on screen.
        for (QPushButton *button : snackBars_->findChildren<QPushButton *>())
            if (button->isVisible() && button->text() == u"Undo")
                undo = button;
        QVERIFY(undo);
        QTest::mouseClick(undo, Qt::LeftButton);
        // The undo is a task started by the click, so its effect is waited for. Exactly one run is
        // expected.
        QTRY_COMPARE(undone, 1);
    }

private:
    // Builds a pane for a kit that the account already holds and lays it out at the given width.
    // It does not delete an earlier pane, so a test that calls it twice deletes the first one
    // itself.
    void show(const QString &id, int width = 720)
    {
        pane_ = new DesktopColorsPane(paneServices(), account_->kit(id), screen_->window());
        // The height is asked for at the given width because tiles wrap: a narrower pane has more
        // rows and is taller.
        pane_->setGeometry(0, 0, width, pane_->heightForWidth(width));
        pane_->show();
        // Once shown, the pane knows its real size hint and is made tall enough for it, with 600
        // px as the least. Everything then lies inside the widget, where the tests can click on
        // it.
        pane_->resize(width, std::max(pane_->sizeHint().height(), 600));
        QCoreApplication::processEvents();
    }

    // Passes the account's repositories on to the pane, so both work on the same kits and stock.
    // The last two services are left null, as in the screenshot scene below.
    [[nodiscard]] DesktopColorsPaneServices paneServices()
    {
        const ProjectColorsServices colors = account_->services();
        return DesktopColorsPaneServices { colors.projects,
            colors.stock,
            colors.customColors,
            account_->colors(),
            colors.analytics,
            colors.preferences,
            nullptr,
            nullptr };
    }

    [[nodiscard]] QLabel *label(const char *name) const
    {
        auto *found = pane_->findChild<QLabel *>(QLatin1String(name));
        // A wrong name stops the run and says which label is missing, where returning null would
        // crash in the caller without a hint.
        if (!found)
            qFatal("No label %s", name);
        return found;
    }

    std::unique_ptr<test::ScreenFixture> screen_;
    SnackBarHost *snackBars_ = nullptr;
    std::unique_ptr<test::ProjectColorsAccount> account_;
    // The pane is a child of the window and some tests delete it themselves, so the pointer has to
    // turn null by itself. Cleanup can then delete it without asking.
    QPointer<DesktopColorsPane> pane_;
};

MOSALO_TEST(DesktopColorsPaneTest)

namespace {

// A finished kit with two flagged colours (one covered by its spares), colours of two
// catalogues with spares, a hint and none, and spares under round drills for a review; then the
// same kit without colours, and the dialog of a colour. In the inspector's width.
void showPaneScenes(test::ScreenshotScene &scene)
{
    // The account is local to the scene, so all panes built on it have to be gone before the
    // function returns. The helper below deletes its own after the pictures are taken.
    test::ProjectColorsAccount account;
    const QStringList colors { "310", "550", "3865", "AB01", "AB05", "AB12", "AB20", "666" };
    Project kit = kitWith(QStringLiteral("k"),
        colors,
        { QStringLiteral("550"), QStringLiteral("AB05") },
        ProjectStatusTypes::completedKept);
    // Index 1 is AB05, the second flagged colour, as flags keep the order they were given in.
    // Changing it from missing to not enough puts both kinds of issue into one picture.
    kit.edit().colourIssues[1].issue = ColourIssueType::notEnough;
    kit.edit().colourIssues[1].bagsShort = 1.0;
    Project empty = kitWith(QStringLiteral("e"), {});
    if (!account.start({ kit, empty }))
        return;
    // 550 is flagged and has spares of the kit's own type, while AB05 is flagged and has none, so
    // the attention section shows both tiles side by side.
    account.setStock(QStringLiteral("550"), Stock { { DrillType::Square, 1.5 } });
    account.setStock(QStringLiteral("310"), Stock { { DrillType::Square, 2.0 } });
    // Three colours with spares under round alone are enough for the review banner, as in the
    // tests above. AB05, AB20 and 666 get no stock and show the empty state.
    for (const QString &id : QStringList { "3865", "AB01", "AB12" })
        account.setStock(id, Stock { { DrillType::Round, 2.0 } });

    QWidget *window = scene.screen().window();
    new SnackBarHost(window);
    const ProjectColorsServices services = account.services();
    // Shows the pane of one kit, saves a picture, and with `dialog` set saves a second one with a
    // colour opened over it. All it makes is removed again, so calls do not show through each
    // other.
    const auto shoot = [&](const QString &id, const QString &shot, bool dialog) {
        auto *scroll = new QScrollArea(window);
        // The pane takes the width of the scroll area and may be taller than it, so long content
        // is cut at the window's edge and not squeezed.
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto *pane = new DesktopColorsPane(DesktopColorsPaneServices { services.projects,
                                               services.stock,
                                               services.customColors,
                                               account.colors(),
                                               services.analytics,
                                               services.preferences,
                                               nullptr,
                                               nullptr },
            account.kit(id),
            scroll);
        scroll->setWidget(pane);
        scroll->setGeometry(window->width() - 560, 0, 560, window->height());
        scroll->show();
        // Gives layout, stock and review time to arrive, since there is no single condition to
        // wait for before a picture.
        QTest::qWait(300);
        scene.save(window, shot);
        if (dialog) {
            pane->openColor(QStringLiteral("550"));
            QTest::qWait(300);
            scene.save(window, shot + QStringLiteral("_dialog"));
            // The dialog is closed and given a moment to go before the pane under it is deleted,
            // as it shares the pane's controller.
            scene.screen().navigator().popUntilFirst();
            QTest::qWait(50);
        }
        // setWidget made the scroll area the owner of the pane, so this deletes both.
        delete scroll;
    };
    shoot(QStringLiteral("k"), QStringLiteral("colors_pane"), true);
    shoot(QStringLiteral("e"), QStringLiteral("colors_pane_empty"), false);
    // One translated picture is enough to see whether the longer texts fit, so it is taken in the
    // light variant alone. It comes last because the language is not switched back here, and later
    // pictures would come out in Ukrainian.
    if (scene.variant().name == u"light") {
        scene.screen().setLanguage(QStringLiteral("uk"));
        shoot(QStringLiteral("k"), QStringLiteral("colors_pane_uk"), false);
    }
}

} // namespace

MOSALO_SCREENSHOT_SCENE(DesktopColorsPane, showPaneScenes)

#include "desktop_colors_pane_test.moc"
