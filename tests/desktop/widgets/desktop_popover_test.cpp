/*
 * Checks where desktop popovers are placed, how they close and how their card looks. Placement is
 * tested as plain arithmetic on a layout value, without a window; the other popover tests open
 * real ones over a 1000 by 700 fixture window and read the navigator's stack and the returned
 * task. A popover ends with a chosen value, or with nothing after a click outside or a window
 * resize. Throughout, a card stays 8 inside the overlay and sits 4 below or above its anchor, or 8
 * beside it.
 */
#include "desktop/widgets/desktop_popover.h"
#include "desktop/widgets/desktop_popover_card.h"
#include "styles/app_theme.h"
#include "support/await_task.h"
#include "support/navigator_window.h"
#include "support/screen_fixture.h"
#include "support/test_registry.h"
#include "widgets/rounded_frame.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace mosalo;

// Table columns need meta types; the alias below also gives the macro a plain name for the
// optional.
Q_DECLARE_METATYPE(DesktopPopoverSide)
using OptionalInt = std::optional<int>;
Q_DECLARE_METATYPE(OptionalInt)

class DesktopPopoverTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<test::ScreenFixture> screen_;
    // These pointers are set by init() and end with the fixture in cleanup().
    QWidget *window_ = nullptr;
    Navigator *navigator_ = nullptr;
    QPushButton *button_ = nullptr;

