// The desktop legend scan dialog over a real kit's colours: taking a photo by drop, paste and
// file, the steps Escape goes back through, the failure pages' buttons, the check table's ready
// grid, adding the colours (and the dialog staying open while they are added, and the add
// finishing should the dialog go all the same), a theme change in the middle of a row's click,
// and the colours pane's way into it with its Undo. Every step is also drawn for the screenshots.
#include "desktop/legend_scan/desktop_add_colors.h"
#include "desktop/legend_scan/desktop_legend_check.h"
#include "desktop/legend_scan/desktop_legend_scan_dialog.h"
#include "desktop/projects/panes/desktop_colors_pane.h"
#include "l10n/texts/legend_scan_texts.h"
#include "pages/legend_scan/legend_scan_cubit.h"
#include "pages/legend_scan/views/legend_crop_editor.h"
#include "pages/legend_scan/views/legend_failure_info.h"
#include "pages/legend_scan/views/legend_row_sheets.h"
#include "pages/projects/project_colors_controller.h"
#include "services/kit_symbols.h"
#include "services/legend_scan/legend_scan_api.h"
#include "styles/app_theme.h"
#include "support/screen_fixture.h"
#include "support/screenshots.h"
#include "support/test_registry.h"
#include "support/widget_finders.h"
#include "widgets/image_drop_target.h"
#include "widgets/navigator.h"
#include "widgets/snack_bar.h"

#include "support/legend_scan_bench.h"

#include <QApplication>
#include <QCoro/QCoroFuture>
#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QPromise>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <memory>
#include <variant>

using namespace mosalo;

// Lets the data tables of these tests carry the enums through QTest's columns, which hold their
// values as QVariant.
Q_DECLARE_METATYPE(mosalo::LegendScanProblem)
Q_DECLARE_METATYPE(mosalo::LegendScanFailure)
Q_DECLARE_METATYPE(mosalo::LegendFailureAction)
Q_DECLARE_METATYPE(mosalo::ThemeMode)

namespace {

// Builds the dialog's services from the bench. The picker and the clipboard read the bench when
// they are called, so a test can change what they give while the dialog is open. They hold it by
// reference, so the bench has to outlive the dialog.
DesktopLegendScanServices scanServices(
    test::LegendScanBench &bench, KitSymbolsStore *symbols = nullptr)
{
    return DesktopLegendScanServices { bench.account.customColors(),
        bench.account.colors(),
        bench.account.services().analytics,
        symbols,
        [script = bench.script] { return std::make_unique<test::ScriptedLegendApi>(script); },
        [&bench] { return bench.chosen; },
        [&bench]() -> QCoro::Task<QStringList> { co_return bench.pasted; },
        test::fakeLegendJpeg };
}

// The colours pane over the bench's account with the scan on (the symbols flag off), reading
// through the scripted service.
DesktopColorsPaneServices paneServices(test::LegendScanBench &bench)
{
    const ProjectColorsServices colors = bench.account.services();
    return DesktopColorsPaneServices { colors.projects,
        colors.stock,
        colors.customColors,
        bench.account.colors(),
        colors.analytics,
        colors.preferences,
        nullptr,
        nullptr,
        [] { return true; },
        [] { return false; },
        [script = bench.script] { return std::make_unique<test::ScriptedLegendApi>(script); } };
}

// Symbols kept in memory, written only once the test lets the writes through. What the writes
// need is shared with them, so that a write let go late never reaches a store that is gone.
class HeldSymbolsStore final : public KitSymbolsStore {
public:
    // Shared between the store and each suspended write. The waiting count is only ever raised, so
    // it tells how many writes have reached the gate, not how many are still held there.
    struct Held {
        QPromise<void> gate;
        QHash<QString, KitSymbols> stored;
        int waiting = 0;
    };

    // A promise has to be started before its future counts as running. From then on, each put()
    // waits on it.
    HeldSymbolsStore() { held_->gate.start(); }
    // Opens the gate in case the test ended early, so that no write stays suspended for good.
    ~HeldSymbolsStore() override { release(); }

    QCoro::Task<KitSymbols> read(QString kitId) override { co_return held_->stored.value(kitId); }
    // Counts itself, waits at the gate and only then stores. The new symbols are merged into those
    // of the kit one by one, so entries for other colours stay.
    QCoro::Task<> put(QString kitId, KitSymbols symbols) override
    {
        // Copied before the wait, because the store itself may be destroyed while this coroutine
        // is suspended. After the wait only the copy and the parameters are used, and both live in
        // the coroutine's frame.
        const std::shared_ptr<Held> held = held_;
        ++held->waiting;
        co_await held->gate.future();
        for (const auto &[id, symbol] : symbols.entries())
            held->stored[kitId].set(id, symbol);
    }
    QCoro::Task<> remove(QString, QStringList) override { co_return; }

