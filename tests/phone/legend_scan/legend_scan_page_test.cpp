// The phone legend scan page over a real kit's colours in a phone-sized window: its step views
// follow the scan, the back gesture steps back, the failure views' buttons in their order and
// what they do, the check list settling rows through the scan, the symbol sheet, the add-colours
// sheet, and the page and its state holder going in either order. Every step is also drawn for
// the screenshots.
#include "pages/legend_scan/legend_scan_cubit.h"
#include "pages/legend_scan/views/legend_crop_editor.h"
#include "pages/projects/project_colors_controller.h"
#include "phone/legend_scan/add_colors_sheet.h"
#include "phone/legend_scan/legend_check_view.h"
#include "phone/legend_scan/legend_phone_sheets.h"
#include "phone/legend_scan/legend_scan_page.h"
#include "phone/legend_scan/legend_scan_steps.h"
#include "services/kit_symbols.h"
#include "support/await_task.h"
#include "support/legend_scan_bench.h"
#include "support/phone_window.h"
#include "support/screen_fixture.h"
#include "support/screenshots.h"
#include "support/test_registry.h"
#include "support/widget_finders.h"
#include "widgets/legend_views.h"
#include "widgets/navigator.h"
#include "widgets/palette_text.h"
#include "widgets/route.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <memory>
#include <variant>

using namespace mosalo;

namespace {

// Runs the phone's legend scan from startLegendScan to its result, with scripted answers from the
// service and a photo chosen in advance. A page test first queues its replies, then opens the
// page, then walks to a step by clicking the page's own buttons; the replies must be in place
// before the crop is sent, because a read without one keeps waiting. The coroutine started when
// opening stores the result and sets a flag once the page has closed, which is how tests see the
// end. The sheets for symbols and for adding colours are also tested without the page, and a
// separate scene draws the steps for the screenshots.
LegendScanPageServices pageServices(
    test::LegendScanBench &bench, KitSymbolsStore *symbols = nullptr)
{
    // The picker answers with whatever the bench holds at that moment, for the camera and the
    // gallery alike. It refers to the bench, so the bench must outlive the page. The symbols store
    // may be null.
    return LegendScanPageServices { bench.account.customColors(),
        bench.account.colors(),
        bench.account.services().analytics,
        symbols,
        [script = bench.script] { return std::make_unique<test::ScriptedLegendApi>(script); },
        [&bench](LegendScanSource) { return bench.chosen; },
        test::fakeLegendJpeg };
}

// A row of 310 whose symbol the service was unsure of: a letter, a picture of it, marked.
LegendScanAnswer answerWithSymbol()
{
    LegendRow row
        = test::legendRow(QStringLiteral("310"), std::nullopt, {}, QRectF(0.05, 0.05, 0.9, 0.15));
    LegendSymbol symbol;
    symbol.character = QStringLiteral("T");
    symbol.mark = LegendSymbolMark::check;
    row.symbol = symbol;
    return LegendScanAnswer { QStringLiteral("scan-2"), LegendScanStatus::ok, { row } };
}

QStringList texts(const QList<QPushButton *> &buttons)
{
    QStringList all;
    for (const QPushButton *button : buttons)
        all << button->text();
    return all;
}

// The accessible name of a section carries its count, as in "Check these · 2", so one comparison
// covers which sections show, their order and their sizes. Hidden sections are found by the search
// too and have to be left out.
QStringList sectionTitles(const QWidget *view)
{
    QStringList titles;
    for (const QWidget *section :
        view->findChildren<QWidget *>(QStringLiteral("legendCheckSection")))
        if (section->isVisible())
            titles << section->accessibleName();
    return titles;
}

} // namespace

class LegendScanPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        screen_ = std::make_unique<test::ScreenFixture>(test::phoneScreenOptions());
        test::usePhoneWindow(*screen_);
        bench_ = std::make_unique<test::LegendScanBench>();
        bench_->chosen = ImagePickResult { bench_->photo, std::nullopt };
        // Qt Test runs all the test functions on one object, so what the last scan left behind is
        // cleared here.
        result_.reset();
        finished_ = false;
    }
    void cleanup()
    {
        // The page and its holder go before the account they stand on.
        screen_->navigator().popUntilFirst();
        // Closing the page lets the coroutine resume and write into this object. It has to finish
        // before its task and the fixtures are dropped.
        if (running_)
            QTRY_VERIFY(finished_);
        running_.reset();
        // The pointer turns null when the page is really deleted, which may take a turn of the
        // event loop after the pop. The bench goes only after that.
        QTRY_VERIFY(!page_);
        bench_.reset();
        // The page was given a plain pointer to this store, so the store stays until the page is
        // gone.
        symbols_.reset();
        screen_.reset();
    }

    void eachStepShowsItsView_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("title");
        QTest::newRow("tips") << "tips"
                              << "legendTipsView"
                              << "Scan the legend";
        // An empty title means that the title is not checked for this step.
        QTest::newRow("crop") << "crop"
                              << "legendCropView"
                              << "";
        QTest::newRow("reading") << "reading"
                                 << "legendReadingView"
                                 << "Scan the legend";
        QTest::newRow("failure") << "failure"
                                 << "legendFailureView"
                                 << "Scan the legend";
        QTest::newRow("check") << "check"
                               << "legendCheckView"
                               << "Check the colors";
    }
    void eachStepShowsItsView()
    {
        QFETCH(QString, step);
        QFETCH(QString, view);
        QFETCH(QString, title);
        // The replies are set before the walk, since the click that starts the reading uses them.
        script(step);
        open();
        reach(step);
        QCOMPARE(page_->stepView()->objectName(), view);
        // Only the current step is on screen.
        const auto steps = { "legendTipsView",
            "legendCropView",
            "legendReadingView",
            "legendFailureView",
            "legendCheckView" };
        // Each of the five names is checked, with true expected for the one under test only. A
        // view left showing behind the current one would fail here.
        for (const char *other : steps)
            QCOMPARE(test::shownChild(page_, QString::fromLatin1(other)) != nullptr,
                view == QLatin1String(other));
        if (!title.isEmpty())
            QCOMPARE(test::shownChild<LegendScanAppBar>(
                         page_->stepView(), QStringLiteral("legendScanAppBar"))
                         ->title(),
                title);
        // The steps are views inside one route, so its name is the same whichever step is showing.
        QCOMPARE(screen_->navigator().topRoute()->name(), QStringLiteral("Legend Scan"));
    }

    void theBackGestureStepsBack_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("after");
        // An empty second column means that the page closes.
        QTest::newRow("tips: closes") << "tips"
                                      << "";
        QTest::newRow("crop: the tips") << "crop"
                                        << "legendTipsView";
        QTest::newRow("reading: the crop") << "reading"
                                           << "legendCropView";
        QTest::newRow("failure: closes") << "failure"
                                         << "";
        QTest::newRow("check: closes") << "check"
                                       << "";
    }
    void theBackGestureStepsBack()
    {
        QFETCH(QString, step);
        QFETCH(QString, after);
        script(step);
        open();
        reach(step);
        // Escape stands for the phone's back gesture.
        QTest::keyClick(page_, Qt::Key_Escape);
        if (after.isEmpty()) {
            QTRY_VERIFY(finished_);
            // Leaving by the back gesture gives no result, unlike picking by hand, which closes
            // the page with one.
            QVERIFY(!result_);
        } else {
            QTRY_VERIFY(test::shownChild(page_, after));
            // The count stays at one: the page went back a step within its own route and neither
            // closed nor opened another.
            QCOMPARE(screen_->navigator().overlayCount(), 1);
        }
        if (step == u"reading") {
            // Back to the crop of the same photo.
            auto *crop = test::shownChild<LegendCropView>(page_, QStringLiteral("legendCropView"));
            QCOMPARE(crop->photo(), bench_->photo);
        }
    }

    void theFailureViewOrdersItsButtons_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QStringList>("labels");
        // A reply that blames the picture puts a new photo or a new crop first, and a passing
        // failure puts "Try again" first. The limit is the one case where picking by hand leads.
        QTest::newRow("too small")
            << "too_small"
            << QStringList { "Take another photo", "Crop this photo", "Pick colors by hand" };
        QTest::newRow("nothing found") << "nothing_found"
                                       << QStringList { "Turn or crop this photo",
                                              "Take another photo",
                                              "Pick colors by hand" };
        QTest::newRow("offline") << "offline" << QStringList { "Try again", "Pick colors by hand" };
        QTest::newRow("server") << "server" << QStringList { "Try again", "Pick colors by hand" };
        QTest::newRow("limit") << "limit" << QStringList { "Pick colors by hand", "Try again" };
        QTest::newRow("bad image")
            << "bad_image" << QStringList { "Take another photo", "Pick colors by hand" };
    }
    void theFailureViewOrdersItsButtons()
    {
        QFETCH(QString, reply);
        QFETCH(QStringList, labels);
        // One reply is enough, because these tests send the crop once.
        bench_->script->replies = { failureReply(reply) };
        open();
        reach(QStringLiteral("failure"));
        auto *view = qobject_cast<LegendFailureView *>(page_->stepView());
        QVERIFY(view);
        // The comparison covers the order and the number of the buttons, so an extra button fails
        // as well.
        QCOMPARE(texts(view->actionButtons()), labels);
        // The first is filled, the second outlined, a third a link: each styled its own way.
        const QList<QPushButton *> &buttons = view->actionButtons();
        QVERIFY(buttons.at(0)->styleSheet().contains(QStringLiteral("color: white")));
        QVERIFY(buttons.at(1)->styleSheet().contains(QStringLiteral("border: 1.5px solid")));
        // Only the replies "too small" and "nothing found" offer a third button. The others stop
        // at two.
        if (buttons.size() > 2)
            QVERIFY(buttons.at(2)->styleSheet().contains(QStringLiteral("border: none")));
    }

    void theFailureButtonsCarryOutTheirActions_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("after");
        QTest::newRow("take another photo: the tips") << "Take another photo"
                                                      << "legendTipsView";
        QTest::newRow("crop this photo: the crop") << "Crop this photo"
                                                   << "legendCropView";
        // An empty second column means that the page closes, here with the result that asks for
        // picking by hand.
        QTest::newRow("pick by hand: closes") << "Pick colors by hand"
                                              << "";
    }
    void theFailureButtonsCarryOutTheirActions()
    {
        QFETCH(QString, label);
        QFETCH(QString, after);
        bench_->script->replies = { failureReply(QStringLiteral("too_small")) };
        open();
        reach(QStringLiteral("failure"));
        const auto *view = qobject_cast<LegendFailureView *>(page_->stepView());
        QPushButton *button = nullptr;
        // The button is looked up by its label, so this test does not depend on the order that the
        // previous one checks.
        for (QPushButton *each : view->actionButtons())
            if (each->text() == label)
                button = each;
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        if (after.isEmpty()) {
            QTRY_VERIFY(finished_);
            // The result must be present and of this kind: an empty one would mean that the user
            // just left.
            QVERIFY(result_ && std::holds_alternative<LegendScanPickByHand>(*result_));
        } else {
            QTRY_COMPARE(page_->stepView()->objectName(), after);
        }
    }

    void tryAgainSendsTheSamePictureAgain()
    {
        // The replies are used in turn: the first read fails as offline and the second, sent by
        // "Try again", gets the answer.
        bench_->script->replies = { LegendScanFailure::offline, test::legendAnswer() };
        open();
        reach(QStringLiteral("failure"));
        QTest::mouseClick(
            qobject_cast<LegendFailureView *>(page_->stepView())->actionButtons().at(0),
            Qt::LeftButton);
        QTRY_COMPARE(page_->stepView()->objectName(), QStringLiteral("legendCheckView"));
        // Two scans show that the button sent a second request, and the check list appeared
        // without another walk through the crop.
        QCOMPARE(bench_->script->scans, 2);
    }

    void theCheckListSettlesRowsThroughTheScan()
    {
        bench_->script->replies = { test::legendAnswer() };
        open();
        reach(QStringLiteral("check"));
        auto *check = qobject_cast<LegendCheckView *>(page_->stepView());
        QVERIFY(check);
        // 310 and 321 ready, 550 in the kit, 66 between two candidates, QX9 in no list.
        QCOMPARE(sectionTitles(check),
            (QStringList { "Check these · 2", "Ready to add · 2", "Already in this kit · 1" }));
        // The button counts the rows that would be added: 310 and 321. The rows 66 and QX9 are
        // unsettled, and 550 is in the kit already.
        QCOMPARE(check->addButton()->text(), QStringLiteral("Add 2 colors"));
        QCOMPARE(
            test::shownChild<PaletteText>(check, QStringLiteral("legendCheckNotAdded"))->text(),
            QStringLiteral("2 rows to check are not added"));
        QCOMPARE(
            test::shownChild<PaletteText>(check, QStringLiteral("legendCheckCorrected"))->text(),
            QStringLiteral("Corrected: the photo read 321"));

        // A candidate settles its row.
        QPushButton *candidate = nullptr;
        // The rows to check may offer several candidates, so the visible one labelled 666 is
        // picked out. Hidden buttons are found by the search too.
        for (QPushButton *each :
            check->findChildren<QPushButton *>(QStringLiteral("legendCheckCandidate")))
            if (each->isVisible() && each->text() == u"666")
                candidate = each;
        QVERIFY(candidate);
        QTest::mouseClick(candidate, Qt::LeftButton);
        // The settled row leaves the count of rows to check, 2 to 1, but does not join the ready
        // section, which stays at 2.
        QTRY_COMPARE(sectionTitles(check),
            (QStringList { "Check these · 1", "Ready to add · 2", "Already in this kit · 1" }));
        const auto *checking = std::get_if<LegendScanChecking>(&page_->scan()->state());
        // Index 3 is the row read as 66. Choosing the candidate gives it a match.
        QVERIFY(checking->review.rowAt(3)->match);
        QCOMPARE(*checking->review.rowAt(3)->match->colorCode, QStringLiteral("666"));
        // The two ready rows and the one just settled make three.
        QCOMPARE(check->addButton()->text(), QStringLiteral("Add 3 colors"));

        // Tapping a ready row unticks it: the ready count and the add count go down.
        QTest::mouseClick(
            test::shownChild<QAbstractButton>(check, QStringLiteral("legendCheckReady")),
            Qt::LeftButton);
        // Three less the unticked row is two. The section's own count drops from 2 to 1 with it.
        QTRY_COMPARE(check->addButton()->text(), QStringLiteral("Add 2 colors"));
        QCOMPARE(sectionTitles(check).at(1), QStringLiteral("Ready to add · 1"));
        QVERIFY(!test::shownChild<QAbstractButton>(check, QStringLiteral("legendCheckReady"))
                     ->isChecked());

        // Change opens the settled row again.
        QTest::mouseClick(test::shownChild<QPushButton>(check, QStringLiteral("legendCheckChange")),
            Qt::LeftButton);
        // Reopening takes the match away again, so the row counts as one to check once more.
        QTRY_COMPARE(sectionTitles(check).at(0), QStringLiteral("Check these · 2"));
        // The state is fetched again, because the earlier pointer led into a state that the scan
        // may have replaced since.
        checking = std::get_if<LegendScanChecking>(&page_->scan()->state());
        QVERIFY(!checking->review.rowAt(3)->match);
    }

    void theRowSheetsSettleARow_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("opener");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("custom");
        // Row 3 is settled by typing another code, which gives it a match from the lists.
        QTest::newRow("another code") << 3 << "legendCheckOther"
                                      << "Legend Row"
                                      << "699" << false;
        // Row 4 is QX9, which is in no list. It is settled with a new colour under the code that
        // was read, so nothing is typed.
        QTest::newRow("a new custom colour") << 4 << "legendCheckAddCustom"
                                             << "Legend Custom Color"
                                             << "QX9" << true;
    }
    void theRowSheetsSettleARow()
    {
        QFETCH(int, index);
        QFETCH(QString, opener);
        QFETCH(QString, route);
        QFETCH(QString, code);
        QFETCH(bool, custom);
        bench_->script->replies = { test::legendAnswer() };
        open();
        reach(QStringLiteral("check"));
        auto *check = qobject_cast<LegendCheckView *>(page_->stepView());
        QTest::mouseClick(test::shownChild<QPushButton>(check, opener), Qt::LeftButton);
        QTRY_COMPARE(screen_->navigator().topRoute()->name(), route);
        QWidget *sheet = screen_->navigator().topRoute();
        // The phone's sheets have the drag handle.
        QVERIFY(test::shownChild(sheet, QStringLiteral("legendSheetHandle")));
        // Only the sheet for another code needs typing. The custom colour sheet already has its
        // code from the row.
        if (!custom) {
            auto *field = test::shownChild<QLineEdit>(sheet, QStringLiteral("legendRowCode"));
            QTest::keyClicks(field, code);
        }
        QPushButton *primary = nullptr;
        // The label of the first kind of button includes the code, as in "Use 699", so finding it
        // also shows that the typed text was taken up.
        for (QPushButton *each : sheet->findChildren<QPushButton *>())
            if (each->isVisible()
                && (each->text() == QStringLiteral("Use ") + code
                    || each->text() == u"Add custom color"))
                primary = each;
        QVERIFY(primary);
        QTest::mouseClick(primary, Qt::LeftButton);
        QTRY_COMPARE(screen_->navigator().topRoute()->name(), QStringLiteral("Legend Scan"));
        // The sheet's result reaches the list once the event loop has resumed its opener.
        QTRY_COMPARE(check->addButton()->text(), QStringLiteral("Add 3 colors"));
        const auto *checking = std::get_if<LegendScanChecking>(&page_->scan()->state());
        QVERIFY(checking);
        const LegendReviewRow *row = checking->review.rowAt(index);
        // A row is settled in exactly one of two ways: with a new colour or with a match. The
        // other must stay empty.
        QCOMPARE(row->newColor.has_value(), custom);
        QCOMPARE(row->match.has_value(), !custom);
        QCOMPARE(custom ? row->newColor->code : *row->match->colorCode, code);
    }

    void aSymbolChosenInItsSheetIsSavedWithTheColors()
    {
        // The store keeps its files in the bench's folder, so the symbols can be read back at the
        // end of the test.
        symbols_ = std::make_unique<LocalKitSymbolsStore>(bench_->folder.path());
        bench_->script->replies = { answerWithSymbol() };
        open(symbols_.get());
        reach(QStringLiteral("check"));
        auto *check = qobject_cast<LegendCheckView *>(page_->stepView());
        auto *swatch
            = test::shownChild<QAbstractButton>(check, QStringLiteral("legendCheckSwatch"));
        // The accessible name tells whether the symbol still needs a look. It changes once a
        // choice has been made.
        QCOMPARE(swatch->accessibleName(), QStringLiteral("Check the symbol"));
        QTest::mouseClick(swatch, Qt::LeftButton);
        QTRY_COMPARE(screen_->navigator().topRoute()->name(), QStringLiteral("Legend Symbol"));
        auto *sheet = test::shownChild<LegendSymbolSheet>(
            screen_->navigator().topRoute(), QStringLiteral("legendSymbolSheet"));
        // Four characters are typed and three are kept: the field stops at "QRS".
        QTest::keyClicks(sheet->symbolField(), QStringLiteral("QRST"));
        QCOMPARE(sheet->symbolField()->text(), QStringLiteral("QRS"));
        // Typing a symbol leaves none of the offered options selected, so the choice comes from
        // the field.
        QVERIFY(!sheet->selected());
        QTest::mouseClick(sheet->useButton(), Qt::LeftButton);
        QTRY_COMPARE(
            std::get<LegendScanChecking>(page_->scan()->state()).review.rowAt(0)->symbolChoice,
            (LegendSymbolChoice { LegendSymbolHow::typed, QStringLiteral("QRS") }));
        // Looked at: the warning dot is gone.
        swatch = test::shownChild<QAbstractButton>(check, QStringLiteral("legendCheckSwatch"));
        // The name counts rows from one, so the row at index 0 is "row 1".
        QCOMPARE(swatch->accessibleName(), QStringLiteral("Symbol of row 1"));

        // The colour's id is copied before the add, because the page and its state go away once
        // the add is finished.
        const QString id
            = std::get<LegendScanChecking>(page_->scan()->state()).review.rowAt(0)->match->colorId;
        QTest::mouseClick(check->addButton(), Qt::LeftButton);
        QTRY_VERIFY(finished_);
        QVERIFY(result_);
        const LegendColorsAdded &added = std::get<LegendScanAdded>(*result_).added;
        QCOMPARE(added.count, 1);
        QCOMPARE(added.symbolsSaved, 1);
        // Reading from the store under the kit's id shows that the symbol was really saved, not
        // just reported in the result.
        const KitSymbols stored
            = test::awaitTask(symbols_->read(*bench_->controller->project()->documentID));
        QVERIFY(bench_->kitColors().contains(id));
        QVERIFY(stored.find(id));
        QCOMPARE(stored.find(id)->character, QStringLiteral("QRS"));
    }

    void theSymbolSheetStartsFromWhatWasRead_data()
    {
        QTest::addColumn<bool>("letter");
        QTest::addColumn<bool>("picture");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("how");
        QTest::newRow("a letter and its picture")
            << true << true << QStringList { "As read", "As in the photo", "No symbol" } << 0
            << int(LegendSymbolHow::kept);
        // Without a letter there is no "As read" option, so the picture moves to the first place
        // and is selected from the start.
        QTest::newRow("only a picture: read as it is")
            << false << true << QStringList { "As in the photo", "No symbol" } << 0
            << int(LegendSymbolHow::kept);
    }
    void theSymbolSheetStartsFromWhatWasRead()
    {
        QFETCH(bool, letter);
        QFETCH(bool, picture);
        QFETCH(QStringList, options);
        QFETCH(int, selected);
        QFETCH(int, how);
        LegendReviewRow row;
        row.row = test::legendRow(QStringLiteral("310"));
        LegendSymbol symbol;
        if (letter)
            symbol.character = QStringLiteral("T");
        // These bytes are no image. The option for the photo is offered because a picture is
        // present, whether or not it can be drawn.
        if (picture)
            symbol.picture = QByteArray("not decoded");
        row.row.symbol = symbol;
        // The sheet is made directly from a row, without a page, a scan or a legend photo.
        LegendSymbolSheet sheet(QImage(), row, true);
        QStringList shown;
        for (const QAbstractButton *option : sheet.options())
            shown << option->accessibleName();
        QCOMPARE(shown, options);
        // The selected option is marked in its accessible description, which is what is read here.
        QCOMPARE(sheet.options().at(selected)->accessibleDescription(), QStringLiteral("selected"));
        // The table holds the enum as an int, so both sides are compared as ints.
        QCOMPARE(int(sheet.choice().how), how);
        // "No symbol" is always there and gives none.
        sheet.options().constLast()->click();
        QCOMPARE(sheet.choice().how, LegendSymbolHow::none);
    }

    void theAddColorsSheetOffersTheScanFirst_data()
    {
        QTest::addColumn<int>("card");
        QTest::addColumn<int>("way");
        QTest::newRow("scan the legend") << 0 << int(AddColorsWay::scanLegend);
        QTest::newRow("pick by hand") << 1 << int(AddColorsWay::pickByHand);
        // Minus one for the card means the close button, and minus one for the way means that
        // nothing was chosen.
        QTest::newRow("closed") << -1 << -1;
    }
    void theAddColorsSheetOffersTheScanFirst()
    {
        QFETCH(int, card);
        QFETCH(int, way);
        std::optional<AddColorsWay> chosen;
        bool done = false;
        // The coroutine writes to the two locals through references, so they have to live until it
        // is done. The test waits for that before it reads the choice.
        auto showing =
            [](QWidget *caller, std::optional<AddColorsWay> &chosen, bool &done) -> QCoro::Task<> {
            chosen = co_await showAddColorsSheet(caller);
            done = true;
        };
        auto task = showing(screen_->window(), chosen, done);
        QTRY_COMPARE(screen_->navigator().topRoute()->name(), QStringLiteral("Add Colors"));
        auto *sheet = test::shownChild<AddColorsSheet>(
            screen_->navigator().topRoute(), QStringLiteral("addColorsSheet"));
        QCOMPARE(test::shownChild<PaletteText>(sheet, QStringLiteral("addColorsTitle"))->text(),
            QStringLiteral("Add colors"));
        QCOMPARE(sheet->cards().size(), 2);
        QCOMPARE(sheet->cards().at(0)->accessibleName(), QStringLiteral("Scan the legend"));
        QCOMPARE(sheet->cards().at(1)->accessibleName(), QStringLiteral("Pick by hand"));
        // The scan carries the "New" mark; picking by hand none.
        const auto marks = sheet->findChildren<LegendMark *>(QStringLiteral("addColorsWayMark"));
        // Both cards have a mark widget, and the second one is hidden. That is why two are found
        // but only one may be visible.
        QCOMPARE(marks.size(), 2);
        QCOMPARE(marks.at(0)->isVisible(), true);
        QCOMPARE(marks.at(0)->text(), QStringLiteral("New"));
        QCOMPARE(marks.at(1)->isVisible(), false);
        if (card >= 0)
            QTest::mouseClick(sheet->cards().at(card), Qt::LeftButton);
        else
            QTest::mouseClick(sheet->closeButton(), Qt::LeftButton);
        QTRY_VERIFY(done);
        // Closing the sheet must give an empty choice, not a default way.
        QCOMPARE(chosen.has_value(), way >= 0);
        if (chosen)
            QCOMPARE(int(*chosen), way);
    }

    void thePageAndItsScanGoInEitherOrder_data()
    {
        QTest::addColumn<QString>("order");
        QTest::newRow("the page first, while reading") << "page, reading";
        QTest::newRow("the page first, while adding") << "page, adding";
        QTest::newRow("the scan first") << "scan";
    }
    void thePageAndItsScanGoInEitherOrder()
    {
        QFETCH(QString, order);
        // Only the first order needs the service to wait. The other two start from the check list.
        script(order == u"page, reading" ? QStringLiteral("reading") : QStringLiteral("check"));
        open();
        reach(order == u"page, reading" ? QStringLiteral("reading") : QStringLiteral("check"));
        // This pointer turns null when the holder is deleted, so the test can watch its lifetime
        // without keeping it alive.
        const QPointer<LegendScanCubit> scan = page_->scan();
        if (order == u"scan") {
            // The holder is deleted while the page still shows the check list, which the page has
            // to survive.
            delete scan.data();
            // Nothing is left to show, and nothing reaches the holder that went; the page goes
            // without a result.
            QVERIFY(!page_->stepView());
            page_->back();
            // Asking for an add with no holder must do nothing: the result stays empty and the
            // page closes as asked.
            page_->add();
            QTRY_VERIFY(finished_);
            QVERIFY(!result_);
            QTRY_VERIFY(!page_);
            return;
        }
        if (order == u"page, adding") {
            QTest::mouseClick(
                qobject_cast<LegendCheckView *>(page_->stepView())->addButton(), Qt::LeftButton);
            // This is checked right after the click, before the event loop runs again, so the page
            // is closed in the middle of the add.
            QVERIFY(scan->isAdding());
        }
        screen_->navigator().popUntilFirst();
        QTRY_VERIFY(!page_);
        if (order == u"page, reading") {
            // The holder went with the page; its late answer finds nobody.
            QVERIFY(!scan);
            // The waiting request is answered after the page has gone. The short wait lets the
            // answer arrive, and no outcome may be reported for it.
            bench_->script->answer(test::legendAnswer());
            QTest::qWait(20);
            QCOMPARE(bench_->script->outcomes.size(), 0);
        } else {
            // The add goes on without the page: the colours come with their outcome, and the
            // holder goes once it is over.
            QTRY_VERIFY(!scan);
            // The kit had 550, and the add brings 310 and 321, which makes three. The two
            // unsettled rows are not added.
            QCOMPARE(bench_->kitColors().size(), 3);
            QCOMPARE(bench_->script->outcomes, QList { LegendOutcomeResult::added });
        }
    }

