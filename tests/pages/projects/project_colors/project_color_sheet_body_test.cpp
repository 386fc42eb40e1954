/*
 * Drives the kit colour sheet with real mouse clicks and key presses, and checks what it shows,
 * what reaches the repositories and which message host reports a change. Tests build a Scene,
 * which stores the kits, sets the stock, takes a controller and prepares the hosts, and then call
 * open() to create the body under test. Writes travel from a widget through the controller to the
 * repositories and come back as a new state that redraws the body, so results that depend on a
 * write are mostly awaited with QTRY macros. The phone test and the screenshot scene skip Scene
 * and go through showProjectColorSheet instead.
 */
#include "pages/projects/project_colors/project_color_sheet_body.h"

#include "pages/projects/project_colors/project_color_sheet_widgets.h"
#include "project_colors_account.h"
#include "support/metatypes.h"
#include "support/screen_fixture.h"
#include "support/screenshots.h"
#include "support/test_registry.h"
#include "support/widget_finders.h"
#include "widgets/colour_issue_chip.h"
#include "widgets/navigator.h"
#include "widgets/route.h"
#include "widgets/snack_bar.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace mosalo;
using test::awaitTask;
using test::bagsOf;
using test::child;
using test::colorsKit;
using test::openIssue;

namespace {

const QString kKit = QStringLiteral("k1");
const QString kColor = QStringLiteral("310");

// The kit k1 needing 310 (and 550), with 310 flagged when `issue` is given, plus other kits
// of the same drill type that use 310.
QList<Project> kitsWith(std::optional<ColourIssue> issue)
{
    // The 550 entry gives the kit a second colour, which tests later change to cause a state
    // update that does not touch 310.
    QList<Project> kits { colorsKit(kKit, [&](ProjectFields &fields) {
        fields.bagsRequired = { bagsOf(kColor, 2), bagsOf(QStringLiteral("550"), 0) };
        if (issue)
            fields.colourIssues = { *issue };
    }) };
    kits << colorsKit(QStringLiteral("k2"), [](ProjectFields &fields) {
        fields.projectName = QStringLiteral("Harbour at dusk");
        fields.status = ProjectStatusTypes::completedKept;
        fields.dateFinished = QDateTime(QDate(2025, 3, 2), QTime(12, 0), Qt::LocalTime);
        fields.bagsRequired = { bagsOf(kColor) };
        // The 1.5 recorded here is what the sheet later words as "1½ bags added to spares" in this
        // kit's detail line.
        fields.leftovers = ProjectLeftovers {
            QDateTime::currentDateTime(), DrillType::Square, { { kColor, 1.5 } }
        };
    });
    kits << colorsKit(QStringLiteral("k3"), [](ProjectFields &fields) {
        fields.projectName = QStringLiteral("Poppies");
        fields.status = ProjectStatusTypes::onHold;
        fields.bagsRequired = { bagsOf(kColor) };
    });
    return kits;
}

// The kit colour sheet's body as the desktop dialog holds it (a host of its own messages, in a
// scroll area 420 wide) on a window whose page has its own messages, over the real
// repositories.
class Scene {
public:
    // The order matters: setStock() needs the stock repository that start() creates, and
    // controllerOf() aborts unless the kit is already stored. `stock` is the number of Square bags
    // of 310, the drill type colorsKit() kits ask for.
    Scene(std::optional<ColourIssue> issue, double stock)
    {
        // A constructor cannot fail a test slot through QVERIFY, so a failed setup aborts the run
        // here.
        if (!account.start(kitsWith(std::move(issue))))
            qFatal("The account did not open");
        account.setStock(kColor, { { DrillType::Square, stock } });
        controller = account.controllerOf(kKit);
        page = new SnackBarHost(screen.window());
        dialog = new QWidget(screen.window());
        dialog->setGeometry(40, 20, 440, 720);
        // This host is a child of the dialog, so a message shown in it can be told apart from one
        // shown in `page`.
        inner = new SnackBarHost(dialog);
        scroll = new QScrollArea(dialog);
        scroll->setWidgetResizable(true);
        scroll->setGeometry(0, 0, 420, 720);
        dialog->show();
        // Keyboard focus needs an active window, and the typing tests check hasFocus(). A failure
        // to activate only warns, since many tests use the mouse alone.
        screen.window()->activateWindow();
        if (!QTest::qWaitForWindowActive(screen.window()))
            qWarning("The window did not become active");
    }

