/*
 * Checks the whole kit, from reading and writing its JSON to its cost, duration and leftover rules
 * and the sharing of its data between copies. Most tests start from minimalKit(), which has only
 * the required enums set, or from fullKit(), which has every field filled, and change one thing.
 * Reading has two kinds of outcome for bad data: most keys throw std::invalid_argument with the
 * path of the key, while colour flags, leftovers, tags and currency drop what does not fit. Fields
 * are read through the arrow operator and changed through edit(), which separates a copy from the
 * kits it shares data with.
 */
#include "models/project.h"
#include "record_printing.h"
#include "support/log_capture.h"
#include "support/test_registry.h"
#include "utils/json.h"
#include "utils/logger.h"

#include <spdlog/sinks/sink.h>
#include <spdlog/spdlog.h>

#include <QTest>

#include <cstring>
#include <functional>
#include <stdexcept>

using namespace mosalo;
using namespace std::chrono_literals;
using test::LogCapture;

// QTest needs a registered type for a data column, and the rows of readsKits_data hold expected
// kits. The macro belongs outside any namespace, hence the full name.
Q_DECLARE_METATYPE(mosalo::Project)

using FieldChange = std::function<void(mosalo::ProjectFields &)>;
// Lets a row carry a function, so that each row of kitsReadApartAreEqualByTheirFields_data can
// bring its own change.
Q_DECLARE_METATYPE(FieldChange)

namespace {

// The 32 keys of a written kit in the order in which they are written. The test compares the whole
// list, so a new field needs its entry at the right place here and in the expected JSON text.
const QStringList kJsonKeys {
    "documentID",
    "imageUrl",
    "projectName",
    "isWishList",
    "dimensions",
    "obtainedFrom",
    "obtainedFromUrl",
    "artistName",
    "cost",
    "shippingCost",
    "taxCost",
    "numberOfColors",
    "numberOfDrills",
    "drillType",
    "fullOrPartialDrillType",
    "status",
    "dateOrdered",
    "dateReceived",
    "dateStarted",
    "dateFinished",
    "dateAbandoned",
    "priceSold",
    "notes",
    "rating",
    "workLogRecords",
    "bagsRequired",
    "bagsLeft",
    "progressImages",
    "colourIssues",
    "leftovers",
    "tags",
    "currency",
};

// Builds dates in local time, as reading does, because kits compare the time spec as well as the
// instant. The seconds are fixed at 0 and the last argument is milliseconds: 18, 5, 123 means
// 18:05:00.123.
QDateTime localAt(int year, int month, int day, int hour, int minute, int millisecond = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, 0, millisecond), Qt::LocalTime);
}

// The smallest map that reads: the three enums.
Json minimalKitJson()
{
    // Has to agree with minimalKit(), since many rows pair this map with that kit.
    return Json {
        { "drillType", "Round" }, { "fullOrPartialDrillType", "Full" }, { "status", "started" }
    };
}

// The kit that minimalKitJson() has to read as: the same three enums, and the default for every
// other field.
Project minimalKit()
{
    Project kit;
    kit.edit().drillType = DrillType::Round;
    kit.edit().fullOrPartialDrillType = FullOrPartialDrillType::Full;
    kit.edit().status = ProjectStatusTypes::started;
    return kit;
}

// A kit with every field and every kind of nested record filled, its date-times local.
Project fullKit()
{
    Project kit;
    kit.edit().documentID = "kit-1";
    kit.edit().imageUrl = "https://photos.example/kit-1.jpg";
    kit.edit().projectName = "Lighthouse at dusk";
    kit.edit().isWishList = false;
    kit.edit().dimensions = PictureDimensions { 40.0, 50.5, SizeMeasureUnit::cm };
    kit.edit().obtainedFrom = "Shop";
    kit.edit().obtainedFromUrl = "https://shop.example/lighthouse";
    kit.edit().artistName = "A. Painter";
    kit.edit().cost = 24.99;
    kit.edit().shippingCost = 3.5;
    // Zero on purpose. comparesListsInOrderAndRealsNumerically() clears this field and expects a
    // different kit, which shows that 0 and no value are not the same.
    kit.edit().taxCost = 0.0;
    kit.edit().numberOfColors = 42.0;
    kit.edit().numberOfDrills = 51234.0;
    kit.edit().drillType = DrillType::CrystalSquare;
    kit.edit().fullOrPartialDrillType = FullOrPartialDrillType::Partial;
    kit.edit().status = ProjectStatusTypes::completedKept;
    kit.edit().dateOrdered = localAt(2023, 12, 24, 18, 5, 123);
    kit.edit().dateReceived = localAt(2024, 1, 10, 9, 0);
    kit.edit().dateStarted
        = localAt(2024, 3, 31, 1, 59, 999); // the night of a daylight-saving change
    kit.edit().dateFinished = localAt(2024, 7, 1, 23, 59, 1);
    // The count of milliseconds since the epoch is negative here and not a whole number of
    // seconds, which puts the splitting into seconds and a remainder to the test.
    kit.edit().dateAbandoned = localAt(1969, 7, 20, 20, 17, 40); // before the epoch
    kit.edit().priceSold = 80.0;
    // The quotes have to be escaped and the other characters need more than one byte in UTF-8, so
    // the trip through the JSON text is tested with both.
    kit.edit().notes = "Gift for \"Mum\" – ünïcödé ✓";
    kit.edit().rating = 4.5;
    WorkLogRecord session;
    session.recordId = "s1";
    session.timeStarted = localAt(2024, 3, 31, 10, 0);
    session.timeEnded = localAt(2024, 3, 31, 11, 0);
    session.activeDuration = 45min;
    // Leaves activeDuration unset, in contrast to the session before it, so that the record is
    // written in both forms.
    WorkLogRecord plainSession;
    plainSession.recordId = "s2";
    plainSession.timeStarted = localAt(2024, 4, 1, 10, 0, 250);
    plainSession.timeEnded = localAt(2024, 4, 1, 10, 30, 750);
    kit.edit().workLogRecords = { session, plainSession };
    kit.edit().bagsRequired = { BagsRequiredRecord { DrillType::CrystalSquare, "310", 2.5 },
        BagsRequiredRecord { DrillType::Round, "B5200", 1.0 } };
    kit.edit().bagsLeft = { BagsLeftRecord { DrillType::CrystalSquare, "310", 1, 2 } };
    kit.edit().progressImages
        = { ProgressImageRecord {
                "https://photos.example/p1.jpg", "Day 1", localAt(2024, 3, 31, 12, 0, 5) },
              ProgressImageRecord { "https://photos.example/p2.jpg", "Day 2", std::nullopt } };
    // One flag stays open and the other is resolved, so the fields about the resolution are
    // written both empty and filled.
    ColourIssue open;
    open.colorId = "310";
    open.issue = ColourIssueType::notEnough;
    open.bagsShort = 0.5;
    open.flaggedAt = localAt(2024, 4, 2, 8, 0);
    ColourIssue resolved;
    resolved.colorId = "B5200";
    resolved.issue = ColourIssueType::missing;
    resolved.flaggedAt = localAt(2024, 4, 2, 8, 0);
    resolved.resolvedAt = localAt(2024, 4, 3, 8, 0);
    resolved.resolvedBy = ColourIssueResolution::manual;
    kit.edit().colourIssues = { open, resolved };
    ProjectLeftovers leftovers;
    leftovers.addedAt = localAt(2024, 7, 1, 23, 59, 2);
    leftovers.drillType = DrillType::CrystalSquare;
    leftovers.bags = { { "310", 0.5 }, { "B5200", 2.0 } };
    kit.edit().leftovers = leftovers;
    kit.edit().tags = { "tag-a", "tag-b" };
    kit.edit().currency = "EUR";
    return kit;
}

