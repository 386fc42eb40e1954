#include "sync/stored_project_reader.h"

#include "models/currency.h"
#include "models/date_converters.h"
#include "sync/sync_schema.h"
#include "utils/json.h"

// simdjson (Debian's libsimdjson-dev): its on-demand parser walks the row, whose keys and number
// tokens must be seen as written; its DOM parser, which validates a whole text at once, reads
// the nested texts.
#include <simdjson.h>

#include <QString>

#include <algorithm>
#include <array>
#include <atomic>
#include <bitset>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

namespace mosalo {

namespace {

namespace dom = simdjson::dom;
namespace ondemand = simdjson::ondemand;

// Thrown inside this file for a row the fast road does not take; never leaves it.
struct Declined { };

[[noreturn]] void decline()
{
    throw Declined {};
}

void check(simdjson::error_code error)
{
    if (error != simdjson::SUCCESS)
        decline();
}

// How the fast reader takes a column of the `projects` table.
enum class Role {
    text, // a text or null: plain texts, the enums' names, ISO dates, nested JSON texts
    ignored, // read by the view, not by the kit reader
    wishListFlag, // an integer column that isStoredTrue reads
    real,
};

struct ColumnRole {
    std::string_view name;
    Role role;
};

// The columns of `projects` (sync_schema.cpp) in table order; columnsMatchTheSchema() holds them
// to it, so a column added there without a role here makes every row go the view's way.
constexpr std::array<ColumnRole, 31> kColumns { {
    { "imageUrl", Role::text },
    { "imageKey", Role::ignored },
    { "projectName", Role::text },
    { "isWishList", Role::wishListFlag },
    { "dimensions", Role::text },
    { "obtainedFrom", Role::text },
    { "obtainedFromUrl", Role::text },
    { "artistName", Role::text },
    { "cost", Role::real },
    { "shippingCost", Role::real },
    { "taxCost", Role::real },
    { "numberOfColors", Role::real },
    { "numberOfDrills", Role::real },
    { "drillType", Role::text },
    { "fullOrPartialDrillType", Role::text },
    { "status", Role::text },
    { "dateOrdered", Role::text },
    { "dateReceived", Role::text },
    { "dateStarted", Role::text },
    { "dateFinished", Role::text },
    { "dateAbandoned", Role::text },
    { "priceSold", Role::real },
    { "notes", Role::text },
    { "rating", Role::real },
    { "workLogRecords", Role::text },
    { "bagsRequired", Role::text },
    { "progressImages", Role::text },
    { "colourIssues", Role::text },
    { "leftovers", Role::text },
    { "tags", Role::text },
    { "currency", Role::text },
} };

enum Column : std::size_t {
    imageUrl,
    imageKey,
    projectName,
    isWishList,
    dimensions,
    obtainedFrom,
    obtainedFromUrl,
    artistName,
    cost,
    shippingCost,
    taxCost,
    numberOfColors,
    numberOfDrills,
    drillType,
    fullOrPartialDrillType,
    status,
    dateOrdered,
    dateReceived,
    dateStarted,
    dateFinished,
    dateAbandoned,
    priceSold,
    notes,
    rating,
    workLogRecords,
    bagsRequired,
    progressImages,
    colourIssues,
    leftovers,
    tags,
    currency,
};

bool columnsMatchTheSchema()
{
    const std::vector<SyncColumn> &columns = syncSchema().tables.front().columns;
    if (columns.size() != kColumns.size())
        return false;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const std::string name = columns[i].name.toStdString();
        if (name != kColumns[i].name)
            return false;
    }
    return true;
}

constexpr std::size_t kNoColumn = kColumns.size();

std::size_t columnNamed(std::string_view rawKey)
{
    for (std::size_t i = 0; i < kColumns.size(); ++i) {
        if (kColumns[i].name == rawKey)
            return i;
    }
    return kNoColumn;
}

// The key as written between its quotes. SQLite 3.40's json_extract matches a path's key with
// the key as written, so a key spelled with escapes is no column to the view.
std::string_view rawKeyOf(ondemand::raw_json_string key)
{
    const char *start = key.raw();
    const char *end = start;
    // The parser has found the closing quote already; an escaped quote does not end the key.
    while (*end != '"') {
        if (*end == '\\')
            ++end;
        ++end;
    }
    return { start, static_cast<std::size_t>(end - start) };
}

std::string_view trimmedToken(std::string_view token)
{
    while (!token.empty()
        && (token.back() == ' ' || token.back() == '\n' || token.back() == '\r'
            || token.back() == '\t')) {
        token.remove_suffix(1);
    }
    return token;
}

// The number a real column's view cast gives for a JSON number of the row, when it is sure to be
// the correctly rounded value of its text: SQLite reads a real with sqlite3AtoF, in long double
// arithmetic that rounds twice, but for at most 15 significant digits and at most 4 decimals the
// long double result is never close enough to a midpoint between two doubles for that to show.
// The view's trigger writes reals with 15 significant digits; a kit's amounts have 2 decimals.
// Other forms (exponents, more digits, negative zero) give none.
std::optional<double> exactReal(std::string_view token)
{
    std::size_t i = 0;
    const bool negative = i < token.size() && token[i] == '-';
    if (negative)
        ++i;
    const auto isDigit
        = [&](std::size_t at) { return at < token.size() && token[at] >= '0' && token[at] <= '9'; };
    if (!isDigit(i))
        return std::nullopt;
    std::string_view integerDigits;
    const std::size_t integerStart = i;
    if (token[i] == '0') {
        ++i;
    } else {
        while (isDigit(i))
            ++i;
    }
    integerDigits = token.substr(integerStart, i - integerStart);
    std::string_view fractionDigits;
    if (i < token.size() && token[i] == '.') {
        const std::size_t fractionStart = ++i;
        while (isDigit(i))
            ++i;
        fractionDigits = token.substr(fractionStart, i - fractionStart);
        if (fractionDigits.empty())
            return std::nullopt;
    }
    if (i != token.size())
        return std::nullopt; // an exponent, or not a JSON number at all
    while (!fractionDigits.empty() && fractionDigits.back() == '0')
        fractionDigits.remove_suffix(1);
    if (fractionDigits.size() > 4)
        return std::nullopt;
    std::int64_t mantissa = 0;
    int significantDigits = 0;
    for (const std::string_view digits : { integerDigits, fractionDigits }) {
        for (const char digit : digits) {
            if (mantissa != 0 || digit != '0')
                ++significantDigits;
            mantissa = mantissa * 10 + (digit - '0');
            if (significantDigits > 15)
                return std::nullopt;
        }
    }
    if (negative && mantissa == 0)
        return std::nullopt;
    constexpr std::array<double, 5> kPowersOfTen { 1.0, 10.0, 100.0, 1000.0, 10000.0 };
    // Both operands are exact, so the quotient is the correctly rounded value.
    const double magnitude = static_cast<double>(mantissa) / kPowersOfTen[fractionDigits.size()];
    return negative ? -magnitude : magnitude;
}

QString textOf(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

template <class E>
E storedEnum(std::string_view name)
{
    const auto value = findByStoredName<E>(textOf(name));
    if (!value)
        decline();
    return *value;
}

// ---- Nested values (DOM), as the records' readers take them (models/json_fields.h) ----

template <std::size_t N>
using Fields = std::array<std::optional<dom::element>, N>;

// The values of `keys` in a map; a key given twice is declined rather than resolved.
template <std::size_t N>
Fields<N> fieldsOf(dom::element value, const std::array<std::string_view, N> &keys)
{
    dom::object object;
    check(value.get_object().get(object));
    Fields<N> fields;
    for (const dom::key_value_pair field : object) {
        for (std::size_t i = 0; i < N; ++i) {
            if (field.key != keys[i])
                continue;
            if (fields[i])
                decline();
            fields[i] = field.value;
            break;
        }
    }
    return fields;
}

bool isAbsent(const std::optional<dom::element> &value)
{
    return !value || value->is_null();
}

std::string_view requiredUtf8(const std::optional<dom::element> &value)
{
    std::string_view text;
    if (!value)
        decline();
    check(value->get_string().get(text));
    return text;
}

QString requiredText(const std::optional<dom::element> &value)
{
    return textOf(requiredUtf8(value));
}

template <class E>
E requiredEnum(const std::optional<dom::element> &value)
{
    std::string_view name;
    if (!value)
        decline();
    check(value->get_string().get(name));
    return storedEnum<E>(name);
}

double realOf(const dom::element &value)
{
    switch (value.type()) {
    case dom::element_type::INT64:
        return static_cast<double>(value.get_int64().value_unsafe());
    case dom::element_type::UINT64:
        return static_cast<double>(value.get_uint64().value_unsafe());
    case dom::element_type::DOUBLE: {
        const double real = value.get_double().value_unsafe();
        // A text's "-0" and "-0.0" may differ between parsers in sign; not worth telling apart.
        if (real == 0.0 && std::signbit(real))
            decline();
        return real;
    }
    default:
        decline();
    }
}

std::optional<double> optionalReal(const std::optional<dom::element> &value)
{
    if (isAbsent(value))
        return std::nullopt;
    return realOf(*value);
}

// optionalWholeNumber: integers as they are, reals cut toward zero within 64 bits.
std::optional<qint64> optionalWholeNumber(const std::optional<dom::element> &value)
{
    if (isAbsent(value))
        return std::nullopt;
    switch (value->type()) {
    case dom::element_type::INT64:
        return value->get_int64().value_unsafe();
    case dom::element_type::UINT64: {
        const std::uint64_t number = value->get_uint64().value_unsafe();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
            decline();
        return static_cast<qint64>(number);
    }
    case dom::element_type::DOUBLE: {
        constexpr double kLimit = 9'223'372'036'854'775'808.0; // 2^63
        const double cut = std::trunc(value->get_double().value_unsafe());
        if (!std::isfinite(cut) || cut >= kLimit || cut < -kLimit)
            decline();
        return static_cast<qint64>(cut);
    }
    default:
        decline();
    }
}

Instant dateOrEpoch(const std::optional<dom::element> &value)
{
    return DateTimeConverterIntWithDefault::fromJson(optionalWholeNumber(value));
}

std::optional<Instant> optionalDate(const std::optional<dom::element> &value)
{
    return DateTimeConverterInt::fromJson(optionalWholeNumber(value));
}

WorkLogRecord workLogRecord(dom::element value)
{
    static constexpr std::array<std::string_view, 4> kKeys {
        "recordId", "timeStarted", "timeEnded", "activeDurationMs"
    };
    const auto fields = fieldsOf(value, kKeys);
    WorkLogRecord record;
    record.recordId = WorkSessionId::fromUtf8(requiredUtf8(fields[0]));
    record.timeStarted = dateOrEpoch(fields[1]);
    record.timeEnded = dateOrEpoch(fields[2]);
    const auto &active = fields[3];
    if (!isAbsent(active)) {
        // Reals are rounded to the millisecond, integers taken whole (as WorkLogRecord does).
        record.activeDuration = active->type() == dom::element_type::DOUBLE
            ? DurationConverterMillis::fromJson(active->get_double().value_unsafe())
            : std::chrono::milliseconds(*optionalWholeNumber(active));
    }
    return record;
}

BagsRequiredRecord bagsRequiredRecord(dom::element value)
{
    static constexpr std::array<std::string_view, 3> kKeys {
        "drillType", "colorId", "bagsRequired"
    };
    const auto fields = fieldsOf(value, kKeys);
    return {
        .drillType = requiredEnum<DrillType>(fields[0]),
        .colorId = requiredText(fields[1]),
        .bagsRequired = optionalReal(fields[2]).value_or(0.0),
    };
}

ProgressImageRecord progressImageRecord(dom::element value)
{
    static constexpr std::array<std::string_view, 3> kKeys { "imageUrl", "title", "dateUploaded" };
    const auto fields = fieldsOf(value, kKeys);
    ProgressImageRecord record;
    record.imageUrl = PhotoAddress(requiredText(fields[0]));
    record.title = requiredText(fields[1]);
    record.dateUploaded = optionalDate(fields[2]);
    return record;
}

ColourIssue colourIssue(dom::element value)
{
    static constexpr std::array<std::string_view, 6> kKeys {
        "colorId", "issue", "bagsShort", "flaggedAt", "resolvedAt", "resolvedBy"
    };
    const auto fields = fieldsOf(value, kKeys);
    std::optional<ColourIssueResolution> resolvedBy;
    std::string_view resolution;
    // Any value that is not a stored name reads as no resolution.
    if (fields[5] && fields[5]->get_string().get(resolution) == simdjson::SUCCESS)
        resolvedBy = findByStoredName<ColourIssueResolution>(textOf(resolution));
    return {
        .colorId = requiredText(fields[0]),
        .issue = requiredEnum<ColourIssueType>(fields[1]),
        .bagsShort = optionalReal(fields[2]),
        .flaggedAt = dateOrEpoch(fields[3]),
        .resolvedAt = optionalDate(fields[4]),
        .resolvedBy = resolvedBy,
    };
}

ProjectLeftovers projectLeftovers(dom::element value)
{
    static constexpr std::array<std::string_view, 3> kKeys { "addedAt", "drillType", "bags" };
    const auto fields = fieldsOf(value, kKeys);
    ProjectLeftovers result;
    result.addedAt = dateOrEpoch(fields[0]);
    result.drillType = requiredEnum<DrillType>(fields[1]);
    if (!isAbsent(fields[2])) {
        dom::object bags;
        check(fields[2]->get_object().get(bags));
        for (const dom::key_value_pair bag : bags) {
            const QString colorId = textOf(bag.key);
            if (result.bags.contains(colorId))
                decline();
            result.bags.insert(colorId, realOf(bag.value));
        }
    }
    return result;
}

PictureDimensions pictureDimensions(dom::element value)
{
    static constexpr std::array<std::string_view, 3> kKeys { "width", "height", "measureUnit" };
    const auto fields = fieldsOf(value, kKeys);
    return {
        .width = optionalReal(fields[0]),
        .height = optionalReal(fields[1]),
        .measureUnit
        = isAbsent(fields[2]) ? SizeMeasureUnit::cm : requiredEnum<SizeMeasureUnit>(fields[2]),
    };
}

// The records of a list column: null gives none, anything but a list is declined.
template <class T, class Read>
QList<T> recordList(dom::element value, Read read)
{
    QList<T> records;
    if (value.is_null())
        return records;
    dom::array elements;
    check(value.get_array().get(elements));
    records.reserve(static_cast<qsizetype>(elements.size()));
    for (const dom::element element : elements)
        records.append(read(element));
    return records;
}

// ---- The row ----

// The columns of one row as the row's JSON gives them; texts point into the row parser's buffer.
struct RowColumns {
    std::array<std::optional<std::string_view>, kColumns.size()> texts;
    std::array<std::optional<double>, kColumns.size()> reals;
    bool isWishList = false;
    std::bitset<kColumns.size()> seen;
};

std::string_view stringValue(ondemand::value &value)
{
    std::string_view text;
    check(value.get_string().get(text));
    // SQLite ends a text at an escaped NUL ("\u0000"); simdjson keeps it.
    if (text.find('\0') != std::string_view::npos)
        decline();
    return text;
}

void requireNull(ondemand::value &value)
{
    bool isNull = false;
    check(value.is_null().get(isNull));
    if (!isNull)
        decline();
}

// A value the view reads without the kit reader looking at it: it only has to be well-formed.
// Lists and maps are declined rather than walked.
void validateScalar(ondemand::value &value, ondemand::json_type type)
{
    switch (type) {
    case ondemand::json_type::string:
        (void)stringValue(value);
        return;
    case ondemand::json_type::number: {
        ondemand::number number;
        check(value.get_number().get(number));
        return;
    }
    case ondemand::json_type::boolean: {
        bool flag = false;
        check(value.get_bool().get(flag));
        return;
    }
    case ondemand::json_type::null:
        requireNull(value);
        return;
    default:
        decline();
    }
}

void readColumn(
    ondemand::value &value, ondemand::json_type type, std::size_t column, RowColumns &row)
{
    const Role role = kColumns[column].role;
    if (role == Role::ignored) {
        validateScalar(value, type);
        return;
    }
    if (type == ondemand::json_type::null) {
        requireNull(value);
        return; // a NULL column
    }
    switch (role) {
    case Role::wishListFlag: {
        if (type == ondemand::json_type::boolean) {
            check(value.get_bool().get(row.isWishList));
            return;
        }
        const std::string_view token = trimmedToken(value.raw_json_token());
        if (token != "0" && token != "1")
            decline();
        row.isWishList = token == "1";
        return;
    }
    case Role::real:
        if (type != ondemand::json_type::number)
            decline();
        row.reals[column] = exactReal(trimmedToken(value.raw_json_token()));
        if (!row.reals[column])
            decline();
        return;
    case Role::text:
    case Role::ignored:
        // Text columns: the view casts any other JSON type to a text of its own making.
        if (type != ondemand::json_type::string)
            decline();
        row.texts[column] = stringValue(value);
        return;
    }
}

void readColumns(ondemand::document &document, RowColumns &row)
{
    ondemand::object object;
    check(document.get_object().get(object));
    for (auto entry : object) {
        ondemand::field field;
        check(std::move(entry).get(field));
        const std::size_t column = columnNamed(rawKeyOf(field.key()));
        ondemand::value value = field.value();
        ondemand::json_type type {};
        check(value.type().get(type));
        if (column == kNoColumn) {
            validateScalar(value, type);
            continue;
        }
        // The view reads the first of two equal keys; such a row is not worth a rule here.
        if (row.seen.test(column))
            decline();
        row.seen.set(column);
        readColumn(value, type, column, row);
    }
    // Nothing may follow the object.
    if (document.current_location().error() != simdjson::OUT_OF_BOUNDS)
        decline();
}

// One thread's parsers and buffers, kept from row to row so that their memory is reused.
class StoredProjectReader final {
public:
    StoredProjectReader()
    {
        // The nested texts go through parseJson, which refuses nesting beyond the limit; this
        // parser then refuses it too (and objects one level earlier, which only costs speed).
        usable_ = columnsMatchTheSchema()
            && nestedParser_.allocate(4096, kJsonNestingLimit) == simdjson::SUCCESS;
    }

    std::optional<Project> read(const StoredRow &row)
    {
        if (!usable_)
            return std::nullopt;
        try {
            return readRow(row);
        } catch (...) {
            // Declined, a date or duration its converter refused, or memory: the view decides.
            return std::nullopt;
        }
    }

private:
    Project readRow(const StoredRow &row)
    {
        const std::string &data = row.data;
        // simdjson reads a few bytes past the text's end: the row's own string serves when it
        // has the room, otherwise the thread's buffer.
        const char *text = data.data();
        std::size_t capacity = data.capacity();
        if (capacity - data.size() < simdjson::SIMDJSON_PADDING) {
            rowBuffer_.assign(data);
            rowBuffer_.resize(data.size() + simdjson::SIMDJSON_PADDING);
            text = rowBuffer_.data();
            capacity = rowBuffer_.size();
        }
        ondemand::document document;
        check(rowParser_.iterate(text, data.size(), capacity).get(document));
        RowColumns columns;
        readColumns(document, columns);
        return buildKit(row, columns);
    }

    Project buildKit(const StoredRow &row, const RowColumns &columns)
    {
        const auto text = [&](Column column) -> std::optional<QString> {
            const auto &value = columns.texts[column];
            return value ? std::optional<QString>(textOf(*value)) : std::nullopt;
        };
        const auto required = [&](Column column) {
            const auto &value = columns.texts[column];
            if (!value)
                decline(); // the three enums must be given
            return *value;
        };
        const auto date = [&](Column column) -> std::optional<QDateTime> {
            const auto &value = columns.texts[column];
            if (!value)
                return std::nullopt;
            return localDateTimeFromIsoText(*value);
        };

        ProjectFields kit;
        kit.documentID = row.id;
        kit.imageUrl = text(imageUrl);
        kit.projectName = text(projectName);
        kit.isWishList = columns.isWishList;
        if (const auto nested = nestedValue(columns, dimensions); nested && !nested->is_null())
            kit.dimensions = pictureDimensions(*nested);
        kit.obtainedFrom = text(obtainedFrom);
        kit.obtainedFromUrl = text(obtainedFromUrl);
        kit.artistName = text(artistName);
        kit.cost = columns.reals[cost];
        kit.shippingCost = columns.reals[shippingCost];
        kit.taxCost = columns.reals[taxCost];
        kit.numberOfColors = columns.reals[numberOfColors];
        kit.numberOfDrills = columns.reals[numberOfDrills];
        kit.drillType = storedEnum<DrillType>(required(drillType));
        kit.fullOrPartialDrillType
            = storedEnum<FullOrPartialDrillType>(required(fullOrPartialDrillType));
        kit.status = storedEnum<ProjectStatusTypes>(required(status));
        kit.dateOrdered = date(dateOrdered);
        kit.dateReceived = date(dateReceived);
        kit.dateStarted = date(dateStarted);
        kit.dateFinished = date(dateFinished);
        kit.dateAbandoned = date(dateAbandoned);
        kit.priceSold = columns.reals[priceSold];
        kit.notes = text(notes);
        kit.rating = columns.reals[rating].value_or(0.0);
        if (const auto nested = nestedValue(columns, workLogRecords))
            kit.workLogRecords = recordList<WorkLogRecord>(*nested, workLogRecord);
        if (const auto nested = nestedValue(columns, bagsRequired))
            kit.bagsRequired = recordList<BagsRequiredRecord>(*nested, bagsRequiredRecord);
        if (const auto nested = nestedValue(columns, progressImages))
            kit.progressImages = recordList<ProgressImageRecord>(*nested, progressImageRecord);
        // Colour issues, leftovers and tags of another shape read as none (the readers in
        // project.h); a part that fails inside them is logged there, so it is declined here.
        if (const auto nested = nestedValue(columns, colourIssues); nested && nested->is_array())
            kit.colourIssues = recordList<ColourIssue>(*nested, colourIssue);
        if (const auto nested = nestedValue(columns, leftovers); nested && nested->is_object())
            kit.leftovers = projectLeftovers(*nested);
        dom::array tagList;
        if (const auto nested = nestedValue(columns, tags);
            nested && nested->get_array().get(tagList) == simdjson::SUCCESS) {
            for (const dom::element tag : tagList) {
                std::string_view id;
                if (tag.get_string().get(id) == simdjson::SUCCESS)
                    kit.tags.append(textOf(id));
            }
        }
        if (const auto &code = columns.texts[currency]) {
            const QString value = textOf(*code);
            if (Currency::isCode(value))
                kit.currency = value;
        }
        return Project(std::move(kit));
    }

    // The parsed nested text of a JSON column; none for NULL or an empty text. Valid until the
    // next call.
    std::optional<dom::element> nestedValue(const RowColumns &columns, Column column)
    {
        const auto &text = columns.texts[column];
        if (!text || text->empty())
            return std::nullopt;
        nestedBuffer_.assign(*text);
        nestedBuffer_.resize(text->size() + simdjson::SIMDJSON_PADDING);
        dom::element root;
        check(nestedParser_.parse(nestedBuffer_.data(), text->size(), false).get(root));
        return root;
    }

    ondemand::parser rowParser_;
    dom::parser nestedParser_;
    std::string rowBuffer_;
    std::string nestedBuffer_;
    bool usable_ = false;
};

StoredProjectReader &threadReader()
{
    thread_local StoredProjectReader reader;
    return reader;
}

// Rows taken from the shared queue at a time: enough that the threads rarely meet at it.
constexpr std::size_t kRowsPerTake = 16;

// Threads for a batch of `rows` rows: one per core, each with at least a few dozen rows (some
// milliseconds of work) to read, so that a slice of a first read is shared out too. The nested
// records' dates are instants, built without a time-zone lookup, so the threads share no lock;
// only the kit's own dates are made local.
int chosenThreadCount(std::size_t rows)
{
    constexpr std::size_t kRowsPerThread = 64;
    const auto cores = static_cast<std::size_t>(std::max(1U, std::thread::hardware_concurrency()));
    return static_cast<int>(std::clamp<std::size_t>(rows / kRowsPerThread, 1, cores));
}

} // namespace

std::optional<Project> projectFromStoredRow(const StoredRow &row)
{
    try {
        return threadReader().read(row);
    } catch (...) {
        return std::nullopt; // the reader itself could not be made
    }
}

std::vector<std::optional<Project>> projectsFromStoredRows(
    const std::vector<StoredRow> &rows, int threadCount)
{
    std::vector<std::optional<Project>> kits(rows.size());
    const int threads = threadCount > 0 ? threadCount : chosenThreadCount(rows.size());
    std::atomic<std::size_t> next { 0 };
    const auto work = [&] {
        while (true) {
            const std::size_t start = next.fetch_add(kRowsPerTake);
            if (start >= rows.size())
                return;
            const std::size_t end = std::min(rows.size(), start + kRowsPerTake);
            for (std::size_t i = start; i < end; ++i)
                kits[i] = projectFromStoredRow(rows[i]);
        }
    };
    std::vector<std::thread> helpers;
    try {
        for (int i = 1; i < threads; ++i)
            helpers.emplace_back(work);
    } catch (const std::system_error &) {
        // No more threads to be had: the ones started and this one read the rest.
    }
    work();
    for (std::thread &helper : helpers)
        helper.join();
    return kits;
}

} // namespace mosalo
