#pragma once

#include <QString>

class QDateTime;

namespace mosalo {

class AppLocalizations;
struct ColourIssue;

// Texts every colour screen writes the same way.

// "½ bag" for exactly half a bag; any other amount as formattedBags writes it, with the
// language's plural of "bag" chosen by the amount ("1 bag", "1½ bags", "2 bags").
[[nodiscard]] QString bagsAmountLabel(const AppLocalizations &messages, double bags);

// "Missing from kit", "Not enough · ½ bag short", or "Not enough" when the shortfall is not
// known. A shortfall that is not a positive number counts as not known.
[[nodiscard]] QString colourIssueLabel(const AppLocalizations &messages, const ColourIssue &issue);

// A local date in the catalogue's language: month and day in the current local year
// ("Dec 17"), with the year otherwise ("Dec 17, 2025"). The current year comes from appClock().
// An invalid date gives the empty text.
[[nodiscard]] QString shortDateLabel(const AppLocalizations &messages, const QDateTime &date);

} // namespace mosalo
