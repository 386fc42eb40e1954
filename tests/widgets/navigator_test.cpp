#include "support/await_task.h"
#include "support/navigator_window.h"
#include "support/test_registry.h"
#include "utils/clock.h"
#include "utils/locator.h"
#include "widgets/bottom_sheet_route.h"
#include "widgets/navigator.h"

#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace mosalo;

namespace {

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

class NavigatorTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<test::NavigatorWindow> screen_;
    QWidget *window_ = nullptr;
    Navigator *navigator_ = nullptr;
    std::shared_ptr<ManualClock> clock_;

private Q_SLOTS:
    void init()
    {
        clock_ = std::make_shared<ManualClock>(QDateTime(QDate(2024, 5, 1), QTime(9, 0), Qt::UTC));
        locator().registerSingleton<Clock>(clock_);
        screen_ = std::make_unique<test::NavigatorWindow>(QSize(1000, 700));
        window_ = screen_->window.get();
        navigator_ = screen_->navigator.get();
    }
    void cleanup()
    {
        screen_.reset();
        locator().unregister<Clock>();
    }

    void pushedRouteHandsBackItsResult()
    {
        auto *route = new CenteredRoute(box({200, 100}), options(QStringLiteral("Dialog")));
        auto task = navigator_->push<int>(route);
        QCOMPARE(navigator_->routeNames(), (QStringList{"Home", "Dialog"}));
        QVERIFY(route->isVisible());
        route->close(42);
        QCOMPARE(test::awaitTask(std::move(task)), std::optional<int>(42));
        QCOMPARE(navigator_->routeNames(), QStringList{"Home"});
    }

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
        QPointer<Route> route = new CenteredRoute(box({200, 100}), options(QStringLiteral("Dialog")));
        auto task = navigator_->push<int>(route);
        if (popped) {
            route->close(42);
            // As QTest's waits do: the deferred deletion runs before any queued call.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        } else {
            delete route;
        }
        QVERIFY(route.isNull());
        QTRY_VERIFY_WITH_TIMEOUT(task.isReady(), 1000);
        QCOMPARE(test::awaitTask(std::move(task)), expected);
    }

    void routeClosedWithoutResultGivesNone()
    {
        auto task = navigator_->push<QString>(
            new CenteredRoute(box({200, 100}), options(QStringLiteral("Dialog"))));
        navigator_->pop();
        QCOMPARE(test::awaitTask(std::move(task)), std::nullopt);
    }

    void resultOfAnotherTypeGivesNone()
    {
        auto task = navigator_->push<QString>(
            new CenteredRoute(box({200, 100}), options(QStringLiteral("Dialog"))));
        navigator_->pop(7);
        QCOMPARE(test::awaitTask(std::move(task)), std::nullopt);
    }

    void keepsRouteNamesAndClosesEveryRouteAboveTheFirst()
    {
        auto first = navigator_->push<int>(new CenteredRoute(box({300, 300}), options("Settings")));
        auto second = navigator_->push<int>(new CenteredRoute(box({200, 200}), options("Export")));
        auto third = navigator_->push<int>(new CenteredRoute(box({100, 100}), options("Confirm")));
        QCOMPARE(navigator_->routeNames(), (QStringList{"Home", "Settings", "Export", "Confirm"}));
        QCOMPARE(navigator_->topRoute()->name(), QStringLiteral("Confirm"));
        navigator_->popUntilFirst();
        QCOMPARE(navigator_->routeNames(), QStringList{"Home"});
        QVERIFY(!navigator_->canPop());
        QCOMPARE(test::awaitTask(std::move(first)), std::nullopt);
        QCOMPARE(test::awaitTask(std::move(second)), std::nullopt);
        QCOMPARE(test::awaitTask(std::move(third)), std::nullopt);
    }

    void closingAMiddleRouteClosesThoseAboveIt()
    {
        auto *settings = new CenteredRoute(box({300, 300}), options("Settings"));
        navigator_->show(settings);
        auto *export_ = new CenteredRoute(box({200, 200}), options("Export"));
        auto exported = navigator_->push<int>(export_);
        navigator_->show(new CenteredRoute(box({100, 100}), options("Confirm")));
        export_->close(3);
        QCOMPARE(navigator_->routeNames(), (QStringList{"Home", "Settings"}));
        QCOMPARE(test::awaitTask(std::move(exported)), std::optional<int>(3));
        navigator_->popUntil(settings);
        QCOMPARE(navigator_->routeNames(), (QStringList{"Home", "Settings"}));
    }

    void callerResumedByAPopMayCloseMoreRoutes()
    {
        QPointer<Route> settings = new CenteredRoute(box({300, 300}), options("Settings"));
        navigator_->show(settings);
        // When the dialog above closes, its caller closes the settings too, if they are still open.
        auto caller = [this, settings]() -> QCoro::Task<> {
            auto confirming
                = navigator_->push<int>(new CenteredRoute(box({100, 100}), options("Confirm")));
            co_await std::move(confirming);
            if (settings)
                settings->close();
        };
        auto running = caller();
        settings->close(9);
        QCOMPARE(navigator_->routeNames(), QStringList{"Home"});
        test::awaitTask(std::move(running));
        QCOMPARE(navigator_->routeNames(), QStringList{"Home"});
    }

    void dimmedBarrierCoversTheWindowAndClickOutsideCloses()
    {
        auto *route = new CenteredRoute(box({200, 100}), options(QStringLiteral("Dialog")));
        auto task = navigator_->push<int>(route);
        QCOMPARE(route->geometry(), window_->rect());
        QCOMPARE(route->barrierColor().alpha(), 138);
        const QColor under = QColor(Qt::white);
        window_->setStyleSheet(QStringLiteral("background: white;"));
        const QColor dimmed = window_->grab().toImage().pixelColor(5, 5);
        QVERIFY(dimmed.lightness() < under.lightness() / 2);
        QTest::mouseClick(route->content(), Qt::LeftButton); // inside: stays
        QCOMPARE(navigator_->overlayCount(), 1);
        QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(navigator_->overlayCount(), 0);
        QCOMPARE(test::awaitTask(std::move(task)), std::nullopt);
    }

    void escapeClosesTheTopRoute()
    {
        auto *route = new CenteredRoute(box({200, 100}), options(QStringLiteral("Dialog")));
        navigator_->show(route);
        QTest::keyClick(route, Qt::Key_Escape);
        QCOMPARE(navigator_->overlayCount(), 0);
    }

    void placesContentRelativeToTheWindowEdges()
    {
        auto *content = new test::SizedBox(QSize(10, 10));
        auto *route = new CenteredRoute(content, options("Page dialog"), QSize(520, 760), 32);
        navigator_->show(route);
        // 700 high: the dialog keeps 32 from the top and bottom edges.
        content->setHint(QSize(600, 900));
        QCOMPARE(route->contentGeometry(QSize(1000, 700)), QRect(240, 32, 520, 636));
        QCOMPARE(route->contentGeometry(QSize(400, 300)), QRect(32, 32, 336, 236));
        window_->resize(1200, 900);
        QCOMPARE(route->geometry(), QRect(0, 0, 1200, 900));
        QCOMPARE(content->geometry(), QRect(340, 70, 520, 760));

        auto *sheet = new CenteredRoute(box({10, 10}), options("Sheet"), QSize(480, 600), 0, true);
        navigator_->show(sheet);
        QCOMPARE(sheet->content()->geometry(), QRect(360, 150, 480, 600));
    }

    void findsTheNavigatorAndRouteOfAView()
    {
        auto *inner = new QWidget;
        auto *label = new QLabel(inner);
        auto *route = new CenteredRoute(inner, options("Dialog"));
        navigator_->show(route);
        QCOMPARE(Navigator::of(label), navigator_);
        QCOMPARE(Navigator::rootOf(label), navigator_);
        QCOMPARE(Route::of(label), route);
        QCOMPARE(Route::of(window_), nullptr);

        auto *area = new QWidget(window_);
        Navigator accountNavigator(area, QStringLiteral("Account"));
        auto *page = new QLabel(area);
        QCOMPARE(Navigator::of(page), &accountNavigator);
        QCOMPARE(Navigator::rootOf(page), navigator_);
    }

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
        auto *sheet = new BottomSheetRoute(box({300, 200}), options(QStringLiteral("Sheet")), 0.76);
        auto task = navigator_->push<int>(sheet);
        QCOMPARE(sheet->content()->geometry(), QRect(180, 500, 640, 200));
        clock_->advanceMs(afterMs);
        QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(navigator_->overlayCount(), closes ? 0 : 1);
        if (!closes) {
            clock_->advanceMs(400);
            QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(10, 10));
            QCOMPARE(navigator_->overlayCount(), 0);
        }
        QCOMPARE(test::awaitTask(std::move(task)), std::nullopt);
    }

    void sheetIsAtMostItsShareOfTheWindowHeight()
    {
        auto *sheet = new BottomSheetRoute(box({300, 2000}), options(QStringLiteral("Sheet")), 0.76);
        navigator_->show(sheet);
        QCOMPARE(sheet->content()->geometry(), QRect(180, 700 - 532, 640, 532));
    }
};

MOSALO_TEST(NavigatorTest)
#include "navigator_test.moc"
