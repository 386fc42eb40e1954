#pragma once

#include <QCoro/QCoroTask>
#include <QString>

namespace mosalo {
class AnalyticsManager;
class InitialCubit;
class UserRepository;

// What the screens before the account's window ask of the session: the sign-in page, the
// access page and the error screen call these and nothing else, and follow the outcome through
// the session's state. Failures pass on to the caller as the session's own exceptions
// (AuthException, DesktopAccessException).
class SessionGate {
public:
    virtual ~SessionGate() = default;

    virtual QCoro::Task<> login(QString email, QString password) = 0;
    virtual QCoro::Task<> createAccount(QString email, QString password) = 0;
    virtual QCoro::Task<> sendResetPasswordEmail(QString email) = 0;
    // The answer to "Already use Mosalo on your phone?" before a sign-up, for analytics.
    virtual void phoneQuestionAnswered(bool usesPhone) = 0;
    virtual QCoro::Task<> requestDesktopAccess() = 0;
    virtual QCoro::Task<> checkDesktopAccessAgain() = 0;
    virtual QCoro::Task<> logout() = 0;
    // The error screen's Retry.
    virtual QCoro::Task<> retry() = 0;
};

// The gate over the program's session: InitialCubit, the account repository for the reset
// e-mail and analytics for the phone question.
class InitialCubitGate final : public SessionGate {
public:
    InitialCubitGate(InitialCubit &cubit, UserRepository &users, AnalyticsManager &analytics);

    QCoro::Task<> login(QString email, QString password) override;
    QCoro::Task<> createAccount(QString email, QString password) override;
    QCoro::Task<> sendResetPasswordEmail(QString email) override;
    void phoneQuestionAnswered(bool usesPhone) override;
    QCoro::Task<> requestDesktopAccess() override;
    QCoro::Task<> checkDesktopAccessAgain() override;
    QCoro::Task<> logout() override;
    QCoro::Task<> retry() override;

private:
    InitialCubit &cubit_;
    UserRepository &users_;
    AnalyticsManager &analytics_;
};

} // namespace mosalo
