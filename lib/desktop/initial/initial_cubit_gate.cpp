/*
 * Forwards each request of the sign-in screens to the session cubit, the account repository or
 * analytics, and keeps no state of its own.
 */
#include "desktop/initial/initial_cubit_gate.h"

#include "pages/initial/initial_cubit.h"
#include "repos/user_repository.h"
#include "services/analytics_manager.h"

namespace mosalo {

// The three objects are held by reference, not owned, and have to outlive the gate.
InitialCubitGate::InitialCubitGate(
    InitialCubit &cubit, UserRepository &users, AnalyticsManager &analytics)
    : cubit_(cubit)
    , users_(users)
    , analytics_(analytics)
{
}

// The cubit's task is returned as it is, without a co_await here, so the caller is the one who
// awaits it and meets its failure. The other task methods do the same.
QCoro::Task<> InitialCubitGate::login(QString email, QString password)
{
    return cubit_.login(std::move(email), std::move(password));
}

QCoro::Task<> InitialCubitGate::createAccount(QString email, QString password)
{
    return cubit_.createAccount(std::move(email), std::move(password));
}

QCoro::Task<> InitialCubitGate::sendResetPasswordEmail(QString email)
{
    return users_.sendResetPasswordEmail(std::move(email));
}

void InitialCubitGate::phoneQuestionAnswered(bool usesPhone)
{
    analytics_.desktopSignUpPhoneAnswered(usesPhone ? QStringLiteral("yes") : QStringLiteral("no"));
}

QCoro::Task<> InitialCubitGate::requestDesktopAccess()
{
    return cubit_.requestDesktopAccess();
}

QCoro::Task<> InitialCubitGate::checkDesktopAccessAgain()
{
    return cubit_.checkDesktopAccessAgain();
}

QCoro::Task<> InitialCubitGate::logout()
{
    return cubit_.logout();
}

QCoro::Task<> InitialCubitGate::retry()
{
    return cubit_.retryToSignInAndContinueInitialization();
}

} // namespace mosalo
