// The spares review page over a real account: three colours of a Round kit hold bags only under
// Square.
#include "pages/projects/project_colors/project_spares_review_page.h"

#include "project_colors_account.h"
#include "support/screen_fixture.h"
#include "support/screenshots.h"
#include "support/test_registry.h"
#include "widgets/navigator.h"
#include "widgets/route.h"

#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace mosalo;
using test::awaitTask;
using test::bagsOf;
using test::colorsKit;

namespace {

const QString kKit = QStringLiteral("k1");

// The kit and its stock: 310 has 1 bag, 550 2 and 666 ½ under Square, none under Round.
bool startReviewAccount(test::ProjectColorsAccount &account)
{
    // A false return is caught by the QVERIFY in init, so no test runs on a half-filled account.
    if (!account.start({ colorsKit(kKit, [](ProjectFields &fields) {
            fields.drillType = DrillType::Round;
            fields.bagsRequired = { bagsOf("310"), bagsOf("550"), bagsOf("666") };
        }) }))
        return false;
    // Each amount lies under Square while the kit asks for Round, which is what gives the review
    // its rows. Together they make 1 + 2 + 0.5 = 3½ bags.
    account.setStock(QStringLiteral("310"), { { DrillType::Square, 1 } });
    account.setStock(QStringLiteral("550"), { { DrillType::Square, 2 } });
    account.setStock(QStringLiteral("666"), { { DrillType::Square, 0.5 } });
    return true;
}

// The page pushed as its hosts push it; `result` gets its answer once it closes.
struct OpenReview {
    // Not owned here: the page goes into the route that openReview pushes.
    ProjectSparesReviewPage *page = nullptr;
    // The outer optional is empty until the page closes. The inner one is empty when it closed
    // without moving any bags. The shared pointer gives the coroutine and the test the same slot
    // even after OpenReview has been returned by value.
    std::shared_ptr<std::optional<std::optional<SparesMoved>>> result
        = std::make_shared<std::optional<std::optional<SparesMoved>>>();
    QCoro::Task<> waiting;
};

// The controller's state must already hold a review, because it is dereferenced without a check.
// Both callers wait for that first.
OpenReview openReview(test::ScreenFixture &screen, ProjectColorsController &controller)
{
    OpenReview open;
    open.page = new ProjectSparesReviewPage(controller, *controller.state().sparesReview);
    Route::Options options;
    options.name = QStringLiteral("Spares Review");
    auto *route = new CenteredRoute(open.page, options, QSize(520, 760));
    // The lambda captures nothing and takes its values as parameters. Parameters are copied into
    // the coroutine's frame, while captures would die with the temporary lambda at the end of this
    // statement, long before the page closes.
    open.waiting = [](Navigator &navigator, Route *shown, auto result) -> QCoro::Task<> {
        auto pushing = navigator.push(RouteHandle<SparesMoved>(shown));
        auto answer = co_await std::move(pushing);
        *result = std::move(answer);
    }(screen.navigator(), route, open.result);
    return open;
}

} // namespace

class ProjectSparesReviewPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        screen_ = std::make_unique<test::ScreenFixture>();
        account_ = std::make_unique<test::ProjectColorsAccount>();
        QVERIFY(startReviewAccount(*account_));
        controller_ = account_->controllerOf(kKit);
        // The review appears some time after the controller is made, so it is polled for;
        // openReview needs it.
        QTRY_VERIFY(controller_->state().sparesReview.has_value());
    }
    // Goes from user to used: first the pages that refer to the controller, then the controller,
    // then the account it came from, and the screen last.
    void cleanup()
    {
        screen_->navigator().popUntilFirst();
        controller_.reset();
        account_.reset();
        screen_.reset();
    }

    // Everything starts ticked; the button names the ticked bags and is off at 0.
    void theTicksSetTheChange_data()
    {
        QTest::addColumn<QStringList>("untick");
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("all ticked") << QStringList() << "Change 3½ bags to Round" << true;
        // Unticking 310 and 550 leaves only the 0.5 of 666, so this row also checks the singular
        // "bag".
        QTest::newRow("half a bag")
            << QStringList { "310", "550" } << "Change ½ bag to Round" << true;
        QTest::newRow("none ticked")
            << QStringList { "310", "550", "666" } << "Change 0 bags to Round" << false;
    }
    void theTicksSetTheChange()
    {
        QFETCH(QStringList, untick);
        QFETCH(QString, change);
        QFETCH(bool, enabled);
        OpenReview open = openReview(*screen_, *controller_);
        QCOMPARE(open.page->tickedIds(), QStringList({ "310", "550", "666" }));
        // The rows must be on screen before they can take a click.
        QTRY_VERIFY(open.page->rowOf(QStringLiteral("310"))->isVisible());
        for (const QString &id : untick)
            QTest::mouseClick(open.page->rowOf(id), Qt::LeftButton);
        QCOMPARE(open.page->changeButton()->text(), change);
        QCOMPARE(open.page->changeButton()->isEnabled(), enabled);
        // Keeping does not depend on the ticks, so this button stays on even when nothing is
        // ticked.
        QVERIFY(open.page->keepButton()->isEnabled());
        QCOMPARE(open.page->keepButton()->text(), QStringLiteral("Keep them under Square"));
        // A second click ticks again.
        if (!untick.isEmpty()) {
            QTest::mouseClick(open.page->rowOf(untick.first()), Qt::LeftButton);
            QVERIFY(open.page->tickedIds().contains(untick.first()));
        }
    }

    void changingMovesTheTickedColoursAndCloses()
    {
        OpenReview open = openReview(*screen_, *controller_);
        QTRY_VERIFY(open.page->rowOf(QStringLiteral("666"))->isVisible());
        // Leaves 310 and 550 ticked, so 1 + 2 = 3 bags should move and the ½ of 666 should stay.
        QTest::mouseClick(open.page->rowOf(QStringLiteral("666")), Qt::LeftButton);
        QTest::mouseClick(open.page->changeButton(), Qt::LeftButton);
        QTRY_VERIFY(open.result->has_value());
        // The first star opens the shared pointer, the second the outer optional. The reference
        // stays valid as long as `open` lives.
        const std::optional<SparesMoved> &moved = **open.result;
        QVERIFY(moved.has_value());
        QCOMPARE(moved->bags, 3.0);
        QCOMPARE(screen_->navigator().overlayCount(), 0);
        QCOMPARE(account_->stockOf(QStringLiteral("310"), DrillType::Round), 1.0);
        QCOMPARE(account_->stockOf(QStringLiteral("550"), DrillType::Round), 2.0);
        // A move empties the old type as well as filling the new one; checking Round alone would
        // let a copy pass.
        QCOMPARE(account_->stockOf(QStringLiteral("550"), DrillType::Square), 0.0);
        QCOMPARE(account_->stockOf(QStringLiteral("666"), DrillType::Square), 0.5);
        QCOMPARE(account_->stockOf(QStringLiteral("666"), DrillType::Round), 0.0);
        // The undo comes with the answer, so it still works after the page has closed.
        awaitTask(moved->undo());
        QCOMPARE(account_->stockOf(QStringLiteral("550"), DrillType::Square), 2.0);
    }

    // Keep is remembered, also by a new controller over the same preferences; close changes
    // nothing and the review is offered again.
    void keepRemembersAndCloseLeavesAll_data()
    {
        QTest::addColumn<bool>("keep");
        QTest::newRow("keep") << true;
        QTest::newRow("close") << false;
    }
    void keepRemembersAndCloseLeavesAll()
    {
        QFETCH(bool, keep);
        OpenReview open = openReview(*screen_, *controller_);
        QTRY_VERIFY(open.page->keepButton()->isVisible());
        // The two buttons have different classes, so one side is cast to their common base for the
        // conditional to have a type.
        QTest::mouseClick(keep ? static_cast<QAbstractButton *>(open.page->keepButton())
                               : open.page->closeButton(),
            Qt::LeftButton);
        QTRY_VERIFY(open.result->has_value());
        // Keep and close give the same empty answer. They differ only in whether the state still
        // offers the review.
        QVERIFY(!open.result->value().has_value());
        QCOMPARE(screen_->navigator().overlayCount(), 0);
        QCOMPARE(controller_->state().sparesReview.has_value(), !keep);
        QCOMPARE(account_->controllerOf(kKit)->state().sparesReview.has_value(), !keep);
        QCOMPARE(account_->stockOf(QStringLiteral("550"), DrillType::Square), 2.0);
        QCOMPARE(account_->stockOf(QStringLiteral("550"), DrillType::Round), 0.0);
    }

private:
    std::unique_ptr<test::ScreenFixture> screen_;
    std::unique_ptr<test::ProjectColorsAccount> account_;
    std::unique_ptr<ProjectColorsController> controller_;
};

namespace {

void reviewScenes(test::ScreenshotScene &scene)
{
    test::ProjectColorsAccount account;
    if (!startReviewAccount(account))
        return;
    auto controller = account.controllerOf(kKit);
    // Without a review there is no page to show, so the scene ends without a picture.
    if (!QTest::qWaitFor([&] { return controller->state().sparesReview.has_value(); }))
        return;
    OpenReview open = openReview(scene.screen(), *controller);
    QTest::qWait(150);
    // One row is unticked so that the picture shows both kinds of row and a change of 3 bags.
    QTest::mouseClick(open.page->rowOf(QStringLiteral("666")), Qt::LeftButton);
    QTest::qWait(50);
    scene.save(scene.screen().window(), QStringLiteral("spares_review"));
    // The translated picture is taken in one variant only, with the page still open while the
    // language changes.
    if (scene.variant().name == QLatin1String("light")) {
        scene.screen().setLanguage(QStringLiteral("uk"));
        QTest::qWait(100);
        scene.save(scene.screen().window(), QStringLiteral("spares_review_uk"));
    }
    // The page refers to the local controller, so it has to go before this function returns.
    scene.screen().navigator().popUntilFirst();
    QTest::qWait(50);
}

} // namespace

MOSALO_SCREENSHOT_SCENE(ProjectSparesReviewPage, reviewScenes)

MOSALO_TEST(ProjectSparesReviewPageTest)
#include "project_spares_review_page_test.moc"
