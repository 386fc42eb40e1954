/*
 * Keeps the catalogue and Qt's own texts in the same language and announces a change.
 * applyLanguage picks a code, makes its catalogue and hands it to install, which swaps the
 * catalogue, then Qt's texts, and sends the event last, so that views reading their texts again
 * find both in place. A static pointer names the scope that current() returns.
 */
#include "l10n/localization_scope.h"

#include "l10n/app_localizations.h"

#include "utils/logger.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLibraryInfo>
#include <QTranslator>

namespace mosalo {

// Installed in the application once; answers from the translation of the current language.
// Installing or removing a translator announces a language change, swapping the one inside
// does not.
class LocalizationScope::QtTexts final : public QTranslator {
public:
    QString translate(const char *context,
        const char *sourceText,
        const char *disambiguation,
        int n) const override
    {
        // A null string tells Qt that this translator has no answer, and it goes on to the next
        // one or to the source text.
        return current ? current->translate(context, sourceText, disambiguation, n) : QString();
    }
    bool isEmpty() const override { return !current || current->isEmpty(); }

    // Null while Qt's texts stay in English.
    std::unique_ptr<QTranslator> current;
};

namespace {

LocalizationScope *&currentScope()
{
    static LocalizationScope *scope = nullptr;
    return scope;
}

} // namespace

LocalizationScope *LocalizationScope::current()
{
    return currentScope();
}

LocalizationScope::LocalizationScope(QObject *parent)
    : QObject(parent)
    , qtTexts_(std::make_unique<QtTexts>())
{
    currentScope() = this;
    if (QCoreApplication::instance())
        QCoreApplication::installTranslator(qtTexts_.get());
}

LocalizationScope::~LocalizationScope()
{
    // If a newer scope has taken over the pointer, destroying this one must not clear it.
    if (currentScope() == this)
        currentScope() = nullptr;
    // The application holds a bare pointer to the translator, so it has to be removed before
    // qtTexts_ is destroyed.
    if (QCoreApplication::instance())
        QCoreApplication::removeTranslator(qtTexts_.get());
}

void LocalizationScope::install(std::unique_ptr<AppLocalizations> catalogue)
{
    // Worked out before the move below, while both names can still be read. A null catalogue on
    // either side counts as a change.
    const bool changed
        = !catalogue_ || !catalogue || catalogue_->localeName() != catalogue->localeName();
    catalogue_ = std::move(catalogue);
    if (changed)
        installQtTranslation(catalogue_ ? catalogue_->localeName() : QString());
    if (changed && QCoreApplication::instance()) {
        QEvent languageChange(QEvent::LanguageChange);
        QCoreApplication::sendEvent(QCoreApplication::instance(), &languageChange);
    }
}

void LocalizationScope::installQtTranslation(const QString &localeName)
{
    // Dropped first, so that English, an empty name and a failed load each end with Qt's source
    // texts instead of the previous language's.
    qtTexts_->current.reset();
    // Qt's own texts are English in its sources.
    if (localeName.isEmpty() || localeName == QLatin1String("en"))
        return;
    auto translation = std::make_unique<QTranslator>();
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translation->load(QStringLiteral("qtbase_") + localeName, folder)) {
        logger().w(QStringLiteral("Qt's own texts stay English, no translation of them in ")
            + folder + QStringLiteral(": ") + localeName);
        return;
    }
    qtTexts_->current = std::move(translation);
}

void LocalizationScope::applyLanguage(
    const std::optional<QString> &storedChoice, const QStringList &deviceLanguages)
{
    install(lookupAppLocalizations(chooseAppLanguage(storedChoice, deviceLanguages)));
}

} // namespace mosalo