    // Can be called twice, as it is when a test releases the store and the destructor follows. The
    // second call finds the gate finished and does nothing.
    void release()
    {
        if (!held_->gate.future().isFinished())
            held_->gate.finish();
    }
    [[nodiscard]] const Held &held() const { return *held_; }

private:
    std::shared_ptr<Held> held_ = std::make_shared<Held>();
};

// Runs `act` when `watched` receives an event of `type`, before the widget handles it.
class BeforeEvent final : public QObject {
public:
    BeforeEvent(QObject *watched, QEvent::Type type, std::function<void()> act)
        : type_(type)
        , act_(std::move(act))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // The action is taken out before it runs, so it happens once even if it causes another
        // event of the same type.
        if (event->type() == type_ && act_)
            std::exchange(act_, nullptr)();
        // Returning false lets the event go on to the widget, which then handles it in whatever
        // state the action has left.
        return false;
    }

private:
    QEvent::Type type_;
    std::function<void()> act_;
};

} // namespace

// Most tests call open() to start the dialog as a coroutine and reach() to walk it to a step, with
// the service's replies scripted beforehand. When the dialog ends, the coroutine stores what it
// returned in result_ and raises finished_, which the tests and cleanup() wait for.
class DesktopLegendScanTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        screen_ = std::make_unique<test::ScreenFixture>(test::ScreenOptions { QSize(1200, 860) });
        bench_ = std::make_unique<test::LegendScanBench>();
        // One test object serves all the tests, so the outcome of the previous one has to be
        // cleared by hand.
        result_.reset();
        finished_ = false;
    }
    void cleanup()
    {
        // Closing the dialog first lets the coroutine that waits for it come to its end. It writes
        // to this object's members and uses the bench, so it has to be over before those are
        // reset.
        screen_->navigator().popUntilFirst();
        // Tests that did not go through open() have no coroutine, and finished_ would not be
        // raised for them.
        if (running_)
            QTRY_VERIFY(finished_);
        running_.reset();
        bench_.reset();
        // Lets events still posted by the closed dialog run while the screen fixture is there to
        // serve them.
        QTest::qWait(10);
        screen_.reset();
    }

    // Drops a text file and the photo together, the text file first. The dialog has to pass over
    // it and take the photo, and note that it came by drop.
    void aDropTakesItsFirstPictureToTheCropStep()
    {
        open();
        const QString text = bench_->folder.filePath(QStringLiteral("notes.txt"));
        QFile file(text);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("310 550");
        file.close();
        QCOMPARE(dialog_->currentStep(), 1);
        auto *target
            = test::shownChild<ImageDropTarget>(dialog_, QStringLiteral("legendScanDropTarget"));
        QVERIFY(target);
        test::dropLegendFiles(target, { text, bench_->photo });
        QCOMPARE(dialog_->currentStep(), 2);
        // std::get throws when the scan is in another state, so the step is compared just before.
        QCOMPARE(std::get<LegendScanCropping>(dialog_->scan().state()).photo, bench_->photo);
        QCOMPARE(dialog_->scan().source(), LegendScanSource::drop);
    }

    void pastingTakesAnImageOrSaysThereIsNone_data()
    {
        QTest::addColumn<bool>("image");
        QTest::newRow("an image") << true;
        QTest::newRow("no image") << false;
    }
    // With an image on the clipboard the dialog goes to the crop step and shows no message.
    // Without one it stays on the first step and says so, both in message() and in the label on
    // screen.
    void pastingTakesAnImageOrSaysThereIsNone()
    {
        QFETCH(bool, image);
        if (image)
            bench_->pasted = { bench_->photo };
        open();
        QTest::keyClick(dialog_, Qt::Key_V, Qt::ControlModifier);
        if (image) {
            QTRY_COMPARE(dialog_->currentStep(), 2);
            QCOMPARE(dialog_->scan().source(), LegendScanSource::paste);
            QVERIFY(dialog_->message().isEmpty());
        } else {
            QTRY_COMPARE(dialog_->message(), QStringLiteral("No image on the clipboard"));
            QCOMPARE(dialog_->currentStep(), 1);
            auto *shown = test::shownChild<QLabel>(dialog_, QStringLiteral("legendScanMessage"));
            QVERIFY(shown);
            QCOMPARE(shown->text(), QStringLiteral("No image on the clipboard"));
        }
    }

    // A failed pick leaves the dialog on the photo step with a general text, and the picker's own
    // "denied" is not shown. The second, successful pick must also clear the message of the first.
    void choosingAFileThatFailsSaysSo()
    {
        bench_->chosen = ImagePickResult { std::nullopt, QStringLiteral("denied") };
        open();
        QTest::mouseClick(
            test::shownChild<QPushButton>(dialog_, QStringLiteral("legendScanChooseFile")),
            Qt::LeftButton);
        QCOMPARE(dialog_->message(),
            QStringLiteral("Could not access photos. Please check app permissions in Settings."));
        // The picker reads the bench on each click, so the same open dialog gets a different
        // answer the second time.
        bench_->chosen = ImagePickResult { bench_->photo, std::nullopt };
        QTest::mouseClick(
            test::shownChild<QPushButton>(dialog_, QStringLiteral("legendScanChooseFile")),
            Qt::LeftButton);
        QCOMPARE(dialog_->currentStep(), 2);
        QVERIFY(dialog_->message().isEmpty());
        QCOMPARE(dialog_->scan().source(), LegendScanSource::file);
    }

    // For the rows that close the dialog the step number is just a filler and is not compared. The
    // other two go back exactly one step: from reading to 2, and from crop to 1.
    void escapeStepsBack_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<int>("afterStep");
        QTest::addColumn<bool>("closes");
        QTest::newRow("photo: closes") << "photo" << 0 << true;
        QTest::newRow("crop: back to the photo") << "crop" << 1 << false;
        QTest::newRow("reading: back to the crop") << "reading" << 2 << false;
        QTest::newRow("failure: closes") << "failure" << 0 << true;
        QTest::newRow("check: closes") << "check" << 0 << true;
    }
    void escapeStepsBack()
    {
        QFETCH(QString, step);
        QFETCH(int, afterStep);
        QFETCH(bool, closes);
        // Only these two steps need a scripted reply. The reading row leaves the list empty, so
        // the service keeps waiting and the dialog stays on that step when Escape comes.
        if (step == u"failure")
            bench_->script->replies = { LegendScanFailure::server };
        else if (step == u"check")
            bench_->script->replies = { test::legendAnswer() };
        open();
        if (step != u"photo")
            reach(step);
        QTest::keyClick(dialog_, Qt::Key_Escape);
        if (closes) {
            QTRY_VERIFY(finished_);
            // Closing without adding gives no result, and the closing is reported to analytics
            // once.
            QVERIFY(!result_.has_value());
            const QStringList closed = bench_->account.events(QStringLiteral("legend_scan_closed"));
            QCOMPARE(closed.size(), 1);
        } else {
            // One overlay left means the dialog is still there, and the step number tells that it
            // went back.
            QCOMPARE(screen_->navigator().overlayCount(), 1);
            QCOMPARE(dialog_->currentStep(), afterStep);
        }
    }

    // The filled button stands last in each row and is the action the page suggests. After
    // reaching the limit that is picking by hand, so trying again moves to the left.
    void failurePagesOrderTheirButtons_data()
    {
        QTest::addColumn<LegendScanFailure>("failure");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QString>("filled");
        QTest::newRow("offline") << LegendScanFailure::offline
                                 << QStringList { "Pick from the lists", "Try again" }
                                 << "Try again";
        QTest::newRow("limit") << LegendScanFailure::limit
                               << QStringList { "Try again", "Pick from the lists" }
                               << "Pick from the lists";
        QTest::newRow("bad image") << LegendScanFailure::badImage
                                   << QStringList { "Pick from the lists", "Choose another photo" }
                                   << "Choose another photo";
    }
    void failurePagesOrderTheirButtons()
    {
        QFETCH(LegendScanFailure, failure);
        QFETCH(QStringList, labels);
        QFETCH(QString, filled);
        bench_->script->replies = { failure };
        open();
        reach(QStringLiteral("failure"));
        QList<QPushButton *> buttons
            = dialog_->findChildren<QPushButton *>(QStringLiteral("legendScanFailureAction"));
        // findChildren() does not promise the order seen on screen, so the buttons are sorted by
        // their left edge before their labels are compared.
        std::sort(buttons.begin(), buttons.end(), [](QPushButton *a, QPushButton *b) {
            return a->x() < b->x();
        });
        QStringList shown;
        for (QPushButton *button : buttons)
            shown << button->text();
        QCOMPARE(shown, labels);
        QCOMPARE(buttons.last()->text(), filled);
        // The filled look is read from the "primary" property of the last button, and the first
        // one must not have it.
        QVERIFY(buttons.last()->property("primary").toBool());
        QVERIFY(!buttons.first()->property("primary").toBool());
    }

    void theFailureInfoGivesEachProblemItsActions_data()
    {
        QTest::addColumn<LegendScanProblem>("problem");
        QTest::addColumn<QList<LegendFailureAction>>("actions");
        QTest::addColumn<bool>("warn");
        using A = LegendFailureAction;
        QTest::newRow("too small") << LegendScanProblem::tooSmall
                                   << QList { A::retake, A::cropAgain, A::pickByHand } << true;
        QTest::newRow("nothing found") << LegendScanProblem::nothingFound
                                       << QList { A::cropAgain, A::retake, A::pickByHand } << true;
        QTest::newRow("server") << LegendScanProblem::server << QList { A::retry, A::pickByHand }
                                << false;
        QTest::newRow("limit") << LegendScanProblem::limit << QList { A::pickByHand, A::retry }
                               << false;
    }
    // Asks for the page's contents directly, without a dialog, so that problems can be checked
    // that the button test above does not reach.
    void theFailureInfoGivesEachProblemItsActions()
    {
        QFETCH(LegendScanProblem, problem);
        QFETCH(QList<LegendFailureAction>, actions);
        QFETCH(bool, warn);
        const LegendScanTexts &l10n = LegendScanTexts::of(screen_->window());
        const LegendFailureInfo info = LegendFailureInfo::of(problem, true, l10n);
        QCOMPARE(info.actions, actions);
        QCOMPARE(info.warn, warn);
        // Only the page for nothing found carries a list of things to check, three of them. It
        // also words the crop button differently, since turning the photo may help there.
        QCOMPARE(info.checks.size(), problem == LegendScanProblem::nothingFound ? 3 : 0);
        QCOMPARE(LegendFailureInfo::labelOf(LegendFailureAction::cropAgain, problem, true, l10n),
            problem == LegendScanProblem::nothingFound ? QStringLiteral("Turn or crop this photo")
                                                       : QStringLiteral("Crop this photo"));
    }

    // The cell width is what is left after gaps of 12, shared equally: (400 - 12) / 2 = 194 and
    // (1000 - 36) / 4 = 241. At 189 one column takes the full width. The widest row expects four
    // columns, though five would still get 190.4 each.
    void theReadyGridHasAColumnPer190Pixels_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("cellWidth");
        QTest::newRow("400") << 400 << 2 << 194;
        QTest::newRow("189") << 189 << 1 << 189;
        QTest::newRow("1000") << 1000 << 4 << 241;
    }
    void theReadyGridHasAColumnPer190Pixels()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        QFETCH(int, cellWidth);
        QCOMPARE(DesktopLegendCheck::readyColumnsFor(width), columns);
        bench_->script->replies = { test::legendAnswer() };
        open();
        reach(QStringLiteral("check"));
        auto *grid = test::shownChild<QWidget>(dialog_, QStringLiteral("legendCheckReadyGrid"));
        QVERIFY(grid);
        // Gives the grid the tested width directly, whatever width the dialog has, with the height
        // it asks for at that width so that the cells are not squeezed.
        grid->resize(width, grid->heightForWidth(width));
        const QList<QWidget *> cells
            = grid->findChildren<QWidget *>(QStringLiteral("legendCheckReady"));
        // The scripted answer has two ready colours, enough to tell cells side by side from cells
        // in one column. At 400 wide the second starts at 194 + 12 = 206.
        QCOMPARE(cells.size(), 2);
        QCOMPARE(cells.at(0)->width(), cellWidth);
        // The second cell beside the first, 12 apart, or under it.
        if (columns > 1)
            QCOMPARE(cells.at(1)->geometry().topLeft(), QPoint(cellWidth + 12, 0));
        else
            QCOMPARE(cells.at(1)->geometry().topLeft(), QPoint(0, 30));
    }

    // Follows the number on the add button through each kind of change: 2 ready rows, 3 after
    // choosing a candidate, 2 after unticking a ready row, and 3 again once a custom colour is
    // made for the unknown code.
    void theCheckTableSettlesAndTicksRows()
    {
        bench_->script->replies = { test::legendAnswer() };
        open();
        reach(QStringLiteral("check"));
        auto *add = test::shownChild<QPushButton>(dialog_, QStringLiteral("legendScanAdd"));
        QCOMPARE(add->text(), QStringLiteral("Add 2 colors"));
        auto *candidate
            = test::shownChild<QPushButton>(dialog_, QStringLiteral("legendCheckCandidate"));
        QVERIFY(candidate);
        QTest::mouseClick(candidate, Qt::LeftButton);
        // The button's text is what tells that a click was taken in, so each step waits for it
        // before the next click.
        QTRY_COMPARE(add->text(), QStringLiteral("Add 3 colors"));
        QVERIFY(test::shownChild<QWidget>(dialog_, QStringLiteral("legendCheckSettled")));
        auto *ready
            = test::shownChild<QAbstractButton>(dialog_, QStringLiteral("legendCheckReady"));
        QTest::mouseClick(ready, Qt::LeftButton);
        QTRY_COMPARE(add->text(), QStringLiteral("Add 2 colors"));
        // The unknown code offers only a custom colour, prefilled with the read code.
        QTest::mouseClick(
            test::shownChild<QPushButton>(dialog_, QStringLiteral("legendCheckAddCustom")),
            Qt::LeftButton);
        QTRY_COMPARE(
            screen_->navigator().routeNames().last(), QStringLiteral("Legend Custom Color"));
        auto *sheet = test::shownChild<LegendCustomColorSheet>(
            screen_->window(), QStringLiteral("legendCustomColorSheet"));
        QVERIFY(sheet);
        QCOMPARE(sheet->codeField()->text(), QStringLiteral("QX9"));
        QTest::mouseClick(sheet->primaryButton(), Qt::LeftButton);
        QTRY_COMPARE(add->text(), QStringLiteral("Add 3 colors"));
    }

    // The system's own change to the dark theme while the table shows: the table is drawn
    // again in the new colours with its rows as they were, and the program goes on.
    void theCheckTableFollowsAChangeOfTheme()
    {
        bench_->script->replies = { test::legendAnswer() };
        open();
        reach(QStringLiteral("check"));
        screen_->theme().setMode(ThemeMode::dark);
        QTRY_VERIFY(test::shownChild<QWidget>(dialog_, QStringLiteral("legendCheckList")));
        // Counts only visible rows, since findChildren() would also return hidden ones left from
        // before the change.
        qsizetype ready = 0;
        for (auto *row :
            dialog_->findChildren<QAbstractButton *>(QStringLiteral("legendCheckReady")))
            ready += row->isVisible() ? 1 : 0;
        QCOMPARE(ready, 2);
        QCOMPARE(test::shownChild<QPushButton>(dialog_, QStringLiteral("legendScanAdd"))->text(),
            QStringLiteral("Add 2 colors"));
    }

    // The title stands whole beside the stepper at the dialog's size, in English and German.
    void theTitleShowsWhole_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("step");
        // Makes four rows, each language with the first step and with the check step, as the two
        // have different titles.
        for (const char *language : { "en", "de" })
            for (const char *step : { "photo", "check" })
                QTest::addRow("%s, %s", language, step) << language << step;
    }
    void theTitleShowsWhole()
    {
        QFETCH(QString, language);
        QFETCH(QString, step);
        // Set before the dialog is opened, so that it is laid out with the words of that language
        // from the start.
        screen_->setLanguage(language);
        bench_->script->replies = { test::legendAnswer() };
        open();
        if (step == u"check")
            reach(step);
        const LegendScanTexts &l10n = LegendScanTexts::of(dialog_);
        const QString whole
            = step == u"check" ? l10n.legendScanCheckTitle() : l10n.legendScanDesktopTitle();
        auto *title = test::shownChild<QLabel>(dialog_, QStringLiteral("legendScanTitle"));
        QVERIFY(title);
        QTRY_COMPARE(title->text(), whole);
        // A label's text() stays whole even when the painted text is cut, so the width of the
        // words is measured against the room inside the label.
        QVERIFY2(title->fontMetrics().horizontalAdvance(whole) <= title->contentsRect().width(),
            qPrintable(QStringLiteral("%1 px of text in %2 px")
                           .arg(title->fontMetrics().horizontalAdvance(whole))
                           .arg(title->contentsRect().width())));
        QVERIFY(dialog_->isStepperShown());
    }

    // A live change of theme, one way and back, recolours every part of the step shown, as a
    // dialog made in that theme paints it.
    void aLiveChangeOfThemeRecoloursTheStep_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<ThemeMode>("from");
        QTest::addColumn<ThemeMode>("to");
        // Gives six rows: three steps, each switched in both directions, as a colour left over
        // from one theme may go unnoticed in the other.
        for (const char *step : { "photo", "failure", "check" }) {
            QTest::addRow("%s: light to dark", step) << step << ThemeMode::light << ThemeMode::dark;
            QTest::addRow("%s: dark to light", step) << step << ThemeMode::dark << ThemeMode::light;
        }
    }
    void aLiveChangeOfThemeRecoloursTheStep()
    {
        QFETCH(QString, step);
        QFETCH(ThemeMode, from);
        QFETCH(ThemeMode, to);
        // Used for both dialogs, so that they reach the step in the same way and the theme is the
        // only difference. The replies are set again for the second one. Both kinds of reply are
        // wrapped in one type because the two sides of the choice have to agree.
        const auto showStep = [this, &step] {
            bench_->script->replies
                = { step == u"failure" ? test::LegendReply(LegendScanFailure::server)
                                       : test::LegendReply(test::legendAnswer()) };
            open();
            if (step != u"photo")
                reach(step);
        };
        screen_->theme().setMode(from);
        showStep();
        screen_->theme().setMode(to);
        const QImage live = settledLook();

        // The first dialog has to be gone before the second is opened, because open() and reach()
        // look for their widgets by name and could find the old ones.
        screen_->navigator().popUntilFirst();
        QTRY_VERIFY(finished_);
        running_.reset();
        // Lowered again, or cleanup() would take the end of the first dialog for the end of the
        // second and not wait.
        finished_ = false;
        // This dialog is built with the target theme already set, so its picture is the one the
        // switched dialog has to match.
        showStep();
        const QImage fresh = settledLook();
        // Compared first because the pixel count walks the first picture's size and reads the same
        // places in the second.
        QCOMPARE(live.size(), fresh.size());
        QCOMPARE(differingPixels(live, fresh), 0);
    }

    // The kit starts with 550 and the two ready colours are 310 and 321, so it ends with three.
    // The result has to carry the number added and a way to undo it.
    void aSuccessfulAddClosesTheDialogWithItsUndo()
    {
        bench_->script->replies = { test::legendAnswer() };
        open();
        reach(QStringLiteral("check"));
        QTest::mouseClick(test::shownChild<QPushButton>(dialog_, QStringLiteral("legendScanAdd")),
            Qt::LeftButton);
        // While the colours are added, neither Escape, Cancel nor the close button ends the scan.
        QVERIFY(!dialog_->canClose());
        QTest::keyClick(dialog_, Qt::Key_Escape);
        QTest::mouseClick(
            test::shownChild<QPushButton>(dialog_, QStringLiteral("legendScanCancel")),
            Qt::LeftButton);
        dialog_->leave();
        QTRY_VERIFY(finished_);
        QVERIFY(result_.has_value());
        const auto *added = std::get_if<LegendScanAdded>(&*result_);
        QVERIFY(added);
        QCOMPARE(added->added.count, 2);
        QVERIFY(added->added.undo);
        QCOMPARE(bench_->script->outcomes, QList { LegendOutcomeResult::added });
        // A scan that ends with an add is reported to the service as added, and not to analytics
        // as closed.
        QVERIFY(bench_->account.events(QStringLiteral("legend_scan_closed")).isEmpty());
        QTRY_COMPARE(bench_->kitColors().size(), 3);
        QStringList colors = bench_->kitColors();
        // Sorted because the test is about which colours are in the kit, not about their order.
        colors.sort();
        QCOMPARE(colors,
            QStringList({ QStringLiteral("310"), QStringLiteral("321"), QStringLiteral("550") }));
    }

    // Holds the add in the middle of its work, destroys the dialog, and then lets the work go on.
    // Symbols, colours and the report to the service all have to arrive, and the scan's own object
    // must be gone afterwards.
    void anAddFinishesWhenTheDialogGoes()
    {
        HeldSymbolsStore store;
        LegendScanAnswer answer = test::legendAnswer();
        // Gives the first colour a symbol, so that the add has something to write to the held
        // store and stops there.
        answer.rows[0].symbol
            = LegendSymbol { QStringLiteral("A"), std::nullopt, std::nullopt, std::nullopt };
        bench_->script->replies = { answer };
        open(&store);
        reach(QStringLiteral("check"));
        // Watches the scan from outside the dialog, as the dialog can no longer be asked for it
        // once it is deleted.
        const QPointer<LegendScanCubit> scan = &dialog_->scan();
        QTest::mouseClick(test::shownChild<QPushButton>(dialog_, QStringLiteral("legendScanAdd")),
            Qt::LeftButton);
        // One waiting write means the add has got as far as the gate. Deleting the dialog earlier
        // would test a different moment.
        QTRY_COMPARE(store.held().waiting, 1);

        // The dialog goes, as with its window, while the symbols are being written.
        delete dialog_.data();
        store.release();
        QTRY_COMPARE(bench_->script->outcomes, QList { LegendOutcomeResult::added });
        const KitSymbols symbols = store.held().stored.value(test::kLegendKit);
        QCOMPARE(symbols.colorIds(), QStringList { QStringLiteral("310") });
        QCOMPARE(symbols.find(QStringLiteral("310"))->character, QStringLiteral("A"));
        QTRY_COMPARE(bench_->kitColors().size(), 3);
        QVERIFY(bench_->account.events(QStringLiteral("legend_scan_closed")).isEmpty());
        // The holder, left to finish the add, is gone once it is over.
        QTRY_VERIFY(!scan);
    }

    // The theme changes between the press and the release of one click. That click must not change
    // a tick on either the old or the new rows, and what the user ticked must survive each
    // rebuild.
    void aThemeChangeDuringARowClickKeepsTheRows()
    {
        bench_->script->replies = { test::legendAnswer() };
        open();
        reach(QStringLiteral("check"));
        auto *add = test::shownChild<QPushButton>(dialog_, QStringLiteral("legendScanAdd"));
        QCOMPARE(shownTicks(), QList<bool>({ true, true }));
        // The theme turns dark as a row takes the click, so the rows are rebuilt under it.
        BeforeEvent switching(
            test::shownChild<QAbstractButton>(dialog_, QStringLiteral("legendCheckReady")),
            QEvent::MouseButtonRelease,
            [this] { screen_->theme().setMode(ThemeMode::dark); });
        // The press goes to the row found here, and the theme change runs just before that row
        // handles the release.
        QTest::mouseClick(
            test::shownChild<QAbstractButton>(dialog_, QStringLiteral("legendCheckReady")),
            Qt::LeftButton);
        // Compared without waiting, so the rows have to be rebuilt with their ticks within the
        // change of theme itself.
        QCOMPARE(shownTicks(), QList<bool>({ true, true }));
        QCOMPARE(add->text(), QStringLiteral("Add 2 colors"));
        // The rebuilt rows take clicks, and what they show survives the next change of theme.
        QTest::mouseClick(
            test::shownChild<QAbstractButton>(dialog_, QStringLiteral("legendCheckReady")),
            Qt::LeftButton);
        QTRY_COMPARE(add->text(), QStringLiteral("Add 1 color"));
        // The second click does count: it unticks the first row, which leaves one colour to add.
        QCOMPARE(shownTicks(), QList<bool>({ false, true }));
        screen_->theme().setMode(ThemeMode::light);
        QCOMPARE(shownTicks(), QList<bool>({ false, true }));
        QCOMPARE(add->text(), QStringLiteral("Add 1 color"));
    }

    // Starts from the pane's add button and its menu, not from open(), so that the pane's own
    // handling of the result is tested: the message, the Undo, and the colours leaving the kit
    // again.
    void thePaneOffersTheScanAndItsUndo()
    {
        // The window becomes its owner. The pane's message needs a host in the window to be shown.
        new SnackBarHost(screen_->window());
        bench_->script->replies = { test::legendAnswer() };
        auto *pane = new DesktopColorsPane(
            paneServices(*bench_), bench_->account.kit(test::kLegendKit), screen_->window());
        pane->setGeometry(600, 0, 560, 700);
        pane->show();
        auto *add = test::shownChild<QPushButton>(pane, QStringLiteral("desktopColorsAdd"));
        QTest::mouseClick(add, Qt::LeftButton);
        QTRY_VERIFY(
            test::shownChild<QWidget>(screen_->window(), QStringLiteral("desktopAddColorsMenu")));
        QTest::mouseClick(test::shownChild<QAbstractButton>(
                              screen_->window(), QStringLiteral("desktopAddColorsScan")),
            Qt::LeftButton);
        QTRY_VERIFY(test::shownChild<DesktopLegendScanDialog>(
            screen_->window(), QStringLiteral("desktopLegendScan")));
        // reach() works on this member, which open() would have set. As open() was not used,
        // running_ stays empty and cleanup() waits for nothing.
        dialog_ = test::shownChild<DesktopLegendScanDialog>(
            screen_->window(), QStringLiteral("desktopLegendScan"));
        reach(QStringLiteral("check"));
        QTest::mouseClick(test::shownChild<QPushButton>(dialog_, QStringLiteral("legendScanAdd")),
            Qt::LeftButton);
        // The pointer turns null by itself once the dialog has closed and been destroyed.
        QTRY_VERIFY(!dialog_);
        auto *snackBars = screen_->window()->findChild<SnackBarHost *>();
        QTRY_VERIFY(snackBars->isShowingMessage());
        QCOMPARE(snackBars->currentText(), QStringLiteral("Added 2 colors from the legend"));
        QTRY_COMPARE(bench_->kitColors().size(), 3);
        QPushButton *undo = nullptr;
        // The button has no name to search for, so it is found by its text among the visible
        // buttons of the host.
        for (QPushButton *button : snackBars->findChildren<QPushButton *>())
            if (button->isVisible() && button->text() == u"Undo")
                undo = button;
        QVERIFY(undo);
        QTest::mouseClick(undo, Qt::LeftButton);
        // Undo takes away the two added colours and leaves 550, which the kit had before.
        QTRY_COMPARE(bench_->kitColors(), QStringList { QStringLiteral("550") });
        QTRY_COMPARE(bench_->account.events(QStringLiteral("legend_scan_undone")).size(), 1);
        // Removed here because its services come from the bench's account, which cleanup() takes
        // down before the window.
        delete pane;
    }

