#include "models/bags_required_record.h"
#include "record_printing.h"
#include "support/test_registry.h"
#include "utils/json.h"

#include <QTest>

#include <stdexcept>

using namespace mosalo;

class BagsRequiredRecordTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsACountOfBagsAsAReal()
    {
        const auto record = BagsRequiredRecord::fromJson(
            Json::parse(R"({"drillType": "CrystalRound", "colorId": "310", "bagsRequired": 2})"));
        QCOMPARE(record, (BagsRequiredRecord { DrillType::CrystalRound, "310", 2.0 }));
        QCOMPARE(QString::fromStdString(record.toJson().dump()),
            QStringLiteral(R"({"drillType":"CrystalRound","colorId":"310","bagsRequired":2.0})"));
    }

    void readsAMissingCountAsZero()
    {
        const auto record = BagsRequiredRecord::fromJson(
            Json::parse(R"({"drillType": "Round", "colorId": "1"})"));
        QCOMPARE(record.bagsRequired, 0.0);
    }

    void rejectsMalformedRecords_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no drill type") << R"({"colorId": "1"})"
                                       << "BagsRequiredRecord.drillType: A value must be provided. "
                                          "Supported values: Round, Square";
        QTest::newRow("unknown drill type")
            << R"({"drillType": "round", "colorId": "1"})"
            << "`round` is not one of the supported DrillType values";
        QTest::newRow("no colour") << R"({"drillType": "Round"})"
                                   << "BagsRequiredRecord.colorId";
        QTest::newRow("count as text")
            << R"({"drillType": "Round", "colorId": "1", "bagsRequired": "2"})"
            << "BagsRequiredRecord.bagsRequired: expected a number";
    }
    void rejectsMalformedRecords()
    {
        QFETCH(QString, json);
        QFETCH(QString, expected);
        try {
            (void)BagsRequiredRecord::fromJson(Json::parse(json.toStdString()));
            QFAIL("the record must not read");
        } catch (const std::invalid_argument &error) {
            QVERIFY2(QString::fromUtf8(error.what()).contains(expected), error.what());
        }
    }

    void comparesCountsNumerically()
    {
        const BagsRequiredRecord a { DrillType::Round, "1", 0.0 };
        const BagsRequiredRecord b { DrillType::Round, "1", -0.0 };
        QCOMPARE(a, b);
        QCOMPARE(qHash(a), qHash(b));
        QVERIFY(a != (BagsRequiredRecord { DrillType::Square, "1", 0.0 }));
    }

    void printsItsFields()
    {
        QCOMPARE((BagsRequiredRecord { DrillType::Round, "310", 1.5 }.toString()),
            QStringLiteral("BagsRequiredRecord(drillType: DrillType.Round, colorId: 310, "
                           "bagsRequired: 1.5)"));
    }
};

MOSALO_TEST(BagsRequiredRecordTest)
#include "bags_required_record_test.moc"
