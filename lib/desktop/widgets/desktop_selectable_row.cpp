/*
 * Tracks selection, hover and press for a clickable row and reports a completed click or key press
 * through tap(). The pointer handlers and setSelected ask for a repaint, and paintShade turns the
 * current states into fills when it is called during painting. The selection is kept twice:
 * selected_ changes at once, while selectedness_ follows it through the animation.
 */
#include "desktop/widgets/desktop_selectable_row.h"

#include "styles/app_theme.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace mosalo {

namespace {
constexpr int kRowFadeMs = 200;
} // namespace

// A row created as selected starts at full selectedness, without a fade.
DesktopSelectableRow::DesktopSelectableRow(LocalizedText label, bool selected, QWidget *parent)
    : QWidget(parent)
    , labelText_(std::move(label))
    , fade_(new QVariantAnimation(this))
    , selected_(selected)
    , selectedness_(selected ? 1.0 : 0.0)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    fade_->setDuration(kRowFadeMs);
    connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        selectedness_ = value.toReal();
        update();
    });
    retranslate();
}

DesktopSelectableRow::~DesktopSelectableRow() = default;

void DesktopSelectableRow::setLabel(LocalizedText label)
{
    labelText_ = std::move(label);
    retranslate();
}

void DesktopSelectableRow::setSelected(bool selected)
{
    if (selected == selected_)
        return;
    selected_ = selected;
    // Starts from the value shown now, so a change in mid-fade does not jump: deselecting at 0.6
    // runs from 0.6 to 0, again over the full 200 ms.
    fade_->stop();
    fade_->setStartValue(selectedness_);
    fade_->setEndValue(selected ? 1.0 : 0.0);
    fade_->start();
    // What a row paints besides the fading background may follow the selection at once.
    update();
}

void DesktopSelectableRow::retranslate()
{
    shownLabel_ = labelText_.text(this);
    setAccessibleName(shownLabel_);
    updateGeometry();
    update();
}

void DesktopSelectableRow::paintShade(QPainter &painter,
    const QRectF &box,
    qreal radius,
    const QColor &selectedFill,
    const QColor &pressedFill,
    const QColor &hoverFill) const
{
    QPainterPath shape;
    shape.addRoundedRect(box, radius, radius);
    // The fill is used as given at any selectedness above 0; a caller that wants it to fade has to
    // work selectedness() into the colour.
    if (selectedness_ > 0.0)
        painter.fillPath(shape, selectedFill);
    if (pressed_)
        painter.fillPath(shape, pressedFill);
    else if (hovered_ || hasFocus())
        painter.fillPath(shape, hoverFill);
}

void DesktopSelectableRow::endPress()
{
    pressed_ = false;
}

void DesktopSelectableRow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    else if (isThemeChange(event))
        updateGeometry();
    QWidget::changeEvent(event);
}

void DesktopSelectableRow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    pressed_ = true;
    update();
}

void DesktopSelectableRow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    // The press is cleared before tap(), which may delete the row. After endPress() wasPressed is
    // false, so the release only repaints.
    const bool wasPressed = pressed_;
    pressed_ = false;
    update();
    if (wasPressed && rect().contains(event->position().toPoint()))
        tap();
}

void DesktopSelectableRow::keyPressEvent(QKeyEvent *event)
{
    // A held key taps once, since its auto-repeats go to the base class. The return after tap()
    // keeps the base class from touching a row that may be gone.
    if (!event->isAutoRepeat()
        && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return
            || event->key() == Qt::Key_Enter)) {
        tap();
        return;
    }
    QWidget::keyPressEvent(event);
}

void DesktopSelectableRow::enterEvent(QEnterEvent *event)
{
    hovered_ = true;
    update();
    QWidget::enterEvent(event);
}

void DesktopSelectableRow::leaveEvent(QEvent *event)
{
    hovered_ = false;
    update();
    QWidget::leaveEvent(event);
}

} // namespace mosalo
