/*
 * Shows content beside or under an anchor, with a fade-in and a soft shadow, and closes it when
 * the window changes size under it. The route supplies the content's wanted size and
 * DesktopPopoverLayout turns that into a rectangle. The opacity effect on the content doubles as
 * the fading state: while it is there no shadow is painted, and removing it asks for the repaint
 * that adds the shadow.
 */
#include "desktop/widgets/desktop_popover.h"

#include "styles/app_theme.h"
#include "widgets/rounded_frame.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPropertyAnimation>
#include <QTimer>

namespace mosalo {

namespace {
constexpr int kCardRadius = 8;
constexpr qreal kShadowOffset = 12;
constexpr qreal kShadowBlur = 32;
constexpr int kFadeMs = 100;

// Sets no barrier colour. The label does not travel in the options; the route's constructor uses
// it as its accessible name.
Route::Options popoverOptions(QString barrierLabel)
{
    Route::Options options;
    options.name = QStringLiteral("Popover");
    options.barrierDismissible = true;
    options.escapeDismisses = true;
    Q_UNUSED(barrierLabel);
    return options;
}
} // namespace

QRect rectInOverlay(const QWidget *view, const Navigator *navigator)
{
    const QWidget *host = navigator->host();
    // Going through global coordinates works however deeply the view is nested: a view at global
    // (500, 300) over a host at (100, 50) gives (400, 250).
    const QPoint topLeft = host->mapFromGlobal(view->mapToGlobal(QPoint(0, 0)));
    return { topLeft, view->size() };
}

DesktopPopoverRoute::DesktopPopoverRoute(QWidget *content,
    DesktopPopoverLayout layout,
    std::optional<PageUnder> pageUnder,
    QString barrierLabel)
    : Route(content, popoverOptions(barrierLabel))
    , layout_(layout)
    , pageUnder_(std::move(pageUnder))
{
    setObjectName(QStringLiteral("desktopPopover"));
    if (!barrierLabel.isEmpty())
        setAccessibleName(barrierLabel);
    fadeIn();
}

void DesktopPopoverRoute::fadeIn()
{
    // The effect renders the content through a pixmap, so it only stays for the fade.
    auto *effect = new QGraphicsOpacityEffect(content());
    effect->setOpacity(0.0);
    // The content takes ownership of the effect and loses any it had before. Setting null at the
    // end of the fade deletes it.
    content()->setGraphicsEffect(effect);
    auto *fade = new QPropertyAnimation(effect, "opacity", this);
    fade->setDuration(kFadeMs);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    connect(fade, &QPropertyAnimation::finished, this, [this] {
        content()->setGraphicsEffect(nullptr);
        update(); // the shadow, now that the card is opaque
    });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

bool DesktopPopoverRoute::isFading() const
{
    // Any other graphics effect on the content would count as fading too and keep the shadow away.
    return content()->graphicsEffect() != nullptr;
}

void DesktopPopoverRoute::setLayout(DesktopPopoverLayout layout)
{
    if (layout_ == layout)
        return;
    layout_ = layout;
    relayout();
    // The shadow is painted by the route around the content, so it has to be redrawn once
    // relayout() has moved that.
    update();
}

QRect DesktopPopoverRoute::contentGeometry(const QSize &overlay) const
{
    QSize wanted = content()
                       ->sizeHint()
                       .expandedTo(content()->minimumSize())
                       .boundedTo(content()->maximumSize());
    const QSize max = layout_.maxSize(overlay);
    // The height is asked for the width the content will really get: if it wants 500 but has room
    // for 300, wrapped text needs the taller height that goes with 300.
    if (content()->hasHeightForWidth())
        wanted.setHeight(content()->heightForWidth(qMin(wanted.width(), max.width())));
    return layout_.geometry(overlay, wanted);
}

void DesktopPopoverRoute::hostResized(const QSize &previous, const QSize &current)
{
    if (!pageUnder_ || previous == current)
        return;
    // After the current event: the resize is still being delivered to the routes.
    QPointer<Route> keep = pageUnder_->route;
    const bool keepsFirst = keep.isNull();
    QPointer<Navigator> navigator = this->navigator();
    // Popping may destroy this route, so the lambda captures guarded pointers and not `this`. As
    // the timer's context, the navigator cancels the call if it is destroyed first. A page that
    // was never named, or is gone by then, means going back to the first route.
    QTimer::singleShot(0, navigator, [navigator, keep, keepsFirst] {
        if (!navigator)
            return;
        if (keepsFirst || !keep)
            navigator->popUntilFirst();
        else
            navigator->popUntil(keep);
    });
}

void DesktopPopoverRoute::paintEvent(QPaintEvent *)
{
    if (isFading())
        return; // the shadow would stand out while the card is still transparent
    QPainter painter(this);
    paintSoftShadow(painter,
        QRectF(content()->geometry()),
        kCardRadius,
        AppTheme::of(this).rolesFor(this).shadow,
        kShadowOffset,
        kShadowBlur);
}

} // namespace mosalo
