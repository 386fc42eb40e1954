/*
 * Checks how a Navigator stacks routes over a window, hands a route's result to the caller
 * awaiting it, and places, dims and closes routes. The static assertions cover what must or must
 * not compile, the test functions what happens at run time. For each test, init makes a 1000 by
 * 700 window with its navigator and a manual clock. A test typically wraps a route in a
 * RouteHandle, pushes it, closes it through the handle, the navigator or simulated input, and then
 * awaits the task that push returned.
 */
#include "support/await_task.h"
#include "support/log_capture.h"
#include "support/screen_fixture.h"
#include "support/test_registry.h"
#include "utils/clock.h"
#include "utils/locator.h"
#include "widgets/bottom_sheet_route.h"
#include "widgets/navigator.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <concepts>
#include <memory>

using namespace mosalo;

namespace {

// What the type of a route's result allows, checked when this file compiles: a route is pushed
// only through a handle that carries its result type, the awaited result has that type, and
// closing takes a value of that type only.
template <class Handle>
concept Pushable = requires(Navigator &navigator, Handle handle)
{
    // Inside a requires expression a call that does not compile makes the concept false instead of
    // stopping the build, so refused uses can be asserted too.
    navigator.push(handle);
};
// An argument that converts implicitly would satisfy this as well, so the negative assertions
// below also rule out a conversion between int and QString.
template <class Handle, class Value>
concept ClosesWith = requires(Handle handle, Value value)
{
    handle.close(value);
};

static_assert(Pushable<RouteHandle<int>>);
static_assert(!Pushable<Route *>, "a route without its result type cannot be pushed");
// decltype does not evaluate its operand, so no navigator is made and nothing is pushed here.
static_assert(std::same_as<decltype(std::declval<Navigator &>().push(RouteHandle<int>())),
    QCoro::Task<std::optional<int>>>);
static_assert(!std::convertible_to<decltype(std::declval<Navigator &>().push(RouteHandle<int>())),
                  QCoro::Task<std::optional<QString>>>,
    "a route of int results cannot be awaited as a QString");
static_assert(ClosesWith<RouteHandle<int>, int>);
static_assert(!ClosesWith<RouteHandle<int>, QString>);
static_assert(!ClosesWith<RouteHandle<QString>, int>);
static_assert(!ClosesWith<RouteHandle<>, int>, "a route without a result closes with none");
// Without a result type the task carries no optional: the caller learns that the route closed, but
// not how.
static_assert(
    std::same_as<decltype(std::declval<Navigator &>().push(RouteHandle<>())), QCoro::Task<>>);
// QWidget::close would hide a route and leave it on the stack, its awaiting caller waiting.
template <class View>
concept ClosesByItself = requires(View &view)
{
    view.close();
};
// Shows that the concept can be met at all; otherwise the assertion on Route would pass even if
// the concept were false for all types.
static_assert(ClosesByItself<QWidget>);
static_assert(!ClosesByItself<Route>);

// Has no parent when made; each caller hands it to a route as its content.
QWidget *box(QSize size)
{
    return new test::SizedBox(size);
}

Route::Options options(const QString &name, bool dimmed = true)
{
    Route::Options o;
    o.name = name;
    if (dimmed)
        o.barrierColor = QColor(0, 0, 0, 138);
    return o;
}

} // namespace

// The stack starts with the fixture's own route, "Home". routeNames includes it, while
// overlayCount counts just the routes pushed above it.
class NavigatorTest : public QObject {
    Q_OBJECT
private:
    // Owns the window and the navigator that the two pointers below refer to, so those are valid
    // only between init and cleanup.
    std::unique_ptr<test::ScreenFixture> screen_;
    QWidget *window_ = nullptr;
    Navigator *navigator_ = nullptr;
    // Kept here as well as in the app clock, so that a test can move the time on after a route is
    // shown.
    std::shared_ptr<ManualClock> clock_;

private Q_SLOTS:
    void init()
    {
        test::ScreenOptions options;
        options.windowSize = QSize(1000, 700);
        screen_ = std::make_unique<test::ScreenFixture>(options);
        // A fixed start time lets the sheet tests step to either side of a limit in milliseconds
        // without really waiting.
        clock_ = std::make_shared<ManualClock>(QDateTime(QDate(2024, 5, 1), QTime(9, 0), Qt::UTC));
        setAppClock(clock_);
        window_ = screen_->window();
        navigator_ = &screen_->navigator();
    }
    // Tasks are locals of the test functions, so they are gone before the fixture is destroyed
    // here.
    void cleanup() { screen_.reset(); }

