#include "models/date_converters.h"

#include "utils/json.h"

#include <QDate>
#include <QHashFunctions>
#include <QRegularExpression>
#include <QTime>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace mosalo {

namespace {

constexpr qint64 kMillisecondsPerDay = 86'400'000;
constexpr qint64 kSecondsPerDay = 86'400;
constexpr qint64 kJulianDayOfEpoch = 2'440'588;
constexpr qint64 kNanosecondsPerSecond = 1'000'000'000;
constexpr qint64 kMaxSecondsSinceEpoch = kMaxMillisecondsSinceEpoch / 1000;

qint64 floorDiv(qint64 a, qint64 b)
{
    qint64 quotient = a / b;
    if (a % b != 0 && ((a < 0) != (b < 0)))
        --quotient;
    return quotient;
}

qint64 floorMod(qint64 a, qint64 b)
{
    return a - floorDiv(a, b) * b;
}

// Days since 1970-01-01 of a day of the proleptic Gregorian calendar with astronomical year
// numbering (year 0 is 1 BC, unlike QDate). `day` may lie outside the month: it counts on.
qint64 daysFromCivil(qint64 year, qint64 month, qint64 day)
{
    year -= month <= 2 ? 1 : 0;
    const qint64 era = floorDiv(year, 400);
    const qint64 yearOfEra = year - era * 400;
    const qint64 dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5;
    const qint64 dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468 + (day - 1);
}

struct CivilDate {
    qint64 year = 0;
    int month = 1;
    int day = 1;
};

CivilDate civilFromDays(qint64 days)
{
    days += 719468;
    const qint64 era = floorDiv(days, 146097);
    const qint64 dayOfEra = days - era * 146097;
    const qint64 yearOfEra
        = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const qint64 monthIndex = (5 * dayOfYear + 2) / 153;
    const int day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    const int month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    return { yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day };
}

QString padded(qint64 value, int width)
{
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

// Years as the ISO text writes them: four digits (with "-" before the year), and outside
// -9999 to 9999 a sign and six digits.
QString isoYear(qint64 year)
{
    if (year >= -9999 && year <= 9999)
        return (year < 0 ? QStringLiteral("-") : QString()) + padded(std::abs(year), 4);
    return (year < 0 ? QStringLiteral("-") : QStringLiteral("+")) + padded(std::abs(year), 6);
}

[[noreturn]] void failOutOfRange(const QString &shownValue)
{
    throw std::invalid_argument(
        QStringLiteral("Date outside the supported range: %1").arg(shownValue).toStdString());
}

QDateTime checkedLocal(const QDateTime &value, const QString &shownValue)
{
    if (!value.isValid() || std::abs(value.toMSecsSinceEpoch()) > kMaxMillisecondsSinceEpoch)
        failOutOfRange(shownValue);
    return value;
}

// The parts of an ISO-8601 date-time as written, before any counting on.
struct IsoDateTimeFields {
    qint64 year = 0;
    qint64 month = 0;
    qint64 day = 0;
    qint64 hour = 0;
    qint64 minute = 0;
    qint64 second = 0;
    qint64 millisecond = 0; // the fraction's digits below the millisecond are cut
    bool hasZone = false;
    qint64 offsetMinutes = 0;
};

// Values past their field's end count on ("24:00" is the next day, "02-30" is in March).
// Without a zone the fields are a local time. `shownText` gives the text for a failure.
template <class ShownText>
QDateTime dateTimeFromIsoFields(const IsoDateTimeFields &fields, const ShownText &shownText)
{
    const qint64 days = daysFromCivil(fields.year + floorDiv(fields.month - 1, 12),
        floorMod(fields.month - 1, 12) + 1,
        fields.day);
    const qint64 wallMilliseconds = days * kMillisecondsPerDay + fields.hour * 3'600'000
        + fields.minute * 60'000 + fields.second * 1000 + fields.millisecond;

    if (fields.hasZone) {
        const qint64 utcMilliseconds = wallMilliseconds - fields.offsetMinutes * 60'000;
        if (std::abs(utcMilliseconds) > kMaxMillisecondsSinceEpoch)
            failOutOfRange(shownText());
        return QDateTime::fromMSecsSinceEpoch(utcMilliseconds, Qt::LocalTime);
    }
    if (std::abs(wallMilliseconds) > kMaxMillisecondsSinceEpoch + kMillisecondsPerDay)
        failOutOfRange(shownText());
    const QDate date
        = QDate::fromJulianDay(floorDiv(wallMilliseconds, kMillisecondsPerDay) + kJulianDayOfEpoch);
    const QTime time = QTime::fromMSecsSinceStartOfDay(
        static_cast<int>(floorMod(wallMilliseconds, kMillisecondsPerDay)));
    const QDateTime local(date, time, Qt::LocalTime);
    if (!local.isValid() && date.isValid()) {
        // A wall time skipped by a daylight-saving change (02:30 on the morning clocks jump
        // from 02:00 to 03:00) has no QDateTime; read it with the offset in force before the
        // change, which lands the same distance after the jump (03:30).
        const int offsetBefore
            = QDateTime::fromMSecsSinceEpoch(wallMilliseconds - kMillisecondsPerDay, Qt::LocalTime)
                  .offsetFromUtc();
        return checkedLocal(QDateTime::fromMSecsSinceEpoch(
                                wallMilliseconds - qint64(offsetBefore) * 1000, Qt::LocalTime),
            shownText());
    }
    return checkedLocal(local, shownText());
}

// ISO-8601 as the stores write it, read as leniently as dates written by earlier versions and
// other clients need: the date with or without dashes, "T" or a space before the time, minutes,
// seconds and a fraction (after "." or ",") optional, "Z", "+hh", "+hhmm" or "+hh:mm" as the
// zone.
QDateTime parseIsoDateTime(const QString &text)
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d))"
                       R"((?:[ T](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?)"
                       R"(( ?[zZ]| ?([-+])(\d\d)(?::?(\d\d))?)?)?$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch()) {
        throw std::invalid_argument(
            QStringLiteral("Invalid date format: %1").arg(text).toStdString());
    }
    const auto number = [&](int group) { return match.captured(group).toLongLong(); };
    IsoDateTimeFields fields;
    fields.year = number(1);
    fields.month = number(2);
    fields.day = number(3);
    fields.hour = number(4);
    fields.minute = number(5);
    fields.second = number(6);
    fields.millisecond = match.captured(7).left(3).leftJustified(3, QLatin1Char('0')).toLongLong();
    fields.hasZone = !match.captured(8).isEmpty();
    if (!match.captured(9).isEmpty()) {
        fields.offsetMinutes = number(10) * 60 + number(11);
        if (match.captured(9) == QLatin1String("-"))
            fields.offsetMinutes = -fields.offsetMinutes;
    }
    return dateTimeFromIsoFields(fields, [&] { return text; });
}

