/*
 * Reads, writes, prints, compares and hashes one work session, and derives its lengths. All three
 * lengths rest on the two dates and on whether an active duration is present, so that presence is
 * kept through JSON and equality.
 */
#include "models/work_log_record.h"

#include "models/json_fields.h"
#include "models/record_support.h"
#include "utils/saturating.h"

namespace mosalo {

namespace {

constexpr const char *kWorkLogRecord = "WorkLogRecord";

std::optional<std::chrono::milliseconds> readActiveDuration(const Json &json)
{
    using namespace json_fields;
    const Json &value = valueOf(json, "activeDurationMs");
    if (value.is_null())
        return std::nullopt;
    if (value.is_number_float()) {
        return withContext(kWorkLogRecord, "activeDurationMs", [&] {
            return DurationConverterMillis::fromJson(value.get<double>());
        });
    }
    // Integers (and non-numbers, which fail there) go through the whole-number reader, so
    // that counts beyond 2^53 are not rounded on the way.
    return std::chrono::milliseconds(
        *optionalWholeNumber(json, kWorkLogRecord, "activeDurationMs"));
}

} // namespace

WorkLogRecord WorkLogRecord::fromJson(const Json &json)
{
    using namespace json_fields;
    requireMap(json, kWorkLogRecord);
    WorkLogRecord record;
    record.recordId = WorkSessionId(requiredText(json, kWorkLogRecord, "recordId"));
    record.timeStarted = millisecondsDateOrEpoch(json, kWorkLogRecord, "timeStarted");
    record.timeEnded = millisecondsDateOrEpoch(json, kWorkLogRecord, "timeEnded");
    record.activeDuration = readActiveDuration(json);
    return record;
}

Json WorkLogRecord::toJson() const
{
    Json json = Json::object();
    json["recordId"] = recordId.toStdString();
    json["timeStarted"] = DateTimeConverterIntWithDefault::toJson(timeStarted);
    json["timeEnded"] = DateTimeConverterIntWithDefault::toJson(timeEnded);
    // The key is left out when no active duration is set, so reading the record back gives an
    // absent value and not zero.
    if (activeDuration)
        json["activeDurationMs"] = DurationConverterMillis::toJson(*activeDuration);
    return json;
}

QString WorkLogRecord::toString() const
{
    return recordTextForm(kWorkLogRecord,
        {
            { "recordId", recordId.toString() },
            { "timeStarted", dateTimeTextForm(timeStarted) },
            { "timeEnded", dateTimeTextForm(timeEnded) },
            { "activeDuration", nullOr(activeDuration, durationTextForm) },
        });
}

// The result is negative when the end lies before the start.
std::chrono::milliseconds WorkLogRecord::span() const
{
    return std::chrono::milliseconds(
        saturatingSub(timeEnded.toMSecsSinceEpoch(), timeStarted.toMSecsSinceEpoch()));
}

std::chrono::milliseconds WorkLogRecord::duration() const
{
    // Presence decides, not the value: an active duration of zero gives zero and does not fall
    // back to the span.
    if (activeDuration)
        return *activeDuration;
    return span();
}

std::chrono::milliseconds WorkLogRecord::pausedDuration() const
{
    if (!activeDuration)
        return std::chrono::milliseconds(0);
    // A session from 1000 to 61000 ms with 45000 ms active has a span of 60000 and a pause of
    // 15000. An active duration longer than the span gives a negative result.
    return saturatingSub(span(), *activeDuration);
}

bool WorkLogRecord::operator==(const WorkLogRecord &other) const
{
    // The active duration is compared as stored, so a record holding 60000 ms differs from one
    // without it even if both span 60000 ms.
    return recordId == other.recordId && sameDateTime(timeStarted, other.timeStarted)
        && sameDateTime(timeEnded, other.timeEnded) && activeDuration == other.activeDuration;
}

size_t qHash(const WorkLogRecord &value, size_t seed)
{
    // These are the same fields that operator== compares; a field hashed here but not compared
    // there would let equal records hash differently. Dates go through dateTimeHash, which follows
    // sameDateTime.
    return hashParts(seed,
        QLatin1String(kWorkLogRecord),
        value.recordId,
        value.timeStarted,
        value.timeEnded,
        value.activeDuration);
}

} // namespace mosalo