    void pushedRouteHandsBackItsResult()
    {
        RouteHandle<int> route(
            new CenteredRoute(box({ 200, 100 }), options(QStringLiteral("Dialog"))));
        // The route is on the stack and visible as soon as push returns, before anything awaits
        // the task.
        auto task = navigator_->push(route);
        QCOMPARE(navigator_->routeNames(), (QStringList { "Home", "Dialog" }));
        QVERIFY(route->isVisible());
        route.close(42);
        QCOMPARE(test::awaitTask(std::move(task)), std::optional<int>(42));
        QCOMPARE(navigator_->routeNames(), QStringList { "Home" });
    }

    void contentClosesItsRouteThroughAHandleOfTheSameType()
    {
        auto *content = box({ 200, 100 });
        auto *inner = new QLabel(content);
        auto task = navigator_->push(
            RouteHandle<QString>(new CenteredRoute(content, options(QStringLiteral("Name")))));
        // Finds the enclosing route by going up from the label, so content can close its route
        // knowing only the result type. This works once the content is inside a route.
        RouteHandle<QString>::of(inner).close(QStringLiteral("Ruby"));
        QCOMPARE(test::awaitTask(std::move(task)), std::optional<QString>(QStringLiteral("Ruby")));
    }

    void handleOfAnotherResultTypeStaysEmptyAndClosesNothing()
    {
        test::LogCapture log;
        auto *content = box({ 200, 100 });
        auto task = navigator_->push(
            RouteHandle<QString>(new CenteredRoute(content, options(QStringLiteral("Name")))));
        // The enclosing route exists but carries a QString, so the handle comes back empty instead
        // of pointing at a route it could not close correctly.
        const RouteHandle<int> wrong = RouteHandle<int>::of(content);
        QVERIFY(!wrong);
        wrong.close(7);
        QCOMPARE(navigator_->overlayCount(), 1);
        // Counted before the next handle is tried, so the one error comes from the failed lookup
        // and the close on the empty handle taken together.
        QCOMPARE(log.count(test::LogCapture::Level::error, QStringLiteral("Name")), 1);
        // Nor can the route be pushed again under another type.
        QVERIFY(!RouteHandle<int>(navigator_->topRoute()));
        // The refused attempts leave the route usable: a handle of the right type still closes it
        // and delivers the value.
        RouteHandle<QString>::of(content).close(QStringLiteral("kept"));
        QCOMPARE(test::awaitTask(std::move(task)), std::optional<QString>(QStringLiteral("kept")));
    }

    void routeWithoutResultCompletesWhenClosed()
    {
        RouteHandle<> route(
            new CenteredRoute(box({ 200, 100 }), options(QStringLiteral("Message"))));
        auto task = navigator_->push(route);
        QVERIFY(!task.isReady());
        route.close();
        // Runs the event loop while it polls, so a completion that is queued can arrive; a plain
        // check right after close could come too early.
        QTRY_VERIFY_WITH_TIMEOUT(task.isReady(), 1000);
        test::awaitTask(std::move(task));
        QCOMPARE(navigator_->overlayCount(), 0);
    }

