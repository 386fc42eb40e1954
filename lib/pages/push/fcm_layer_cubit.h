#pragma once

#include "blocs/state_holder.h"
#include "utils/replaying_value.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace mosalo {
class PushTokenSource;
class TokensRepository;
class UserRepository;
struct PushLayerHooks;

// The push layer's only state; it never changes.
struct FCMLayerState {
    bool operator==(const FCMLayerState &) const = default;
    [[nodiscard]] QString toString() const
    {
        return QStringLiteral("FCMLayerState.initialState()");
    }
};

// One push message as the layer reports it.
struct FcmMessageEvent {
    QVariantMap data;
    // The user opened the program from the message.
    bool openedApp = false;
    bool operator==(const FcmMessageEvent &) const = default;
};

// Keeps the last push message and registers the device's push token for the signed-in account.
// On this desktop it stays idle: there is no token, so nothing is sent, and no message arrives.
class FCMLayerCubit final : public StateHolder<FCMLayerState> {
    Q_OBJECT
public:
    using LastEvent = ReplayingValue<std::optional<FcmMessageEvent>>;

    FCMLayerCubit(UserRepository &users,
        TokensRepository &tokensRepository,
        PushTokenSource &tokens,
        QObject *parent = nullptr);

    // What the tab shells call when they are built; the desktop asks the user for nothing.
    void start() { }
    // Registers the token when `uid` is the signed-in account.
    QCoro::Task<> uploadTokenForUserId(QString uid);
    // Forgets the last message, so that the next account does not act on it.
    void clearLastFcmEventsSubject();
    [[nodiscard]] LastEvent &lastFcmEvent() { return lastEvent_; }

    // The calls the session makes on the push layer.
    [[nodiscard]] PushLayerHooks sessionHooks();

    void close() override;

private:
    void onTokenRefreshed();

    UserRepository &users_;
    TokensRepository &tokensRepository_;
    LastEvent lastEvent_;
};

} // namespace mosalo
