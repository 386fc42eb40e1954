/*
 * Checks the state that a ProjectColorsController derives for one kit: how its colours are grouped
 * and flagged, what stock they have, which other kits use them and which spares come up for
 * review. The usual path is to fill an account with start(), write stock or kit changes through
 * it, get the controller from controllerOf() and compare state(). What is written before the
 * controller exists is checked at once; what is written later arrives through the event loop, so
 * those tests poll with the QTRY macros first. sparesHint and parseTypedBags need no account and
 * run plain calculations over data rows.
 */
#include "pages/projects/project_colors_state.h"

#include "pages/projects/project_colors_controller.h"
#include "project_colors_account.h"
#include "support/metatypes.h"
#include "support/test_registry.h"

#include <QSignalSpy>
#include <QTest>

#include <limits>

using namespace mosalo;
using test::awaitTask;
using test::bagsOf;
using test::colorIdsOf;
using test::colorsKit;
using test::openIssue;
using test::sectionsText;

// sparesHint_data has a column of this type, and Qt Test handles columns through the metatype
// system. The macro has to stand at global scope with the fully qualified name, hence its place
// outside the namespace below.
Q_DECLARE_METATYPE(QList<mosalo::SparesOfType>)

namespace {

// Folds the optional hint into one string, so that a data row can hold "none" and a real hint in
// the same column. Whole counts lose their decimals: 2.0 bags of Square read "Square 2".
QString hintText(const std::optional<SparesOfType> &hint)
{
    return hint ? toStoredName(hint->drillType) + QLatin1Char(' ') + QString::number(hint->bags)
                : QStringLiteral("none");
}

// Keeps the order of otherKits, so comparing the list checks the sorting as well as the
// membership. A kit without a name yields an empty part before the slash.
QStringList otherKitNames(const ProjectColor &color)
{
    QStringList names;
    for (const OtherKit &other : color.otherKits) {
        names << other.project->projectName.value_or(QString()) + QLatin1Char('/')
                + QString::number(other.leftoverBags);
    }
    return names;
}

} // namespace

