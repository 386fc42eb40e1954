#pragma once

#include "desktop/widgets/desktop_popover_layout.h"
#include "widgets/navigator.h"
#include "widgets/route.h"

#include <QApplication>
#include <QPointer>

#include <optional>

namespace mosalo {

// The rectangle `view` occupies, in the coordinates of the navigator's overlay (its host).
// The view must be laid out and shown.
[[nodiscard]] QRect rectInOverlay(const QWidget *view, const Navigator *navigator);

// A pop-up route next to an anchor: a clear barrier (a click outside or Escape closes it with
// no result), the content placed by DesktopPopoverLayout, in the desktop roles. Given the route of
// the page it was opened from (`pageUnder`), it closes itself and everything above that page when
// the window changes size; without one it stays.
class DesktopPopoverRoute final : public Route {
    Q_OBJECT
public:
    struct PageUnder {
        QPointer<Route> route; // none: the navigator's first route
    };

    DesktopPopoverRoute(QWidget *content,
        DesktopPopoverLayout layout,
        std::optional<PageUnder> pageUnder = std::nullopt,
        QString barrierLabel = {});

    [[nodiscard]] const DesktopPopoverLayout &layout() const { return layout_; }
    void setLayout(DesktopPopoverLayout layout);
    [[nodiscard]] QRect contentGeometry(const QSize &overlay) const override;
    // True during the 100 ms in which the content fades in.
    [[nodiscard]] bool isFading() const;

protected:
    void hostResized(const QSize &previous, const QSize &current) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void fadeIn();

    DesktopPopoverLayout layout_;
    std::optional<PageUnder> pageUnder_;
};

// Opens `content` in a popover under `caller` on the root navigator and completes with the
// value the content closes its route with (RouteHandle<T>::of(content).close(value)), or none
// when the popover is dismissed. The keyboard focus then goes back to where it was, so that the
// page's keys work again at once.
template <class T>
QCoro::Task<std::optional<T>> showDesktopPopover(
    QWidget *caller, QWidget *content, bool alignLeft = false)
{
    Navigator *root = Navigator::rootOf(caller);
    DesktopPopoverLayout layout;
    layout.anchor = rectInOverlay(caller, root);
    layout.side = DesktopPopoverSide::under;
    layout.alignLeft = alignLeft;
    auto *route = new DesktopPopoverRoute(
        content, layout, DesktopPopoverRoute::PageUnder { Route::of(caller) });
    const QPointer<QWidget> focused = QApplication::focusWidget();
    std::optional<T> result = co_await root->push(RouteHandle<T>(route));
    if (focused && focused->isVisible())
        focused->setFocus(Qt::PopupFocusReason);
    co_return result;
}

} // namespace mosalo
