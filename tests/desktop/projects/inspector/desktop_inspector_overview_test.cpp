// The inspector's overview tab over a signed-in account's repository: the key figures, the
// details rows and their conditions, the shop link (and what never reaches the system's URL
// handler), the timeline, the sessions chart with the running timer, the palette and the
// session actions' placement.
#include "desktop/projects/desktop_kit_tag_chips.h"
#include "desktop/projects/inspector/desktop_inspector_cards.h"
#include "desktop/projects/inspector/desktop_inspector_overview.h"
#include "desktop/projects/library_test_account.h"
#include "desktop/tags/tags_popover.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "pages/tags/person_tags_scope.h"
#include "repos/account_preferences.h"
#include "services/color_codes_service.h"
#include "services/image_uploads_service.h"
#include "support/screen_fixture.h"
#include "support/screenshots.h"
#include "support/test_registry.h"
#include "utils/clock.h"
#include "utils/locator.h"
#include "widgets/elapsed_time.h"
#include "widgets/snack_bar.h"

#include <QLayout>
#include <QPointer>
#include <QTest>

using namespace mosalo;
using namespace mosalo::inspector_cards;
using namespace std::chrono_literals;

namespace {

// The document ID that kitNamed() and stored() default to and that the timer tests start a sitting
// on, so the kit shown, the kit in the repository and the running sitting all refer to the same
// project.
const QString kKit = QStringLiteral("kit");

// A moment in March 2026 in local time, so `day` has to lie within 1 to 31; anything else gives an
// invalid date.
QDateTime at(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute));
}

// Later than the sessions from sessionsOnDays(9), which end on March 9, so a sitting started at
// this time is the newest one and belongs at the right end of the chart.
const QDateTime kNow = at(20, 10);

Project kitNamed(const QString &id = kKit)
{
    Project kit = Project::createEmptyProject(ProjectStatusTypes::started);
    kit.edit().documentID = id;
    kit.edit().projectName = QStringLiteral("Ocean");
    return kit;
}

// `count` sessions of (i + 1) × 10 minutes on days 1, 2, …, stored newest first so that the
// chart has to order them.
QList<WorkLogRecord> sessionsOnDays(int count)
{
    QList<WorkLogRecord> sessions;
    // Counting down puts the latest day first: a count of 3 gives s3 (March 3, 30 minutes), s2
    // (March 2, 20 minutes), s1 (March 1, 10 minutes). Since each start falls in March, count may
    // not exceed 31.
    for (int i = count - 1; i >= 0; --i) {
        const QDateTime start = at(i + 1, 9);
        sessions << WorkLogRecord {
            QStringLiteral("s%1").arg(i + 1), start, start.addSecs((i + 1) * 600), std::nullopt
        };
    }
    return sessions;
}

BagsRequiredRecord bag(const QString &colorId, double bags)
{
    return BagsRequiredRecord { DrillType::Round, colorId, bags };
}

// The tooltip expected for a stored session, in English whatever language the screen has. The
// duration goes through the app's own loggedTimeLabel(), so comparing against this checks the
// date, the separator and the right duration, but not how the duration itself is written.
QString tooltipOf(const QDateTime &start, std::chrono::milliseconds duration)
{
    return QLocale(QLocale::English).toString(start.date(), QStringLiteral("MMMM dd, yyyy"))
        + QStringLiteral(" · ") + loggedTimeLabel(duration);
}

// A shown window with its snack-bar host over a signed-in account, a manual clock, the shipped
// colour catalogues, and every call the overview makes outward recorded.
struct OverviewScreen {
    // `shared` (a screenshot scene's) holds the theme and the language; else the screen is made
    // here.
    explicit OverviewScreen(const QList<Project> &kits = {}, test::ScreenFixture *shared = nullptr)
        : ownScreen(shared ? nullptr : std::make_unique<test::ScreenFixture>())
        , screen(shared ? shared : ownScreen.get())
        , clock(std::make_shared<ManualClock>(kNow))
    {
        // Set before the account is built, so that whatever reads appClock() during its
        // construction already gets kNow instead of the real time.
        setAppClock(clock);
        account = std::make_unique<test::LibraryAccount>(kits);
        ImageUploadsService::Dependencies uploads;
        uploads.api.apiHost = QStringLiteral("http://127.0.0.1:9"); // never asked here
        images = std::make_unique<ImageUploadsService>(std::move(uploads));
        snackBars = new SnackBarHost(screen->window());
        // Waiting here means that a palette shown right afterwards can look up its colours at
        // once, and tests can compare swatches without polling.
        test::awaitTask(colors.loaded());
    }
    ~OverviewScreen()
    {
        // The overview goes first because it was given the account's services, the image service
        // and the colour catalogue, which must outlive it. With a shared screen the window lives
        // on, so it would not delete the view in time. If the window has deleted either widget
        // already, its QPointer is null and the delete does nothing.
        delete overview;
        delete snackBars;
        account.reset(); // before the screen fixture resets the locator
        // Assigning a new OverviewScreen over a live one constructs the new one first, and that
        // installs its own clock. Without this check the old screen's destructor would then take
        // the new screen's clock away.
        if (&appClock() == clock.get())
            setAppClock(nullptr);
        // Declared first, the fixture would otherwise be destroyed last. Resetting it here takes
        // the window down while the image service, the colours and the clock still exist.
        ownScreen.reset();
    }
    // The callbacks made by services() and show() capture `this`, so the object has to stay at its
    // address. Deleting the copy operations also keeps the compiler from generating moves.
    OverviewScreen(const OverviewScreen &) = delete;
    OverviewScreen &operator=(const OverviewScreen &) = delete;

