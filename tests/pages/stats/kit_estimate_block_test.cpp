/*
 * Tests the time estimate for a kit at three levels: the pace worked out from finished kits, the
 * texts made from a kit and that pace, and the widget that shows them or takes no space. Small
 * builders supply the kits, and the clock is fixed at kNow because the pace depends on which kits
 * fall in the last 24 months. The closing screenshot scene runs outside the test class, so it sets
 * up a clock, a repository and widgets of its own.
 */
#include "pages/stats/kit_estimate_block.h"

#include "pages/stats/stats_cubit.h"

#include "../projects/published_projects_repository.h"
#include "l10n/app_localizations.h"
#include "services/stats/stats_kits.h"
#include "support/screen_fixture.h"
#include "support/screenshots.h"
#include "support/test_registry.h"
#include "utils/clock.h"
#include "utils/locator.h"

#include <QTest>
#include <QVBoxLayout>

#include <cmath>

using namespace mosalo;
using namespace mosalo::test;
using namespace std::chrono_literals;

namespace {

// The tests share this moment. The 24 month window of the pace then starts on 20 May 2024 at
// 09:00, well before the oldest of the past kits, from August 2025.
const QDateTime kNow = localAt(2026, 5, 20, 9, 0);

// Three square kits of 3,000 drills in 3 hours and one round kit: the pace has a square rate
// of 1,000 drills an hour and no round one.
QList<Project> pastKits()
{
    // The square kits add up to 9,000 drills in 9 hours, hence 1,000 an hour. Changing these
    // numbers changes the expected texts in the table below.
    return { finishedKit(localAt(2026, 1, 10), 3000, 3h),
        finishedKit(localAt(2025, 11, 10), 3000, 3h),
        finishedKit(localAt(2025, 9, 10), 3000, 3h),
        finishedKit(localAt(2025, 8, 10), 2000, 2h, DrillType::Round) };
}

// Without worked time the kit gets no work session at all, not one of zero length. A drills value
// of 0 is stored as a count, so tests that want no count reset the field afterwards.
Project startedKit(
    double drills, std::chrono::milliseconds worked, DrillType type = DrillType::Square)
{
    Project kit = kitWith(ProjectStatusTypes::started);
    kit.edit().documentID = QStringLiteral("now");
    kit.edit().numberOfDrills = drills;
    kit.edit().drillType = type;
    if (worked > 0ms)
        kit.edit().workLogRecords = { sessionAt(localAt(2026, 5, 1), worked) };
    return kit;
}

} // namespace

// The columns of a test data table go through Qt's metatype system. The macro has to stand outside
// any namespace, which is why the names are written in full.
Q_DECLARE_METATYPE(std::optional<mosalo::KitEstimateTexts>)
Q_DECLARE_METATYPE(mosalo::ProjectStatusTypes)

class KitEstimateBlockTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        screen_ = std::make_unique<ScreenFixture>();
        // The clock is set before a test builds a block, so that nothing depends on the real date.
        clock_ = std::make_shared<ManualClock>(kNow);
        setAppClock(clock_);
    }
    void cleanup()
    {
        screen_.reset();
        clock_.reset();
    }

    void texts_data()
    {
        QTest::addColumn<Project>("kit");
        QTest::addColumn<std::optional<KitEstimateTexts>>("texts");
        // Starts with a space because it is appended to the sentence that gives the drills.
        const QString squarePace = QStringLiteral(" You place about 1,000 square drills an hour.");
        // 4,000 drills at 1,000 an hour give the 4 h of the headline.
        QTest::newRow("no time yet: no remaining text")
            << startedKit(4000, 0ms)
            << std::optional(KitEstimateTexts { .headline = QStringLiteral("≈ 4 h at your pace"),
                   .remaining = std::nullopt,
                   .explanation = QStringLiteral("4,000 drills.") + squarePace });
        // 4 h less 5 h would be negative, so the remaining time stops at 0.
        QTest::newRow("over the estimate: 0 left")
            << startedKit(4000, 5h)
            << std::optional(KitEstimateTexts { .headline = QStringLiteral("≈ 4 h at your pace"),
                   .remaining = QStringLiteral("about 0 h left"),
                   .explanation = QStringLiteral("4,000 drills.") + squarePace });
        // 4 h less 90 minutes leaves 2.5 h, shown as 2.
        QTest::newRow("remaining hours cut")
            << startedKit(4000, 90min)
            << std::optional(KitEstimateTexts { .headline = QStringLiteral("≈ 4 h at your pace"),
                   .remaining = QStringLiteral("about 2 h left"),
                   .explanation = QStringLiteral("4,000 drills.") + squarePace });
        Project canvasKit = startedKit(0, 0ms);
        // An absent count, unlike a count of 0, leaves the estimate to the canvas. 40 by 50 cm is
        // 2,000 square cm, and the expected 32,000 drills mean 16 on each of them; at 1,000 an
        // hour that is 32 h.
        canvasKit.edit().numberOfDrills.reset();
        canvasKit.edit().dimensions = canvas(40, 50, SizeMeasureUnit::cm);
        QTest::newRow("estimated drills")
            << canvasKit
            << std::optional(KitEstimateTexts { .headline = QStringLiteral("≈ 32 h at your pace"),
                   .remaining = std::nullopt,
                   .explanation = QStringLiteral("≈ 32,000 drills, estimated from the canvas size.")
                       + squarePace });
        Project noDrills = startedKit(0, 0ms);
        // With neither a count nor a canvas size set here there is nothing to estimate from, so no
        // texts are expected.
        noDrills.edit().numberOfDrills.reset();
        QTest::newRow("no drills") << noDrills << std::optional<KitEstimateTexts>();
        for (const auto status : { ProjectStatusTypes::completedKept,
                 ProjectStatusTypes::completedSold,
                 ProjectStatusTypes::completedGifted,
                 ProjectStatusTypes::abandoned,
                 ProjectStatusTypes::wishList }) {
            // The same kit with the started status would have an estimate, so the missing texts
            // come from the status alone.
            Project ended = startedKit(4000, 1h);
            ended.edit().status = status;
            QTest::addRow("status %s", qPrintable(ProjectStatusTypeBuilder::rawStringValue(status)))
                << ended << std::optional<KitEstimateTexts>();
        }
        // The status stays started here: the flag by itself is enough to take the texts away.
        Project wished = startedKit(4000, 1h);
        wished.edit().isWishList = true;
        QTest::newRow("wishlist flag") << wished << std::optional<KitEstimateTexts>();
    }
    void texts()
    {
        QFETCH(Project, kit);
        QFETCH(std::optional<KitEstimateTexts>, texts);
        const auto l10n = lookupAppLocalizations(QStringLiteral("en"));
        QCOMPARE(kitEstimateTexts(*l10n, kit, paceFrom(pastKits(), kNow)), texts);
    }

    // A round kit still gets an estimate when the pace has no round rate: it falls back to the
    // overall drills per hour, and the sentence then names no shape. Without a pace there are no
    // texts at all.
    void roundKitWithoutARoundRate()
    {
        const auto l10n = lookupAppLocalizations(QStringLiteral("en"));
        const std::optional<Pace> pace = paceFrom(pastKits(), kNow);
        // Guards the test data: if the past kits ever gave a round rate, the fallback below would
        // no longer be tested.
        QVERIFY(pace && !pace->byShape.contains(DrillShape::round));
        const auto texts = kitEstimateTexts(*l10n, startedKit(3000, 0ms, DrillType::Round), pace);
        QVERIFY(texts);
        const QString expected = QStringLiteral("3,000 drills. You place about %1 drills an hour.")
                                     .arg(statsNumber(*l10n, std::round(pace->drillsPerHour)));
        QCOMPARE(texts->explanation, expected);
        QVERIFY(!kitEstimateTexts(*l10n, startedKit(3000, 0ms), std::nullopt));
    }

    void paceKeptPerListAndDay()
    {
        // A kit finished exactly 24 months before 08:00 today: inside the window at 07:00,
        // outside at 09:00.
        QList<Project> kits = pastKits();
        // 9,000 drills in 3 hours is three times the usual rate, so the pace clearly depends on
        // whether this kit counts.
        kits.append(finishedKit(localAt(2024, 5, 20, 8, 0), 9000, 3h));
        const QDateTime early = localAt(2026, 5, 20, 7, 0);
        const QDateTime late = localAt(2026, 5, 20, 9, 0);
        // The two paces must differ, or the comparisons below could not tell a kept pace from a
        // newly computed one.
        QVERIFY(paceFrom(kits, early) != paceFrom(kits, late));

        QCOMPARE(dayCachedPace(kits, early), paceFrom(kits, early));
        // The same list object on the same day: the kept pace.
        const QList<Project> sameList = kits;
        QCOMPARE(dayCachedPace(sameList, late), paceFrom(kits, early));
        // A new list with the same kits is computed again.
        QList<Project> newList = kits;
        // A copied QList shares its data with the original until it is detached. Without this call
        // the new list would still be the same one as far as shared data goes.
        newList.detach();
        QCOMPARE(dayCachedPace(newList, late), paceFrom(kits, late));
        // The next day too.
        const QDateTime tomorrow = localAt(2026, 5, 21, 7, 0);
        QCOMPARE(dayCachedPace(newList, tomorrow), paceFrom(kits, tomorrow));
    }

    void takesNoSpaceUnlessShown_data()
    {
        QTest::addColumn<bool>("flagOn");
        QTest::addColumn<bool>("hasRepository");
        QTest::addColumn<ProjectStatusTypes>("status");
        QTest::addColumn<bool>("shown");
        QTest::newRow("on") << true << true << ProjectStatusTypes::started << true;
        QTest::newRow("flag off") << false << true << ProjectStatusTypes::started << false;
        QTest::newRow("no repository") << true << false << ProjectStatusTypes::started << false;
        QTest::newRow("finished") << true << true << ProjectStatusTypes::completedKept << false;
    }
    void takesNoSpaceUnlessShown()
    {
        QFETCH(bool, flagOn);
        QFETCH(bool, hasRepository);
        QFETCH(ProjectStatusTypes, status);
        QFETCH(bool, shown);
        PublishedProjectsRepository projects;
        projects.publishKits(pastKits());
        auto *host = new QWidget(screen_->window());
        auto *column = new QVBoxLayout(host);
        // With no margins and no spacing, the y of the widget below equals the height the block
        // takes up.
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto *block = new KitEstimateBlock(
            hasRepository ? &projects : nullptr, [flagOn] { return flagOn; }, true, host);
        column->addWidget(block);
        auto *below = new QWidget(host);
        below->setFixedHeight(20);
        column->addWidget(below);
        // The stretch takes the spare height, so the block and the widget below stay at the top of
        // the host.
        column->addStretch(1);
        Project kit = startedKit(4000, 1h);
        kit.edit().status = status;
        block->setKit(kit);
        host->resize(420, 300);
        host->show();
        QTRY_VERIFY(host->isVisible());
        QCOMPARE(block->isVisible(), shown);
        QCOMPARE(block->texts().has_value(), shown);
        // A lower bound is enough for a shown block, while a hidden one has to leave exactly
        // nothing. The layout may settle later, so both checks retry.
        if (shown)
            QTRY_VERIFY(below->y() >= 40);
        else
            QTRY_COMPARE(below->y(), 0);
        // Deleted by hand so that the block goes before the repository it points to, which is a
        // local of this function.
        delete host;
    }

