#pragma once

#include "models/project_enums.h"
#include "widgets/picker_texts.h"

#include <QString>

#include <chrono>
#include <optional>

class QObject;

namespace mosalo {

class AppLocalizations;
struct SponsorPageTexts;

// The localised titles of kit statuses. getLocalizedTitle reads the installed catalogue for the
// view asking.
namespace LocalizedProjectStatus {
[[nodiscard]] QString localizedTitle(ProjectStatusTypes status, const AppLocalizations &l10n);
[[nodiscard]] QString getLocalizedTitle(ProjectStatusTypes status, const QObject *context);
} // namespace LocalizedProjectStatus

// The texts of the kit filter's options and chips. Range bounds are cut to whole numbers
// towards zero; a bound that is not a finite number counts as absent, and with neither bound a
// range title is the empty text.
namespace FilterLocalizations {
[[nodiscard]] QString drillTypeTitle(const AppLocalizations &l10n, DrillType drillType);
[[nodiscard]] QString getLocalizedDrillTypeTitle(const QObject *context, DrillType drillType);
[[nodiscard]] QString coverageTitle(const AppLocalizations &l10n, FullOrPartialDrillType coverage);
[[nodiscard]] QString getLocalizedCoverageTitle(const QObject *context,
                                                FullOrPartialDrillType coverage);
// "any_status", "any_size", … ; none for another key.
[[nodiscard]] std::optional<QString> getLocalizedAnyTitle(const QObject *context, const QString &key);
// "date_ordered", "date_received", "date_started", "date_finished"; none for another key.
[[nodiscard]] std::optional<QString> getLocalizedDateFilterTitle(const QObject *context,
                                                                 const QString &key);
// "without_rating"; none for another key.
[[nodiscard]] std::optional<QString> getLocalizedRatingFilterTitle(const QObject *context,
                                                                   const QString &key);
[[nodiscard]] QString getLocalizedStatusChipLabel(const QObject *context, const QString &title);
[[nodiscard]] QString getLocalizedDrillTypeChipLabel(const QObject *context, const QString &title);
[[nodiscard]] QString getLocalizedCoverageChipLabel(const QObject *context, const QString &title);
[[nodiscard]] QString getLocalizedRatingChipLabel(const QObject *context, const QString &title);

[[nodiscard]] QString sizeFilterTitle(const AppLocalizations &l10n, std::optional<double> max,
                                      std::optional<double> min, const QString &unit);
[[nodiscard]] QString priceFilterTitle(const AppLocalizations &l10n, const QString &symbol,
                                       std::optional<double> max, std::optional<double> min);
[[nodiscard]] QString numberOfDrillsFilterTitle(const AppLocalizations &l10n,
                                                std::optional<double> max,
                                                std::optional<double> min);
[[nodiscard]] QString getLocalizedSizeFilterTitle(const QObject *context, std::optional<double> max,
                                                  std::optional<double> min, const QString &unit);
[[nodiscard]] QString getLocalizedPriceFilterTitle(const QObject *context, const QString &symbol,
                                                   std::optional<double> max,
                                                   std::optional<double> min);
[[nodiscard]] QString getLocalizedNumberOfDrillsFilterTitle(const QObject *context,
                                                            std::optional<double> max,
                                                            std::optional<double> min);
} // namespace FilterLocalizations

// "45 min", "2 h", "2 h 5 min" in the catalogue's language.
[[nodiscard]] QString shortDurationLabel(const AppLocalizations &l10n,
                                         std::chrono::microseconds duration);

// "Drop an image here or press Ctrl+V", with the platform's own form of the paste shortcut.
[[nodiscard]] QString dropOrPasteHint(const AppLocalizations &l10n);

// The texts of the pickers and the sponsor page from the catalogue.
[[nodiscard]] CurrencyPickerTexts currencyPickerTexts(const AppLocalizations &l10n);
[[nodiscard]] ThemePickerTexts themePickerTexts(const AppLocalizations &l10n);
[[nodiscard]] SponsorPageTexts sponsorPageTexts(const AppLocalizations &l10n);

} // namespace mosalo
