/*
 * Checks how kits, stock, tags and custom colours become table rows and SQL, and how they are read
 * back, with no database involved. Kits go through projectToRow, are filled up by storedRow to the
 * shape a device reads, and come back through projectFromRow. That reader throws
 * std::invalid_argument on a row it cannot read, while projectsFromRows logs such a row, leaves it
 * out and goes on. The expected date texts hold only where local time is an hour ahead of UTC in
 * winter.
 */
#include "support/json_text.h"
#include "support/log_capture.h"
#include "support/test_registry.h"
#include "sync/sync_schema.h"

#include <QRegularExpression>
#include <QTest>

using namespace mosalo;

namespace {

// Wall clock time in the zone of the process, so the instant it stands for depends on that zone.
QDateTime local(int year, int month, int day, int hour, int minute)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::LocalTime);
}

// A fixed instant whatever the zone; only its display is local. 1720000000123 is 09:46:40.123 UTC
// on 3 July 2024.
QDateTime localMs(qint64 milliseconds)
{
    return QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::LocalTime);
}

// Sets only what a kit needs to be stored and read back; the rest keeps the defaults of
// createEmptyProject. Tests that need several kits overwrite the id.
Project bareKit()
{
    Project kit = Project::createEmptyProject(ProjectStatusTypes::started);
    kit.edit().documentID = QStringLiteral("4b0c1b6e-0d7e-4a6f-9f59-0a4c2f8b1d11");
    kit.edit().projectName = QStringLiteral("Lighthouse");
    return kit;
}

// Every field that a row keeps, set; the bags left are not kept in a row.
Project fullKit()
{
    Project kit = bareKit();
    kit.edit().imageUrl = QStringLiteral("https://photos.example/cover.jpg");
    kit.edit().dimensions = PictureDimensions { 40.0, 50.0, SizeMeasureUnit::cm };
    kit.edit().obtainedFrom = QStringLiteral("Shop");
    kit.edit().obtainedFromUrl = QStringLiteral("https://shop.example/kit");
    kit.edit().artistName = QStringLiteral("Ånne Ö");
    kit.edit().cost = 12.5;
    kit.edit().shippingCost = 3.0;
    kit.edit().taxCost = 0.1;
    kit.edit().numberOfColors = 42.0;
    kit.edit().numberOfDrills = 12345.0;
    kit.edit().drillType = DrillType::CrystalRound;
    kit.edit().fullOrPartialDrillType = FullOrPartialDrillType::Partial;
    kit.edit().status = ProjectStatusTypes::completedSold;
    kit.edit().dateOrdered = local(2024, 1, 2, 9, 15);
    kit.edit().dateReceived = local(2024, 1, 20, 18, 0);
    kit.edit().dateStarted = local(2024, 3, 5, 14, 30);
    // The odd 123 milliseconds show that a date is not cut to whole seconds on its way through the
    // row.
    kit.edit().dateFinished = localMs(1720000000123);
    kit.edit().priceSold = 80.0;
    kit.edit().notes = QStringLiteral("Line one\nline \"two\"");
    kit.edit().rating = 4.5;
    // The two instants are 3,600,000 ms apart but the duration is 3,000,000 ms, so a reader that
    // worked it out from the dates would fail the round trip.
    kit.edit().workLogRecords = { WorkLogRecord { QStringLiteral("w1"),
        localMs(1709650000000),
        localMs(1709653600000),
        std::chrono::milliseconds(3000000) } };
    kit.edit().bagsRequired
        = { BagsRequiredRecord { DrillType::CrystalRound, QStringLiteral("310"), 2.0 } };
    kit.edit().progressImages
        = { ProgressImageRecord { QStringLiteral("https://photos.example/p1.jpg"),
            QStringLiteral("Day one"),
            localMs(1709650000000) } };
    kit.edit().colourIssues = { ColourIssue { QStringLiteral("310"),
        ColourIssueType::notEnough,
        1.5,
        localMs(1709650000000),
        std::nullopt,
        std::nullopt } };
    ProjectLeftovers leftovers;
    leftovers.addedAt = localMs(1720000000000);
    leftovers.drillType = DrillType::CrystalRound;
    leftovers.bags = { { QStringLiteral("310"), 0.5 } };
    kit.edit().leftovers = leftovers;
    kit.edit().tags = { QStringLiteral("tag-a"), QStringLiteral("tag-b") };
    kit.edit().currency = QStringLiteral("EUR");
    return kit;
}

