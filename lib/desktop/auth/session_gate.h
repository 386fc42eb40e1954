#pragma once

#include <QCoro/QCoroTask>
#include <QString>

namespace mosalo {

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

} // namespace mosalo
