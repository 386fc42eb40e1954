/*
 * Turns a locale tag into a language code, and a code into a catalogue object. The support check
 * and the lookup both normalise the tag with localeLanguageCode and then ask languageFromCode, so
 * they agree on what counts as supported. chooseAppLanguage relies on the same check, so the code
 * it returns can go straight to lookupAppLocalizations. Separately, of() hands out the catalogue
 * that the current LocalizationScope holds.
 */
#include "l10n/app_localizations.h"

#include "l10n/app_localizations_de.h"
#include "l10n/app_localizations_en.h"
#include "l10n/app_localizations_es.h"
#include "l10n/app_localizations_fr.h"
#include "l10n/app_localizations_nl.h"
#include "l10n/app_localizations_uk.h"
#include "l10n/localization_scope.h"
#include "l10n/message_format.h"
#include "utils/logger.h"

#include <QObject>
#include <QRegularExpression>

#include <stdexcept>

namespace mosalo {

namespace {

// The parts of a locale tag: language, then script and country, split at "-" or "_".
QStringList localeParts(const QString &locale)
{
    static const QRegularExpression separator(QStringLiteral("[-_]"));
    // Empty parts are dropped, so "" and "_" both give an empty list, and callers must check for
    // that before taking the first part.
    return locale.split(separator, Qt::SkipEmptyParts);
}

// The comparison is exact, so the code must already be in lower case; one that is not in the table
// comes back unchanged.
QString replaceDeprecatedCode(const QString &code)
{
    static const QList<std::pair<QString, QString>> replaced = {
        { QStringLiteral("in"), QStringLiteral("id") },
        { QStringLiteral("iw"), QStringLiteral("he") },
        { QStringLiteral("ji"), QStringLiteral("yi") },
        { QStringLiteral("jw"), QStringLiteral("jv") },
        { QStringLiteral("mo"), QStringLiteral("ro") },
    };
    for (const auto &[deprecated, current] : replaced) {
        if (code == deprecated)
            return current;
    }
    return code;
}

QString describeAsker(const QObject *context)
{
    if (!context)
        return QStringLiteral("no context");
    const QString name = context->objectName();
    return QString::fromLatin1(context->metaObject()->className())
        + (name.isEmpty() ? QString() : QStringLiteral(" \"%1\"").arg(name));
}

} // namespace

const AppLocalizations &AppLocalizations::of(const QObject *context)
{
    const LocalizationScope *scope = LocalizationScope::current();
    // A scope can exist before install() has given it a catalogue, so both are tested.
    if (!scope || !scope->catalogue()) {
        throw std::logic_error(
            "AppLocalizations.of was asked before a catalogue was installed (asked by "
            + describeAsker(context).toStdString() + ")");
    }
    return *scope->catalogue();
}

const QStringList &AppLocalizations::supportedLocales()
{
    // The first entry is the fallback of chooseAppLanguage. A new language has to be added here,
    // to the codes languageFromCode knows and to the switch in lookupAppLocalizations.
    static const QStringList locales = { QStringLiteral("en"),
        QStringLiteral("de"),
        QStringLiteral("es"),
        QStringLiteral("fr"),
        QStringLiteral("nl"),
        QStringLiteral("uk") };
    return locales;
}

QString localeLanguageCode(const QString &locale)
{
    const QStringList parts = localeParts(locale);
    // "de_AT" gives "de" and "IW" gives "he": lowering comes first because the table of replaced
    // codes is in lower case.
    return parts.isEmpty() ? QString() : replaceDeprecatedCode(parts.first().toLower());
}

bool AppLocalizations::isSupported(const QString &locale)
{
    return languageFromCode(localeLanguageCode(locale)).has_value();
}

std::unique_ptr<AppLocalizations> lookupAppLocalizations(const QString &locale)
{
    const QString code = localeLanguageCode(locale);
    const auto language = languageFromCode(code);
    if (!language) {
        QStringList parts = localeParts(locale);
        // The message shows the normalised code with the other parts kept, so "iw-IL" is reported
        // as "he_IL".
        if (!parts.isEmpty())
            parts.first() = code;
        throw std::invalid_argument("AppLocalizations.delegate failed to load unsupported locale \""
            + parts.join(u'_').toStdString()
            + "\". This is likely a fault in the generation of the localizations; please report "
              "it with a reproducible sample.");
    }
    switch (*language) {
    case Language::de:
        return std::make_unique<AppLocalizationsDe>(code);
    case Language::es:
        return std::make_unique<AppLocalizationsEs>(code);
    case Language::fr:
        return std::make_unique<AppLocalizationsFr>(code);
    case Language::nl:
        return std::make_unique<AppLocalizationsNl>(code);
    case Language::uk:
        return std::make_unique<AppLocalizationsUk>(code);
    case Language::en:
        break;
    }
    return std::make_unique<AppLocalizationsEn>(code);
}

QString chooseAppLanguage(
    const std::optional<QString> &storedChoice, const QStringList &deviceLanguages)
{
    // An unsupported stored choice is logged and then treated as if none were stored; passing it
    // on would make the lookup throw.
    if (storedChoice) {
        if (AppLocalizations::isSupported(*storedChoice))
            return localeLanguageCode(*storedChoice);
        logger().w("The stored language is not one of the catalogue's, following the device: "
            + *storedChoice);
    }
    // The list is in order of preference and the first supported entry wins: "pt-BR", "de-AT",
    // "en" gives "de".
    for (const QString &language : deviceLanguages) {
        if (AppLocalizations::isSupported(language))
            return localeLanguageCode(language);
    }
    return AppLocalizations::supportedLocales().first();
}

} // namespace mosalo
