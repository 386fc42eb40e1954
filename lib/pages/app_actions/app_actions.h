#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QUrl;
class QWidget;

namespace mosalo {
class AnalyticsManager;
class InitialCubit;
class LocalizationScope;
class MosaSharedPreferences;

// Hands an address to the system's handler; false when nothing was opened. The program uses
// systemUrlOpener(); tests pass their own.
using UrlOpener = std::function<bool(const QUrl &url)>;
[[nodiscard]] UrlOpener systemUrlOpener();

// Where the actions send the user.
struct AppActionAddresses {
    QString supportEmail;
    // The maker's page, first as a link the Facebook application opens, then in the browser.
    QString facebookAppLink;
    QString facebookWebPage;

    // The build's support address and the maker's social page, both settings of the build.
    [[nodiscard]] static AppActionAddresses fromBuild();
};

// The name people know a platform word of the services by ("linux" is "Linux", "macos" is
// "macOS"); an unknown word as it stands.
[[nodiscard]] QString platformDisplayName(const QString &platformWord);

// What the support e-mail tells about the machine.
struct DeviceDescription {
    QString osRelease;
    QString model;
    [[nodiscard]] static DeviceDescription current();
};

// Starts the sign-out; its failure is shown to the user.
using LogoutStarter = std::function<QCoro::Task<>()>;

// The actions several screens offer: support e-mail, the maker's social page, the sign-out
// question, "rate app" and the language choice. They own no state of their own beyond their
// dependencies; a screen is handed one object and calls it from its buttons.
class AppActions final {
public:
    AppActions(AnalyticsManager &analytics,
        MosaSharedPreferences &preferences,
        LocalizationScope &localization,
        AppActionAddresses addresses = AppActionAddresses::fromBuild(),
        UrlOpener openUrl = systemUrlOpener());

    // The mail link of the support e-mail for `version`, as contactSupport opens it.
    [[nodiscard]] QUrl supportMailLink(
        const QString &version, const DeviceDescription &device) const;
    // Opens the support e-mail in the mail application; when none opens it, a message over
    // `context` gives the build's support address instead, in the chosen language.
    void contactSupport(QWidget *context,
        const QString &version,
        const DeviceDescription &device = DeviceDescription::current());
    void openFacebookPage();
    void rateApp();

    // Stores the picked language ("selected_language"; none follows the device) and applies it.
    void selectLanguage(const std::optional<QString> &code);
    // Applies the stored language choice, or the device's languages when there is none.
    void applySelectedLanguage();
    // The device's preferred languages applySelectedLanguage() falls back on.
    void setDeviceLanguages(QStringList languages) { deviceLanguages_ = std::move(languages); }

private:
    AnalyticsManager &analytics_;
    MosaSharedPreferences &preferences_;
    LocalizationScope &localization_;
    AppActionAddresses addresses_;
    UrlOpener openUrl_;
    QStringList deviceLanguages_;
};

// Asks over `context` whether to sign out. "Yes" starts `logout` without waiting for it and
// closes the question; "Cancel", Escape and a click outside only close it. A failure of the
// sign-out is shown in a message dialog. The buttons are "confirmLogoutCancel" and
// "confirmLogoutYes".
void confirmLogout(QWidget *context, LogoutStarter logout);
// The same over the session's holder.
void confirmLogout(QWidget *context, InitialCubit &session);

} // namespace mosalo
