/*
 * Drives a ColorDetailsCubit through its public calls and compares its state with what reaches the
 * repositories of a freshly started test account. Each editing test follows the same path: stock
 * is stored, cubitOf() builds the cubit on the account's repositories, text is typed, a step, save
 * or switch is called, and the result is read back. The state changes within the call, while stock
 * writes come back later, so stock is awaited with QTRY_COMPARE or behind a marker write. Data
 * functions supply the rows of the test that shares their name.
 */
#include "pages/tab_colors/color_details_cubit.h"

#include "../projects/project_colors/project_colors_account.h"
#include "support/metatypes.h"
#include "support/test_registry.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace mosalo;
using test::colorsKit;

namespace {

ColorCodeItem dmc310()
{
    return ColorCodeItem {
        QStringLiteral("310"), QStringLiteral("310"), QStringLiteral("Black"), QColor(Qt::black)
    };
}

std::unique_ptr<ColorDetailsCubit> cubitOf(
    test::ProjectColorsAccount &account, const ColorCodeItem &color, DrillType type)
{
    // The cubit works on the account's own repositories, so each test declares the account first
    // and the cubit second; destruction runs in reverse and the cubit goes before them.
    return std::make_unique<ColorDetailsCubit>(color,
        ColorDetailsServices { account.stock(), account.projects(), account.customColors() },
        type);
}

QStringList kitIds(const QList<Project> &kits)
{
    QStringList ids;
    // A kit without a document ID still adds an entry, an empty string, so the list has as many
    // entries as there are kits.
    for (const Project &kit : kits)
        ids << kit->documentID.value_or(QString());
    return ids;
}

// Writes `bags` of another colour and waits for it to come back, so that every write started
// before it has been published too.
void writeMarker(test::ProjectColorsAccount &account, double bags)
{
    // Stores colour 321, which no test here edits, so the marker cannot disturb the counts of 310
    // that are compared afterwards.
    account.setStock(QStringLiteral("321"), { { DrillType::Square, bags } });
    QTRY_COMPARE(account.stockOf(QStringLiteral("321"), DrillType::Square), bags);
}

} // namespace

