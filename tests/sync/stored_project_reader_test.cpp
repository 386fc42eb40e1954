/*
 * Checks that two readers of a stored project agree: projectFromStoredRow, which parses the JSON
 * text in ps_data__projects directly, and projectFromRow, which reads the same row through the
 * projects view. Kits built in memory or hand-made JSON texts are written to a new account
 * database, read back both ways and compared. Where the direct reader is expected to decline a
 * row, the test asserts just that it returns nothing. The batch reader is then held to the results
 * of the single-row reader, index by index, for several thread counts.
 */
#include "bench/bench_kits.h"
#include "support/account_database_fixture.h"
#include "support/await_task.h"
#include "support/log_capture.h"
#include "support/test_registry.h"
#include "sync/stored_project_reader.h"
#include "sync/sync_schema.h"

#include <QTest>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

using namespace mosalo;
using namespace std::chrono_literals;
using test::awaitTask;

// Test tables carry values through Qt's metatype system, so Project must be known to it for
// addColumn and QFETCH. The macro has to stand at global scope, outside the namespaces.
Q_DECLARE_METATYPE(mosalo::Project)

namespace {

// Seconds are fixed at 0; the last argument is milliseconds. The instant depends on the zone of
// the running process, so the tests compare the readers with each other and not with fixed UTC
// texts.
QDateTime localTime(int year, int month, int day, int hour, int minute, int millisecond = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, 0, millisecond), Qt::LocalTime);
}

// For instants that must be exact whatever the zone, such as -1 and 0 around the epoch.
QDateTime localTimeMs(qint64 milliseconds)
{
    return QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::LocalTime);
}

Project bareStoredKit()
{
    Project kit = Project::createEmptyProject(ProjectStatusTypes::started);
    kit.edit().projectName = QStringLiteral("Lighthouse");
    return kit;
}

