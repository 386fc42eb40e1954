/*
 * Builds the schema of the local database and converts records to and from the forms its rows
 * hold. The column list of `projects` is the root of the kit code: `projectWrittenColumns` derives
 * from it, `projectToRow` fills it, and the insert and update statements bind those values by
 * position. Reading goes the other way: `projectFromRow` undoes the storage forms and leaves the
 * rest to `Project::fromJson`. Bad data is handled by level: single-record readers mostly throw,
 * while list readers log the bad entry and go on. Custom colours that do not read are carried
 * along so that `customColorsDocument` can write them again.
 */
#include "sync/sync_schema.h"

#include "models/date_converters.h"
#include "utils/logger.h"

#include <QUuid>

#include <array>
#include <stdexcept>
#include <string>

namespace mosalo {

namespace {

SyncTable table(const QString &name, std::initializer_list<SyncColumn> columns)
{
    return SyncTable { name, std::vector<SyncColumn>(columns), false };
}

SyncColumn text(const char *name)
{
    return { QString::fromLatin1(name), SyncColumnType::text };
}

SyncColumn integer(const char *name)
{
    return { QString::fromLatin1(name), SyncColumnType::integer };
}

SyncColumn real(const char *name)
{
    return { QString::fromLatin1(name), SyncColumnType::real };
}

SyncSchema buildSchema()
{
    // `projects` must stay the first table: the code below and `projectWrittenColumns` both reach
    // it through `tables.front()`, not by name.
    SyncSchema schema { {
        table(kProjectsTable,
            { text("imageUrl"),
                text("imageKey"),
                text("projectName"),
                integer("isWishList"),
                text("dimensions"),
                text("obtainedFrom"),
                text("obtainedFromUrl"),
                text("artistName"),
                real("cost"),
                real("shippingCost"),
                real("taxCost"),
                real("numberOfColors"),
                real("numberOfDrills"),
                text("drillType"),
                text("fullOrPartialDrillType"),
                text("status"),
                text("dateOrdered"),
                text("dateReceived"),
                text("dateStarted"),
                text("dateFinished"),
                text("dateAbandoned"),
                real("priceSold"),
                text("notes"),
                real("rating"),
                text("workLogRecords"),
                text("bagsRequired"),
                text("progressImages"),
                text("colourIssues"),
                text("leftovers"),
                text("tags"),
                text("currency") }),
        table(kDrillsStockTable,
            { text("colorId"),
                real("Square"),
                real("Round"),
                real("Special"),
                real("CrystalRound"),
                real("CrystalSquare"),
                real("CrystalSpecial") }),
        table(kConfigurationTable, { text("docType"), text("data") }),
        table(kTagsTable, { text("label"), text("color"), text("description"), real("position") }),
    } };
    // A reference into the vector of tables: adding a table after this point could reallocate the
    // vector and leave it dangling.
    SyncTable &projects = schema.tables.front();
    projects.indexes.push_back({ kProjectsIndexName, { QStringLiteral("isWishList") } });
    // The lists of a kit: the service adds and removes the entries a change added and removed
    // instead of taking the whole list, so that two devices can both add to one list.
    for (const char *column :
        { "workLogRecords", "bagsRequired", "progressImages", "colourIssues", "tags" })
        projects.trackedPreviousValues.push_back(QString::fromLatin1(column));
    return schema;
}

// `projectToRow` rewrites exactly these columns as ISO texts. A date column added to the schema
// but not here would be stored in whatever form `Project::toJson` gives it.
constexpr std::array<const char *, 5> kDateColumns {
    "dateOrdered", "dateReceived", "dateStarted", "dateFinished", "dateAbandoned"
};

// Columns that hold a nested value as JSON text.
constexpr std::array<const char *, 7> kJsonColumns { "dimensions",
    "workLogRecords",
    "bagsRequired",
    "progressImages",
    "colourIssues",
    "leftovers",
    "tags" };

// Rows come from other devices: an error text quotes only the start of one.
QString rowText(const Json &row)
{
    return QString::fromStdString(jsonExcerpt(row));
}

// Compact JSON with non-ASCII characters left as they are. The `replace` handler puts U+FFFD in
// place of invalid UTF-8; the library's default handler would throw instead, and one bad byte in a
// note would stop the whole kit from being written.
Json schemaJsonText(const Json &value)
{
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Keeps "not text" apart from "empty text": a number or NULL gives none, while "" gives a present,
// empty string. Callers that treat both as absent test for the empty one themselves.
std::optional<QString> textValue(const Json &value)
{
    if (!value.is_string())
        return std::nullopt;
    return QString::fromStdString(value.get_ref<const std::string &>());
}

// The ISO text a stored timestamp is written as; anything that is not a timestamp is NULL.
Json isoDateText(const Json &timestamp)
{
    const auto parsed = DocumentTimestamp::fromJson(timestamp);
    if (!parsed)
        return nullptr;
    return parsed->toIsoUtcText().toStdString();
}

// NULL, an empty text or a value that is not text is absent; other texts must be JSON.
Json decodedJsonColumn(const Json &value, const char *column)
{
    const auto stored = textValue(value);
    if (!stored || stored->isEmpty())
        return nullptr;
    try {
        // Parses the original bytes; the QString copy serves only the empty test and the error
        // message, which quotes at most 200 characters of it.
        return parseJson(value.get_ref<const std::string &>());
    } catch (const Json::exception &) {
        // Not JSON, nested too deep, or a number out of range (1e400).
        throw std::invalid_argument(QStringLiteral("Project.%1: not valid JSON: %2")
                                        .arg(QLatin1String(column), stored->left(200))
                                        .toStdString());
    }
}

// Accepts a JSON boolean as well as the 0 or 1 that `projectToRow` writes. Among numbers only
// exactly 1 counts: 1 and 1.0 are true; 0, 2, NULL and the text "1" are false.
bool isStoredTrue(const Json &value)
{
    if (value.is_boolean())
        return value.get<bool>();
    return value.is_number() && value.get<double>() == 1.0;
}

// An empty list is NULL in the columns whose readers tell "none" from "empty" by it.
template <class T, class ToJson>
Json listTextOrNull(const QList<T> &values, ToJson toJson)
{
    if (values.isEmpty())
        return nullptr;
    Json list = Json::array();
    for (const T &value : values)
        list.push_back(toJson(value));
    return schemaJsonText(list);
}

QString quoted(const QString &name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// For example, a count of 3 gives "?, ?, ?".
QString placeholders(qsizetype count)
{
    QStringList marks;
    for (qsizetype i = 0; i < count; ++i)
        marks.append(QStringLiteral("?"));
    return marks.join(QStringLiteral(", "));
}

} // namespace

const SyncSchema &syncSchema()
{
    // Built on the first call and then shared; C++ makes this initialisation thread-safe. The
    // returned reference stays valid until the program shuts down.
    static const SyncSchema schema = buildSchema();
    return schema;
}

QString newRowId()
{
    // Without this option QUuid would wrap the id in braces.
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Derived from the schema, so a column added to `projects` enters the insert, the update and the
// row at once. Its values come from the key of the same name in `Project::toJson`.
const QStringList &projectWrittenColumns()
{
    static const QStringList columns = [] {
        QStringList names;
        for (const SyncColumn &column : syncSchema().tables.front().columns) {
            if (column.name != QLatin1String("imageKey"))
                names.append(column.name);
        }
        return names;
    }();
    return columns;
}

Json projectToRow(const Project &kit)
{
    Json map = kit.toJson();
    map["isWishList"] = kit->isWishList ? 1 : 0;
    for (const char *column : kDateColumns)
        map[column] = isoDateText(map[column]);
    // Values that are already null stay NULL; without the test they would be stored as the
    // four-letter text "null".
    for (const char *column : kJsonColumns) {
        if (!map[column].is_null())
            map[column] = schemaJsonText(map[column]);
    }
    // Must follow the loop above, whose result it replaces: the loop would turn an empty list into
    // the text "[]", but these two columns need NULL for it.
    map["colourIssues"] = colourIssuesText(kit->colourIssues);
    map["tags"] = tagsText(kit->tags);

    Json row = Json::object();
    // Copies by column name, so keys of the kit's JSON that are not columns drop out. A key that
    // is missing becomes NULL instead of being skipped, which keeps one value for each "?" in the
    // statements.
    for (const QString &column : projectWrittenColumns()) {
        const std::string key = column.toStdString();
        const auto found = map.find(key);
        row[key] = found == map.end() ? Json(nullptr) : *found;
    }
    return row;
}

SqlStatement insertProjectStatement(const QString &id, const Project &kit)
{
    // One placeholder more than there are columns, for the id that comes first: 30 columns give 31
    // marks and 31 parameters.
    const QStringList &columns = projectWrittenColumns();
    SqlStatement statement { QStringLiteral("INSERT OR REPLACE INTO projects (id, %1) VALUES (%2)")
                                 .arg(columns.join(QStringLiteral(", ")),
                                     placeholders(columns.size() + 1)),
        { id.toStdString() } };
    // Parameters have no names, so the row must iterate in the order of `projectWrittenColumns`;
    // otherwise values would land in the wrong columns.
    for (const Json &value : projectToRow(kit))
        statement.params.push_back(value);
    return statement;
}

SqlStatement updateProjectStatement(const QString &id, const Project &kit)
{
    QStringList assignments;
    for (const QString &column : projectWrittenColumns())
        assignments.append(column + QStringLiteral(" = ?"));
    SqlStatement statement { QStringLiteral("UPDATE projects SET %1 WHERE id = ?")
                                 .arg(assignments.join(QStringLiteral(", "))),
        {} };
    for (const Json &value : projectToRow(kit))
        statement.params.push_back(value);
    // The id is bound last here, unlike in the insert, because its "?" stands in the WHERE clause
    // after all the assignments. `imageKey` is not assigned and so keeps its value.
    statement.params.push_back(id.toStdString());
    return statement;
}

Project projectFromRow(const SqlRow &row)
{
    if (!row.is_object())
        throw std::invalid_argument("Project: expected a row, got " + rowText(row).toStdString());
    // Works on a copy, where `map[...]` adds a null for a column the row lacks. A missing
    // `isWishList` therefore reads as false and a missing nested column as null. Date columns are
    // passed on untouched.
    Json map = row;
    map["documentID"] = row.contains("id") ? row["id"] : Json(nullptr);
    map.erase("id");
    map["isWishList"] = isStoredTrue(map["isWishList"]);
    for (const char *column : kJsonColumns)
        map[column] = decodedJsonColumn(map[column], column);
    return Project::fromJson(map);
}

// The result can be shorter than the input, so positions in the two lists need not correspond.
QList<Project> projectsFromRows(const SqlRows &rows)
{
    QList<Project> kits;
    kits.reserve(static_cast<qsizetype>(rows.size()));
    for (const SqlRow &row : rows) {
        try {
            kits.append(projectFromRow(row));
        } catch (const std::exception &error) {
            // No stack trace is kept for a C++ exception; the error names the column at fault.
            logger().e(QStringLiteral("Error parsing the project row %1. Error: %2, StackTrace: ")
                           .arg(rowText(row), QString::fromUtf8(error.what())));
        }
    }
    return kits;
}

Json tagsText(const QStringList &tagIds)
{
    return listTextOrNull(tagIds, [](const QString &id) { return Json(id.toStdString()); });
}

Json colourIssuesText(const QList<ColourIssue> &issues)
{
    return listTextOrNull(issues, [](const ColourIssue &issue) { return issue.toJson(); });
}

// More lenient than `decodedJsonColumn`, which throws on the same malformed text: here it yields
// an empty list, and nothing is logged.
QStringList tagsFromText(const Json &value)
{
    if (!value.is_string() || value.get_ref<const std::string &>().empty())
        return {};
    const Json decoded = parseJsonOrDiscarded(value.get_ref<const std::string &>());
    if (decoded.is_discarded())
        return {};
    return projectTagsFromJson(decoded);
}

// The columns follow the order of `enumValues<DrillType>()`, and callers must bind the counts in
// that order. With six types there are seven columns and, with the id, eight placeholders.
QString drillsStockInsertSql()
{
    QStringList columns { quoted(QStringLiteral("colorId")) };
    for (const DrillType type : enumValues<DrillType>())
        columns.append(quoted(toStoredName(type)));
    return QStringLiteral("INSERT OR REPLACE INTO drillsStock (id, %1) VALUES (%2)")
        .arg(columns.join(QStringLiteral(", ")), placeholders(columns.size() + 1));
}

// `drillTypes` must hold at least one type, since SET needs an assignment. The id is bound after
// the counts: two types take three parameters.
QString drillsStockUpdateSql(const QList<DrillType> &drillTypes)
{
    QStringList assignments;
    for (const DrillType type : drillTypes)
        assignments.append(quoted(toStoredName(type)) + QStringLiteral(" = ?"));
    return QStringLiteral("UPDATE drillsStock SET %1 WHERE id = ?")
        .arg(assignments.join(QStringLiteral(", ")));
}

std::optional<Tag> tagFromRow(const SqlRow &row)
{
    // `field` returns a reference, so the null it falls back on has to live as long as the results
    // are used. A row that is not an object gives this null for each key and ends in the "no name"
    // branch below.
    const Json none;
    const auto field = [&](const char *key) -> const Json & {
        return row.is_object() && row.contains(key) ? row[key] : none;
    };
    const auto id = textValue(field("id"));
    const auto label = textValue(field("label"));
    // Trimming serves only the test for a blank label; the label is kept below with its
    // surrounding spaces.
    if (!id || !label || label->trimmed().isEmpty()) {
        logger().e(QStringLiteral("Leaving out the tag row %1: it has no name").arg(rowText(row)));
        return std::nullopt;
    }
    Tag tag;
    tag.id = *id;
    tag.label = *label;
    tag.color = fromStoredName<TagColor>(textValue(field("color")).value_or(QString()));
    const auto description = textValue(field("description"));
    // NULL and an empty text both leave the description unset.
    if (description && !description->isEmpty())
        tag.description = description;
    const Json &position = field("position");
    tag.position = position.is_number() ? position.get<double>() : 0.0;
    return tag;
}

StoredCustomColors readCustomColorsJson(const Json &value)
{
    StoredCustomColors stored;
    if (value.is_null())
        return stored;
    if (!value.is_array()) {
        throw std::invalid_argument(
            "customColors: expected a list of colours, got " + rowText(value).toStdString());
    }
    for (const Json &element : value) {
        try {
            stored.colors.append(ColorCodeItem::fromJson(element));
        } catch (const std::exception &error) {
            logger().w(QStringLiteral("Leaving out a custom color that does not read: %1: %2")
                           .arg(rowText(element), QString::fromUtf8(error.what())));
            // Keeps the element as raw JSON, so a later write loses nothing, even fields this code
            // does not know.
            stored.unreadable.append(element);
        }
    }
    return stored;
}

StoredCustomColors readCustomColorsData(const Json &data)
{
    const auto text = textValue(data);
    if (!text || text->isEmpty())
        return {};
    Json document;
    try {
        document = parseJson(data.get_ref<const std::string &>());
    } catch (const Json::exception &error) {
        // Not JSON, nested too deep, or a number out of range (1e400).
        throw std::invalid_argument(
            std::string("customColors: the row is not JSON: ") + error.what());
    }
    // A document that is the JSON literal null is rejected here, although a null under
    // "customColors" counts as no colours.
    if (!document.is_object()) {
        throw std::invalid_argument(
            "customColors: expected a map, got " + rowText(document).toStdString());
    }
    const auto found = document.find("customColors");
    return readCustomColorsJson(found == document.end() ? Json(nullptr) : *found);
}

QList<ColorCodeItem> parseCustomColorsJson(const Json &value)
{
    return readCustomColorsJson(value).colors;
}

QList<ColorCodeItem> customColorsFromData(const Json &data)
{
    return readCustomColorsData(data).colors;
}

// Readable and unreadable entries are held in separate lists, so their relative order is not kept:
// a list read as A, x, B with x unreadable is written as A, B, x.
Json customColorsDocument(const StoredCustomColors &stored)
{
    Json list = Json::array();
    for (const ColorCodeItem &color : stored.colors)
        list.push_back(color.toJson());
    for (const Json &entry : stored.unreadable)
        list.push_back(entry);
    Json document = Json::object();
    document["customColors"] = std::move(list);
    return document;
}

} // namespace mosalo
