/*
 * Checks the pieces that desktop pages are framed with: sheets of a fixed size, dialogs that fit
 * their content, snack bars, the toolbar and the section heading. The route tests push onto the
 * fixture's navigator, inspect the top route's content in window coordinates, then close it or
 * leave it to cleanup(). The expected positions follow from the 1200 by 900 window that init()
 * sets up. Colours are compared with the live theme or with fixed dark values, as init() starts in
 * dark mode.
 */
#include "desktop/widgets/desktop_page_routes.h"
#include "desktop/widgets/desktop_toolbar.h"
#include "styles/app_theme.h"
#include "support/await_task.h"
#include "support/screen_fixture.h"
#include "support/test_registry.h"
#include "widgets/rounded_frame.h"
#include "widgets/snack_bar.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace mosalo;

class DesktopPageRoutesTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<test::ScreenFixture> screen_;
    // This and the pointers below are filled by init() and must not be used after cleanup(), which
    // resets the fixture they come from.
    AppTheme *theme_ = nullptr;
    QWidget *window_ = nullptr;
    Navigator *navigator_ = nullptr;
    QWidget *caller_ = nullptr;

private Q_SLOTS:
    void init()
    {
        test::ScreenOptions options;
        options.windowSize = QSize(1200, 900);
        options.themeMode = ThemeMode::dark;
        screen_ = std::make_unique<test::ScreenFixture>(options);
        theme_ = &screen_->theme();
        window_ = screen_->window();
        navigator_ = &screen_->navigator();
        caller_ = new QPushButton(QStringLiteral("Open"), window_);
        caller_->show();
    }
    void cleanup() { screen_.reset(); }

    void pageSheetHasExactlyItsSizeAndIs480WideByDefault()
    {
        auto *page = new test::SizedBox(QSize(100, 100));
        // Finds the navigator from a widget inside the window; the next line expects the route on
        // the fixture's own navigator.
        auto task = Navigator::of(caller_)->push(
            desktopPageSheetRoute<int>(page, QStringLiteral("Statistics"), 600));
        Route *route = navigator_->topRoute();
        QCOMPARE(route->name(), QStringLiteral("Statistics"));
        // Centred in 1200 by 900: (1200 - 480) / 2 = 360 and (900 - 600) / 2 = 150.
        QCOMPARE(route->content()->geometry(), QRect(360, 150, 480, 600));
        // The page asked for 100 by 100 but is stretched to fill the sheet, unlike in the dialog
        // below.
        QCOMPARE(page->size(), QSize(480, 600));
        auto *frame = qobject_cast<RoundedFrame *>(route->content());
        QCOMPARE(frame->look().radius, 12);
        QCOMPARE(frame->look().background.rgba(), 0xFF0A0A0Bu); // dark desktop surface
        QCOMPARE(frame->look().border.rgba(), 0xFF26262Du);
        QVERIFY(route->barrierColor().alpha() > 0);
        // The panel follows a change of theme while it is open.
        theme_->setMode(ThemeMode::light);
        // Retried, since the repaint in new colours may need the event loop; once the background
        // has changed, the border is expected to have changed with it.
        QTRY_COMPARE(frame->look().background.rgba(), theme_->desktop().scheme.surface.rgba());
        QCOMPARE(frame->look().border.rgba(), theme_->desktop().scheme.outlineVariant.rgba());
        // Guards against a light surface equal to the dark one, which would make the comparison
        // above prove nothing.
        QVERIFY(frame->look().background.rgba() != 0xFF0A0A0Bu);
        QCOMPARE(screen_->screenViews().last(), QStringLiteral("Statistics"));
        // The handle is looked up from the page inside the sheet, the way a page closes itself
        // with a result; the 5 then arrives through the task.
        RouteHandle<int>::of(page).close(5);
        QCOMPARE(test::awaitTask(std::move(task)), std::optional<int>(5));

        // The height comes before the width in the arguments: 500 high and 720 wide.
        auto wide = navigator_->push(desktopPageSheetRoute<int>(
            new test::SizedBox(QSize(10, 10)), QStringLiteral("Export"), 500, 720));
        QCOMPARE(navigator_->topRoute()->content()->size(), QSize(720, 500));
        // The route covers the window around its content, so a click at (5, 5) lands on the
        // barrier and dismisses the sheet with no result.
        QTest::mouseClick(navigator_->topRoute(), Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(test::awaitTask(std::move(wide)), std::nullopt);
    }

    void pageDialogShrinksToItsContentUpTo520By760()
    {
        auto *small = new test::SizedBox(QSize(300, 200));
        auto task
            = navigator_->push(desktopPageDialogRoute<int>(small, QStringLiteral("Add Leftovers")));
        // The content keeps its own size and is centred: (1200 - 300) / 2 = 450 and (900 - 200) /
        // 2 = 350.
        QCOMPARE(navigator_->topRoute()->content()->geometry(), QRect(450, 350, 300, 200));
        navigator_->pop();
        QCOMPARE(test::awaitTask(std::move(task)), std::nullopt);

        auto *large = new test::SizedBox(QSize(900, 2000));
        auto shown
            = navigator_->push(desktopPageDialogRoute(large, QStringLiteral("Project Editor")));
        // Content of 900 by 2000 is cut to the limits and centred: (1200 - 520) / 2 = 340 and (900
        // - 760) / 2 = 70.
        QCOMPARE(navigator_->topRoute()->content()->geometry(), QRect(340, 70, 520, 760));
        window_->resize(500, 600);
        // In a window smaller than the limits a margin of 32 is kept on each side: 500 - 64 = 436
        // and 600 - 64 = 536. The open dialog follows the resize at once.
        QCOMPARE(navigator_->topRoute()->content()->geometry(), QRect(32, 32, 436, 536));
    }

    void pageDialogHasItsOwnSnackBarHost()
    {
        auto *content = new test::SizedBox(QSize(400, 300));
        auto *inside = new QLabel(content);
        // On the stack, so it is gone before cleanup() resets the fixture that holds the window.
        SnackBarHost windowHost(window_);
        auto shown = navigator_->push(desktopPageDialogRoute(content, QStringLiteral("Dialog")));
        // The lookup starts from a label deep in the dialog and must stop at the dialog's host;
        // from the button outside it must still reach the window's host.
        SnackBarHost *host = SnackBarHost::of(inside);
        QVERIFY(host);
        QVERIFY(host != &windowHost);
        QCOMPARE(SnackBarHost::of(caller_), &windowHost);
        bool undone = false;
        host->showMessage({ QStringLiteral("Tag deleted"),
            std::chrono::milliseconds(4000),
            SnackBarAction { QStringLiteral("Undo"), [&undone] { undone = true; } } });
        QVERIFY(content->isAncestorOf(host));
        QCOMPARE(host->currentText(), QStringLiteral("Tag deleted"));
        auto *action = host->findChild<QPushButton *>(QStringLiteral("snackBarAction"));
        QCOMPARE(action->text(), QStringLiteral("Undo"));
        QTest::mouseClick(action, Qt::LeftButton);
        QVERIFY(undone);
        // Using the action also takes the message away, long before its 4000 milliseconds are
        // over.
        QVERIFY(!host->isShowingMessage());
    }

    void snackBarGoesAfterItsDuration()
    {
        SnackBarHost host(window_);
        host.showMessage({ QStringLiteral("Saved"), std::chrono::milliseconds(50), std::nullopt });
        QVERIFY(host.isShowingMessage());
        // The action button exists even for a message without an action, but stays hidden.
        QVERIFY(!host.findChild<QPushButton *>(QStringLiteral("snackBarAction"))->isVisible());
        // QRect::bottom() is the last row inside the rectangle, hence the extra 1 besides the
        // margin of 16: 900 - 16 - 1 = 883.
        QCOMPARE(host.geometry().bottom(), window_->height() - 16 - 1);
        QTRY_VERIFY(!host.isShowingMessage());
    }

    void toolbarShowsTitleSubtitleAndActions()
    {
        auto *action = new QPushButton(QStringLiteral("Add"));
        DesktopToolbar toolbar(QStringLiteral("Projects"), QStringLiteral("12 kits"), { action });
        // The width of 800 is what the edge and pixel checks below are worked out from.
        toolbar.resize(800, DesktopToolbar::kHeight);
        toolbar.show();
        QCOMPARE(toolbar.height(), 56);
        auto *title = toolbar.findChild<QLabel *>(QStringLiteral("toolbarTitle"));
        auto *subtitle = toolbar.findChild<QLabel *>(QStringLiteral("toolbarSubtitle"));
        QCOMPARE(title->text(), QStringLiteral("Projects"));
        QCOMPARE(title->font().weight(), QFont::DemiBold);
        QCOMPARE(subtitle->text(), QStringLiteral("12 kits"));
        QCOMPARE(title->geometry().left(), 18);
        // right() is the last column inside, so a margin of 18 puts it at 800 - 18 - 1 = 781.
        QCOMPARE(action->geometry().right(), 800 - 18 - 1);
        // An empty subtitle hides its label instead of leaving an empty one in place.
        toolbar.setSubtitle(QString());
        QVERIFY(!subtitle->isVisible());
        const QImage image = toolbar.grab().toImage();
        // Row 55 is the last of the 56 rows and holds the divider; row 5 of the same column shows
        // plain background.
        QCOMPARE(image.pixelColor(400, 55).rgba(), theme_->desktop().divider.rgba());
        QCOMPARE(
            image.pixelColor(400, 5).rgba(), theme_->desktop().scheme.surfaceContainerLow.rgba());
    }

    void sectionHeadingIsUpperCase()
    {
        DesktopSectionHeading heading(
            QStringLiteral("Overview"), DesktopSectionHeading::kPaneInsets);
        auto *label = heading.findChild<QLabel *>(QStringLiteral("sectionHeading"));
        // The label's text itself is in capitals, not merely drawn that way.
        QCOMPARE(label->text(), QStringLiteral("OVERVIEW"));
        QVERIFY(qAbs(label->font().letterSpacing() - 1.2) < 0.02); // fixed-point in QFont
    }
};

MOSALO_TEST(DesktopPageRoutesTest)
#include "desktop_page_routes_test.moc"
