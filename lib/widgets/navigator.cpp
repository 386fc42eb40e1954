#include "widgets/navigator.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QVariant>

#include <algorithm>

namespace mosalo {

RouteOutcome::RouteOutcome(Route *route)
{
    // Direct: the result is taken while the route still exists, whatever happens to it next.
    connect(route, &Route::popped, this, [this](const std::any &result) {
        if (known_)
            return;
        known_ = true;
        result_ = result;
        Q_EMIT known();
    });
    // A route deleted without being popped (its window went) ends the wait without a result.
    connect(route, &QObject::destroyed, this, [this] {
        if (known_)
            return;
        known_ = true;
        Q_EMIT known();
    });
}

namespace {
// The host widget carries its navigator under this property, so that views find theirs.
constexpr char kNavigatorProperty[] = "mosaloNavigator";
// A shown route carries the view that had the keyboard focus before it, to give it back.
constexpr char kFocusBeforeProperty[] = "mosaloFocusBefore";

// Gives the keyboard back to `before`, the view that had it when a route was shown, or, when the
// route's outcome hid that view (a new kit turns the library into the workspace), to its nearest
// shown ancestor below `host` that takes the focus: the page, whose keys then work at once.
void giveFocusBack(QWidget *before, const QWidget *host)
{
    for (QWidget *widget = before; widget && widget != host; widget = widget->parentWidget()) {
        if (widget->isVisible() && widget->isEnabled() && widget->focusPolicy() != Qt::NoFocus) {
            widget->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

Navigator *navigatorOfHost(const QWidget *widget)
{
    return qobject_cast<Navigator *>(widget->property(kNavigatorProperty).value<QObject *>());
}
} // namespace

void Navigator::focusFirstIn(Route *route)
{
    QWidget *content = route->content();
    for (QWidget *w = content->nextInFocusChain(); w && w != content && content->isAncestorOf(w);
         w = w->nextInFocusChain()) {
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(route)) {
            w->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    route->setFocus(Qt::OtherFocusReason);
}

Navigator::Navigator(
    QWidget *host, QString firstRouteName, ScreenViewReporter reportScreenView, QObject *parent)
    : QObject(parent)
    , host_(host)
    , firstRouteName_(std::move(firstRouteName))
    , reportScreenView_(std::move(reportScreenView))
{
    host_->setProperty(kNavigatorProperty, QVariant::fromValue<QObject *>(this));
    host_->installEventFilter(this);
    lastHostSize_ = host_->size();
    if (reportScreenView_)
        reportScreenView_(firstRouteName_);
}

Navigator::~Navigator()
{
    if (host_) {
        host_->removeEventFilter(this);
        host_->setProperty(kNavigatorProperty, QVariant());
    }
}

Navigator *Navigator::of(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (Navigator *navigator = navigatorOfHost(w))
            return navigator;
    }
    return nullptr;
}

Navigator *Navigator::rootOf(const QWidget *widget)
{
    Navigator *outermost = nullptr;
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (Navigator *navigator = navigatorOfHost(w))
            outermost = navigator;
    }
    return outermost;
}

QStringList Navigator::routeNames() const
{
    QStringList names { firstRouteName_ };
    for (const auto &route : routes_) {
        if (route)
            names << route->name();
    }
    return names;
}

Route *Navigator::topRoute() const
{
    return routes_.empty() ? nullptr : routes_.back().data();
}

QCoro::Task<std::any> Navigator::showUntilPopped(Route *route)
{
    // The route is deleted soon after it is popped, possibly before a queued resumption tied
    // to it would run; the outcome is therefore kept by an object this coroutine owns.
    auto outcome = std::make_unique<RouteOutcome>(route);
    showRoute(route);
    if (!outcome->isKnown()) {
        auto known = qCoro(outcome.get(), &RouteOutcome::known);
        co_await std::move(known);
    }
    std::any result = outcome->result();
    co_return result;
}

QCoro::Task<> Navigator::push(RouteHandle<void> route)
{
    Route *shown = route.route();
    if (!shown)
        co_return;
    auto closing = showUntilPopped(shown);
    co_await std::move(closing);
}

void Navigator::showRoute(Route *route)
{
    route->attach(this);
    // A route made inside the host stays where it is: moving it would make every widget of its
    // content take its style again.
    if (route->parentWidget() != host_)
        route->setParent(host_);
    route->setGeometry(host_->rect());
    route->setProperty(
        kFocusBeforeProperty, QVariant::fromValue(QPointer<QWidget>(QApplication::focusWidget())));
    routes_.emplace_back(route);
    route->show();
    route->raise();
    // The route takes the keyboard, so that Escape and shortcuts reach it and not the page
    // under it: a view of the content that already took the focus keeps it, else the first
    // view that takes focus by Tab, else the route itself.
    const QWidget *focused = QApplication::focusWidget();
    if (!focused || !route->isAncestorOf(focused))
        focusFirstIn(route);
    if (reportScreenView_)
        reportScreenView_(route->name());
    Q_EMIT routesChanged();
}

void Navigator::pop()
{
    if (!routes_.empty())
        removeTop({});
}

void Navigator::popRoute(Route *route)
{
    popRouteWith(route, {});
}

void Navigator::popRouteWith(Route *route, std::any result)
{
    if (std::none_of(
            routes_.begin(), routes_.end(), [route](const auto &r) { return r.data() == route; }))
        return;
    while (!routes_.empty() && routes_.back().data() != route)
        removeTop({});
    // A caller resumed by one of those pops may already have closed `route` itself.
    if (!routes_.empty() && routes_.back().data() == route)
        removeTop(std::move(result));
}

void Navigator::popUntil(const Route *keep)
{
    if (keep && std::none_of(routes_.begin(), routes_.end(), [keep](const auto &r) {
            return r.data() == keep;
        }))
        keep = nullptr;
    while (!routes_.empty() && routes_.back().data() != keep)
        removeTop({});
}

void Navigator::removeTop(std::any result)
{
    QPointer<Route> route = routes_.back();
    routes_.pop_back();
    const QPointer<QWidget> before
        = route ? route->property(kFocusBeforeProperty).value<QPointer<QWidget>>() : nullptr;
    // Whoever took the focus elsewhere while the route closed keeps it.
    const QWidget *focused = QApplication::focusWidget();
    const bool focusLeavesWithRoute
        = !focused || (route && (focused == route || route->isAncestorOf(focused)));
    if (route) {
        route->setAttribute(Qt::WA_TransparentForMouseEvents);
        route->clearFocus();
        route->markPopped(std::move(result));
        if (route)
            route->leave();
    }
    if (!routes_.empty() && routes_.back())
        routes_.back()->setFocus(Qt::OtherFocusReason);
    else if (focusLeavesWithRoute)
        giveFocusBack(before, host_);
    Q_EMIT routesChanged();
}

bool Navigator::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == host_ && event->type() == QEvent::Resize) {
        const QSize previous = lastHostSize_;
        const QSize current = host_->size();
        lastHostSize_ = current;
        // A copy: a route may close itself (and those above it) when the window changes size.
        const auto routes = routes_;
        for (const auto &route : routes) {
            if (route && !route->isPopped())
                route->setGeometry(host_->rect());
        }
        for (const auto &route : routes) {
            if (route && !route->isPopped())
                route->hostResized(previous, current);
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace mosalo
