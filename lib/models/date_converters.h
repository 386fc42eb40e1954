#pragma once

#include "models/instant.h"
#include "utils/json_fwd.h"

#include <QDateTime>
#include <QString>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string_view>

// Dates and durations of the kit record and its nested records.
//
// Precision: QDateTime holds milliseconds, so every date-time here is exact to the millisecond.
// Where the stored forms speak of "microseconds since the epoch" (document timestamps, the ISO
// text of SQL rows) the microsecond part of a date-time we write is always zero: a local
// date-time converted to a timestamp is exact to the millisecond, and finer digits that come in
// are cut (rounded down, toward the earlier instant). For the same reason a date-time can never
// lie between two milliseconds, so writing milliseconds needs no rounding, before 1970 or after.
//
// Readers give local date-times (Qt::LocalTime); the nested records' readers give local Instants,
// which no time zone is consulted to build. Whether a date-time is UTC is part of its value: see
// sameDateTime.

namespace mosalo {

// The range of instants a date-time may take, in milliseconds on either side of the epoch
// (100,000,000 days). A stored value outside it fails the read.
inline constexpr qint64 kMaxMillisecondsSinceEpoch = 8'640'000'000'000'000;

// The one equality of date-times in the records: the same instant AND both UTC or both not.
// QDateTime::operator== compares only the instant, so a UTC date-time and a local one of the
// same instant are equal there but not here, even when the local zone is UTC. Two invalid
// date-times are equal; an invalid one equals no valid one. A QDateTime argument counts as the
// Instant it converts to, which keeps exactly these parts of it.
[[nodiscard]] bool sameDateTime(const Instant &a, const Instant &b);
// Two missing values are the same; a missing one is not the same as a present one. A template
// only so that it takes optionals alone, of QDateTime or Instant in any mix.
template <class A, class B>
[[nodiscard]] bool sameDateTime(const std::optional<A> &a, const std::optional<B> &b)
{
    if (!a || !b)
        return a.has_value() == b.has_value();
    return sameDateTime(Instant(*a), Instant(*b));
}
// A hash that agrees with sameDateTime.
[[nodiscard]] size_t dateTimeHash(const Instant &value, size_t seed = 0);

// 1970-01-01 00:00 UTC, held as a local instant: what a missing nested date reads as.
[[nodiscard]] Instant epochDateTime();

// The local instant `milliseconds` after the epoch, built without a time-zone lookup; throws
// std::invalid_argument outside ±kMaxMillisecondsSinceEpoch. It converts to the QDateTime
// localDateTimeFromMilliseconds gives.
[[nodiscard]] Instant instantFromMilliseconds(qint64 milliseconds);

// The local date-time `milliseconds` after the epoch; throws std::invalid_argument outside
// ±kMaxMillisecondsSinceEpoch.
[[nodiscard]] QDateTime localDateTimeFromMilliseconds(qint64 milliseconds);

// A timestamp of the document store: whole seconds since the epoch (rounded down) and the
// nanoseconds past that second. Its JSON form is {"_seconds": s, "_nanoseconds": n}.
struct DocumentTimestamp final {
    qint64 seconds = 0;
    qint32 nanoseconds = 0; // 0 to 999,999,999, also before the epoch

    // An invalid date-time gives the epoch.
    [[nodiscard]] static DocumentTimestamp fromDateTime(const QDateTime &value);
    [[nodiscard]] static DocumentTimestamp fromMicrosecondsSinceEpoch(qint64 microseconds);
    // The timestamp held in `value`, or none when `value` is not an object with integer
    // "_seconds" and "_nanoseconds" (the nanoseconds within 0 to 999,999,999) inside the
    // date-time range.
    [[nodiscard]] static std::optional<DocumentTimestamp> fromJson(const Json &value);

    [[nodiscard]] Json toJson() const;
    [[nodiscard]] qint64 microsecondsSinceEpoch() const;
    // The local date-time of the timestamp, cut to the millisecond.
    [[nodiscard]] QDateTime toLocalDateTime() const;
    // ISO-8601 text of the UTC time as the SQL rows store it: "2024-03-01T09:30:00.000Z";
    // milliseconds always written, six fraction digits when the microseconds are not zero, and a
    // year outside -9999 to 9999 written with a sign and six digits ("+010000", "-010000").
    [[nodiscard]] QString toIsoUtcText() const;

    bool operator==(const DocumentTimestamp &) const = default;
};

// The kit's own five dates. Writing: null stays null, a date-time becomes a document timestamp
// (an invalid date-time is written as null). Reading: null gives null; a document timestamp,
// ISO-8601 text (without a zone designator it counts as local time) or an integer of
// milliseconds since the epoch give a local date-time; any other value throws
// std::invalid_argument "Invalid argument (json): Unsupported date representation: <value>".
// A text that is not ISO-8601 or a date outside the range also throws std::invalid_argument.
struct DateTimeConverterTimestamp final {
    [[nodiscard]] static Json toJson(const std::optional<QDateTime> &value);
    [[nodiscard]] static std::optional<QDateTime> fromJson(const Json &value);
};

// The local date-time of an ISO-8601 text, read as DateTimeConverterTimestamp reads a text
// (the same forms, the same std::invalid_argument). Also for readers of the SQL rows' date texts
// that do not hold them as JSON values.
[[nodiscard]] QDateTime localDateTimeFromIsoText(std::string_view text);

// Nullable dates inside the nested records, as integers of milliseconds since the epoch.
struct DateTimeConverterInt final {
    // An invalid date-time is written as null.
    [[nodiscard]] static std::optional<qint64> toJson(const std::optional<Instant> &value);
    // A local instant. Throws std::invalid_argument outside the date-time range.
    [[nodiscard]] static std::optional<Instant> fromJson(std::optional<qint64> milliseconds);
};

// Dates inside the nested records that always have a value: a missing one reads as the epoch.
struct DateTimeConverterIntWithDefault final {
    // An invalid date-time is written as 0.
    [[nodiscard]] static qint64 toJson(const Instant &value);
    // A local instant. Throws std::invalid_argument outside the date-time range.
    [[nodiscard]] static Instant fromJson(std::optional<qint64> milliseconds);
};

// Durations inside the nested records, as milliseconds.
struct DurationConverterMillis final {
    [[nodiscard]] static qint64 toJson(std::chrono::milliseconds value);
    // Rounded to the nearest whole millisecond, halves away from zero (1500.5 gives 1501).
    // Throws std::invalid_argument for a value that is not finite or does not fit.
    [[nodiscard]] static std::chrono::milliseconds fromJson(double milliseconds);
};

// The readable form of a date-time in the records' text forms: "2024-03-01 09:30:00.000" in the
// date-time's own zone, with "Z" at the end for a UTC date-time. An instant is written as the
// QDateTime it converts to.
[[nodiscard]] QString dateTimeTextForm(const QDateTime &value);
[[nodiscard]] QString dateTimeTextForm(const Instant &value);

// The readable form of a duration: hours, minutes, seconds and six fraction digits,
// "0:45:00.000000", "-0:00:01.500000".
[[nodiscard]] QString durationTextForm(std::chrono::milliseconds value);

} // namespace mosalo
