/*
 * Operates the leftovers page with real clicks and key strokes and checks the picks it holds, the
 * labels it shows and the stock that ends up in the account. Most tests build a LeftoversScene,
 * pick amounts by chip or typed field, press the add button and wait for the snack bar, since the
 * write and the Undo complete through the event loop. The page works on a controller it does not
 * own, so teardown has to remove the page first; withOwnController covers the other case. The last
 * function stages the same page for screenshots.
 */
#include "pages/projects/project_colors/project_leftovers_page.h"

#include "desktop/widgets/desktop_page_routes.h"
#include "pages/projects/project_colors/project_leftovers_row.h"
#include "project_colors_account.h"
#include "support/screen_fixture.h"
#include "support/screenshots.h"
#include "support/test_registry.h"
#include "widgets/navigator.h"
#include "widgets/snack_bar.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include <memory>

using namespace mosalo;
using test::bagsOf;
using test::colorsKit;
using test::openIssue;

namespace {

// The same id is used for storing the kit, for asking for its controller and for the kit passed in
// by withOwnController, which makes the stored and the passed kit versions of one another.
const QString kKit = QStringLiteral("k1");

// A screen, an account holding the kit k1 and the leftovers page over a controller of it,
// shown as the desktop page dialog (with its own snack-bar host) or as the phone's route.
struct LeftoversScene {
    explicit LeftoversScene(const std::function<void(ProjectFields &)> &change, bool desktop = true)
        : screen(std::make_unique<test::ScreenFixture>())
        , account(std::make_unique<test::ProjectColorsAccount>())
    {
        // A failed QVERIFY would merely leave the constructor and let the test go on with a
        // half-built scene, so the run is ended here instead.
        if (!account->start({ colorsKit(kKit, change) }))
            qFatal("The account did not open");
        controller = account->controllerOf(kKit);
        page = new ProjectLeftoversPage(*controller, LeftoversEntry::menu);
        if (desktop) {
            [[maybe_unused]] auto showing
                = screen->navigator().push(desktopPageDialogRoute(page, kLeftoversRouteName));
        } else {
            // The phone's route gets its snack-bar host from the window, so one is put there
            // before the page is shown.
            new SnackBarHost(screen->window());
            [[maybe_unused]] auto showing = showProjectLeftoversPage(screen->window(), page);
        }
        // Lets pending show and layout events run, so that the page has its geometry before a test
        // clicks into it.
        QCoreApplication::processEvents();
    }
    ~LeftoversScene()
    {
        // Popping may leave widgets waiting for deferred deletion. The members are destroyed right
        // after this body, so those deletions are forced here and not left to a later event loop.
        screen->navigator().popUntilFirst();
        // The page goes before the controller it shows.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    [[nodiscard]] LeftoversColorRow *row(const QString &colorId) const
    {
        // Never returns null to its callers: an unknown colour ends the run, which is why the
        // tests chain calls on the result.
        LeftoversColorRow *found = page->rowOf(colorId);
        if (!found)
            qFatal("No row for %s", qPrintable(colorId));
        return found;
    }
    // The chip labels of the colour that are drawn selected, "Other" included.
    [[nodiscard]] QStringList selectedChips(const QString &colorId) const
    {
        // A list rather than a single label, so that comparing with one entry also proves that no
        // second chip stayed selected.
        QStringList labels;
        LeftoversColorRow *shown = row(colorId);
        for (int i = 0; i < kLeftoverChipAmounts.size(); ++i)
            if (shown->chip(i)->isSelected())
                labels << shown->chip(i)->text();
        // "Other" is not among kLeftoverChipAmounts and has to be asked separately.
        if (shown->otherChip()->isSelected())
            labels << QStringLiteral("Other");
        return labels;
    }
    void click(const QString &objectName) const
    {
        // Looks for the common button base class, so the same helper reaches the set-all chips and
        // the add button.
        auto *button = page->findChild<QAbstractButton *>(objectName);
        if (!button)
            qFatal("No button %s", qPrintable(objectName));
        QTest::mouseClick(button, Qt::LeftButton);
    }
    void clickChip(const QString &colorId, int index) const
    {
        // The index follows kLeftoverChipAmounts: 0 is the chip "0", 1 is "½" and 3 is "2".
        QTest::mouseClick(row(colorId)->chip(index), Qt::LeftButton);
    }
    void clickOther(const QString &colorId) const
    {
        QTest::mouseClick(row(colorId)->otherChip(), Qt::LeftButton);
    }
    [[nodiscard]] QString text(const QString &objectName) const
    {
        auto *label = page->findChild<QLabel *>(objectName);
        // A missing label gives a text that no test expects, so the comparison fails readably
        // instead of dereferencing null.
        return label ? label->text() : QStringLiteral("<none>");
    }
    [[nodiscard]] QPushButton *addButton() const
    {
        return page->findChild<QPushButton *>(QStringLiteral("leftoversAddToSpares"));
    }

    // Members are destroyed from the bottom up: controller, then account, then screen. Reordering
    // them would let the controller outlive the account it was made from.
    std::unique_ptr<test::ScreenFixture> screen;
    std::unique_ptr<test::ProjectColorsAccount> account;
    std::unique_ptr<ProjectColorsController> controller;
    // A plain pointer without ownership: the page is handed to the navigator or the route and goes
    // away with it in the destructor.
    ProjectLeftoversPage *page = nullptr;
};

void threeColours(ProjectFields &fields)
{
    // Has the signature of a change function, so it is passed to a scene directly or called from a
    // larger lambda that adds more fields.
    fields.bagsRequired = { bagsOf("310"), bagsOf("550"), bagsOf("666") };
}

} // namespace

// The leftovers page over the real repositories: what the chips, the typed amounts and set-all
// choose, what "Add to spares" writes, and what its Undo brings back.
class ProjectLeftoversPageTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void typedAmounts_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<double>("amount");
        // The amount is rounded to one decimal, the typed text is not: the field keeps showing
        // 0.25 while 0.3 is what counts.
        QTest::newRow("0.25 rounds up") << "0.25"
                                        << "0.25" << 0.3;
        QTest::newRow("comma as decimal point") << "1,5"
                                                << "1,5" << 1.5;
        QTest::newRow("empty") << ""
                               << "" << 0.0;
        // Text that can't be read as a number counts as 0 and is left in the field for correction.
        QTest::newRow("two points") << "1.2.3"
                                    << "1.2.3" << 0.0;
        QTest::newRow("point alone") << "."
                                     << "." << 0.0;
        // The minus sign and the letters are dropped key by key, so "-1a5e2" leaves 1, 5 and 2 and
        // neither a negative nor an exponent can be entered.
        QTest::newRow("letters and signs refused") << "-1a5e2"
                                                   << "152" << 152.0;
        // The eighth and ninth keys have no effect, so the amount is the first seven digits.
        QTest::newRow("at most 7 characters") << "123456789"
                                              << "1234567" << 1234567.0;
    }
    void typedAmounts()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(double, amount);
        LeftoversScene scene(threeColours);
        // The row starts at 0, and for that amount the field opens empty, so the keys typed below
        // are its whole content.
        scene.clickOther(QStringLiteral("310"));
        QLineEdit *field = scene.row(QStringLiteral("310"))->amountField();
        QVERIFY(field);
        // Opening the field also moves the focus there, so the user can type without a second
        // click.
        QVERIFY(field->hasFocus());
        // Something typed first, so that an empty field is a change too.
        QTest::keyClicks(field, QStringLiteral("5"));
        QCOMPARE(scene.page->amountOf(QStringLiteral("310")), 5.0);
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, typed);
        QCOMPARE(field->text(), shown);
        QCOMPARE(scene.page->amountOf(QStringLiteral("310")), amount);
        // Even when the text amounts to 0, the chip "0" is not selected: an open field keeps
        // "Other" as the choice.
        QCOMPARE(scene.selectedChips(QStringLiteral("310")), QStringList { "Other" });
        // The add button follows the total. This is the single colour touched, so unreadable text
        // disables it again after the 5 had enabled it.
        QCOMPARE(scene.addButton()->isEnabled(), amount > 0);
    }

    void chipsAndTypedField()
    {
        LeftoversScene scene(threeColours);
        const QString id = QStringLiteral("550");
        // A colour nobody has touched counts as 0 and shows that chip as its choice.
        QCOMPARE(scene.selectedChips(id), QStringList { "0" });
        QCOMPARE(
            scene.text(QStringLiteral("leftoversSummary")), QStringLiteral("Nothing to add yet"));
        QVERIFY(!scene.addButton()->isEnabled());

        scene.clickChip(id, 1);
        QCOMPARE(scene.selectedChips(id), QStringList { "½" });
        QCOMPARE(
            scene.text(QStringLiteral("leftoversSummary")), QStringLiteral("½ bag in 1 color"));
        QVERIFY(scene.addButton()->isEnabled());

        // The field opens with the amount it takes over; a chip closes it and keeps its own.
        scene.clickOther(id);
        QCOMPARE(scene.row(id)->amountField()->text(), QStringLiteral("0.5"));
        QCOMPARE(scene.selectedChips(id), QStringList { "Other" });
        // Clicking "Other" again while the field is open must neither close it nor reset its text.
        scene.clickOther(id);
        QCOMPARE(scene.row(id)->amountField()->text(), QStringLiteral("0.5"));
        scene.clickChip(id, 3);
        // amountField() is null while the row shows no field, so tests must fetch it anew after
        // each change of the choice.
        QVERIFY(!scene.row(id)->amountField());
        QCOMPARE(scene.page->amountOf(id), 2.0);
        QCOMPARE(scene.selectedChips(id), QStringList { "2" });
        // The field takes over the current 2 and not the 0.5 it held before the chip was chosen.
        scene.clickOther(id);
        QCOMPARE(scene.row(id)->amountField()->text(), QStringLiteral("2"));
        scene.clickChip(id, 0);
        scene.clickOther(id);
        // A zero is taken over as an empty text, so that typing does not have to start by deleting
        // it.
        QCOMPARE(scene.row(id)->amountField()->text(), QString());
    }

    void setAllChoosesEveryColour()
    {
        // 666 is flagged, which moves it out of the ordinary sections; set-all has to reach it
        // there too.
        LeftoversScene scene([](ProjectFields &fields) {
            threeColours(fields);
            fields.colourIssues = { openIssue("666", ColourIssueType::notEnough) };
        });
        QCOMPARE(scene.controller->state().flagged.size(), 1);
        // A typed 3 is put in first to show that set-all replaces typed amounts and closes their
        // field.
        scene.clickOther(QStringLiteral("310"));
        QTest::keyClicks(scene.row(QStringLiteral("310"))->amountField(), QStringLiteral("3"));
        scene.click(QStringLiteral("leftoversSetAll_1"));
        for (const QString &id :
            { QStringLiteral("310"), QStringLiteral("550"), QStringLiteral("666") }) {
            QCOMPARE(scene.selectedChips(id), QStringList { "1" });
            QVERIFY(!scene.row(id)->amountField());
        }
        // One bag for each of the three colours; the 3 typed for 310 would have made 5.
        QCOMPARE(
            scene.text(QStringLiteral("leftoversSummary")), QStringLiteral("3 bags in 3 colors"));
        // The set-all chips are never drawn chosen.
        QVERIFY(!scene.page->findChild<LeftoversAmountChip *>(QStringLiteral("leftoversSetAll_1"))
                     ->isSelected());
    }

    void addToSparesAndUndo_data()
    {
        QTest::addColumn<bool>("desktop");
        QTest::newRow("desktop page dialog") << true;
        QTest::newRow("phone route") << false;
    }
    void addToSparesAndUndo()
    {
        QFETCH(bool, desktop);
        LeftoversScene scene(
            [](ProjectFields &fields) {
                fields.drillType = DrillType::Round;
                fields.bagsRequired = { BagsRequiredRecord { DrillType::Round, "310", 1 },
                    BagsRequiredRecord { DrillType::Round, "550", 1 },
                    BagsRequiredRecord { DrillType::Round, "666", 1 } };
            },
            desktop);
        // 310 starts with 1 bag while 666 has none, so the results 1.5 and 0.5 show that leftovers
        // are added to the stock and do not replace it.
        scene.account->setStock(QStringLiteral("310"), { { DrillType::Round, 1 } });
        // The page is already open, so the new stock has to reach the row by an update, which is
        // awaited before anything is picked.
        QTRY_COMPARE(scene.row(QStringLiteral("310"))
                         ->findChild<QLabel *>(QStringLiteral("leftoversSparesNow"))
                         ->text(),
            QStringLiteral("now 1"));

        scene.click(QStringLiteral("leftoversSetAll_½"));
        // Turns the ½ of 666 into a typed amount, so the picks hold both kinds and Undo has to
        // restore both.
        scene.clickOther(QStringLiteral("666"));
        // A copy taken before adding, because a successful add clears the page's picks.
        const ProjectLeftoversPage::Picks before = scene.page->picks();
        QCOMPARE(before.typed.value(QStringLiteral("666")), QStringLiteral("0.5"));

        SnackBarHost *host = SnackBarHost::of(scene.page);
        QVERIFY(host);
        QCOMPARE(host->window(), scene.screen->window());
        // The dialog's host sits deeper in the widget tree, while on the phone its parent is the
        // window itself.
        QVERIFY(desktop == (host->parentWidget() != scene.screen->window()));
        scene.click(QStringLiteral("leftoversAddToSpares"));
        // Three colours at ½ each make 1½. The text appears once the write is through, so the
        // stock can be checked directly afterwards.
        QTRY_COMPARE(host->currentText(), QStringLiteral("Added 1½ bags to 3 Round colors"));
        QCOMPARE(scene.account->stockOf(QStringLiteral("310"), DrillType::Round), 1.5);
        QCOMPARE(scene.account->stockOf(QStringLiteral("666"), DrillType::Round), 0.5);
        QCOMPARE(scene.page->picks(), ProjectLeftoversPage::Picks {});
        QVERIFY(!scene.row(QStringLiteral("666"))->amountField());
        QCOMPARE(
            scene.text(QStringLiteral("leftoversSummary")), QStringLiteral("Nothing to add yet"));
        // One press gives one event for all three colours, and it carries the entry the scene
        // passed to the page.
        const QStringList events = scene.account->events(QStringLiteral("leftovers_added"));
        QCOMPARE(events.size(), 1);
        QVERIFY2(events.first().contains(QStringLiteral("menu")), qPrintable(events.first()));

        QPushButton *undo = nullptr;
        // The host may hold buttons that are not showing, so visibility is checked along with the
        // label.
        for (QPushButton *button : host->findChildren<QPushButton *>())
            if (button->isVisible() && button->text() == QStringLiteral("Undo"))
                undo = button;
        QVERIFY(undo);
        QTest::mouseClick(undo, Qt::LeftButton);
        // Restored picks are the sign that Undo has finished; the stock is read after that and
        // must be back at 1 and 0.
        QTRY_COMPARE(scene.page->picks(), before);
        QCOMPARE(scene.account->stockOf(QStringLiteral("310"), DrillType::Round), 1.0);
        QCOMPARE(scene.account->stockOf(QStringLiteral("666"), DrillType::Round), 0.0);
        // The row closed its field after the add, so the pointer is fetched anew; the typed text
        // returns along with the amount.
        QLineEdit *field = scene.row(QStringLiteral("666"))->amountField();
        QVERIFY(field);
        QCOMPARE(field->text(), QStringLiteral("0.5"));
    }

    // A write the store refuses leaves the picks and the page working, and says so; the next
    // try adds them.
    void aRefusedWriteKeepsThePageWorking()
    {
        LeftoversScene scene([](ProjectFields &fields) {
            fields.drillType = DrillType::Round;
            threeColours(fields);
        });
        scene.click(QStringLiteral("leftoversSetAll_½"));
        const ProjectLeftoversPage::Picks picked = scene.page->picks();
        SnackBarHost *host = SnackBarHost::of(scene.page);
        QVERIFY(host);
        // Switched on after the scene is complete, so that the setup itself is not affected.
        scene.account->refuseStockWrites(true);

        scene.click(QStringLiteral("leftoversAddToSpares"));
        QTRY_COMPARE(host->currentText(),
            QStringLiteral("The leftovers couldn't be added to your spares. Please try again."));
        // Unlike after a successful add, the picks stay, so the user need not choose them again.
        QCOMPARE(scene.page->picks(), picked);
        // The button must not remain disabled after the failure, or the second try below could not
        // be clicked.
        QVERIFY(scene.addButton()->isEnabled());
        QCOMPARE(scene.account->stockOf(QStringLiteral("310"), DrillType::Round), 0.0);

        scene.account->refuseStockWrites(false);
        scene.click(QStringLiteral("leftoversAddToSpares"));
        QTRY_COMPARE(host->currentText(), QStringLiteral("Added 1½ bags to 3 Round colors"));
        // 0.5 and not 1: the refused try left nothing behind that the second one would add on top.
        QCOMPARE(scene.account->stockOf(QStringLiteral("310"), DrillType::Round), 0.5);
    }

    void kitWithoutColours()
    {
        // The change function does nothing, so the kit keeps what colorsKit gives it, which is no
        // colours.
        LeftoversScene scene([](ProjectFields &) {});
        QCOMPARE(scene.text(QStringLiteral("leftoversIntro")),
            QStringLiteral("No colors yet. Add the kit's colors to track bags and stock."));
        // The chip still exists but is hidden. isVisibleTo() asks about the chip relative to the
        // page, so the answer does not depend on whether the page itself is on screen.
        QVERIFY(!scene.page->findChild<QAbstractButton *>(QStringLiteral("leftoversSetAll_1"))
                     ->isVisibleTo(scene.page));
        QVERIFY(scene.page->findChildren<LeftoversColorRow *>().isEmpty());
        QCOMPARE(
            scene.text(QStringLiteral("leftoversSummary")), QStringLiteral("Nothing to add yet"));
        QVERIFY(!scene.addButton()->isEnabled());
    }

    void withOwnController_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("the stored kit wins") << true << QStringList { "550" };
        QTest::newRow("a kit no longer stored") << false << QStringList { "310" };
    }
    void withOwnController()
    {
        QFETCH(bool, stored);
        QFETCH(QStringList, rows);
        test::ScreenFixture screen;
        test::ProjectColorsAccount account;
        // The same id is stored with colour 550 and passed with 310, so the row that appears tells
        // which version the page used. With nothing stored, the passed kit is the fallback.
        QVERIFY(account.start(stored
                ? QList<Project> { colorsKit(
                    kKit, [](ProjectFields &fields) { fields.bagsRequired = { bagsOf("550") }; }) }
                : QList<Project> {}));
        const Project passed = colorsKit(
            kKit, [](ProjectFields &fields) { fields.bagsRequired = { bagsOf("310") }; });
        QPointer<ProjectLeftoversPage> page = ProjectLeftoversPage::withOwnController(
            account.services(), passed, LeftoversEntry::prompt, nullptr);
        // Both pointers are guarded, so they turn null when their object is deleted, and the last
        // check can ask about the controller without touching freed memory.
        QPointer<ProjectColorsController> controller = &page->controller();
        QStringList shown;
        for (const LeftoversColorRow *row : page->findChildren<LeftoversColorRow *>())
            shown << row->colorId();
        QCOMPARE(shown, rows);
        QCOMPARE(page->controller().project()->documentID, std::optional(kKit));
        // Deleting the page must take its controller along, the opposite of the scenes above,
        // where the controller outlives the page.
        delete page.data();
        QVERIFY(!controller);
    }
};