    void reportsEveryRouteNameAsAScreenView()
    {
        // The first route when the navigator is made, then each route as it is shown; closing
        // one reports nothing.
        QCOMPARE(screen_->screenViews(), QStringList { "Home" });
        RouteHandle<int> settings(new CenteredRoute(box({ 300, 300 }), options("Settings")));
        auto first = navigator_->push(settings);
        auto second = navigator_->push(
            RouteHandle<>(new CenteredRoute(box({ 100, 100 }), options("Confirm"))));
        QCOMPARE(screen_->screenViews(), (QStringList { "Home", "Settings", "Confirm" }));
        navigator_->popUntilFirst();
        QCOMPARE(screen_->screenViews(), (QStringList { "Home", "Settings", "Confirm" }));

        QStringList reported;
        QWidget area;
        // A navigator given its own callback reports there and not to the screen's list. The
        // callback holds reported by reference, so the list is declared before the navigator and
        // outlives it.
        Navigator account(&area, QStringLiteral("Account"), [&reported](const QString &name) {
            reported << name;
        });
        auto shown
            = account.push(RouteHandle<>(new CenteredRoute(box({ 10, 10 }), options("Tags"))));
        QCOMPARE(reported, (QStringList { "Account", "Tags" }));
        QCOMPARE(screen_->screenViews(), (QStringList { "Home", "Settings", "Confirm" }));
        // Closes the route while the navigator, its area and the waiting task all still exist.
        account.popUntilFirst();
    }

    // The two ways a route object can vanish before its caller resumes: after a pop that carried
    // 42, which must still arrive, and by plain deletion, which must end the wait with no result.
    void resultSurvivesTheRouteBeingDeletedAtOnce_data()
    {
        QTest::addColumn<bool>("popped");
        QTest::addColumn<std::optional<int>>("expected");
        QTest::newRow("popped, then its deletion flushed") << true << std::optional<int>(42);
        QTest::newRow("deleted without a pop") << false << std::optional<int>();
    }

    void resultSurvivesTheRouteBeingDeletedAtOnce()
    {
        QFETCH(bool, popped);
        QFETCH(std::optional<int>, expected);
        RouteHandle<int> route(
            new CenteredRoute(box({ 200, 100 }), options(QStringLiteral("Dialog"))));
        // Becomes null when the widget is deleted, which is how the test can tell that the route
        // is really gone before the task is awaited.
        QPointer<Route> shown = route.route();
        auto task = navigator_->push(route);
        if (popped) {
            // The route is destroyed before the caller resumes, so the 42 has to be held somewhere
            // that outlives it.
            route.close(42);
            // As QTest's waits do: the deferred deletion runs before any queued call.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        } else {
            // Skips the navigator's pop entirely. The caller must still be resumed, or it would
            // wait forever.
            delete shown.data();
        }
        QVERIFY(shown.isNull());
        QVERIFY(!route);
        QTRY_VERIFY_WITH_TIMEOUT(task.isReady(), 1000);
        QCOMPARE(test::awaitTask(std::move(task)), expected);
    }

    void routeClosedWithoutResultGivesNone()
    {
        auto task = navigator_->push(RouteHandle<QString>(
            new CenteredRoute(box({ 200, 100 }), options(QStringLiteral("Dialog")))));
        // Pops without a value, so the caller gets an empty optional and can tell a dismissed
        // route from one that returned something.
        navigator_->pop();
        QCOMPARE(test::awaitTask(std::move(task)), std::nullopt);
    }

    void keepsRouteNamesAndClosesEveryRouteAboveTheFirst()
    {
        auto first = navigator_->push(
            RouteHandle<int>(new CenteredRoute(box({ 300, 300 }), options("Settings"))));
        auto second = navigator_->push(
            RouteHandle<int>(new CenteredRoute(box({ 200, 200 }), options("Export"))));
        auto third = navigator_->push(
            RouteHandle<int>(new CenteredRoute(box({ 100, 100 }), options("Confirm"))));
        // The names run from the bottom of the stack to the top.
        QCOMPARE(
            navigator_->routeNames(), (QStringList { "Home", "Settings", "Export", "Confirm" }));
        QCOMPARE(navigator_->topRoute()->name(), QStringLiteral("Confirm"));
        // Closes three routes in one call. Each has its own caller, and all three must be resumed
        // with no result, as the awaits below check.
        navigator_->popUntilFirst();
        QCOMPARE(navigator_->routeNames(), QStringList { "Home" });
        QVERIFY(!navigator_->canPop());
        QCOMPARE(test::awaitTask(std::move(first)), std::nullopt);
        QCOMPARE(test::awaitTask(std::move(second)), std::nullopt);
        QCOMPARE(test::awaitTask(std::move(third)), std::nullopt);
    }

