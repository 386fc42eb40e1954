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
// push hands back the route's result when it is popped; route names are kept for analytics.
// One navigator lives at the window's root and one per signed-in account's area.
class Navigator final : public QObject {
    Q_OBJECT
public:
    Navigator(QWidget *host, QString firstRouteName, QObject *parent = nullptr);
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

    // Shows the route over everything and completes with its result, or with none when it is
    // closed without one (or with a result of another type).
    template <class T>
    QCoro::Task<std::optional<T>> push(Route *route)
    {
        // The route is deleted soon after it is popped, possibly before a queued resumption tied
        // to it would run; the outcome is therefore kept by an object this coroutine owns.
        auto outcome = std::make_unique<RouteOutcome>(route);
        show(route);
        if (!outcome->isKnown()) {
            auto known = qCoro(outcome.get(), &RouteOutcome::known);
            co_await std::move(known);
        }
        const std::any result = outcome->result();
        if (const T *value = std::any_cast<T>(&result))
            co_return *value;
        co_return std::nullopt;
    }

    // Shows a route whose result nobody awaits.
    void show(Route *route);

    // Closes the top route with a result.
    void pop(std::any result = {});
    // Closes `route` and every route above it; the others keep their place.
    void popRoute(Route *route, std::any result = {});
    // Closes routes from the top until `keep` is the top (none: until only the first is left).
    void popUntil(const Route *keep);
    // Closes every route above the first.
    void popUntilFirst() { popUntil(nullptr); }

Q_SIGNALS:
    void routesChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void removeTop(std::any result);
    static void focusFirstIn(Route *route);

    QPointer<QWidget> host_;
    QString firstRouteName_;
    std::vector<QPointer<Route>> routes_;
    QSize lastHostSize_;
};

} // namespace mosalo
