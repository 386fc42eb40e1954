/*
 * Derives the page's place from the current value of one animation, 0 being a full height below
 * and 1 in place; leaving runs the same animation back and then deletes the route.
 */
#include "widgets/slide_bottom_route.h"

#include <QVariantAnimation>

namespace mosalo {

namespace {
Route::Options pageOptions(const QString &routeName)
{
    Route::Options options;
    options.name = routeName;
    options.barrierDismissible = false; // the page covers everything; nothing lies outside
    options.escapeDismisses = false;
    return options;
}
} // namespace

SlideBottomRoute::SlideBottomRoute(QWidget *page, const QString &routeName)
    : Route(page, pageOptions(routeName))
    , slide_(new QVariantAnimation(this))
{
    slide_->setDuration(kDurationMs);
    slide_->setEasingCurve(QEasingCurve::Linear);
    slide_->setStartValue(0.0);
    slide_->setEndValue(1.0);
    connect(slide_, &QVariantAnimation::valueChanged, this, [this] { relayout(); });
    slide_->start();
}

QRect SlideBottomRoute::contentGeometry(const QSize &overlay) const
{
    const double shown = slide_->currentValue().toDouble();
    // At 0.25 of a height of 800 the page sits 600 down; at 1.0 it is in place.
    const int offset = qRound((1.0 - shown) * overlay.height());
    return { QPoint(0, offset), overlay };
}

bool SlideBottomRoute::isAnimating() const
{
    return slide_->state() == QAbstractAnimation::Running;
}

void SlideBottomRoute::leave()
{
    const double from = slide_->currentValue().toDouble();
    slide_->stop();
    slide_->setStartValue(from);
    slide_->setEndValue(0.0);
    // A route left partway in goes out at the speed it came: from 0.4 it takes 120 ms.
    slide_->setDuration(qRound(kDurationMs * from));
    // Connected only here, so the end of the entry does not delete the route, and before start(),
    // since a run of zero length can finish inside it.
    connect(slide_, &QVariantAnimation::finished, this, &QObject::deleteLater);
    slide_->start();
}

} // namespace mosalo