    void closingAMiddleRouteClosesThoseAboveIt()
    {
        // The plain pointer is kept because popUntil takes the route itself, not a handle.
        auto *settings = new CenteredRoute(box({ 300, 300 }), options("Settings"));
        auto settingsShown = navigator_->push(RouteHandle<>(settings));
        RouteHandle<int> export_(new CenteredRoute(box({ 200, 200 }), options("Export")));
        auto exported = navigator_->push(export_);
        auto confirmShown = navigator_->push(
            RouteHandle<>(new CenteredRoute(box({ 100, 100 }), options("Confirm"))));
        // Export is not on top, so Confirm above it has to go as well. The 3 goes to Export's
        // caller, and Settings below stays open.
        export_.close(3);
        QCOMPARE(navigator_->routeNames(), (QStringList { "Home", "Settings" }));
        QCOMPARE(test::awaitTask(std::move(exported)), std::optional<int>(3));
        // The target is already on top, so nothing is closed: popUntil leaves the route it is
        // given on the stack.
        navigator_->popUntil(settings);
        QCOMPARE(navigator_->routeNames(), (QStringList { "Home", "Settings" }));
    }

    void callerResumedByAPopMayCloseMoreRoutes()
    {
        RouteHandle<int> settings(new CenteredRoute(box({ 300, 300 }), options("Settings")));
        auto settingsShown = navigator_->push(settings);
        // When the dialog above closes, its caller closes the settings too, if they are still open.
        auto caller = [this, settings]() -> QCoro::Task<> {
            RouteHandle<int> confirm(new CenteredRoute(box({ 100, 100 }), options("Confirm")));
            auto confirming = navigator_->push(confirm);
            co_await std::move(confirming);
            // The handle turns empty once its route is gone, so this check keeps the caller from
            // dismissing a route that has already been deleted.
            if (settings)
                settings.dismiss();
        };
        // The coroutine runs at once up to its co_await, so Confirm is on the stack before the
        // next line. The captures live in the lambda object and not in the coroutine's frame, so
        // caller must stay a named local until running is done.
        auto running = caller();
        // Closing Settings also closes Confirm above it, which resumes the caller, and that may
        // dismiss Settings in turn. This second attempt must neither replace the 9 with an empty
        // result nor take Home off the stack.
        settings.close(9);
        QCOMPARE(navigator_->routeNames(), QStringList { "Home" });
        // Lets the caller finish before the stack is checked again, since its dismiss may run only
        // now.
        test::awaitTask(std::move(running));
        QCOMPARE(navigator_->routeNames(), QStringList { "Home" });
        QCOMPARE(test::awaitTask(std::move(settingsShown)), std::optional<int>(9));
    }

    void dimmedBarrierCoversTheWindowAndClickOutsideCloses()
    {
        auto *route = new CenteredRoute(box({ 200, 100 }), options(QStringLiteral("Dialog")));
        auto task = navigator_->push(RouteHandle<int>(route));
        // The route widget itself fills the window and acts as the barrier, with the content
        // centred inside it.
        QCOMPARE(route->geometry(), window_->rect());
        QCOMPARE(route->barrierColor().alpha(), 138);
        const QColor under = QColor(Qt::white);
        window_->setStyleSheet(QStringLiteral("background: white;"));
        // The content spans 400 to 600 across and 300 to 400 down, so the pixel at 5, 5 shows only
        // the barrier over the white window.
        const QColor dimmed = window_->grab().toImage().pixelColor(5, 5);
        // White has lightness 255, so the limit is 127. Black at alpha 138 lets 117 of 255
        // through, which is below it.
        QVERIFY(dimmed.lightness() < under.lightness() / 2);
        // A press that the content does not handle travels up to its parent, so the route has to
        // tell a click on the content from one on the barrier.
        QTest::mouseClick(route->content(), Qt::LeftButton); // inside: stays
        QCOMPARE(navigator_->overlayCount(), 1);
        QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(navigator_->overlayCount(), 0);
        QCOMPARE(test::awaitTask(std::move(task)), std::nullopt);
    }

