/*
 * Carries out the actions that screens share: a support mail, a social page, the language choice
 * and the question before a sign-out. Addresses go out through the UrlOpener given to the
 * constructor, and its boolean answer picks the fallback: a message dialog for mail, a web page
 * for the social link. The sign-out runs on after its question closes, so widget and session are
 * held by QPointer and tested before use.
 */
#include "pages/app_actions/app_actions.h"

#include "l10n/localization_scope.h"
#include "l10n/texts/app_actions_texts.h"
#include "pages/initial/initial_api.h"
#include "services/analytics_manager.h"
#include "services/mosa_shared_preferences.h"
#include "utils/logger.h"
#include "widgets/message_dialog.h"

#include "build_settings.h"

#include <QDesktopServices>
#include <QLocale>
#include <QPointer>
#include <QSysInfo>
#include <QUrl>
#include <QWidget>

#include <exception>

namespace mosalo {

namespace {
// Runs the sign-out the question started; nobody waits for it, so its failure is shown here.
QCoro::Task<> runLogout(QPointer<QWidget> context, LogoutStarter logout)
{
    // The text is copied out because the exception ends with its handler. Success leaves through
    // co_return, so the code after the handler runs only on failure.
    QString failure;
    try {
        co_await logout();
        co_return;
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    logger().e("Sign-out failed: " + failure);
    // The widget may be destroyed while the sign-out is suspended, which clears the QPointer; the
    // failure is then only logged.
    if (context)
        showMessageDialog(context, LocalizedText(&AppActionsTexts::logoutError), failure);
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

QString platformDisplayName(const QString &platformWord)
{
    static const std::pair<QLatin1String, QLatin1String> kNames[] = {
        { QLatin1String("linux"), QLatin1String("Linux") },
        { QLatin1String("macos"), QLatin1String("macOS") },
        { QLatin1String("windows"), QLatin1String("Windows") },
    };
    for (const auto &[word, name] : kNames) {
        if (platformWord == word)
            return name;
    }
    return platformWord;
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
    const AppActionsTexts &l10n = AppActionsTexts::of();
    const QString system = platformDisplayName(QString::fromUtf8(build::kPlatform));
    // Three empty lines first leave room for the user's message above the details.
    const QStringList lines { QString(),
        QString(),
        QString(),
        l10n.appTitle(),
        l10n.versionFormat(version),
        system + QStringLiteral(" version: ") + device.osRelease,
        QStringLiteral("Device: ") + device.model };
    const QString subject
        = l10n.appTitle() + QLatin1Char(' ') + system + QStringLiteral(" Support");
    // Subject and body are percent-encoded because a raw "&" in the version would end the body
    // field early. Each line break becomes %0A, so the body starts with %0A%0A%0A before the
    // title.
    const QByteArray link = "mailto:" + addresses_.supportEmail.toUtf8()
        + "?subject=" + QUrl::toPercentEncoding(subject)
        + "&body=" + QUrl::toPercentEncoding(lines.join(QLatin1Char('\n')));
    return QUrl::fromEncoded(link, QUrl::StrictMode);
}

void AppActions::contactSupport(
    QWidget *context, const QString &version, const DeviceDescription &device)
{
    analytics_.supportTapped();
    // True means that a handler took the link, not that the user sent the mail.
    if (openUrl_(supportMailLink(version, device))) {
        analytics_.supportEmailSent();
        return;
    }
    logger().w("No mail application opened the support e-mail");
    showMessageDialog(context,
        LocalizedText(&AppActionsTexts::emailError),
        LocalizedText(&AppActionsTexts::emailErrorMessage));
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
    // Stored first, because applySelectedLanguage() reads the choice back from the preferences; in
    // the other order the former language would be applied.
    preferences_.setSelectedLanguage(code);
    applySelectedLanguage();
}

void AppActions::applySelectedLanguage()
{
    localization_.applyLanguage(preferences_.selectedLanguage(), deviceLanguages_);
}

void confirmLogout(QWidget *context, LogoutStarter logout)
{
    const QuestionDialog question { QStringLiteral("confirmLogout"),
        QStringLiteral("Confirm Logout Dialog"),
        LocalizedText(&AppActionsTexts::confirmLogout),
        LocalizedText(&AppActionsTexts::cancel),
        LocalizedText(&AppActionsTexts::yes) };
    showQuestionDialog(
        context, question, [logout = std::move(logout), caller = QPointer<QWidget>(context)] {
            // A QCoro task starts at the call and runs on after its Task object is destroyed, so
            // dropping `running` does not cancel it. runLogout takes its arguments by value, which
            // keeps them in the coroutine frame once this lambda is gone.
            auto running = runLogout(caller, logout);
        });
}

void confirmLogout(QWidget *context, InitialCubit &session)
{
    QPointer<InitialCubit> guarded(&session);
    // This coroutine reads `guarded` from its closure, which must therefore live until the
    // sign-out ends; the starter held in runLogout's frame ensures that. If the session is already
    // gone, it finishes without an error.
    confirmLogout(context, [guarded]() -> QCoro::Task<> {
        if (guarded)
            co_await guarded->logout();
    });
}

} // namespace mosalo
