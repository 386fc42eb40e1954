/*
 * Shows the controller's photo under a crop frame and lets the mouse move or resize that frame.
 * follow() takes the picture and rotation from the controller, while drags change frame_ first and
 * then hand its crop back through setCrop(). The turned copy of the photo is cached and remade
 * when the picture's cache key or the rotation changes.
 */
#include "pages/legend_scan/views/legend_crop_editor.h"

#include "pages/legend_scan/legend_picture.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QTransform>

namespace mosalo {

namespace {

constexpr QRgb kPanel = 0xFF121214;
constexpr double kHandleLength = 22;
constexpr double kHandleThickness = 3;
constexpr int kInset = 16;

} // namespace

LegendCropEditor::LegendCropEditor(LegendCropController *controller, QWidget *parent)
    : QWidget(parent)
    , controller_(controller)
{
    setObjectName(QStringLiteral("legendCropEditor"));
    // Qt no longer clears the background with this set, so paintEvent() has to fill the whole
    // widget before it may return early.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    connect(controller, &LegendCropController::editorChanged, this, &LegendCropEditor::follow);
    follow();
}

QRectF LegendCropEditor::area() const
{
    return QRectF(rect()).adjusted(kInset, kInset, -kInset, -kInset);
}

void LegendCropEditor::follow()
{
    if (!controller_ || !controller_->hasPicture()) {
        frame_ = KitCheckCropFrame();
        update();
        return;
    }
    const QImage &picture = controller_->picture();
    // Full turns fall away: 360 becomes 0 and 450 becomes 90.
    const int rotation = controller_->rotation() % 360;
    if (picture.cacheKey() != pictureKey_ || rotation != turnedFor_) {
        // The key and rotation are stored before setCrop() below. Should that call signal
        // editorChanged, the nested follow() finds nothing new and does not start the frame again.
        pictureKey_ = picture.cacheKey();
        turnedFor_ = rotation;
        turned_ = rotation == 0 ? picture : picture.transformed(QTransform().rotate(rotation));
        frame_ = KitCheckCropFrame(turned_.size(), std::nullopt, area());
        if (controller_->crop() != frame_.crop())
            controller_->setCrop(frame_.crop());
    }
    update();
}

void LegendCropEditor::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(kPanel));
    if (frame_.isEmpty())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawImage(frame_.pictureInView(), turned_);
    // The shade outside the frame is denser during a drag, with alpha 150 instead of 110, which is
    // why press and release call update().
    paintKitCheckCropFrame(painter,
        frame_.pictureInView(),
        frame_.frameInView(),
        KitCheckCropFrameLook { QColor(0, 0, 0, pressed_ ? 150 : 110),
            QPen(QColor(255, 255, 255, 200), 1.5),
            kHandleLength,
            kHandleThickness });
}

void LegendCropEditor::resizeEvent(QResizeEvent *)
{
    frame_.setArea(area());
}

void LegendCropEditor::mousePressEvent(QMouseEvent *event)
{
    // No drag starts while the controller is cutting. Presses not used here go to the base class,
    // which lets the parent widget have them.
    if (event->button() != Qt::LeftButton || frame_.isEmpty() || !controller_
        || controller_->isCutting()) {
        QWidget::mousePressEvent(event);
        return;
    }
    handle_ = frame_.handleAt(event->position());
    last_ = event->position();
    pressed_ = true;
    update();
}

void LegendCropEditor::mouseMoveEvent(QMouseEvent *event)
{
    if (!pressed_)
        return;
    const QPointF pos = event->position();
    // Moving needs the step since the last event, while a corner takes the pointer's own position.
    // From (100, 80) to (105, 78) the frame moves by (5, -2).
    if (handle_ == KitCheckCropFrame::Handle::inside)
        frame_.moveFrame(pos - last_);
    else if (handle_ != KitCheckCropFrame::Handle::none)
        frame_.dragCorner(handle_, pos);
    last_ = pos;
    if (controller_)
        controller_->setCrop(frame_.crop());
    update();
}

void LegendCropEditor::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    pressed_ = false;
    handle_ = KitCheckCropFrame::Handle::none;
    update();
}

} // namespace mosalo
