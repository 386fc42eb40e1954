#pragma once

#include "pages/app_actions/app_actions_api.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace mosalo {
class AccountPreferences;
class AnalyticsManager;
class DrillsStockRepository;
class FeatureFlags;
class InitialCubit;
class MosaSharedPreferences;
class ProjectsRepository;
class SponsorTierSource;
class ThemeCubit;
class UserRepository;
enum class ThemeMode;
struct LanguageOption;

namespace settings_page {
class SettingsCard;
class SettingRow;
class ControlFace;
class ThemeSegments;
} // namespace settings_page

// What the settings page reads and changes. The account's objects that may be missing (no
// account preferences, no flags, no sponsor tier) are null; `openExport` is empty while the
// collection export is not there, and the export row then stays hidden whatever its flag says.
struct DesktopSettingsServices {
    ThemeCubit &theme;
    MosaSharedPreferences &preferences;
    AnalyticsManager &analytics;
    AppActions actions;
    UserRepository &users;
    ProjectsRepository &projects;
    DrillsStockRepository &stock;
    InitialCubit *session = nullptr;
    AccountPreferences *accountPreferences = nullptr;
    FeatureFlags *flags = nullptr;
    SponsorTierSource *sponsor = nullptr;
    std::function<void(QWidget *context)> openExport;
    // The application's version and build number ("2.3.0.41"); empty hides the version line.
    QString version;
};

// The page of the workspace's settings tab: the theme, the language and the account's default
// currency; the signed-in account with its password, sign-out, export and deletion; the help
// entries and the version. It keeps no state of its own besides its views: each row follows the
// object it shows (the theme, the account, the default currency, the export flag, the sponsor
// tier) and changes go through those objects.
class DesktopSettingsPage final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxContentWidth = 680;
    static inline const QString kSponsorRouteName = QStringLiteral("Sponsor Page");
    static constexpr int kSponsorSheetWidth = 560;
    static constexpr int kSponsorSheetHeight = 760;

    explicit DesktopSettingsPage(DesktopSettingsServices services, QWidget *parent = nullptr);
    ~DesktopSettingsPage() override;

    // Chooses a theme as the segments do: the current one changes nothing.
    void setTheme(ThemeMode mode);
    // Chooses a language as the menu does: the stored one changes nothing.
    void setLanguage(const LanguageOption &option);
    // Opens the language menu at its control and chooses the language picked there.
    QCoro::Task<> openLanguageMenu();
    // Opens the currency popover at the default-currency control and changes the default to
    // the currency picked there; completes when done.
    QCoro::Task<> pickCurrency();

protected:
    void changeEvent(QEvent *event) override;

private:
    void buildLayout();
    QWidget *buildAppearanceCard();
    QWidget *buildGeneralCard();
    QWidget *buildAccountCard();
    QWidget *buildHelpCard();
    void retranslate();
    void restyle();
    void showTheme();
    void showLanguage();
    void showCurrency();
    void showAccount();
    void showExportRow();
    void showSponsor();
    void openSponsorPage();

    DesktopSettingsServices services_;
    settings_page::SettingRow *themeRow_ = nullptr;
    settings_page::ThemeSegments *segments_ = nullptr;
    settings_page::ControlFace *languageFace_ = nullptr;
    settings_page::ControlFace *currencyFace_ = nullptr;
    settings_page::SettingsCard *accountCard_ = nullptr;
    settings_page::SettingRow *accountRow_ = nullptr;
    settings_page::SettingRow *exportRow_ = nullptr;
    QPushButton *changePassword_ = nullptr;
    QPushButton *logout_ = nullptr;
    settings_page::SettingsCard *helpCard_ = nullptr;
    settings_page::SettingRow *sponsorRow_ = nullptr;
    QLabel *version_ = nullptr;
    // Set while a currency change runs, so that a second click does not start another.
    bool pickingCurrency_ = false;
};

} // namespace mosalo
