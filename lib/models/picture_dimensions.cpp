#include "models/picture_dimensions.h"

#include "models/json_fields.h"
#include "models/record_support.h"

namespace mosalo {

namespace {
constexpr const char *kRecord = "PictureDimensions";
} // namespace

PictureDimensions PictureDimensions::fromJson(const Json &json)
{
    using namespace json_fields;
    requireMap(json, kRecord);
    return {
        .width = optionalReal(json, kRecord, "width"),
        .height = optionalReal(json, kRecord, "height"),
        .measureUnit
        = optionalEnum<SizeMeasureUnit>(json, kRecord, "measureUnit").value_or(SizeMeasureUnit::cm),
    };
}

Json PictureDimensions::toJson() const
{
    Json json = Json::object();
    json["width"] = width ? Json(*width) : Json(nullptr);
    json["height"] = height ? Json(*height) : Json(nullptr);
    json["measureUnit"] = toStoredName(measureUnit).toStdString();
    return json;
}

QString PictureDimensions::toString() const
{
    return recordTextForm(kRecord,
        {
            { "width", realTextForm(width) },
            { "height", realTextForm(height) },
            { "measureUnit", toTextForm(measureUnit) },
        });
}

size_t qHash(const PictureDimensions &value, size_t seed)
{
    return hashParts(seed, QLatin1String(kRecord), value.width, value.height, value.measureUnit);
}

} // namespace mosalo
