/*
 * Runs the operations of a ProjectColorsController on one kit and checks four things after them:
 * the stock, the kit's stored records and issues, the controller's state and the recorded events.
 * A test builds a Scene, which opens an account holding the kit and then creates the controller,
 * and seeds the stock afterwards through the account. Operations that can be undone give an
 * optional result: empty when nothing was changed, otherwise the amounts and an undo that the test
 * runs to compare with the start. Changes that reach the controller through its watch arrive
 * later, so those checks use QTRY_COMPARE, while plain QCOMPARE demands that the value is there
 * when the awaited task ends.
 */
#include "pages/projects/project_colors_controller.h"

#include "project_colors_account.h"
#include "support/log_capture.h"
#include "support/metatypes.h"
#include "support/test_registry.h"

#include <QTest>

#include <limits>

using namespace mosalo;
using test::awaitTask;
using test::bagsOf;
using test::colorIdsOf;
using test::colorsKit;
using test::openIssue;

namespace {

// The id is also spelled out in the warning text that aColourWithTwoRecords() looks for, so the
// two have to change together.
const QString kKit = QStringLiteral("k1");

// Keeps the stored order and any repeats, unlike the controller's state, which lists a colour
// once. A kit with two records of 310 gives 310, 310, 550.
QStringList colorIdsOfKit(const Project &kit)
{
    QStringList ids;
    for (const BagsRequiredRecord &record : kit->bagsRequired)
        ids << record.colorId;
    return ids;
}

// The kit's issues as "id type short open|manual|spares".
QStringList issuesOf(const Project &kit)
{
    QStringList issues;
    for (const ColourIssue &issue : kit->colourIssues) {
        // A dash marks an issue without an amount, so it can't be mistaken for 0. The resolver is
        // looked at before the time: "resolved" stands for an issue that has a time but no
        // resolver. An open issue 1.5 bags short reads "310 notEnough 1.5 open". Passing all four
        // strings to one arg() call keeps a percent sign in one of them from being taken for a
        // placeholder.
        issues << QStringLiteral("%1 %2 %3 %4")
                      .arg(issue.colorId,
                          toStoredName(issue.issue),
                          issue.bagsShort ? QString::number(*issue.bagsShort) : QStringLiteral("-"),
                          issue.resolvedBy       ? toStoredName(*issue.resolvedBy)
                              : issue.resolvedAt ? QStringLiteral("resolved")
                                                 : QStringLiteral("open"));
    }
    return issues;
}

// The events the kit colour operations record, grouped by event in this order.
QStringList operationEvents(const test::ProjectColorsAccount &account)
{
    // The result follows this list of names, not the time of recording, so expected lists must be
    // written in the same order. An event whose name is not listed here goes unnoticed.
    QStringList events;
    for (const char *name : { "colour_removed",
             "colour_issue_flagged",
             "colour_issue_resolved",
             "stock_drills_edited",
             "spares_moved",
             "leftovers_added",
             "leftovers_undone" })
        events << account.events(QString::fromLatin1(name));
    return events;
}

// The operations return different types that share an undo member. An empty result gives an empty
// undo, which the caller can test before running it.
template <typename Result>
ColoursUndo undoOf(const std::optional<Result> &result)
{
    return result ? result->undo : ColoursUndo();
}

// One account with the kit k1 and a watching controller of it.
struct Scene {
    // qFatal ends the run. A failed QVERIFY would merely leave the constructor, and the test would
    // go on with a null controller.
    explicit Scene(const std::function<void(ProjectFields &)> &change)
    {
        if (!account.start({ colorsKit(kKit, change) }))
            qFatal("The account did not open");
        controller = account.controllerOf(kKit);
    }
    // Reads the kit from the account on every call, not from the controller, so tests can check
    // the stored kit and the controller's state separately. A kit fetched before an operation is
    // no measure of what the operation did.
    [[nodiscard]] Project kit() const { return account.kit(kKit); }

    // Members are destroyed in reverse order, so the controller goes before the account whose data
    // it watches. Keep the account first.
    test::ProjectColorsAccount account;
    std::unique_ptr<ProjectColorsController> controller;
};

} // namespace

