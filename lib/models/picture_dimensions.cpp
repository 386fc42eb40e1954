/*
 * Converts a width, a height and their unit to JSON, to text and to a hash. Either size may be
 * absent when read and is then written as null, while the unit is written by name even if the
 * source had none, because reading fills in centimetres.
 */
#include "models/picture_dimensions.h"

#include "models/json_fields.h"
#include "models/record_support.h"

namespace mosalo {

namespace {
constexpr const char *kPictureDimensionsRecord = "PictureDimensions";
} // namespace

PictureDimensions PictureDimensions::fromJson(const Json &json)
{
    using namespace json_fields;
    requireMap(json, kPictureDimensionsRecord);
    return {
        .width = optionalReal(json, kPictureDimensionsRecord, "width"),
        .height = optionalReal(json, kPictureDimensionsRecord, "height"),
        .measureUnit = optionalEnum<SizeMeasureUnit>(json, kPictureDimensionsRecord, "measureUnit")
                           .value_or(SizeMeasureUnit::cm),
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
    return recordTextForm(kPictureDimensionsRecord,
        {
            { "width", realTextForm(width) },
            { "height", realTextForm(height) },
            { "measureUnit", toTextForm(measureUnit) },
        });
}

// Covers the same three fields as the defaulted equality. A field hashed here but not compared
// there would let equal values hash differently.
size_t qHash(const PictureDimensions &value, size_t seed)
{
    return hashParts(seed,
        QLatin1String(kPictureDimensionsRecord),
        value.width,
        value.height,
        value.measureUnit);
}

} // namespace mosalo
