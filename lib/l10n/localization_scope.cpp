#include "l10n/localization_scope.h"

#include "l10n/app_localizations.h"

#include <QCoreApplication>
#include <QEvent>

namespace mosalo {

LocalizationScope::LocalizationScope(QObject *parent)
    : QObject(parent)
{
}

LocalizationScope::~LocalizationScope() = default;

void LocalizationScope::install(std::unique_ptr<AppLocalizations> catalogue)
{
    const bool changed
        = !catalogue_ || !catalogue || catalogue_->localeName() != catalogue->localeName();
    catalogue_ = std::move(catalogue);
    if (changed && QCoreApplication::instance()) {
        QEvent languageChange(QEvent::LanguageChange);
        QCoreApplication::sendEvent(QCoreApplication::instance(), &languageChange);
    }
}

void LocalizationScope::applyLanguage(
    const std::optional<QString> &storedChoice, const QStringList &deviceLanguages)
{
    install(lookupAppLocalizations(chooseAppLanguage(storedChoice, deviceLanguages)));
}

} // namespace mosalo