private Q_SLOTS:
    void init()
    {
        test::ScreenOptions options;
        options.windowSize = QSize(1000, 700);
        screen_ = std::make_unique<test::ScreenFixture>(options);
        window_ = screen_->window();
        navigator_ = &screen_->navigator();
        button_ = new QPushButton(QStringLiteral("Currency"), window_);
        // The right edge is at 820 and the bottom at 132; the positions expected from the opened
        // popovers build on these.
        button_->setGeometry(700, 100, 120, 32);
        button_->show();
    }
    void cleanup() { screen_.reset(); }

    // Overlay 1000 × 700 throughout.
    void placesPopovers_data()
    {
        QTest::addColumn<QRect>("anchor");
        QTest::addColumn<DesktopPopoverSide>("side");
        QTest::addColumn<bool>("alignLeft");
        QTest::addColumn<OptionalInt>("top");
        QTest::addColumn<QSize>("wanted");
        QTest::addColumn<QRect>("expected");
        const auto under = DesktopPopoverSide::under;
        const auto beside = DesktopPopoverSide::beside;
        // The anchor's right edge is 700 + 120 = 820, so the left is 820 - 320 = 500; the top is
        // 100 + 32 + 4 = 136.
        QTest::newRow("under, right edges aligned")
            << QRect(700, 100, 120, 32) << under << false << OptionalInt() << QSize(320, 200)
            << QRect(500, 136, 320, 200);
        QTest::newRow("under, left edges aligned")
            << QRect(100, 100, 120, 32) << under << true << OptionalInt() << QSize(320, 200)
            << QRect(100, 136, 320, 200);
        // Below, the card would run from 636 to 836, past the overlay's 700. Above, it starts at
        // 600 - 4 - 200 = 396.
        QTest::newRow("near the bottom: flipped above, 4 away")
            << QRect(100, 600, 120, 32) << under << true << OptionalInt() << QSize(320, 200)
            << QRect(100, 396, 320, 200);
        // Starting at 900 it would reach 1220; the limit is 1000 - 8 = 992, so the left becomes
        // 992 - 320 = 672.
        QTest::newRow("near the right edge with alignLeft: pushed 8 inside")
            << QRect(900, 100, 80, 32) << under << true << OptionalInt() << QSize(320, 200)
            << QRect(672, 136, 320, 200);
        // Aligned right it would start at 90 - 320 = -230, which is raised to 8.
        QTest::newRow("near the left edge aligned right: kept 8 inside")
            << QRect(10, 100, 80, 32) << under << false << OptionalInt() << QSize(320, 200)
            << QRect(8, 136, 320, 200);
        // Room below 700-332-4 = 364, above 300-4 = 296: at most the larger less 8, below.
        QTest::newRow("fits neither side: the larger room less 8")
            << QRect(100, 300, 120, 32) << under << true << OptionalInt() << QSize(320, 600)
            << QRect(100, 336, 320, 356);
        // The room above is 500 - 4 = 496 against 700 - 532 - 4 = 164 below, so it goes above with
        // a height of 496 - 8 = 488 and a top of 496 - 488 = 8.
        QTest::newRow("fits neither side, flipped: stays 8 from the top")
            << QRect(100, 500, 120, 32) << under << true << OptionalInt() << QSize(320, 600)
            << QRect(100, 8, 320, 488);
        // The width is 1000 - 16 = 984. Below the anchor 700 - 14 = 686 is free, less 8 gives 678,
        // starting at 10 + 4 = 14.
        QTest::newRow("larger than the overlay")
            << QRect(0, 0, 10, 10) << under << true << OptionalInt() << QSize(2000, 2000)
            << QRect(8, 14, 984, 678);
        // The left is the anchor's right edge plus 8, 400 + 8 = 408, and the given top of 250
        // replaces the anchor's 200.
        QTest::newRow("beside, room on the right")
            << QRect(300, 200, 100, 40) << beside << false << OptionalInt(250) << QSize(280, 300)
            << QRect(408, 250, 280, 300);
        // On the right it would end at 908 + 280 = 1188; on the left it starts at 800 - 8 - 280 =
        // 512. With no top given, the anchor's 200 is used.
        QTest::newRow("beside, no room on the right: flipped left 8 away")
            << QRect(800, 200, 100, 40) << beside << false << OptionalInt() << QSize(280, 300)
            << QRect(512, 200, 280, 300);
        // The right fails as above, and the left would start at 100 - 8 - 280 = -188, so it is
        // held at 8 and covers the anchor.
        QTest::newRow("beside, no room either side: 8 from the left edge")
            << QRect(100, 200, 800, 40) << beside << false << OptionalInt() << QSize(280, 300)
            << QRect(8, 200, 280, 300);
        // A top of 650 would push the card out below; the last one that fits is 700 - 8 - 300 =
        // 392.
        QTest::newRow("beside, top clamped into the overlay")
            << QRect(300, 600, 100, 40) << beside << false << OptionalInt(650) << QSize(280, 300)
            << QRect(408, 392, 280, 300);
        // The height is cut to 700 - 16 = 684, which leaves 8 as the only possible top, although
        // the anchor starts at 10.
        QTest::newRow("beside, taller than the overlay")
            << QRect(300, 10, 100, 40) << beside << false << OptionalInt() << QSize(280, 900)
            << QRect(408, 8, 280, 684);
    }
    void placesPopovers()
    {
        QFETCH(QRect, anchor);
        QFETCH(DesktopPopoverSide, side);
        QFETCH(bool, alignLeft);
        QFETCH(OptionalInt, top);
        QFETCH(QSize, wanted);
        QFETCH(QRect, expected);
        const DesktopPopoverLayout layout { anchor, side, top, alignLeft };
        const QRect placed = layout.geometry(QSize(1000, 700), wanted);
        QCOMPARE(placed, expected);
        // Holds for every row, whatever its expected rectangle says.
        QVERIFY(placed.x() >= 8 && placed.y() >= 8);
    }

    void emptyOverlayGivesNoRoomAndStays8In()
    {
        const DesktopPopoverLayout layout {
            QRect(0, 0, 10, 10), DesktopPopoverSide::under, {}, false
        };
        // A side of 10 less 8 at both ends would be -6; the size must stop at 0, as a negative one
        // is not a valid size.
        QCOMPARE(layout.maxSize(QSize(10, 10)), QSize(0, 0));
        QCOMPARE(layout.geometry(QSize(10, 10), QSize(100, 100)).topLeft(), QPoint(8, 8));
    }

    void sidesHaveTextForms()
    {
        QCOMPARE(toTextForm(DesktopPopoverSide::under), QStringLiteral("DesktopPopoverSide.under"));
        QCOMPARE(
            toTextForm(DesktopPopoverSide::beside), QStringLiteral("DesktopPopoverSide.beside"));
    }

    void opensUnderItsCallerAndHandsBackTheChoice()
    {
        auto *content = new test::SizedBox(QSize(320, 200));
        auto task = showDesktopPopover<QString>(button_, content);
        QCOMPARE(navigator_->overlayCount(), 1);
        // Same numbers as the first placement row: by default the right edges are aligned, 820 -
        // 320 = 500.
        QCOMPARE(content->geometry(), QRect(500, 136, 320, 200));
        RouteHandle<QString>::of(content).close(QStringLiteral("EUR"));
        QCOMPARE(test::awaitTask(std::move(task)), std::optional<QString>(QStringLiteral("EUR")));
    }

    void clickOutsideDismissesWithNothing()
    {
        auto *content = new test::SizedBox(QSize(320, 200));
        auto task = showDesktopPopover<QString>(button_, content, true);
        QCOMPARE(content->geometry().topLeft(), QPoint(672, 136)); // kept 8 inside the right edge
        // The route spans the overlay, and (20, 600) is well away from the card, so the click
        // counts as outside.
        QTest::mouseClick(Route::of(content), Qt::LeftButton, {}, QPoint(20, 600));
        QCOMPARE(navigator_->overlayCount(), 0);
        QCOMPARE(test::awaitTask(std::move(task)), std::nullopt);
    }

    // A person who opened a popover from the keyboard goes on typing where they were.
    void theFocusGoesBackWhereItWasWhenThePopoverCloses()
    {
        auto *field = new QLineEdit(window_);
        field->setGeometry(10, 10, 200, 30);
        field->show();
        // The focus must be settled here before the popover opens, as this is the place it has to
        // return to.
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        auto *content = new QLineEdit();
        auto task = showDesktopPopover<QString>(button_, content);
        content->setFocus();
        QTRY_VERIFY(content->hasFocus());
        QTest::mouseClick(Route::of(content), Qt::LeftButton, {}, QPoint(20, 600));
        QCOMPARE(test::awaitTask(std::move(task)), std::nullopt);
        // Retried, since the focus may come back only after the task has ended.
        QTRY_VERIFY(field->hasFocus());
    }

    void resizingTheWindowClosesThePopoverAndWhatIsAboveIt()
    {
        auto *sheet = new CenteredRoute(
            new test::SizedBox(QSize(400, 400)), Route::Options { "Settings", {}, true, true });
        auto sheetShown = navigator_->push(RouteHandle<>(sheet));
        auto *inSheet = new QPushButton(QStringLiteral("Pick"), sheet->content());
        inSheet->setGeometry(10, 10, 80, 30);
        inSheet->show();
        // The anchor sits inside the sheet, so the popover belongs above "Settings", and "Confirm"
        // is then pushed on top of it.
        auto task = showDesktopPopover<int>(inSheet, new test::SizedBox(QSize(200, 100)));
        auto confirmShown = navigator_->push(RouteHandle<>(new CenteredRoute(
            new test::SizedBox(QSize(100, 100)), Route::Options { "Confirm", {}, true, true })));
        QCOMPARE(
            navigator_->routeNames(), (QStringList { "Home", "Settings", "Popover", "Confirm" }));
        window_->resize(1100, 700);
        // The popover goes together with what was opened above it, while the sheet below stays. It
        // may happen after the resize call returns, hence the retry.
        QTRY_COMPARE(navigator_->routeNames(), (QStringList { "Home", "Settings" }));
        QCOMPARE(test::awaitTask(std::move(task)), std::nullopt);
    }

    void fadesInOver100Milliseconds()
    {
        // Built directly rather than through showDesktopPopover, which returns only a task and not
        // the route to ask about its fade.
        auto *route = new DesktopPopoverRoute(new test::SizedBox(QSize(200, 100)),
            { QRect(10, 10, 50, 20), DesktopPopoverSide::under, {}, true });
        auto shown = navigator_->push(RouteHandle<>(route));
        QVERIFY(route->isFading());
        // The wait ends as soon as the fade does; 1000 is the upper limit, not the expected time.
        QTRY_VERIFY_WITH_TIMEOUT(!route->isFading(), 1000);
    }

    void besideCardWithoutPageUnderSurvivesAResize()
    {
        DesktopPopoverLayout layout {
            QRect(300, 200, 100, 40), DesktopPopoverSide::beside, 210, false
        };
        auto *route = new DesktopPopoverRoute(new test::SizedBox(QSize(200, 100)), layout);
        auto shown = navigator_->push(RouteHandle<>(route));
        // The left is 300 + 100 + 8 = 408, and the top is the 210 given in the layout.
        QCOMPARE(route->content()->geometry(), QRect(408, 210, 200, 100));
        window_->resize(1100, 800);
        // A close after a resize can arrive late, so the event loop runs for a moment; checking at
        // once could pass before the route had gone.
        QTest::qWait(20);
        QCOMPARE(navigator_->overlayCount(), 1);
    }

    void cardHasItsWidthAndFrame()
    {
        auto *label = new QLabel(QStringLiteral("content"));
        // On the stack without a parent, so it is destroyed before cleanup() drops the fixture
        // whose theme it is compared with.
        DesktopPopoverCard card(320, label);
        card.show();
        QCOMPARE(card.width(), 320);
        auto *frame = card.findChild<RoundedFrame *>();
        QVERIFY(frame);
        QCOMPARE(frame->look().radius, 8);
        QCOMPARE(frame->look().background, screen_->theme().desktop().scheme.surfaceContainer);
        QCOMPARE(frame->look().border.rgba(), 0xFFD9D9DFu);
        screen_->theme().setMode(ThemeMode::dark);
        // Compared without a retry: the card must take up the new border as soon as the mode
        // changes.
        QCOMPARE(frame->look().border.rgba(), 0xFF26262Du);
    }
};

MOSALO_TEST(DesktopPopoverTest)
#include "desktop_popover_test.moc"