private:
    void open(KitSymbolsStore *symbols = nullptr)
    {
        // The coroutine takes all it needs as parameters and captures nothing. Captures live in
        // the lambda object, which is gone when open() returns, while parameters are kept in the
        // coroutine's own frame.
        auto running = [](DesktopLegendScanTest *test,
                           QWidget *caller,
                           std::shared_ptr<ProjectColorsController> controller,
                           DesktopLegendScanServices services) -> QCoro::Task<> {
            test->result_ = co_await showDesktopLegendScan(caller, controller, std::move(services));
            test->finished_ = true;
        };
        // Kept in a member because the dialog runs on after open() returns, and its presence tells
        // cleanup() that there is an end to wait for.
        running_ = std::make_unique<QCoro::Task<>>(
            running(this, screen_->window(), bench_->controller, scanServices(*bench_, symbols)));
        QTRY_VERIFY(test::shownChild<DesktopLegendScanDialog>(
            screen_->window(), QStringLiteral("desktopLegendScan")));
        dialog_ = test::shownChild<DesktopLegendScanDialog>(
            screen_->window(), QStringLiteral("desktopLegendScan"));
    }

    // The open dialog as it paints once what is posted has run.
    [[nodiscard]] QImage settledLook() const
    {
        QTest::qWait(50);
        // The format without transparency makes the pixels of the two pictures comparable by
        // colour alone.
        return dialog_->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    // How many pixels of two pictures of one size differ.
    [[nodiscard]] static int differingPixels(const QImage &a, const QImage &b)
    {
        int differing = 0;
        // Both pictures must have the same size, as only the first one's bounds are used.
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                differing += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
        return differing;
    }

    // Whether each ready row the check table shows is ticked, in order.
    [[nodiscard]] QList<bool> shownTicks() const
    {
        QList<bool> ticks;
        for (auto *row :
            dialog_->findChildren<QAbstractButton *>(QStringLiteral("legendCheckReady")))
            if (row->isVisibleTo(dialog_))
                ticks << row->isChecked();
        return ticks;
    }

    // Walks the open dialog to a step: "crop", "reading" (the service waits), "failure" or
    // "check" (as scripted).
    void reach(const QString &step)
    {
        // Hands the photo over directly, without the picker, and so works from the photo step of
        // any dialog held in dialog_.
        dialog_->picked(bench_->photo, LegendScanSource::file);
        QTRY_VERIFY(dialog_->findChild<LegendCropEditor *>());
        // The editor exists before its photo is ready. An empty frame means there is no area to
        // read yet, so the button is pressed only after this.
        QTRY_VERIFY(!dialog_->findChild<LegendCropEditor *>()->frame().isEmpty());
        if (step == u"crop")
            return;
        // One more read than before: a test may walk two dialogs to a step.
        const int scansBefore = bench_->script->scans;
        QTest::mouseClick(
            test::shownChild<QPushButton>(dialog_, QStringLiteral("legendScanReadColors")),
            Qt::LeftButton);
        // Makes sure the service was really asked once by this click before the state is looked
        // at.
        QTRY_COMPARE(bench_->script->scans, scansBefore + 1);
        if (step == u"reading") {
            // Reached only while no reply is scripted; with one, the scan would move on to its
            // result.
            QTRY_VERIFY(std::holds_alternative<LegendScanReading>(dialog_->scan().state()));
            return;
        }
        if (step == u"failure")
            QTRY_VERIFY(std::holds_alternative<LegendScanFailed>(dialog_->scan().state()));
        else
            QTRY_VERIFY(std::holds_alternative<LegendScanChecking>(dialog_->scan().state()));
    }

    // Declared first and so destroyed last, after the bench and the coroutine that use the window.
    std::unique_ptr<test::ScreenFixture> screen_;
    std::unique_ptr<test::LegendScanBench> bench_;
    std::unique_ptr<QCoro::Task<>> running_;
    // Follows the dialog without owning it, and turns null when the dialog is destroyed.
    QPointer<DesktopLegendScanDialog> dialog_;
    std::optional<LegendScanResult> result_;
    bool finished_ = false;
};

