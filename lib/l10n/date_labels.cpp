#include "l10n/date_labels.h"

#include "l10n/app_localizations.h"

#include <QDate>
#include <QLocale>

namespace mosalo {

namespace {

// The month names that "MMMM" gives are the ones used inside a date (the genitive where the
// language has one: "грудня"), as a full date needs.
constexpr DatePatterns kDatePatterns[] = {
    { "en", "MMM d", "MMM d, yyyy", "MMMM dd, yyyy" },
    { "de", "d. MMM", "d. MMM yyyy", "d. MMMM yyyy" },
    { "es", "d MMM", "d MMM yyyy", "d 'de' MMMM 'de' yyyy" },
    { "fr", "d MMM", "d MMM yyyy", "d MMMM yyyy" },
    { "nl", "d MMM", "d MMM yyyy", "d MMMM yyyy" },
    { "uk", "d MMM", "d MMM yyyy 'р'.", "d MMMM yyyy 'р'." },
};

} // namespace

const DatePatterns &datePatternsFor(const QString &language)
{
    for (const DatePatterns &patterns : kDatePatterns) {
        if (language == QLatin1String(patterns.language))
            return patterns;
    }
    return kDatePatterns[0];
}

QLocale catalogueLocale(const AppLocalizations &messages)
{
    return QLocale(localeLanguageCode(messages.localeName()));
}

QString longDateLabel(const AppLocalizations &messages, const QDate &date)
{
    if (!date.isValid())
        return {};
    const QLocale locale = catalogueLocale(messages);
    return locale.toString(date,
        QString::fromUtf8(datePatternsFor(localeLanguageCode(messages.localeName())).longDate));
}

} // namespace mosalo