    // Creates the body afresh and puts it in the scroll area. Call it before find() or click(),
    // which search inside `body`.
    ProjectColorSheetBody *open()
    {
        // The close callback only counts and leaves the body alive, so a second request to close
        // would show up as closes == 2.
        auto *made = new ProjectColorSheetBody(
            *controller, nullptr, kColor, [this] { ++closes; }, false, page);
        // QScrollArea takes ownership of the widget it is given.
        scroll->setWidget(made);
        body = made;
        return made;
    }

    // Looks the widget up by object name on every call and gives null when there is none, which
    // the tests use to check absence. Prefer a fresh lookup to a kept pointer, because a redraw
    // may replace widgets.
    template <class W = QWidget>
    W *find(const char *name) const
    {
        return child<W>(body, name);
    }
    void click(const char *name) const
    {
        // A missing widget aborts the run, because a QVERIFY here would only return from this
        // helper and let the test carry on.
        QWidget *widget = find(name);
        if (!widget)
            qFatal("No %s", name);
        QTest::mouseClick(widget, Qt::LeftButton);
    }
    // Reads the controller's state and not the widgets, so a test can check the data behind the
    // screen. It is empty once the colour has left the kit.
    [[nodiscard]] std::optional<ProjectColor> color() const
    {
        return controller->state().colorById(kColor);
    }

    // Members are destroyed in reverse order, so the controller goes before the account whose
    // repositories it was built on. Keep that order when adding fields.
    test::ScreenFixture screen;
    test::ProjectColorsAccount account;
    std::unique_ptr<ProjectColorsController> controller;
    // Receives the messages of changes that close the sheet, where the dialog's own host would go
    // away with it.
    SnackBarHost *page = nullptr;
    QWidget *dialog = nullptr;
    // Receives the messages of changes that leave the sheet open.
    SnackBarHost *inner = nullptr;
    QScrollArea *scroll = nullptr;
    // Becomes null by itself when a test deletes the body, as reportsFlaggingWhenGone() does.
    QPointer<ProjectColorSheetBody> body;
    int closes = 0;
};

void pressUndo(SnackBarHost *host)
{
    auto *undo = host->findChild<QPushButton *>(QStringLiteral("snackBarAction"));
    // QVERIFY returns from this helper only. The failure is recorded, but the calling test runs on
    // to its next check.
    QVERIFY(undo && undo->isVisible());
    QTest::mouseClick(undo, Qt::LeftButton);
}

} // namespace

