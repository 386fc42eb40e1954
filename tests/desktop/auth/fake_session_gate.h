#pragma once

#include "blocs/state_holder.h"
#include "desktop/auth/session_gate.h"
#include "pages/initial/initial_state.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QStringList>

#include <functional>
#include <utility>

namespace mosalo::test {

// The session as the gate pages see it: a state the test sets, and every call recorded as its
// name followed by its arguments. While holdCalls is set a call waits for release(); a failure
// set with failNextCall is thrown by the next call once it is released.
class FakeSessionGate final : public StateHolder<InitialState>, public SessionGate {
    Q_OBJECT
public:
    explicit FakeSessionGate(InitialState initial = InitialLoading {})
        : StateHolder<InitialState>(std::move(initial))
    {
    }

    void setState(InitialState next) { emitState(std::move(next)); }
    void failNextCall(std::function<void()> thrower) { failure_ = std::move(thrower); }
    void release() { Q_EMIT released(); }

    bool holdCalls = false;
    QList<QStringList> calls;

    QCoro::Task<> login(QString email, QString password) override
    {
        return answer({ QStringLiteral("login"), email, password });
    }
    QCoro::Task<> createAccount(QString email, QString password) override
    {
        return answer({ QStringLiteral("createAccount"), email, password });
    }
    QCoro::Task<> sendResetPasswordEmail(QString email) override
    {
        return answer({ QStringLiteral("sendResetPasswordEmail"), email });
    }
    void phoneQuestionAnswered(bool usesPhone) override
    {
        calls.append({ QStringLiteral("phoneQuestionAnswered"),
            usesPhone ? QStringLiteral("yes") : QStringLiteral("no") });
    }
    QCoro::Task<> requestDesktopAccess() override
    {
        return answer({ QStringLiteral("requestDesktopAccess") });
    }
    QCoro::Task<> checkDesktopAccessAgain() override
    {
        return answer({ QStringLiteral("checkDesktopAccessAgain") });
    }
    QCoro::Task<> logout() override { return answer({ QStringLiteral("logout") }); }
    QCoro::Task<> retry() override { return answer({ QStringLiteral("retry") }); }

Q_SIGNALS:
    void released();

private:
    QCoro::Task<> answer(QStringList call)
    {
        calls.append(std::move(call));
        if (holdCalls)
            co_await qCoro(this, &FakeSessionGate::released);
        if (auto thrower = std::exchange(failure_, {}))
            thrower();
    }

    std::function<void()> failure_;
};

} // namespace mosalo::test
