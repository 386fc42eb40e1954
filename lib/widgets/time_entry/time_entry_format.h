#pragma once

#include "widgets/time_entry/time_entry_draft.h"

#include <QLocale>
#include <QString>

class QDateTime;
class QObject;

namespace mosalo {

// What a time box shows after the user has typed into it: the draft the typed text gives (the
// same draft when the text is no clock time) and the clock text of that draft's end, so a text
// that does not read as a time is replaced by the time shown before.
struct TypedTime {
    TimeEntryDraft draft;
    QString text;
    // False when the text was no clock time and the draft is the one given.
    bool understood = false;
};

// The clock and day texts of the session editor in the interface language. The 24-hour setting
// forces the 24-hour clock whatever the language's own time format says.
class TimeEntryFormat final {
public:
    explicit TimeEntryFormat(QLocale locale, bool alwaysUse24HourFormat = false);
    // The catalogue's language, with the 24-hour setting taken from the system's own time
    // format (the desktop has no switch of its own).
    [[nodiscard]] static TimeEntryFormat of(const QObject *context);
    // True when the system locale writes times without a 12-hour marker.
    [[nodiscard]] static bool systemUses24HourClock();

    // The time of day ("9:30 AM" in US English, "09:30" with the 24-hour setting or in German).
    [[nodiscard]] QString clock(const QDateTime &time) const;
    // Whether clock() shows the 12-hour hour, so a typed "9" may mean 9:00 or 21:00.
    [[nodiscard]] bool isTwelveHour() const { return twelveHour_; }
    // Weekday, month and day in full ("Tuesday, March 4").
    [[nodiscard]] QString day(const QDateTime &time) const;
    // The same, abbreviated ("Tue, Mar 4").
    [[nodiscard]] QString shortDay(const QDateTime &time) const;
    // The language tag, "en-US".
    [[nodiscard]] QString languageTag() const;

    // Applies a typed clock time to one end of the draft; see TypedTime.
    [[nodiscard]] TypedTime typed(
        const TimeEntryDraft &draft, TimeEntryEnd which, const QString &text) const;

private:
    QLocale locale_;
    QString timePattern_;
    bool twelveHour_ = false;
};

} // namespace mosalo
