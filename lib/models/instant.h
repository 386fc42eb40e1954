#pragma once

#include <QDateTime>
#include <QtGlobal>

#include <compare>

class QDebug;

namespace mosalo {

// A date-time as the nested records hold it: milliseconds since the epoch and whether it is
// local, UTC or invalid. Building one from milliseconds looks at no time zone; the QDateTime
// (Qt::LocalTime or Qt::UTC) is built only when asked for, where a date-time is shown, formatted
// or computed with in the calendar. That matters because a local QDateTime from milliseconds goes
// through the C library's localtime_r, which is slow and takes a process-wide lock that reader
// threads queue on.
//
// It converts to and from QDateTime implicitly, so a field that holds one reads like a QDateTime
// field. Equality and ordering compare the instant only, exactly as QDateTime's do (a UTC and a
// local instant of the same moment are equal); the records' own equality also tells UTC from
// local (sameDateTime).
class Instant final {
public:
    // Invalid, like a default QDateTime.
    constexpr Instant() = default;
    // A UTC date-time stays UTC, an invalid one invalid; any other (local time, an offset, a
    // zone) becomes a local instant of the same moment. Implicit on purpose: it stands in for
    // QDateTime in the records' fields.
    Instant(const QDateTime &value); // NOLINT(google-explicit-constructor)

    // Meant for instants within ±kMaxMillisecondsSinceEpoch, which every reader checks.
    [[nodiscard]] static constexpr Instant fromMSecsSinceEpoch(
        qint64 milliseconds, bool utc = false)
    {
        Instant instant;
        instant.milliseconds_ = milliseconds;
        instant.kind_ = utc ? Kind::utc : Kind::local;
        return instant;
    }

    [[nodiscard]] constexpr bool isValid() const { return kind_ != Kind::invalid; }
    [[nodiscard]] constexpr bool isUtc() const { return kind_ == Kind::utc; }
    // For an invalid instant whatever an invalid QDateTime gives.
    [[nodiscard]] qint64 toMSecsSinceEpoch() const;
    // Milliseconds from this instant to `other`; 0 when either is invalid, as QDateTime::msecsTo.
    [[nodiscard]] constexpr qint64 msecsTo(const Instant &other) const
    {
        return isValid() && other.isValid() ? other.milliseconds_ - milliseconds_ : 0;
    }

    // The date-time in Qt::LocalTime or Qt::UTC; an invalid QDateTime for an invalid instant.
    [[nodiscard]] QDateTime toDateTime() const;
    operator QDateTime() const { return toDateTime(); } // NOLINT(google-explicit-constructor)

    // The instant only; two invalid instants are equal, an invalid one precedes every valid one.
    friend constexpr bool operator==(const Instant &a, const Instant &b)
    {
        if (!a.isValid() || !b.isValid())
            return a.isValid() == b.isValid();
        return a.milliseconds_ == b.milliseconds_;
    }
    friend constexpr std::weak_ordering operator<=>(const Instant &a, const Instant &b)
    {
        if (!a.isValid() || !b.isValid())
            return a.isValid() <=> b.isValid();
        return a.milliseconds_ <=> b.milliseconds_;
    }
    // Against a QDateTime on either side; without these `instant == dateTime` would be
    // ambiguous between converting the one side and the other.
    friend bool operator==(const Instant &a, const QDateTime &b) { return a == Instant(b); }
    friend std::weak_ordering operator<=>(const Instant &a, const QDateTime &b)
    {
        return a <=> Instant(b);
    }

private:
    enum class Kind : quint8 { invalid, local, utc };

    qint64 milliseconds_ = 0;
    Kind kind_ = Kind::invalid;
};

// Written as the QDateTime it converts to, so that failed comparisons in tests show it.
QDebug operator<<(QDebug debug, const Instant &value);

} // namespace mosalo
