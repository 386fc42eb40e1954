/*
 * Checks how a BagsLeftRecord is read from JSON, written back and printed. Reading fills in
 * defaults for an absent drill type and absent counts, cuts real counts to integers and throws
 * std::invalid_argument for values it cannot take. The error texts name the record and the field,
 * and the table of malformed records relies on that.
 */
#include "models/bags_left_record.h"
#include "record_printing.h"
#include "support/test_registry.h"
#include "utils/json.h"

#include <QTest>

#include <stdexcept>

using namespace mosalo;

class BagsLeftRecordTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Only the colour is required. An absent drill type reads as Square and absent counts read as
    // 0.
    void readsAColourAloneAsNoSquareBags()
    {
        const auto record = BagsLeftRecord::fromJson(Json::parse(R"({"colorId": "310"})"));
        QCOMPARE(record, (BagsLeftRecord { DrillType::Square, "310", 0, 0 }));
    }

    void cutsRealCountsTowardZero()
    {
        const auto record = BagsLeftRecord::fromJson(Json::parse(
            R"({"drillType": "Round", "colorId": "310", "fullLeft": 2.9, "partialLeft": -1.5})"));
        // Cutting differs from rounding, which would give 3 here, and from flooring, which would
        // turn -1.5 into -2. Negative counts are kept.
        QCOMPARE(record.fullLeft, 2);
        QCOMPARE(record.partialLeft, -1);
    }

    void writesCountsAsIntegers()
    {
        const BagsLeftRecord record { DrillType::Round, "310", 2, 1 };
        // Comparing the text also pins the order of the keys and the integer form, 2 and not 2.0.
        QCOMPARE(QString::fromStdString(record.toJson().dump()),
            QStringLiteral(
                R"({"drillType":"Round","colorId":"310","fullLeft":2,"partialLeft":1})"));
        QCOMPARE(BagsLeftRecord::fromJson(record.toJson()), record);
    }

    void rejectsMalformedRecords_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("expected");
        QTest::newRow("unknown drill type") << R"({"drillType": "Hex", "colorId": "1"})"
                                            << "BagsLeftRecord.drillType: `Hex`";
        QTest::newRow("no colour") << R"({"fullLeft": 1})"
                                   << "BagsLeftRecord.colorId";
        QTest::newRow("count as text") << R"({"colorId": "1", "fullLeft": "2"})"
                                       << "BagsLeftRecord.fullLeft: expected a number";
        // 1e12 fits into 64 bits but not into a 32-bit int, whereas 1e300 in the next row fits
        // neither. The two limits have different messages, and both must be checked before
        // converting, because converting a double that is out of range is undefined in C++.
        QTest::newRow("count too large") << R"({"colorId": "1", "partialLeft": 1e12})"
                                         << "BagsLeftRecord.partialLeft: bag count out of range";
        QTest::newRow("count beyond 64 bits") << R"({"colorId": "1", "partialLeft": 1e300})"
                                              << "BagsLeftRecord.partialLeft: number out of range";
    }
    void rejectsMalformedRecords()
    {
        QFETCH(QString, json);
        QFETCH(QString, expected);
        try {
            (void)BagsLeftRecord::fromJson(Json::parse(json.toStdString()));
            // Reached only if reading did not throw. An exception of another type is not caught
            // below, so it does not pass as a proper rejection.
            QFAIL("the record must not read");
        } catch (const std::invalid_argument &error) {
            QVERIFY2(QString::fromUtf8(error.what()).contains(expected), error.what());
        }
    }

    void printsItsFields()
    {
        QCOMPARE((BagsLeftRecord { DrillType::Round, "310", 2, 1 }.toString()),
            QStringLiteral("BagsLeftRecord(drillType: DrillType.Round, colorId: 310, "
                           "fullLeft: 2, partialLeft: 1)"));
    }
};

MOSALO_TEST(BagsLeftRecordTest)
#include "bags_left_record_test.moc"
