#pragma once

#include "widgets/route.h"

class QVariantAnimation;

namespace mosalo {

// A full-size page route that slides its page in from one full height below its place, and
// out the same way when popped, linearly, in the default route duration.
class SlideBottomRoute final : public Route {
    Q_OBJECT
public:
    static constexpr int kDurationMs = 300;

    SlideBottomRoute(QWidget *page, const QString &routeName);

    [[nodiscard]] QRect contentGeometry(const QSize &overlay) const override;
    [[nodiscard]] bool isAnimating() const;

protected:
    void leave() override;

private:
    QVariantAnimation *slide_ = nullptr;
};

} // namespace mosalo
