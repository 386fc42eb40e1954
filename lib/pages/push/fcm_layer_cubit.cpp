/*
 * Passes the push token to the tokens repository for the signed-in account and holds the last push
 * message for its followers. Registration starts from a token refresh or from the session's hook,
 * and both do nothing when nobody is signed in.
 */
#include "pages/push/fcm_layer_cubit.h"

#include "pages/initial/initial_api.h"
#include "pages/push/tokens_repository.h"
#include "repos/user_repository.h"

#include <QPointer>

namespace mosalo {

FCMLayerCubit::FCMLayerCubit(UserRepository &users,
    TokensRepository &tokensRepository,
    PushTokenSource &tokens,
    QObject *parent)
    : StateHolder<FCMLayerState>(FCMLayerState {}, parent)
    , users_(users)
    , tokensRepository_(tokensRepository)
{
    connectTo(&tokens, &PushTokenSource::tokenRefreshed, [this] { onTokenRefreshed(); });
}

void FCMLayerCubit::onTokenRefreshed()
{
    // The task is not awaited: a QCoro task starts at once and runs on after its handle is
    // dropped.
    if (const auto &user = users_.currentUser())
        auto registering = tokensRepository_.registerToken(*user);
}

QCoro::Task<> FCMLayerCubit::uploadTokenForUserId(QString uid)
{
    const auto &user = users_.currentUser();
    // Skips the upload if the account has changed since the caller chose `uid`.
    if (!user || user->uid != uid)
        co_return;
    co_await tokensRepository_.registerToken(*user);
}

void FCMLayerCubit::clearLastFcmEventsSubject()
{
    lastEvent_.setValue(std::nullopt);
}

PushLayerHooks FCMLayerCubit::sessionHooks()
{
    // The hooks may outlive this object, so they hold a weak pointer and then do nothing.
    QPointer<FCMLayerCubit> self(this);
    PushLayerHooks hooks;
    hooks.uploadTokenForUserId = [self](const QString &uid) {
        if (self)
            auto uploading = self->uploadTokenForUserId(uid);
    };
    hooks.clearLastFcmEventsSubject = [self] {
        if (self)
            self->clearLastFcmEventsSubject();
    };
    return hooks;
}

void FCMLayerCubit::close()
{
    lastEvent_.close();
    StateHolderBase::close();
}

} // namespace mosalo