// The picture of one kit's colours built over the real repositories: sections, flags, stock
// under every drill type, the other kits of each colour and the spares review.
class ProjectColorsStateTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sectionsAndFlaggedColours()
    {
        test::ProjectColorsAccount account;
        const Project kit = colorsKit(QStringLiteral("k1"), [](ProjectFields &fields) {
            // 310 stands before AB01 and 550 last on purpose: the expected sections below differ
            // from this order, while the colours inside a section keep it.
            fields.bagsRequired = { bagsOf("310"),
                bagsOf("AB01"),
                bagsOf("666"),
                bagsOf("custom_gone"),
                bagsOf("no-such-colour"),
                bagsOf("550"),
                // A second record of a colour, under a drill type the kit does not use.
                BagsRequiredRecord { DrillType::Round, QStringLiteral("550"), 4 } };
            // 666 was flagged before 310.
            fields.colourIssues = { openIssue("310", ColourIssueType::missing, std::nullopt, 5),
                openIssue("666", ColourIssueType::notEnough, 1.5, 1) };
        });
        QVERIFY(account.start({ kit }));
        // The id of a custom colour exists once addNewCustomColor has returned, so the kit can't
        // name it in start() and is edited and stored again afterwards.
        const ColorCodeItem custom = account.customColors().addNewCustomColor(
            QColor(Qt::red), QStringLiteral("C1"), QStringLiteral("Mine"));
        Project withCustom = account.kit("k1");
        withCustom.edit().bagsRequired.prepend(bagsOf(custom.colorId));
        // The write has to be finished before the controller is made, since the checks below read
        // its state without polling.
        awaitTask(account.projects().modifyProjectData(withCustom));

        // Declared after the account and so destroyed before it, which keeps the account alive for
        // as long as the controller exists.
        auto controller = account.controllerOf(QStringLiteral("k1"));
        const ProjectColorsState &state = controller->state();

        QCOMPARE(colorIdsOf(state.flagged), QStringList({ "666", "310" }));
        // Flagged colours are taken out of sections, which leaves 550 as the single DMC colour. It
        // appears once although the kit holds two records of it.
        QCOMPARE(sectionsText(state.sections),
            QStringLiteral("Custom Color: %1; Aurora Borealis: AB01; DMC: 550")
                .arg(custom.colorId));
        // allSections puts 310 and 666 back at their kit positions. Aurora Borealis comes before
        // DMC even though 310 precedes AB01 in the kit, so sections do not follow the first
        // appearance of their colours.
        QCOMPARE(sectionsText(state.allSections),
            QStringLiteral("Custom Color: %1; Aurora Borealis: AB01; DMC: 310 666 550")
                .arg(custom.colorId));
        // colors() runs through the flagged colours first and then through the sections, without
        // naming a flagged colour twice.
        QCOMPARE(colorIdsOf(state.colors()),
            QStringList({ "666", "310", custom.colorId, "AB01", "550" }));
        QCOMPARE(state.colorById(QStringLiteral("666"))->issue->bagsShort, 1.5);
        QVERIFY(!state.colorById(QStringLiteral("custom_gone")));
        // Colours nothing knows are left out of the state but stay in the kit.
        QCOMPARE(account.kit("k1")->bagsRequired.size(), 8);
        // The 4 bags of the Round record are neither added to the first record nor used in its
        // place.
        QCOMPARE(state.colorById(QStringLiteral("550"))->bagsRequired, 1.0);
    }

    void sparesHint_data()
    {
        QTest::addColumn<double>("spares");
        QTest::addColumn<QList<SparesOfType>>("others");
        QTest::addColumn<bool>("hasIssue");
        QTest::addColumn<std::optional<double>>("bagsShort");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<bool>("covers");
        QTest::addColumn<double>("toTake");

        // Both types hold 2 bags, so the amount can't decide and the place in the list does.
        const QList<SparesOfType> squareTie { { DrillType::Square, 2 },
            { DrillType::CrystalSquare, 2 } };
        // Here the later type holds more, 3 against 1, which shows that the order matters for ties
        // and not in general.
        const QList<SparesOfType> specialMost { { DrillType::Square, 1 },
            { DrillType::Special, 3 } };
        QTest::newRow("no stock, a tie goes to the earlier type")
            << 0.0 << squareTie << false << std::optional<double>() << "Square 2" << false << 0.0;
        // Half a bag of the kit's own type is enough to suppress the hint while no issue is open.
        QTest::newRow("own stock, no issue")
            << 0.5 << squareTie << false << std::optional<double>() << "none" << false << 0.0;
        // One bag does not cover a shortage of 2, so the hint stays, and the bag that is there can
        // still be taken: the smaller of 1 and 2.
        QTest::newRow("short 2 with 1 in stock")
            << 1.0 << specialMost << true << std::optional<double>(2.0) << "Special 3" << false
            << 1.0;
        // Three bags cover the shortage. Taking stops at the 2 that are missing and leaves 1 in
        // stock.
        QTest::newRow("short 2 with 3 in stock")
            << 3.0 << specialMost << true << std::optional<double>(2.0) << "none" << true << 2.0;
        // Without a known shortage the stock can't be said to cover it, yet the hint is dropped
        // and the whole 0.5 is offered for taking.
        QTest::newRow("issue without amount and some stock")
            << 0.5 << specialMost << true << std::optional<double>() << "none" << false << 0.5;
        QTest::newRow("issue without amount and no stock")
            << 0.0 << specialMost << true << std::optional<double>() << "Special 3" << false << 0.0;
        // A shortage alone makes no hint: with an empty list there is no type to name.
        QTest::newRow("nothing elsewhere") << 0.0 << QList<SparesOfType>() << true
                                           << std::optional<double>(1.0) << "none" << false << 0.0;
    }
    void sparesHint()
    {
        QFETCH(double, spares);
        QFETCH(QList<SparesOfType>, others);
        QFETCH(bool, hasIssue);
        QFETCH(std::optional<double>, bagsShort);
        ProjectColor color;
        color.spares = spares;
        color.otherTypeSpares = others;
        // Rows with hasIssue false leave the issue unset, which must give false for covering and 0
        // for the bags to take, whatever the stock.
        if (hasIssue)
            color.issue = openIssue("310", ColourIssueType::notEnough, bagsShort);

        QFETCH(QString, hint);
        QFETCH(bool, covers);
        QFETCH(double, toTake);
        QCOMPARE(hintText(color.sparesHint()), hint);
        QCOMPARE(color.sparesCoverIssue(), covers);
        QCOMPARE(color.bagsToTake(), toTake);
    }

    // The stock of the kit's type and of the others as the repository holds it, a damaged row
    // included, and the hint the state derives from it.
    void stockOfEveryType()
    {
        test::ProjectColorsAccount account;
        QVERIFY(account.start({ colorsKit(QStringLiteral("k1"), [](ProjectFields &fields) {
            // With a Round kit the Square and CrystalSquare rows of 310 count as other types, and
            // the Round row of 550 as the kit's own stock.
            fields.drillType = DrillType::Round;
            fields.bagsRequired = { bagsOf("310"), bagsOf("550"), bagsOf("666") };
        }) }));
        account.setStock(
            QStringLiteral("310"), { { DrillType::Square, 2 }, { DrillType::CrystalSquare, 2 } });
        account.setStock(QStringLiteral("550"), { { DrillType::Round, 1.5 } });
        account.storeStockRow(QStringLiteral("666"), -3);

        auto controller = account.controllerOf(QStringLiteral("k1"));
        const auto color310 = controller->state().colorById(QStringLiteral("310"));
        // A colour with no row of the kit's type reads as 0 bags, not as an unknown amount.
        QCOMPARE(color310->spares, 0.0);
        QCOMPARE(color310->otherTypeSpares,
            QList<SparesOfType>({ { DrillType::Square, 2 }, { DrillType::CrystalSquare, 2 } }));
        QCOMPARE(hintText(color310->sparesHint()), QStringLiteral("Square 2"));
        QCOMPARE(controller->state().colorById(QStringLiteral("550"))->spares, 1.5);
        // A negative stored count is no stock at all.
        const auto color666 = controller->state().colorById(QStringLiteral("666"));
        QCOMPARE(color666->spares, 0.0);
        // The row must not turn up under another type either, or sparesHint() would have a type to
        // offer for it.
        QVERIFY(color666->otherTypeSpares.isEmpty());
    }

    void otherKitsOfAColour()
    {
        test::ProjectColorsAccount account;
        // Builds a kit that uses 310. The name repeats the id so that the expected list can be
        // read as ids, and the inner lambda copies its captures, so it does not depend on the
        // arguments staying alive.
        const auto using310 = [](const QString &id,
                                  ProjectStatusTypes status,
                                  std::optional<QDateTime> finished = std::nullopt,
                                  double leftover = 0) {
            return colorsKit(id, [=](ProjectFields &fields) {
                fields.projectName = id;
                fields.status = status;
                fields.dateFinished = finished;
                fields.bagsRequired = { bagsOf("310") };
                // Kits with no leftovers get no record at all and are expected to show 0 bags, as
                // in "newer/0".
                if (leftover > 0)
                    fields.leftovers = ProjectLeftovers { QDateTime::currentDateTime(),
                        DrillType::Square,
                        { { QStringLiteral("310"), leftover } } };
            });
        };
        const QDateTime may(QDate(2025, 5, 1), QTime(12, 0), Qt::LocalTime);
        // The wish-list kit, like the Round kit after it, uses the same colour and must still be
        // missing from the result.
        Project wished = using310("wished", ProjectStatusTypes::wishList);
        wished.edit().isWishList = true;
        Project round = using310("round", ProjectStatusTypes::started);
        round.edit().drillType = DrillType::Round;
        // The kits are stored in an order unlike the expected one, so a result that merely kept
        // the stored order would fail.
        QVERIFY(account.start({ using310("self", ProjectStatusTypes::started),
            using310("b-going", ProjectStatusTypes::started),
            using310("a-held", ProjectStatusTypes::onHold),
            using310("undated", ProjectStatusTypes::completedKept),
            using310("older", ProjectStatusTypes::completedSold, may.addYears(-1), 0.5),
            using310("newer", ProjectStatusTypes::completedGifted, may),
            using310("dropped", ProjectStatusTypes::abandoned),
            using310("waiting", ProjectStatusTypes::receivedNotStarted),
            using310("ordered", ProjectStatusTypes::notReceived),
            wished,
            round }));

        auto controller = account.controllerOf(QStringLiteral("self"));
        const auto color = controller->state().colorById(QStringLiteral("310"));
        // Seven of the eleven kits remain: self, ordered, wished and round drop out. Finished kits
        // come first, latest date on top and the undated one last. Among the kits being worked on,
        // a-held precedes b-going by name, though one is on hold and the other started.
        QCOMPARE(otherKitNames(*color),
            QStringList({ "newer/0",
                "older/0.5",
                "undated/0",
                "dropped/0",
                "waiting/0",
                "a-held/0",
                "b-going/0" }));
        QCOMPARE(
            toTextForm(color->otherKits.first().group), QStringLiteral("OtherKitsGroup.finished"));
    }

    // Three colours without stock of the kit's type and bags under one other type are offered
    // for review; once kept, that review is gone for good, also for a controller made later.
    void sparesReviewOfferedUntilKept()
    {
        test::ProjectColorsAccount account;
        QVERIFY(account.start({ colorsKit(QStringLiteral("k1"), [](ProjectFields &fields) {
            fields.drillType = DrillType::Round;
            fields.bagsRequired
                = { bagsOf("310"), bagsOf("550"), bagsOf("666"), bagsOf("AB01"), bagsOf("AB02") };
        }) }));
        account.setStock(QStringLiteral("310"), { { DrillType::Square, 1 } });
        account.setStock(QStringLiteral("550"), { { DrillType::Square, 2 } });
        account.setStock(QStringLiteral("AB01"), { { DrillType::Special, 1 } });
        account.setStock(QStringLiteral("AB02"), { { DrillType::Special, 1 } });

        auto controller = account.controllerOf(QStringLiteral("k1"));
        QVERIFY2(!controller->state().sparesReview, "two colours are not enough for a review");

        // 666 makes three under Square, and AB03's stock three under Special: Square is the
        // earlier type.
        account.setStock(QStringLiteral("666"), { { DrillType::Square, 0.5 } });
        // 666 was in the kit from the start and needed just stock, while AB03 needs a kit record
        // as well before its stock can count.
        Project more = account.kit("k1");
        more.edit().bagsRequired.append(bagsOf("AB03"));
        awaitTask(account.projects().modifyProjectData(more));
        // With 4 bags here Special holds 6 bags in all and Square 3.5. Square is still expected,
        // because the number of colours is compared and not the number of bags.
        account.setStock(QStringLiteral("AB03"), { { DrillType::Special, 4 } });
        // The next check dereferences the colour, so its presence is awaited first; its stock may
        // arrive in a later update.
        QTRY_VERIFY(controller->state().colorById(QStringLiteral("AB03")).has_value());
        QTRY_COMPARE(
            controller->state().colorById(QStringLiteral("AB03"))->otherTypeSpares.size(), 1);
        QVERIFY(controller->state().sparesReview);
        QCOMPARE(controller->state().sparesReview->drillType, DrillType::Square);
        QCOMPARE(colorIdsOf(controller->state().sparesReview->colors),
            QStringList({ "310", "550", "666" }));
        QCOMPARE(controller->state().sparesReview->bagsOf(
                     *controller->state().colorById(QStringLiteral("550"))),
            2.0);

        // Square, kept now, still has the longest list: nothing is suggested, also not after a
        // restart.
        controller->keepReviewedSpares();
        QVERIFY(!controller->state().sparesReview);
        // The stored entry joins the kit id and the drill type, so keeping Square for k1 says
        // nothing about Special.
        QVERIFY(account.preferences().get(kSparesReviewKept).contains(QStringLiteral("k1 Square")));
        QVERIFY(!account.controllerOf(QStringLiteral("k1"))->state().sparesReview);

        // Special with the longest list is another review.
        Project fourth = account.kit("k1");
        fourth.edit().bagsRequired.append(bagsOf("AB04"));
        awaitTask(account.projects().modifyProjectData(fourth));
        // A fourth colour puts Special ahead, four against three, which brings a review back
        // although Square was kept.
        account.setStock(QStringLiteral("AB04"), { { DrillType::Special, 1 } });
        QTRY_VERIFY(controller->state().sparesReview.has_value());
        QCOMPARE(controller->state().sparesReview->drillType, DrillType::Special);
        QCOMPARE(colorIdsOf(controller->state().sparesReview->colors),
            QStringList({ "AB01", "AB02", "AB03", "AB04" }));
    }

    // The state follows the kit, the stock and the custom colours until the controller closes.
    void followsItsSourcesUntilClosed()
    {
        test::ProjectColorsAccount account;
        QVERIFY(account.start({ colorsKit(QStringLiteral("k1"),
            [](ProjectFields &fields) { fields.bagsRequired = { bagsOf("310") }; }) }));
        auto controller = account.controllerOf(QStringLiteral("k1"));

        account.setStock(QStringLiteral("310"), { { DrillType::Square, 2.5 } });
        QTRY_COMPARE(controller->state().colorById(QStringLiteral("310"))->spares, 2.5);

        // Created without colour, code or name, so that the name checked further down can come
        // from the later update alone.
        const ColorCodeItem custom
            = account.customColors().addNewCustomColor(std::nullopt, std::nullopt, std::nullopt);
        Project kit = account.kit("k1");
        kit.edit().bagsRequired.append(bagsOf(custom.colorId));
        awaitTask(account.projects().modifyProjectData(kit));
        QTRY_VERIFY(controller->state().colorById(custom.colorId).has_value());
        // The kit is not stored again after this, so the new name must reach the state from the
        // custom colours themselves.
        account.customColors().updateCustomColor(
            QColor(Qt::blue), QStringLiteral("X"), custom.colorId, QStringLiteral("Blue"));
        QTRY_COMPARE(controller->state().colorById(custom.colorId)->item.colorName,
            std::optional<QString>(QStringLiteral("Blue")));

        controller->close();
        // Attached after close(), so a signal sent during closing would not be counted. The
        // controller object still exists and its last state can be read.
        QSignalSpy changes(controller.get(), &StateHolderBase::stateChanged);
        account.setStock(QStringLiteral("310"), { { DrillType::Square, 4 } });
        // The absence of a signal can't be polled for, so the event loop gets a fixed time in
        // which a late update would show.
        QTest::qWait(50);
        QVERIFY(changes.isEmpty());
        // The state keeps the 2.5 it had at closing and does not move to the 4 now in stock.
        QCOMPARE(controller->state().colorById(QStringLiteral("310"))->spares, 2.5);
    }

    void parseTypedBags_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<double>>("bags");
        QTest::newRow("comma and blanks") << " 2,5 " << std::optional<double>(2.5);
        QTest::newRow("rounded") << "1.04" << std::optional<double>(1.0);
        // 1.25 is exact in binary, so this is a true half: it goes up to 1.3, where rounding to
        // the even digit would give 1.2.
        QTest::newRow("half up") << "1.25" << std::optional<double>(1.3);
        // A typed zero is a valid amount and differs from the empty result of unreadable text.
        QTest::newRow("zero") << "0" << std::optional<double>(0.0);
        QTest::newRow("words") << "abc" << std::optional<double>();
        QTest::newRow("negative") << "-1" << std::optional<double>();
        QTest::newRow("empty") << "" << std::optional<double>();
        // Qt's own conversion accepts "inf" and "nan" as numbers, so a successful conversion is
        // not enough to accept a text.
        QTest::newRow("infinite") << "inf" << std::optional<double>();
        QTest::newRow("not a number") << "nan" << std::optional<double>();
    }
    void parseTypedBags()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<double>, bags);
        // The namespace has to be spelled out: inside the class the bare name finds this slot,
        // which takes no arguments.
        QCOMPARE(mosalo::parseTypedBags(text), bags);
    }
};

// The class is declared in a source file, so the moc output is included after it; it supplies the
// meta-object through which Qt Test finds the slots and their _data partners.
MOSALO_TEST(ProjectColorsStateTest)
#include "project_colors_state_test.moc"
