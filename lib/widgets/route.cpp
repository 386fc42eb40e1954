/*
 * Implements overlays that hold one content widget, place it by a rule of their own and close
 * through their navigator. Clicks beside the content and Escape go through virtual hooks to
 * dismiss(), then closeWith(), which hands the result to the navigator. The navigator is a friend,
 * with attach() and markPopped() there to record its side of the exchange. Subclasses override
 * contentGeometry(), which relayout() applies at every resize.
 */
#include "widgets/route.h"

#include "utils/logger.h"
#include "widgets/navigator.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace mosalo {

Route::Route(QWidget *content, Options options)
    : content_(content)
    , options_(std::move(options))
{
    setObjectName(QStringLiteral("route"));
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
    // As parent, the route takes the content along when it is deleted.
    content_->setParent(this);
}

Route::~Route() = default;

Navigator *Route::navigator() const
{
    return navigator_.data();
}

QRect Route::contentGeometry(const QSize &overlay) const
{
    // Bounding the hint by the overlay keeps the offsets from going negative; 400 by 300 in 1000
    // by 700 lands at (300, 200).
    const QSize hint = content_->sizeHint().boundedTo(overlay);
    return { QPoint((overlay.width() - hint.width()) / 2, (overlay.height() - hint.height()) / 2),
        hint };
}

void Route::dismiss()
{
    closeWith({});
}

void Route::closeWith(std::any result)
{
    // Does nothing before attach(), after the pop or once the navigator is gone, so closing twice
    // is harmless.
    if (navigator_ && !popped_)
        navigator_->popRouteWith(this, std::move(result));
}

bool Route::adoptResultType(std::type_index type)
{
    // The first type asked for stays: after int, another int returns true and a QString returns
    // false.
    if (!resultType_)
        resultType_ = type;
    return *resultType_ == type;
}

namespace detail {
void reportRouteResultTypeMismatch(const Route *route, std::type_index wanted)
{
    logger().e(
        QStringLiteral("A route was asked for a result of another type than it closes "
                       "with: %1 (%2 asked for, %3 fixed)")
            .arg(route->name(),
                QString::fromLatin1(wanted.name()),
                QString::fromLatin1(route->resultType() ? route->resultType()->name() : "none")));
}
} // namespace detail

Route *Route::of(const QWidget *widget)
{
    // The search starts at the widget itself and stops at the nearest route, so a route passed in
    // returns itself.
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *route = qobject_cast<Route *>(const_cast<QWidget *>(w)))
            return route;
    }
    return nullptr;
}

void Route::outsideClicked()
{
    if (options_.barrierDismissible)
        dismiss();
}

void Route::escapePressed()
{
    if (options_.escapeDismisses)
        dismiss();
}

void Route::hostResized(const QSize &, const QSize &) { }

void Route::leave()
{
    hide();
    // Deferred, so a key or mouse handler still running on this route can return before the object
    // goes.
    deleteLater();
}

void Route::relayout()
{
    content_->setGeometry(contentGeometry(size()));
}

void Route::attach(Navigator *navigator)
{
    navigator_ = navigator;
}

void Route::markPopped(std::any result)
{
    // Set before the signal, so a slot that tries to close the route again is ignored by
    // closeWith().
    popped_ = true;
    Q_EMIT popped(std::move(result));
}

void Route::paintEvent(QPaintEvent *)
{
    if (!options_.barrierColor.isValid() || options_.barrierColor.alpha() == 0)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), options_.barrierColor);
}

void Route::mousePressEvent(QMouseEvent *event)
{
    // Accepted even inside the content, so a press the content ignored does not travel on to the
    // widgets beneath the route.
    event->accept();
    if (!content_->geometry().contains(event->position().toPoint()))
        outsideClicked();
}

void Route::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        escapePressed();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Route::resizeEvent(QResizeEvent *)
{
    relayout();
}

CenteredRoute::CenteredRoute(
    QWidget *content, Options options, QSize maxSize, int margin, bool fixedSize)
    : Route(content, std::move(options))
    , maxSize_(maxSize)
    , margin_(margin)
    , fixedSize_(fixedSize)
{
}

QRect CenteredRoute::contentGeometry(const QSize &overlay) const
{
    QSize size = fixedSize_ ? maxSize_ : content()->sizeHint().expandedTo(content()->minimumSize());
    if (!fixedSize_) {
        if (maxSize_.isValid())
            size = size.boundedTo(maxSize_);
        const QSize room(
            qMax(0, overlay.width() - 2 * margin_), qMax(0, overlay.height() - 2 * margin_));
        // In an overlay of 800 by 600 with a margin of 32 the room is 736 by 536. A hint of 900 by
        // 400 becomes 736 by 400; if the content needs a height of 450 at that width, it gets 450
        // and stands at (32, 75). The height is asked for last because it depends on the final
        // width.
        size = size.boundedTo(room);
        if (content()->hasHeightForWidth())
            size.setHeight(
                qMin(room.height(), qMax(size.height(), content()->heightForWidth(size.width()))));
    }
    return { QPoint((overlay.width() - size.width()) / 2, (overlay.height() - size.height()) / 2),
        size };
}

namespace {

Route::Options fullWindowOptions(QString name)
{
    Route::Options options;
    options.name = std::move(name);
    // The content fills the overlay, so there is no barrier area to click; the colour stays
    // invalid and paintEvent() draws nothing.
    options.barrierDismissible = false;
    options.escapeDismisses = true;
    return options;
}

} // namespace

FullWindowRoute::FullWindowRoute(QWidget *content, QString name)
    : Route(content, fullWindowOptions(std::move(name)))
{
}

QRect FullWindowRoute::contentGeometry(const QSize &overlay) const
{
    // The content's size hint plays no part here.
    return { QPoint(0, 0), overlay };
}

} // namespace mosalo
