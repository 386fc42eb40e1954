#pragma once

#include <QLocale>
#include <QString>

#include <chrono>
#include <optional>

namespace mosalo {

// How the screens write bag counts, decimals and durations. Every rounding here is the one of
// truncatedDouble (halves away from zero on the decimal value), never printf's.

// Whole numbers without decimals ("3"), anything else with exactly one decimal ("0.3" for 0.25).
[[nodiscard]] std::optional<QString> formattedDouble(std::optional<double> value);

// An exact half as a "½" sign ("2½", "½"); every other value as formattedDouble writes it.
[[nodiscard]] QString formattedBags(double value);

// The current locale's decimal format with up to two decimals and no grouping ("3", "3.46",
// "1234.5"); the empty text for none.
[[nodiscard]] QString removeDecimalZeroFormat(std::optional<double> value);
// The same in `locale`'s decimal sign ("3,46" in German).
[[nodiscard]] QString removeDecimalZeroFormat(std::optional<double> value, QLocale locale);

// "1 Hour 30 Minutes", "2 Hours", "1 Minute"; the empty text under one minute. English only:
// it is used where the text is not shown to the user in their language.
[[nodiscard]] QString formattedHoursDuration(std::chrono::microseconds duration);

// The whole hours and the remaining whole minutes of a duration, both truncated.
struct HoursAndMinutes {
    qint64 hours = 0;
    qint64 minutes = 0;
    bool operator==(const HoursAndMinutes &) const = default;
};
[[nodiscard]] HoursAndMinutes splitHoursAndMinutes(std::chrono::microseconds duration);

} // namespace mosalo