    void escapeClosesTheTopRoute()
    {
        auto *route = new CenteredRoute(box({ 200, 100 }), options(QStringLiteral("Dialog")));
        auto shown = navigator_->push(RouteHandle<>(route));
        QTest::keyClick(route, Qt::Key_Escape);
        QCOMPARE(navigator_->overlayCount(), 0);
    }

    // When the last route closes, the keyboard goes back to the view that had it, or to its
    // page when the route's outcome hid that view, so that the page's keys work at once.
    void closingTheLastRouteGivesTheFocusBack_data()
    {
        QTest::addColumn<bool>("hideTheField");
        QTest::newRow("to the view") << false;
        QTest::newRow("to its page when the view went out of sight") << true;
    }
    void closingTheLastRouteGivesTheFocusBack()
    {
        QFETCH(bool, hideTheField);
        auto *page = new QWidget(window_);
        // A plain QWidget accepts no focus by default. The page gets a policy so that it can take
        // the keyboard, while the toolbar in between is left without one and has to be passed
        // over.
        page->setFocusPolicy(Qt::ClickFocus);
        page->setGeometry(window_->rect());
        auto *toolbar = new QWidget(page);
        auto *field = new QLineEdit(toolbar);
        page->show();
        window_->activateWindow();
        // A widget has the focus only while its window is active, and activation arrives
        // asynchronously, so the test waits for it.
        QVERIFY(QTest::qWaitForWindowActive(window_));
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());