// Silences the sinks that exist when it is made (the console) while a test provokes many
// expected log lines; a LogCapture made afterwards still records them.
class QuietConsole final {
public:
    // Remembers the level of each sink before turning it off. The position in the list is what
    // links a level to its sink.
    QuietConsole()
    {
        for (const auto &sink : logger().backend()->sinks()) {
            levels_.append(sink->level());
            sink->set_level(spdlog::level::off);
        }
    }
    // Restores the levels by position, also when a failed check leaves the test early. Sinks added
    // since then have no remembered level and are not touched, and the second bound covers a list
    // that has become shorter.
    ~QuietConsole()
    {
        const auto &sinks = logger().backend()->sinks();
        for (qsizetype i = 0; i < levels_.size() && i < qsizetype(sinks.size()); ++i)
            sinks[i]->set_level(levels_[i]);
    }
    // A copy would restore the same levels a second time when it is destroyed, possibly after
    // someone else had changed them.
    QuietConsole(const QuietConsole &) = delete;
    QuietConsole &operator=(const QuietConsole &) = delete;

private:
    // The entry at index i belongs to the sink at index i, so sinks must not change places while
    // the object lives.
    QList<spdlog::level::level_enum> levels_;
};

// Returns the message of the argument error, or a null text when the kit was read. Other
// exceptions are not caught and reach the test.
QString readFailure(const Json &json)
{
    try {
        (void)Project::fromJson(json);
    } catch (const std::invalid_argument &error) {
        return QString::fromUtf8(error.what());
    }
    return QString();
}

} // namespace

class ProjectTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsKits_data()
    {
        QTest::addColumn<QString>("json");
        // Decides how a row is checked. If it is empty, the read must succeed and give the
        // expected kit. Otherwise it is the start of the error message, and the columns after it
        // are not looked at.
        QTest::addColumn<QString>("error");
        QTest::addColumn<Project>("expected");
        QTest::addColumn<QString>("loggedText");
        QTest::addColumn<int>("loggedLines");

        // Adds a row that must be read. Unless told otherwise it expects no log line at all, so
        // the rows for values that are dropped silently need no further argument.
        const auto row = [](const char *name,
                             const Json &json,
                             const Project &expected,
                             const QString &loggedText = QString(),
                             int loggedLines = 0) {
            QTest::newRow(name) << QString::fromStdString(json.dump()) << QString() << expected
                                << loggedText << loggedLines;
        };
        // Adds a row that must fail. The empty kit and the zero only fill the remaining columns.
        const auto failing = [](const char *name, const Json &json, const QString &error) {
            QTest::newRow(name) << QString::fromStdString(json.dump()) << error << Project()
                                << QString() << 0;
        };
        // Takes the minimal map and sets one key, either a new one or one of the three enums.
        // Nothing else in the map can then explain the result.
        const auto with = [](const char *key, const Json &value) {
            Json json = minimalKitJson();
            json[key] = value;
            return json;
        };

        row("the three enums alone read with every default", minimalKitJson(), minimalKit());

        // The key is removed here and set to null in a row below. Both have to give the same
        // message, which lists the supported names.
        Json noStatus = minimalKitJson();
        noStatus.erase("status");
        failing("no status",
            noStatus,
            "Project.status: A value must be provided. Supported values: wishList, notReceived, "
            "receivedNotStarted, started, onHold, completedKept, completedSold, "
            "completedGifted, abandoned");
        failing("null status", with("status", nullptr), "Project.status: A value must be provided");
        failing("unknown status",
            with("status", "finished"),
            "Project.status: `finished` is not one of the supported ProjectStatusTypes values: "
            "wishList, notReceived");
        Json noDrillType = minimalKitJson();
        noDrillType.erase("drillType");
        failing("no drill type", noDrillType, "Project.drillType: A value must be provided");
        // Stored names are case-sensitive when a kit is read, and there is no fallback here:
        // "full" makes the whole kit fail.
        failing("unknown coverage",
            with("fullOrPartialDrillType", "full"),
            "Project.fullOrPartialDrillType: `full` is not one of the supported "
            "FullOrPartialDrillType values: Full, Partial");

        // A currency is kept only if it is a text of three capital letters. Anything else, even a
        // number, reads as no currency and neither fails the kit nor logs a line.
        row("lower-case currency reads as none", with("currency", "eur"), minimalKit());
        row("four capital letters read as none", with("currency", "EURO"), minimalKit());
        row("a currency number reads as none", with("currency", 978), minimalKit());
        Project euros = minimalKit();
        euros.edit().currency = "EUR";
        row("EUR stays", with("currency", "EUR"), euros);
        // Only the shape of the currency is checked, not whether such a currency exists.
        Project unlisted = minimalKit();
        unlisted.edit().currency = "XYZ";
        row("any three capitals stay", with("currency", "XYZ"), unlisted);

        Project tagged = minimalKit();
        tagged.edit().tags = { "a", "b" };
        // The number and the null are skipped and the two texts keep their order. The row gives no
        // log arguments, so it expects silence.
        row("tags keep only their texts, silently",
            with("tags", Json::array({ "a", 5, nullptr, "b" })),
            tagged);
        row("a single text is no tag list", with("tags", "a"), minimalKit());
        row("null tags", with("tags", nullptr), minimalKit());

        Project flagged = minimalKit();
        ColourIssue good;
        good.colorId = "310";
        good.issue = ColourIssueType::missing;
        // Dates are read into local time, and the expected flag must match that to compare equal.
        good.flaggedAt = QDateTime::fromMSecsSinceEpoch(1000, Qt::LocalTime);
        flagged.edit().colourIssues = { good };
        // Of the three entries only the first is complete. The 5 is no map and the last one has no
        // issue, which makes two log lines, and the kit itself is still read.
        row("bad colour flags are left out and logged",
            with("colourIssues",
                Json::array(
                    { Json { { "colorId", "310" }, { "issue", "missing" }, { "flaggedAt", 1000 } },
                        5,
                        Json { { "colorId", "311" } } })),
            flagged,
            "Error parsing the colour flag ",
            2);
        row("colour flags that are no list read as none",
            with("colourIssues", "310"),
            minimalKit());

        row("leftovers that are text read as none, silently",
            with("leftovers", "two bags"),
            minimalKit());
        // A map is taken as an attempt at leftovers, so its failure is logged, whereas the text in
        // the row above is ignored without a line.
        row("leftovers that fail read as none with a log line",
            with("leftovers", Json { { "drillType", "Hex" } }),
            minimalKit(),
            "Error parsing the leftovers record ",
            1);

        Project rated = minimalKit();
        rated.edit().rating = 4.0;
        row("an integer rating becomes a real", with("rating", 4), rated);
        row("a null rating is zero", with("rating", nullptr), minimalKit());
        row("a null wishlist flag is false", with("isWishList", nullptr), minimalKit());
        Project wish = minimalKit();
        wish.edit().isWishList = true;
        row("a wishlist item", with("isWishList", true), wish);
        Project priced = minimalKit();
        priced.edit().cost = 12.0;
        row("an integer cost becomes a real", with("cost", 12), priced);
        row(
            "null record lists are empty",
            [] {
                // Built in a function that is called on the spot, because four keys are set here
                // and the helper above sets only one.
                Json json = minimalKitJson();
                for (const char *key :
                    { "workLogRecords", "bagsRequired", "bagsLeft", "progressImages" })
                    json[key] = nullptr;
                return json;
            }(),
            minimalKit());
    }
    void readsKits()
    {
        QFETCH(QString, json);
        QFETCH(QString, error);
        QFETCH(Project, expected);
        QFETCH(QString, loggedText);
        QFETCH(int, loggedLines);
        // Must exist before the kit is read, so that each line logged by the read is counted.
        LogCapture capture;
        const Json input = Json::parse(json.toStdString());
        if (!error.isEmpty()) {
            const QString message = readFailure(input);
            // Rows may give just the beginning of a long message, for example without the full
            // list of supported names.
            QVERIFY2(message.startsWith(error), qPrintable(message));
            return;
        }
        const Project kit = Project::fromJson(input);
        QCOMPARE(kit, expected);
        // The total and the number of matching error lines must both equal the expected count, so
        // there is no room for a line of another kind.
        QCOMPARE(capture.allLines().size(), loggedLines);
        QCOMPARE(capture.count(LogCapture::Level::error, loggedText), loggedLines);
    }

    void logsBadColourFlagsAndLeftoversExactly()
    {
        LogCapture capture;
        // Calls the reader itself to compare the complete log lines, of which the rows of
        // readsKits_data give only a common part.
        const auto issues = colourIssuesFromJson(Json::array({ 5, Json { { "colorId", "311" } } }));
        QVERIFY(issues.isEmpty());
        QCOMPARE(capture.lines(LogCapture::Level::error),
            QStringList({ "Error parsing the colour flag 5. Error: ColourIssue: expected a "
                          "map, got 5",
                R"(Error parsing the colour flag {"colorId":"311"}. Error: )"
                "ColourIssue.issue: A value must be provided. Supported values: "
                "missing, notEnough" }));
        capture.clear();
        QVERIFY(!projectLeftoversFromJson(Json { { "drillType", "Hex" } }));
        QCOMPARE(capture.lines(LogCapture::Level::error),
            QStringList({ R"(Error parsing the leftovers record {"drillType":"Hex"}. Error: )"
                          "ProjectLeftovers.drillType: `Hex` is not one of the supported "
                          "DrillType values: Round, Square, Special, CrystalRound, "
                          "CrystalSquare, CrystalSpecial" }));
    }

    void tolerantReadersTakeAnyValue()
    {
        LogCapture capture;
        // None of these values is a list with entries, so there is nothing to keep and no single
        // entry to log.
        for (const Json &value :
            { Json(nullptr), Json(true), Json(5), Json("x"), Json::object() }) {
            QVERIFY(colourIssuesFromJson(value).isEmpty());
            QVERIFY(projectTagsFromJson(value).isEmpty());
            QVERIFY(!projectCurrencyFromJson(value));
        }
        // An empty list takes the place of the empty map here. A map would be read as leftovers,
        // fail for its missing drill type and leave a log line, which the check below forbids.
        for (const Json &value : { Json(nullptr), Json(true), Json(5), Json("x"), Json::array() })
            QVERIFY(!projectLeftoversFromJson(value));
        QVERIFY(capture.allLines().isEmpty());
        QCOMPARE(projectCurrencyFromJson(Json("CHF")), std::optional<QString>("CHF"));
        QVERIFY(!projectCurrencyFromJson(Json("CH")));
        // The first letter is a capital but not one of A to Z. It takes two bytes in UTF-8, so the
        // text has three characters and four bytes.
        QVERIFY(!projectCurrencyFromJson(Json("ÄBC")));
    }

    void writesAllKeysInOrderWithNulls()
    {
        const Json written = Project::createEmptyProject(ProjectStatusTypes::wishList).toJson();
        QStringList keys;
        for (auto entry = written.begin(); entry != written.end(); ++entry)
            keys << QString::fromStdString(entry.key());
        // The keys were collected in the order of the document, and comparing lists makes that
        // order count.
        QCOMPARE(keys, kJsonKeys);
        // Also shows the defaults in their written form: empty lists as [], fields without a value
        // as null, and the rating as 0.0. The wishlist flag is false even though the status is
        // wishList.
        QCOMPARE(QString::fromStdString(written.dump()),
            QStringLiteral(
                R"({"documentID":null,"imageUrl":null,"projectName":null,"isWishList":false,)"
                R"("dimensions":null,"obtainedFrom":null,"obtainedFromUrl":null,)"
                R"("artistName":null,"cost":null,"shippingCost":null,"taxCost":null,)"
                R"("numberOfColors":null,"numberOfDrills":null,"drillType":"Square",)"
                R"("fullOrPartialDrillType":"Full","status":"wishList","dateOrdered":null,)"
                R"("dateReceived":null,"dateStarted":null,"dateFinished":null,)"
                R"("dateAbandoned":null,"priceSold":null,"notes":null,"rating":0.0,)"
                R"("workLogRecords":[],"bagsRequired":[],"bagsLeft":[],"progressImages":[],)"
                R"("colourIssues":[],"leftovers":null,"tags":[],"currency":null})"));
    }

    void writesDatesAsDocumentTimestamps()
    {
        Project kit = minimalKit();
        kit.edit().dateStarted = QDateTime::fromMSecsSinceEpoch(1'709'285'400'123, Qt::LocalTime);
        const Json written = kit.toJson();
        // The 1709285400123 ms split into 1709285400 whole seconds and 123 ms, which are 123 *
        // 1000000 = 123000000 ns.
        QCOMPARE(QString::fromStdString(written["dateStarted"].dump()),
            QStringLiteral(R"({"_seconds":1709285400,"_nanoseconds":123000000})"));
        QCOMPARE(DocumentTimestamp::fromJson(written["dateStarted"])->toIsoUtcText(),
            QStringLiteral("2024-03-01T09:30:00.123Z"));
    }

    void readsBackAFullKitWithLocalDates()
    {
        const Project kit = fullKit();
        const Json written = kit.toJson();
        // Works because all dates in fullKit() are local. A UTC date would come back as local time
        // and make the kits unequal, as the next test shows.
        QCOMPARE(Project::fromJson(written), kit);
        // The same through the JSON text that the stores keep.
        QCOMPARE(Project::fromJson(Json::parse(written.dump())), kit);
        // The two kits were built separately, so the hash has to come from the values of the
        // fields.
        QCOMPARE(qHash(Project::fromJson(written)), qHash(kit));
        QCOMPARE(std::hash<Project>()(kit), qHash(kit));
    }

    void aUtcDateComesBackAsTheSameInstantInLocalTimeAndIsNotEqual()
    {
        Project kit = fullKit();
        // Whatever the machine's zone (UTC included) a UTC date-time is not a local one.
        kit.edit().dateStarted = QDateTime(QDate(2024, 3, 1), QTime(9, 30), Qt::UTC);
        const Project back = Project::fromJson(kit.toJson());
        QCOMPARE(back->dateStarted->timeSpec(), Qt::LocalTime);
        QCOMPARE(back->dateStarted->toMSecsSinceEpoch(), kit->dateStarted->toMSecsSinceEpoch());
        QVERIFY(*back->dateStarted == *kit->dateStarted); // QDateTime compares only the instant
        QVERIFY(back != kit);
        Project local = kit;
        // Putting the date into local time is the only step needed to match the kit that was read
        // back, so nothing else changed on the way.
        local.edit().dateStarted = kit->dateStarted->toLocalTime();
        QCOMPARE(back, local);
    }

    void readsIsoDateTextsIntoLocalTime()
    {
        Json json = minimalKitJson();
        // The three dates use three accepted forms: a text in UTC, a text without a zone, and a
        // whole number of milliseconds since the epoch.
        json["dateStarted"] = "2024-03-01T09:30:00.000Z";
        json["dateFinished"] = "2024-03-02T10:00:00.250";
        json["dateOrdered"] = 1'709'285'400'000;
        const Project kit = Project::fromJson(json);
        QCOMPARE(kit->dateStarted->timeSpec(), Qt::LocalTime);
        QCOMPARE(kit->dateStarted->toMSecsSinceEpoch(), 1'709'285'400'000);
        // The text had no zone, so its 10:00:00.250 is taken as local clock time and not as UTC.
        QVERIFY(sameDateTime(kit->dateFinished, std::optional(localAt(2024, 3, 2, 10, 0, 250))));
        // The number and the text ending in Z name the same instant, 2024-03-01 09:30 UTC, and
        // must give the same date.
        QVERIFY(sameDateTime(kit->dateOrdered, kit->dateStarted));
    }

    void rejectsWrongTypesWithAClearError_data()
    {
        QTest::addColumn<QString>("key");
        // Holds JSON text, which the test parses. A text value therefore needs its own quotes
        // inside the raw string.
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("error");
        QTest::newRow("text for a number")
            << "cost"
            << R"("12")"
            << R"(Project.cost: expected a number or null, got "12")";
        QTest::newRow("number for a text") << "projectName"
                                           << "5"
                                           << "Project.projectName: expected a text or null, got 5";
        QTest::newRow("text for a boolean")
            << "isWishList"
            << R"("yes")"
            << R"(Project.isWishList: expected true, false or null, got "yes")";
        QTest::newRow("text for the rating") << "rating"
                                             << R"("5")"
                                             << "Project.rating";
        QTest::newRow("map for the notes") << "notes"
                                           << "{}"
                                           << "Project.notes";
        QTest::newRow("number for a list")
            << "workLogRecords"
            << "5"
            << "Project.workLogRecords: expected a list or null, got 5";
        QTest::newRow("text for a list") << "bagsLeft"
                                         << R"("x")"
                                         << "Project.bagsLeft";
        // The message chains the paths: first the key of the kit with the index of the element,
        // then the message of the record itself.
        QTest::newRow("list element not a map") << "workLogRecords"
                                                << "[5]"
                                                << "Project.workLogRecords[0]: WorkLogRecord: "
                                                   "expected a map, got 5";
        QTest::newRow("list element a list") << "progressImages"
                                             << "[[]]"
                                             << "Project.progressImages[0]: ProgressImageRecord: "
                                                "expected a map, got []";
        // The index counts from 0. Getting as far as [1] also shows that a session with nothing
        // but a recordId can be read.
        QTest::newRow("second element bad") << "workLogRecords"
                                            << R"([{"recordId": "a"}, {"recordId": 3}])"
                                            << "Project.workLogRecords[1]: WorkLogRecord.recordId: "
                                               "expected a text, got 3";
        QTest::newRow("element without drill type") << "bagsRequired"
                                                    << R"([{"colorId": "1"}])"
                                                    << "Project.bagsRequired[0]: "
                                                       "BagsRequiredRecord.drillType: A value "
                                                       "must be provided";
        // The dates of a session have to be numbers, while the kit's own dates also take ISO
        // texts.
        QTest::newRow("nested date as text") << "workLogRecords"
                                             << R"([{"recordId": "a", "timeEnded": "11:00"}])"
                                             << "Project.workLogRecords[0]: "
                                                "WorkLogRecord.timeEnded: expected a number";
        QTest::newRow("boolean date") << "dateStarted"
                                      << "true"
                                      << "Project.dateStarted: Invalid argument (json): "
                                         "Unsupported date representation: true";
        QTest::newRow("text that is no date") << "dateFinished"
                                              << R"("soon")"
                                              << "Project.dateFinished: Invalid date format: soon";
        // A date given as a number has to be a whole count of milliseconds, so a real is refused
        // and not rounded.
        QTest::newRow("real date") << "dateOrdered"
                                   << "1.5"
                                   << "Project.dateOrdered: Invalid argument (json): Unsupported "
                                      "date representation: 1.5";
        QTest::newRow("number for the dimensions") << "dimensions"
                                                   << "5"
                                                   << "Project.dimensions: PictureDimensions: "
                                                      "expected a map, got 5";
        QTest::newRow("text width") << "dimensions"
                                    << R"({"width": "40"})"
                                    << "Project.dimensions: PictureDimensions.width: expected a "
                                       "number or null";
        QTest::newRow("number for the drill type") << "drillType"
                                                   << "1"
                                                   << "Project.drillType: `1` is not one of the "
                                                      "supported DrillType values";
        QTest::newRow("list for the status") << "status"
                                             << R"(["started"])"
                                             << R"(Project.status: `["started"]` is not one of)";
    }
    void rejectsWrongTypesWithAClearError()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, error);
        Json json = minimalKitJson();
        // Adds the key or replaces it, which leaves one wrong value in a map that could otherwise
        // be read.
        json[key.toStdString()] = Json::parse(value.toStdString());
        try {
            (void)Project::fromJson(json);
            QFAIL("the kit must not read");
        } catch (const std::invalid_argument &failure) {
            QVERIFY2(QString::fromUtf8(failure.what()).startsWith(error), failure.what());
        } catch (const std::exception &other) {
            // This handler has to come second, since std::invalid_argument is itself a
            // std::exception. An error of the JSON library that got through would end up here.
            QFAIL(qPrintable(QStringLiteral("unexpected exception: %1").arg(other.what())));
        }
    }

    void rejectsWhatIsNoMap()
    {
        // An empty list, null and a text are refused as a whole, before any key is looked up. The
        // message therefore has no key in its path.
        QCOMPARE(readFailure(Json::array()), QStringLiteral("Project: expected a map, got []"));
        QCOMPARE(readFailure(Json(nullptr)), QStringLiteral("Project: expected a map, got null"));
        QCOMPARE(readFailure(Json("kit")), QStringLiteral(R"(Project: expected a map, got "kit")"));
    }

    // Every value anywhere in a full kit replaced by every kind of JSON value: the read either
    // succeeds or fails with an argument error, never with anything else.
    void neverFailsWithAnythingButAnArgumentError()
    {
        // Has to come before the LogCapture. The other way round it would silence the capture as
        // well, and the counts at the end would be 0.
        const QuietConsole quiet; // the tolerant readers log every part they drop
        LogCapture capture;
        const Json full = fullKit().toJson();
        // Gives one entry for each innermost value, keyed by its path, such as
        // /bagsLeft/0/colorId.
        const Json flat = full.flatten();
        QList<Json::json_pointer> paths;
        for (auto entry = flat.begin(); entry != flat.end(); ++entry) {
            Json::json_pointer path(entry.key());
            // Climbs from the innermost value to the top key, so that records and lists are
            // replaced as a whole too: /bagsLeft/0/colorId, then /bagsLeft/0, then /bagsLeft. The
            // empty path stands for the whole document and is left out.
            while (!path.empty()) {
                // Values next to each other share their parents, which would otherwise be tried
                // once for each of them.
                if (!paths.contains(path))
                    paths.append(path);
                path = path.parent_pointer();
            }
        }
        // Covers each kind of JSON value, with numbers at the edges: 1e300 fits no integer type,
        // and 18446744073709551615 is 2^64 - 1, which a signed 64-bit integer cannot hold.
        const QList<Json> replacements { nullptr,
            true,
            7,
            -7,
            1.5,
            1e300,
            "x",
            "",
            Json::array(),
            Json::array({ 5 }),
            Json::object(),
            Json { { "a", 1 } },
            Json(18'446'744'073'709'551'615ULL) };
        int reads = 0;
        for (const auto &path : paths) {
            for (const Json &replacement : replacements) {
                // Starts from an undamaged copy each time, so the replacements do not add up.
                Json json = full;
                json[path] = replacement;
                try {
                    (void)Project::fromJson(json);
                } catch (const std::invalid_argument &) {
                } catch (const std::exception &error) {
                    QFAIL(qPrintable(QStringLiteral("%1 = %2: %3")
                                         .arg(QString::fromStdString(path.to_string()),
                                             QString::fromStdString(replacement.dump()),
                                             QString::fromUtf8(error.what()))));
                }
                // Counts the attempts, whether the kit was read or refused.
                ++reads;
            }
        }
        // Keeps the test from passing with few or no paths. With 13 replacements for each path, at
        // least 77 paths are needed to get above 1000.
        QVERIFY(reads > 1000);
        // Shows that the damage did reach the readers that drop a part and log it, and that they
        // did not simply accept everything.
        QVERIFY(capture.count(LogCapture::Level::error, "Error parsing the colour flag ") > 0);
        QVERIFY(capture.count(LogCapture::Level::error, "Error parsing the leftovers record ") > 0);
    }

    // Values nested far deeper than any parser of ours lets through, built directly: every key
    // fails as an argument error with a short message, or is dropped by a tolerant reader.
    void aDeeplyNestedValueFailsWithAShortMessage()
    {
        const QuietConsole quiet;
        LogCapture capture;
        Json deep = Json::array();
        for (int i = 0; i < 100'000; ++i) {
            // Each round moves the former value into a new list, so the growing nest is not
            // copied. After the loop there are 100001 lists inside each other.
            Json outer = Json::array();
            outer.push_back(std::move(deep));
            deep = std::move(outer);
        }
        const Json full = fullKit().toJson();
        for (auto entry = full.begin(); entry != full.end(); ++entry) {
            Json json = full;
            // Swapping moves the nest into the kit without a copy, which would have to go through
            // all its levels. The kit's own value waits in the other variable meanwhile.
            std::swap(json[entry.key()], deep);
            try {
                (void)Project::fromJson(json);
            } catch (const std::invalid_argument &error) {
                // Quoting the value in full would take at least 200002 characters, two brackets
                // for each level, so the message has to shorten it.
                QVERIFY2(std::strlen(error.what()) < 1000, entry.key().c_str());
            }
            // Brings the nest back for the next key, also after a read that threw. The map then
            // holds its ordinary value again when it is destroyed.
            std::swap(json[entry.key()], deep);
        }
        // Values that a tolerant reader drops do not throw, so their log lines need the same
        // limit. If one is too long, only its first 100 characters are printed.
        for (const QString &line : capture.allLines())
            QVERIFY2(line.size() < 1000, qPrintable(line.left(100)));
    }

    void documentIdWins()
    {
        Json json = fullKit().toJson();
        // The JSON has "kit-1" as its documentID, and the id passed as an argument replaces it.
        // The same has to hold for the null below.
        QCOMPARE(Project::fromJsonAndDocumentID(json, "doc-9")->documentID,
            std::optional<QString>("doc-9"));
        json["documentID"] = nullptr;
        QCOMPARE(Project::fromJsonAndDocumentID(json, "doc-9")->documentID,
            std::optional<QString>("doc-9"));
        json["documentID"] = "doc-9";
        const Project same = Project::fromJsonAndDocumentID(json, "doc-9");
        QCOMPARE(same, Project::fromJson(json));
    }

    void copyingWithAFieldChangedIsCopyAndAssign()
    {
        const Project kit = fullKit();
        Project copy = kit;
        QCOMPARE(copy, kit);
        // Clears the field in the copy only. The original must still have EUR, although the two
        // shared their data until this edit.
        copy.edit().currency.reset();
        QVERIFY(!copy->currency);
        QCOMPARE(kit->currency, std::optional<QString>("EUR"));
        QVERIFY(copy != kit);
        copy = kit;
        copy.edit().currency = "eur"; // not checked when assigned
        QCOMPARE(copy->currency, std::optional<QString>("eur"));
    }

    void createsAnEmptyKit()
    {
        const Project kit = Project::createEmptyProject(ProjectStatusTypes::wishList);
        QCOMPARE(kit->status, ProjectStatusTypes::wishList);
        QCOMPARE(kit->drillType, DrillType::Square);
        QCOMPARE(kit->fullOrPartialDrillType, FullOrPartialDrillType::Full);
        // The flag and the status are separate: a kit created with the status wishList does not
        // get the flag.
        QVERIFY(!kit->isWishList);
        QVERIFY(!kit->documentID);
        QCOMPARE(kit->rating, 0.0);
        QVERIFY(
            kit->workLogRecords.isEmpty() && kit->tags.isEmpty() && kit->colourIssues.isEmpty());
        // Two changes turn the minimal kit into the expected one, so every other field of an empty
        // kit has the same default as a new Project.
        Project expected = minimalKit();
        expected.edit().drillType = DrillType::Square;
        expected.edit().status = ProjectStatusTypes::wishList;
        QCOMPARE(kit, expected);
    }

    void totalCostIsRoundedToCents()
    {
        Project kit = minimalKit();
        // Costs without a value count as 0, so a kit without any of them costs 0.0 in total.
        QCOMPARE(kit.totalCost(), 0.0);
        kit.edit().cost = 0.1;
        kit.edit().shippingCost = 0.2;
        QVERIFY(0.1 + 0.2 != 0.3);
        // The plain sum is 0.30000000000000004 in floating point, so only a rounded total can be
        // equal. QCOMPARE is not used here because it compares reals with a tolerance and would
        // accept the unrounded sum.
        QVERIFY(kit.totalCost() == 0.3); // exactly
        kit.edit().taxCost = 0.005;
        // 0.1 + 0.2 + 0.005 is 0.305, half a cent above 0.30, and is rounded up to 0.31.
        QVERIFY(kit.totalCost() == 0.31); // halves away from zero
        kit.edit().cost = -1.005;
        kit.edit().shippingCost.reset();
        kit.edit().taxCost.reset();
        // The nearest floating-point number to -1.005 is not exactly half a cent, so either
        // neighbour is accepted.
        QVERIFY(kit.totalCost() == -1.0 || kit.totalCost() == -1.01);
    }

    void totalDurationCutsEachSessionToWholeSeconds()
    {
        Project kit = minimalKit();
        QCOMPARE(kit.totalDurationSpentOnProject(), 0s);
        WorkLogRecord session;
        session.timeStarted = localAt(2024, 3, 1, 10, 0);
        session.timeEnded = session.timeStarted.toDateTime().addMSecs(1900);
        kit.edit().workLogRecords = { session, session };
        // Each session lasts 1.9 s and counts as 1 s, which makes 2 s. Adding first and cutting
        // afterwards would give 3.8 s and then 3 s.
        QCOMPARE(kit.totalDurationSpentOnProject(), 2s);
        WorkLogRecord paused = session;
        paused.timeEnded = session.timeStarted.toDateTime().addSecs(3600);
        paused.activeDuration = 45min + 999ms;
        kit.edit().workLogRecords.append(paused);
        // The active duration counts in place of the hour between start and end, and its 999 ms
        // are cut off, so this session adds exactly 45 minutes.
        QCOMPARE(kit.totalDurationSpentOnProject(), 2s + 45min);
    }

    void totalDurationSaturatesForAbsurdSessions()
    {
        Project kit = minimalKit();
        WorkLogRecord longest;
        longest.activeDuration = std::chrono::milliseconds::max();
        // Each is about 9.2e15 s, so a thousand and one of them pass the range of seconds.
        kit.edit().workLogRecords = QList<WorkLogRecord>(1001, longest);
        // A thousand of these sessions would still just fit into 64-bit seconds, and the last one
        // goes past the end. The sum has to stop at the largest value and not wrap around to a
        // negative one.
        QCOMPARE(kit.totalDurationSpentOnProject(), std::chrono::seconds::max());
        WorkLogRecord shortest;
        shortest.activeDuration = std::chrono::milliseconds::min();
        kit.edit().workLogRecords = QList<WorkLogRecord>(1001, shortest);
        // The same at the lower end, where the sum must not wrap around to a positive duration.
        QCOMPARE(kit.totalDurationSpentOnProject(), std::chrono::seconds::min());
    }

    void findsTheFirstOpenIssueOfAColour()
    {
        Project kit = minimalKit();
        ColourIssue resolved;
        resolved.colorId = "310";
        resolved.resolvedAt = localAt(2024, 1, 1, 0, 0);
        ColourIssue open;
        open.colorId = "310";
        open.issue = ColourIssueType::notEnough;
        // Differs from the first open flag only in bagsShort, so the comparison below can tell
        // which of the two was returned.
        ColourIssue laterOpen = open;
        laterOpen.bagsShort = 3.0;
        // The resolved flag comes first on purpose: a search that looked at the colour alone would
        // return it.
        kit.edit().colourIssues = { resolved, open, laterOpen };
        QCOMPARE(kit.openIssueOf("310"), std::optional(open));
        QVERIFY(!kit.openIssueOf("311"));
    }

    void offersLeftoversOnlyWhenASaveEndsAKitThatNeedsBags()
    {
        Project stored = minimalKit();
        stored.edit().bagsRequired = { BagsRequiredRecord { DrillType::Round, "310", 1.0 } };
        // Copied after the bags were added, so the saved form needs bags too and only the status
        // has to change for an offer.
        Project saved = stored;
        saved.edit().status = ProjectStatusTypes::completedGifted;
        QVERIFY(stored.offersLeftoversWhenSavedAs(saved));
        saved.edit().status = ProjectStatusTypes::abandoned;
        QVERIFY(stored.offersLeftoversWhenSavedAs(saved));

        // From here on each case breaks one condition and keeps the others as in the accepted case
        // above, so a false answer can be put down to that one condition.
        Project withLeftovers = stored;
        // A record without any bags is enough to prevent the offer, since it counts that leftovers
        // exist and not what is in them.
        withLeftovers.edit().leftovers = ProjectLeftovers {};
        QVERIFY(!withLeftovers.offersLeftoversWhenSavedAs(saved));
        Project wish = saved;
        wish.edit().isWishList = true;
        QVERIFY(!stored.offersLeftoversWhenSavedAs(wish));
        Project noBags = saved;
        noBags.edit().bagsRequired.clear();
        QVERIFY(!stored.offersLeftoversWhenSavedAs(noBags));
        Project alreadyEnded = stored;
        // The kit had ended before this save. Going from completedKept to abandoned is no new
        // ending, so nothing is offered.
        alreadyEnded.edit().status = ProjectStatusTypes::completedKept;
        QVERIFY(!alreadyEnded.offersLeftoversWhenSavedAs(saved));
        Project stillOnHold = saved;
        stillOnHold.edit().status = ProjectStatusTypes::onHold;
        QVERIFY(!stored.offersLeftoversWhenSavedAs(stillOnHold));
    }

    void comparesListsInOrderAndRealsNumerically()
    {
        const Project kit = fullKit();
        Project reordered = kit;
        // The first call of edit() gives the kit its own data and the second finds it already
        // separate, so both references point into the same list.
        std::swap(reordered.edit().bagsRequired[0], reordered.edit().bagsRequired[1]);
        QVERIFY(reordered != kit);
        Project retagged = kit;
        retagged.edit().tags = { "tag-b", "tag-a" };
        QVERIFY(retagged != kit);

        Json json = kit.toJson();
        // The kit has the real 42.0 here. Reading turns the integer into a real, so the kits must
        // still be equal.
        json["numberOfColors"] = 42; // an integer in the stored form
        QCOMPARE(Project::fromJson(json), kit);

        Project noCost = kit;
        noCost.edit().taxCost.reset();
        QVERIFY(noCost != kit); // null equals only null, not 0
        Project otherLeftovers = kit;
        // Changes a value deep inside the copy. The check at the end makes sure that the original
        // keeps its 0.5.
        otherLeftovers.edit().leftovers->bags["310"] = 0.25;
        QVERIFY(otherLeftovers != kit);
        QVERIFY(kit->leftovers->bags.value("310") == 0.5); // the copy did not touch the original
    }

    void copiesShareOnePayloadUntilOneIsEdited()
    {
        Project named = minimalKit();
        named.edit().documentID = "kit-2";
        named.edit().projectName = "Owl";
        // The middle kit, at index 1, is the one that is edited later. The other two show that an
        // edit leaves its neighbours in the list alone.
        const QList<Project> original { fullKit(), named, minimalKit() };
        const Json originalJson = original[1].toJson();
        // Element by element, so every kit is copied on its own rather than the list's array.
        QList<QList<Project>> copies(1000);
        for (QList<Project> &copy : copies)
            copy = QList<Project>(original.cbegin(), original.cend());
        // Compares each copy with its original, both by the kit's own answer and by the address of
        // the fields. The edited copy is left out only for kit 1, and -1 matches no copy, so then
        // nothing is left out.
        const auto sharesEverything = [&](qsizetype editedCopy) {
            for (qsizetype c = 0; c < copies.size(); ++c) {
                for (qsizetype k = 0; k < original.size(); ++k) {
                    if (c == editedCopy && k == 1)
                        continue;
                    Project &copy = copies[c][k];
                    // A read through a copy that is not const must not detach it either.
                    if (copy->documentID != original[k]->documentID
                        || !copy.sharesPayloadWith(original[k])
                        || &copy.fields() != &original[k].fields())
                        return false;
                }
            }
            return true;
        };
        QVERIFY(sharesEverything(-1));

        // Taken before the edit, to show afterwards that the original still has its data at the
        // same address and that only the edited copy has moved.
        const ProjectFields *sharedPayload = &original[1].fields();
        // The copy gets data of its own before the name changes. The original and the other 999
        // copies go on sharing the old data.
        copies[500][1].edit().projectName = "Renamed owl";
        const Project &edited = copies[500][1];
        QVERIFY(!edited.sharesPayloadWith(original[1]));
        QVERIFY(&edited.fields() != sharedPayload);
        QCOMPARE(edited->projectName, std::optional<QString>("Renamed owl"));
        QVERIFY(sharesEverything(500));
        QCOMPARE(&original[1].fields(), sharedPayload);
        QCOMPARE(original[1]->projectName, std::optional<QString>("Owl"));
        // Comparing the whole JSON would also show a change in a field that is not checked by
        // name.
        QVERIFY(original[1].toJson() == originalJson);
        // A second edit of the same kit changes its own payload in place.
        copies[500][1].edit().notes = "Second edit";
        QCOMPARE(&copies[500][1].fields(), &edited.fields());
        QVERIFY(!original[1]->notes);
    }

    void kitsReadApartAreEqualByTheirFields_data()
    {
        // Each function gives one field of fullKit() another value, for example a cost of 25.0 in
        // place of 24.99. A change that left the value as it is would make the row fail.
        QTest::addColumn<FieldChange>("change");
        QTest::newRow("text") << FieldChange([](ProjectFields &kit) { kit.projectName = "Other"; });
        QTest::newRow("text to null") << FieldChange([](ProjectFields &kit) { kit.notes.reset(); });
        QTest::newRow("real") << FieldChange([](ProjectFields &kit) { kit.cost = 25.0; });
        QTest::newRow("flag") << FieldChange([](ProjectFields &kit) { kit.isWishList = true; });
        QTest::newRow("enum") << FieldChange(
            [](ProjectFields &kit) { kit.status = ProjectStatusTypes::onHold; });
        // One millisecond is enough to make two kits different.
        QTest::newRow("date") << FieldChange(
            [](ProjectFields &kit) { kit.dateStarted = kit.dateStarted->addMSecs(1); });
        QTest::newRow("record list")
            << FieldChange([](ProjectFields &kit) { kit.workLogRecords.removeLast(); });
        QTest::newRow("tags") << FieldChange([](ProjectFields &kit) { kit.tags.append("tag-c"); });
        // The currency comes last among the written keys, so a comparison that stopped before the
        // end would be noticed here.
        QTest::newRow("last field")
            << FieldChange([](ProjectFields &kit) { kit.currency = "USD"; });
    }

    void kitsReadApartAreEqualByTheirFields()
    {
        QFETCH(FieldChange, change);
        const Json json = fullKit().toJson();
        const Project first = Project::fromJson(json);
        Project second = Project::fromJson(json);
        // Reading the same JSON twice gives two separate sets of data. The kits below can
        // therefore be found equal only by comparing their fields, not because they share them.
        QVERIFY(!first.sharesPayloadWith(second));
        QCOMPARE(second, first);
        QCOMPARE(qHash(second), qHash(first));

        change(second.edit());
        QVERIFY(second != first);
        QVERIFY(second.fields() != first.fields());
        // Reads the JSON once more as an independent reference, so a change that leaked into the
        // first kit would show.
        QCOMPARE(Project::fromJson(json), first); // the change stayed in its own kit
    }

    void printsItsFieldsInOrder()
    {
        Project kit = minimalKit();
        kit.edit().projectName = "Owl";
        kit.edit().tags = { "a", "b" };
        kit.edit().bagsLeft = { BagsLeftRecord { DrillType::Round, "310", 2, 1 } };
        const QString text = kit.toString();
        // The text is checked at its start, in the middle and at its end, and not as a whole.
        // Empty fields are printed as null and texts without quotes.
        QVERIFY2(text.startsWith("Project(documentID: null, imageUrl: null, projectName: Owl, "
                                 "isWishList: false, dimensions: null, "),
            qPrintable(text));
        QVERIFY2(text.contains(", drillType: DrillType.Round, fullOrPartialDrillType: "
                               "FullOrPartialDrillType.Full, status: ProjectStatusTypes.started, "),
            qPrintable(text));
        // A list prints its records in square brackets, each with its own text form, and an empty
        // list as [].
        QVERIFY2(text.contains(", rating: 0.0, workLogRecords: [], bagsRequired: [], bagsLeft: "
                               "[BagsLeftRecord(drillType: DrillType.Round, colorId: 310, "
                               "fullLeft: 2, partialLeft: 1)], "),
            qPrintable(text));
        QVERIFY2(
            text.endsWith(", leftovers: null, tags: [a, b], currency: null)"), qPrintable(text));
    }
};

MOSALO_TEST(ProjectTest)
#include "project_test.moc"
