/*
 * Checks how a stock record is read from JSON, written back and printed. Reading gets the id as a
 * separate argument, leaves null and absent counts unset, and throws on a wrong type without
 * touching the record. Writing puts 0.0 for unset counts, so unset and zero are told apart in
 * memory and in the printed text, but not in the stored JSON.
 */
#include "models/combined_stock_record.h"
#include "support/test_registry.h"
#include "utils/json.h"

#include <QTest>

#include <stdexcept>

using namespace mosalo;

class CombinedStockRecordTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsCountsAndColour()
    {
        const auto record = CombinedStockRecord::fromJson(
            Json::parse(R"({"colorId":"310","Round":2,"Square":1.5,"Special":null,"extra":"x"})"),
            QStringLiteral("row-1"));
        QCOMPARE(record.id, QStringLiteral("row-1"));
        QCOMPARE(record.colorId, QStringLiteral("310"));
        QCOMPARE(record.round, 2.0);
        QCOMPARE(record.square, 1.5);
        // A null count and an absent one both stay unset, and the unknown key "extra" does no
        // harm.
        QVERIFY(!record.special);
        QVERIFY(!record.crystalSquare);
        // An unset count still reads as 0.0 here, so callers need not tell the two apart.
        QCOMPARE(record.bagsLeftFor(DrillType::CrystalSquare), 0.0);
    }

    void rejectsAValueOfTheWrongType_data()
    {
        QTest::addColumn<QString>("json");
        // Text the error message has to contain: the offending field, or the record's type when
        // the value is no map at all.
        QTest::addColumn<QString>("key");
        QTest::newRow("count as text") << R"({"colorId":"310","Round":"2"})"
                                       << "Round";
        QTest::newRow("count as boolean") << R"({"colorId":"310","CrystalSpecial":true})"
                                          << "CrystalSpecial";
        QTest::newRow("colour id as number") << R"({"colorId":310})"
                                             << "colorId";
        QTest::newRow("not a map") << R"([1,2])"
                                   << "CombinedStockRecord";
    }

    void rejectsAValueOfTheWrongType()
    {
        QFETCH(QString, json);
        QFETCH(QString, key);
        CombinedStockRecord record;
        // Values that differ from those in the rows. In "count as text" the colour id "310" is
        // valid, so a reader that assigned field by field would have replaced "kept" before
        // failing on the count.
        record.colorId = QStringLiteral("kept");
        record.round = 7.0;
        try {
            record.setFromJson(Json::parse(json.toStdString()));
            QFAIL("the record was read");
        } catch (const std::invalid_argument &error) {
            QVERIFY2(QString::fromUtf8(error.what()).contains(key), error.what());
        }
        QCOMPARE(record.colorId, QStringLiteral("kept"));
        QCOMPARE(record.round, 7.0);
    }

    void writesEveryCountInStoredOrderWithoutTheId()
    {
        CombinedStockRecord record;
        record.id = QStringLiteral("row-1");
        record.colorId = QStringLiteral("310");
        // Set out of the stored order on purpose; the output must still put Round second and
        // CrystalRound fourth.
        record.setBagsLeft(DrillType::CrystalRound, 3.5).setBagsLeft(DrillType::Round, 1);
        // Compared as text, because the order of the keys and the form of the numbers, 1.0 for 1,
        // count as well as the values.
        QCOMPARE(QString::fromStdString(record.toJson().dump()),
            QStringLiteral(R"({"colorId":"310","Square":0.0,"Round":1.0,"Special":0.0,)"
                           R"("CrystalRound":3.5,"CrystalSquare":0.0,"CrystalSpecial":0.0})"));
        QCOMPARE(CombinedStockRecord::fromJson(record.toJson(), record.id)
                     .bagsLeftFor(DrillType::CrystalRound),
            3.5);
    }

    void printsItsFields()
    {
        CombinedStockRecord record;
        record.colorId = QStringLiteral("310");
        // Only one count is set, so the others must print as null and not as the 0.0 that toJson()
        // writes.
        record.square = 2.0;
        QCOMPARE(record.toString(),
            QStringLiteral("CombinedStockRecord(id: null, colorId: 310, Square: 2.0, Round: null, "
                           "Special: null, CrystalRound: null, CrystalSquare: null, "
                           "CrystalSpecial: null)"));
        QCOMPARE((StockTotal { QStringLiteral("310"), DrillType::Round, 1.5 }).toString(),
            QStringLiteral("StockTotal(colorId: 310, drillType: DrillType.Round, bags: 1.5)"));
        QCOMPARE((StockChange { QStringLiteral("310"), DrillType::Special, -1.0 }).toString(),
            QStringLiteral("StockChange(colorId: 310, drillType: DrillType.Special, delta: -1.0)"));
    }
};

MOSALO_TEST(CombinedStockRecordTest)
#include "combined_stock_record_test.moc"