        auto *route = new CenteredRoute(box({ 200, 100 }), options(QStringLiteral("Dialog")));
        auto shown = navigator_->push(RouteHandle<>(route));
        // Pushing moves the focus into the route. isAncestorOf is false for the widget itself,
        // hence the second comparison.
        QVERIFY(route->isAncestorOf(QApplication::focusWidget())
            || QApplication::focusWidget() == route);
        // Hiding the toolbar hides the field inside it, and this happens while the route is open,
        // so the place for the focus has to be chosen when the route closes.
        if (hideTheField)
            toolbar->hide();
        navigator_->pop();
        QCOMPARE(QApplication::focusWidget(), hideTheField ? page : static_cast<QWidget *>(field));
    }

    // A view that took the keyboard while the route closed keeps it.
    void focusTakenElsewhereStaysWhenTheRouteCloses()
    {
        auto *first = new QLineEdit(window_);
        auto *second = new QLineEdit(window_);
        // Children added to a window that is already visible stay hidden until they are shown, and
        // a hidden field could not hold the focus.
        first->show();
        second->show();
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_));
        first->setFocus();
        auto *route = new CenteredRoute(box({ 200, 100 }), options(QStringLiteral("Dialog")));
        auto shown = navigator_->push(RouteHandle<>(route));
        // Moves the focus out of the open route. The pop must then leave it there and not return
        // it to first, which had it before the push.
        second->setFocus();
        navigator_->pop();
        QVERIFY(second->hasFocus());
    }

    void placesContentRelativeToTheWindowEdges()
    {
        auto *content = new test::SizedBox(QSize(10, 10));
        auto *route = new CenteredRoute(content, options("Page dialog"), QSize(520, 760), 32);
        auto shown = navigator_->push(RouteHandle<>(route));
        // 700 high: the dialog keeps 32 from the top and bottom edges.
        content->setHint(QSize(600, 900));
        // The width is capped at 520, so x is (1000 - 520) / 2 = 240. The height is 700 less two
        // margins of 32, which is 636 and below the cap of 760.
        QCOMPARE(route->contentGeometry(QSize(1000, 700)), QRect(240, 32, 520, 636));
        // Both sides are now limited by the margins: 400 - 64 = 336 and 300 - 64 = 236.
        QCOMPARE(route->contentGeometry(QSize(400, 300)), QRect(32, 32, 336, 236));
        window_->resize(1200, 900);
        QCOMPARE(route->geometry(), QRect(0, 0, 1200, 900));
        // The route follows the window's resize and lays out its content again. At 900 high the
        // full 760 fits, so y is (900 - 760) / 2 = 70 and the margin no longer matters.
        QCOMPARE(content->geometry(), QRect(340, 70, 520, 760));

        // With the last argument true the content takes the full 480 by 600, although its own hint
        // is just 10 by 10. It is centred in the window as resized above, at (1200 - 480) / 2 =
        // 360 and (900 - 600) / 2 = 150.
        auto *sheet
            = new CenteredRoute(box({ 10, 10 }), options("Sheet"), QSize(480, 600), 0, true);
        auto sheetShown = navigator_->push(RouteHandle<>(sheet));
        QCOMPARE(sheet->content()->geometry(), QRect(360, 150, 480, 600));
    }

    void findsTheNavigatorAndRouteOfAView()
    {
        auto *inner = new QWidget;
        auto *label = new QLabel(inner);
        auto *route = new CenteredRoute(inner, options("Dialog"));
        auto shown = navigator_->push(RouteHandle<>(route));
        QCOMPARE(Navigator::of(label), navigator_);
        QCOMPARE(Navigator::rootOf(label), navigator_);
        QCOMPARE(Route::of(label), route);
        // The window lies below the routes and not inside one, so the lookup ends with null.
        QCOMPARE(Route::of(window_), nullptr);

        auto *area = new QWidget(window_);
        Navigator accountNavigator(area, QStringLiteral("Account"));
        auto *page = new QLabel(area);
        // A view inside a nested navigator's area finds the nearest navigator with of and the
        // outermost with rootOf.
        QCOMPARE(Navigator::of(page), &accountNavigator);
        QCOMPARE(Navigator::rootOf(page), navigator_);
    }

    // The limit itself counts as open long enough: a click at 599 ms is ignored, one at 600 ms
    // closes the sheet.
    void sheetIgnoresOutsideClicksForItsFirst600Milliseconds_data()
    {
        QTest::addColumn<int>("afterMs");
        QTest::addColumn<bool>("closes");
        QTest::newRow("300 ms") << 300 << false;
        QTest::newRow("599 ms") << 599 << false;
        QTest::newRow("600 ms") << 600 << true;
        QTest::newRow("700 ms") << 700 << true;
    }
    void sheetIgnoresOutsideClicksForItsFirst600Milliseconds()
    {
        QFETCH(int, afterMs);
        QFETCH(bool, closes);
        auto *sheet
            = new BottomSheetRoute(box({ 300, 200 }), options(QStringLiteral("Sheet")), 0.76);
        auto task = navigator_->push(RouteHandle<int>(sheet));
        // The sheet is 640 wide whatever its content asks for, centred at (1000 - 640) / 2 = 180,
        // and sits on the bottom edge at 700 - 200 = 500.
        QCOMPARE(sheet->content()->geometry(), QRect(180, 500, 640, 200));
        // Moved on after the push, because the limit runs from when the sheet was shown.
        clock_->advanceMs(afterMs);
        QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(navigator_->overlayCount(), closes ? 0 : 1);
        if (!closes) {
            // An ignored click must not stop later ones from working. The sheet's age is now 700
            // or 999 ms, past the limit in both cases.
            clock_->advanceMs(400);
            QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(10, 10));
            QCOMPARE(navigator_->overlayCount(), 0);
        }
        QCOMPARE(test::awaitTask(std::move(task)), std::nullopt);
    }

    void sheetIsAtMostItsShareOfTheWindowHeight()
    {
        auto *sheet
            = new BottomSheetRoute(box({ 300, 2000 }), options(QStringLiteral("Sheet")), 0.76);
        auto shown = navigator_->push(RouteHandle<>(sheet));
        // The content asks for 2000, but 0.76 of 700 allows 532, so the top edge lands at 168.
        QCOMPARE(sheet->content()->geometry(), QRect(180, 700 - 532, 640, 532));
    }
};

MOSALO_TEST(NavigatorTest)
#include "navigator_test.moc"