// Every field set, every kind of nested record, dates on a daylight-saving night and before the
// epoch. The bags left are not kept in a row.
Project fullStoredKit()
{
    Project kit;
    ProjectFields &f = kit.edit();
    f.imageUrl = QStringLiteral("https://photos.example/kit-1.jpg");
    // Quotes need escaping in JSON, the accented letters take two bytes in UTF-8, and the present
    // lies outside the 16-bit range, so QString holds it as a surrogate pair.
    f.projectName = QStringLiteral("Gift for \"Mum\" – ünïcödé ✓ 🎁");
    f.dimensions = PictureDimensions { 40.0, 50.5, SizeMeasureUnit::inch };
    f.obtainedFrom = QStringLiteral("Shop");
    f.obtainedFromUrl = QStringLiteral("https://shop.example/lighthouse");
    f.artistName = QStringLiteral("Ånne Ö");
    f.cost = 24.99;
    f.shippingCost = 3.5;
    // A zero that is set must come back as zero and not as a missing amount.
    f.taxCost = 0.0;
    f.numberOfColors = 42.0;
    f.numberOfDrills = 51234.0;
    f.drillType = DrillType::CrystalSquare;
    f.fullOrPartialDrillType = FullOrPartialDrillType::Partial;
    f.status = ProjectStatusTypes::completedKept;
    f.dateOrdered = localTime(2023, 12, 24, 18, 5, 123);
    f.dateReceived = localTime(2024, 1, 10, 9, 0);
    // 01:59:00.999, in the last minute before clocks in Berlin jump from 02:00 to 03:00.
    f.dateStarted = localTime(2024, 3, 31, 1, 59, 999);
    // In Berlin 02:30 happens twice on this night, so the local time alone does not settle the
    // instant.
    f.dateFinished = localTime(2024, 10, 27, 2, 30, 1);
    // Gives a negative count of milliseconds since the epoch.
    f.dateAbandoned = localTime(1969, 7, 20, 20, 17);
    f.priceSold = 80.0;
    f.notes = QStringLiteral("Line one\nline \"two\"\t\\ end");
    f.rating = 4.5;
    // The first session has an active time of 45 minutes, shorter than its one-hour span, so a
    // reader that worked it out from start and end would be caught. The second has none, which
    // must stay absent.
    f.workLogRecords = { WorkLogRecord { QStringLiteral("s1"),
                             localTime(2024, 3, 31, 10, 0),
                             localTime(2024, 3, 31, 11, 0),
                             45min },
        WorkLogRecord { QStringLiteral("s2"),
            localTime(2024, 4, 1, 10, 0, 250),
            localTime(2024, 4, 1, 10, 30, 750),
            std::nullopt } };
    f.bagsRequired = { BagsRequiredRecord { DrillType::CrystalSquare, QStringLiteral("310"), 2.5 },
        BagsRequiredRecord { DrillType::Round, QStringLiteral("B5200"), 1.0 } };
    f.bagsLeft = { BagsLeftRecord { DrillType::CrystalSquare, QStringLiteral("310"), 1, 2 } };
    f.progressImages = { ProgressImageRecord { QStringLiteral("https://photos.example/p1.jpg"),
                             QStringLiteral("Day 1"),
                             localTime(2024, 3, 31, 12, 0, 5) },
        ProgressImageRecord { QStringLiteral("https://photos.example/p2.jpg"),
            QStringLiteral("Day 2"),
            std::nullopt } };
    // Three states of an issue: still open, resolved but without a number, and one with every
    // value set. The last is dated -1 and 0 ms, so a reader that takes 0 for "no date" would lose
    // its resolution date.
    f.colourIssues = { ColourIssue { QStringLiteral("310"),
                           ColourIssueType::notEnough,
                           0.5,
                           localTime(2024, 4, 2, 8, 0),
                           std::nullopt,
                           std::nullopt },
        ColourIssue { QStringLiteral("B5200"),
            ColourIssueType::missing,
            std::nullopt,
            localTime(2024, 4, 2, 8, 0),
            localTime(2024, 4, 3, 8, 0),
            ColourIssueResolution::manual },
        ColourIssue { QStringLiteral("B5201"),
            ColourIssueType::missing,
            2.0,
            localTimeMs(-1),
            localTimeMs(0),
            ColourIssueResolution::spares } };
    ProjectLeftovers leftovers;
    leftovers.addedAt = localTime(2024, 7, 1, 23, 59, 2);
    leftovers.drillType = DrillType::CrystalSquare;
    leftovers.bags = { { QStringLiteral("310"), 0.5 }, { QStringLiteral("B5200"), 2.0 } };
    f.leftovers = leftovers;
    f.tags = { QStringLiteral("tag-a"), QStringLiteral("tag \"b\""), QStringLiteral("ünï") };
    f.currency = QStringLiteral("EUR");
    return kit;
}

Project wishlistKit()
{
    Project kit = Project::createEmptyProject(ProjectStatusTypes::wishList);
    ProjectFields &f = kit.edit();
    f.isWishList = true;
    f.projectName = QStringLiteral("Someday");
    f.cost = 19.9;
    f.currency = QStringLiteral("JPY");
    f.tags = { QStringLiteral("dream") };
    return kit;
}

// Texts that are there but empty, and empty lists.
Project emptyValuesKit()
{
    Project kit = Project::createEmptyProject(ProjectStatusTypes::notReceived);
    ProjectFields &f = kit.edit();
    f.imageUrl = QString();
    f.projectName = QString();
    f.obtainedFrom = QString();
    f.notes = QString();
    // The map exists but holds just its unit, which must not collapse into having no dimensions.
    f.dimensions = PictureDimensions { std::nullopt, std::nullopt, SizeMeasureUnit::cm };
    // No date and no bags are set here, so just the drill type tells these leftovers from none at
    // all.
    ProjectLeftovers leftovers;
    leftovers.drillType = DrillType::Special;
    f.leftovers = leftovers;
    return kit;
}