// The changes the kit colour screens make, each over the real repositories, with what its undo
// puts back and the events it records.
class ProjectColorsOperationsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void takeFromSpares_data()
    {
        QTest::addColumn<std::optional<double>>("bagsShort");
        QTest::addColumn<double>("stock");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<bool>("resolved");
        QTest::addColumn<double>("bags");
        QTest::addColumn<double>("stockAfter");
        QTest::addColumn<QString>("issueAfter");

        // The take is the smaller of the shortage and the stock. With 2 short and 0.5 in stock,
        // all 0.5 goes and the issue stays open with 1.5. With 3 in stock, 2 are taken, 1 is left
        // and the issue is resolved, still showing its original amount of 2.
        QTest::newRow("2 short, 0.5 in stock") << std::optional<double>(2.0) << 0.5 << true << false
                                               << 0.5 << 0.0 << "310 notEnough 1.5 open";
        QTest::newRow("2 short, 3 in stock") << std::optional<double>(2.0) << 3.0 << true << true
                                             << 2.0 << 1.0 << "310 notEnough 2 spares";
        // An issue without an amount counts as one bag short. Half a bag is taken but doesn't
        // resolve it, and no remaining amount is written. From 1.2 bags exactly 1 is taken, which
        // resolves it and leaves 0.2.
        QTest::newRow("no amount, 0.5 in stock") << std::optional<double>() << 0.5 << true << false
                                                 << 0.5 << 0.0 << "310 notEnough - open";
        QTest::newRow("no amount, 1.2 in stock") << std::optional<double>() << 1.2 << true << true
                                                 << 1.0 << 0.2 << "310 notEnough - spares";
        QTest::newRow("nothing in stock") << std::optional<double>(1.0) << 0.0 << false << false
                                          << 0.0 << 0.0 << "310 notEnough 1 open";
    }
    void takeFromSpares()
    {
        QFETCH(std::optional<double>, bagsShort);
        QFETCH(double, stock);
        QFETCH(bool, resolved);
        QFETCH(bool, taken);
        QFETCH(double, bags);
        QFETCH(double, stockAfter);
        QFETCH(QString, issueAfter);
        Scene scene([&](ProjectFields &fields) {
            fields.bagsRequired = { bagsOf("310", 3) };
            fields.colourIssues = { openIssue("310", ColourIssueType::notEnough, bagsShort) };
        });
        // The 7 bags of round drills are a control: the take must come out of the square ones
        // alone, and the round ones are checked again at the end.
        scene.account.setStock(
            QStringLiteral("310"), { { DrillType::Square, stock }, { DrillType::Round, 7 } });
        // Read before the take, since the undo has to bring back the issue as it was, with its
        // amount and open again.
        const QStringList issuesBefore = issuesOf(scene.kit());

        const auto result = awaitTask(scene.controller->takeFromSpares(QStringLiteral("310")));
        QCOMPARE(result.has_value(), taken);
        QCOMPARE(scene.account.stockOf(QStringLiteral("310"), DrillType::Square), stockAfter);
        QCOMPARE(issuesOf(scene.kit()), QStringList { issueAfter });
        // Compared without waiting, so the controller must have its own state up to date by the
        // time the task ends.
        QCOMPARE(scene.controller->state().flagged.size(), resolved ? 0 : 1);
        QCOMPARE(scene.account.events("colour_issue_resolved"),
            resolved ? QStringList { "colour_issue_resolved(by=spares)" } : QStringList {});
        // With nothing in stock there is no result and so no undo to run; what matters then is
        // that no stock edit was recorded.
        if (!result) {
            QVERIFY(scene.account.events("stock_drills_edited").isEmpty());
            return;
        }
        QCOMPARE(result->resolved, resolved);
        QCOMPARE(result->bags(), bags);
        // "before" is the stock ahead of the take, not the amount taken: with 3 in stock and 2
        // short, before is 3 and bags() is 2.
        QCOMPARE(result->before, stock);
        QCOMPARE(scene.account.events("stock_drills_edited"),
            QStringList { "stock_drills_edited(location=project_colours)" });

        // One undo reverses both halves of the take, the stock and the issue. Putting back the
        // stock alone would leave an issue resolved by bags that are in the spares again.
        awaitTask(result->undo());
        QCOMPARE(scene.account.stockOf(QStringLiteral("310"), DrillType::Square), stock);
        QCOMPARE(scene.account.stockOf(QStringLiteral("310"), DrillType::Round), 7.0);
        QCOMPARE(issuesOf(scene.kit()), issuesBefore);
        // The undo writes the stock itself; the controller learns of it through its watch.
        QTRY_COMPARE(scene.controller->state().colorById(QStringLiteral("310"))->spares, stock);
    }

    void spareChanges_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<double>("stock");
        QTest::addColumn<double>("amount");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<double>("after");

        const double infinity = std::numeric_limits<double>::infinity();
        // A change that would go below zero stops at zero. From 0 that leaves the stock as it was,
        // so it counts as no change. From 0.3, taking 0.5 also ends at 0, but there the stock did
        // change and the result is given.
        QTest::newRow("take half a bag from none") << "change" << 0.0 << -0.5 << false << 0.0;
        QTest::newRow("add half a bag") << "change" << 1.2 << 0.5 << true << 1.7;
        QTest::newRow("take more than there is") << "change" << 0.3 << -0.5 << true << 0.0;
        // Amounts are kept to one decimal: 2.25 becomes 2.3.
        QTest::newRow("set rounds") << "set" << 1.0 << 2.25 << true << 2.3;
        QTest::newRow("set the same") << "set" << 1.0 << 1.0 << false << 1.0;
        // Setting a negative amount is refused, not cut off at zero: the stock stays 1 and there
        // is no result. An infinite amount is refused in the same way.
        QTest::newRow("set negative") << "set" << 1.0 << -1.0 << false << 1.0;
        QTest::newRow("set infinite") << "set" << 1.0 << infinity << false << 1.0;
    }
    void spareChanges()
    {
        QFETCH(QString, operation);
        QFETCH(double, stock);
        QFETCH(double, amount);
        QFETCH(double, after);
        Scene scene([](ProjectFields &fields) { fields.bagsRequired = { bagsOf("310") }; });
        // A stock of 0 is left unwritten, so that row starts from a colour with no stock entry at
        // all.
        if (stock > 0)
            scene.account.setStock(QStringLiteral("310"), { { DrillType::Square, stock } });
        // The stock was written past the controller. Waiting until its watch has brought the
        // amount in gives the operation a known start.
        QTRY_COMPARE(scene.controller->state().colorById(QStringLiteral("310"))->spares, stock);

        const auto change = awaitTask(operation == QLatin1String("set")
                ? scene.controller->setSpares(QStringLiteral("310"), amount)
                : scene.controller->changeSpares(QStringLiteral("310"), amount));
        QFETCH(bool, changed);
        QCOMPARE(change.has_value(), changed);
        QCOMPARE(scene.account.stockOf(QStringLiteral("310"), DrillType::Square), after);
        QCOMPARE(scene.controller->state().colorById(QStringLiteral("310"))->spares, after);
        if (!change) {
            QVERIFY(scene.account.events("stock_drills_edited").isEmpty());
            return;
        }
        // The result holds the stored amount, not the requested one: for the 2.25 row, after is
        // 2.3.
        QCOMPARE(change->before, stock);
        QCOMPARE(change->after, after);
        QCOMPARE(scene.account.events("stock_drills_edited").size(), 1);

        awaitTask(change->undo());
        QCOMPARE(scene.account.stockOf(QStringLiteral("310"), DrillType::Square), stock);
        QTRY_COMPARE(scene.controller->state().colorById(QStringLiteral("310"))->spares, stock);
    }

    void moveSpares()
    {
        Scene scene([](ProjectFields &fields) {
            fields.bagsRequired = { bagsOf("310"), bagsOf("550"), bagsOf("666") };
        });
        // The move goes from the given type into the square stock, so 310 should end with 1 + 1.5
        // = 2.5. 550 has round drills alone, and 666 has neither round nor square ones.
        scene.account.setStock(
            QStringLiteral("310"), { { DrillType::Square, 1 }, { DrillType::Round, 1.5 } });
        scene.account.setStock(QStringLiteral("550"), { { DrillType::Round, 2 } });
        scene.account.setStock(QStringLiteral("666"), { { DrillType::Special, 3 } });

        const auto one
            = awaitTask(scene.controller->moveSpares(QStringLiteral("310"), DrillType::Round));
        QVERIFY(one);
        QCOMPARE(one->before, 1.0);
        QCOMPARE(one->after, 2.5);
        QCOMPARE(scene.account.events("spares_moved"),
            QStringList { "spares_moved(colours=1,bags=1.5,bulk=false)" });
        // The undo must restore both types, not just take the bags out of the target. The bulk
        // move below relies on it, as it counts these 1.5 bags again.
        awaitTask(one->undo());
        QCOMPARE(scene.account.stockOf(QStringLiteral("310"), DrillType::Square), 1.0);
        QCOMPARE(scene.account.stockOf(QStringLiteral("310"), DrillType::Round), 1.5);

        // Having nothing under the given type gives no result, whether one colour is asked for or
        // a list in which no colour can move.
        QVERIFY(!awaitTask(scene.controller->moveSpares(QStringLiteral("666"), DrillType::Round)));
        QVERIFY(!awaitTask(
            scene.controller->moveSparesOfColors({ QStringLiteral("666") }, DrillType::Round)));

        // 666 has nothing under Round: two colours move, with their 3.5 bags.
        const auto many = awaitTask(scene.controller->moveSparesOfColors(
            { QStringLiteral("310"), QStringLiteral("550"), QStringLiteral("666") },
            DrillType::Round));
        QVERIFY(many);
        QCOMPARE(many->bags, 3.5);
        // The event of the first single move is still in the list, so the bulk one is looked for
        // at the end.
        QCOMPARE(scene.account.events("spares_moved").last(),
            QStringLiteral("spares_moved(colours=2,bags=3.5,bulk=true)"));
        QCOMPARE(scene.controller->state().colorById(QStringLiteral("550"))->spares, 2.0);
        // Bags of a third type must stay where they are when their colour is named in a bulk move.
        QCOMPARE(scene.account.stockOf(QStringLiteral("666"), DrillType::Special), 3.0);
        awaitTask(many->undo());
        QCOMPARE(scene.account.stockOf(QStringLiteral("310"), DrillType::Round), 1.5);
        QCOMPARE(scene.account.stockOf(QStringLiteral("550"), DrillType::Round), 2.0);
        // 550 had no square stock before the move, so the undo has to take it back to 0 and not
        // leave the 2 bags in both places.
        QCOMPARE(scene.account.stockOf(QStringLiteral("550"), DrillType::Square), 0.0);
    }

    void addLeftovers_data()
    {
        QTest::addColumn<bool>("hadLeftovers");
        QTest::newRow("first leftovers") << false;
        QTest::newRow("added to earlier leftovers") << true;
    }
    void addLeftovers()
    {
        QFETCH(bool, hadLeftovers);
        // Shares b with the leftovers added below and holds c by itself, which covers both adding
        // to an existing amount and keeping one that isn't mentioned.
        const ProjectLeftovers earlier { QDateTime(QDate(2025, 1, 2), QTime(10, 0), Qt::LocalTime),
            DrillType::Square,
            { { QStringLiteral("b"), 0.5 }, { QStringLiteral("c"), 2.0 } } };
        Scene scene([&](ProjectFields &fields) {
            fields.bagsRequired = { bagsOf("310") };
            if (hadLeftovers)
                fields.leftovers = earlier;
        });
        scene.account.setStock(QStringLiteral("b"), { { DrillType::Square, 1 } });

        // 0.04 rounds to 0 at one decimal and NaN is no amount, so nothing is left to add. The
        // call must then give no result and touch neither the kit nor the stock, rather than store
        // an empty set of leftovers.
        QVERIFY(!awaitTask(scene.controller->addLeftovers(
            { { QStringLiteral("a"), 0.04 },
                { QStringLiteral("z"), std::numeric_limits<double>::quiet_NaN() } },
            QStringLiteral("menu"))));
        QCOMPARE(scene.kit()->leftovers,
            hadLeftovers ? std::optional<ProjectLeftovers>(earlier) : std::nullopt);
        QCOMPARE(scene.account.stockOf(QStringLiteral("a"), DrillType::Square), 0.0);

        // Here a is dropped again and b rounds from 1.25 to 1.3, hence one colour and 1.3 bags.
        // The stock of b goes from 1 to 2.3.
        const auto added = awaitTask(scene.controller->addLeftovers(
            { { QStringLiteral("a"), 0.04 }, { QStringLiteral("b"), 1.25 } },
            QStringLiteral("card")));
        QVERIFY(added);
        QCOMPARE(added->colours, 1);
        QCOMPARE(added->bags, 1.3);
        QCOMPARE(scene.account.stockOf(QStringLiteral("b"), DrillType::Square), 2.3);
        QCOMPARE(scene.account.stockOf(QStringLiteral("a"), DrillType::Square), 0.0);
        const auto leftovers = scene.kit()->leftovers;
        QVERIFY(leftovers);
        // Leftovers accumulate over several calls: 0.5 from before plus 1.3 makes 1.8. The rounded
        // amount is what gets added, to the leftovers as well as to the stock.
        QCOMPARE(leftovers->bags.value(QStringLiteral("b")), hadLeftovers ? 1.8 : 1.3);
        QCOMPARE(leftovers->bags.contains(QStringLiteral("c")), hadLeftovers);
        QVERIFY(!leftovers->bags.contains(QStringLiteral("a")));
        QCOMPARE(scene.controller->state().project->leftovers, leftovers);
        QCOMPARE(scene.account.events("stock_drills_edited"),
            QStringList { "stock_drills_edited(location=leftovers)" });
        QCOMPARE(scene.account.events("leftovers_added"),
            QStringList { "leftovers_added(colours=1,bags=1.3,from=card)" });

        // The undo puts back the earlier leftovers as a whole, or none if there were none, along
        // with the stock. It is the one undo here that records an event of its own.
        awaitTask(added->undo());
        QCOMPARE(scene.account.stockOf(QStringLiteral("b"), DrillType::Square), 1.0);
        QCOMPARE(scene.kit()->leftovers,
            hadLeftovers ? std::optional<ProjectLeftovers>(earlier) : std::nullopt);
        QCOMPARE(scene.account.events("leftovers_undone").size(), 1);
    }

    void addColorsAndUndo()
    {
        Scene scene([](ProjectFields &fields) {
            fields.bagsRequired = { bagsOf("AB01", 2) };
            fields.colourIssues = { openIssue("AB01", ColourIssueType::missing) };
        });
        // The colour is already in the kit, so there is nothing to add and no result.
        QVERIFY(!awaitTask(scene.controller->addColors({ QStringLiteral("AB01") })));

        // The ids come out of order and with a repeat. Two colours are added, and the records end
        // up in the order 09, 10, AB01, with the new ones ahead of the one that was there first.
        const auto added = awaitTask(scene.controller->addColors(
            { QStringLiteral("10"), QStringLiteral("09"), QStringLiteral("10") }));
        QVERIFY(added);
        QCOMPARE(added->count, 2);
        QTRY_COMPARE(colorIdsOfKit(scene.kit()), QStringList({ "09", "10", "AB01" }));
        // An added colour starts with no bags required. The first record is now 09, since the list
        // is ordered.
        QCOMPARE(scene.kit()->bagsRequired.first().bagsRequired, 0.0);
        QCOMPARE(test::sectionsText(scene.controller->state().allSections),
            QStringLiteral("Aurora Borealis: AB01; DMC: 09 10"));

        // An issue flagged on an added colour in the meantime goes with it.
        awaitTask(scene.controller->toggleIssue(QStringLiteral("09"), ColourIssueType::missing));
        // The two are AB01, flagged from the start, and 09, flagged just now.
        QCOMPARE(scene.controller->state().flagged.size(), 2);
        awaitTask(added->undo());
        QTRY_COMPARE(colorIdsOfKit(scene.kit()), QStringList { "AB01" });
        // The issue on AB01 was there before the colours were added, so the undo must leave it
        // alone.
        QCOMPARE(issuesOf(scene.kit()), QStringList { "AB01 missing - open" });
        QTRY_COMPARE(test::sectionsText(scene.controller->state().allSections),
            QStringLiteral("Aurora Borealis: AB01"));
    }

    void addColorsToAKitThatIsGone()
    {
        Scene scene([](ProjectFields &fields) { fields.bagsRequired = { bagsOf("310") }; });
        // Deletes the kit through the repository while the controller still exists, as if it were
        // removed from another place.
        awaitTask(scene.account.projects().deleteProject(kKit));
        // Adding must fail without a result, and the write must not bring the deleted kit back
        // into being.
        QVERIFY(!awaitTask(scene.controller->addColors({ QStringLiteral("550") })));
        QVERIFY(!scene.account.projects().projectByDocumentId(kKit));
    }

    void removeColorAndUndo()
    {
        // 310 carries two issues, this resolved one and an open one. Removing the colour has to
        // take both, and the undo has to return both.
        ColourIssue resolved = openIssue("310", ColourIssueType::missing, std::nullopt, 1);
        resolved.resolvedAt = Instant::fromMSecsSinceEpoch(1'700'000'500'000);
        resolved.resolvedBy = ColourIssueResolution::manual;
        Scene scene([&](ProjectFields &fields) {
            fields.bagsRequired = { bagsOf("310", 2), bagsOf("550", 1) };
            fields.colourIssues = { resolved,
                openIssue("310", ColourIssueType::notEnough, 1.5, 2),
                openIssue("550", ColourIssueType::missing, std::nullopt, 3) };
        });
        // A colour the kit doesn't have gives no result, so no undo is offered for it.
        QVERIFY(!awaitTask(scene.controller->removeColor(QStringLiteral("666"))));

        const auto removed = awaitTask(scene.controller->removeColor(QStringLiteral("310")));
        QVERIFY(removed);
        QTRY_COMPARE(colorIdsOfKit(scene.kit()), QStringList { "550" });
        QCOMPARE(issuesOf(scene.kit()), QStringList { "550 missing - open" });
        QVERIFY(!scene.controller->state().colorById(QStringLiteral("310")));
        // The flag in the event is about open issues; here it comes from the open shortage, not
        // from the resolved issue.
        QCOMPARE(
            scene.account.events("colour_removed"), QStringList { "colour_removed(flagged=true)" });

        awaitTask(removed->undo());
        // The store's delivery of the removal may still come in before that of the undo.
        QTRY_COMPARE(colorIdsOfKit(scene.kit()), QStringList({ "310", "550" }));
        // The old record comes back with its 2 bags. Adding the colour afresh would have given 0.
        QCOMPARE(scene.kit()->bagsRequired.first().bagsRequired, 2.0);
        // The record returns to its place before 550, but the issues are appended after the one
        // that stayed. The resolved one is still resolved, so just 310 and 550 count as flagged.
        QCOMPARE(issuesOf(scene.kit()),
            QStringList(
                { "550 missing - open", "310 missing - manual", "310 notEnough 1.5 open" }));
        QTRY_COMPARE(scene.controller->state().flagged.size(), 2);

        // Undoing again while the colour is back changes nothing.
        awaitTask(removed->undo());
        // Without that rule a second tap on undo would leave two records of 310.
        QCOMPARE(scene.kit()->bagsRequired.size(), 2);
    }

    void clearBagsRequired()
    {
        Scene scene([](ProjectFields &fields) {
            fields.bagsRequired = { bagsOf("310", 2.5), bagsOf("550", 1) };
        });
        // Clearing sets the amount to 0 and keeps the record, so the colour stays in the kit. The
        // record of 550 checks that the others are not cleared with it.
        awaitTask(scene.controller->clearBagsRequired(QStringLiteral("310")));
        QCOMPARE(scene.kit()->bagsRequired.first().bagsRequired, 0.0);
        QCOMPARE(scene.kit()->bagsRequired.last().bagsRequired, 1.0);
        QTRY_COMPARE(scene.controller->state().colorById(QStringLiteral("310"))->bagsRequired, 0.0);
    }

    // Two records of one colour (two devices added it at once): the state shows the colour
    // once and says so in the log, once, and the operations act on both records.
    void aColourWithTwoRecords()
    {
        // Set up ahead of the scene, because the warning can already come while the controller
        // builds its first state.
        test::LogCapture log;
        Scene scene([](ProjectFields &fields) {
            fields.bagsRequired = { bagsOf("310", 2), bagsOf("310", 3), bagsOf("550", 1) };
        });
        // The text has to match the log message word for word, with the kit's id and the colour in
        // it.
        const auto repeated = [&log] {
            return log.count(test::LogCapture::Level::warning,
                "The kit k1 holds more than one record of the colour 310");
        };
        QCOMPARE(colorIdsOf(scene.controller->state().colors()), QStringList({ "310", "550" }));
        // The state takes the amount of the first record, 2, and not the sum of 5.
        QCOMPARE(scene.controller->state().colorById(QStringLiteral("310"))->bagsRequired, 2.0);
        QCOMPARE(repeated(), 1);

        // Clearing just the first record would leave the 3 bags of the second one stored, so both
        // must go to 0.
        awaitTask(scene.controller->clearBagsRequired(QStringLiteral("310")));
        QCOMPARE(scene.kit()->bagsRequired.at(0).bagsRequired, 0.0);
        QCOMPARE(scene.kit()->bagsRequired.at(1).bagsRequired, 0.0);
        QCOMPARE(scene.kit()->bagsRequired.at(2).bagsRequired, 1.0);
        QTRY_COMPARE(scene.controller->state().colorById(QStringLiteral("310"))->bagsRequired, 0.0);

        const auto removed = awaitTask(scene.controller->removeColor(QStringLiteral("310")));
        QVERIFY(removed);
        QTRY_COMPARE(colorIdsOfKit(scene.kit()), QStringList { "550" });
        awaitTask(removed->undo());
        // The undo returns the two records as they were and doesn't merge them into one.
        QTRY_COMPARE(colorIdsOfKit(scene.kit()), QStringList({ "310", "310", "550" }));
        QTRY_VERIFY(scene.controller->state().colorById(QStringLiteral("310")));
        // Rebuilt many times over, the colour was logged once.
        QCOMPARE(repeated(), 1);
    }

    void issueChanges_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("issues");
        QTest::addColumn<QStringList>("flaggedEvents");

        // Toggling another type switches the open issue, and toggling the same type again removes
        // it. The switch is reported as a new flag, the removal is not, which leaves two events
        // for three steps.
        QTest::newRow("flag, then switch to not enough, then unflag")
            << QStringList { "missing", "notEnough", "notEnough" } << QStringList {}
            << QStringList { "colour_issue_flagged(issue=missing,has_bags_short=false)",
                   "colour_issue_flagged(issue=notenough,has_bags_short=false)" };
        // The amounts run 0.5, 1, 1.5, 1. The first step is reported because the issue now has an
        // amount; later steps change its size alone and are not.
        QTest::newRow("short by steps of half a bag")
            << QStringList { "notEnough", "+", "+", "+", "-" }
            << QStringList { "310 notEnough 1 open" }
            << QStringList { "colour_issue_flagged(issue=notenough,has_bags_short=false)",
                   "colour_issue_flagged(issue=notenough,has_bags_short=true)" };
        // 0.5 less 0.5 is stored as no amount, not as 0. That flips has_bags_short back to false,
        // so it is reported again.
        QTest::newRow("below half a bag leaves no amount")
            << QStringList { "notEnough", "+", "-" } << QStringList { "310 notEnough - open" }
            << QStringList { "colour_issue_flagged(issue=notenough,has_bags_short=false)",
                   "colour_issue_flagged(issue=notenough,has_bags_short=true)",
                   "colour_issue_flagged(issue=notenough,has_bags_short=false)" };
        // A missing colour has no amount short, so the 1.5 bags reached by then are dropped with
        // the switch.
        QTest::newRow("switching to missing drops the amount")
            << QStringList { "notEnough", "+", "+", "+", "missing" }
            << QStringList { "310 missing - open" }
            << QStringList { "colour_issue_flagged(issue=notenough,has_bags_short=false)",
                   "colour_issue_flagged(issue=notenough,has_bags_short=true)",
                   "colour_issue_flagged(issue=missing,has_bags_short=false)" };
        // The step is ignored for a missing colour: the issue stays as it is, and reporting finds
        // nothing new.
        QTest::newRow("an amount only for not enough")
            << QStringList { "missing", "+" } << QStringList { "310 missing - open" }
            << QStringList { "colour_issue_flagged(issue=missing,has_bags_short=false)" };
        // The second resolve finds no open issue and must not record a second event.
        QTest::newRow("resolved by hand")
            << QStringList { "missing", "resolve", "resolve" }
            << QStringList { "310 missing - manual" }
            << QStringList { "colour_issue_flagged(issue=missing,has_bags_short=false)" };
    }
    // Each step as the colour sheet takes it: the change, then reporting the flag against the
    // issue open before it.
    void issueChanges()
    {
        QFETCH(QStringList, steps);
        Scene scene([](ProjectFields &fields) { fields.bagsRequired = { bagsOf("310") }; });
        const QString id = QStringLiteral("310");
        for (const QString &step : steps) {
            // Lets pending deliveries come in first, so the issue read below is the outcome of the
            // previous step.
            scene.account.settle();
            // Taken before the change: reportFlagging() needs it to tell a new flag or a newly
            // given amount from one reported earlier.
            const auto before = scene.kit().openIssueOf(id);
            if (step == QLatin1String("+") || step == QLatin1String("-"))
                awaitTask(scene.controller->changeBagsShort(id, step == "+" ? 0.5 : -0.5));
            else if (step == QLatin1String("resolve"))
                awaitTask(scene.controller->markResolved(id));
            else
                awaitTask(scene.controller->toggleIssue(id,
                    step == QLatin1String("missing") ? ColourIssueType::missing
                                                     : ColourIssueType::notEnough));
            // The change has to have arrived before it is reported, or it would be compared with
            // an outdated state.
            scene.account.settle();
            scene.controller->reportFlagging(id, before);
        }
        QFETCH(QStringList, issues);
        QFETCH(QStringList, flaggedEvents);
        QCOMPARE(issuesOf(scene.kit()), issues);
        QCOMPARE(scene.account.events("colour_issue_flagged"), flaggedEvents);
        QCOMPARE(scene.account.events("colour_issue_resolved"),
            steps.contains(QStringLiteral("resolve"))
                ? QStringList { "colour_issue_resolved(by=manual)" }
                : QStringList {});
        // A resolved issue stays in the kit's list but no longer counts as flagged.
        QCOMPARE(scene.controller->state().flagged.size(),
            scene.kit().openIssueOf(id).has_value() ? 1 : 0);
    }

    // The kit: 310 flagged 1 bag short (3 in stock, 1.5 among round drills), 550 flagged and
    // resolved by hand (2 among round drills), 666 flagged missing (half a bag in stock) and
    // 777 never flagged.
    void recordsItsEvents_data()
    {
        // The operation is the method's name, followed after a space by an argument for those rows
        // that need one.
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QStringList>("undoEvents");

        const QString edited = QStringLiteral("stock_drills_edited(location=project_colours)");
        QTest::newRow("add a colour") << "addColors" << QStringList {} << QStringList {};
        QTest::newRow("remove a flagged colour")
            << "removeColor 310" << QStringList { "colour_removed(flagged=true)" }
            << QStringList {};
        // 550 has an issue, but a resolved one, so it is recorded as not flagged, just like a
        // colour that never had any.
        QTest::newRow("remove a colour whose issue is resolved")
            << "removeColor 550" << QStringList { "colour_removed(flagged=false)" }
            << QStringList {};
        QTest::newRow("remove a colour never flagged")
            << "removeColor 777" << QStringList { "colour_removed(flagged=false)" }
            << QStringList {};
        QTest::newRow("clear bags required")
            << "clearBagsRequired" << QStringList {} << QStringList {};
        QTest::newRow("flag, until reported") << "toggleIssue" << QStringList {} << QStringList {};
        QTest::newRow("change the amount short")
            << "changeBagsShort" << QStringList {} << QStringList {};
        QTest::newRow("resolve by hand")
            << "markResolved 310" << QStringList { "colour_issue_resolved(by=manual)" }
            << QStringList {};
        QTest::newRow("resolve with nothing open")
            << "markResolved 550" << QStringList {} << QStringList {};
        // The one bag short is covered by the 3 in stock. The two events stand in the order of
        // operationEvents(), whichever was recorded first.
        QTest::newRow("take from spares, resolving")
            << "takeFromSpares 310" << QStringList { "colour_issue_resolved(by=spares)", edited }
            << QStringList {};
        // 666 has no amount, so it counts as one bag short. The half bag there is taken, which is
        // a stock edit, but the issue stays open and no resolution is recorded.
        QTest::newRow("take from spares, not enough there")
            << "takeFromSpares 666" << QStringList { edited } << QStringList {};
        QTest::newRow("take from spares, nothing open")
            << "takeFromSpares 777" << QStringList {} << QStringList {};
        QTest::newRow("change spares")
            << "changeSpares" << QStringList { edited } << QStringList {};
        QTest::newRow("set spares") << "setSpares 2" << QStringList { edited } << QStringList {};
        // 310 already has 3 bags, so nothing changes and nothing is recorded.
        QTest::newRow("set spares to what is there")
            << "setSpares 3" << QStringList {} << QStringList {};
        QTest::newRow("move spares")
            << "moveSpares" << QStringList { "spares_moved(colours=1,bags=1.5,bulk=false)" }
            << QStringList {};
        // 1.5 bags of 310 and 2 of 550 make 3.5. 666 has nothing among the round drills and isn't
        // counted.
        QTest::newRow("move spares of colours")
            << "moveSparesOfColors" << QStringList { "spares_moved(colours=2,bags=3.5,bulk=true)" }
            << QStringList {};
        // 0.5 and 1.25, rounded to 1.3, make 1.8 bags in two colours. The 0.04 of 820 rounds to 0,
        // so that colour isn't counted.
        QTest::newRow("add leftovers") << "addLeftovers"
                                       << QStringList { "stock_drills_edited(location=leftovers)",
                                              "leftovers_added(colours=2,bags=1.8,from=prompt)" }
                                       << QStringList { "leftovers_undone()" };
    }
    // What each operation records, with its parameters, and what its undo records after it.
    void recordsItsEvents()
    {
        QFETCH(QString, operation);
        QFETCH(QStringList, events);
        QFETCH(QStringList, undoEvents);
        ColourIssue resolved = openIssue("550", ColourIssueType::missing, std::nullopt, 1);
        resolved.resolvedAt = Instant::fromMSecsSinceEpoch(1'700'000'500'000);
        resolved.resolvedBy = ColourIssueResolution::manual;
        Scene scene([&](ProjectFields &fields) {
            fields.bagsRequired = { bagsOf("310", 2), bagsOf("550"), bagsOf("666"), bagsOf("777") };
            fields.colourIssues = { openIssue("310", ColourIssueType::notEnough, 1.0, 2),
                resolved,
                openIssue("666", ColourIssueType::missing, std::nullopt, 3) };
        });
        scene.account.setStock(
            QStringLiteral("310"), { { DrillType::Square, 3 }, { DrillType::Round, 1.5 } });
        scene.account.setStock(QStringLiteral("550"), { { DrillType::Round, 2 } });
        scene.account.setStock(QStringLiteral("666"), { { DrillType::Square, 0.5 } });

        ProjectColorsController &controller = *scene.controller;
        // The first word chooses the branch below. The argument is everything after the first
        // space, and is empty for rows with the name alone.
        const QString name = operation.section(QLatin1Char(' '), 0, 0);
        const QString argument = operation.section(QLatin1Char(' '), 1);
        // Stays empty for operations that offer no undo, and for those that found nothing to
        // change.
        ColoursUndo undo;
        if (name == QLatin1String("addColors")) {
            undo = undoOf(awaitTask(controller.addColors({ QStringLiteral("820") })));
        } else if (name == QLatin1String("removeColor")) {
            undo = undoOf(awaitTask(controller.removeColor(argument)));
        } else if (name == QLatin1String("clearBagsRequired")) {
            awaitTask(controller.clearBagsRequired(QStringLiteral("310")));
        } else if (name == QLatin1String("toggleIssue")) {
            awaitTask(controller.toggleIssue(QStringLiteral("777"), ColourIssueType::notEnough));
        } else if (name == QLatin1String("changeBagsShort")) {
            awaitTask(controller.changeBagsShort(QStringLiteral("310"), 0.5));
        } else if (name == QLatin1String("markResolved")) {
            awaitTask(controller.markResolved(argument));
        } else if (name == QLatin1String("takeFromSpares")) {
            undo = undoOf(awaitTask(controller.takeFromSpares(argument)));
        } else if (name == QLatin1String("changeSpares")) {
            undo = undoOf(awaitTask(controller.changeSpares(QStringLiteral("310"), -0.5)));
        } else if (name == QLatin1String("setSpares")) {
            undo = undoOf(
                awaitTask(controller.setSpares(QStringLiteral("310"), argument.toDouble())));
        } else if (name == QLatin1String("moveSpares")) {
            undo
                = undoOf(awaitTask(controller.moveSpares(QStringLiteral("310"), DrillType::Round)));
        } else if (name == QLatin1String("moveSparesOfColors")) {
            undo = undoOf(awaitTask(controller.moveSparesOfColors(
                { QStringLiteral("310"), QStringLiteral("550"), QStringLiteral("666") },
                DrillType::Round)));
        } else if (name == QLatin1String("addLeftovers")) {
            undo = undoOf(awaitTask(controller.addLeftovers({ { QStringLiteral("310"), 0.5 },
                                                                { QStringLiteral("777"), 1.25 },
                                                                { QStringLiteral("820"), 0.04 } },
                QStringLiteral("prompt"))));
        } else {
            // Many rows expect no events, so a misspelt operation would otherwise pass without
            // having done anything.
            QFAIL(qPrintable(QStringLiteral("Unknown operation ") + operation));
        }
        // Checked before the undo runs, so that an event recorded by the undo can't pass for one
        // of the operation.
        QCOMPARE(operationEvents(scene.account), events);

        if (undo)
            awaitTask(undo());
        // Appending works because leftovers_undone is the last name in operationEvents(). An undo
        // event listed earlier there would have to be placed inside the list instead. The check
        // also shows that undoing a stock edit or a move records no second edit or move.
        QCOMPARE(operationEvents(scene.account), events + undoEvents);
    }

    // An undo offered by a snack bar still works when the screen and its controller are gone.
    void undoOutlivesTheController()
    {
        Scene scene([](ProjectFields &fields) { fields.bagsRequired = { bagsOf("310") }; });
        const auto change = awaitTask(scene.controller->setSpares(QStringLiteral("310"), 4));
        QVERIFY(change);
        // The account stays open, so the undo has to work through what it holds itself. An undo
        // that reached back into the controller would use a destroyed object here.
        scene.controller.reset();
        awaitTask(change->undo());
        // The colour had no stock before it was set to 4, so the undo takes it back to 0.
        QCOMPARE(scene.account.stockOf(QStringLiteral("310"), DrillType::Square), 0.0);
    }
};

MOSALO_TEST(ProjectColorsOperationsTest)
#include "project_colors_operations_test.moc"
