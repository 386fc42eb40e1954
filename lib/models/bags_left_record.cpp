/*
 * Converts a BagsLeftRecord to and from JSON, and to a text and a hash. fromJson and toJson share
 * the same four keys, so a renamed key must change in both. Counts pass through bagCount, which
 * narrows them to int.
 */
#include "models/bags_left_record.h"

#include "models/json_fields.h"
#include "models/record_support.h"

#include <limits>

namespace mosalo {

namespace {

constexpr const char *kBagsLeftRecord = "BagsLeftRecord";

// Gives 0 when the field yields no value. The count is read as qint64 and checked before the cast:
// with a 32-bit int, 2147483648 is one too large and is refused instead of changing its value.
// Negative counts within range pass.
int bagCount(const Json &json, const char *key)
{
    const qint64 count = json_fields::optionalWholeNumber(json, kBagsLeftRecord, key).value_or(0);
    if (count > std::numeric_limits<int>::max() || count < std::numeric_limits<int>::min()) {
        json_fields::fail(kBagsLeftRecord,
            key,
            QStringLiteral("bag count out of range: %1")
                .arg(json_fields::shown(json_fields::valueOf(json, key))));
    }
    return static_cast<int>(count);
}

} // namespace

BagsLeftRecord BagsLeftRecord::fromJson(const Json &json)
{
    using namespace json_fields;
    requireMap(json, kBagsLeftRecord);
    return {
        .drillType
        = optionalEnum<DrillType>(json, kBagsLeftRecord, "drillType").value_or(DrillType::Square),
        .colorId = requiredText(json, kBagsLeftRecord, "colorId"),
        .fullLeft = bagCount(json, "fullLeft"),
        .partialLeft = bagCount(json, "partialLeft"),
    };
}

Json BagsLeftRecord::toJson() const
{
    Json json = Json::object();
    json["drillType"] = toStoredName(drillType).toStdString();
    json["colorId"] = colorId.toStdString();
    json["fullLeft"] = fullLeft;
    json["partialLeft"] = partialLeft;
    return json;
}

QString BagsLeftRecord::toString() const
{
    return recordTextForm(kBagsLeftRecord,
        {
            { "drillType", toTextForm(drillType) },
            { "colorId", colorId },
            { "fullLeft", QString::number(fullLeft) },
            { "partialLeft", QString::number(partialLeft) },
        });
}

// Mixes in the same four fields that equality compares, so equal records hash alike.
size_t qHash(const BagsLeftRecord &value, size_t seed)
{
    return hashParts(seed,
        QLatin1String(kBagsLeftRecord),
        value.drillType,
        value.colorId,
        value.fullLeft,
        value.partialLeft);
}

} // namespace mosalo
