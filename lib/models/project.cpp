/*
 * Reads, writes, prints, compares and hashes a whole kit, and answers a few questions derived from
 * its fields. A Project holds its ProjectFields in a Data block, read through fields() and changed
 * through edit(). Reading follows two policies: most fields throw on a bad value, while colour
 * issues, leftovers, tags and currency drop what they cannot read, so damage there does not cost
 * the whole kit. The field list is repeated in readProject, toJson, toString, the equality and
 * qHash, so a new field has to be added to all five.
 */
#include "models/project.h"

#include "models/currency.h"
#include "models/date_converters.h"
#include "models/json_fields.h"
#include "models/record_support.h"
#include "utils/logger.h"
#include "utils/rounding.h"
#include "utils/saturating.h"

#include <algorithm>

namespace mosalo {

namespace {

constexpr const char *kRecord = "Project";

// Log lines show the start of the offending value; it may be anything another device stored.
QString shownText(const Json &value)
{
    return QString::fromStdString(jsonExcerpt(value));
}

// A missing key reaches the converter as null, just like a stored null. A failure in the converter
// comes out with the key in front, such as "Project.dateOrdered: " and then the converter's own
// message.
std::optional<QDateTime> readDate(const Json &json, const char *key)
{
    const Json &value = json_fields::valueOf(json, key);
    return json_fields::withContext(
        kRecord, key, [&] { return DateTimeConverterTimestamp::fromJson(value); });
}

std::optional<PictureDimensions> readDimensions(const Json &json)
{
    const Json &value = json_fields::valueOf(json, "dimensions");
    // Null is sorted out first because PictureDimensions::fromJson accepts nothing but a map. A
    // bad width is then reported with both levels named: "Project.dimensions:
    // PictureDimensions.width: expected a number or null, got ...".
    if (value.is_null())
        return std::nullopt;
    return json_fields::withContext(
        kRecord, "dimensions", [&] { return PictureDimensions::fromJson(value); });
}

Project readProject(const Json &json)
{
    using namespace json_fields;
    // Has to come before the fields are read: valueOf answers null for a value that is not a map,
    // so the early fields would read as absent and the first complaint would be about drillType,
    // not about the shape of the value.
    requireMap(json, kRecord);
    // Read more leniently than the four record lists before it: recordList lets one bad element
    // fail the kit, while colourIssuesFromJson leaves that element out.
    const Json &colourIssues = valueOf(json, "colourIssues");
    // The initialisers run in the order written, so when several fields are bad the first one
    // listed is the one reported. The finished fields become a Project through the constructor
    // that takes them.
    return ProjectFields {
        .documentID = optionalText(json, kRecord, "documentID"),
        .imageUrl = optionalText(json, kRecord, "imageUrl"),
        .projectName = optionalText(json, kRecord, "projectName"),
        .isWishList = booleanOr(json, kRecord, "isWishList", false),
        .dimensions = readDimensions(json),
        .obtainedFrom = optionalText(json, kRecord, "obtainedFrom"),
        .obtainedFromUrl = optionalText(json, kRecord, "obtainedFromUrl"),
        .artistName = optionalText(json, kRecord, "artistName"),
        .cost = optionalReal(json, kRecord, "cost"),
        .shippingCost = optionalReal(json, kRecord, "shippingCost"),
        .taxCost = optionalReal(json, kRecord, "taxCost"),
        .numberOfColors = optionalReal(json, kRecord, "numberOfColors"),
        .numberOfDrills = optionalReal(json, kRecord, "numberOfDrills"),
        .drillType = requiredEnum<DrillType>(json, kRecord, "drillType"),
        .fullOrPartialDrillType
        = requiredEnum<FullOrPartialDrillType>(json, kRecord, "fullOrPartialDrillType"),
        .status = requiredEnum<ProjectStatusTypes>(json, kRecord, "status"),
        .dateOrdered = readDate(json, "dateOrdered"),
        .dateReceived = readDate(json, "dateReceived"),
        .dateStarted = readDate(json, "dateStarted"),
        .dateFinished = readDate(json, "dateFinished"),
        .dateAbandoned = readDate(json, "dateAbandoned"),
        .priceSold = optionalReal(json, kRecord, "priceSold"),
        .notes = optionalText(json, kRecord, "notes"),
        .rating = optionalReal(json, kRecord, "rating").value_or(0.0),
        .workLogRecords = recordList<WorkLogRecord>(json, kRecord, "workLogRecords"),
        .bagsRequired = recordList<BagsRequiredRecord>(json, kRecord, "bagsRequired"),
        .bagsLeft = recordList<BagsLeftRecord>(json, kRecord, "bagsLeft"),
        .progressImages = recordList<ProgressImageRecord>(json, kRecord, "progressImages"),
        .colourIssues
        = colourIssues.is_null() ? QList<ColourIssue>() : colourIssuesFromJson(colourIssues),
        .leftovers = projectLeftoversFromJson(valueOf(json, "leftovers")),
        .tags = projectTagsFromJson(valueOf(json, "tags")),
        .currency = projectCurrencyFromJson(valueOf(json, "currency")),
    };
}

template <class T>
Json recordListJson(const QList<T> &records)
{
    // Starts as an explicit array, because a default Json is null and an empty list would then be
    // written as null and not as [].
    Json list = Json::array();
    for (const T &record : records)
        list.push_back(record.toJson());
    return list;
}

Json nullableJson(const std::optional<QString> &value)
{
    return value ? Json(value->toStdString()) : Json(nullptr);
}

Json nullableJson(const std::optional<double> &value)
{
    return value ? Json(*value) : Json(nullptr);
}

QString dateText(const std::optional<QDateTime> &value)
{
    return nullOr(value, [](const QDateTime &at) { return dateTimeTextForm(at); });
}

template <class T>
QString recordsText(const QList<T> &records)
{
    return listTextForm(records, [](const T &record) { return record.toString(); });
}

} // namespace

Project::Project()
    : d_(new Data)
{
}

// The fields are taken by value and moved into the new Data, so a temporary, as in readProject, is
// not copied with all its lists.
Project::Project(ProjectFields fields)
    : d_(new Data(std::move(fields)))
{
}

ProjectFields &Project::edit()
{
    return d_->fields;
}

Project Project::fromJson(const Json &json)
{
    // The std::invalid_argument thrown by the readers passes through untouched, since the
    // library's exceptions derive from std::exception and not from that type.
    try {
        return readProject(json);
    } catch (const nlohmann::json::exception &error) {
        // Not expected: every access above checks the type first. Should one slip through, the
        // caller still gets an argument error that says what went wrong.
        throw std::invalid_argument(
            QStringLiteral("Project: unreadable JSON (%1) in %2")
                .arg(QString::fromUtf8(error.what()), json_fields::shown(json))
                .toStdString());
    }
}

// Writes each key even when its field is unset, as null, and the enums by stored name, so the
// result carries the keys and forms that readProject looks for.
Json Project::toJson() const
{
    const ProjectFields &kit = fields();
    Json json = Json::object();
    json["documentID"] = nullableJson(kit.documentID);
    json["imageUrl"] = nullableJson(kit.imageUrl);
    json["projectName"] = nullableJson(kit.projectName);
    json["isWishList"] = kit.isWishList;
    json["dimensions"] = kit.dimensions ? kit.dimensions->toJson() : Json(nullptr);
    json["obtainedFrom"] = nullableJson(kit.obtainedFrom);
    json["obtainedFromUrl"] = nullableJson(kit.obtainedFromUrl);
    json["artistName"] = nullableJson(kit.artistName);
    json["cost"] = nullableJson(kit.cost);
    json["shippingCost"] = nullableJson(kit.shippingCost);
    json["taxCost"] = nullableJson(kit.taxCost);
    json["numberOfColors"] = nullableJson(kit.numberOfColors);
    json["numberOfDrills"] = nullableJson(kit.numberOfDrills);
    json["drillType"] = toStoredName(kit.drillType).toStdString();
    json["fullOrPartialDrillType"] = toStoredName(kit.fullOrPartialDrillType).toStdString();
    json["status"] = toStoredName(kit.status).toStdString();
    json["dateOrdered"] = DateTimeConverterTimestamp::toJson(kit.dateOrdered);
    json["dateReceived"] = DateTimeConverterTimestamp::toJson(kit.dateReceived);
    json["dateStarted"] = DateTimeConverterTimestamp::toJson(kit.dateStarted);
    json["dateFinished"] = DateTimeConverterTimestamp::toJson(kit.dateFinished);
    json["dateAbandoned"] = DateTimeConverterTimestamp::toJson(kit.dateAbandoned);
    json["priceSold"] = nullableJson(kit.priceSold);
    json["notes"] = nullableJson(kit.notes);
    json["rating"] = kit.rating;
    json["workLogRecords"] = recordListJson(kit.workLogRecords);
    json["bagsRequired"] = recordListJson(kit.bagsRequired);
    json["bagsLeft"] = recordListJson(kit.bagsLeft);
    json["progressImages"] = recordListJson(kit.progressImages);
    json["colourIssues"] = recordListJson(kit.colourIssues);
    json["leftovers"] = kit.leftovers ? kit.leftovers->toJson() : Json(nullptr);
    // Tags are plain texts without a toJson of their own, so recordListJson does not fit and the
    // array is built here.
    Json tagList = Json::array();
    for (const QString &tag : kit.tags)
        tagList.push_back(tag.toStdString());
    json["tags"] = std::move(tagList);
    json["currency"] = nullableJson(kit.currency);
    return json;
}

QString Project::toString() const
{
    const ProjectFields &kit = fields();
    return recordTextForm(kRecord,
        {
            { "documentID", nullableTextForm(kit.documentID) },
            { "imageUrl", nullableTextForm(kit.imageUrl) },
            { "projectName", nullableTextForm(kit.projectName) },
            { "isWishList", kit.isWishList ? QStringLiteral("true") : QStringLiteral("false") },
            { "dimensions",
                nullOr(kit.dimensions, [](const auto &size) { return size.toString(); }) },
            { "obtainedFrom", nullableTextForm(kit.obtainedFrom) },
            { "obtainedFromUrl", nullableTextForm(kit.obtainedFromUrl) },
            { "artistName", nullableTextForm(kit.artistName) },
            { "cost", realTextForm(kit.cost) },
            { "shippingCost", realTextForm(kit.shippingCost) },
            { "taxCost", realTextForm(kit.taxCost) },
            { "numberOfColors", realTextForm(kit.numberOfColors) },
            { "numberOfDrills", realTextForm(kit.numberOfDrills) },
            { "drillType", toTextForm(kit.drillType) },
            { "fullOrPartialDrillType", toTextForm(kit.fullOrPartialDrillType) },
            { "status", toTextForm(kit.status) },
            { "dateOrdered", dateText(kit.dateOrdered) },
            { "dateReceived", dateText(kit.dateReceived) },
            { "dateStarted", dateText(kit.dateStarted) },
            { "dateFinished", dateText(kit.dateFinished) },
            { "dateAbandoned", dateText(kit.dateAbandoned) },
            { "priceSold", realTextForm(kit.priceSold) },
            { "notes", nullableTextForm(kit.notes) },
            { "rating", realTextForm(kit.rating) },
            { "workLogRecords", recordsText(kit.workLogRecords) },
            { "bagsRequired", recordsText(kit.bagsRequired) },
            { "bagsLeft", recordsText(kit.bagsLeft) },
            { "progressImages", recordsText(kit.progressImages) },
            { "colourIssues", recordsText(kit.colourIssues) },
            { "leftovers",
                nullOr(kit.leftovers, [](const auto &left) { return left.toString(); }) },
            { "tags", listTextForm(kit.tags, [](const QString &tag) { return tag; }) },
            { "currency", nullableTextForm(kit.currency) },
        });
}

Project Project::fromJsonAndDocumentID(const Json &json, const QString &id)
{
    // The id passed in replaces a documentID found in the JSON. It is set only after the read, so
    // a documentID of the wrong type in the map still throws.
    Project kit = fromJson(json);
    kit.edit().documentID = id;
    return kit;
}

Project Project::createEmptyProject(ProjectStatusTypes status)
{
    // The three enums set below are the fields readProject refuses to do without, so each gets a
    // value here; the others keep their defaults from ProjectFields.
    ProjectFields kit;
    kit.drillType = DrillType::Square;
    kit.fullOrPartialDrillType = FullOrPartialDrillType::Full;
    kit.status = status;
    return kit;
}

double Project::totalCost() const
{
    const ProjectFields &kit = fields();
    // An absent amount counts as zero: a cost of 10.5 with no shipping and a tax of 2.25 passes
    // 12.75 on. The amounts are summed first and handed to truncatedDouble once, so their small
    // fractions can still add up.
    return truncatedDouble(
        kit.cost.value_or(0.0) + kit.shippingCost.value_or(0.0) + kit.taxCost.value_or(0.0), 2);
}

std::chrono::seconds Project::totalDurationSpentOnProject() const
{
    const ProjectFields &kit = fields();
    std::chrono::seconds total(0);
    // Each session is cut to whole seconds before it is added, so two sessions of 1.5 seconds
    // would give 2 and not 3. saturatingAdd stands in for a plain +, whose overflow on a signed
    // count is undefined. With no sessions the total stays zero.
    for (const WorkLogRecord &session : kit.workLogRecords)
        total = saturatingAdd(
            total, std::chrono::duration_cast<std::chrono::seconds>(session.duration()));
    return total;
}

// Gives a copy of the first match in list order. Resolved issues are passed over, so a colour that
// was resolved once and flagged again later is still found.
std::optional<ColourIssue> Project::openIssueOf(const QString &colorId) const
{
    const ProjectFields &kit = fields();
    const auto found = std::find_if(kit.colourIssues.cbegin(),
        kit.colourIssues.cend(),
        [&](const ColourIssue &issue) { return issue.colorId == colorId && !issue.resolvedAt; });
    if (found == kit.colourIssues.cend())
        return std::nullopt;
    return *found;
}

// This kit is the state before the save and the argument the state after it. The answer is yes
// only for the step from not ended to ended, so saving a kit that had already ended does not
// qualify. The wish-list flag and the required bags are taken from the saved state, while the
// leftovers are looked up in the earlier one.
bool Project::offersLeftoversWhenSavedAs(const Project &saved) const
{
    const ProjectFields &kit = fields();
    return !ProjectStatusTypeBuilder::isEnded(kit.status)
        && ProjectStatusTypeBuilder::isEnded(saved->status) && !saved->isWishList
        && !saved->bagsRequired.isEmpty() && !kit.leftovers;
}

bool ProjectFields::operator==(const ProjectFields &other) const
{
    // The dates go through sameDateTime because QDateTime's own == treats two times as equal when
    // they name the same instant in different zones.
    return documentID == other.documentID && imageUrl == other.imageUrl
        && projectName == other.projectName && isWishList == other.isWishList
        && dimensions == other.dimensions && obtainedFrom == other.obtainedFrom
        && obtainedFromUrl == other.obtainedFromUrl && artistName == other.artistName
        && cost == other.cost && shippingCost == other.shippingCost && taxCost == other.taxCost
        && numberOfColors == other.numberOfColors && numberOfDrills == other.numberOfDrills
        && drillType == other.drillType && fullOrPartialDrillType == other.fullOrPartialDrillType
        && status == other.status && sameDateTime(dateOrdered, other.dateOrdered)
        && sameDateTime(dateReceived, other.dateReceived)
        && sameDateTime(dateStarted, other.dateStarted)
        && sameDateTime(dateFinished, other.dateFinished)
        && sameDateTime(dateAbandoned, other.dateAbandoned) && priceSold == other.priceSold
        && notes == other.notes && rating == other.rating && workLogRecords == other.workLogRecords
        && bagsRequired == other.bagsRequired && bagsLeft == other.bagsLeft
        && progressImages == other.progressImages && colourIssues == other.colourIssues
        && leftovers == other.leftovers && tags == other.tags && currency == other.currency;
}

bool Project::operator==(const Project &other) const
{
    // Two projects that point to the same Data are equal without a look at the fields, which
    // spares the long comparison with all its lists.
    return d_ == other.d_ || fields() == other.fields();
}

// The result of the first step is the seed of the second, so both halves count. The fields are
// those of ProjectFields::operator==, in the same order; one hashed here but not compared there
// could give equal kits different hashes.
size_t qHash(const Project &value, size_t seed)
{
    const ProjectFields &kit = value.fields();
    // In two steps: the whole field list is more than one expression should carry.
    seed = hashParts(seed,
        QLatin1String(kRecord),
        kit.documentID,
        kit.imageUrl,
        kit.projectName,
        kit.isWishList,
        kit.dimensions,
        kit.obtainedFrom,
        kit.obtainedFromUrl,
        kit.artistName,
        kit.cost,
        kit.shippingCost,
        kit.taxCost,
        kit.numberOfColors,
        kit.numberOfDrills,
        kit.drillType,
        kit.fullOrPartialDrillType,
        kit.status);
    // The lists hash element by element in order (QList's qHash), records by their own qHash.
    return hashParts(seed,
        kit.dateOrdered,
        kit.dateReceived,
        kit.dateStarted,
        kit.dateFinished,
        kit.dateAbandoned,
        kit.priceSold,
        kit.notes,
        kit.rating,
        kit.workLogRecords,
        kit.bagsRequired,
        kit.bagsLeft,
        kit.progressImages,
        kit.colourIssues,
        kit.leftovers,
        kit.tags,
        kit.currency);
}

// A value that is not a list gives an empty result without a log line. Otherwise the readable
// elements are kept in order: of three with a bad second one, the first and third remain.
QList<ColourIssue> colourIssuesFromJson(const Json &value)
{
    QList<ColourIssue> issues;
    if (!value.is_array())
        return issues;
    for (const Json &element : value) {
        // The try sits inside the loop so that a failure costs one element; around the loop it
        // would also lose those that follow.
        try {
            issues.append(ColourIssue::fromJson(element));
        } catch (const std::exception &error) {
            logger().e(QStringLiteral("Error parsing the colour flag %1. Error: %2")
                           .arg(shownText(element), QString::fromUtf8(error.what())));
        }
    }
    return issues;
}

std::optional<ProjectLeftovers> projectLeftoversFromJson(const Json &value)
{
    // Anything but a map, null included, counts as no leftovers and is not logged. Only a map
    // whose reading throws leaves a line in the log, and it too gives none.
    if (!value.is_object())
        return std::nullopt;
    try {
        return ProjectLeftovers::fromJson(value);
    } catch (const std::exception &error) {
        logger().e(QStringLiteral("Error parsing the leftovers record %1. Error: %2")
                       .arg(shownText(value), QString::fromUtf8(error.what())));
        return std::nullopt;
    }
}

QStringList projectTagsFromJson(const Json &value)
{
    QStringList tags;
    if (!value.is_array())
        return tags;
    for (const Json &element : value) {
        // textOf needs a text, so other elements are passed over without a log line: ["a", 5, "b"]
        // gives a and b. Order and duplicates are kept as stored.
        if (element.is_string())
            tags.append(json_fields::textOf(element));
    }
    return tags;
}

std::optional<QString> projectCurrencyFromJson(const Json &value)
{
    if (!value.is_string())
        return std::nullopt;
    const QString code = json_fields::textOf(value);
    // An unknown code gives the same result as a missing one. As toJson writes none as null, such
    // a code is no longer in the JSON once the kit is written back.
    if (!Currency::isCode(code))
        return std::nullopt;
    return code;
}

} // namespace mosalo