MOSALO_TEST(DesktopLegendScanTest)

namespace {

// Every step of the dialog, the failure pages of a photo problem and of the service, the check
// table, a row dialog, the add-colours menu and the empty kit.
void showLegendScanScenes(test::ScreenshotScene &scene)
{
    test::LegendScanBench bench;
    QWidget *window = scene.screen().window();
    Navigator &navigator = scene.screen().navigator();
    std::unique_ptr<QCoro::Task<std::optional<LegendScanResult>>> running;
    // Starts the dialog and gives it time to appear. The task is kept in the outer variable,
    // because the dialog goes on long after this function has returned.
    const auto openDialog = [&]() -> DesktopLegendScanDialog * {
        running = std::make_unique<QCoro::Task<std::optional<LegendScanResult>>>(
            showDesktopLegendScan(window, bench.controller, scanServices(bench)));
        QTest::qWait(100);
        return test::shownChild<DesktopLegendScanDialog>(
            window, QStringLiteral("desktopLegendScan"));
    };
    // Waits a fixed time instead of checking a condition, so that the photo is loaded and the
    // picture shows the step at rest.
    const auto toCrop = [&](DesktopLegendScanDialog *dialog) {
        dialog->picked(bench.photo, LegendScanSource::file);
        QTest::qWait(400);
    };
    const auto read = [&](DesktopLegendScanDialog *dialog) {
        QTest::mouseClick(
            test::shownChild<QPushButton>(dialog, QStringLiteral("legendScanReadColors")),
            Qt::LeftButton);
        QTest::qWait(400);
    };

    DesktopLegendScanDialog *dialog = openDialog();
    scene.save(window, QStringLiteral("legend_scan_photo"));
    toCrop(dialog);
    scene.save(window, QStringLiteral("legend_scan_crop"));
    // No reply is scripted at this point, so the dialog stays on the reading step and can be
    // drawn.
    read(dialog);
    scene.save(window, QStringLiteral("legend_scan_reading"));
    // Answers the read that has been waiting since then, which takes the dialog to the failure
    // page.
    bench.script->answer(test::legendFailureReply(QStringLiteral("too_small")));
    QTest::qWait(200);
    scene.save(window, QStringLiteral("legend_scan_too_small"));
    // Goes back to the photo step, so that the same dialog can be given the photo again for the
    // next failure.
    dialog->act(LegendFailureAction::retake);
    QTest::qWait(100);
    toCrop(dialog);
    bench.script->replies = { LegendScanFailure::limit };
    read(dialog);
    scene.save(window, QStringLiteral("legend_scan_limit"));
    dialog->act(LegendFailureAction::retake);
    QTest::qWait(100);
    toCrop(dialog);
    bench.script->replies = { test::legendAnswer() };
    read(dialog);
    scene.save(window, QStringLiteral("legend_scan_check"));
    // The check table after a live change to the other theme, and back.
    AppTheme &theme = scene.screen().theme();
    const ThemeMode shown = theme.mode();
    // Switches to whichever theme the variant does not use, so both directions are drawn across
    // the variants.
    theme.setMode(shown == ThemeMode::dark ? ThemeMode::light : ThemeMode::dark);
    scene.save(window, QStringLiteral("legend_scan_check_switched"));
    theme.setMode(shown);
    scene.save(window, QStringLiteral("legend_scan_check_switched_back"));
    if (auto *check = dialog->findChild<DesktopLegendCheck *>()) {
        check->openRow(3);
        QTest::qWait(300);
        scene.save(window, QStringLiteral("legend_scan_row"));
        // Dismisses only the topmost route, the row's own dialog, and leaves the scan dialog open
        // for the next picture.
        navigator.topRoute()->dismiss();
        QTest::qWait(100);
        check->openCustomColor(4, QString());
        QTest::qWait(300);
        scene.save(window, QStringLiteral("legend_scan_custom_color"));
        navigator.topRoute()->dismiss();
        QTest::qWait(100);
    }
    // Closes the scan dialog, so that the pane below is drawn without it.
    navigator.popUntilFirst();
    QTest::qWait(100);

    // The colours pane of a kit without colours, and its menu.
    auto *pane = new DesktopColorsPane(
        paneServices(bench), bench.account.kit(QStringLiteral("empty")), window);
    // Stands at the right edge of the window, 560 wide and as tall as the window.
    pane->setGeometry(window->width() - 560, 0, 560, window->height());
    pane->show();
    QTest::qWait(200);
    scene.save(window, QStringLiteral("legend_scan_empty_kit"));
    pane->addPressed();
    QTest::qWait(300);
    scene.save(window, QStringLiteral("legend_scan_menu"));
    navigator.popUntilFirst();
    QTest::qWait(50);
    // The window belongs to the scene and outlives the bench, so a pane left in it would keep
    // services of an account that is gone.
    delete pane;
}

} // namespace

MOSALO_SCREENSHOT_SCENE(DesktopLegendScan, showLegendScanScenes)

#include "desktop_legend_scan_test.moc"