private:
    // What the service answers for a step.
    void script(const QString &step)
    {
        // The other steps set no reply. For "reading" that is the point: the request stays open
        // and the view stays on screen.
        if (step == u"failure")
            bench_->script->replies = { LegendScanFailure::offline };
        else if (step == u"check")
            bench_->script->replies = { test::legendAnswer() };
    }

    static test::LegendReply failureReply(const QString &reply)
    {
        if (reply == u"too_small")
            return LegendScanAnswer { QStringLiteral("s"), LegendScanStatus::tooSmall, {} };
        // The service answers normally but with no rows, and the page must treat that as a failure
        // too.
        if (reply == u"nothing_found")
            return LegendScanAnswer { QStringLiteral("s"), LegendScanStatus::ok, {} };
        if (reply == u"offline")
            return LegendScanFailure::offline;
        if (reply == u"server")
            return LegendScanFailure::server;
        if (reply == u"limit")
            return LegendScanFailure::limit;
        // Any name not listed above ends here, so a misspelt name in a table would be tested as a
        // bad image.
        return LegendScanFailure::badImage;
    }

    void open(KitSymbolsStore *symbols = nullptr)
    {
        // The coroutine goes on after this function has returned and the lambda is gone. What it
        // needs is therefore passed as arguments, which live in the coroutine's frame, and not
        // captured.
        auto running = [](LegendScanPageTest *test,
                           QWidget *caller,
                           std::shared_ptr<ProjectColorsController> controller,
                           LegendScanPageServices services) -> QCoro::Task<> {
            // The result is stored before the flag is set, so a test that has seen the flag can
            // read the result.
            test->result_ = co_await startLegendScan(
                caller, controller, LegendScanEntry::colorsButton, std::move(services));
            test->finished_ = true;
        };
        running_ = std::make_unique<QCoro::Task<>>(
            running(this, screen_->window(), bench_->controller, pageServices(*bench_, symbols)));
        // The page may take a while to appear. The pointer is taken only once it is on screen.
        QTRY_VERIFY(
            test::shownChild<LegendScanPage>(screen_->window(), QStringLiteral("legendScanPage")));
        page_
            = test::shownChild<LegendScanPage>(screen_->window(), QStringLiteral("legendScanPage"));
    }

    // Walks the open page to a step through its buttons: "crop", "reading" (the service waits),
    // "failure" or "check" (as scripted).
    void reach(const QString &step)
    {
        if (step == u"tips")
            return;
        QTest::mouseClick(test::shownChild<QPushButton>(page_, QStringLiteral("legendTipsGallery")),
            Qt::LeftButton);
        QTRY_VERIFY(test::shownChild(page_, QStringLiteral("legendCropView")));
        // A visible crop view is not enough: the walk also waits until the editor has a frame with
        // a size, so that the next click reads a real part of the photo.
        QTRY_VERIFY(!page_->findChild<LegendCropEditor *>()->frame().isEmpty());
        if (step == u"crop")
            return;
        QTest::mouseClick(
            test::shownChild<QPushButton>(page_, QStringLiteral("legendCropRead")), Qt::LeftButton);
        // Which view comes next depends on the replies that were set. A step that does not fit
        // them is waited for in vain and fails.
        if (step == u"reading")
            QTRY_VERIFY(test::shownChild(page_, QStringLiteral("legendReadingView")));
        else if (step == u"failure")
            QTRY_VERIFY(test::shownChild(page_, QStringLiteral("legendFailureView")));
        else
            QTRY_VERIFY(test::shownChild(page_, QStringLiteral("legendCheckView")));
    }

    std::unique_ptr<test::ScreenFixture> screen_;
    std::unique_ptr<test::LegendScanBench> bench_;
    // Set only by the test that saves symbols. The others open the page without a store.
    std::unique_ptr<LocalKitSymbolsStore> symbols_;
    std::unique_ptr<QCoro::Task<>> running_;
    // The page is not owned here. The pointer turns null when the page is deleted, and the tests
    // use that to see it go.
    QPointer<LegendScanPage> page_;
    // Empty while the scan is running, and also after the page was left without a result. The flag
    // below tells the two apart.
    std::optional<LegendScanResult> result_;
    bool finished_ = false;
};