    // Builds the overview's dependencies anew for each call. The lambdas read tagsOn, canvasSizes
    // and systemOpens when they are called, so a test may change those while the view is shown;
    // drillsView is read here once and has to be set before show().
    [[nodiscard]] DesktopInspectorServices services()
    {
        // Left empty unless drillsView is set. An empty function is how the overview learns that
        // there is no drills view, and the size row then has no button.
        std::function<void(QWidget *, const Project &)> drills;
        if (drillsView)
            drills = [this](QWidget *, const Project &kit) {
                drillsOpened << kit->documentID.value_or(QString());
            };
        // The values are matched to the struct's fields by position, so their order has to follow
        // its declaration, including the null and empty entries in between.
        return DesktopInspectorServices { account->scope->projects(),
            *account->timer,
            account->tick,
            account->covers,
            *images,
            *account->analytics.manager,
            account->scope->accountPreferences(),
            colors,
            personTagsScopeOf(*account->scope),
            account->scope->tags(),
            [this] { return tagsOn; },
            QStringLiteral("ann"),
            nullptr,
            [this](const QUrl &url) {
                // The address is recorded before the answer is given, so a refused one still
                // appears in `opened`. That lets a test tell "the system said no" from "the system
                // was not asked".
                opened << url.toString();
                return systemOpens;
            },
            [this] { return canvasSizes; },
            drills,
            account->scope->drillsStock(),
            account->scope->customColors(),
            &account->preferences.preferences(),
            nullptr,
            {} };
    }

    // Creates the overview as a child of the fixture's window and lets pending layout and show
    // events run, so geometry can be read on return. Meant to be called once per screen: a second
    // call would only replace the pointer and leave the first view in the window.
    DesktopInspectorOverview *show(const Project &kit, int width = 640)
    {
        DesktopInspectorOverviewActions actions;
        actions.addPastTime = [this] { calls << QStringLiteral("addPastTime"); };
        actions.viewLog = [this] { calls << QStringLiteral("viewLog"); };
        actions.showColors = [this] { calls << QStringLiteral("showColors"); };
        overview = new DesktopInspectorOverview(services(), kit, actions, screen->window());
        // The size is set before showing so that the first layout already works with the requested
        // width; the stacking of rows and buttons depends on it.
        overview->setGeometry(0, 0, width, screen->window()->height());
        overview->show();
        QCoreApplication::processEvents();
        return overview;
    }

    // Finds a descendant of the overview by object name and type. A wrong name or type gives null
    // and a warning in the test log, which explains the failure if the caller then uses the
    // pointer.
    template <class T = QWidget>
    [[nodiscard]] T *child(const char *name) const
    {
        T *found = overview->findChild<T *>(QLatin1String(name));
        if (!found)
            qWarning("No child %s", name);
        return found;
    }
    // False both for a hidden child and for one that does not exist; the warning from child()
    // tells the two apart.
    [[nodiscard]] bool shows(const char *name) const
    {
        const QWidget *found = child(name);
        // isVisibleTo() asks whether the child would be visible if the overview were, so a hidden
        // card or column in between counts but the state of the window does not.
        return found && found->isVisibleTo(overview);
    }
    [[nodiscard]] QString message() const { return snackBars->currentText(); }
    // The kit as the repository holds it, once it does.
    [[nodiscard]] Project stored(const QString &id = kKit) const
    {
        std::optional<Project> kit;
        // The repository fills asynchronously, so this polls while running the event loop. On a
        // timeout it aborts the run, because there would be no kit to return and the callers have
        // no way to go on without one.
        if (!QTest::qWaitFor([&] {
                kit = account->scope->projects().projectByDocumentId(id);
                return kit.has_value();
            }))
            qFatal("The repository does not hold the kit");
        return *kit;
    }

    // Has to stay declared before `screen`: members are initialised in declaration order, and the
    // initialiser of `screen` reads ownScreen.get() when no shared fixture is passed.
    std::unique_ptr<test::ScreenFixture> ownScreen;
    test::ScreenFixture *screen = nullptr;
    std::shared_ptr<ManualClock> clock;
    std::unique_ptr<test::LibraryAccount> account;
    std::unique_ptr<ImageUploadsService> images;
    ColorCodesService colors;
    // Both widgets are children of the window, which may delete them. QPointer turns null in that
    // case, so the destructor cannot delete them twice.
    QPointer<SnackBarHost> snackBars;
    QPointer<DesktopInspectorOverview> overview;
    // What the callbacks in services() answer. Tags, canvas sizes and the drills view are off by
    // default, so a test sees the extra rows and buttons only after asking for them.
    bool tagsOn = false;
    bool canvasSizes = false;
    bool drillsView = false;
    bool systemOpens = true;
    // What the overview asked of the outside, in order: addresses passed to the system, IDs of
    // kits opened in drills, and names of the session and palette actions.
    QStringList opened;
    QStringList drillsOpened;
    QStringList calls;
};

} // namespace

