// The kit card and row: the timer chip's faces and clicks, the picture in its four states and
// the matched card's border.
#include "desktop/library/desktop_project_tiles.h"
#include "desktop/library/project_tiles_screen.h"
#include "l10n/app_localizations.h"
#include "pages/tags/tags_test_account.h"
#include "repos/tags/power_sync_tags_repository.h"
#include "services/feature_flags.h"
#include "styles/app_theme.h"
#include "support/feature_flags_fixture.h"
#include "support/test_registry.h"

#include <QCoro/QCoroTimer>
#include <QHelpEvent>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

using namespace mosalo;
using namespace std::chrono_literals;
using test::timerDay;

// Checks the card and the row at two levels. The rule for the timer chip is tested as a plain
// function of timer state and kit, and the types declared here let those states and faces travel
// as test data. The rest shows a whole sections view, clicks where it says a tile or chip is, and
// reads colours from grabbed pictures. Tests that need another cover loader or a tags scope put it
// into the screen's services before calling show().
Q_DECLARE_METATYPE(mosalo::RunningTimerState)
Q_DECLARE_METATYPE(mosalo::TimerChip::Face)

namespace {

const QString kKit = QStringLiteral("kit");
const QString kOther = QStringLiteral("other");

// A sitting begun at 9:00 with nothing paused so far.
RunningTimerState runningOn(const QString &kitId)
{
    return RunningTimerRunning { kitId, timerDay(9, 0), std::nullopt, 0ms, std::nullopt };
}

// The values agree with each other: from 9:00 to the pause at 9:30 are the 30 minutes given as
// already counted.
RunningTimerState pausedOn(const QString &kitId)
{
    return RunningTimerPaused { kitId, timerDay(9, 0), timerDay(9, 30), 30min, std::nullopt };
}

// The share of the pixels of `area` in `image` that are not the colour of its first pixel.
double nonUniformShare(const QImage &image, const QRect &area)
{
    // The top left pixel stands for the background, so the area must lie inside the image and
    // start on plain ground. If that pixel belonged to a mark, the share would come out close to
    // 1.
    const QRgb first = image.pixel(area.topLeft());
    int other = 0;
    // QRect::bottom() and right() are the last row and column inside the area, hence <=.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            other += image.pixel(x, y) != first ? 1 : 0;
    // In an area of 10 by 10, five pixels of another colour give 0.05. Without the conversion the
    // integer division would give 0.
    return double(other) / (area.width() * area.height());
}

// The tolerance is inclusive and applies to each channel: with 8, a red of 200 is near 208 but not
// 209. Transparency is not compared.
bool near(QColor a, QColor b, int tolerance = 8)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

// Sends the tooltip request directly, without the delay of a real hover. sendEvent() returns after
// the event was handled, so callers can read the tooltip's text straight away.
void hoverTooltipAt(QWidget *viewport, QPoint point)
{
    QHelpEvent help(QEvent::ToolTip, point, viewport->mapToGlobal(point));
    QCoreApplication::sendEvent(viewport, &help);
}

} // namespace

class DesktopProjectTilesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test and each data row, so the timer starts out idle every time and
    // replaced services do not leak into the next test.
    void init() { screen_ = std::make_unique<test::ProjectTilesScreen>(); }
    void cleanup() { screen_.reset(); }

    void chipFollowsTheTimerAndTheKit_data()
    {
        QTest::addColumn<RunningTimerState>("state");
        QTest::addColumn<Project>("kit");
        QTest::addColumn<TimerChip::Face>("face");
        // The kits in the table carry the id kOther. A timer on kKit is therefore on another kit,
        // and one on kOther is on this kit.
        const Project started = test::tileKit(kOther, QStringLiteral("Forest"));
        const Project received = test::tileKit(
            kOther, QStringLiteral("Forest"), ProjectStatusTypes::receivedNotStarted);
        Project wished = started;
        wished.edit().isWishList = true;
        Project withoutId = started;
        withoutId.edit().documentID.reset();

        // A default-constructed state is the idle one.
        QTest::newRow("idle, started kit: start")
            << RunningTimerState {} << started << TimerChip::Face::start;
        QTest::newRow("idle, kit not started: none")
            << RunningTimerState {} << received << TimerChip::Face::hidden;
        QTest::newRow("running on another kit: none")
            << runningOn(kKit) << started << TimerChip::Face::hidden;
        // Only a running timer elsewhere takes the chip away. A paused one leaves room to start
        // this kit.
        QTest::newRow("paused on another kit: start")
            << pausedOn(kKit) << started << TimerChip::Face::start;
        // Idle, this kit would have no chip because it is not started. The timer being on it
        // outweighs its status.
        QTest::newRow("running on this kit, whatever its status")
            << runningOn(kOther) << received << TimerChip::Face::running;
        QTest::newRow("paused on this kit")
            << pausedOn(kOther) << received << TimerChip::Face::paused;
        QTest::newRow("wish-list item, idle: none")
            << RunningTimerState {} << wished << TimerChip::Face::hidden;
        // The wish list in turn outweighs the timer, so even a kit the timer names shows no chip.
        QTest::newRow("wish-list item the timer names: none")
            << runningOn(kOther) << wished << TimerChip::Face::hidden;
        QTest::newRow("kit without an id: none")
            << RunningTimerState {} << withoutId << TimerChip::Face::hidden;
    }
    void chipFollowsTheTimerAndTheKit()
    {
        QFETCH(RunningTimerState, state);
        QFETCH(Project, kit);
        QFETCH(TimerChip::Face, face);
        const TimerChip chip = TimerChip::of(state, kit);
        QCOMPARE(chip.face, face);
        // A chip of its own kit counts from the sitting's start, standing still while paused.
        if (face == TimerChip::Face::running || face == TimerChip::Face::paused)
            QCOMPARE(chip.countingFrom, countingFrom(state));
        // Exactly the paused chip has a moment to stand still at. The running, start and hidden
        // ones have none.
        QCOMPARE(chip.frozenAt.has_value(), face == TimerChip::Face::paused);
    }

    // Kit A runs, B's chip is gone; A paused, B offers a start and a click on it starts B.
    void chipClicksStartPauseAndResumeWithoutOpeningTheKit()
    {
        auto *view = screen_->show({ test::statusSection(ProjectStatusTypes::started,
                                       { test::tileKit(kKit, QStringLiteral("Ocean")),
                                           test::tileKit(kOther, QStringLiteral("Forest")) }) },
            true);
        QSignalSpy opened(view, &DesktopProjectSectionsView::kitClicked);
        // Asks for the chip's place at the moment of each click, because chips come, go and change
        // with the timer's state.
        const auto clickChip = [view](const QString &id) {
            const QRect chip = view->timerChipRect(id);
            QVERIFY2(!chip.isEmpty(), qPrintable(id));
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, chip.center());
        };
        // With an idle timer both started kits offer a chip.
        QVERIFY(!view->timerChipRect(kKit).isEmpty());
        QVERIFY(!view->timerChipRect(kOther).isEmpty());

        clickChip(kKit);
        // Starting takes effect within the click, so the state can be read at once. Pausing
        // further down finishes later and is waited for.
        QCOMPARE(projectIdOf(screen_->timer().state()), std::optional(kKit));
        QVERIFY(std::holds_alternative<RunningTimerRunning>(screen_->timer().state()));
        // While one kit runs, the other has nothing to click.
        QVERIFY(view->timerChipRect(kOther).isEmpty());
        hoverTooltipAt(view->viewport(), view->timerChipRect(kKit).center());
        QCOMPARE(QToolTip::text(), AppLocalizations::of().pauseTimer());

        // 600,000 ms, so the sitting is ten minutes long when it is paused.
        screen_->clock().advanceMs(10 * 60'000);
        clickChip(kKit);
        QTRY_VERIFY(std::holds_alternative<RunningTimerPaused>(screen_->timer().state()));
        // The pause brings the other kit's chip back, as in the table above.
        QVERIFY(!view->timerChipRect(kOther).isEmpty());
        hoverTooltipAt(view->viewport(), view->timerChipRect(kKit).center());
        QCOMPARE(QToolTip::text(), AppLocalizations::of().resumeTimer());
        // A start chip has no tooltip.
        hoverTooltipAt(view->viewport(), view->timerChipRect(kOther).center());
        // Qt hides a tooltip after a short delay, so this polls instead of checking once.
        QTRY_VERIFY(!QToolTip::isVisible());

        // Starting the second kit while the first is paused moves the timer over, and the first
        // kit then loses its chip.
        clickChip(kOther);
        QCOMPARE(projectIdOf(screen_->timer().state()), std::optional(kOther));
        QVERIFY(std::holds_alternative<RunningTimerRunning>(screen_->timer().state()));
        QVERIFY(view->timerChipRect(kKit).isEmpty());
        // Three clicks on chips so far, and none of them counted as a click on the card.
        QCOMPARE(opened.count(), 0);

        // The card outside its chip opens the kit.
        QTest::mouseClick(
            view->viewport(), Qt::LeftButton, {}, view->tileRect(kKit).topLeft() + QPoint(20, 20));
        QCOMPARE(opened.count(), 1);
        QCOMPARE(opened.at(0).at(0).value<Project>()->documentID, std::optional(kKit));
    }

    void runningChipCountsEveryTick()
    {
        auto *view = screen_->show({ test::statusSection(ProjectStatusTypes::started,
                                       { test::tileKit(kKit, QStringLiteral("Ocean")) }) },
            true);
        screen_->timer().startTimer(kKit);
        // Measured right after the start, while the stopwatch is at its shortest.
        const QRect before = view->timerChipRect(kKit);
        // Ten hours later the stopwatch has one more digit and the chip grows to the left.
        screen_->clock().advanceMs(10 * 3'600'000);
        // The tick is emitted by hand, just as the clock was moved by hand.
        Q_EMIT screen_->tiles->tick->ticked();
        const QRect after = view->timerChipRect(kKit);
        // The right edge is the fixed one, so a longer text can only push the left edge outwards.
        QCOMPARE(after.right(), before.right());
        QVERIFY(after.left() < before.left());
    }

    void picturesShowPlaceholderCoverLoadingAndError()
    {
        // One kit for each outcome: no address, a cover that loads, data that is no picture, and a
        // fetch that fails.
        QList<Project> kits {
            test::tileKit(QStringLiteral("none"), QStringLiteral("No cover")),
            test::tileKit(QStringLiteral("red"),
                QStringLiteral("Red"),
                ProjectStatusTypes::receivedNotStarted,
                test::kRedCover),
            test::tileKit(QStringLiteral("broken"),
                QStringLiteral("Broken"),
                ProjectStatusTypes::receivedNotStarted,
                test::kBrokenCover),
            test::tileKit(QStringLiteral("missing"),
                QStringLiteral("Missing"),
                ProjectStatusTypes::receivedNotStarted,
                test::kMissingCover),
        };
        // Created before the view is shown, so no early load is missed.
        QSignalSpy settled(screen_->tiles->covers.get(), &PhotoThumbnails::changed);
        auto *view = screen_->show(
            { test::statusSection(ProjectStatusTypes::started, kits) }, true, { 1200, 600 });
        // Three kits have an address, and a failed load signals just like a good one, so the third
        // signal means that all have settled.
        QTRY_VERIFY(settled.count() >= 3);
        QTest::qWait(20); // the repaints the loads asked for
        const QImage shot = view->viewport()->grab().toImage();
        // The picture is the tile without its text block at the bottom, drawn in by 4 on each
        // side. A tile of 200 by 260 with a block of 80 would leave 192 by 172.
        const auto picture = [view](const QString &id) {
            const QRect tile = view->tileRect(id);
            return QRect(tile.left() + 4,
                tile.top() + 4,
                tile.width() - 8,
                tile.height() - int(DesktopProjectTiles::kTextBlockHeight) - 8);
        };
        const QRect none = picture(QStringLiteral("none"));
        // An empty area would make the share 0 / 0, and the checks on it would say nothing about
        // the drawing.
        QVERIFY(!none.isEmpty());
        // The cover fills its picture; the others draw an icon on a plain box.
        QVERIFY(near(shot.pixelColor(picture(QStringLiteral("red")).center()), test::kCoverRed));
        // A cover of one colour should be nearly uniform, with a little allowance for pixels at
        // the edge. The icons on the other pictures must push the share above 1 percent.
        QVERIFY(nonUniformShare(shot, picture(QStringLiteral("red"))) < 0.05);
        QVERIFY(nonUniformShare(shot, none) > 0.01);
        const QRect broken = picture(QStringLiteral("broken"));
        const QRect missing = picture(QStringLiteral("missing"));
        QVERIFY(nonUniformShare(shot, broken) > 0.01);
        // A picture that is no picture and one that could not be fetched show the same error
        // mark, which is not the placeholder.
        QCOMPARE(shot.copy(broken), shot.copy(missing));
        QVERIFY(shot.copy(broken) != shot.copy(none));
    }

    void loadingCoverIsAPlainBox()
    {
        // A loader that never finishes keeps the cover loading.
        screen_->tiles->covers
            = std::make_unique<PhotoThumbnails>([](QString) -> QCoro::Task<QString> {
                  // An hour outlasts the test by far. The loader has to be in place before show(),
                  // since the view asks for the cover once it is shown.
                  co_await QCoro::sleepFor(std::chrono::hours(1));
                  co_return QString();
              });
        auto *view = screen_->show({ test::statusSection(ProjectStatusTypes::started,
                                       { test::tileKit(kKit,
                                           QStringLiteral("Ocean"),
                                           ProjectStatusTypes::receivedNotStarted,
                                           test::kRedCover) }) },
            true);
        // Grabbed without waiting, as the loading state is the one wanted.
        const QImage shot = view->viewport()->grab().toImage();
        const QRect tile = view->tileRect(kKit);
        const QRect picture(tile.left() + 4,
            tile.top() + 4,
            tile.width() - 8,
            tile.height() - int(DesktopProjectTiles::kTextBlockHeight) - 8);
        // Exactly 0 means that every pixel equals the first one: no placeholder icon and no error
        // mark while the cover loads.
        QCOMPARE(nonUniformShare(shot, picture), 0.0);
    }

    void matchedCardHasAPrimaryBorderAndRowATint()
    {
        // Kits that are not started show no chip while the timer is idle, so the two tiles differ
        // only in name and in being matched.
        const Project kit
            = test::tileKit(kKit, QStringLiteral("Ocean"), ProjectStatusTypes::receivedNotStarted);
        auto *view = screen_->show({ test::statusSection(ProjectStatusTypes::receivedNotStarted,
                                       { kit,
                                           test::tileKit(kOther,
                                               QStringLiteral("Forest"),
                                               ProjectStatusTypes::receivedNotStarted) }) },
            true);
        const QColor primary = AppTheme::of().desktop().scheme.primary;
        // One pixel in from the left edge at half height: on the border, and away from the
        // corners.
        const auto leftEdge = [view](const QString &id) {
            const QRect tile = view->tileRect(id);
            return view->viewport()->grab().toImage().pixelColor(
                tile.left() + 1, tile.center().y());
        };
        // Checked before the match as well, so that the check after it proves a change.
        QVERIFY(!near(leftEdge(kKit), primary));
        view->setMatchedIds({ kKit });
        QVERIFY(near(leftEdge(kKit), primary));
        QVERIFY(!near(leftEdge(kOther), primary));

        // The match is not set again, so it has to survive the change of layout.
        view->setGridView(false);
        const auto rowBackground = [view](const QString &id) {
            const QRect row = view->tileRect(id);
            return view->viewport()->grab().toImage().pixelColor(row.left() + 4, row.top() + 4);
        };
        // The tint is compared with the other row and not with a fixed colour. Once the matches
        // are cleared, both rows must be equal again to the last bit.
        QVERIFY(rowBackground(kKit) != rowBackground(kOther));
        view->setMatchedIds({});
        QCOMPARE(rowBackground(kKit), rowBackground(kOther));
    }

    // The card shows marks and the row chips for the kit's tags that exist, in the order of the
    // person's list: Gift (blue) before Sea (green), an unknown id and Winter (red) not at all.
    void tagsFollowThePersonsOrderAndSkipUnknownIds()
    {
        test::TagsTestAccount account;
        // Gift keeps the colour that testTag() gives it, which the checks below look for as blue.
        // The other two get their own.
        Tag gift = test::testTag(QStringLiteral("t1"), QStringLiteral("Gift"), 1);
        Tag winter = test::testTag(QStringLiteral("t2"), QStringLiteral("Winter"), 2);
        winter.color = TagColor::red;
        Tag sea = test::testTag(QStringLiteral("t3"), QStringLiteral("Sea"), 3);
        sea.color = TagColor::green;
        account.storeTags({ gift, winter, sea });
        QVERIFY(account.open());
        test::FeatureFlagsFixture features(QStringList { FeatureFlags::tags });
        QVERIFY(features.isReady());
        screen_->tiles->tags
            = std::make_unique<PersonTagsScope>(&account.tags(), &features.flags());
        // Makes sure that the tags arrived. Without them the checks for a missing colour would
        // pass for the wrong reason.
        QCOMPARE(screen_->tiles->tags->tags().size(), 3);

        Project kit
            = test::tileKit(kKit, QStringLiteral("Ocean"), ProjectStatusTypes::receivedNotStarted);
        // Deliberately out of order, Sea before Gift with an unknown id between them, so drawing
        // them as listed would fail.
        kit.edit().tags = { QStringLiteral("t3"), QStringLiteral("gone"), QStringLiteral("t1") };
        auto *view = screen_->show(
            { test::statusSection(ProjectStatusTypes::receivedNotStarted, { kit }) }, true);
        // The first column of each tone in the part of `area` the tags are drawn in.
        const auto firstColumnOf = [view](QRect area, const QColor &tone) {
            // Goes column by column from the left, so the first hit is the leftmost pixel of that
            // tone, and -1 means there is none. Only exact matches count, which leaves out the
            // blended pixels at the edges of a shape.
            const QImage shot = view->viewport()->grab().toImage();
            for (int x = area.left(); x <= area.right(); ++x)
                for (int y = area.top(); y <= area.bottom(); ++y)
                    if (shot.pixelColor(x, y) == tone)
                        return x;
            return -1;
        };
        const QColor blue(0x0A, 0x49, 0x9E);
        const QColor green(0x09, 0x78, 0x09);
        const QColor red(0xB1, 0x27, 0x04);
        const QRect card = view->tileRect(kKit);
        // Limits the search to the text block, so colours in the picture above it cannot be taken
        // for a mark.
        const QRect textBlock(card.left(),
            card.bottom() - int(DesktopProjectTiles::kTextBlockHeight),
            card.width(),
            int(DesktopProjectTiles::kTextBlockHeight));
        const int cardBlue = firstColumnOf(textBlock, blue);
        const int cardGreen = firstColumnOf(textBlock, green);
        // Blue must be found, and green must lie to its right. That also proves green was found,
        // since a missing tone gives -1.
        QVERIFY(cardBlue >= 0 && cardGreen > cardBlue);
        QCOMPARE(firstColumnOf(textBlock, red), -1);

        // The row's chips are filled with the tags' background tones, in the same order.
        view->setGridView(false);
        const QRect row = view->tileRect(kKit);
        // In a row these paler tones are searched for across its whole width.
        const int rowBlue = firstColumnOf(row, QColor(0xD4, 0xED, 0xFF));
        const int rowGreen = firstColumnOf(row, QColor(0xD9, 0xF1, 0xE9));
        QVERIFY(rowBlue >= 0 && rowGreen > rowBlue);
        QCOMPARE(firstColumnOf(row, QColor(0xFB, 0xE3, 0xDE)), -1);

        // The tags scope points into the account and the flags, which are local and end with this
        // function, while the screen lives until cleanup(). The view goes first because it uses
        // the scope, then the scope itself.
        delete screen_->view.data();
        screen_->tiles->tags.reset();
    }

private:
    std::unique_ptr<test::ProjectTilesScreen> screen_;
};

MOSALO_TEST(DesktopProjectTilesTest)
#include "desktop_project_tiles_test.moc"
