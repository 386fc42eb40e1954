#pragma once

#include <QString>

class QDate;
class QLocale;

namespace mosalo {

class AppLocalizations;

// How each catalogue language writes a date, in QLocale's format syntax: the month and day, the
// month, day and year with a short month, and the long date with the full month name.
struct DatePatterns {
    const char *language = nullptr;
    const char *monthDay = nullptr;
    const char *yearMonthDay = nullptr;
    const char *longDate = nullptr;
};

// The patterns of a language code ("de"); English ones for a language without its own.
[[nodiscard]] const DatePatterns &datePatternsFor(const QString &language);

// The locale of the catalogue's language: its month and weekday names (calendars too), its
// decimal sign and its digit grouping.
[[nodiscard]] QLocale catalogueLocale(const AppLocalizations &messages);

// A day written in full as the catalogue's language writes it: "December 10, 2026",
// "10. Dezember 2026", "10 de diciembre de 2026", "10 грудня 2026 р.". An invalid date gives
// the empty text.
[[nodiscard]] QString longDateLabel(const AppLocalizations &messages, const QDate &date);

} // namespace mosalo