// Each test puts one kit on an OverviewScreen and checks the real child widgets, found by object
// name. Tests that involve the timer or the stored kit place it in the account and read it back
// with stored(); the others pass a kit straight to open().
class DesktopInspectorOverviewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QTest runs this after each test function and each data row, also when a check has failed and
    // returned early. The clock and the locator are thus restored before the next screen is built.
    void cleanup() { screen_.reset(); }

    void aWishlistItemShowsNoTimeAndPutsThePaletteFirst()
    {
        Project item = kitNamed();
        item.edit().isWishList = true;
        // One colour is needed here: without colours the palette card is hidden and could not be
        // the first card in the right column.
        item.edit().bagsRequired = { bag(QStringLiteral("DD3001"), 1.0) };
        open(item);

        QCOMPARE(strip()->labels(),
            QStringList({ QStringLiteral("TOTAL COST"),
                QStringLiteral("COLORS"),
                QStringLiteral("RATING") }));
        QVERIFY(!screen_->shows("overviewTotalTime"));
        QVERIFY(!screen_->shows("overviewTimelineCard"));
        QVERIFY(!screen_->shows("overviewSessionsCard"));
        QCOMPARE(firstShownIn("overviewRightColumn"), QStringLiteral("overviewPaletteCard"));

        // The same view for a kit: four figures, the timeline on top of the right column.
        Project kit = item;
        // Switched on the existing view through setKit(), so the time figure and the cards that
        // were hidden for the wishlist item have to come back and the palette has to move down.
        kit.edit().isWishList = false;
        screen_->overview->setKit(kit);
        QCOMPARE(strip()->labels().first(), QStringLiteral("TOTAL TIME"));
        QCOMPARE(strip()->values().first(), QStringLiteral("0m"));
        QCOMPARE(firstShownIn("overviewRightColumn"), QStringLiteral("overviewTimelineCard"));
        QVERIFY(screen_->shows("overviewSessionsCard"));
    }

    // Halves round up, and the result is limited to five stars. A rating that rounds to zero, such
    // as 0.3, shows the dash just like no rating. 1e12 does not fit into an int and NaN compares
    // false with everything, so both need handling before a star count is made.
    void showsTheRatingAsStars_data()
    {
        QTest::addColumn<double>("rating");
        QTest::addColumn<QString>("shown");
        QTest::newRow("3.5 rounds up") << 3.5 << QStringLiteral("★★★★");
        QTest::newRow("2.5 rounds up") << 2.5 << QStringLiteral("★★★");
        QTest::newRow("2.4 rounds down") << 2.4 << QStringLiteral("★★");
        QTest::newRow("none") << 0.0 << QStringLiteral("—");
        QTest::newRow("under half a star") << 0.3 << QStringLiteral("—");
        QTest::newRow("beyond the scale") << 1e12 << QStringLiteral("★★★★★");
        QTest::newRow("not a number") << std::nan("") << QStringLiteral("—");
    }
    void showsTheRatingAsStars()
    {
        QFETCH(double, rating);
        QFETCH(QString, shown);
        Project kit = kitNamed();
        kit.edit().rating = rating;
        open(kit);
        QCOMPARE(strip()->values().last(), shown);
    }

    // `value` is the text in the row and `opened` the address given to the system, empty when it
    // must not be asked. Only http and https may get through: a link without a scheme gets https,
    // while the row keeps showing what was typed.
    void opensTheShopLinkOnlyAsAWebAddress_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("systemOpens");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("tappable");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QString>("message");
        const QString none;
        QTest::newRow("name only")
            << "Diamond Shop" << none << true << "Diamond Shop" << false << none << none;
        QTest::newRow("link without a scheme") << none << "example.com/x" << true << "example.com/x"
                                               << true << "https://example.com/x" << none;
        QTest::newRow("name and link") << "Diamond Shop"
                                       << "https://shop.example.org/kit?id=4" << true
                                       << "Diamond Shop · https://shop.example.org/kit?id=4" << true
                                       << "https://shop.example.org/kit?id=4" << none;
        // The row shows the capitals as typed, but the address passed on has its scheme and host
        // in lower case, as QUrl normalises them. The scheme therefore has to be recognised
        // regardless of case.
        QTest::newRow("scheme in capitals")
            << none << "HTTP://Example.com/x" << true << "HTTP://Example.com/x" << true
            << "http://example.com/x" << none;
        // Guards against testing for a leading "http" instead of a real scheme: this link has none
        // and still needs https in front.
        QTest::newRow("host starting with http")
            << none << "httpbin.org/get" << true << "httpbin.org/get" << true
            << "https://httpbin.org/get" << none;
        // The row stays tappable although the link is unusable; the link is judged on the tap, and
        // the person gets a message that quotes it.
        QTest::newRow("no dot in the host") << none << "foo" << true << "foo" << true << none
                                            << QStringLiteral("Invalid URL \"foo\"");
        QTest::newRow("script") << none << "javascript:alert(1)" << true << "javascript:alert(1)"
                                << true << none
                                << QStringLiteral("Invalid URL \"javascript:alert(1)\"");
        QTest::newRow("local file")
            << none << "file:///etc/passwd" << true << "file:///etc/passwd" << true << none
            << QStringLiteral("Invalid URL \"file:///etc/passwd\"");
        // The address is valid and reaches the system, which answers false. The message then
        // quotes the link as entered, without the https that was added for opening it.
        QTest::newRow("the system refuses")
            << none << "example.com/x" << false << "example.com/x" << true
            << "https://example.com/x" << QStringLiteral("Could not open URL \"example.com/x\"");
    }
    void opensTheShopLinkOnlyAsAWebAddress()
    {
        QFETCH(QString, name);
        QFETCH(QString, link);
        QFETCH(bool, systemOpens);
        QFETCH(QString, value);
        QFETCH(bool, tappable);
        QFETCH(QString, opened);
        QFETCH(QString, message);
        Project kit = kitNamed();
        // An empty column leaves the field unset. Fields that are set but empty are covered by
        // aKitWithoutShopShowsNoShopRow().
        if (!name.isEmpty())
            kit.edit().obtainedFrom = name;
        if (!link.isEmpty())
            kit.edit().obtainedFromUrl = link;
        open(kit);
        // Setting this after the view is shown is early enough, because the URL callback reads it
        // at the time of the tap.
        screen_->systemOpens = systemOpens;

        auto *shop = row("overviewShopRow");
        QVERIFY(screen_->shows("overviewShopRow"));
        QCOMPARE(shop->value(), value);
        QCOMPARE(shop->isTappable(), tappable);
        QTest::mouseClick(shop, Qt::LeftButton, {}, shop->valueRect().center());

        // An empty `opened` has to become an empty list; a list holding one empty string would
        // mean that the system was called with an empty address.
        QCOMPARE(screen_->opened, opened.isEmpty() ? QStringList() : QStringList { opened });
        QCOMPARE(screen_->message(), message);
        // Only the value takes the tap.
        screen_->opened.clear();
        QTest::mouseClick(shop, Qt::LeftButton, {}, QPoint(4, shop->height() / 2));
        QVERIFY(screen_->opened.isEmpty());
    }

    void theTagsRowOpensTheKitsTagsWhenTagsAreOn()
    {
        // The kit is placed in the account here, unlike in open(), so the overview shows the
        // version that the repository holds.
        screen_ = std::make_unique<OverviewScreen>(QList<Project> { kitNamed() });
        screen_->show(screen_->stored());
        // With tags off the row does not exist at all, so this looks for the widget itself and not
        // for its visibility.
        QVERIFY(!screen_->overview->findChild<TagsRow *>());

        screen_->tagsOn = true;
        Project kit = screen_->stored();
        kit.edit().notes = QStringLiteral("A new version, with tags available now.");
        // The tags setting is not announced by a signal here; the overview picks it up while
        // taking over the new version of the kit.
        screen_->overview->setKit(kit);
        auto *tags = screen_->child<TagsRow>("overviewTagsRow");
        QVERIFY(tags->isVisibleTo(screen_->overview));
        QCOMPARE(shownDetailsOrder().first(), QStringLiteral("overviewTagsRow"));
        QCOMPARE(tags->accessibleName(), QStringLiteral("Change tags"));
        QCOMPARE(tags->chips()->addTagsText(), QStringLiteral("Add tags"));

        // A click anywhere on the row, the chips included.
        QTest::mouseClick(tags, Qt::LeftButton, {}, tags->chips()->geometry().center());
        // The popover is looked for under the window and not under the overview, and with a retry
        // because it may only appear once events have run.
        QTRY_VERIFY(screen_->screen->window()->findChild<TagsPopover *>());
    }

    void aKitWithoutShopShowsNoShopRow()
    {
        Project kit = kitNamed();
        // Both fields are set but hold empty text, which has to count the same as having no shop.
        kit.edit().obtainedFrom = QString();
        kit.edit().obtainedFromUrl = QString();
        open(kit);
        QVERIFY(!screen_->shows("overviewShopRow"));
    }

    // The row appears when the kit has a size, or when canvas sizes are on and there is a cover to
    // try them with. The button needs canvas sizes, a drills view and a cover together; its text
    // depends on whether a size is set. "Not set" is the muted case.
    void showsTheSizeRowByCanvasSizesAndCover_data()
    {
        QTest::addColumn<bool>("canvasSizes");
        QTest::addColumn<bool>("drillsView");
        QTest::addColumn<bool>("cover");
        QTest::addColumn<bool>("size");
        QTest::addColumn<QString>("value"); // empty: no size row
        QTest::addColumn<bool>("muted");
        QTest::addColumn<QString>("button"); // empty: none
        const QString none;
        QTest::newRow("off, cover without a size")
            << false << true << true << false << none << false << none;
        QTest::newRow("on, cover without a size")
            << true << true << true << false << "Not set" << true << "Try canvas sizes";
        QTest::newRow("on without the drills view")
            << true << false << true << false << "Not set" << true << none;
        QTest::newRow("on, cover and size")
            << true << true << true << true << "40 × 50 cm" << false << "See it in drills";
        QTest::newRow("on, size without a cover")
            << true << true << false << true << "40 × 50 cm" << false << none;
        QTest::newRow("off, cover and size")
            << false << true << true << true << "40 × 50 cm" << false << none;
        QTest::newRow("neither size nor cover")
            << true << true << false << false << none << false << none;
    }
    void showsTheSizeRowByCanvasSizesAndCover()
    {
        QFETCH(bool, canvasSizes);
        QFETCH(bool, drillsView);
        QFETCH(bool, cover);
        QFETCH(bool, size);
        QFETCH(QString, value);
        QFETCH(bool, muted);
        QFETCH(QString, button);
        screen_ = std::make_unique<OverviewScreen>();
        // Both flags are set before show(), which builds the services and fixes there whether a
        // drills view exists.
        screen_->canvasSizes = canvasSizes;
        screen_->drillsView = drillsView;
        Project kit = kitNamed();
        if (cover)
            kit.edit().imageUrl = QStringLiteral("https://photos.example.org/ocean.jpg");
        if (size)
            kit.edit().dimensions = PictureDimensions { 40.0, 50.0, SizeMeasureUnit::cm };
        screen_->show(kit);

        auto *sizeRow = row("overviewSizeRow");
        QCOMPARE(screen_->shows("overviewSizeRow"), !value.isEmpty());
        if (value.isEmpty())
            return;
        QCOMPARE(sizeRow->value(), value);
        QCOMPARE(sizeRow->isMuted(), muted);
        QCOMPARE(sizeRow->showsButton(), !button.isEmpty());
        if (button.isEmpty())
            return;
        QCOMPARE(sizeRow->button()->text(), button);
        QTest::mouseClick(sizeRow->button(), Qt::LeftButton);
        // The callback gets the kit that is shown, so its ID is recorded exactly once for one
        // click.
        QCOMPARE(screen_->drillsOpened, QStringList { kKit });
    }

    void listsTheDetailsInOrderWithoutADividerUnderTheLast()
    {
        Project kit = kitNamed();
        kit.edit().artistName = QStringLiteral("Hokusai");
        kit.edit().drillType = DrillType::Round;
        kit.edit().fullOrPartialDrillType = FullOrPartialDrillType::Partial;
        // The price row adds cost and shipping, 10.0 + 2.5 = €12.50, and the strip shows the same
        // sum. A sold price of 0.0 is a set value and gets its own row; only an unset one hides
        // it.
        kit.edit().cost = 10.0;
        kit.edit().shippingCost = 2.5;
        kit.edit().priceSold = 0.0;
        kit.edit().currency = QStringLiteral("EUR");
        open(kit);

        QCOMPARE(shownRows(),
            QStringList({ QStringLiteral("Artist: Hokusai"),
                QStringLiteral("Drill Type: Round"),
                QStringLiteral("Coverage: Partial Drill"),
                QStringLiteral("Price: €12.50"),
                QStringLiteral("If sold, at what price: €0.00") }));
        QVERIFY(row("overviewSoldPriceRow")->isLast());
        QVERIFY(!row("overviewPriceRow")->isLast());
        QCOMPARE(strip()->values().at(1), QStringLiteral("€12.50"));

        // Without prices the coverage is the last row.
        kit.edit().cost.reset();
        kit.edit().shippingCost.reset();
        kit.edit().priceSold.reset();
        screen_->overview->setKit(kit);
        QCOMPARE(shownRows().last(), QStringLiteral("Coverage: Partial Drill"));
        QVERIFY(row("overviewCoverageRow")->isLast());
        QCOMPARE(strip()->values().at(1), QStringLiteral("€0.00"));
    }

    void amountsFollowTheAccountsDefaultCurrency()
    {
        // This kit has no currency, so the account's default applies: dollars at first. A currency
        // set on the kit takes precedence, as the euro amounts in
        // listsTheDetailsInOrderWithoutADividerUnderTheLast() show.
        Project kit = kitNamed();
        kit.edit().cost = 12.5;
        open(kit);
        QCOMPARE(row("overviewPriceRow")->value(), QStringLiteral("$12.50"));

        test::awaitTask(screen_->account->scope->accountPreferences().setDefaultCurrency(
            Currency::fromCode(QStringLiteral("EUR")), std::nullopt));

        // No setKit() happens in between: the overview has to follow the preference by itself,
        // hence the retry.
        QTRY_COMPARE(row("overviewPriceRow")->value(), QStringLiteral("€12.50"));
        QCOMPARE(strip()->values().at(1), QStringLiteral("€12.50"));
    }

    void updatesTheCardsInPlaceForANewVersionOfTheKit()
    {
        Project kit = kitNamed();
        kit.edit().workLogRecords = sessionsOnDays(2);
        open(kit);
        QVERIFY(!screen_->shows("overviewNotesCard"));
        // The pointers are kept to be compared after the update. Views that were rebuilt would
        // have other addresses, and `bars` would no longer be valid to read.
        const QList<DetailRow *> rows = screen_->overview->findChildren<DetailRow *>();
        SessionBarsView *bars = screen_->child<SessionBarsView>("overviewSessionBars");

        kit.edit().notes = QStringLiteral("Started on the sky.");
        kit.edit().artistName = QStringLiteral("Hokusai");
        kit.edit().workLogRecords = sessionsOnDays(3);
        screen_->overview->setKit(kit);

        QVERIFY(screen_->shows("overviewNotesCard"));
        QCOMPARE(screen_->child<NotesText>("overviewNotesText")->text(),
            QStringLiteral("Started on the sky."));
        QCOMPARE(row("overviewArtistRow")->value(), QStringLiteral("Hokusai"));
        QCOMPARE(bars->bars().size(), qsizetype(3));
        // The very same views, changed.
        QCOMPARE(screen_->overview->findChildren<DetailRow *>(), rows);
        QCOMPARE(screen_->child<SessionBarsView>("overviewSessionBars"), bars);
    }

    void endsTheTimelineByStatus_data()
    {
        QTest::addColumn<ProjectStatusTypes>("status");
        QTest::addColumn<QString>("lastLabel");
        QTest::addColumn<bool>("lastSet");
        QTest::newRow("abandoned") << ProjectStatusTypes::abandoned << "Date Abandoned" << true;
        QTest::newRow("completed") << ProjectStatusTypes::completedKept << "Date Finished" << false;
        QTest::newRow("started") << ProjectStatusTypes::started << "Date Finished" << false;
    }
    void endsTheTimelineByStatus()
    {
        QFETCH(ProjectStatusTypes, status);
        QFETCH(QString, lastLabel);
        QFETCH(bool, lastSet);
        Project kit = kitNamed();
        kit.edit().status = status;
        kit.edit().dateOrdered = at(1, 12);
        // An abandoned date is set in each data row, but it may only show when the status is
        // abandoned. In the other cases the timeline ends with the finished date, which is not
        // set.
        kit.edit().dateAbandoned = at(9, 12);
        open(kit);

        const QList<TimelineRows::Row> rows
            = screen_->child<TimelineRows>("overviewTimelineRows")->rows();
        QCOMPARE(rows.size(), qsizetype(4));
        QCOMPARE(rows.at(0).label, QStringLiteral("Date Ordered"));
        QCOMPARE(rows.at(0).date, QStringLiteral("March 01, 2026"));
        QVERIFY(rows.at(0).set);
        // No received date was given; its row stays in place and says so, so the timeline keeps
        // four rows whichever dates are known.
        QCOMPARE(rows.at(1).date, QStringLiteral("Not set"));
        QVERIFY(!rows.at(1).set);
        QCOMPARE(rows.at(2).label, QStringLiteral("Date Started"));
        QCOMPARE(rows.at(3).label, lastLabel);
        QCOMPARE(rows.at(3).set, lastSet);
        QCOMPARE(rows.at(3).date,
            lastSet ? QStringLiteral("March 09, 2026") : QStringLiteral("Not set"));
    }

    void writesItsDatesInThePersonsLanguage()
    {
        Project kit = kitNamed();
        kit.edit().dateOrdered = at(1, 12);
        kit.edit().workLogRecords = sessionsOnDays(1);
        open(kit);
        // Both helpers look the views up again on each call, so they hold no pointer or row from
        // before the language change.
        const auto firstDate = [this] {
            return screen_->child<TimelineRows>("overviewTimelineRows")->rows().at(0).date;
        };
        const auto firstTooltip = [this] {
            return screen_->child<SessionBarsView>("overviewSessionBars")->bars().first().tooltip;
        };
        QCOMPARE(firstDate(), QStringLiteral("March 01, 2026"));
        QVERIFY(firstTooltip().startsWith(QStringLiteral("March ")));

        // English puts the month first and pads the day, German writes the day first without
        // padding. The change reaches the view through the event loop, so the first German check
        // waits for it.
        screen_->screen->setLanguage(QStringLiteral("de"));
        QTRY_COMPARE(firstDate(), QStringLiteral("1. März 2026"));
        QVERIFY2(
            firstTooltip().contains(QStringLiteral(". März 2026 · ")), qPrintable(firstTooltip()));
    }

    void putsTheDatesUnderTheirLabelsWhenNarrow()
    {
        Project kit = kitNamed();
        kit.edit().dateOrdered = at(1, 12);
        open(kit);
        auto *rows = screen_->child<TimelineRows>("overviewTimelineRows");
        QVERIFY(!rows->isStacked());
        const int wide = rows->height();

        // The view was shown 640 wide, with label and date side by side. At 400 the dates move
        // below the labels, so the rows also have to ask for more height or the text would be cut
        // off.
        screen_->overview->resize(400, screen_->overview->height());
        QTRY_VERIFY(rows->isStacked());
        QTRY_VERIFY(rows->height() > wide);
    }

    void chartsTheLastSixSessionsInOrder()
    {
        Project kit = kitNamed();
        // Nine sessions of 10 to 90 minutes, stored newest first. The chart takes the six latest
        // by start, days 4 to 9, and draws them oldest first, from 40 to 90 minutes. The longest
        // one shown sets the scale, so the first bar is 40/90 ≈ 0.44 high.
        kit.edit().workLogRecords = sessionsOnDays(9);
        open(kit);

        auto *card = screen_->child<SessionsCard>("overviewSessionsCard");
        QCOMPARE(card->trailing(), QStringLiteral("last 6"));
        const QList<SessionBar> bars = card->barsView()->bars();
        QCOMPARE(bars.size(), qsizetype(6));
        QCOMPARE(bars.first().tooltip, tooltipOf(at(4, 9), 40min));
        QCOMPARE(bars.last().tooltip, tooltipOf(at(9, 9), 90min));
        QCOMPARE(bars.last().height, 1.0);
        QCOMPARE(bars.first().height, 40.0 / 90.0);
        QVERIFY(!bars.last().live);
        // Without a live bar nothing pulses, and the opacity rests at full.
        QCOMPARE(card->barsView()->liveOpacity(), 1.0);
    }

    void aKitWithoutSessionsHasNoChart()
    {
        open(kitNamed());
        // The card stays although there is nothing to chart, because it also carries the actions
        // that add past time and open the log.
        auto *card = screen_->child<SessionsCard>("overviewSessionsCard");
        QCOMPARE(card->trailing(), QString());
        QVERIFY(!card->barsView()->isVisibleTo(card));
        QVERIFY(card->actions()->isVisibleTo(card));
    }

    void showsTheRunningSittingAsALivePulsingBar()
    {
        Project kit = kitNamed();
        kit.edit().workLogRecords = sessionsOnDays(9);
        // The kit has to be in the account, since pausing the timer writes the sitting into the
        // stored kit's work log.
        screen_ = std::make_unique<OverviewScreen>(QList<Project> { kit });
        RunningTimerCubit &timer = *screen_->account->timer;
        screen_->show(screen_->stored());
        auto *card = screen_->child<SessionsCard>("overviewSessionsCard");
        SessionBarsView *view = card->barsView();

        // Ten minutes, a pause (which writes the sitting into the log), then on again.
        timer.startTimer(kKit);
        screen_->clock->advanceMs(10 * 60 * 1000);
        test::awaitTask(timer.pauseTimer());
        QTRY_COMPARE(screen_->stored()->workLogRecords.size(), qsizetype(10));
        timer.resumeTimer();
        // The stored kit now has ten sessions, one of them the running sitting's own record. That
        // record is left out because the live bar stands for it; otherwise the same ten minutes
        // would be drawn twice. Five of the nine others (days 5 to 9) and the live bar make six.
        screen_->overview->setKit(screen_->stored());

        QCOMPARE(card->trailing(), QStringLiteral("last 6"));
        QList<SessionBar> bars = view->bars();
        QCOMPARE(bars.size(), qsizetype(6));
        // The last five stored sessions, not the sitting's own record, then the live sitting.
        QCOMPARE(bars.first().tooltip, tooltipOf(at(5, 9), 50min));
        QCOMPARE(bars.at(4).tooltip, tooltipOf(at(9, 9), 90min));
        QVERIFY(bars.last().live);
        // The ten minutes from before the pause carry over, and the manual clock has not moved
        // since the timer was resumed.
        QCOMPARE(bars.last().duration, 10min);
        QCOMPARE(bars.last().tooltip, QStringLiteral("Timer Running · 10m"));
        const double opacity = view->liveOpacity();
        // The pulse runs on the animation's own time: the manual clock stands still while this
        // waits.
        QTRY_VERIFY(view->liveOpacity() != opacity);

        // Every second of the sitting redraws the bars, and nothing else.
        const QList<DetailRow *> rows = screen_->overview->findChildren<DetailRow *>();
        screen_->clock->advanceMs(5 * 60 * 1000);
        // The tick is sent by hand, as the manual clock triggers none. The bar is compared right
        // away, so the overview has to update within the signal: 10 + 5 = 15 minutes.
        Q_EMIT screen_->account->tick.ticked();
        QCOMPARE(view->bars().last().duration, 15min);
        QCOMPARE(screen_->overview->findChildren<DetailRow *>(), rows);

        // Paused, the sitting is one of the stored sessions again.
        test::awaitTask(timer.pauseTimer());
        // Pausing again brings the sitting's existing record to its full 15 minutes. The record
        // sits at the end of the stored list while the older sessions are newest first, so the
        // chart cannot rely on stored order.
        QTRY_COMPARE(screen_->stored()->workLogRecords.last().duration(), 15min);
        screen_->overview->setKit(screen_->stored());
        bars = view->bars();
        QCOMPARE(bars.size(), qsizetype(6));
        QVERIFY(!bars.last().live);
        QCOMPARE(bars.last().duration, 15min);
        QCOMPARE(view->liveOpacity(), 1.0);
    }

    void aFirstSittingGrowsFromTheShortestBar()
    {
        screen_ = std::make_unique<OverviewScreen>(QList<Project> { kitNamed() });
        screen_->show(screen_->stored());
        auto *card = screen_->child<SessionsCard>("overviewSessionsCard");
        QCOMPARE(card->trailing(), QString());

        screen_->account->timer->startTimer(kKit);
        // The chart appears as soon as the timer starts, without a new version of the kit: the
        // overview listens to the timer itself.
        QCOMPARE(card->trailing(), QStringLiteral("last 1"));
        QCOMPARE(card->barsView()->bars().size(), qsizetype(1));
        QVERIFY(card->barsView()->bars().first().live);
        // At zero elapsed time the longest session is zero too, so there is nothing to divide by
        // and the bar gets the smallest height, 0.08. One second later it is the longest session
        // and fills the chart.
        QCOMPARE(card->barsView()->bars().first().height, 0.08);

        screen_->clock->advanceMs(1000);
        Q_EMIT screen_->account->tick.ticked();
        QCOMPARE(card->barsView()->bars().first().height, 1.0);
        QCOMPARE(card->barsView()->barRect(0).height(), SessionBarsView::kHeight);
    }

    // A bar's height is its duration divided by the longest one, but at least 0.08: 1800/3600
    // gives 0.5, while 60/3600 ≈ 0.017 is raised to 0.08. When the longest is zero every bar gets
    // that minimum, and a negative duration counts as a short one instead of giving a negative
    // height.
    void sizesTheBarsAgainstTheLongest_data()
    {
        QTest::addColumn<QList<int>>("seconds");
        QTest::addColumn<QList<double>>("heights");
        QTest::newRow("halves") << QList<int> { 3600, 1800 } << QList<double> { 1.0, 0.5 };
        QTest::newRow("a short one is kept visible")
            << QList<int> { 3600, 60 } << QList<double> { 1.0, 0.08 };
        QTest::newRow("all under a second") << QList<int> { 0, 0 } << QList<double> { 0.08, 0.08 };
        QTest::newRow("ended before it started")
            << QList<int> { -600, 600 } << QList<double> { 0.08, 1.0 };
    }
    void sizesTheBarsAgainstTheLongest()
    {
        QFETCH(QList<int>, seconds);
        QFETCH(QList<double>, heights);
        QList<WorkLogRecord> sessions;
        // Each session starts one day after the previous one, so sorting by start keeps the order
        // of the table and the heights can be compared by index.
        for (int i = 0; i < seconds.size(); ++i)
            sessions << WorkLogRecord {
                QString::number(i), at(i + 1, 9), at(i + 1, 9).addSecs(seconds.at(i)), std::nullopt
            };
        // Not used by name again: it is here because the fixture holds the language in which
        // sessionBars() writes its tooltips.
        test::ScreenFixture screen;
        QList<double> sized;
        for (const SessionBar &bar : sessionBars(AppLocalizations::of(), sessions, std::nullopt))
            sized << bar.height;
        QCOMPARE(sized, heights);
    }

    // The count is that of the colours entered. If the kit is known to have more, both places show
    // the shortfall, as in "3 of 5 added"; if not, the strip shows the bare number and the card
    // adds the word.
    void showsThePaletteAndItsShortfall_data()
    {
        QTest::addColumn<std::optional<double>>("colors");
        QTest::addColumn<QString>("strip");
        QTest::addColumn<QString>("card");
        QTest::newRow("fewer entered than the kit has")
            << std::optional<double>(5.0) << "3 of 5 added"
            << "3 of 5 added";
        QTest::newRow("all entered") << std::optional<double>(3.0) << "3"
                                     << "3 colors";
        QTest::newRow("number of colours unknown") << std::optional<double>() << "3"
                                                   << "3 colors";
    }
    void showsThePaletteAndItsShortfall()
    {
        QFETCH(std::optional<double>, colors);
        QFETCH(QString, strip);
        QFETCH(QString, card);
        Project kit = kitNamed();
        kit.edit().numberOfColors = colors;
        // The unknown colour stands in the middle on purpose. It still counts as entered and keeps
        // its place as an invalid QColor, so the swatch after it does not move up.
        kit.edit().bagsRequired = { bag(QStringLiteral("DD3001"), 1.0),
            bag(QStringLiteral("no such colour"), 2.0),
            bag(QStringLiteral("DD3002"), 1.0) };
        open(kit);

        // The fetched column named `strip` hides the member function, hence the `this->`.
        QCOMPARE(this->strip()->values().at(2), strip);
        auto *palette = screen_->child<PaletteCard>("overviewPaletteCard");
        QVERIFY(screen_->shows("overviewPaletteCard"));
        QCOMPARE(palette->trailing(), card);
        QCOMPARE(palette->swatches()->colors(),
            QList<QColor>({ QColor(0x74BD4B), QColor(), QColor(0xE8CF18) }));

        QTest::mouseClick(palette->swatches(), Qt::LeftButton);
        QCOMPARE(screen_->calls, QStringList { QStringLiteral("showColors") });
    }

    void aKitWithoutColoursHasNoPalette()
    {
        open(kitNamed());
        QVERIFY(!screen_->shows("overviewPaletteCard"));
        QCOMPARE(strip()->values().at(2), QStringLiteral("0"));
    }

    // At the same width of 900 the English labels fit side by side and the longer German ones do
    // not. The placement therefore has to come from the size of the labels and not from a fixed
    // width.
    void placesTheSessionActionsByTheirLabels_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("stacked");
        QTest::newRow("wide") << 900 << "en" << false;
        QTest::newRow("narrow") << 420 << "en" << true;
        QTest::newRow("wide in German") << 900 << "de" << true;
    }
    void placesTheSessionActionsByTheirLabels()
    {
        QFETCH(int, width);
        QFETCH(QString, language);
        QFETCH(bool, stacked);
        screen_ = std::make_unique<OverviewScreen>();
        // Set before the view exists, so its first layout already measures the labels in the row's
        // language.
        screen_->screen->setLanguage(language);
        screen_->show(kitNamed(), width);

        auto *actions = screen_->child<SessionActions>("overviewSessionActions");
        QCOMPARE(actions->isStacked(), stacked);
        const QRect add = actions->addButton()->geometry();
        const QRect log = actions->viewLogButton()->geometry();
        // Comparing two booleans checks both directions: side by side the buttons share a top
        // edge, stacked they must not. The next check does the same for the full width, which only
        // a stacked button takes.
        QCOMPARE(add.top() == log.top(), !stacked);
        QCOMPARE(add.width() == actions->width(), stacked);
        // Both labels fit their buttons as placed.
        QVERIFY(add.width() >= actions->addButton()->sizeHint().width());
        QVERIFY(log.width() >= actions->viewLogButton()->sizeHint().width());

        QTest::mouseClick(actions->addButton(), Qt::LeftButton);
        QTest::mouseClick(actions->viewLogButton(), Qt::LeftButton);
        QCOMPARE(screen_->calls,
            QStringList({ QStringLiteral("addPastTime"), QStringLiteral("viewLog") }));
    }

    void followsTheLanguage()
    {
        Project kit = kitNamed();
        kit.edit().workLogRecords = sessionsOnDays(2);
        open(kit);
        QCOMPARE(screen_->child<SessionActions>("overviewSessionActions")->addButton()->text(),
            QStringLiteral("Add Past Time"));

        screen_->screen->setLanguage(QStringLiteral("de"));

        // The expected texts come from the catalogue and not from literals, so rewording a German
        // translation does not break the test. Only this first check waits; the ones after it
        // expect the other cards to have changed along with the button.
        QTRY_COMPARE(screen_->child<SessionActions>("overviewSessionActions")->addButton()->text(),
            AppLocalizations::of(screen_->overview).addWorkHours());
        QCOMPARE(screen_->child<InspectorCard>("overviewDetailsCard")->title(),
            AppLocalizations::of(screen_->overview).projectDetails());
        QCOMPARE(screen_->child<SessionsCard>("overviewSessionsCard")->trailing(),
            AppLocalizations::of(screen_->overview).lastSessions(2));
        QCOMPARE(strip()->labels().first(),
            AppLocalizations::of(screen_->overview).totalTime().toUpper());
    }