// One colour's stock editing over the real repositories: steps, saving, switching the drill
// type, the kits of the colour and the custom colour's changes.
class ColorDetailsCubitTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A step is 0.5, never goes below 0, and starts from the text as typed. A comma works as the
    // decimal separator, and text that is empty or no number counts as 0, so "abc" and plus gives
    // 0.5.
    void steps_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("increment");
        QTest::addColumn<QString>("expected");
        QTest::newRow("comma and plus") << "2,5" << true << "3";
        QTest::newRow("empty and plus") << "" << true << "0.5";
        QTest::newRow("zero and minus") << "0" << false << "0";
        // 0.3 less 0.5 would be -0.2, so the result stops at 0.
        QTest::newRow("below a half and minus") << "0.3" << false << "0";
        QTest::newRow("tenths and plus") << "1.2" << true << "1.7";
        // 1.25 less 0.5 is 0.75, which is shown with one decimal as 0.8.
        QTest::newRow("hundredths and minus") << "1.25" << false << "0.8";
        QTest::newRow("words and plus") << "abc" << true << "0.5";
        QTest::newRow("not a number and minus") << "NaN" << false << "0";
    }

    void steps()
    {
        QFETCH(QString, text);
        QFETCH(bool, increment);
        QFETCH(QString, expected);
        test::ProjectColorsAccount account;
        QVERIFY(account.start({}));
        auto cubit = cubitOf(account, dmc310(), DrillType::Round);
        // Nothing is stored for 310, and a missing record shows as "0" rather than as empty text.
        QCOMPARE(cubit->state().textBagsInStock, QStringLiteral("0"));
        cubit->onStockTextEdited(text);
        // Typing keeps the text exactly as entered, even "abc" or "2,5"; it is turned into a
        // number and reformatted only by the step that follows.
        QCOMPARE(cubit->state().textBagsInStock, text);
        if (increment)
            cubit->onIncrementStock();
        else
            cubit->onDecrementStock();
        QCOMPARE(cubit->state().textBagsInStock, expected);
    }

    // An empty `written` means that saving must leave the stock alone. That holds for a count
    // equal to the stored one, for cleared text and for a count that is not finite.
    void saving_data()
    {
        QTest::addColumn<std::optional<double>>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<std::optional<double>>("written");
        // The typed 0 equals what is already shown, yet a write is expected because the colour has
        // no record.
        QTest::newRow("no record: created at 0")
            << std::optional<double>() << "0" << std::optional<double>(0.0);
        QTest::newRow("changed") << std::optional<double>(2.0) << "2,5"
                                 << std::optional<double>(2.5);
        QTest::newRow("unchanged") << std::optional<double>(2.0) << "2" << std::optional<double>();
        QTest::newRow("cleared") << std::optional<double>(2.0) << "" << std::optional<double>();
        // 1e999 is beyond the range of a double, so it must not replace the stored 2.
        QTest::newRow("infinite") << std::optional<double>(2.0) << "1e999"
                                  << std::optional<double>();
    }

    void saving()
    {
        QFETCH(std::optional<double>, stored);
        QFETCH(QString, typed);
        QFETCH(std::optional<double>, written);
        test::ProjectColorsAccount account;
        QVERIFY(account.start({}));
        // Stored before the cubit is built, so that the cubit starts from this count and can tell
        // a changed text from an unchanged one.
        if (stored)
            account.setStock("310", { { DrillType::Round, *stored } });
        auto cubit = cubitOf(account, dmc310(), DrillType::Round);
        cubit->onStockTextEdited(typed);
        cubit->persistAllChangesIfNeeded();
        // Waiting for a later write gives the "nothing written" rows a moment at which a stray
        // write of 310 would already be visible.
        writeMarker(account, 4);
        if (written) {
            QCOMPARE(account.stockOf("310", DrillType::Round), *written);
            // A count of 0 alone would not prove a write, because a type without stock reads as 0
            // too; the record itself has to exist.
            QVERIFY(account.stock().getStockRecordOrNull("310").has_value());
        } else {
            // Only the marker was written: the colour's one queued write is the stored record's.
            QCOMPARE(account.queuedStockWrites(QStringLiteral("310")), stored ? 1 : 0);
            QCOMPARE(account.stockOf("310", DrillType::Round), stored.value_or(0.0));
        }
    }

    // Leaving a type writes its typed count and shows the count of the new type. Cleared text is
    // written as 0 here, whereas persistAllChangesIfNeeded() leaves the stored count alone for the
    // same text.
    void switchingType_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("roundAfter");
        QTest::addColumn<bool>("squareStored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("typed count, no square record") << "3" << 3.0 << false << "0";
        QTest::newRow("typed count, stored square") << "3" << 3.0 << true << "1.5";
        QTest::newRow("cleared text writes 0") << "" << 0.0 << true << "1.5";
    }

    void switchingType()
    {
        QFETCH(QString, typed);
        QFETCH(double, roundAfter);
        QFETCH(bool, squareStored);
        QFETCH(QString, shown);
        test::ProjectColorsAccount account;
        QVERIFY(account.start({}));
        // Round starts at 2, so both 3 and 0 in `roundAfter` are real changes that only the switch
        // can have written.
        if (squareStored)
            account.setStock("310", { { DrillType::Round, 2 }, { DrillType::Square, 1.5 } });
        auto cubit = cubitOf(account, dmc310(), DrillType::Round);
        cubit->onStockTextEdited(typed);
        cubit->onSwitchDrillType(DrillType::Square);
        QCOMPARE(cubit->state().drillTypeValue, DrillType::Square);
        QCOMPARE(cubit->state().textBagsInStock, shown);
        QTRY_COMPARE(account.stockOf("310", DrillType::Round), roundAfter);
        // Compared again once the Round write has come back: its publication must not replace the
        // Square count on display.
        QCOMPARE(cubit->state().textBagsInStock, shown);
        // The switch saves the type being left, so Square keeps its 1.5, or still reads 0 when it
        // was never stored.
        QCOMPARE(account.stockOf("310", DrillType::Square), squareStored ? 1.5 : 0.0);
    }

    // Kits and wishlist items of the shown type are listed; the list follows the collection.
    void kitsOfTheType()
    {
        test::ProjectColorsAccount account;
        QVERIFY(account.start(
            { colorsKit("k1",
                  [](ProjectFields &fields) { fields.bagsRequired = { test::bagsOf("310") }; }),
                colorsKit("w1",
                    [](ProjectFields &fields) {
                        fields.isWishList = true;
                        fields.status = ProjectStatusTypes::wishList;
                        fields.bagsRequired = { test::bagsOf("310") };
                    }),
                colorsKit("r1", [](ProjectFields &fields) {
                    fields.drillType = DrillType::Round;
                    fields.bagsRequired = { BagsRequiredRecord { DrillType::Round, "310", 2 } };
                }) }));
        auto cubit = cubitOf(account, dmc310(), DrillType::Square);
        // Both ask for Square bags of 310, so r1, which is a Round kit, must be missing here and
        // be the only one after the switch.
        QCOMPARE(kitIds(cubit->state().projects), (QStringList { "k1", "w1" }));
        cubit->onSwitchDrillType(DrillType::Round);
        QCOMPARE(kitIds(cubit->state().projects), QStringList { "r1" });

        Project added = colorsKit("r2", [](ProjectFields &fields) {
            fields.drillType = DrillType::Round;
            fields.bagsRequired = { BagsRequiredRecord { DrillType::Round, "310", 1 } };
        });
        auto inserting = account.projects().insertProject(added);
        // The insertion has finished when this returns, but the cubit learns of it through the
        // repository's change, hence the retrying comparison below.
        test::awaitTask(std::move(inserting));
        QTRY_COMPARE(cubit->state().projects.size(), 2);
    }

    // A stock change from elsewhere replaces the shown text; a custom colour's change reaches
    // the state; nothing is published after close().
    void followsChanges()
    {
        test::ProjectColorsAccount account;
        QVERIFY(account.start({}));
        const ColorCodeItem custom = account.customColors().addNewCustomColor(
            QColor(Qt::green), QStringLiteral("G1"), QStringLiteral("Moss"));
        auto cubit = cubitOf(account, custom, DrillType::Square);
        QCOMPARE(cubit->state().textBagsInStock, QStringLiteral("0"));
        // The 7 is never saved, so the 2.5 stored next has an unsaved edit to replace.
        cubit->onStockTextEdited("7");
        account.setStock(custom.colorId, { { DrillType::Square, 2.5 } });
        QTRY_COMPARE(cubit->state().textBagsInStock, QStringLiteral("2.5"));

        account.customColors().updateCustomColor(
            QColor(Qt::green), QStringLiteral("G2"), custom.colorId, QStringLiteral("Moss"));
        // Compared without waiting, because a custom colour's change reaches the state within the
        // update call, unlike a stock write.
        QCOMPARE(cubit->state().colorCodeItem.colorCode, std::optional<QString>("G2"));
        // Only the beginning of the text is fixed, up to the empty kit list; what follows may
        // change without breaking the test.
        QVERIFY(cubit->state().toString().startsWith(
            "ColorDetailsState(drillTypeValue: DrillType.Square, textBagsInStock: 2.5, projects: "
            "[]"));

        cubit->close();
        // The spy is attached after close(), so it counts only what the colour update and the step
        // below would publish.
        QSignalSpy changes(cubit.get(), &StateHolderBase::stateChanged);
        account.customColors().updateCustomColor(
            QColor(Qt::green), QStringLiteral("G3"), custom.colorId, QStringLiteral("Moss"));
        cubit->onIncrementStock();
        QVERIFY(changes.isEmpty());
    }

    void formattedNumOfDrills_data()
    {
        QTest::addColumn<std::optional<double>>("count");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none") << std::optional<double>() << "0";
        QTest::newRow("whole") << std::optional<double>(3.0) << "3";
        // 0.25 lies exactly between 0.2 and 0.3 and must round up, so a formatter that rounds
        // halves to even would fail this row.
        QTest::newRow("tenth") << std::optional<double>(0.25) << "0.3";
    }

    void formattedNumOfDrills()
    {
        QFETCH(std::optional<double>, count);
        QFETCH(QString, expected);
        QCOMPARE(ColorDetailsCubit::formattedNumOfDrills(count), expected);
    }
};

MOSALO_TEST(ColorDetailsCubitTest)

#include "color_details_cubit_test.moc"
