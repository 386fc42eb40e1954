/*
 * Checks the pulsing value and dot, the badge and the route that slides in from the bottom. Their
 * animations need a running event loop, so the tests wait for end states with qWait or the QTRY
 * macros and use plain checks for what must hold at once. A light AppTheme is in the locator
 * during each test.
 */
#include "styles/app_theme.h"
#include "support/await_task.h"
#include "support/test_registry.h"
#include "utils/locator.h"
#include "widgets/badge.h"
#include "widgets/navigator.h"
#include "widgets/pulsing.h"
#include "widgets/slide_bottom_route.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace mosalo;

class SmallViewsTest : public QObject {
    Q_OBJECT
private:
private Q_SLOTS:
    void init() { locator().emplace<AppTheme>(ThemeMode::light); }
    void cleanup() { locator().unregister<AppTheme>(); }

    void pulseStaysBetween40And100Percent()
    {
        Pulsing pulse;
        QList<double> values;
        connect(&pulse, &Pulsing::valueChanged, this, [&values](double v) { values << v; });
        QTest::qWait(1200);
        // Besides proving that the pulse runs, this keeps the list from being empty, in which case
        // the iterators below could not be dereferenced.
        QVERIFY(values.size() > 10);
        const auto [low, high] = std::minmax_element(values.begin(), values.end());
        QVERIFY(*low >= 0.4);
        QVERIFY(*high <= 1.0);
        QVERIFY(*high > 0.9); // it reached the top within the first second
    }

    void dotLeavesRoomForItsGlow()
    {
        PulsingDot dot(QColor(0xFF4CAF50), 12);
        // The glow takes 6 pixels on each side, so the widget measures 12 + 2 * 6 = 24 and its
        // centre lies at (12, 12).
        QCOMPARE(dot.glowMargin(), 6);
        QCOMPARE(dot.size(), QSize(24, 24));
        QVERIFY(dot.opacity() >= 0.4);
        const QImage image = dot.grab().toImage();
        // Even at the lowest opacity, 0.4, a solid colour keeps an alpha of about 0.4 * 255 = 102,
        // so the limit holds at any moment of the pulse.
        QVERIFY(image.pixelColor(12, 12).alpha() > 90); // the dot's centre is drawn
    }

    void hiddenBadgeKeepsItsPlaceAndLetsClicksThrough()
    {
        auto *button = new QPushButton(QStringLiteral("Filters"));
        int clicks = 0;
        connect(button, &QPushButton::clicked, this, [&clicks] { ++clicks; });
        // The badge becomes an ancestor of the button, which mapFrom below relies on, so the
        // button is not deleted here.
        Badge badge(button, QStringLiteral("3"), BadgeAnimationType::fade);
        badge.resize(120, 40);
        badge.show();
        const QRect place = badge.restingRect();
        QCOMPARE(place.top(), 5);
        // right() is the last pixel inside, so a margin of 5 in a width of 120 gives 114.
        QCOMPARE(place.right(), 120 - 5 - 1);
        badge.setShowBadge(false);
        // Hiding fades the opacity to 0 over time, while the resting place and the size hint must
        // stay as they were so that the layout does not jump.
        QTRY_COMPARE(badge.badgeOpacity(), 0.0);
        QCOMPARE(badge.restingRect(), place);
        QCOMPARE(badge.sizeHint(), button->sizeHint());
        // A click right on the badge reaches the button under it.
        QTest::mouseClick(badge.childAt(place.center()),
            Qt::LeftButton,
            {},
            button->mapFrom(&badge, place.center()));
        QCOMPARE(clicks, 1);
        badge.setShowBadge(true);
        QTRY_COMPARE(badge.badgeOpacity(), 1.0);
    }

    void onlyATextChangeReplaysTheEntryAnimation()
    {
        Badge badge(new QPushButton(QStringLiteral("Colours")), QStringLiteral("1"));
        badge.resize(120, 40);
        badge.show();
        // No events have run since show, so the slide must still be under way.
        QVERIFY(badge.badgeRect() != QRectF(badge.restingRect())); // sliding in
        QTRY_COMPARE(badge.badgeRect(), QRectF(badge.restingRect()));
        badge.setShowBadge(false);
        // Off and on again without waiting: the badge must be at rest at once, where setText below
        // has to start the slide anew.
        badge.setShowBadge(true);
        QCOMPARE(badge.badgeRect(), QRectF(badge.restingRect()));
        badge.setText(QStringLiteral("2"));
        QVERIFY(badge.badgeRect() != QRectF(badge.restingRect()));
        QTRY_COMPARE(badge.badgeRect(), QRectF(badge.restingRect()));
    }

    void scaleBadgeGrowsFromATenth()
    {
        Badge badge(
            new QPushButton(QStringLiteral("x")), QStringLiteral("7"), BadgeAnimationType::scale);
        badge.resize(80, 40);
        // The badge is never shown in this test, so the scale animation has to start and finish
        // without a visible widget.
        QVERIFY(badge.badgeRect().width() < badge.restingRect().width() * 0.5);
        QTRY_COMPARE(badge.badgeRect(), QRectF(badge.restingRect()));
    }

    void slideBottomRouteSlidesInAndOut()
    {
        QWidget window;
        window.resize(600, 400);
        Navigator navigator(&window, QStringLiteral("Home"));
        window.show();
        auto *page = new QLabel(QStringLiteral("Filters"));
        auto *route = new SlideBottomRoute(page, QStringLiteral("Filters Page"));
        auto task = navigator.push(RouteHandle<int>(route));
        // Straight after the push the page is still in the lower half of the 400 pixel window.
        QVERIFY(page->geometry().top() > 200);
        QTRY_COMPARE(page->geometry(), QRect(0, 0, 600, 400));
        QVERIFY(!route->isAnimating());
        // Becomes null when the route is deleted, which makes the end of the slide out observable
        // without touching a dead object.
        QPointer<Route> guard(route);
        RouteHandle<int>::of(page).close(1);
        // The result is delivered and the route leaves the navigator's list before the slide out
        // ends; only the widget lives on until then.
        QCOMPARE(test::awaitTask(std::move(task)), std::optional<int>(1));
        QCOMPARE(navigator.routeNames(), QStringList { "Home" });
        QVERIFY(guard); // still sliding out
        QTRY_VERIFY(!guard); // gone after the slide
    }
};

MOSALO_TEST(SmallViewsTest)
#include "small_views_test.moc"