// The fields of the one form the SQL rows are written in, "2024-03-05T13:30:00.000Z" (or six
// fraction digits), which the pattern above reads the same; none for any other text.
std::optional<IsoDateTimeFields> rowFormFields(std::string_view text)
{
    if ((text.size() != 24 && text.size() != 27) || text.back() != 'Z')
        return std::nullopt;
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        const char expected = i == 4 || i == 7 ? '-'
            : i == 10                          ? 'T'
            : i == 13 || i == 16               ? ':'
            : i == 19                          ? '.'
                                               : '0';
        const bool matches
            = expected == '0' ? text[i] >= '0' && text[i] <= '9' : text[i] == expected;
        if (!matches)
            return std::nullopt;
    }
    const auto number = [&](std::size_t start, std::size_t length) {
        qint64 value = 0;
        for (std::size_t i = start; i < start + length; ++i)
            value = value * 10 + (text[i] - '0');
        return value;
    };
    IsoDateTimeFields fields;
    fields.year = number(0, 4);
    fields.month = number(5, 2);
    fields.day = number(8, 2);
    fields.hour = number(11, 2);
    fields.minute = number(14, 2);
    fields.second = number(17, 2);
    fields.millisecond = number(20, 3);
    fields.hasZone = true;
    return fields;
}

QString shownJson(const Json &value)
{
    return QString::fromStdString(jsonExcerpt(value));
}

} // namespace

bool sameDateTime(const Instant &a, const Instant &b)
{
    // Instant's own equality already takes two invalid ones as equal.
    return a == b && a.isUtc() == b.isUtc();
}

size_t dateTimeHash(const Instant &value, size_t seed)
{
    // Qt's own hash of an int: the overloads of this namespace would hide it.
    if (!value.isValid())
        return ::qHash(0, seed);
    return qHashMulti(seed, value.toMSecsSinceEpoch(), value.isUtc());
}

Instant epochDateTime()
{
    return Instant::fromMSecsSinceEpoch(0);
}