private:
    std::unique_ptr<ScreenFixture> screen_;
    std::shared_ptr<ManualClock> clock_;
};

MOSALO_TEST(KitEstimateBlockTest)

namespace {

void estimateScenes(ScreenshotScene &scene)
{
    auto clock = std::make_shared<ManualClock>(kNow);
    setAppClock(clock);
    PublishedProjectsRepository projects;
    projects.publishKits(pastKits());
    auto *host = new QWidget(scene.screen().window());
    host->setObjectName(QStringLiteral("desktopPane"));
    host->setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(host);
    column->setContentsMargins(16, 16, 16, 16);
    // This block has the full width, and its kit is the one from the table with about 2 h left.
    auto *block = new KitEstimateBlock(
        &projects, [] { return true; }, true, host);
    Project kit = startedKit(4000, 90min);
    block->setKit(kit);
    column->addWidget(block);
    auto *narrow = new KitEstimateBlock(
        &projects, [] { return true; }, true, host);
    // This kit shows the longer explanation for estimated drills, and the width limit of 230 makes
    // it fit a narrow space. Its 32 h less the 2 h worked leave 30.
    Project canvasKit = startedKit(0, 2h);
    canvasKit.edit().numberOfDrills.reset();
    canvasKit.edit().dimensions = canvas(40, 50, SizeMeasureUnit::cm);
    narrow->setKit(canvasKit);
    narrow->setMaximumWidth(230);
    column->addWidget(narrow);
    column->addStretch(1);
    host->resize(420, 260);
    host->show();
    scene.save(host, QStringLiteral("kit_estimate_block"));
    // The widgets go before the clock is put back and before the local repository ends. Leaving
    // the fixed clock set would carry its date into whatever runs next.
    delete host;
    setAppClock(nullptr);
}

} // namespace

MOSALO_SCREENSHOT_SCENE(KitEstimateBlock, estimateScenes)
#include "kit_estimate_block_test.moc"
