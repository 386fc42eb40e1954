/*
 * Clips a child view to a rounded shape, paints a background behind it and a border over it, and
 * draws layered shadows for other painters. A look is either given directly or computed from the
 * theme by a stored function, which runs again on theme, parent and role changes. Either way it
 * ends in setLook(), which renews the mask and the painting. Background, mask and border come from
 * the same path builder, so their corners agree.
 */
#include "widgets/rounded_frame.h"

#include "styles/app_theme.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QVBoxLayout>

namespace mosalo {

namespace {

QPainterPath roundedPath(const QRectF &box, qreal radius, bool topOnly)
{
    QPainterPath path;
    if (!topOnly) {
        path.addRoundedRect(box, radius, radius);
        return path;
    }
    // Runs clockwise from the bottom left. Qt counts angles counter-clockwise, so the sweeps of
    // -90 turn from left to top and from top to right.
    path.moveTo(box.left(), box.bottom());
    path.lineTo(box.left(), box.top() + radius);
    path.arcTo(QRectF(box.left(), box.top(), 2 * radius, 2 * radius), 180, -90);
    path.lineTo(box.right() - radius, box.top());
    path.arcTo(QRectF(box.right() - 2 * radius, box.top(), 2 * radius, 2 * radius), 90, -90);
    path.lineTo(box.right(), box.bottom());
    path.closeSubpath();
    return path;
}

} // namespace

// Paints the antialiased border above the child, hiding the mask's stepped corners.
class RoundedFrame::Edge final : public QWidget {
public:
    explicit Edge(RoundedFrame *frame)
        : QWidget(frame)
        , frame_(frame)
    {
        // The edge covers the whole frame, so without this it would take the clicks meant for the
        // child.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Look &look = frame_->look();
        if (!look.border.isValid())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(look.border, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(roundedPath(
            QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), look.radius, look.topCornersOnly));
    }

private:
    RoundedFrame *frame_ = nullptr;
};

RoundedFrame::RoundedFrame(QWidget *child, Look look, QWidget *parent)
    : QWidget(parent)
    , child_(child)
    , look_(std::move(look))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child_);
    // Created after the child and raised, since later siblings lie on top; it stays out of the
    // layout, so resizeEvent() must size it.
    edge_ = new Edge(this);
    edge_->raise();
}

RoundedFrame::RoundedFrame(QWidget *child, LookOf lookOf, QWidget *parent)
    : RoundedFrame(child, Look {}, parent)
{
    lookOf_ = std::move(lookOf);
    // Comes after the delegated constructor because setLook() uses child_ and edge_, which must
    // exist by then.
    followTheme();
}

void RoundedFrame::followTheme()
{
    // A frame built with a fixed look has no function here and keeps that look through theme
    // changes.
    if (lookOf_)
        setLook(lookOf_(AppTheme::of(this).rolesFor(this)));
}

void RoundedFrame::changeEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::StyleChange:
    case QEvent::PaletteChange:
    case QEvent::ParentChange:
        followTheme();
        break;
    default:
        break;
    }
    QWidget::changeEvent(event);
}

bool RoundedFrame::event(QEvent *event)
{
    // Marked for other roles after it was built, or shown for the first time: a window that
    // was never shown hears of no theme change before then.
    if ((event->type() == QEvent::DynamicPropertyChange
            && static_cast<QDynamicPropertyChangeEvent *>(event)->propertyName()
                == kThemeRolesProperty)
        || event->type() == QEvent::Polish)
        followTheme();
    return QWidget::event(event);
}

void RoundedFrame::setLook(Look look)
{
    // Several events may ask for the same look in a row; an equal one leaves the mask alone.
    if (look_ == look)
        return;
    look_ = std::move(look);
    updateMask();
    update();
    edge_->update();
}

QPainterPath RoundedFrame::shape() const
{
    return roundedPath(QRectF(rect()), look_.radius, look_.topCornersOnly);
}

void RoundedFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(look_.background);
    painter.drawPath(shape());
}

void RoundedFrame::resizeEvent(QResizeEvent *)
{
    edge_->setGeometry(rect());
    edge_->raise();
    updateMask();
}

void RoundedFrame::updateMask()
{
    // The path is in the frame's coordinates and fits the child because the layout has no margins,
    // which puts both origins at the same point. The mask must be renewed whenever the size or the
    // look changes.
    child_->setMask(QRegion(shape().toFillPolygon().toPolygon()));
}

void paintSoftShadow(QPainter &painter,
    const QRectF &box,
    qreal radius,
    const QColor &color,
    qreal offsetY,
    qreal blur)
{
    // Layers from the widest and faintest to the card's own outline approximate a Gaussian blur.
    constexpr int kLayers = 10;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF shifted = box.translated(0, offsetY);
    for (int i = kLayers; i >= 1; --i) {
        // With a blur of 20 and a colour alpha of 0.25, the first layer spreads 10 at alpha 0.004
        // and the last spreads 1 at 0.04. The layers overlap, so the shadow grows denser towards
        // the box.
        const qreal spread = blur / 2.0 * i / kLayers;
        QColor layer = color;
        layer.setAlphaF(color.alphaF() / kLayers * 1.6f * (1.0f - float(i - 1) / kLayers));
        painter.setBrush(layer);
        painter.drawRoundedRect(
            shifted.adjusted(-spread, -spread, spread, spread), radius + spread, radius + spread);
    }
    painter.restore();
}

} // namespace mosalo