Instant instantFromMilliseconds(qint64 milliseconds)
{
    if (milliseconds > kMaxMillisecondsSinceEpoch || milliseconds < -kMaxMillisecondsSinceEpoch)
        failOutOfRange(QString::number(milliseconds));
    // Every instant in the range has a valid local date-time; localDateTimeFromMilliseconds
    // still checks the one it builds.
    return Instant::fromMSecsSinceEpoch(milliseconds);
}

QDateTime localDateTimeFromMilliseconds(qint64 milliseconds)
{
    return checkedLocal(
        instantFromMilliseconds(milliseconds).toDateTime(), QString::number(milliseconds));
}

DocumentTimestamp DocumentTimestamp::fromDateTime(const QDateTime &value)
{
    if (!value.isValid())
        return {};
    const qint64 milliseconds = value.toMSecsSinceEpoch();
    return { floorDiv(milliseconds, 1000),
        static_cast<qint32>(floorMod(milliseconds, 1000) * 1'000'000) };
}

DocumentTimestamp DocumentTimestamp::fromMicrosecondsSinceEpoch(qint64 microseconds)
{
    return { floorDiv(microseconds, 1'000'000),
        static_cast<qint32>(floorMod(microseconds, 1'000'000) * 1000) };
}

std::optional<DocumentTimestamp> DocumentTimestamp::fromJson(const Json &value)
{
    if (!value.is_object())
        return std::nullopt;
    const auto seconds = value.find("_seconds");
    const auto nanoseconds = value.find("_nanoseconds");
    if (seconds == value.end() || nanoseconds == value.end() || !seconds->is_number_integer()
        || !nanoseconds->is_number_integer()) {
        return std::nullopt;
    }
    // An unsigned number above the signed range is out of range anyway.
    if (seconds->is_number_unsigned() && seconds->get<std::uint64_t>() > kMaxSecondsSinceEpoch)
        return std::nullopt;
    if (nanoseconds->is_number_unsigned()
        && nanoseconds->get<std::uint64_t>() >= kNanosecondsPerSecond) {
        return std::nullopt;
    }
    const qint64 wholeSeconds = seconds->get<std::int64_t>();
    const qint64 nanos = nanoseconds->get<std::int64_t>();
    if (nanos < 0 || nanos >= kNanosecondsPerSecond || wholeSeconds > kMaxSecondsSinceEpoch
        || wholeSeconds < -kMaxSecondsSinceEpoch) {
        return std::nullopt;
    }
    return DocumentTimestamp { wholeSeconds, static_cast<qint32>(nanos) };
}

Json DocumentTimestamp::toJson() const
{
    Json json = Json::object();
    json["_seconds"] = seconds;
    json["_nanoseconds"] = nanoseconds;
    return json;
}

qint64 DocumentTimestamp::microsecondsSinceEpoch() const
{
    return seconds * 1'000'000 + nanoseconds / 1000;
}

QDateTime DocumentTimestamp::toLocalDateTime() const
{
    if (seconds > kMaxSecondsSinceEpoch || seconds < -kMaxSecondsSinceEpoch)
        failOutOfRange(QStringLiteral("%1 s").arg(seconds));
    return localDateTimeFromMilliseconds(seconds * 1000 + nanoseconds / 1'000'000);
}

QString DocumentTimestamp::toIsoUtcText() const
{
    const qint64 days = floorDiv(seconds, kSecondsPerDay);
    const qint64 secondOfDay = floorMod(seconds, kSecondsPerDay);
    const CivilDate date = civilFromDays(days);
    const qint64 microseconds = nanoseconds / 1000;
    QString text = QStringLiteral("%1-%2-%3T%4:%5:%6.%7")
                       .arg(isoYear(date.year),
                           padded(date.month, 2),
                           padded(date.day, 2),
                           padded(secondOfDay / 3600, 2),
                           padded(secondOfDay / 60 % 60, 2),
                           padded(secondOfDay % 60, 2),
                           padded(microseconds / 1000, 3));
    if (microseconds % 1000 != 0)
        text += padded(microseconds % 1000, 3);
    return text + QLatin1Char('Z');
}