private:
    // Keeps a screen that the test has made already, so flags set on it beforehand are not lost.
    // The kit goes only to the view and not into the account, so stored() would not find it.
    void open(const Project &kit)
    {
        if (!screen_)
            screen_ = std::make_unique<OverviewScreen>();
        screen_->show(kit);
    }
    [[nodiscard]] StatsStrip *strip() const { return screen_->child<StatsStrip>("overviewStats"); }
    [[nodiscard]] DetailRow *row(const char *name) const { return screen_->child<DetailRow>(name); }
    // The object names of the details card's rows shown, in order.
    [[nodiscard]] QStringList shownDetailsOrder() const
    {
        QStringList names;
        auto *card = screen_->child<InspectorCard>("overviewDetailsCard");
        for (int i = 0; i < card->body()->count(); ++i) {
            QWidget *shown = card->body()->itemAt(i)->widget();
            // A layout item without a widget, such as a spacer, gives null here. Rows that are
            // hidden stay in the layout, so their visibility has to be asked as well.
            if (shown && shown->isVisibleTo(card))
                names << shown->objectName();
        }
        return names;
    }
    // "Label: value" of every detail row shown, in order.
    [[nodiscard]] QStringList shownRows() const
    {
        QStringList texts;
        auto *card = screen_->child<InspectorCard>("overviewDetailsCard");
        for (int i = 0; i < card->body()->count(); ++i) {
            // qobject_cast gives null for a missing widget and for one of another class alike, so
            // a single check covers both and anything without a label and value is skipped.
            auto *detail = qobject_cast<DetailRow *>(card->body()->itemAt(i)->widget());
            if (detail && detail->isVisibleTo(card))
                texts << detail->label() + QStringLiteral(": ") + detail->value();
        }
        return texts;
    }
    // Goes by the order in the layout and passes over hidden cards, since those keep their place
    // in the column. Returns an empty name when no card is shown.
    [[nodiscard]] QString firstShownIn(const char *columnName) const
    {
        QWidget *column = screen_->child(columnName);
        for (int i = 0; i < column->layout()->count(); ++i) {
            QWidget *card = column->layout()->itemAt(i)->widget();
            if (card && card->isVisibleTo(column))
                return card->objectName();
        }
        return {};
    }

    // Null until a test makes a screen, which lets open() tell whether to create one with the
    // default settings.
    std::unique_ptr<OverviewScreen> screen_;
};

