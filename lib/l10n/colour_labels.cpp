/*
 * Builds the texts for bag amounts, colour issues and short dates from the catalogue passed in,
 * with the issue label reusing the bag label for its shortfall.
 */
#include "l10n/colour_labels.h"

#include "l10n/app_localizations.h"
#include "l10n/date_labels.h"
#include "models/colour_issue.h"
#include "utils/clock.h"
#include "utils/number_format.h"

#include <QDateTime>
#include <QLocale>

#include <cmath>

namespace mosalo {

QString bagsAmountLabel(const AppLocalizations &messages, double bags)
{
    // 0.5 has an exact binary value, so comparing with == is reliable here.
    if (bags == 0.5)
        return messages.bagsAmountHalf();
    return messages.bagsAmount(formattedBags(bags), bags);
}

QString colourIssueLabel(const AppLocalizations &messages, const ColourIssue &issue)
{
    switch (issue.issue) {
    case ColourIssueType::missing:
        return messages.colorIssueMissing();
    case ColourIssueType::notEnough:
        break;
    }
    const std::optional<double> &shortBy = issue.bagsShort;
    // A stored shortfall of zero, below zero or not a number says nothing useful; "0 bags short"
    // would contradict the issue itself.
    if (shortBy && std::isfinite(*shortBy) && *shortBy > 0.0)
        return messages.colorIssueNotEnoughShort(bagsAmountLabel(messages, *shortBy));
    return messages.colorIssueNotEnough();
}

QString shortDateLabel(const AppLocalizations &messages, const QDateTime &date)
{
    if (!date.isValid())
        return {};
    const QDate day = date.toLocalTime().date();
    // Both years are taken in local time, so a moment close to New Year is judged by the day the
    // user's calendar shows, not by the UTC day.
    const int currentYear = appClock().now().toLocalTime().date().year();
    const QString language = localeLanguageCode(messages.localeName());
    const DatePatterns &patterns = datePatternsFor(language);
    // The patterns are read as UTF-8 because the Ukrainian one with a year contains a Cyrillic
    // letter.
    return catalogueLocale(messages).toString(day,
        QString::fromUtf8(day.year() == currentYear ? patterns.monthDay : patterns.yearMonthDay));
}

} // namespace mosalo
