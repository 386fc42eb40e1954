/*
 * Converts a flagged colour problem between its JSON map, its value in memory and a text form, and
 * defines when two such values are equal. Reading is strict for every field but the resolution,
 * which falls back to none instead of throwing. Writing leaves unset optional fields out, so a
 * reader meets a missing key and not a null. Reading, writing, text, comparison and hashing each
 * spell out the fields, so a new field has to be added to all of them.
 */
#include "models/colour_issue.h"

#include "models/json_fields.h"
#include "models/record_support.h"

namespace mosalo {

namespace {

constexpr const char *kColourIssueRecord = "ColourIssue";

// Any value that is not a stored name, whatever its type, reads as no resolution.
std::optional<ColourIssueResolution> lenientResolution(const Json &json)
{
    const Json &value = json_fields::valueOf(json, "resolvedBy");
    if (!value.is_string())
        return std::nullopt;
    return findByStoredName<ColourIssueResolution>(json_fields::textOf(value));
}

} // namespace

ColourIssue ColourIssue::fromJson(const Json &json)
{
    using namespace json_fields;
    // Comes before any key is looked up. The fields below are then read in the order written, so
    // the first bad one decides which error is thrown.
    requireMap(json, kColourIssueRecord);
    return {
        .colorId = requiredText(json, kColourIssueRecord, "colorId"),
        .issue = requiredEnum<ColourIssueType>(json, kColourIssueRecord, "issue"),
        .bagsShort = optionalReal(json, kColourIssueRecord, "bagsShort"),
        .flaggedAt = millisecondsDateOrEpoch(json, kColourIssueRecord, "flaggedAt"),
        .resolvedAt = optionalMillisecondsDate(json, kColourIssueRecord, "resolvedAt"),
        .resolvedBy = lenientResolution(json),
    };
}

Json ColourIssue::toJson() const
{
    Json json = Json::object();
    json["colorId"] = colorId.toStdString();
    json["issue"] = toStoredName(issue).toStdString();
    if (bagsShort)
        json["bagsShort"] = *bagsShort;
    json["flaggedAt"] = DateTimeConverterIntWithDefault::toJson(flaggedAt);
    if (const auto resolved = DateTimeConverterInt::toJson(resolvedAt))
        json["resolvedAt"] = *resolved;
    if (resolvedBy)
        json["resolvedBy"] = toStoredName(*resolvedBy).toStdString();
    return json;
}

QString ColourIssue::toString() const
{
    return recordTextForm(kColourIssueRecord,
        {
            { "colorId", colorId },
            { "issue", toTextForm(issue) },
            { "bagsShort", realTextForm(bagsShort) },
            { "flaggedAt", dateTimeTextForm(flaggedAt) },
            { "resolvedAt",
                nullOr(resolvedAt, [](const Instant &at) { return dateTimeTextForm(at); }) },
            { "resolvedBy", nullOr(resolvedBy, [](auto by) { return toTextForm(by); }) },
        });
}

bool ColourIssue::operator==(const ColourIssue &other) const
{
    return colorId == other.colorId && issue == other.issue && bagsShort == other.bagsShort
        && sameDateTime(flaggedAt, other.flaggedAt) && sameDateTime(resolvedAt, other.resolvedAt)
        && resolvedBy == other.resolvedBy;
}

// Covers the same six fields as operator==. Issues that compare equal must also hash equal, or a
// QHash lookup would miss them.
size_t qHash(const ColourIssue &value, size_t seed)
{
    return hashParts(seed,
        QLatin1String(kColourIssueRecord),
        value.colorId,
        value.issue,
        value.bagsShort,
        value.flaggedAt,
        value.resolvedAt,
        value.resolvedBy);
}

} // namespace mosalo