MOSALO_TEST(DesktopInspectorOverviewTest)

namespace {

// A kit with every card filled: cover and size, tags, shop, prices, notes, dates, nine
// sessions and a palette short of colours.
Project everythingKit()
{
    Project kit = kitNamed();
    kit.edit().projectName = QStringLiteral("Great Wave off Kanagawa");
    kit.edit().imageUrl = QStringLiteral("https://photos.example.org/wave.jpg");
    kit.edit().dimensions = PictureDimensions { 40.0, 50.0, SizeMeasureUnit::cm };
    kit.edit().artistName = QStringLiteral("Hokusai");
    kit.edit().drillType = DrillType::Round;
    kit.edit().obtainedFrom = QStringLiteral("Diamond Shop");
    // Has no scheme, so the row shows it as written. Together with the name above, the shop row
    // takes its longest form, "name · link".
    kit.edit().obtainedFromUrl = QStringLiteral("diamondshop.example.com/wave");
    kit.edit().cost = 24.9;
    kit.edit().shippingCost = 4.5;
    kit.edit().priceSold = 0.0;
    kit.edit().currency = QStringLiteral("EUR");
    kit.edit().rating = 4.5;
    // Eight colours are entered below, one of them unknown to the catalogue, so the palette shows
    // its shortfall as "8 of 12 added".
    kit.edit().numberOfColors = 12;
    kit.edit().notes = QStringLiteral(
        "Started with the sky. The dark blues of the wave are close to each other: sort them "
        "into the tray before starting the crest.");
    kit.edit().dateOrdered = at(1, 12);
    kit.edit().dateReceived = at(6, 12);
    kit.edit().dateStarted = at(8, 12);
    kit.edit().workLogRecords = sessionsOnDays(9);
    kit.edit().bagsRequired = {
        bag(QStringLiteral("DD3001"), 1.0),
        bag(QStringLiteral("DD3002"), 2.0),
        bag(QStringLiteral("DD3003"), 1.0),
        bag(QStringLiteral("DD3004"), 1.0),
        bag(QStringLiteral("DD3005"), 3.0),
        bag(QStringLiteral("DD3006"), 1.0),
        bag(QStringLiteral("DD3007"), 1.0),
        bag(QStringLiteral("unknown"), 1.0),
    };
    return kit;
}

// Uses the scene's own fixture, so the theme and language of the scene apply and the fixture
// outlives this call. The overview does not: it is deleted with `screen` at the end, so the image
// has to be saved before returning.
void showScene(test::ScreenshotScene &scene, const Project &kit, int width, const QString &shot)
{
    OverviewScreen screen({}, &scene.screen());
    // All three are switched on before show(), which gives the picture the tags row and the size
    // row with its button.
    screen.tagsOn = true;
    screen.canvasSizes = true;
    screen.drillsView = true;
    auto *overview = screen.show(kit, width);
    // The view was shown as high as the window; for the picture it gets the full height of its
    // content. heightForWidth() returns -1 if the layout does not depend on the width, and the
    // size hint is used then.
    const int height = overview->heightForWidth(width);
    overview->setGeometry(0, 0, width, height > 0 ? height : overview->sizeHint().height());
    // Lets the layout settle at the new height before the picture is taken.
    QCoreApplication::processEvents();
    scene.save(overview, shot);
}

} // namespace

MOSALO_SCREENSHOT_SCENE(DesktopInspectorOverview, [](test::ScreenshotScene &scene) {
    Project item = everythingKit();
    // The wishlist picture uses the same kit without sessions and notes. Its dates are kept, as
    // the timeline card is hidden for a wishlist item anyway.
    item.edit().isWishList = true;
    item.edit().workLogRecords.clear();
    item.edit().notes.reset();
    showScene(scene, everythingKit(), 640, QStringLiteral("inspector_overview"));
    showScene(scene, item, 640, QStringLiteral("inspector_overview_wishlist"));
    // At 430 the same full kit shows the narrow arrangement, for comparison with the picture at
    // 640.
    showScene(scene, everythingKit(), 430, QStringLiteral("inspector_overview_narrow"));
})

#include "desktop_inspector_overview_test.moc"
