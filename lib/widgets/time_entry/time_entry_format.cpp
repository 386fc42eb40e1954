#include "widgets/time_entry/time_entry_format.h"

#include "l10n/app_localizations.h"

#include <QDateTime>
#include <QRegularExpression>

namespace mosalo {

namespace {

// Whether a Qt time format shows a 12-hour marker (AP, ap, A, a) outside quoted text.
bool hasDayHalfMarker(const QString &pattern)
{
    bool quoted = false;
    for (const QChar c : pattern) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        else if (!quoted && (c == QLatin1Char('a') || c == QLatin1Char('A')))
            return true;
    }
    return false;
}

// The language's time format on the 24-hour clock: the marker gone, the hour padded to two
// digits ("h:mm AP" becomes "HH:mm").
QString twentyFourHourPattern(QString pattern)
{
    static const QRegularExpression marker(QStringLiteral(R"(\s*(?:AP|ap|A|a)\s*)"));
    static const QRegularExpression hour(QStringLiteral("h+"));
    pattern.remove(marker);
    pattern.replace(hour, QStringLiteral("HH"));
    return pattern;
}

// The date skeletons "MMMMEEEEd" and "MMMEd" written out per language, as the locale data
// orders them; Qt has no skeletons of its own.
struct DayPatterns {
    const char *language;
    const char *full;
    const char *abbreviated;
};
constexpr DayPatterns kDayPatterns[] = {
    { "en", "dddd, MMMM d", "ddd, MMM d" },
    { "de", "dddd, d. MMMM", "ddd, d. MMM" },
    { "es", "dddd, d 'de' MMMM", "ddd, d MMM" },
    { "fr", "dddd d MMMM", "ddd d MMM" },
    { "nl", "dddd d MMMM", "ddd d MMM" },
    { "uk", "dddd, d MMMM", "ddd, d MMM" },
};

const DayPatterns &dayPatternsOf(const QLocale &locale)
{
    const QString language = localeLanguageCode(locale.name());
    for (const DayPatterns &patterns : kDayPatterns) {
        if (language == QLatin1String(patterns.language))
            return patterns;
    }
    return kDayPatterns[0];
}

} // namespace

TimeEntryFormat::TimeEntryFormat(QLocale locale, bool alwaysUse24HourFormat)
    : locale_(std::move(locale))
{
    const QString pattern = locale_.timeFormat(QLocale::ShortFormat);
    twelveHour_ = !alwaysUse24HourFormat && hasDayHalfMarker(pattern);
    timePattern_
        = hasDayHalfMarker(pattern) && !twelveHour_ ? twentyFourHourPattern(pattern) : pattern;
}

TimeEntryFormat TimeEntryFormat::of(const QObject *context)
{
    return TimeEntryFormat(
        QLocale(AppLocalizations::of(context).localeName()), systemUses24HourClock());
}

bool TimeEntryFormat::systemUses24HourClock()
{
    return !hasDayHalfMarker(QLocale::system().timeFormat(QLocale::ShortFormat));
}

QString TimeEntryFormat::clock(const QDateTime &time) const
{
    return locale_.toString(time.time(), timePattern_);
}

QString TimeEntryFormat::day(const QDateTime &time) const
{
    return locale_.toString(time.date(), QString::fromLatin1(dayPatternsOf(locale_).full));
}

QString TimeEntryFormat::shortDay(const QDateTime &time) const
{
    return locale_.toString(time.date(), QString::fromLatin1(dayPatternsOf(locale_).abbreviated));
}

QString TimeEntryFormat::languageTag() const
{
    return locale_.name().replace(QLatin1Char('_'), QLatin1Char('-'));
}

TypedTime TimeEntryFormat::typed(
    const TimeEntryDraft &draft, TimeEntryEnd which, const QString &text) const
{
    const std::optional<ParsedClock> parsed = parseClock(text);
    if (!parsed)
        return TypedTime { draft, clock(draft.at(which)), false };
    TimeEntryDraft next = draft.withTyped(which, *parsed, twelveHour_);
    QString shown = clock(next.at(which));
    return TypedTime { std::move(next), std::move(shown), true };
}

} // namespace mosalo