Project oddDatesKit()
{
    Project kit = Project::createEmptyProject(ProjectStatusTypes::abandoned);
    ProjectFields &f = kit.edit();
    f.dateOrdered = localTimeMs(-1); // a millisecond before the epoch
    f.dateReceived = localTime(1, 1, 1, 0, 0);
    // The last minute of the last four-digit year. In a zone west of Greenwich the same instant in
    // UTC already falls in the year 10000.
    f.dateStarted = localTime(9999, 12, 31, 23, 59, 999);
    f.dateFinished = localTimeMs(kMaxMillisecondsSinceEpoch); // written with a six-digit year
    f.dateAbandoned = localTime(2024, 3, 31, 3, 0); // just after the spring change in Berlin
    // A negative start at the far limit, an end at exactly 0 and a duration of 0 ms: both zeros
    // are real values and must not be read as absent.
    f.workLogRecords = { WorkLogRecord {
        QStringLiteral("far"), localTimeMs(-kMaxMillisecondsSinceEpoch), localTimeMs(0), 0ms } };
    return kit;
}

Project amountsKit()
{
    Project kit = Project::createEmptyProject(ProjectStatusTypes::completedSold);
    ProjectFields &f = kit.edit();
    // The sum is 0.30000000000000004 in memory, so the kit read back differs from this one. That
    // is why the tests compare with the view's kit rather than with the kit that was stored.
    f.cost = 0.1 + 0.2; // stored with 15 digits as 0.3
    f.shippingCost = -12.75;
    f.taxCost = 0.0001;
    // Fifteen digits, the most that the 15-digit form can keep exactly.
    f.numberOfColors = 123456789012345.0;
    f.numberOfDrills = 7.0;
    f.priceSold = 1234.5678;
    f.rating = 3.0;
    f.currency = QStringLiteral("XXX");
    // These numbers sit inside a nested list and not in a column of their own. The last is above
    // the largest signed 64-bit integer (about 9.22e18) and beyond what a double holds exactly.
    f.bagsRequired = { BagsRequiredRecord { DrillType::Special, QStringLiteral("1"), 0.1 + 0.2 },
        BagsRequiredRecord { DrillType::Special, QStringLiteral("2"), 1e-7 },
        BagsRequiredRecord { DrillType::Special, QStringLiteral("3"), 12345678901234567890.0 } };
    return kit;
}

// Stores a row's data as the download does, without the view's trigger.
const QString kInsertDataSql
    = QStringLiteral("INSERT OR REPLACE INTO ps_data__projects(id, data) VALUES (?, ?)");

// A row whose data is `data` with the columns of `base` (a JSON object text) replaced.
std::string withColumns(const Json &base, const Json &columns)
{
    // Works on a copy, so one base serves many rows. A key the base lacks is added, which is how
    // rows get unknown columns; a key it has is replaced whole, never merged.
    Json data = base;
    for (auto column = columns.begin(); column != columns.end(); ++column)
        data[column.key()] = column.value();
    return data.dump();
}

// The written row of the bare kit: the columns every row below starts from.
Json bareRow()
{
    return projectToRow(bareStoredKit());
}

} // namespace

