// The sections view: its grid and list layouts, what a change repaints, the header that sticks
// to the top, the keyboard and the mouse, input it must survive, and its pictures.
#include "desktop/library/desktop_project_grid.h"
#include "desktop/library/desktop_project_sections_view.h"
#include "desktop/library/project_sections_model.h"
#include "desktop/library/project_tiles_screen.h"
#include "pages/tags/tags_test_account.h"
#include "repos/tags/power_sync_tags_repository.h"
#include "services/feature_flags.h"
#include "support/feature_flags_fixture.h"
#include "support/screenshots.h"
#include "support/test_registry.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>

using namespace mosalo;
using namespace std::chrono_literals;

namespace {

// Feeds sections of kits to a real sections view and checks what comes out. Tests call show() on
// the shared screen with sections, a layout flag and sometimes a size, then read positions back
// with tileRect(), send keys and clicks, record paints or compare grabbed pictures. Positions are
// in viewport coordinates, so they move with the scroll bar and can be clicked directly. The
// screen also holds the clock, timer, tick and cover loader, which tests move by hand so that
// nothing depends on real time passing. The last part builds a fuller library with its own
// services and saves pictures of it.
const QString kSectionKit = QStringLiteral("kit");

// Ids are the prefix plus an index from 0, so "s" with 5 gives s0 to s4, and the tests look tiles
// up by those ids. Sections shown together need different prefixes, because the view shows an id
// once only.
QList<Project> numberedKits(const QString &prefix, int count, ProjectStatusTypes status)
{
    QList<Project> kits;
    for (int i = 0; i < count; ++i)
        kits << test::tileKit(
            prefix + QString::number(i), QStringLiteral("%1 kit %2").arg(prefix).arg(i), status);
    return kits;
}

// The share of pixels that differ clearly between two pictures of one size.
double differingShare(const QImage &a, const QImage &b)
{
    // Pictures of different sizes count as wholly different, which fails every "looks the same"
    // check below instead of reading pixels outside the smaller one.
    if (a.size() != b.size())
        return 1.0;
    int differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y);
            const QColor q = b.pixelColor(x, y);
            // One channel off by more than 30 of 255 is enough: 100 against 131 counts, 100
            // against 130 does not. Small differences in smoothed text edges therefore stay out of
            // the share.
            if (std::abs(p.red() - q.red()) > 30 || std::abs(p.green() - q.green()) > 30
                || std::abs(p.blue() - q.blue()) > 30)
                ++differing;
        }
    }
    // The conversion comes before the division, since dividing two ints would give 0 for anything
    // short of a full difference. Two empty pictures give 0.0 / 0, which is not a number, and both
    // the < and the > checks then fail.
    return double(differing) / (a.width() * a.height());
}

// The signal's first argument is the clicked kit. A kit without an id reads as an empty string.
// The emission must exist, so callers compare count() first.
QString openedId(const QSignalSpy &spy, int at = 0)
{
    return spy.at(at).at(0).value<Project>()->documentID.value_or(QString());
}

} // namespace

class DesktopProjectSectionsViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each test function and before each row of a data-driven one, so a
    // running timer or an advanced clock never carries over into the next row.
    void init() { screen_ = std::make_unique<test::ProjectTilesScreen>(); }
    void cleanup() { screen_.reset(); }

    void laysOutSectionsAsGridAndList()
    {
        // Five kits in four columns force a second line, which the checks on the fifth kit and on
        // the next section need.
        const Sections sections {
            test::statusSection(
                ProjectStatusTypes::started, numberedKits("s", 5, ProjectStatusTypes::started)),
            test::statusSection(ProjectStatusTypes::completedKept,
                numberedKits("f", 1, ProjectStatusTypes::completedKept)),
        };
        auto *view = screen_->show(sections, true, { 900, 1000 });
        // The grid is worked out from the viewport's width and not from 900, because a frame or a
        // scroll bar may take part of the view's width.
        const DesktopProjectGrid grid = DesktopProjectGrid::forWidth(view->viewport()->width());
        QCOMPARE(grid.columns, 4);
        const QRect first = view->tileRect("s0");
        // The header's height is not exposed, so it is derived: the first tile starts 18 below the
        // header.
        const int header = first.top() - 18;
        QVERIFY(header > 20);
        QCOMPARE(first.left(), 20);
        // The grid's tile size may be fractional while tileRect() is in whole pixels, rounded
        // down.
        QCOMPARE(first.size(),
            QSize(int(std::floor(grid.tile.width())), int(std::floor(grid.tile.height()))));
        // The second column starts after the left margin of 20, one tile and the gap of 18. One
        // pixel of slack covers the rounding of a fractional width.
        QVERIFY(std::abs(view->tileRect("s1").left() - (20 + grid.tile.width() + 18)) <= 1);
        // The fifth kit starts the second line, and the next section follows 26 below it.
        const QRect fifth = view->tileRect("s4");
        QCOMPARE(fifth.left(), 20);
        QVERIFY(std::abs(fifth.top() - (first.top() + grid.tile.height() + 18)) <= 1);
        const QRect next = view->tileRect("f0");
        // QRect::bottom() is the last row inside the tile, so + 1 gives the first row below it.
        // Then come the 26 between sections, the second header and the 18 under it.
        QVERIFY(std::abs(next.top() - (fifth.bottom() + 1 + 26 + header + 18)) <= 1);

        view->setGridView(false);
        QVERIFY(!view->isGridView());
        const QRect row = view->tileRect("s0");
        // Rows span the whole width, are 60 high and begin right under the header, without the
        // grid's margin or the 18 gap.
        QCOMPARE(row, QRect(0, header, view->viewport()->width(), 60));
        QCOMPARE(view->tileRect("s4").top(), header + 4 * 60);
        // The second section follows the five rows with no space between: one header, 300 of rows,
        // then its own header.
        QCOMPARE(view->tileRect("f0").top(), header + 5 * 60 + header);
        // An unknown id gives an empty rectangle, so callers can ask about a kit that is not
        // shown.
        QVERIFY(view->tileRect("nobody").isEmpty());
    }

    // Every change that concerns one kit repaints that kit's tile and nothing else.
    void repaintsOnlyTheTileThatChanged_data()
    {
        // The first column picks the branch taken in the test, the second names the one kit whose
        // tile may repaint. An empty name means that nothing may repaint at all.
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("repainted");
        QTest::newRow("a kit renamed") << "rename"
                                       << "s3";
        QTest::newRow("the same kits in new sections") << "republish"
                                                       << "";
        QTest::newRow("a kit matched by the check") << "match"
                                                    << "s3";
        QTest::newRow("the tick while the timer runs") << "tick" << kSectionKit;
        // s5 is the only kit given the red cover, so a signal about that address concerns its tile
        // alone.
        QTest::newRow("a cover that loaded") << "cover"
                                             << "s5";
    }
    void repaintsOnlyTheTileThatChanged()
    {
        QFETCH(QString, change);
        QFETCH(QString, repainted);
        QList<Project> kits = numberedKits("s", 8, ProjectStatusTypes::started);
        kits[5].edit().imageUrl = test::kRedCover;
        // Prepending moves every numbered kit one place on: s3 is now at index 4, and s5, which
        // got its cover before this, at index 6.
        kits.prepend(test::tileKit(kSectionKit, QStringLiteral("Ocean")));
        // Each call wraps the kits in a new section object, so republishing the same list hands
        // the view new sections with unchanged content.
        const auto sectionsOf = [](QList<Project> list) {
            return Sections { test::statusSection(ProjectStatusTypes::started, std::move(list)) };
        };
        for (const bool grid : { true, false }) {
            // The spy exists before the view is shown, so a cover that loads early is still
            // counted.
            QSignalSpy coverLoaded(screen_->tiles->covers.get(), &PhotoThumbnails::changed);
            auto *view = screen_->show(sectionsOf(kits), grid);
            // The timer starts before the recorder exists. Otherwise the repaint caused by the
            // start would be taken for one caused by the tick.
            if (change == "tick")
                screen_->timer().startTimer(kSectionKit);
            QTRY_VERIFY(!coverLoaded.isEmpty());
            QTest::qWait(50); // the paints the load and the start asked for
            // Recording begins only after the first paints have settled, so whatever it collects
            // comes from the change made below.
            test::PaintRecorder recorder(view->viewport());
            if (change == "rename") {
                QList<Project> next = kits;
                // Index 4 is s3, because of the kit put in front.
                next[4].edit().projectName = QStringLiteral("Renamed");
                view->setSections(sectionsOf(next));
            } else if (change == "republish") {
                view->setSections(sectionsOf(kits));
            } else if (change == "match") {
                view->setMatchedIds({ QStringLiteral("s3") });
            } else if (change == "tick") {
                // The clock moves first and the tick follows, so the stopwatch has a new second to
                // show when the tick arrives.
                screen_->clock().advanceMs(1000);
                Q_EMIT screen_->tiles->tick->ticked();
            } else if (change == "cover") {
                Q_EMIT screen_->tiles->covers->changed(test::kRedCover);
            }
            // Repaints are delivered through the event loop, so it must run for a moment. For the
            // row that expects nothing, this wait is what gives a late repaint the chance to show
            // up.
            QTest::qWait(30);
            if (repainted.isEmpty()) {
                QVERIFY2(recorder.painted.isEmpty(), grid ? "grid" : "list");
            } else {
                QVERIFY2(!recorder.painted.isEmpty(), grid ? "grid" : "list");
                // The box around all recorded paints must fit in the tile with 3 pixels to spare
                // on each side, so a second tile repainted elsewhere fails the check.
                const QRect allowed = view->tileRect(repainted).adjusted(-3, -3, 3, 3);
                QVERIFY2(allowed.contains(recorder.painted.boundingRect()), grid ? "grid" : "list");
            }
        }
    }

    void headerSticksToTheTopWhileItsSectionScrolls()
    {
        const Sections sections {
            test::statusSection(
                ProjectStatusTypes::started, numberedKits("s", 12, ProjectStatusTypes::started)),
            test::statusSection(ProjectStatusTypes::completedKept,
                numberedKits("f", 12, ProjectStatusTypes::completedKept)),
        };
        auto *view = screen_->show(sections, true);
        QSignalSpy opened(view, &DesktopProjectSectionsView::kitClicked);
        const int header = view->tileRect("s0").top() - 18;
        QScrollBar *bar = view->verticalScrollBar();
        // Renders only the header-high strip at the top of the viewport, so the comparisons below
        // see whichever header is drawn there.
        const auto topStrip = [view, header] {
            return view->viewport()->grab(QRect(0, 0, view->viewport()->width(), header)).toImage();
        };

        bar->setValue(header + 60);
        const QImage firstStuck = topStrip();
        // The kit under the stuck header cannot be clicked through it, and is clicked below it.
        const QRect under = view->tileRect("s0");
        // In the content s0 starts at header + 18, so after scrolling by header + 60 its top is at
        // -42. It must also reach below the header, or the two clicks that follow would not both
        // be over it.
        QVERIFY(under.top() < 0 && under.bottom() > header);
        QTest::mouseClick(
            view->viewport(), Qt::LeftButton, {}, QPoint(under.center().x(), header / 2));
        QCOMPARE(opened.count(), 0);
        QTest::mouseClick(
            view->viewport(), Qt::LeftButton, {}, QPoint(under.center().x(), header + 5));
        QCOMPARE(opened.count(), 1);
        QCOMPARE(openedId(opened), QStringLiteral("s0"));

        // The second section's header at its place at the top, then stuck there.
        bar->setValue(bar->value() + view->tileRect("f0").top() - 18 - header);
        // Scrolling by the distance to f0 less 18 and the header puts the second header exactly at
        // 0. This also proves that the content was long enough: a scroll bar stopped at its
        // maximum would leave f0 lower.
        QCOMPARE(view->tileRect("f0").top(), header + 18);
        const QImage secondInPlace = topStrip();
        // Another 60 takes the header's own place out of sight, so from here on the strip shows
        // the stuck one.
        bar->setValue(bar->value() + 60);
        const QImage secondStuck = topStrip();
        // The stuck header must look the same as in its place and differ from the first section's.
        // The second check keeps two blank strips from passing.
        QVERIFY(differingShare(secondStuck, secondInPlace) < 0.01);
        QVERIFY(differingShare(secondStuck, firstStuck) > 0.01);

        // Halfway in, the arriving header pushes the stuck one up: the first header's lower
        // half above the second header's upper half.
        const int half = header / 2;
        // Taking back the 60 and half a header leaves the second header's top at half. With a
        // header of 40, rows 0 to 19 of the strip show rows 20 to 39 of the first header, and rows
        // 20 to 39 show rows 0 to 19 of the second.
        bar->setValue(bar->value() - 60 - half);
        const QImage pushed = topStrip();
        const int width = pushed.width();
        QVERIFY(differingShare(
                    pushed.copy(0, 0, width, half), firstStuck.copy(0, header - half, width, half))
            < 0.01);
        // header - half takes the odd row when the header's height is odd, so the two parts
        // together cover the whole strip.
        QVERIFY(differingShare(pushed.copy(0, half, width, header - half),
                    secondInPlace.copy(0, 0, width, header - half))
            < 0.01);
    }

    void arrowKeysMoveTheCurrentKitAndReturnOpensIt()
    {
        const Sections sections {
            test::statusSection(
                ProjectStatusTypes::started, numberedKits("s", 6, ProjectStatusTypes::started)),
            test::statusSection(ProjectStatusTypes::completedKept,
                numberedKits("f", 3, ProjectStatusTypes::completedKept)),
        };
        auto *view = screen_->show(sections, true, { 900, 500 });
        // The path checked below holds for four columns only: s0 to s3, then s4 and s5, then f0 to
        // f2 under the next header.
        QCOMPARE(DesktopProjectGrid::forWidth(view->viewport()->width()).columns, 4);
        QSignalSpy opened(view, &DesktopProjectSectionsView::kitClicked);
        view->setFocus();
        QVERIFY(view->hasFocus());
        QStringList visited;
        // Traced on that layout: right picks s0, right goes to s1, down to s5 under it, down to f1
        // in the next section, up back to s5 and left to s4.
        for (const Qt::Key key : { Qt::Key_Right,
                 Qt::Key_Right,
                 Qt::Key_Down,
                 Qt::Key_Down,
                 Qt::Key_Up,
                 Qt::Key_Left }) {
            QTest::keyClick(view, key);
            visited << view->currentKitId();
        }
        // The first key picks the first kit; down goes to the nearest kit of the next line, also
        // across a section's header.
        QCOMPARE(visited.join(','), QStringLiteral("s0,s1,s5,f1,s5,s4"));
        const QRect current = view->tileRect("s4");
        // The whole tile must be in sight after the moves, in a view only 500 high.
        QVERIFY(view->viewport()->rect().contains(current));
        QTest::keyClick(view, Qt::Key_Return);
        QCOMPARE(opened.count(), 1);
        QCOMPARE(openedId(opened), QStringLiteral("s4"));

        // In the list, down goes row by row and keeps the current row in sight below the header.
        auto *list = screen_->show({ test::statusSection(ProjectStatusTypes::started,
                                       numberedKits("r", 40, ProjectStatusTypes::started)) },
            false,
            { 600, 400 });
        QSignalSpy listOpened(list, &DesktopProjectSectionsView::kitClicked);
        // In the list the first row touches the header, so its top is the header's height.
        const int listHeader = list->tileRect("r0").top();
        list->setFocus();
        // The first press only picks r0, so 25 presses end on r24. That row ends 1500 below the
        // header in a view 400 high, so the list has to scroll.
        for (int i = 0; i < 25; ++i)
            QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->currentKitId(), QStringLiteral("r24"));
        const QRect row = list->tileRect("r24");
        // Being inside the viewport is not enough, since the stuck header covers its top strip.
        QVERIFY(row.top() >= listHeader);
        QVERIFY(list->viewport()->rect().contains(row));
        // One key up and then Space: getting r23 proves that Up moved the current row and that
        // Space opens like Return.
        QTest::keyClick(list, Qt::Key_Up);
        QTest::keyClick(list, Qt::Key_Space);
        QCOMPARE(listOpened.count(), 1);
        QCOMPARE(openedId(listOpened), QStringLiteral("r23"));
    }

    void clickOpensOnlyTheKitPressedAndReleasedOn()
    {
        auto *view = screen_->show({ test::statusSection(ProjectStatusTypes::started,
                                       numberedKits("s", 3, ProjectStatusTypes::started)) },
            false);
        QSignalSpy opened(view, &DesktopProjectSectionsView::kitClicked);
        // The press and the release land on different rows, which must open neither.
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, view->tileRect("s0").center());
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, view->tileRect("s1").center());
        QCOMPARE(opened.count(), 0);
        // The header is no kit.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(100, 5));
        QCOMPARE(opened.count(), 0);
        // Only the left button opens a kit. The count stays at 0 through all three attempts, so
        // the 1 below belongs to the last click alone.
        QTest::mouseClick(view->viewport(), Qt::RightButton, {}, view->tileRect("s1").center());
        QCOMPARE(opened.count(), 0);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->tileRect("s2").center());
        QCOMPARE(opened.count(), 1);
        QCOMPARE(openedId(opened), QStringLiteral("s2"));
        // A click also makes its kit the current one.
        QCOMPARE(view->currentKitId(), QStringLiteral("s2"));
    }

    void survivesBadKitsAndSizes_data()
    {
        QTest::addColumn<QSize>("size");
        // The sizes go to extremes: no width to divide into columns, a width of 30 that barely
        // exceeds the left margin of 20, and a width that holds a great many columns.
        QTest::newRow("no room") << QSize(0, 0);
        QTest::newRow("one pixel") << QSize(1, 1);
        QTest::newRow("a sliver") << QSize(30, 2000);
        QTest::newRow("very wide") << QSize(20000, 300);
        QTest::newRow("ordinary") << QSize(900, 600);
    }
    // Most of this test passes by not crashing or hanging. The explicit checks cover the model's
    // row count and the missing timer chips.
    void survivesBadKitsAndSizes()
    {
        QFETCH(QSize, size);
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        Project nameless = test::tileKit(QStringLiteral("nameless"), QString());
        nameless.edit().projectName.reset();
        // Converting NaN, infinity or a number as large as 1e18 to int is undefined in C++, so
        // texts and layouts built from such values have to cope with them first.
        nameless.edit().numberOfColors = nan;
        // Ten thousand wide letters without a space leave no place to break the line.
        Project huge = test::tileKit(QStringLiteral("huge"), QString(10000, QLatin1Char('W')));
        huge.edit().dimensions = PictureDimensions { inf, 1e300, SizeMeasureUnit::cm };
        huge.edit().numberOfColors = 1e18;
        // One tag id that nobody has and one empty id.
        huge.edit().tags = { QStringLiteral("no-such-tag"), QString() };
        huge.edit().workLogRecords = { WorkLogRecord {} };
        Project noId = test::tileKit(QString(), QStringLiteral("No id"));
        noId.edit().documentID.reset();
        // Two kits without an id take a single place in the model.
        Project noIdEither = noId;
        QList<Project> covers;
        int n = 0;
        // These seven become cover0 to cover6. They run from empty and blank text through
        // malformed addresses to one with a null character inside, which QStringLiteral keeps
        // because it takes the length from the literal.
        for (const QString &address : { QString(),
                 QStringLiteral("   "),
                 QStringLiteral("not an address"),
                 QStringLiteral("file:///etc/passwd"),
                 QStringLiteral("http://"),
                 test::kMissingCover,
                 QStringLiteral("https://photos.test/\u0000\uFFFF") })
            covers << test::tileKit(QStringLiteral("cover%1").arg(n++),
                QStringLiteral("Cover"),
                ProjectStatusTypes::started,
                address);
        const Project wished = [] {
            Project kit = test::tileKit(QStringLiteral("wished"), QStringLiteral("Wish"));
            kit.edit().isWishList = true;
            return kit;
        }();
        // A null section, two sections without a status, title or kits, and a last one that lists
        // the huge kit again.
        const Sections sections {
            test::statusSection(
                ProjectStatusTypes::started, { nameless, huge, noId, noIdEither, wished }),
            nullptr,
            std::make_shared<const SectionWithProjects>(
                SectionWithProjects { std::nullopt, std::nullopt, {} }),
            std::make_shared<const SectionWithProjects>(
                SectionWithProjects { std::nullopt, std::nullopt, {} }),
            std::make_shared<const SectionWithProjects>(SectionWithProjects {
                std::nullopt, QStringLiteral("Covers"), covers + QList<Project> { huge } }),
        };
        for (const bool grid : { true, false }) {
            auto *view = screen_->show(sections, grid, size);
            // The null section is left out and a kit listed twice shows once: four headers (two
            // untitled sections are two), the first section's four distinct kits, the seven covers.
            QCOMPARE(view->model().rowCount(), 4 + 4 + 7);
            // grab() paints at once, so the drawing code runs at the top and then at the end of
            // the scroll range, even where the size leaves nothing to see.
            view->viewport()->grab();
            view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
            view->viewport()->grab();
            view->setFocus();
            for (const Qt::Key key : { Qt::Key_Down, Qt::Key_Right, Qt::Key_Down, Qt::Key_Return })
                QTest::keyClick(view, key);
            // A viewport with no room or a single pixel has no sensible middle to click.
            if (size.width() > 1 && size.height() > 1)
                QTest::mouseClick(
                    view->viewport(), Qt::LeftButton, {}, view->viewport()->rect().center());
            // An empty id among the matches meets a kit that has no id.
            view->setMatchedIds({ QString(), QStringLiteral("huge") });
            // Neither a kit without an id nor a wish-list kit offers a timer, in either layout.
            QVERIFY(view->timerChipRect(QString()).isEmpty());
            QVERIFY(view->timerChipRect(QStringLiteral("wished")).isEmpty());
        }
        // Going from full to empty must leave no rows, not even headers, and the empty view must
        // still paint.
        view()->setSections({});
        QCOMPARE(view()->model().rowCount(), 0);
        view()->viewport()->grab();
    }