MOSALO_TEST(LegendScanPageTest)

namespace {

// The phone steps in a 390 × 844 window: tips, crop, reading, two failures, the check list, the
// row and symbol sheets, and the add-colours sheet.
void showPhoneLegendScenes(test::ScreenshotScene &scene)
{
    test::usePhoneWindow(scene.screen());
    test::LegendScanBench bench;
    bench.chosen = ImagePickResult { bench.photo, std::nullopt };
    LocalKitSymbolsStore symbols(bench.folder.path());
    QWidget *window = scene.screen().window();
    Navigator &navigator = scene.screen().navigator();
    // The task is held until the end of the scene, but its result is not read: only the pictures
    // matter here.
    auto running = std::make_unique<QCoro::Task<std::optional<LegendScanResult>>>(startLegendScan(
        window, bench.controller, LegendScanEntry::colorsButton, pageServices(bench, &symbols)));
    // The scene uses fixed waits, so each picture is taken after the view has had time to settle.
    QTest::qWait(100);
    QPointer<LegendScanPage> page
        = test::shownChild<LegendScanPage>(window, QStringLiteral("legendScanPage"));
    if (!page)
        return;
    // Presses the read button if it is showing, then waits. What appears next depends on the
    // replies set before the call.
    const auto read = [&] {
        if (auto *button = test::shownChild<QPushButton>(page, QStringLiteral("legendCropRead")))
            QTest::mouseClick(button, Qt::LeftButton);
        QTest::qWait(300);
    };
    scene.save(window, QStringLiteral("phone_legend_tips"));
    // The scene calls the page's own functions for picking and for the failure actions, where the
    // tests above click the buttons.
    page->pick(LegendScanSource::gallery);
    QTest::qWait(400);
    scene.save(window, QStringLiteral("phone_legend_crop"));
    // No reply is set yet, so the request stays open and the reading view can be drawn. The answer
    // given after the picture ends it.
    read();
    scene.save(window, QStringLiteral("phone_legend_reading"));
    bench.script->answer(LegendScanAnswer { QStringLiteral("s"), LegendScanStatus::tooSmall, {} });
    QTest::qWait(200);
    scene.save(window, QStringLiteral("phone_legend_too_small"));
    // Cropping again goes back to the crop of the photo already chosen, so no new pick is needed
    // before the next read.
    page->act(LegendFailureAction::cropAgain);
    QTest::qWait(400);
    // This reply is set before the read, so the scan goes on to the failure by itself.
    bench.script->replies = { LegendScanFailure::limit };
    read();
    scene.save(window, QStringLiteral("phone_legend_limit"));
    page->act(LegendFailureAction::cropAgain);
    QTest::qWait(400);
    LegendScanAnswer answer = test::legendAnswer();
    LegendSymbol symbol;
    symbol.character = QStringLiteral("T");
    symbol.mark = LegendSymbolMark::check;
    // The first row gets a symbol marked for checking, so the list shows the mark and the symbol
    // sheet opened for row 0 below has something to show.
    answer.rows[0].symbol = symbol;
    bench.script->replies = { answer };
    read();
    scene.save(window, QStringLiteral("phone_legend_check"));
    if (auto *check = qobject_cast<LegendCheckView *>(page->stepView())) {
        // Row 3 is the one between two candidates, and row 4, opened below, is the one in no list.
        // Each sheet is dismissed before the next, so the rows stay unsettled.
        check->openRow(3);
        QTest::qWait(300);
        scene.save(window, QStringLiteral("phone_legend_row_sheet"));
        navigator.topRoute()->dismiss();
        QTest::qWait(100);
        check->openCustomColor(4, QString());
        QTest::qWait(300);
        scene.save(window, QStringLiteral("phone_legend_custom_color"));
        navigator.topRoute()->dismiss();
        QTest::qWait(100);
        check->openSymbol(0);
        QTest::qWait(300);
        scene.save(window, QStringLiteral("phone_legend_symbol"));
        navigator.topRoute()->dismiss();
        QTest::qWait(100);
    }
    // The scan page is closed first, so the sheet for adding colours is drawn over the plain
    // window.
    navigator.popUntilFirst();
    QTest::qWait(100);
    auto sheet
        = std::make_unique<QCoro::Task<std::optional<AddColorsWay>>>(showAddColorsSheet(window));
    QTest::qWait(300);
    scene.save(window, QStringLiteral("phone_add_colors"));
    navigator.popUntilFirst();
    // The page and its holder go before the account.
    QTRY_VERIFY(!page);
}

} // namespace

MOSALO_SCREENSHOT_SCENE(PhoneLegendScan, showPhoneLegendScenes)

#include "legend_scan_page_test.moc"
