#pragma once

// The member per message key comes from the catalogue files: the build generates
// AppLocalizationsKeys (a pure virtual member per key) and one class per language.
#include "l10n/app_localizations_keys.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>

class QObject;

namespace mosalo {

// Every text the program shows. A view reads it through of() and reads it again when the
// LocalizationScope announces another language; it never keeps a catalogue object, because a
// language change replaces it.
class AppLocalizations : public AppLocalizationsKeys {
public:
    explicit AppLocalizations(QString localeName)
        : localeName_(std::move(localeName))
    {
    }

    // "en", "de", "es", "fr", "nl" or "uk".
    [[nodiscard]] const QString &localeName() const { return localeName_; }

    // The catalogue installed for the whole application. `context` is the view asking; asking
    // before a catalogue is installed is a programming fault and throws std::logic_error.
    [[nodiscard]] static const AppLocalizations &of(const QObject *context = nullptr);

    // True when the locale's language code is one of the catalogue's; script and country are
    // ignored.
    [[nodiscard]] static bool isSupported(const QString &locale);

    // The supported locales in the order the application declares them: "en", "de", "es",
    // "fr", "nl", "uk".
    [[nodiscard]] static const QStringList &supportedLocales();

private:
    QString localeName_;
};

// The language code of a locale tag ("pt-BR", "de_AT", "iw"), lower case, with the deprecated
// codes replaced by their current ones ("in" → "id", "iw" → "he", "ji" → "yi", "jw" → "jv",
// "mo" → "ro").
[[nodiscard]] QString localeLanguageCode(const QString &locale);

// A new catalogue object of the locale's language. Any other language is a programming fault:
// std::invalid_argument naming the locale.
[[nodiscard]] std::unique_ptr<AppLocalizations> lookupAppLocalizations(const QString &locale);

// The language code to show: the stored choice of the settings when it is supported, else the
// first of the device's preferred languages (QLocale::uiLanguages()) whose language is, else
// "en".
[[nodiscard]] QString chooseAppLanguage(
    const std::optional<QString> &storedChoice, const QStringList &deviceLanguages);

} // namespace mosalo
