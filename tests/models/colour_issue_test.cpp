/*
 * Checks how a ColourIssue is written to JSON, read back, compared and printed. Optional fields
 * that are not set are left out of the output altogether, and dates are stored as milliseconds
 * since the epoch. Reading is strict about the colour, the kind of issue and the types of values,
 * but forgiving about an unknown resolution. The round trips depend on equality, which tells local
 * time from UTC.
 */
#include "models/colour_issue.h"
#include "record_printing.h"
#include "support/test_registry.h"
#include "utils/json.h"

#include <QTest>

#include <stdexcept>

using namespace mosalo;

namespace {
// Lists the keys in the order the object gives them, so a test can check order and absence
// together. The explicit iterator is needed because a range-based loop would yield the values
// without their keys.
QStringList keysOf(const Json &json)
{
    QStringList keys;
    for (auto entry = json.begin(); entry != json.end(); ++entry)
        keys << QString::fromStdString(entry.key());
    return keys;
}
} // namespace

class ColourIssueTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void anOpenIssueWithoutShortfallWritesThreeKeys()
    {
        ColourIssue issue;
        issue.colorId = "310";
        issue.issue = ColourIssueType::missing;
        // Local time is what reading produces. The same instant in UTC would compare as different
        // and break the round trip below.
        issue.flaggedAt = QDateTime::fromMSecsSinceEpoch(5000, Qt::LocalTime);
        const Json written = issue.toJson();
        // The unset shortfall and resolution have no keys at all; they are not written as null.
        QCOMPARE(keysOf(written), QStringList({ "colorId", "issue", "flaggedAt" }));
        QCOMPARE(written["flaggedAt"].get<qint64>(), 5000);
        QCOMPARE(ColourIssue::fromJson(written), issue);
    }

    void aResolvedIssueWritesEveryKeyInOrder()
    {
        ColourIssue issue;
        issue.colorId = "310";
        issue.issue = ColourIssueType::notEnough;
        issue.bagsShort = 1.5;
        issue.flaggedAt = QDateTime::fromMSecsSinceEpoch(5000, Qt::LocalTime);
        issue.resolvedAt = QDateTime::fromMSecsSinceEpoch(9000, Qt::LocalTime);
        issue.resolvedBy = ColourIssueResolution::spares;
        // The two raw strings are joined by the compiler into one text without a gap, so the comma
        // at the end of the first belongs to the JSON.
        QCOMPARE(QString::fromStdString(issue.toJson().dump()),
            QStringLiteral(R"({"colorId":"310","issue":"notEnough","bagsShort":1.5,)"
                           R"("flaggedAt":5000,"resolvedAt":9000,"resolvedBy":"spares"})"));
        QCOMPARE(ColourIssue::fromJson(issue.toJson()), issue);
    }

    void readsAnUnknownResolutionAsNone_data()
    {
        // The cells hold raw JSON, quotes included, so that a number and null can be put in as
        // well as strings.
        QTest::addColumn<QString>("resolvedBy");
        QTest::newRow("other name") << R"("magic")";
        QTest::newRow("wrong case") << R"("Spares")";
        QTest::newRow("number") << "5";
        QTest::newRow("null") << "null";
    }
    void readsAnUnknownResolutionAsNone()
    {
        QFETCH(QString, resolvedBy);
        const auto issue = ColourIssue::fromJson(
            Json::parse(QStringLiteral(R"({"colorId": "1", "issue": "missing", "resolvedBy": %1})")
                            .arg(resolvedBy)
                            .toStdString()));
        // The rest of the issue must still be read: a resolution that is not recognised is
        // dropped, whereas an unknown kind of issue is an error.
        QVERIFY(!issue.resolvedBy);
    }

    void readsAMissingFlagDateAsTheEpoch()
    {
        const auto issue
            = ColourIssue::fromJson(Json::parse(R"({"colorId": "1", "issue": "missing"})"));
        // A flag date is a plain value and not an optional, so an absent one becomes the epoch.
        // The resolution date and the shortfall simply stay unset.
        QVERIFY(sameDateTime(issue.flaggedAt, epochDateTime()));
        QVERIFY(!issue.resolvedAt);
        QVERIFY(!issue.bagsShort);
    }

    void rejectsMalformedIssues_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no issue")
            << R"({"colorId": "1"})"
            << "ColourIssue.issue: A value must be provided. Supported values: "
               "missing, notEnough";
        QTest::newRow("unknown issue") << R"({"colorId": "1", "issue": "lost"})"
                                       << "`lost`";
        QTest::newRow("no colour") << R"({"issue": "missing"})"
                                   << "ColourIssue.colorId";
        QTest::newRow("shortfall as text")
            << R"({"colorId": "1", "issue": "missing", "bagsShort": "1"})"
            << "ColourIssue.bagsShort";
        QTest::newRow("resolved as text")
            << R"({"colorId": "1", "issue": "missing", "resolvedAt": "x"})"
            << "ColourIssue.resolvedAt";
    }
    void rejectsMalformedIssues()
    {
        QFETCH(QString, json);
        QFETCH(QString, expected);
        // Only std::invalid_argument is accepted as a rejection, and its text must contain the
        // expected fragment.
        try {
            (void)ColourIssue::fromJson(Json::parse(json.toStdString()));
            QFAIL("the issue must not read");
        } catch (const std::invalid_argument &error) {
            QVERIFY2(QString::fromUtf8(error.what()).contains(expected), error.what());
        }
    }

    void comparesEveryField()
    {
        ColourIssue a;
        a.colorId = "1";
        a.resolvedAt = QDateTime::fromMSecsSinceEpoch(9000, Qt::LocalTime);
        ColourIssue b = a;
        QCOMPARE(a, b);
        QCOMPARE(qHash(a), qHash(b));
        // The instant is unchanged and only the time specification differs, yet the issues must be
        // unequal.
        b.resolvedAt = a.resolvedAt->toDateTime().toUTC();
        QVERIFY(a != b);
        b = a;
        b.resolvedBy = ColourIssueResolution::manual;
        QVERIFY(a != b);
        b = a;
        // A shortfall of 0 is not the same as no shortfall.
        b.bagsShort = 0.0;
        QVERIFY(a != b);
    }

    void printsItsFields()
    {
        ColourIssue issue;
        issue.colorId = "310";
        // A fixed UTC date prints the same in whatever time zone the test runs, with Z at the end.
        // The kind of issue is left at its default, which prints as missing.
        issue.flaggedAt = QDateTime(QDate(2024, 3, 1), QTime(9, 30), Qt::UTC);
        QCOMPARE(issue.toString(),
            QStringLiteral("ColourIssue(colorId: 310, issue: ColourIssueType.missing, "
                           "bagsShort: null, flaggedAt: 2024-03-01 09:30:00.000Z, "
                           "resolvedAt: null, resolvedBy: null)"));
    }
};

MOSALO_TEST(ColourIssueTest)
#include "colour_issue_test.moc"
