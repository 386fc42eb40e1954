#pragma once

#include "widgets/route.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace mosalo {

// What a pushed route was popped with, kept past the route's own deletion.
class RouteOutcome final : public QObject {
    Q_OBJECT
public:
    explicit RouteOutcome(Route *route);
    [[nodiscard]] bool isKnown() const { return known_; }
    [[nodiscard]] const std::any &result() const { return result_; }

Q_SIGNALS:
    void known();

private:
    bool known_ = false;
    std::any result_;
};

// The stack of in-window routes over one host widget: the first route is the host's own page,
// every later route an overlay (dialog, sheet, page sheet, popover) that covers the host. A
// push hands back the route's result when it is popped. Every route's name is reported as a
// screen view through the reporter the navigator was made with (the first route's when the
// navigator is made, each pushed route's when it is shown), and kept for routeNames().
// One navigator lives at the window's root and one per signed-in account's area.
class Navigator final : public QObject {
    Q_OBJECT
public:
    // Told the name of each route shown; the program hands the analytics screen view here.
    using ScreenViewReporter = std::function<void(const QString &routeName)>;

    Navigator(QWidget *host,
        QString firstRouteName,
        ScreenViewReporter reportScreenView = {},
        QObject *parent = nullptr);
    ~Navigator() override;

    // The navigator of the nearest host that holds `widget`, or none.
    [[nodiscard]] static Navigator *of(const QWidget *widget);
    // The outermost navigator above `widget`, or none.
    [[nodiscard]] static Navigator *rootOf(const QWidget *widget);

    [[nodiscard]] QWidget *host() const { return host_; }
    // The first route's name, then each overlay's name, bottom to top.
    [[nodiscard]] QStringList routeNames() const;
    [[nodiscard]] Route *topRoute() const;
    [[nodiscard]] int overlayCount() const { return static_cast<int>(routes_.size()); }
    [[nodiscard]] bool canPop() const { return !routes_.empty(); }

    // Shows the route over everything at once and completes with the result it is closed with,
    // or with none when it is closed without one (dismissed, or its window went). The task
    // may be dropped when nobody needs the result. An empty handle completes with none at once.
    template <class R>
    requires(!std::is_void_v<R>) QCoro::Task<std::optional<R>> push(RouteHandle<R> route)
    {
        Route *shown = route.route();
        if (!shown)
            co_return std::nullopt;
        auto closing = showUntilPopped(shown);
        const std::any result = co_await std::move(closing);
        if (const R *value = std::any_cast<R>(&result))
            co_return *value;
        co_return std::nullopt;
    }
    // Shows a route that gives no result; completes when it is closed.
    QCoro::Task<> push(RouteHandle<void> route);

    // Closes the top route without a result.
    void pop();
    // Closes `route` and every route above it, without a result; the others keep their place.
    void popRoute(Route *route);
    // Closes routes from the top until `keep` is the top (none: until only the first is left).
    void popUntil(const Route *keep);
    // Closes every route above the first.
    void popUntilFirst() { popUntil(nullptr); }

Q_SIGNALS:
    void routesChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class Route;
    // Shows the route and completes with what it was popped with, kept past its deletion.
    QCoro::Task<std::any> showUntilPopped(Route *route);
    void showRoute(Route *route);
    void popRouteWith(Route *route, std::any result);
    void removeTop(std::any result);
    static void focusFirstIn(Route *route);

    QPointer<QWidget> host_;
    QString firstRouteName_;
    ScreenViewReporter reportScreenView_;
    std::vector<QPointer<Route>> routes_;
    QSize lastHostSize_;
};

} // namespace mosalo
