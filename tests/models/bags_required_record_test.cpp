/*
 * Checks reading, writing, comparing, sorting and printing of BagsRequiredRecord, whose count is a
 * real number. Unlike the count, the drill type and the colour must be present, or reading throws
 * std::invalid_argument. Most of the weight lies on colorIdComparator: one table checks pairs in
 * both directions, and a further test checks the order that sortBagsRequired produces and the
 * comparator's transitivity over a mixed list.
 */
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
        // The extra parentheses keep the commas inside the braces from being taken as separators
        // of macro arguments.
        QCOMPARE(record, (BagsRequiredRecord { DrillType::CrystalRound, "310", 2.0 }));
        // The integer 2 is read into a double and therefore written as 2.0, so the text does not
        // return unchanged although the value does.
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
        // Drill type names are matched by case, so round is refused where Round is read.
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
        // 0.0 and -0.0 are equal as numbers but differ in their sign bit. Equal records must have
        // equal hashes, so the hash cannot be taken from the raw bits alone.
        const BagsRequiredRecord a { DrillType::Round, "1", 0.0 };
        const BagsRequiredRecord b { DrillType::Round, "1", -0.0 };
        QCOMPARE(a, b);
        QCOMPARE(qHash(a), qHash(b));
        QVERIFY(a != (BagsRequiredRecord { DrillType::Square, "1", 0.0 }));
    }

    void ordersColourIds_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("sign");
        // Compared as text, 310 would come after 3000, because 1 is greater than 0 at the second
        // character. By value it comes first.
        QTest::newRow("numbers by value") << "310"
                                          << "3000" << -1;
        QTest::newRow("9 before 10") << "9"
                                     << "10" << -1;
        // Ids can compare as equal without being the same text: leading zeros, surrounding blanks
        // and a plus sign do not count.
        QTest::newRow("equal as numbers") << "07"
                                          << "7" << 0;
        QTest::newRow("blanks and sign") << " +7 "
                                         << "7" << 0;
        QTest::newRow("negative") << "-3"
                                  << "2" << -1;
        // 0x10 is read as 16 and so comes after 15.
        QTest::newRow("hexadecimal") << "0x10"
                                     << "15" << 1;
        QTest::newRow("number before text") << "3000"
                                            << "A12" << -1;
        // As text, 1a would come before 2. An id that is a number as a whole precedes one that is
        // not, whatever its first character.
        QTest::newRow("number before digits and letters") << "2"
                                                          << "1a" << -1;
        QTest::newRow("text by code units") << "A12"
                                            << "Z1" << -1;
        // Text is ordered by code unit, not by the rules of a language: Z is 0x5A and a is 0x61.
        // This also puts ids starting with custom_ after those starting with a capital.
        QTest::newRow("capitals before small letters") << "Z1"
                                                       << "a1" << -1;
        QTest::newRow("catalogue before custom") << "Z1"
                                                 << "custom_abc" << -1;
        QTest::newRow("a lone sign is text") << "-"
                                             << "1" << 1;
        QTest::newRow("too large is text") << "99999999999999999999"
                                           << "A" << -1;
        QTest::newRow("same text") << "B5200"
                                   << "B5200" << 0;
    }

    void ordersColourIds()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, sign);
        // Reduces a result to -1, 0 or 1, for example 5 to 1 - 0 = 1. The table fixes only the
        // sign, so the comparator may return any magnitude.
        const auto signOf = [](int value) { return (value > 0) - (value < 0); };
        QCOMPARE(signOf(colorIdComparator(a, b)), sign);
        // Swapping the arguments must turn the sign round; equal ids give 0 both ways.
        QCOMPARE(signOf(colorIdComparator(b, a)), -sign);
    }

    // Ids that compare as numbers with each other and as text with the rest once made a cycle
    // ("2" < "10" < "1a" < "2"); the order must be total for sorting to be sound.
    void sortsMixedIdsIntoOneTotalOrder()
    {
        QList<BagsRequiredRecord> records;
        const QStringList ids { "9", "10", "A1", "custom_x", "2", "1a", "07", "7" };
        for (const QString &id : ids)
            records.append({ DrillType::Round, id, 1.0 });
        sortBagsRequired(records);
        QStringList sorted;
        // The constant view keeps the loop from detaching the implicitly shared list.
        for (const auto &record : std::as_const(records))
            sorted.append(record.colorId);
        // The five numbers come first by value, then the three texts by code unit. 07 and 7
        // compare as equal and stay in their input order, so the sort has to be stable.
        QCOMPARE(sorted, (QStringList { "2", "07", "7", "9", "10", "1a", "A1", "custom_x" }));
        // Goes through all 8 x 8 x 8 = 512 triples. Whenever a is before b and b before c, a must
        // be before c; a failure prints the three ids run together.
        for (const QString &a : ids) {
            for (const QString &b : ids) {
                for (const QString &c : ids) {
                    if (colorIdComparator(a, b) < 0 && colorIdComparator(b, c) < 0)
                        QVERIFY2(colorIdComparator(a, c) < 0, qPrintable(a + b + c));
                }
            }
        }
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