// The fast reader against the reader of the view's rows, on rows stored in a real account
// database: what the fast reader gives must be exactly the view's kit, and what it declines the
// view decides.
class StoredProjectReaderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this before every test function and again for each row of its data table, so
    // ids such as "kit-under-test" can be reused and no row is left over from an earlier case.
    void init() { database_ = std::make_unique<test::AccountDatabaseFixture>(); }

    // Also runs after a failed check, so the database is gone before the next init.
    void cleanup() { database_.reset(); }

    void readsWrittenKitsAsTheViewDoes_data()
    {
        QTest::addColumn<Project>("kit");
        QTest::newRow("bare") << bareStoredKit();
        QTest::newRow("every field set") << fullStoredKit();
        QTest::newRow("wishlist") << wishlistKit();
        QTest::newRow("empty texts and lists") << emptyValuesKit();
        QTest::newRow("odd dates") << oddDatesKit();
        QTest::newRow("amounts and currency") << amountsKit();
        QTest::newRow("heavy kit of the benchmarks") << makeBenchKit(7);
    }

    // Stores the kit with the program's own insert statement, then reads that row through the view
    // and twice with the fast reader: once as fetched and once with spare room after the text.
    void readsWrittenKitsAsTheViewDoes()
    {
        QFETCH(Project, kit);
        const QString id = QStringLiteral("kit-under-test");
        storeKit(id, kit);
        // Not const, because its text is given more capacity further down.
        StoredRow row = storedRow(id);
        const std::optional<Project> viewKit = kitOfTheView(id);
        QVERIFY(viewKit);

        // Capture starts after the view has been read, so the check at the end covers just the two
        // fast reads.
        const test::LogCapture log;
        const std::optional<Project> fast = projectFromStoredRow(row);
        QVERIFY2(fast, "the fast reader declined a row the program wrote");
        // Texts are compared first because a mismatch then prints both kits; the equality check
        // after it can only say that they differ.
        QCOMPARE(fast->toString(), viewKit->toString());
        QVERIFY(*fast == *viewKit);
        // The id comes from the row's own id, since the kit was stored without a documentID being
        // set here.
        QCOMPARE((*fast)->documentID.value_or(QString()), id);

        // Read in place when the row's own text has room after it for the parser.
        row.data.reserve(row.data.size() + 256);
        // Reserving changes capacity alone; size and bytes stay as they were, so this read must
        // give the same kit as the first.
        const std::optional<Project> inPlace = projectFromStoredRow(row);
        QVERIFY(inPlace);
        QCOMPARE(inPlace->toString(), viewKit->toString());
        QVERIFY(log.allLines().isEmpty());
    }

    void readsRowsAsTheViewDoesOrDeclines_data()
    {
        QTest::addColumn<QByteArray>("data");
        // False means that the fast reader must return nothing. It does not say that the row is
        // bad, and the view is not asked about it.
        QTest::addColumn<bool>("fastReads");
        const Json bare = bareRow();
        // Starts from the row of the bare kit and swaps the given columns, so a case differs from
        // a readable row in just what its name says.
        const auto row = [&](const char *name, const Json &columns, bool fastReads) {
            QTest::newRow(name) << QByteArray::fromStdString(withColumns(bare, columns))
                                << fastReads;
        };
        // Takes the whole text as it is, for shapes a Json value cannot carry: repeated keys,
        // broken UTF-8, spacing between tokens and text after the end.
        const auto text = [](const char *name, const std::string &data, bool fastReads) {
            QTest::newRow(name) << QByteArray::fromStdString(data) << fastReads;
        };

        // Shapes the fast reader takes, and must read as the view does.
        row("wishlist flag true", { { "isWishList", true } }, true);
        row("wishlist flag 0", { { "isWishList", 0 } }, true);
        // The other columns are missing altogether here, not null.
        text("only the three enums",
            R"({"drillType":"Round","fullOrPartialDrillType":"Full","status":"started"})",
            true);
        // Plain values under unknown keys do not stop the fast reader; a list under one does, as a
        // case further down shows.
        row("unknown keys and image key",
            { { "imageKey", "covers/k1.jpg" }, { "documentID", "other" }, { "bagsLeft", 3 } },
            true);
        row("integer real", { { "cost", 12 }, { "rating", 5 } }, true);
        row("nested texts empty or null",
            { { "dimensions", "" }, { "workLogRecords", "null" }, { "tags", "" } },
            true);
        row("tags with other values", { { "tags", R"(["a",1,null,{"b":2},"c"])" } }, true);
        // A wrong container is tolerated for tags, colour issues and leftovers, while the work log
        // and the dimensions are declined for the same mistake below. The two groups must not be
        // treated alike.
        row("tags not a list", { { "tags", R"({"a":1})" } }, true);
        row("colour issues not a list", { { "colourIssues", R"({"colorId":"1"})" } }, true);
        row("leftovers not a map", { { "leftovers", "[1]" } }, true);
        // A resolution that is an unknown name or a number leaves the row readable, unlike a wrong
        // type in colorId, which makes the fast reader decline.
        row("unknown resolution",
            { { "colourIssues",
                R"([{"colorId":"1","issue":"missing","resolvedBy":"glue"},)"
                R"({"colorId":"2","issue":"missing","resolvedBy":7}])" } },
            true);
        row("currency not a code", { { "currency", "eur" } }, true);
        // The first is 13:30 UTC. The second has no zone and names a time that Berlin skips that
        // night. The third is one microsecond before the epoch, so cutting the fraction to .999
        // gives -1 ms while rounding gives 0; both readers must choose alike. The last has no
        // separators.
        row("dates with zones and fractions",
            { { "dateOrdered", "2024-03-05T14:30:00+01:00" },
                { "dateReceived", "2024-03-31T02:30:00" },
                { "dateStarted", "1969-12-31T23:59:59.999999Z" },
                { "dateFinished", "20240305 143000" } },
            true);
        // Picks numbers where parsers tend to differ: 9007199254740993 is 2^53 + 1, which a double
        // cannot hold, 18446744073709551615 is the largest unsigned 64-bit integer, and 1e-320 is
        // below the normal range of a double. An empty bag name and nested unknown values are
        // mixed in.
        row("nested numbers of every kind",
            { { "workLogRecords",
                  R"([{"recordId":"a","timeStarted":1.9e12,"timeEnded":-1.5,"activeDurationMs":1500.5},)"
                  R"({"recordId":"b","timeStarted":-0,"activeDurationMs":9007199254740993,"x":[[1]]}])" },
                { "bagsRequired",
                    R"([{"drillType":"Round","colorId":"1","bagsRequired":1e-320}])" },
                { "leftovers",
                    R"({"addedAt":12.9,"drillType":"Round","bags":{"":0,"b":18446744073709551615}})" },
                { "dimensions", R"({"width":1,"height":null,"unknown":{"deep":[1,2]}})" } },
            true);
        text("escapes in texts and keys",
            R"({"drillType":"Round","fullOrPartialDrillType":"Full","status":"started",)"
            "\"projectName\":\"caf\\u00e9 \\ud83c\\udf81 \\\"q\\\" \\/\","
            "\"co\\u0073t\":\"not the cost\"}",
            true);
        text("spaces between tokens",
            "\n{ \"drillType\" : \"Round\" ,\t\"fullOrPartialDrillType\":\"Full\", "
            "\"status\":\"started\", \"cost\" : 12.5 , \"isWishList\" : 1 }\r\n",
            true);

        // Shapes it declines: the view gives the verdict.
        row("number in a text column", { { "projectName", 12 } }, false);
        row("text in a real column", { { "cost", "19.90" } }, false);
        row("boolean in a real column", { { "cost", true } }, false);
        // This is how 0.1 + 0.2 prints in full, as opposed to the 0.3 that a written kit holds.
        row("real with seventeen digits", { { "cost", 0.30000000000000004 } }, false);
        // Four decimals are still read, as 1234.5678 and 0.0001 in the amounts kit show.
        row("real with five decimals", { { "cost", 1.23456 } }, false);
        row("real with an exponent", { { "cost", 1e20 } }, false);
        row("negative zero", { { "shippingCost", -0.0 } }, false);
        // As a flag, true, 0 and 1 are read; 1.0 is not, although it is the same number.
        row("wishlist flag as a real", { { "isWishList", 1.0 } }, false);
        row("wishlist flag as text", { { "isWishList", "1" } }, false);
        // Nested values are kept as JSON text inside a column, so a real object in that place is
        // declined.
        row("nested value as a map", { { "dimensions", { { "width", 1 } } } }, false);
        row("list under an unknown key", { { "extra", { 1, 2 } } }, false);
        row("nested text not JSON", { { "colourIssues", "not json" } }, false);
        row("nested text with trailing text", { { "tags", R"(["a"] x)" } }, false);
        row("bad status", { { "status", "finished" } }, false);
        row("status NULL", { { "status", nullptr } }, false);
        row("date not ISO", { { "dateStarted", "yesterday" } }, false);
        // Unlike the nested columns, where an empty text is read, an empty date makes the fast
        // reader decline.
        row("date empty", { { "dateStarted", "" } }, false);
        row("date out of range", { { "dateStarted", "+999999-01-01T00:00:00.000Z" } }, false);
        // Dates inside nested values are numbers of milliseconds, so their range is tested apart
        // from that of the ISO texts in columns.
        row("nested date out of range",
            { { "progressImages",
                R"([{"imageUrl":"u","title":"t","dateUploaded":8640000000000001}])" } },
            false);
        row("work log element without id",
            { { "workLogRecords", R"([{"timeStarted":1}])" } },
            false);
        row("work log not a list", { { "workLogRecords", R"({"recordId":"a"})" } }, false);
        row("bad colour issue element", { { "colourIssues", R"([{"colorId":1}])" } }, false);
        row("bad leftovers", { { "leftovers", R"({"drillType":"Nope"})" } }, false);
        row("bag count not a number",
            { { "leftovers", R"({"drillType":"Round","bags":{"a":"1"}})" } },
            false);
        row("bad measure unit", { { "dimensions", R"({"measureUnit":"mm"})" } }, false);
        row("dimensions not a map", { { "dimensions", "5" } }, false);
        // The length 3 is needed: without it the string would end at the NUL and the case would
        // test just "a".
        row("escaped NUL in a text", { { "notes", std::string("a\0b", 3) } }, false);
        row("key given twice in a nested map",
            { { "bagsRequired", R"([{"drillType":"Round","colorId":"1","colorId":"2"}])" } },
            false);
        // The list, the element's map and 127 inner lists make 1 + 1 + 127 = 129 levels.
        row("nested 129 deep",
            { { "workLogRecords",
                R"([{"recordId":"a","x":)" + std::string(127, '[') + std::string(127, ']')
                    + "}]" } },
            false);
        text("column given twice",
            R"({"drillType":"Round","fullOrPartialDrillType":"Full","status":"started","status":"onHold"})",
            false);
        // The bytes FF and FE never occur in valid UTF-8.
        text("invalid UTF-8",
            "{\"drillType\":\"Round\",\"fullOrPartialDrillType\":\"Full\",\"status\":\"started\","
            "\"projectName\":\"\xff\xfe\"}",
            false);
        text("not an object", R"(["Round","Full","started"])", false);
        text("trailing text",
            R"({"drillType":"Round","fullOrPartialDrillType":"Full","status":"started"} x)",
            false);
        text("not JSON", "{\"drillType\":", false);
    }

    // First reads the text straight from memory. If the row is to be taken, it is then stored,
    // read again from the database and compared with the view's kit.
    void readsRowsAsTheViewDoesOrDeclines()
    {
        QFETCH(QByteArray, data);
        QFETCH(bool, fastReads);
        const QString id = QStringLiteral("row-under-test");
        // Some of these texts the storage would refuse; the reader gets them all the same.
        const test::LogCapture log;
        // The reader gets a row that was never stored, with 1 as its rowid.
        const std::optional<Project> fast = projectFromStoredRow({ id, 1, data.toStdString() });
        QVERIFY(log.allLines().isEmpty());
        if (!fastReads) {
            // The condition in the message guards against reading an empty optional; on failure it
            // prints the kit that should not have been read.
            QVERIFY2(!fast, qPrintable(fast ? fast->toString() : QString()));
            // Leaving here keeps declined texts, some of them not even JSON, out of the database.
            return;
        }
        QVERIFY2(fast, "the fast reader declined");
        storeData(id, data.toStdString());
        // Same id and same text, now by way of the database, so storage must not have changed what
        // the reader gives.
        QVERIFY(*projectFromStoredRow(storedRow(id)) == *fast);
        const std::optional<Project> viewKit = kitOfTheView(id);
        QVERIFY2(viewKit, "the view's reader rejected the row");
        QCOMPARE(fast->toString(), viewKit->toString());
        QVERIFY(*fast == *viewKit);
    }

    // Session ids and photo addresses are held compactly where they can be; a row read and
    // written again holds the very texts it held, whatever their form.
    void writesBackTheIdsAndAddressesItRead()
    {
        // Near misses for a compact form: a UUID in lower case, in upper case and in braces, one
        // whose last character g is not hexadecimal, a short and a long ASCII id, one outside
        // ASCII and an empty one. Storing the first three as the same UUID value would lose their
        // spelling.
        const QStringList ids { QStringLiteral("0f8e2c1a-3b4d-4e5f-8a9b-0c1d2e3f4a5b"),
            QStringLiteral("0F8E2C1A-3B4D-4E5F-8A9B-0C1D2E3F4A5B"),
            QStringLiteral("{0f8e2c1a-3b4d-4e5f-8a9b-0c1d2e3f4a5b}"),
            QStringLiteral("0f8e2c1a-3b4d-4e5f-8a9b-0c1d2e3f4a5g"),
            QStringLiteral("AbCdEfGhIj"),
            QStringLiteral("a-session-id-longer-than-fifteen"),
            QStringLiteral("s\u00e9ance"),
            QString() };
        // Covers two addresses in one folder, a name without a folder, a folder without a name,
        // non-ASCII letters in the folder and in the name, and an empty address.
        const QStringList addresses { QStringLiteral("https://photos.example/u1/a.jpg"),
            QStringLiteral("https://photos.example/u1/b.jpg"),
            QStringLiteral("cover.jpg"),
            QStringLiteral("https://photos.example/u1/"),
            QStringLiteral("https://photos.example/\u00fc/stra\u00dfe.jpg"),
            QStringLiteral("https://photos.example/u1/\u5199\u771f.jpg"),
            QString() };
        Project kit = bareStoredKit();
        for (const QString &id : ids) {
            WorkLogRecord session;
            session.recordId = id;
            // All sessions share the same hour (3,600,000 ms), so just the id and the place in the
            // list tell them apart, and the checks by index need the order kept.
            session.timeStarted = localTimeMs(1'709'285'400'000);
            session.timeEnded = localTimeMs(1'709'289'000'000);
            kit.edit().workLogRecords.append(session);
        }
        for (const QString &address : addresses)
            kit.edit().progressImages.append(
                ProgressImageRecord { address, QStringLiteral("Day"), std::nullopt });
        const QString id = QStringLiteral("kit-under-test");
        storeKit(id, kit);

        const std::optional<Project> fast = projectFromStoredRow(storedRow(id));
        QVERIFY(fast);
        // Sizes are checked before the loop because at() must not be called past the end.
        QCOMPARE((*fast)->workLogRecords.size(), ids.size());
        for (qsizetype i = 0; i < ids.size(); ++i)
            QCOMPARE((*fast)->workLogRecords.at(i).recordId.toString(), ids.at(i));
        QCOMPARE((*fast)->progressImages.size(), addresses.size());
        for (qsizetype i = 0; i < addresses.size(); ++i)
            QCOMPARE((*fast)->progressImages.at(i).imageUrl.toString(), addresses.at(i));
        // Compares the written JSON texts too, so a change of spelling on the way out is caught
        // even when the values in memory look right.
        const Json written = projectToRow(kit);
        const Json again = projectToRow(*fast);
        QCOMPARE(again.at("workLogRecords").dump(), written.at("workLogRecords").dump());
        QCOMPARE(again.at("progressImages").dump(), written.at("progressImages").dump());
        const std::optional<Project> viewKit = kitOfTheView(id);
        QVERIFY(viewKit);
        QVERIFY(*fast == *viewKit);
    }

    void readsABatchAsRowByRow_data()
    {
        QTest::addColumn<int>("threads");
        // 0 leaves the number of threads to the batch reader.
        QTest::newRow("chosen for the batch") << 0;
        QTest::newRow("one thread") << 1;
        QTest::newRow("five threads") << 5;
    }

    // Stores 600 rows, reads them as one batch and then singly, and expects the same result at
    // every index, whatever the number of threads.
    void readsABatchAsRowByRow()
    {
        QFETCH(int, threads);
        // Enough rows for several threads; every 50th row from the 8th on is one to decline.
        const Json bare = bareRow();
        std::vector<SqlStatement> writes;
        for (int i = 0; i < 600; ++i) {
            // The number is padded with zeros to four digits, as in kit-0007.
            const QString id = QStringLiteral("kit-%1").arg(i, 4, 10, QLatin1Char('0'));
            if (i % 50 == 7) {
                // Hits i = 7, 57, ... 557, twelve rows. They are written as raw data, since the
                // insert statement takes a Project and "finished" is no status it could hold.
                writes.push_back({ kInsertDataSql,
                    { id.toStdString(), withColumns(bare, { { "status", "finished" } }) } });
            } else {
                writes.push_back(
                    insertProjectStatement(id, i % 50 == 9 ? fullStoredKit() : makeBenchKit(i)));
            }
        }
        // One transaction covers all the writes. The lambda refers to writes without copying it,
        // so the vector has to live until the task is done, which awaiting it here ensures.
        awaitTask(database().writeTransaction([&writes](SqlTransaction &transaction) {
            for (const SqlStatement &write : writes)
                transaction.execute(write.sql, write.params);
        }));
        // Rows come back by rowid, the order in which they were inserted, so index i here is the i
        // of the loop above.
        const std::vector<StoredRow> rows = storedRows();
        QCOMPARE(rows.size(), writes.size());

        // A declined row must leave an empty place in the result instead of being dropped, or
        // later kits would shift to the wrong row.
        const std::vector<std::optional<Project>> batch = projectsFromStoredRows(rows, threads);
        QCOMPARE(batch.size(), rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const std::optional<Project> single = projectFromStoredRow(rows[i]);
            QCOMPARE(single.has_value(), i % 50 != 7);
            QCOMPARE(batch[i].has_value(), single.has_value());
            if (single) {
                // Safe to dereference because the check above has already matched has_value for
                // both results.
                QCOMPARE((*batch[i])->documentID.value_or(QString()), rows[i].id);
                QVERIFY(*batch[i] == *single);
            }
        }
    }