// The kit colour sheet as a person uses it: the two views and how the flag decides between
// them, the spares stepper and exact amount, taking from spares, removal, and the messages
// each change leaves with its Undo.
class ProjectColorSheetBodyTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void flaggedColourOpensWhereMoreCanBeFound()
    {
        Scene scene(openIssue(kColor, ColourIssueType::notEnough, 2.0), 0.0);
        auto *body = scene.open();
        QCOMPARE(body->view(), ProjectColorSheetBody::View::findMore);
        QVERIFY(scene.find<ColourIssueChip>("projectColorSheetIssueChip"));
        QCOMPARE(scene.find<ColourIssueChip>("projectColorSheetIssueChip")->text(),
            QStringLiteral("Not enough · 2 bags short"));
        // There is no way back because the sheet opened straight into this view. The same view
        // reached from the colour view does have one, as checked further down.
        QVERIFY(!scene.find("projectColorSheetBack"));
        QVERIFY(scene.find("projectColorSheetNoSpares"));
        QCOMPARE(scene.find<QLabel>("projectColorSheetNoSpares")->text(),
            QStringLiteral("None in your Square spares"));
        // The other kits: the finished one tells of its leftovers, the one on hold its status.
        QStringList details;
        // Cuts each text at " on " to drop what follows, so that no date has to be matched. "On
        // Hold" has no " on " with a space before it and stays whole.
        for (auto *detail :
            body->findChildren<ClampedLabel *>(QStringLiteral("projectColorSheetOtherKitDetail")))
            details << detail->text().section(QStringLiteral(" on "), 0, 0);
        QCOMPARE(details, QStringList({ "1½ bags added to spares", "On Hold" }));

        scene.click("projectColorSheetChange");
        QCOMPARE(body->view(), ProjectColorSheetBody::View::colour);
        QVERIFY(!scene.find("projectColorSheetIssueChip"));
        QVERIFY(scene.find("projectColorSheetSubtitle"));
        QCOMPARE(scene.find<QAbstractButton>("projectColorSheetNotEnough")->isChecked(), true);
        QCOMPARE(scene.find<QAbstractButton>("projectColorSheetMissing")->isChecked(), false);
        QCOMPARE(scene.find<QLabel>("projectColorSheetBagsShort")->text(), QStringLiteral("2"));

        scene.click("projectColorSheetFindMore");
        QCOMPARE(body->view(), ProjectColorSheetBody::View::findMore);
        // Reached by a press this time, the view carries Back and the subtitle in place of the
        // issue chip.
        QVERIFY(scene.find("projectColorSheetBack"));
        QVERIFY(scene.find("projectColorSheetSubtitle"));
        QVERIFY(!scene.find("projectColorSheetIssueChip"));
        scene.click("projectColorSheetBack");
        QCOMPARE(body->view(), ProjectColorSheetBody::View::colour);
    }

    void unflaggedColourOffersOnlyTheFlags()
    {
        Scene scene(std::nullopt, 0.0);
        auto *body = scene.open();
        QCOMPARE(body->view(), ProjectColorSheetBody::View::colour);
        QVERIFY(!scene.find("projectColorSheetBagsShortLess"));
        QVERIFY(!scene.find("projectColorSheetFindMore"));
        // With 0 bags in stock there is nothing to step down to.
        QVERIFY(!scene.find<QAbstractButton>("projectColorSheetSparesLess")->isEnabled());
        QVERIFY(scene.find("projectColorSheetOtherProjects"));

        // Flagging redraws with the amount short not given and no message.
        scene.click("projectColorSheetNotEnough");
        // The flag has to pass through the store before the redraw, hence the wait.
        QTRY_VERIFY(scene.find("projectColorSheetBagsShortLess"));
        QVERIFY(!scene.find<QAbstractButton>("projectColorSheetBagsShortLess")->isEnabled());
        // A dash stands for an amount that was never given, which differs from 0. The button for
        // less is disabled in that state too.
        QCOMPARE(scene.find<QLabel>("projectColorSheetBagsShort")->text(), QStringLiteral("–"));
        QVERIFY(!scene.find("projectColorSheetOtherProjects"));
        QVERIFY(!scene.inner->isShowingMessage());

        // Half a bag more of spares: the message goes to the dialog's own host.
        scene.click("projectColorSheetSparesMore");
        // One press of the stepper adds half a bag, so 0 becomes ½.
        QTRY_COMPARE(scene.inner->currentText(), QStringLiteral("Spares changed from 0 to ½"));
        QVERIFY(!scene.page->isShowingMessage());
        QTRY_VERIFY(scene.find<QAbstractButton>("projectColorSheetSparesLess")->isEnabled());
    }

    // Each row gives the flag's shortage and the Square stock, then the wording, whether the sheet
    // closes and the stock left over.
    void takeFromSpares_data()
    {
        QTest::addColumn<std::optional<double>>("bagsShort");
        QTest::addColumn<double>("stock");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<double>("stockAfter");

        // With no amount given, the sheet offers 1 bag: 3 - 1 leaves 2, and the flag is cleared.
        QTest::newRow("1 bag of 3 covers the flag")
            << std::optional<double>() << 3.0 << "Take 1 bag from spares"
            << "Takes it off your spares and clears the flag." << true << 2.0;
        // Only what is in stock can be taken: of 2 bags short, 1.5 are covered, which leaves 0 in
        // stock and 0.5 still short.
        QTest::newRow("1½ of 2 short leaves the flag")
            << std::optional<double>(2.0) << 1.5 << "Take 1½ bags from spares"
            << "Takes it off your spares. The flag stays for the rest." << false << 0.0;
    }

    void takeFromSpares()
    {
        QFETCH(std::optional<double>, bagsShort);
        QFETCH(double, stock);
        QFETCH(QString, button);
        QFETCH(QString, hint);
        QFETCH(bool, closes);
        QFETCH(double, stockAfter);

        Scene scene(openIssue(kColor, ColourIssueType::notEnough, bagsShort), stock);
        auto *body = scene.open();
        auto *take = scene.find<SheetButton>("projectColorSheetTakeFromSpares");
        QVERIFY(take);
        QCOMPARE(take->text(), button);
        QCOMPARE(scene.find<QLabel>("projectColorSheetTakeHint")->text(), hint);

        scene.click("projectColorSheetTakeFromSpares");
        QTRY_COMPARE(scene.account.stockOf(kColor, DrillType::Square), stockAfter);
        // Picks the amount out of the button's words, from the second to the third from last:
        // "Take 1½ bags from spares" gives "1½ bags".
        const QString message
            = QStringLiteral("Took %1 from spares").arg(button.section(QLatin1Char(' '), 1, -3));
        if (closes) {
            QTRY_COMPARE(scene.closes, 1);
            // The sheet asked to close, so its message and Undo must be on the page's host.
            QCOMPARE(scene.page->currentText(), message);
            QVERIFY(!scene.color()->issue);
            pressUndo(scene.page);
            // Undo has to bring back both halves of the change, the stock and the flag. The flag
            // returns with its amount still not given, not with the 1 bag that was taken.
            QTRY_COMPARE(scene.account.stockOf(kColor, DrillType::Square), stock);
            QTRY_VERIFY(scene.color()->issue.has_value());
            QVERIFY(!scene.color()->issue->bagsShort);
        } else {
            QTRY_COMPARE(scene.inner->currentText(), message);
            QCOMPARE(body->view(), ProjectColorSheetBody::View::findMore);
            QVERIFY(scene.color()->issue.has_value());
            // 2 short minus the 1.5 taken.
            QCOMPARE(scene.color()->issue->bagsShort, std::optional<double>(0.5));
            // Gives a late request to close time to arrive before checking that there was none.
            QTest::qWait(50);
            QCOMPARE(scene.closes, 0);
        }
    }

    // `shown` is the field's text after typing and before Return. An empty `message` means that
    // nothing may be announced.
    void typedAmount_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<double>("stockAfter");
        QTest::addColumn<QString>("message");

        QTest::newRow("comma") << "3,5"
                               << "3,5" << 3.5 << "Spares changed from 2½ to 3½";
        // Letters are refused by the field, so the selected "2.5" is never replaced and Return
        // leaves the stock as it was.
        QTest::newRow("letters") << "abc"
                                 << "2.5" << 2.5 << "";
        // Characters past the seventh are dropped while typing, so "89" never gets in.
        QTest::newRow("at most 7 characters")
            << "123456789"
            << "1234567" << 1234567.0 << "Spares changed from 2½ to 1234567";
        // The field accepts this text but it is no number, so Return ends the typing and keeps
        // 2.5.
        QTest::newRow("two separators") << "1.2.3"
                                        << "1.2.3" << 2.5 << "";
    }

    void typedAmount()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(double, stockAfter);
        QFETCH(QString, message);

        Scene scene(std::nullopt, 2.5);
        auto *body = scene.open();
        scene.click("projectColorSheetSparesAmount");
        QVERIFY(body->isTyping());
        auto *field = scene.find<QLineEdit>("projectColorSheetTypedBags");
        QVERIFY(field);
        // The field uses decimals, while the messages write the same amount as 2½.
        QCOMPARE(field->text(), QStringLiteral("2.5"));
        // The whole text is selected on opening, so the first accepted key replaces it instead of
        // adding to it.
        QCOMPARE(field->selectedText(), QStringLiteral("2.5"));
        QTRY_VERIFY(field->hasFocus());

        QTest::keyClicks(field, typed);
        QCOMPARE(field->text(), shown);
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_VERIFY(!body->isTyping());
        QTRY_VERIFY(scene.find("projectColorSheetSparesAmount"));
        QTRY_COMPARE(scene.account.stockOf(kColor, DrillType::Square), stockAfter);
        if (message.isEmpty()) {
            // An absent message cannot be waited for, so the test lets the event loop run for a
            // moment first.
            QTest::qWait(50);
            QVERIFY(!scene.inner->isShowingMessage());
        } else {
            QTRY_COMPARE(scene.inner->currentText(), message);
        }
    }

    // Checks that a redraw in the middle of typing neither loses nor stores the text, and that a
    // click elsewhere stores it as Return does.
    void typingOutlastsRedrawsAndEndsOutsideTheField()
    {
        Scene scene(std::nullopt, 1.0);
        auto *body = scene.open();
        scene.click("projectColorSheetSparesAmount");
        auto *field = scene.find<QLineEdit>("projectColorSheetTypedBags");
        QTRY_VERIFY(field && field->hasFocus());
        QTest::keyClicks(field, QStringLiteral("4"));
        // A change made elsewhere redraws the body; what is typed stays, and stays typed in.
        QVERIFY(awaitTask(scene.controller->changeSpares(QStringLiteral("550"), 1)).has_value());
        // Looked up again because the redraw may have put another field in place of the first.
        field = scene.find<QLineEdit>("projectColorSheetTypedBags");
        QVERIFY(field && body->isTyping());
        QCOMPARE(field->text(), QStringLiteral("4"));
        QTRY_VERIFY(field->hasFocus());
        // The typed 4 must not be stored yet: the stock stays at 1 until typing ends.
        QCOMPARE(scene.account.stockOf(kColor, DrillType::Square), 1.0);
        // Clicks 4 pixels in from the bottom right corner, to land on the body itself and not on
        // one of its controls.
        QTest::mouseClick(body, Qt::LeftButton, {}, QPoint(body->width() - 4, body->height() - 4));
        QTRY_COMPARE(scene.account.stockOf(kColor, DrillType::Square), 4.0);
        QTRY_COMPARE(scene.inner->currentText(), QStringLiteral("Spares changed from 1 to 4"));
    }

    // The colour is flagged, so the sheet opens on the other view and Change has to be pressed
    // before Remove.
    void removingClosesWithUndoOnThePage()
    {
        Scene scene(openIssue(kColor, ColourIssueType::missing), 0.0);
        scene.open();
        scene.click("projectColorSheetChange");
        scene.click("projectColorSheetRemove");
        QTRY_COMPARE(scene.closes, 1);
        QCOMPARE(scene.page->currentText(), QStringLiteral("Removed 310 from this kit"));
        QVERIFY(!scene.color());
        pressUndo(scene.page);
        QTRY_VERIFY(scene.color().has_value());
        // Undo must restore the colour together with its flag, not just the colour.
        QVERIFY(scene.color()->issue.has_value());
        QTest::qWait(50);
        // The colour coming back must not cause a second request to close.
        QCOMPARE(scene.closes, 1);
    }

    // Removes the colour through the controller and not with the sheet's button, so the body has
    // to notice from the state alone that its colour is gone.
    void closesOnceWhenTheColourLeavesTheKit()
    {
        Scene scene(std::nullopt, 0.0);
        scene.open();
        QVERIFY(awaitTask(scene.controller->removeColor(kColor)).has_value());
        QTRY_COMPARE(scene.closes, 1);
        // Later states without the colour close nothing more.
        QVERIFY(awaitTask(scene.controller->changeSpares(QStringLiteral("550"), 1)).has_value());
        QTest::qWait(50);
        QCOMPARE(scene.closes, 1);
    }

    // The button is pressed in the view a flagged colour opens in, without going through Change.
    void markResolvedCloses()
    {
        Scene scene(openIssue(kColor, ColourIssueType::missing), 0.0);
        scene.open();
        scene.click("projectColorSheetMarkResolved");
        QTRY_COMPARE(scene.closes, 1);
        QVERIFY(!scene.color()->issue);
    }

    // `events` is how many flagging events are expected once the body is gone, given the flag at
    // opening and whether Missing is pressed.
    void reportsFlaggingWhenGone_data()
    {
        QTest::addColumn<bool>("flaggedAtOpen");
        QTest::addColumn<bool>("press");
        QTest::addColumn<int>("events");

        QTest::newRow("flagged while open") << false << true << 1;
        QTest::newRow("flag left as it was") << true << false << 0;
        // The flag goes from not enough to missing, and a change of type counts like a new flag.
        QTest::newRow("type switched") << true << true << 1;
    }

    void reportsFlaggingWhenGone()
    {
        QFETCH(bool, flaggedAtOpen);
        QFETCH(bool, press);
        QFETCH(int, events);

        // Wrapping the issue in std::optional gives both branches of the conditional a common
        // type, which a bare ColourIssue and std::nullopt lack.
        Scene scene(flaggedAtOpen ? std::optional(openIssue(kColor, ColourIssueType::notEnough))
                                  : std::nullopt,
            0.0);
        auto *body = scene.open();
        // The flag buttons are in the colour view, while a flagged colour opens in the other one.
        if (flaggedAtOpen)
            scene.click("projectColorSheetChange");
        if (press) {
            scene.click("projectColorSheetMissing");
            // Waits for the new flag to reach the state, so that the body is not deleted before
            // the change is in.
            QTRY_VERIFY(
                scene.color()->issue && scene.color()->issue->issue == ColourIssueType::missing);
        }
        // Nothing is reported while the sheet is still open, even after the flag has changed.
        QVERIFY(scene.account.events(QStringLiteral("colour_issue_flagged")).isEmpty());
        // Deleting the body is what sends the report. The scroll area lets go of a deleted child,
        // and the scene's QPointer turns null.
        delete body;
        QCOMPARE(scene.account.events(QStringLiteral("colour_issue_flagged")).size(), events);
    }

    // Opens the sheet as a route, the way a phone shows it, and checks that it brings a message
    // host of its own.
    void phoneSheetKeepsItsMessagesAboveIt()
    {
        test::ScreenFixture screen({ QSize(420, 800) });
        test::ProjectColorsAccount account;
        QVERIFY(account.start(kitsWith(std::nullopt)));
        auto controller = account.controllerOf(kKit);
        auto *page = new SnackBarHost(screen.window());
        auto showing = showProjectColorSheet(screen.window(), kColor, *controller);
        QCOMPARE(screen.navigator().routeNames().last(), QStringLiteral("Project Color"));
        auto *body = screen.window()->findChild<ProjectColorSheetBody *>();
        QVERIFY(body);
        QTRY_VERIFY(body->isVisible());
        QTest::mouseClick(child(body, "projectColorSheetSparesMore"), Qt::LeftButton);
        SnackBarHost *sheetHost = SnackBarHost::of(body);
        // Finding the page's host here would mean that the sheet's messages went to the screen
        // beneath it.
        QVERIFY(sheetHost && sheetHost != page);
        QTRY_COMPARE(sheetHost->currentText(), QStringLiteral("Spares changed from 0 to ½"));
        QVERIFY(!page->isShowingMessage());
        // The message stands above the sheet, not over it.
        const QRect sheet(body->mapTo(screen.window(), QPoint()), body->size());
        const QRect bar(sheetHost->mapTo(screen.window(), QPoint()), sheetHost->size());
        // QRect::bottom() is top + height - 1, so a bar that just touches the sheet passes: a bar
        // of height 100 at 0 has its bottom at 99, below a sheet top of 100.
        QVERIFY(bar.bottom() < sheet.top());

        QTest::mouseClick(child(body, "projectColorSheetClose"), Qt::LeftButton);
        // The task returned on showing becomes ready when the sheet has closed, and no overlay may
        // remain after that.
        QTRY_VERIFY(showing.isReady());
        QCOMPARE(screen.navigator().overlayCount(), 0);
    }
};