private:
    // The view that the screen holds at the moment, for use after show().
    DesktopProjectSectionsView *view() const { return screen_->view; }

    std::unique_ptr<test::ProjectTilesScreen> screen_;
};

MOSALO_TEST(DesktopProjectSectionsViewTest)

namespace {

// Two sections of kits with covers, measures, logged time and a timer running on one.
void showLibrary(test::ScreenshotScene &scene, bool grid, const QString &shot)
{
    test::TileServices tiles;
    // The person's tags, switched on.
    test::TagsTestAccount tagsAccount;
    const QList<std::pair<QString, TagColor>> tagLooks { { QStringLiteral("Gift"), TagColor::blue },
        { QStringLiteral("Winter"), TagColor::red },
        { QStringLiteral("Sea"), TagColor::green },
        { QStringLiteral("Big"), TagColor::purple } };
    QList<Tag> personTags;
    // The ids run from t0 to t3, and the kits below refer to their tags by them.
    for (int i = 0; i < tagLooks.size(); ++i) {
        Tag tag = test::testTag(QStringLiteral("t%1").arg(i), tagLooks[i].first, i);
        tag.color = tagLooks[i].second;
        personTags << tag;
    }
    tagsAccount.storeTags(personTags);
    // Declared outside the block because the tags scope is given a pointer to these flags and goes
    // on being used after the block ends.
    std::unique_ptr<test::FeatureFlagsFixture> features;
    // If the account does not open or the flags are not ready, no tags scope is set here and the
    // pictures are still taken.
    if (tagsAccount.open()) {
        features = std::make_unique<test::FeatureFlagsFixture>(QStringList { FeatureFlags::tags });
        if (features->isReady())
            tiles.tags = std::make_unique<PersonTagsScope>(&tagsAccount.tags(), &features->flags());
    }
    QList<Project> started;
    const QStringList names { QStringLiteral("Ocean at dawn"),
        QStringLiteral("Forest path"),
        QStringLiteral("Lighthouse at dusk over the northern sea"),
        QStringLiteral("Poppies") };
    for (int i = 0; i < names.size(); ++i) {
        // The first kit gets the id that the timer is started on below. Kits 0 and 2 have a cover,
        // 1 and 3 show none.
        Project kit = test::tileKit(i == 0 ? kSectionKit : QStringLiteral("s%1").arg(i),
            names[i],
            ProjectStatusTypes::started,
            i % 2 == 0 ? std::optional(test::kRedCover) : std::nullopt);
        kit.edit().dimensions
            = PictureDimensions { 40.0 + i * 10, 50.0 + i * 10, SizeMeasureUnit::cm };
        kit.edit().numberOfColors = 30 + i * 6;
        kit.edit().drillType = i % 2 == 0 ? DrillType::Round : DrillType::Square;
        // Two tags, none, all four and none, so the pictures show tiles with few, many and no
        // tags.
        kit.edit().tags = i == 0 ? QStringList { QStringLiteral("t0"), QStringLiteral("t2") }
            : i == 2             ? QStringList { QStringLiteral("t0"),
                  QStringLiteral("t1"),
                  QStringLiteral("t2"),
                  QStringLiteral("t3") }
                                 : QStringList {};
        // One finished sitting from 8:00 to 9:25 gives this kit 1 hour 25 minutes of logged time.
        if (i == 1)
            kit.edit().workLogRecords = { WorkLogRecord {
                QStringLiteral("w1"), test::timerDay(8, 0), test::timerDay(9, 25), std::nullopt } };
        started << kit;
    }
    QList<Project> finished;
    for (int i = 0; i < 3; ++i)
        finished << test::tileKit(QStringLiteral("f%1").arg(i),
            QStringLiteral("Finished %1").arg(i + 1),
            ProjectStatusTypes::completedKept,
            i == 1 ? std::optional(test::kMissingCover) : std::nullopt);
    // Declared after the services it uses, so it is destroyed before them. As a local object it
    // also leaves its parent window before that could delete it.
    DesktopProjectSectionsView view(tiles.services(), scene.screen().window());
    view.setGeometry(0, 0, 1100, 700);
    view.setGridView(grid);
    view.setSections({ test::statusSection(ProjectStatusTypes::started, started),
        test::statusSection(ProjectStatusTypes::completedKept, finished) });
    view.setMatchedIds({ QStringLiteral("s3") });
    view.show();
    tiles.timer->startTimer(kSectionKit);
    // The timer is started first and the clock set afterwards, so time has passed on the stopwatch
    // when the tick asks for a redraw.
    tiles.account->clock->set(test::timerDay(11, 4, 7));
    Q_EMIT tiles.tick->ticked();
    QSignalSpy covers(tiles.covers.get(), &PhotoThumbnails::changed);
    // Two covers are in use, the red one shared by two kits and the missing one, and a failed load
    // signals as well. After two seconds the picture is saved anyway, with a warning.
    if (!QTest::qWaitFor([&covers] { return covers.count() >= 2; }, 2000))
        qWarning("The covers did not load");
    scene.save(&view, shot);
    if (grid) {
        // Paused: the started kits offer a start.
        test::awaitTask(tiles.timer->pauseTimer());
        // The suffix keeps this picture from replacing the one with the running timer.
        scene.save(&view, shot + QStringLiteral("_paused"));
    }
    tiles.timer->close();
}

} // namespace

MOSALO_SCREENSHOT_SCENE(ProjectSectionsGrid, [](test::ScreenshotScene &scene) {
    showLibrary(scene, true, QStringLiteral("project_sections_grid"));
})
MOSALO_SCREENSHOT_SCENE(ProjectSectionsList, [](test::ScreenshotScene &scene) {
    showLibrary(scene, false, QStringLiteral("project_sections_list"));
})

#include "desktop_project_sections_view_test.moc"
