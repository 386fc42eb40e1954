#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <any>
#include <optional>
#include <type_traits>
#include <typeindex>

namespace mosalo {

class Navigator;
template <class R>
class RouteHandle;

// One in-window overlay: it covers the whole navigator's host, paints its barrier (dimmed or
// clear) and places its content by its own rule. A click on the barrier, outside the content,
// is offered to outsideClicked(); Escape to escapePressed(). The navigator owns the route from
// push to pop and deletes it after the pop. A route is pushed and closed with a result through
// a RouteHandle<R>, which fixes the type of its result for good.
class Route : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString name;
        // Invalid: a clear barrier, which still catches clicks outside the content.
        QColor barrierColor;
        bool barrierDismissible = true;
        bool escapeDismisses = true;
    };

    Route(QWidget *content, Options options);
    ~Route() override;

    [[nodiscard]] const QString &name() const { return options_.name; }
    [[nodiscard]] QWidget *content() const { return content_; }
    [[nodiscard]] QColor barrierColor() const { return options_.barrierColor; }
    [[nodiscard]] Navigator *navigator() const;
    [[nodiscard]] bool isPopped() const { return popped_; }

    // Where the content stands inside an overlay of `overlay` size, in overlay coordinates.
    [[nodiscard]] virtual QRect contentGeometry(const QSize &overlay) const;

    // Closes this route (and the routes above it) without a result.
    void dismiss();
    // A route closes through its navigator (dismiss(), or RouteHandle<R>::close with a result);
    // QWidget::close would only hide it and leave it on the navigator's stack.
    bool close() = delete;

    // The route whose content holds `widget`, or none when it lies on the first route.
    [[nodiscard]] static Route *of(const QWidget *widget);

    // The type of the result this route closes with, fixed by the first RouteHandle made for it.
    [[nodiscard]] std::optional<std::type_index> resultType() const { return resultType_; }

Q_SIGNALS:
    // Emitted once, when the navigator has taken the route off; carries its result.
    void popped(std::any result);

protected:
    // A click on the barrier; by default it closes the route without a result when the
    // barrier is dismissible.
    virtual void outsideClicked();
    virtual void escapePressed();
    // Called by the navigator when the host's size changed (after the relayout).
    virtual void hostResized(const QSize &previous, const QSize &current);
    // Takes the route off the screen after its pop; the default hides it at once. The route
    // must not take input any more and must call deleteLater() when done.
    virtual void leave();

    void relayout();
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class Navigator;
    template <class R>
    friend class RouteHandle;
    void attach(Navigator *navigator);
    void markPopped(std::any result);
    // Gives the route its result type; false when it already has another one.
    bool adoptResultType(std::type_index type);
    void closeWith(std::any result);

    QWidget *content_ = nullptr;
    Options options_;
    QPointer<Navigator> navigator_;
    bool popped_ = false;
    std::optional<std::type_index> resultType_;
};

namespace detail {
// Logs a handle asked for a route whose result has another type.
void reportRouteResultTypeMismatch(const Route *route, std::type_index wanted);
} // namespace detail

// A route together with the type R of its result (void: a route that gives none). Pushing it
// on a navigator completes with std::optional<R> (a plain task for void), and closing it takes
// an R, so a result of the wrong type does not compile. A handle does not own its route; it
// goes empty when the route is deleted.
template <class R = void>
class RouteHandle final {
public:
    using Result = R;

    RouteHandle() = default;
    // Fixes the route's result type to R. A route that already has another result type is a
    // programming fault: it is logged and the handle stays empty.
    explicit RouteHandle(Route *route)
    {
        if (!route)
            return;
        if (route->adoptResultType(typeid(R)))
            route_ = route;
        else
            detail::reportRouteResultTypeMismatch(route, typeid(R));
    }

    // The handle of the route whose content holds `widget`: empty when the widget lies on the
    // first route or its route closes with another type.
    [[nodiscard]] static RouteHandle of(const QWidget *widget)
    {
        return RouteHandle(Route::of(widget));
    }

    [[nodiscard]] Route *route() const { return route_.data(); }
    [[nodiscard]] Route *operator->() const { return route_.data(); }
    [[nodiscard]] explicit operator bool() const { return !route_.isNull(); }

    // Closes the route (and those above it) with `result`.
    template <class V = R>
    requires(!std::is_void_v<V>) void close(std::type_identity_t<V> result) const
    {
        if (route_)
            route_->closeWith(std::any(std::move(result)));
    }
    // Closes a route that gives no result.
    template <class V = R>
    requires std::is_void_v<V>
    void close() const { dismiss(); }
    // Closes the route without a result.
    void dismiss() const
    {
        if (route_)
            route_->dismiss();
    }

private:
    QPointer<Route> route_;
};

// A route whose content is centred; its size is the content's size hint, at most `maxSize`
// (when valid) and at most the overlay less `margin` on every side. A fixed size is kept
// exactly (page sheets).
class CenteredRoute : public Route {
    Q_OBJECT
public:
    CenteredRoute(QWidget *content,
        Options options,
        QSize maxSize = {},
        int margin = 32,
        bool fixedSize = false);
    [[nodiscard]] QRect contentGeometry(const QSize &overlay) const override;

private:
    QSize maxSize_;
    int margin_ = 32;
    bool fixedSize_ = false;
};

// A route whose content covers the whole overlay, over a clear barrier: a click outside cannot
// happen and Escape (the back gesture) closes it.
class FullWindowRoute : public Route {
    Q_OBJECT
public:
    FullWindowRoute(QWidget *content, QString name);
    [[nodiscard]] QRect contentGeometry(const QSize &overlay) const override;
};

} // namespace mosalo