// The row as the sync client gives it back: the id first, every column of the table.
SqlRow storedRow(const QString &id, const Project &kit)
{
    // The id comes from the argument and not from the kit, so a test can make the two differ.
    SqlRow row = Json::object();
    row["id"] = id.toStdString();
    const Json written = projectToRow(kit);
    // projectToRow leaves out imageKey, so that column is filled with null here. The check with
    // contains is needed because a const Json must not be indexed with a key it lacks. The
    // projects table has to stay first in the schema for front() to be right.
    for (const SyncColumn &column : syncSchema().tables.front().columns) {
        const std::string key = column.name.toStdString();
        row[key] = written.contains(key) ? written[key] : Json(nullptr);
    }
    return row;
}

// A value that is not text gives a marker instead of an exception, so a failed comparison shows
// what went wrong.
QString text(const Json &value)
{
    return value.is_string() ? QString::fromStdString(value.get<std::string>())
                             : QStringLiteral("<not text>");
}

} // namespace

class SyncSchemaTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Nothing in this class sets the zone, so it must be in force before the tests run. 5 March
    // lies outside European summer time, so this is the winter offset.
    void runsAnHourEastOfUtc()
    {
        // The date cases below only mean something when local time differs from UTC.
        QCOMPARE(local(2024, 3, 5, 14, 30).offsetFromUtc(), 3600);
    }

    // Positions are checked as well as names, so a column added in the middle or moved fails here.
    void schemaHasTheFourSynchronisedTablesWithTheirColumnsInOrder()
    {
        const SyncSchema &schema = syncSchema();
        QStringList names;
        for (const SyncTable &table : schema.tables) {
            names.append(table.name);
            QVERIFY(!table.localOnly);
        }
        QCOMPARE(names, (QStringList { "projects", "drillsStock", "configuration", "tags" }));

        const SyncTable &projects = schema.tables[0];
        // The 30 columns that projectToRow writes and imageKey, which it does not. The id is not
        // declared as a column.
        QCOMPARE(projects.columns.size(), std::size_t(31));
        QCOMPARE(projects.columns[1], (SyncColumn { "imageKey", SyncColumnType::text }));
        QCOMPARE(projects.columns[3], (SyncColumn { "isWishList", SyncColumnType::integer }));
        QCOMPARE(projects.columns[8], (SyncColumn { "cost", SyncColumnType::real }));
        QCOMPARE(projects.columns[23], (SyncColumn { "rating", SyncColumnType::real }));
        QCOMPARE(projects.columns[30], (SyncColumn { "currency", SyncColumnType::text }));

        const SyncTable &stock = schema.tables[1];
        QCOMPARE(stock.columns.front(), (SyncColumn { "colorId", SyncColumnType::text }));
        QCOMPARE(stock.columns[1], (SyncColumn { "Square", SyncColumnType::real }));
        QCOMPARE(stock.columns[2], (SyncColumn { "Round", SyncColumnType::real }));
        // The colour id and one amount for each of the six drill types.
        QCOMPARE(stock.columns.size(), std::size_t(7));
        QCOMPARE(schema.tables[2].columns,
            (std::vector<SyncColumn> {
                { "docType", SyncColumnType::text }, { "data", SyncColumnType::text } }));
        QCOMPARE(
            schema.tables[3].columns.back(), (SyncColumn { "position", SyncColumnType::real }));
    }

    void kitRowHasTheThirtyWrittenColumnsInTableOrder()
    {
        const Json row = projectToRow(fullKit());
        QStringList keys;
        // The table order (imageUrl, projectName, isWishList) is not alphabetical, so this also
        // relies on Json keeping its keys in the order they were added.
        for (const auto &[key, value] : row.items())
            keys.append(QString::fromStdString(key));
        QCOMPARE(keys, projectWrittenColumns());
        QCOMPARE(keys.size(), 30);
        // None of these three belongs in the written values: the document id travels as the row
        // id, which the statements bind as a parameter of its own.
        QVERIFY(!keys.contains("imageKey"));
        QVERIFY(!keys.contains("bagsLeft"));
        QVERIFY(!keys.contains("documentID"));
    }

    void storesALocalDateAsUtcIsoTextAndReadsBackTheSameInstant()
    {
        Project kit = bareKit();
        kit.edit().dateStarted = local(2024, 3, 5, 14, 30);
        kit.edit().dateFinished = localMs(1720000000123);
        const Json row = projectToRow(kit);
        // 14:30 local time less the one hour offset is 13:30 UTC. Milliseconds are written even
        // when they are zero.
        QCOMPARE(text(row["dateStarted"]), QStringLiteral("2024-03-05T13:30:00.000Z"));
        QCOMPARE(text(row["dateFinished"]), QStringLiteral("2024-07-03T09:46:40.123Z"));
        // A date that is not set stays null and does not become empty text.
        QVERIFY(row["dateOrdered"].is_null());

        const Project read = projectFromRow(storedRow(*kit->documentID, kit));
        QVERIFY(read->dateStarted.has_value());
        // The stored text is UTC, but the reader must hand back local time. Comparing the instants
        // alone would not notice a date left in UTC.
        QCOMPARE(read->dateStarted->timeSpec(), Qt::LocalTime);
        QCOMPARE(*read->dateStarted, local(2024, 3, 5, 14, 30));
        QVERIFY(sameDateTime(read->dateFinished, kit->dateFinished));
    }

    // Two forms of nothing live side by side: tags and colour issues become null, while the work
    // log, bags and progress images become the text "[]". Changing either form would change what
    // is stored for kits nobody edited.
    void keepsEmptyTagsAndIssuesAsNullButEmptyListsAsEmptyArrays()
    {
        const Json row = projectToRow(bareKit());
        QVERIFY(row["tags"].is_null());
        QVERIFY(row["colourIssues"].is_null());
        QVERIFY(row["dimensions"].is_null());
        QVERIFY(row["leftovers"].is_null());
        QCOMPARE(text(row["workLogRecords"]), QStringLiteral("[]"));
        QCOMPARE(text(row["bagsRequired"]), QStringLiteral("[]"));
        QCOMPARE(text(row["progressImages"]), QStringLiteral("[]"));
        // The flag is stored as the integer 0 or 1, as its column type is integer.
        QCOMPARE(test::jsonText(row["isWishList"]), test::jsonText(Json(0)));
        QCOMPARE(test::jsonText(row["rating"]), test::jsonText(Json(0.0)));
        QVERIFY(row["currency"].is_null());

        Project wish = bareKit();
        wish.edit().isWishList = true;
        QCOMPARE(test::jsonText(projectToRow(wish)["isWishList"]), test::jsonText(Json(1)));
    }

    // Stored texts are parsed before they are compared, so spacing inside them does not matter.
    // What counts is that each holds the same JSON as the toJson of its value.
    void writesNestedValuesAsJsonTextOfTheirJsonForms()
    {
        const Project kit = fullKit();
        const Json row = projectToRow(kit);
        QCOMPARE(test::jsonText(Json::parse(text(row["tags"]).toStdString())),
            test::jsonText((Json { "tag-a", "tag-b" })));
        QCOMPARE(test::jsonText(Json::parse(text(row["dimensions"]).toStdString())),
            test::jsonText(kit->dimensions->toJson()));
        QCOMPARE(test::jsonText(Json::parse(text(row["leftovers"]).toStdString())),
            test::jsonText(kit->leftovers->toJson()));
        QCOMPARE(test::jsonText(Json::parse(text(row["colourIssues"]).toStdString())),
            test::jsonText(Json::array({ kit->colourIssues.front().toJson() })));
        QCOMPARE(test::jsonText(Json::parse(text(row["workLogRecords"]).toStdString())),
            test::jsonText(Json::array({ kit->workLogRecords.front().toJson() })));
        QCOMPARE(text(row["drillType"]), QStringLiteral("CrystalRound"));
        QCOMPARE(text(row["status"]), QStringLiteral("completedSold"));
        QCOMPARE(test::jsonText(row["cost"]), test::jsonText(Json(12.5)));
        // The helpers themselves turn an empty list into null, so code that calls them directly
        // gets the same form as projectToRow.
        QCOMPARE(test::jsonText(tagsText({})), test::jsonText(Json(nullptr)));
        QCOMPARE(test::jsonText(colourIssuesText({})), test::jsonText(Json(nullptr)));
    }

    // The full kit covers the columns with values, the bare one the nulls and the "[]" texts,
    // which must read back as unset fields and empty lists. A field added to the kit but not to
    // the row shows up here once fullKit sets it.
    void fullKitReadsBackEqual()
    {
        const Project kit = fullKit();
        QCOMPARE(projectFromRow(storedRow(*kit->documentID, kit)), kit);
        const Project bare = bareKit();
        QCOMPARE(projectFromRow(storedRow(*bare->documentID, bare)), bare);
    }

    // The kit carries its own document id, yet the result must have "row-id". Comparing the whole
    // kit also proves that the foreign imageKey left no trace in any compared field.
    void theRowIdWinsAndImageKeyIsIgnored()
    {
        const Project kit = fullKit();
        SqlRow row = storedRow(QStringLiteral("row-id"), kit);
        row["imageKey"] = "written-by-another-device";
        Project expected = kit;
        expected.edit().documentID = QStringLiteral("row-id");
        QCOMPARE(projectFromRow(row), expected);
    }

    // Only the integer 1 and the boolean true count as set. Anything else reads as false and does
    // not fail the row, even 2 or the text "1".
    void readsTheWishListFlag_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("isWishList");
        QTest::newRow("integer 1") << "1" << true;
        QTest::newRow("boolean true") << "true" << true;
        QTest::newRow("integer 0") << "0" << false;
        QTest::newRow("NULL") << "null" << false;
        QTest::newRow("another number") << "2" << false;
        QTest::newRow("text 1") << "\"1\"" << false;
    }

    void readsTheWishListFlag()
    {
        QFETCH(QString, stored);
        QFETCH(bool, isWishList);
        SqlRow row = storedRow(QStringLiteral("r"), bareKit());
        row["isWishList"] = Json::parse(stored.toStdString());
        QCOMPARE(projectFromRow(row)->isWishList, isWishList);
    }

    // Each stored value is the JSON of the column, and the column's text is JSON again, hence the
    // double escaping: the "ids" case parses to a string that holds ["a","b"].
    void readsTheTagsColumn_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("tags");
        QTest::newRow("NULL") << "null" << QStringList();
        QTest::newRow("empty text") << "\"\"" << QStringList();
        QTest::newRow("not text") << "12" << QStringList();
        QTest::newRow("ids") << "\"[\\\"a\\\",\\\"b\\\"]\"" << QStringList { "a", "b" };
        // Elements that are not text are skipped and the rest keep their order, so 3 and null
        // vanish and a and b remain.
        QTest::newRow("numbers among ids")
            << "\"[\\\"a\\\",3,\\\"b\\\",null]\"" << QStringList { "a", "b" };
        // Valid JSON of another shape gives no tags but is no error, unlike text that is not JSON
        // at all.
        QTest::newRow("not a list") << "\"{\\\"a\\\":1}\"" << QStringList();
    }

    void readsTheTagsColumn()
    {
        QFETCH(QString, stored);
        QFETCH(QStringList, tags);
        const Json value = Json::parse(stored.toStdString());
        // The column reader and the whole row reader must agree on all these values.
        QCOMPARE(tagsFromText(value), tags);
        SqlRow row = storedRow(QStringLiteral("r"), bareKit());
        row["tags"] = value;
        QCOMPARE(projectFromRow(row)->tags, tags);
    }

    // The same text has two outcomes: tagsFromText answers with an empty list, while
    // projectFromRow throws. Taking the lenient answer for a whole row would show a kit as having
    // no tags although its column holds something.
    void tagsTextThatIsNotJsonGivesNoIdsButMakesTheRowUnreadable()
    {
        const Json broken = "tag-a, tag-b";
        QCOMPARE(tagsFromText(broken), QStringList());
        SqlRow row = storedRow(QStringLiteral("r"), bareKit());
        row["tags"] = broken;
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, (void)projectFromRow(row));
    }

    // Each case spoils one column of a row that otherwise reads. The value 1e400 is above the
    // largest double, about 1.8e308, so it is well-formed JSON that still cannot be held as a
    // number.
    void leavesOutRowsThatDoNotReadAndLogsEach_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("stored");
        QTest::newRow("status NULL") << "status"
                                     << "null";
        QTest::newRow("unknown status") << "status"
                                        << "\"halfDone\"";
        QTest::newRow("drill type missing") << "drillType"
                                            << "null";
        QTest::newRow("tags not JSON") << "tags"
                                       << "\"[oops\"";
        QTest::newRow("colour issues not JSON") << "colourIssues"
                                                << "\"{\"";
        QTest::newRow("work log not JSON") << "workLogRecords"
                                           << "\"nope\"";
        // Valid JSON this time, but the record id is a number, so a single bad work log entry
        // fails the whole row.
        QTest::newRow("work log element bad") << "workLogRecords"
                                              << "\"[{\\\"recordId\\\":3}]\"";
        QTest::newRow("dimensions not JSON") << "dimensions"
                                             << "\"40x50\"";
        QTest::newRow("date not ISO") << "dateStarted"
                                      << "\"5 March\"";
        // Text is not converted to a number, even when it looks like one.
        QTest::newRow("cost as text") << "cost"
                                      << "\"12\"";
        // Another device can store any text; none of these may stop the others from reading.
        QTest::newRow("number out of range") << "workLogRecords"
                                             << "\"[1e400]\"";
        // The brackets sit inside a JSON string, so parsing the test value itself is flat. The
        // depth matters only when the reader parses the text of the column.
        QTest::newRow("dimensions nested 50,000 deep")
            << "dimensions"
            << (QLatin1Char('"') + QString(50'000, QLatin1Char('['))
                   + QString(50'000, QLatin1Char(']')) + QLatin1Char('"'));
        // This text is 200,000 characters long, which also puts the limit on the length of the log
        // line to the test.
        QTest::newRow("work log nested 100,000 deep")
            << "workLogRecords"
            << (QLatin1Char('"') + QString(100'000, QLatin1Char('['))
                   + QString(100'000, QLatin1Char(']')) + QLatin1Char('"'));
    }

    // The bad row stands between two good ones, so the result shows both that reading goes on
    // after the failure and that the order is kept.
    void leavesOutRowsThatDoNotReadAndLogsEach()
    {
        QFETCH(QString, column);
        QFETCH(QString, stored);
        Project first = bareKit();
        first.edit().documentID = QStringLiteral("first");
        Project last = bareKit();
        last.edit().documentID = QStringLiteral("last");
        SqlRow bad = storedRow(QStringLiteral("bad"), bareKit());
        bad[column.toStdString()] = Json::parse(stored.toStdString());
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, (void)projectFromRow(bad));

        // Created after the direct call above, so the single error counted below comes from
        // projectsFromRows alone.
        test::LogCapture log;
        const QList<Project> kits
            = projectsFromRows({ storedRow("first", first), bad, storedRow("last", last) });
        QCOMPARE(kits, (QList<Project> { first, last }));
        QCOMPARE(log.count(test::LogCapture::Level::error, "Error parsing the project row "), 1);
        // The line quotes the row, but only its start.
        QVERIFY(log.lines(test::LogCapture::Level::error).front().size() < 1000);
    }

    // These parts may be lost without losing the kit. Colour issues are dropped one by one, while
    // leftovers and currency that do not read are left unset. This leniency starts only once the
    // text is JSON: broken JSON in colourIssues fails the row, as the cases above show.
    void badOptionalPartsDoNotFailTheRow()
    {
        SqlRow row = storedRow(QStringLiteral("r"), bareKit());
        // The first issue reads and stays; the second has a number as its kind and no colour id,
        // so one of two is left. The value is assigned as text, just as the column holds it.
        row["colourIssues"] = R"([{"colorId":"310","issue":"missing","flaggedAt":0},{"issue":7}])";
        row["leftovers"] = R"({"drillType":"Nope"})";
        row["currency"] = "euro";
        test::LogCapture log;
        const Project kit = projectFromRow(row);
        QCOMPARE(kit->colourIssues.size(), 1);
        QVERIFY(!kit->leftovers);
        QVERIFY(!kit->currency);
    }

    void buildsTheKitStatements()
    {
        const Project kit = fullKit();
        const QString columns = projectWrittenColumns().join(", ");
        const SqlStatement insert = insertProjectStatement("id-1", kit);
        // One placeholder for the id and 30 for the columns make 31, the same as the number of
        // parameters.
        QCOMPARE(insert.sql,
            "INSERT OR REPLACE INTO projects (id, " + columns + ") VALUES (?"
                + QString(", ?").repeated(30) + ")");
        QCOMPARE(insert.params.size(), std::size_t(31));
        QCOMPARE(test::jsonText(insert.params.front()), test::jsonText(Json("id-1")));
        // The id takes index 0, so the columns start at 1: imageUrl, projectName, then isWishList
        // at 3. The last, currency, is at 30.
        QCOMPARE(test::jsonText(insert.params[3]), test::jsonText(Json(0)));
        QCOMPARE(test::jsonText(insert.params[30]), test::jsonText(Json("EUR")));

        const SqlStatement update = updateProjectStatement("id-1", kit);
        // The list goes from imageUrl straight to projectName and passes over imageKey, so an
        // update leaves that column as it is.
        QVERIFY(update.sql.startsWith(
            "UPDATE projects SET imageUrl = ?, projectName = ?, isWishList = ?,"));
        QVERIFY(update.sql.endsWith("tags = ?, currency = ? WHERE id = ?"));
        QCOMPARE(update.sql.count('?'), 31);
        // In the update the id comes last, for the WHERE clause, while in the insert it comes
        // first. The two parameter lists are therefore not interchangeable.
        QCOMPARE(test::jsonText(update.params.back()), test::jsonText(Json("id-1")));
        QCOMPARE(test::jsonText(update.params.front()),
            test::jsonText(Json("https://photos.example/cover.jpg")));
    }

    void buildsTheStockStatements()
    {
        // The insert names Round before Square, while the schema has Square first. That works
        // because the columns are named, but values must be bound in the order of this statement
        // and not of the schema.
        QCOMPARE(drillsStockInsertSql(),
            QStringLiteral(
                R"(INSERT OR REPLACE INTO drillsStock (id, "colorId", "Round", "Square", )"
                R"("Special", "CrystalRound", "CrystalSquare", "CrystalSpecial") )"
                R"(VALUES (?, ?, ?, ?, ?, ?, ?, ?))"));
        // Only the drill types passed in are set, in the order given, so amounts of other types
        // stay untouched. The id is bound last.
        QCOMPARE(drillsStockUpdateSql({ DrillType::Square, DrillType::CrystalSpecial }),
            QStringLiteral(
                R"(UPDATE drillsStock SET "Square" = ?, "CrystalSpecial" = ? WHERE id = ?)"));
    }

    void namesConfigurationRowsAndMakesVersionFourIds()
    {
        // The id is built from the first argument and the document type, so the same pair always
        // leads to the same row and the two document types never share one.
        QCOMPARE(
            configurationRowId("4fQx", kCustomColorsDocType), QStringLiteral("4fQx:customColors"));
        QCOMPARE(
            configurationRowId("4fQx", kPreferencesDocType), QStringLiteral("4fQx:preferences"));
        // The third group starts with 4, the version, and the fourth with 8, 9, a or b, the
        // variant. Upper case letters or surrounding braces would not match.
        const QRegularExpression v4(
            "^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
        const QString first = newRowId();
        QVERIFY2(v4.match(first).hasMatch(), qPrintable(first));
        QVERIFY(newRowId() != first);
    }

    // Description and position are compared only when the row is expected to read; for the others
    // they are fillers.
    void readsTagRows_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<bool>("read");
        QTest::addColumn<QString>("description");
        QTest::addColumn<double>("position");
        QTest::newRow("complete")
            << R"({"id":"t1","label":"Gifts","color":"RED","description":"For Mum","position":2.5})"
            << true << "For Mum" << 2.5;
        // A missing position falls back to 0 and does not fail the row.
        QTest::newRow("empty description, no position")
            << R"({"id":"t1","label":"Gifts","color":"RED","description":"","position":null})"
            << true << "" << 0.0;
        QTest::newRow("no label") << R"({"id":"t1","label":null,"color":"RED"})" << false << ""
                                  << 0.0;
        // Spaces alone count as no label, so the row is left out just like one whose label is
        // null.
        QTest::newRow("blank label")
            << R"({"id":"t1","label":"  ","color":"RED"})" << false << "" << 0.0;
        QTest::newRow("id not text")
            << R"({"id":7,"label":"Gifts","color":"RED"})" << false << "" << 0.0;
    }

    void readsTagRows()
    {
        QFETCH(QString, row);
        QFETCH(bool, read);
        QFETCH(QString, description);
        QFETCH(double, position);
        test::LogCapture log;
        const std::optional<Tag> tag = tagFromRow(Json::parse(row.toStdString()));
        QCOMPARE(tag.has_value(), read);
        // A row left out is logged exactly once, and one that reads logs no such line.
        QCOMPARE(
            log.count(test::LogCapture::Level::error, "Leaving out the tag row "), read ? 0 : 1);
        // The checks below dereference the tag, so the cases without one end here.
        if (!tag)
            return;
        QCOMPARE(tag->id, QStringLiteral("t1"));
        QCOMPARE(tag->label, QStringLiteral("Gifts"));
        QCOMPARE(tag->color, TagColor::red);
        QCOMPARE(tag->description.value_or(QString()), description);
        // Empty description text reads as no description, so there is one form of "none" after
        // reading. The value_or above would hide the difference.
        QCOMPARE(tag->description.has_value(), !description.isEmpty());
        QCOMPARE(tag->position, position);
    }

    // Data that is empty, null or without the customColors key means that there are no colours
    // yet, and is no error.
    void readsCustomColoursFromTheConfigurationRow()
    {
        QCOMPARE(customColorsFromData(""), QList<ColorCodeItem>());
        QCOMPARE(customColorsFromData(nullptr), QList<ColorCodeItem>());
        QCOMPARE(customColorsFromData(R"({"other":1})"), QList<ColorCodeItem>());
        // Rows that cannot be read throw, so that no write replaces what could not be read.
        for (const char *unreadable :
            { "{", "[]", "\"text\"", R"({"customColors":[1e400]})", R"({"customColors":3})" }) {
            // The text is wrapped in a Json string, as the column holds it, and not parsed by the
            // test. An empty list in place of the exception would look the same as having no
            // colours.
            QVERIFY_THROWS_EXCEPTION(
                std::invalid_argument, (void)readCustomColorsData(Json(unreadable)));
        }
        // The colour value is above 2,147,483,647, so it does not fit a signed 32-bit integer.
        const QList<ColorCodeItem> colours = customColorsFromData(
            R"({"customColors":[{"colorId":"custom_1","colorCode":"C1","colorName":"Sky","color":4278190335}]})");
        QCOMPARE(colours.size(), 1);
        QCOMPARE(colours.front().colorId, QStringLiteral("custom_1"));
        // One bad entry does not fail the list: the 3 is handed back in unreadable, where the
        // caller can still see it, and the colour after it is read. A null name and a null colour
        // value are accepted.
        const StoredCustomColors withBadEntry = readCustomColorsData(
            R"({"customColors":[3,{"colorId":"custom_2","colorCode":"C2","colorName":null,"color":null}]})");
        QCOMPARE(withBadEntry.colors.size(), 1);
        QCOMPARE(withBadEntry.colors.front().colorId, QStringLiteral("custom_2"));
        QCOMPARE(withBadEntry.unreadable, QList<Json> { Json(3) });
    }
};

MOSALO_TEST(SyncSchemaTest)
#include "sync_schema_test.moc"
