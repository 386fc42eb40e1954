/*
 * Checks the leftovers record of a kit: when it was added, its drill type, and a map from colour
 * to a number of bags. Missing bags and a missing date have defaults, while the drill type is
 * required and a wrong value throws std::invalid_argument. Equality looks at the content of the
 * map and not at the order of its keys, and it tells a local date from a UTC one.
 */
#include "models/project_leftovers.h"
#include "record_printing.h"
#include "support/test_registry.h"
#include "utils/json.h"

#include <QTest>

#include <stdexcept>

using namespace mosalo;

class ProjectLeftoversTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsBagCountsAsReals()
    {
        const auto leftovers = ProjectLeftovers::fromJson(Json::parse(
            R"({"addedAt": 1000, "drillType": "Round", "bags": {"310": 2, "B5200": 0.5}})"));
        // The integer 2 in the JSON is read as a real, since a count may also be a part of a bag
        // such as 0.5.
        QCOMPARE(leftovers.bags.value("310"), 2.0);
        QCOMPARE(leftovers.bags.value("B5200"), 0.5);
        QCOMPARE(leftovers.bags.size(), 2);
        QCOMPARE(leftovers.drillType, DrillType::Round);
        QCOMPARE(leftovers.addedAt.toMSecsSinceEpoch(), 1000);
    }

    void readsMissingBagsAsEmptyAndAMissingDateAsTheEpoch()
    {
        const auto leftovers
            = ProjectLeftovers::fromJson(Json::parse(R"({"drillType": "Square"})"));
        QVERIFY(leftovers.bags.isEmpty());
        // A missing date gives the epoch and no error, so the record can be read with its drill
        // type alone.
        QVERIFY(sameDateTime(leftovers.addedAt, epochDateTime()));
    }

    void rejectsMalformedLeftovers_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("expected");
        // The path in the message goes down to the key of the bag. A null count is refused and not
        // taken as 0.
        QTest::newRow("null bag") << R"({"drillType": "Round", "bags": {"310": null}})"
                                  << "ProjectLeftovers.bags.310: expected a number, got null";
        QTest::newRow("text bag") << R"({"drillType": "Round", "bags": {"310": "2"}})"
                                  << "ProjectLeftovers.bags.310";
        // The bags as a whole may be null, as the message says, in contrast to a single count.
        QTest::newRow("bags as list") << R"({"drillType": "Round", "bags": [2]})"
                                      << "ProjectLeftovers.bags: expected a map or null, got [2]";
        QTest::newRow("no drill type") << R"({"bags": {}})"
                                       << "ProjectLeftovers.drillType";
        QTest::newRow("unknown drill type") << R"({"drillType": "Hex"})"
                                            << "`Hex`";
    }
    void rejectsMalformedLeftovers()
    {
        QFETCH(QString, json);
        QFETCH(QString, expected);
        try {
            (void)ProjectLeftovers::fromJson(Json::parse(json.toStdString()));
            QFAIL("the leftovers must not read");
        } catch (const std::invalid_argument &error) {
            QVERIFY2(QString::fromUtf8(error.what()).contains(expected), error.what());
        }
    }

    void comparesTheBagsDeeplyInAnyOrder()
    {
        const auto a = ProjectLeftovers::fromJson(
            Json::parse(R"({"addedAt": 1, "drillType": "Round", "bags": {"1": 2, "2": 0.5}})"));
        const auto b = ProjectLeftovers::fromJson(
            Json::parse(R"({"addedAt": 1, "drillType": "Round", "bags": {"2": 0.5, "1": 2.0}})"));
        QCOMPARE(a, b);
        // The two maps were filled in different order and with 2 against 2.0, so the hash must
        // depend on neither.
        QCOMPARE(qHash(a), qHash(b));
        ProjectLeftovers c = a;
        // Replaces the 0.5 that is already stored under this key. The two maps keep the same keys
        // and differ in one value.
        c.bags.insert("2", 0.25);
        QVERIFY(a != c);
        c = a;
        // Starts again from an equal copy and changes only the time spec. The instant stays the
        // same, yet the records must differ.
        c.addedAt = a.addedAt.toDateTime().toUTC();
        QVERIFY(a != c);
    }

    void writesAndPrintsTheBags()
    {
        ProjectLeftovers leftovers;
        leftovers.addedAt = QDateTime::fromMSecsSinceEpoch(1000, Qt::UTC);
        leftovers.drillType = DrillType::Round;
        leftovers.bags = { { "310", 2.0 }, { "311", 0.5 } };
        // The JSON holds the date as 1000 milliseconds, while the text form prints it as one
        // second past the epoch. The date is in UTC so that this text does not depend on the
        // machine's zone.
        QCOMPARE(QString::fromStdString(leftovers.toJson().dump()),
            QStringLiteral(R"({"addedAt":1000,"drillType":"Round","bags":{"310":2.0,"311":0.5}})"));
        QCOMPARE(leftovers.toString(),
            QStringLiteral("ProjectLeftovers(addedAt: 1970-01-01 00:00:01.000Z, drillType: "
                           "DrillType.Round, bags: {310: 2.0, 311: 0.5})"));
    }
};

MOSALO_TEST(ProjectLeftoversTest)
#include "project_leftovers_test.moc"