private:
    // Valid only between init and cleanup, while the fixture exists.
    SyncDatabase &database() { return *database_->database(); }

    // Uses the same statement the program writes kits with, so the stored text has the form the
    // fast reader is meant for.
    void storeKit(const QString &id, const Project &kit)
    {
        const SqlStatement insert = insertProjectStatement(id, kit);
        awaitTask(database().execute(insert.sql, insert.params));
    }

    void storeData(const QString &id, const std::string &data)
    {
        awaitTask(database().execute(kInsertDataSql, { id.toStdString(), data }));
    }

    // The order by rowid is what the batch test relies on to match rows with their index. Each
    // text is copied out, so the rows outlive the query result.
    std::vector<StoredRow> storedRows()
    {
        const SqlRows rows = awaitTask(database().getAll(
            QStringLiteral("SELECT id, rowid, data FROM ps_data__projects ORDER BY rowid")));
        std::vector<StoredRow> stored;
        for (const SqlRow &row : rows) {
            stored.push_back({ QString::fromStdString(row.at("id").get<std::string>()),
                row.at("rowid").get<qint64>(),
                row.at("data").get<std::string>() });
        }
        return stored;
    }

    // Scans the whole table and returns a copy. A missing id throws, so a failed store cannot pass
    // for a declined row.
    StoredRow storedRow(const QString &id)
    {
        for (StoredRow &row : storedRows()) {
            if (row.id == id)
                return row;
        }
        throw std::logic_error("no stored row of that id");
    }

    // The kit projectFromRow reads from the view's row, or none when it rejects the row.
    std::optional<Project> kitOfTheView(const QString &id)
    {
        // The view is asked for all its columns by id, the input projectFromRow works on.
        const SqlRow row = awaitTask(database().get(
            QStringLiteral("SELECT * FROM projects WHERE id = ?"), { id.toStdString() }));
        try {
            // Only std::invalid_argument counts as a rejection; any other exception passes through
            // and is not mistaken for one.
            return projectFromRow(row);
        } catch (const std::invalid_argument &) {
            return std::nullopt;
        }
    }

    std::unique_ptr<test::AccountDatabaseFixture> database_;
};

// The include below is needed because the Q_OBJECT class is defined in a .cpp file; it has to come
// after the class.
MOSALO_TEST(StoredProjectReaderTest)
#include "stored_project_reader_test.moc"
