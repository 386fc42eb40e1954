#pragma once

#include "models/project_enums.h"

#include <QString>

#include <chrono>
#include <optional>

namespace mosalo {

class AppLocalizations;

// Each title of the catalogue has one helper, given the catalogue of the view asking
// (AppLocalizations::of(this)) so that the view can call it again in its retranslate().

// The localised titles of kit statuses.
namespace LocalizedProjectStatus {
[[nodiscard]] QString localizedTitle(ProjectStatusTypes status, const AppLocalizations &l10n);
} // namespace LocalizedProjectStatus

// The texts of the kit filter's options and chips. Range bounds are cut to whole numbers
// towards zero; a bound that is not a finite number counts as absent, and with neither bound a
// range title is the empty text.
namespace FilterLocalizations {
[[nodiscard]] QString drillTypeTitle(const AppLocalizations &l10n, DrillType drillType);
[[nodiscard]] QString coverageTitle(const AppLocalizations &l10n, FullOrPartialDrillType coverage);
// "any_status", "any_size", … ; none for another key.
[[nodiscard]] std::optional<QString> getLocalizedAnyTitle(
    const AppLocalizations &l10n, const QString &key);
// "date_ordered", "date_received", "date_started", "date_finished"; none for another key.
[[nodiscard]] std::optional<QString> getLocalizedDateFilterTitle(
    const AppLocalizations &l10n, const QString &key);
// "without_rating"; none for another key.
[[nodiscard]] std::optional<QString> getLocalizedRatingFilterTitle(
    const AppLocalizations &l10n, const QString &key);
[[nodiscard]] QString getLocalizedStatusChipLabel(
    const AppLocalizations &l10n, const QString &title);
[[nodiscard]] QString getLocalizedDrillTypeChipLabel(
    const AppLocalizations &l10n, const QString &title);
[[nodiscard]] QString getLocalizedCoverageChipLabel(
    const AppLocalizations &l10n, const QString &title);
[[nodiscard]] QString getLocalizedRatingChipLabel(
    const AppLocalizations &l10n, const QString &title);

[[nodiscard]] QString sizeFilterTitle(const AppLocalizations &l10n,
    std::optional<double> max,
    std::optional<double> min,
    const QString &unit);
[[nodiscard]] QString priceFilterTitle(const AppLocalizations &l10n,
    const QString &symbol,
    std::optional<double> max,
    std::optional<double> min);
[[nodiscard]] QString numberOfDrillsFilterTitle(
    const AppLocalizations &l10n, std::optional<double> max, std::optional<double> min);
} // namespace FilterLocalizations

// "45 min", "2 h", "2 h 5 min" in the catalogue's language.
[[nodiscard]] QString shortDurationLabel(
    const AppLocalizations &l10n, std::chrono::microseconds duration);

// "Drop an image here or press Ctrl+V", with the platform's own form of the paste shortcut.
[[nodiscard]] QString dropOrPasteHint(const AppLocalizations &l10n);

} // namespace mosalo
