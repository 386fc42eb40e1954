/*
 * Turns an exception that escapes the start-up into a log line, a message and an exit code.
 * watchStart() awaits the task and simply returns when it succeeds; a failure is reduced to one
 * text, which goes to the log first and then, wrapped by startFailureText(), to the show action
 * before quit is called. Either action may be empty.
 */
#include "start_watch.h"

#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "utils/locator.h"
#include "utils/logger.h"

#include <QApplication>
#include <QLocale>
#include <QMessageBox>
#include <QTimer>

#include <exception>

namespace mosalo {

StartFailureActions StartFailureActions::program()
{
    return {
        [](const QString &text) {
            QMessageBox box(QMessageBox::Critical, QApplication::applicationName(), text);
            box.exec();
        },
        [](int exitCode) {
            // Queued: a start that failed before the event loop ran ends it as soon as it runs.
            QTimer::singleShot(
                0, QCoreApplication::instance(), [exitCode] { QCoreApplication::exit(exitCode); });
        },
    };
}

QString startFailureText(const QString &reason)
{
    const auto *scope = locator().find<LocalizationScope>();
    std::unique_ptr<AppLocalizations> own;
    const AppLocalizations *l10n = scope ? scope->catalogue() : nullptr;
    // A start can fail before there is a scope or a catalogue in it; `own` then keeps the
    // device-language catalogue alive until the text is built.
    if (!l10n) {
        own = lookupAppLocalizations(
            chooseAppLanguage(std::nullopt, QLocale::system().uiLanguages()));
        l10n = own.get();
    }
    return l10n->startFailed() + QStringLiteral("\n\n") + l10n->errorDetails(reason);
}

QCoro::Task<> watchStart(QCoro::Task<> start, StartFailureActions actions)
{
    QString reason;
    try {
        co_await std::move(start);
        co_return;
    } catch (const std::exception &error) {
        reason = QString::fromUtf8(error.what());
    } catch (...) {
        reason = QStringLiteral("an unknown error");
    }
    logger().e(QStringLiteral("The program could not start: ") + reason);
    if (actions.show)
        actions.show(startFailureText(reason));
    // The message box blocks until it is dismissed, so the person has seen the text by now.
    if (actions.quit)
        actions.quit(kStartFailedExitCode);
}

} // namespace mosalo
