/*
 * Forwards the link of a push message to the deep links when the user opened the program from it.
 * Construction subscribes first and then handles the value already held, so a message that came
 * earlier is not missed.
 */
#include "pages/push/fcm_to_deep_links_binding.h"

#include "pages/deep_links/deep_links_api.h"
#include "pages/push/fcm_layer_cubit.h"

namespace mosalo {

FcmToDeepLinksBinding::FcmToDeepLinksBinding(DeepLinksCubit &deepLinks, FCMLayerCubit &push)
    : deepLinks_(deepLinks)
    , push_(push)
{
    // With deepLinks_ as context, Qt drops the connection when that object is destroyed.
    subscription_ = QObject::connect(
        &push_.lastFcmEvent(), &ReplayingValueBase::changed, &deepLinks_, [this] {
            forwardLastEvent();
        });
    forwardLastEvent();
}

FcmToDeepLinksBinding::~FcmToDeepLinksBinding()
{
    dispose();
}

void FcmToDeepLinksBinding::dispose()
{
    // Disconnecting twice is harmless, so the destructor may follow an explicit dispose().
    QObject::disconnect(subscription_);
}

void FcmToDeepLinksBinding::forwardLastEvent()
{
    const auto &event = push_.lastFcmEvent().value();
    if (!event || !event->openedApp)
        return;
    const QVariant link = event->data.value(QStringLiteral("deep_link"));
    // Only a text is a link; a number or a map under the key is not forwarded.
    if (link.typeId() != QMetaType::QString)
        return;
    deepLinks_.onNewLinkReceived(link.toString());
}

} // namespace mosalo