QDateTime localDateTimeFromIsoText(std::string_view text)
{
    if (const auto fields = rowFormFields(text)) {
        return dateTimeFromIsoFields(*fields,
            [&] { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); });
    }
    return parseIsoDateTime(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

Json DateTimeConverterTimestamp::toJson(const std::optional<QDateTime> &value)
{
    if (!value || !value->isValid())
        return nullptr;
    return DocumentTimestamp::fromDateTime(*value).toJson();
}

std::optional<QDateTime> DateTimeConverterTimestamp::fromJson(const Json &value)
{
    if (value.is_null())
        return std::nullopt;
    if (const auto timestamp = DocumentTimestamp::fromJson(value))
        return timestamp->toLocalDateTime();
    if (value.is_string())
        return localDateTimeFromIsoText(value.get_ref<const std::string &>());
    if (value.is_number_unsigned()) {
        if (value.get<std::uint64_t>() > static_cast<std::uint64_t>(kMaxMillisecondsSinceEpoch))
            failOutOfRange(shownJson(value));
        return localDateTimeFromMilliseconds(value.get<std::int64_t>());
    }
    if (value.is_number_integer())
        return localDateTimeFromMilliseconds(value.get<std::int64_t>());
    throw std::invalid_argument(
        QStringLiteral("Invalid argument (json): Unsupported date representation: %1")
            .arg(shownJson(value))
            .toStdString());
}

std::optional<qint64> DateTimeConverterInt::toJson(const std::optional<Instant> &value)
{
    if (!value || !value->isValid())
        return std::nullopt;
    return value->toMSecsSinceEpoch();
}

std::optional<Instant> DateTimeConverterInt::fromJson(std::optional<qint64> milliseconds)
{
    if (!milliseconds)
        return std::nullopt;
    return instantFromMilliseconds(*milliseconds);
}

qint64 DateTimeConverterIntWithDefault::toJson(const Instant &value)
{
    return value.isValid() ? value.toMSecsSinceEpoch() : 0;
}

Instant DateTimeConverterIntWithDefault::fromJson(std::optional<qint64> milliseconds)
{
    return instantFromMilliseconds(milliseconds.value_or(0));
}

qint64 DurationConverterMillis::toJson(std::chrono::milliseconds value)
{
    return value.count();
}

std::chrono::milliseconds DurationConverterMillis::fromJson(double milliseconds)
{
    // 2^63 as a double; anything at or above it does not fit a 64-bit count.
    constexpr double kLimit = 9'223'372'036'854'775'808.0;
    const double rounded = std::round(milliseconds); // halves away from zero
    if (!std::isfinite(rounded) || rounded >= kLimit || rounded < -kLimit) {
        throw std::invalid_argument(
            QStringLiteral("Duration out of range: %1 ms").arg(milliseconds).toStdString());
    }
    return std::chrono::milliseconds(static_cast<qint64>(rounded));
}

QString dateTimeTextForm(const QDateTime &value)
{
    if (!value.isValid())
        return QStringLiteral("Invalid date");
    const QDate date = value.date();
    const QTime time = value.time();
    // QDate has no year 0: its year -1 is 1 BC, year 0 of the astronomical numbering.
    const qint64 year = date.year() < 0 ? date.year() + 1 : date.year();
    const QString yearText = year >= 0 && year <= 9999
        ? padded(year, 4)
        : (year < 0 ? QStringLiteral("-") : QString()) + padded(std::abs(year), 4);
    QString text = QStringLiteral("%1-%2-%3 %4:%5:%6.%7")
                       .arg(yearText,
                           padded(date.month(), 2),
                           padded(date.day(), 2),
                           padded(time.hour(), 2),
                           padded(time.minute(), 2),
                           padded(time.second(), 2),
                           padded(time.msec(), 3));
    if (value.timeSpec() == Qt::UTC)
        text += QLatin1Char('Z');
    return text;
}

QString dateTimeTextForm(const Instant &value)
{
    return dateTimeTextForm(value.toDateTime());
}

QString durationTextForm(std::chrono::milliseconds value)
{
    const qint64 milliseconds = value.count();
    const bool negative = milliseconds < 0;
    // The magnitude through unsigned arithmetic, so the most negative count does not overflow.
    const quint64 magnitude
        = negative ? 0 - static_cast<quint64>(milliseconds) : static_cast<quint64>(milliseconds);
    const quint64 hours = magnitude / 3'600'000;
    const quint64 minutes = magnitude / 60'000 % 60;
    const quint64 seconds = magnitude / 1000 % 60;
    const quint64 microseconds = magnitude % 1000 * 1000;
    return QStringLiteral("%1%2:%3:%4.%5")
        .arg(negative ? QStringLiteral("-") : QString())
        .arg(hours)
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds, 2, 10, QLatin1Char('0'))
        .arg(microseconds, 6, 10, QLatin1Char('0'));
}

} // namespace mosalo
