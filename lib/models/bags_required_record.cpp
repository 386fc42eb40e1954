#include "models/bags_required_record.h"

#include "models/json_fields.h"
#include "models/record_support.h"

namespace mosalo {

namespace {
constexpr const char *kRecord = "BagsRequiredRecord";
} // namespace

BagsRequiredRecord BagsRequiredRecord::fromJson(const Json &json)
{
    using namespace json_fields;
    requireMap(json, kRecord);
    return {
        .drillType = requiredEnum<DrillType>(json, kRecord, "drillType"),
        .colorId = requiredText(json, kRecord, "colorId"),
        .bagsRequired = optionalReal(json, kRecord, "bagsRequired").value_or(0.0),
    };
}

Json BagsRequiredRecord::toJson() const
{
    Json json = Json::object();
    json["drillType"] = toStoredName(drillType).toStdString();
    json["colorId"] = colorId.toStdString();
    json["bagsRequired"] = bagsRequired;
    return json;
}

QString BagsRequiredRecord::toString() const
{
    return recordTextForm(kRecord,
        {
            { "drillType", toTextForm(drillType) },
            { "colorId", colorId },
            { "bagsRequired", realTextForm(bagsRequired) },
        });
}

size_t qHash(const BagsRequiredRecord &value, size_t seed)
{
    return hashParts(
        seed, QLatin1String(kRecord), value.drillType, value.colorId, value.bagsRequired);
}

} // namespace mosalo
