#pragma once

#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>

namespace mosalo {

class AppLocalizations;

// Holds the application's one catalogue, and Qt's own texts (standard buttons, context menus,
// file dialogs) in the same language from Qt's translations. The start-up makes one;
// AppLocalizations::of() reads the one made last that still lives (current()). A change of language
// reaches every open view as Qt's own QEvent::LanguageChange: the scope sends it to the
// application, which posts it to every top-level widget, and each widget passes it to its children;
// a view sets its texts again in changeEvent. It does not read the preferences: whoever owns the
// language choice passes it in.
class LocalizationScope final : public QObject {
    Q_OBJECT
public:
    explicit LocalizationScope(QObject *parent = nullptr);
    ~LocalizationScope() override;

    // The scope made last that still lives; null when there is none.
    [[nodiscard]] static LocalizationScope *current();

    // Null until a catalogue is installed.
    [[nodiscard]] const AppLocalizations *catalogue() const { return catalogue_.get(); }

    // Replaces the catalogue and Qt's translation of its language (none for English, or where
    // Qt has none); sends QEvent::LanguageChange to the application when its language differs
    // from the one before (the views receive it on the next turn of the event loop).
    void install(std::unique_ptr<AppLocalizations> catalogue);

    // Installs the language chooseAppLanguage() picks from the stored choice and the device's
    // preferred languages.
    void applyLanguage(
        const std::optional<QString> &storedChoice, const QStringList &deviceLanguages);

private:
    class QtTexts;
    // Qt's texts of the language, swapped inside one translator installed once, so that a change
    // of language still sends one LanguageChange.
    void installQtTranslation(const QString &localeName);

    std::unique_ptr<AppLocalizations> catalogue_;
    std::unique_ptr<QtTexts> qtTexts_;
};

} // namespace mosalo
