#pragma once

#include "desktop/auth/auth_api.h"

namespace mosalo {
class AnalyticsManager;
class InitialCubit;
class UserRepository;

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
