#pragma once

#include <QMetaObject>

namespace mosalo {
class DeepLinksCubit;
class FCMLayerCubit;

// Turns a push message the user opened the program from into an incoming link, when the
// message carries one as text under "deep_link". It follows the last message from the moment
// it is made (the current one included) until dispose().
class FcmToDeepLinksBinding final {
public:
    FcmToDeepLinksBinding(DeepLinksCubit &deepLinks, FCMLayerCubit &push);
    ~FcmToDeepLinksBinding();
    FcmToDeepLinksBinding(const FcmToDeepLinksBinding &) = delete;
    FcmToDeepLinksBinding &operator=(const FcmToDeepLinksBinding &) = delete;

    void dispose();

private:
    void forwardLastEvent();

    DeepLinksCubit &deepLinks_;
    FCMLayerCubit &push_;
    QMetaObject::Connection subscription_;
};

} // namespace mosalo
