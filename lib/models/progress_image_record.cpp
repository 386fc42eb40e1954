/*
 * Reads and writes one photo entry made of an address, a title and an upload date. Reading throws
 * at the first bad field, so a half-filled record does not leave fromJson. Equality and hashing
 * both cover all three fields and have to be changed together.
 */
#include "models/progress_image_record.h"

#include "models/date_converters.h"
#include "models/json_fields.h"
#include "models/record_support.h"

namespace mosalo {

namespace {
constexpr const char *kProgressImageRecord = "ProgressImageRecord";
} // namespace

ProgressImageRecord ProgressImageRecord::fromJson(const Json &json)
{
    using namespace json_fields;
    requireMap(json, kProgressImageRecord);
    ProgressImageRecord record;
    // PhotoAddress splits the text into folder and file name, and toJson joins the two again, so
    // the address is written back as it was read.
    record.imageUrl = PhotoAddress(requiredText(json, kProgressImageRecord, "imageUrl"));
    record.title = requiredText(json, kProgressImageRecord, "title");
    record.dateUploaded = optionalMillisecondsDate(json, kProgressImageRecord, "dateUploaded");
    return record;
}

Json ProgressImageRecord::toJson() const
{
    Json json = Json::object();
    json["imageUrl"] = imageUrl.toStdString();
    json["title"] = title.toStdString();
    // The converter's result may be empty, and an unknown date then becomes an explicit null; the
    // key is written either way.
    const auto uploaded = DateTimeConverterInt::toJson(dateUploaded);
    json["dateUploaded"] = uploaded ? Json(*uploaded) : Json(nullptr);
    return json;
}

QString ProgressImageRecord::toString() const
{
    return recordTextForm(kProgressImageRecord,
        {
            { "imageUrl", imageUrl.toString() },
            { "title", title },
            { "dateUploaded",
                nullOr(dateUploaded, [](const Instant &at) { return dateTimeTextForm(at); }) },
        });
}

bool ProgressImageRecord::operator==(const ProgressImageRecord &other) const
{
    return imageUrl == other.imageUrl && title == other.title
        && sameDateTime(dateUploaded, other.dateUploaded);
}

size_t qHash(const ProgressImageRecord &value, size_t seed)
{
    return hashParts(
        seed, QLatin1String(kProgressImageRecord), value.imageUrl, value.title, value.dateUploaded);
}

} // namespace mosalo
