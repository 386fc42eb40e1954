#pragma once

#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>

namespace mosalo {

class AppLocalizations;

// Holds the application's one catalogue and tells the views when it changed, so that they
// retranslate in place. It lives in the Locator; AppLocalizations::of() reads it. It does not
// read the preferences: whoever owns the language choice passes it in.
class LocalizationScope final : public QObject {
    Q_OBJECT
public:
    explicit LocalizationScope(QObject *parent = nullptr);
    ~LocalizationScope() override;

    // Null until a catalogue is installed.
    [[nodiscard]] const AppLocalizations *catalogue() const { return catalogue_.get(); }

    // Replaces the catalogue; emits localeChanged() when its language differs from the one
    // before.
    void install(std::unique_ptr<AppLocalizations> catalogue);

    // Installs the language chooseAppLanguage() picks from the stored choice and the device's
    // preferred languages.
    void applyLanguage(
        const std::optional<QString> &storedChoice, const QStringList &deviceLanguages);

Q_SIGNALS:
    void localeChanged();

private:
    std::unique_ptr<AppLocalizations> catalogue_;
};

} // namespace mosalo