namespace {

// The sheet on a phone-sized window, in each of its three looks, and in Ukrainian too.
void sheetScenes(test::ScreenshotScene &scene)
{
    scene.screen().window()->resize(420, 860);
    test::ProjectColorsAccount account;
    // The flag makes the sheet open in the view that the first shot needs.
    if (!account.start(kitsWith(openIssue(kColor, ColourIssueType::notEnough, 0.5))))
        return;
    account.setStock(kColor, { { DrillType::Square, 3 }, { DrillType::Round, 1.5 } });
    auto controller = account.controllerOf(kKit);
    [[maybe_unused]] auto showing
        = showProjectColorSheet(scene.screen().window(), kColor, *controller);
    auto *body = scene.screen().window()->findChild<ProjectColorSheetBody *>();
    // Saves a shot for the current variant and, in the light one only, a second in Ukrainian. It
    // switches back to English so that later shots start from the same language, and the waits
    // leave time for the redraws.
    const auto shoot = [&](const QString &shot) {
        scene.save(scene.screen().window(), shot);
        if (scene.variant().name == QStringLiteral("light")) {
            scene.screen().setLanguage(QStringLiteral("uk"));
            QTest::qWait(250);
            test::saveScreenshot(scene.screen().window(), shot + QStringLiteral("_uk"));
            scene.screen().setLanguage(QStringLiteral("en"));
            QTest::qWait(100);
        }
    };
    // The shots follow one path through the sheet, each press leading to the next look, so their
    // order cannot be changed freely.
    shoot(QStringLiteral("project_color_sheet_find_more"));
    QTest::mouseClick(child(body, "projectColorSheetChange"), Qt::LeftButton);
    shoot(QStringLiteral("project_color_sheet_colour"));
    QTest::mouseClick(child(body, "projectColorSheetSparesAmount"), Qt::LeftButton);
    shoot(QStringLiteral("project_color_sheet_typing"));
    // Closes the sheet while the local controller and account still exist, since the body works
    // with that controller. The short wait lets the event loop finish the closing before they go
    // out of scope.
    scene.screen().navigator().popUntilFirst();
    QTest::qWait(50);
}

} // namespace

// Registers the screenshot scene and the test class. The .moc include at the end is needed because
// a class with Q_OBJECT is defined in a .cpp file.
MOSALO_SCREENSHOT_SCENE(ProjectColorSheet, sheetScenes)

MOSALO_TEST(ProjectColorSheetBodyTest)
#include "project_color_sheet_body_test.moc"