MOSALO_TEST(ProjectLeftoversPageTest)

namespace {

void showLeftoversScenes(test::ScreenshotScene &shot)
{
    test::ProjectColorsAccount account;
    // Without an account there is nothing to show, so the function leaves before saving any
    // picture.
    if (!account.start({ colorsKit(kKit, [](ProjectFields &fields) {
            fields.drillType = DrillType::Round;
            fields.bagsRequired = { BagsRequiredRecord { DrillType::Round, "310", 1 },
                BagsRequiredRecord { DrillType::Round, "550", 2 },
                BagsRequiredRecord { DrillType::Round, "666", 1 },
                BagsRequiredRecord { DrillType::Round, "AB01", 1 } };
            fields.colourIssues = { openIssue("666", ColourIssueType::notEnough) };
        }) }))
        return;
    // Stored before the controller is made, so the first picture already has the stock of 310.
    account.setStock(QStringLiteral("310"), { { DrillType::Round, 2.5 } });
    auto controller = account.controllerOf(kKit);
    auto *page = new ProjectLeftoversPage(*controller, LeftoversEntry::menu);
    [[maybe_unused]] auto showing
        = shot.screen().navigator().push(desktopPageDialogRoute(page, kLeftoversRouteName));
    // Gives the dialog time to open and paint before the window is saved.
    QTest::qWait(100);
    shot.save(shot.screen().window(), QStringLiteral("leftovers_empty"));
    QTest::mouseClick(page->rowOf(QStringLiteral("310"))->chip(1), Qt::LeftButton);
    QTest::mouseClick(page->rowOf(QStringLiteral("550"))->otherChip(), Qt::LeftButton);
    // 550 is still at 0, so its field opens empty and the keys give 1.5. Together with ½ for 310
    // the picture shows both ways of choosing.
    QTest::keyClicks(page->rowOf(QStringLiteral("550"))->amountField(), QStringLiteral("1,5"));
    QTest::qWait(50);
    // Typing may leave the row outside the visible part of the list, so it is scrolled into view
    // before the second picture.
    page->findChild<QScrollArea *>()->ensureWidgetVisible(page->rowOf(QStringLiteral("550")));
    QTest::qWait(100);
    shot.save(shot.screen().window(), QStringLiteral("leftovers_picks"));
    shot.screen().navigator().popUntilFirst();
    // Runs the event loop so that deletions left by the pop can happen while the controller, a
    // local of this function, still exists.
    QTest::qWait(50);
}

} // namespace

MOSALO_SCREENSHOT_SCENE(ProjectLeftoversPage, showLeftoversScenes)

#include "project_leftovers_page_test.moc"
