#include "pages/app_actions/app_actions.h"

#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "pages/initial/initial_cubit.h"
#include "services/analytics_manager.h"
#include "services/mosa_shared_preferences.h"
#include "styles/app_theme.h"
#include "utils/logger.h"
#include "widgets/localized_label.h"
#include "widgets/message_dialog.h"
#include "widgets/navigator.h"
#include "widgets/rounded_frame.h"

#include "build_settings.h"

#include <QDesktopServices>
#include <QEvent>
#include <QHBoxLayout>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QSysInfo>
#include <QUrl>
#include <QVBoxLayout>

#include <exception>

namespace mosalo {

namespace {
constexpr int kDialogWidth = 400;
constexpr QSize kDialogMaxSize { 560, 320 };
constexpr int kDialogRadius = 16;

// The sign-out question: its title and the two text buttons.
class ConfirmLogoutDialog final : public QWidget {
public:
    ConfirmLogoutDialog()
    {
        setObjectName(QStringLiteral("confirmLogoutDialog"));
        setMinimumWidth(kDialogWidth);
        const ThemeData &t = AppTheme::of(this).app();
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(24, 24, 16, 12);
        column->setSpacing(20);
        auto *title = new LocalizedLabel(LocalizedText(&AppLocalizations::confirmLogout));
        title->setObjectName(QStringLiteral("confirmLogoutTitle"));
        title->setWordWrap(true);
        title->setFont(t.text.headlineSmall.font());
        column->addWidget(title);
        auto *buttons = new QHBoxLayout;
        buttons->addStretch(1);
        cancel_ = new QPushButton;
        cancel_->setObjectName(QStringLiteral("confirmLogoutCancel"));
        cancel_->setFlat(true);
        yes_ = new QPushButton;
        yes_->setObjectName(QStringLiteral("confirmLogoutYes"));
        yes_->setFlat(true);
        buttons->addWidget(cancel_);
        buttons->addWidget(yes_);
        column->addLayout(buttons);
        retranslate();
    }

    [[nodiscard]] QPushButton *cancel() const { return cancel_; }
    [[nodiscard]] QPushButton *yes() const { return yes_; }

protected:
    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::LanguageChange)
            retranslate();
        QWidget::changeEvent(event);
    }

private:
    void retranslate()
    {
        const AppLocalizations &l10n = AppLocalizations::of(this);
        cancel_->setText(l10n.cancel());
        yes_->setText(l10n.yes());
    }

    QPushButton *cancel_ = nullptr;
    QPushButton *yes_ = nullptr;
};

// Runs the sign-out the question started; nobody waits for it, so its failure is shown here.
QCoro::Task<> runLogout(QPointer<QWidget> context, LogoutStarter logout)
{
    QString failure;
    try {
        co_await logout();
        co_return;
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    logger().e("Sign-out failed: " + failure);
    if (context)
        showMessageDialog(context, LocalizedText(&AppLocalizations::logoutError), failure);
}
} // namespace

UrlOpener systemUrlOpener()
{
    return [](const QUrl &url) { return QDesktopServices::openUrl(url); };
}

AppActionAddresses AppActionAddresses::fromBuild()
{
    return { QString::fromUtf8(build::kSupportEmail),
        QString::fromUtf8(build::kSocialAppLink),
        QString::fromUtf8(build::kSocialPageUrl) };
}

DeviceDescription DeviceDescription::current()
{
    return { QSysInfo::productVersion(), QSysInfo::prettyProductName() };
}

AppActions::AppActions(AnalyticsManager &analytics,
    MosaSharedPreferences &preferences,
    LocalizationScope &localization,
    AppActionAddresses addresses,
    UrlOpener openUrl)
    : analytics_(analytics)
    , preferences_(preferences)
    , localization_(localization)
    , addresses_(std::move(addresses))
    , openUrl_(std::move(openUrl))
    , deviceLanguages_(QLocale::system().uiLanguages())
{
}

QUrl AppActions::supportMailLink(const QString &version, const DeviceDescription &device) const
{
    const AppLocalizations &l10n = AppLocalizations::of();
    // Three empty lines first leave room for the user's message above the details.
    const QStringList lines { QString(),
        QString(),
        QString(),
        l10n.appTitle(),
        l10n.versionFormat(version),
        QStringLiteral("macOS version: ") + device.osRelease,
        QStringLiteral("Device: ") + device.model };
    const QString subject = l10n.appTitle() + QStringLiteral(" macOS Support");
    const QByteArray link = "mailto:" + addresses_.supportEmail.toUtf8()
        + "?subject=" + QUrl::toPercentEncoding(subject)
        + "&body=" + QUrl::toPercentEncoding(lines.join(QLatin1Char('\n')));
    return QUrl::fromEncoded(link, QUrl::StrictMode);
}

void AppActions::contactSupport(
    QWidget *context, const QString &version, const DeviceDescription &device)
{
    analytics_.supportTapped();
    if (openUrl_(supportMailLink(version, device))) {
        analytics_.supportEmailSent();
        return;
    }
    logger().w("No mail application opened the support e-mail");
    const QString address = addresses_.supportEmail;
    showMessageDialog(context,
        LocalizedText(&AppLocalizations::emailError),
        LocalizedText(
            QStringLiteral("Could not open email app. Please email us directly at ") + address));
}

void AppActions::openFacebookPage()
{
    if (!openUrl_(QUrl(addresses_.facebookAppLink)))
        openUrl_(QUrl(addresses_.facebookWebPage));
    analytics_.facebookPageOpenTapped();
}

void AppActions::rateApp()
{
    analytics_.rateUsTapped();
}

void AppActions::selectLanguage(const std::optional<QString> &code)
{
    preferences_.setSelectedLanguage(code);
    applySelectedLanguage();
}

void AppActions::applySelectedLanguage()
{
    localization_.applyLanguage(preferences_.selectedLanguage(), deviceLanguages_);
}

void confirmLogout(QWidget *context, LogoutStarter logout)
{
    Navigator *navigator = Navigator::of(context);
    if (!navigator)
        return;
    auto *body = new ConfirmLogoutDialog;
    auto *frame = new RoundedFrame(body, [](const ThemeData &t) {
        return RoundedFrame::Look { t.scheme.surface, {}, kDialogRadius, false };
    });
    useAppRoles(frame);
    Route::Options options;
    options.name = QStringLiteral("Confirm Logout Dialog");
    options.barrierColor = AppTheme::of(context).app().barrier;
    auto *route = new CenteredRoute(frame, options, kDialogMaxSize);
    QObject::connect(body->cancel(), &QPushButton::clicked, route, [route] { route->dismiss(); });
    QObject::connect(body->yes(),
        &QPushButton::clicked,
        route,
        [route, logout = std::move(logout), guarded = QPointer<QWidget>(context)] {
            // Closed first, so that a failure's message is not closed with the question.
            const LogoutStarter start = logout;
            const QPointer<QWidget> caller = guarded;
            route->dismiss();
            auto running = runLogout(caller, start);
        });
    auto shown = navigator->push(RouteHandle<>(route));
}

void confirmLogout(QWidget *context, InitialCubit &session)
{
    QPointer<InitialCubit> guarded(&session);
    confirmLogout(context, [guarded]() -> QCoro::Task<> {
        if (guarded)
            co_await guarded->logout();
    });
}

} // namespace mosalo
