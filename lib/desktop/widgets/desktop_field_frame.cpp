/*
 * Makes a plain line edit look and act as part of a painted box. A subclass hands its input over
 * first, since styling, painting and mouse presses all use it unchecked. After that the input
 * keeps text and focus, while the frame watches its focus events and repaints the border to match.
 */
#include "desktop/widgets/desktop_field_frame.h"

#include "styles/app_theme.h"
#include "styles/roles_of.h"

#include <QEvent>
#include <QLineEdit>
#include <QPainter>

namespace mosalo {

DesktopFieldFrame::DesktopFieldFrame(QWidget *parent)
    : QWidget(parent)
{
}

void DesktopFieldFrame::holdInput(QLineEdit *input)
{
    input_ = input;
    input_->setParent(this);
    input_->setFrame(false);
    input_->setAttribute(Qt::WA_MacShowFocusRect, false);
    // The box is painted here; the input draws only its text.
    input_->setStyleSheet(
        QStringLiteral("QLineEdit { border: none; background: transparent; padding: 0; }"));
    // The frame gets no focus events of its own for the input, so it listens to the input's.
    input_->installEventFilter(this);
    // Giving focus to the box then gives it to the text.
    setFocusProxy(input_);
}

void DesktopFieldFrame::styleInput()
{
    const ThemeData &theme = rolesOf(this);
    input_->setFont(theme.text.bodySmall.font());
    // Starts from the input's present palette, so the roles not set below stay as they are.
    QPalette palette = input_->palette();
    palette.setColor(QPalette::Text, theme.scheme.onSurface);
    palette.setColor(QPalette::PlaceholderText, theme.field.hint.color);
    palette.setColor(QPalette::Highlight, theme.scheme.primary);
    palette.setColor(QPalette::HighlightedText, theme.scheme.onPrimary);
    input_->setPalette(palette);
}

void DesktopFieldFrame::setShowsError(bool error)
{
    if (error_ == error)
        return;
    error_ = error;
    update();
}

void DesktopFieldFrame::paintEvent(QPaintEvent *)
{
    const ThemeData &theme = rolesOf(this);
    const FieldTheme &field = theme.field;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor border = field.border;
    // An error outranks focus: a focused field with an error keeps the error colour. A theme
    // without an error border of its own falls back to the scheme's.
    if (error_)
        border = field.borderError.isValid() ? field.borderError : theme.scheme.error;
    else if (input_->hasFocus())
        border = field.borderFocused;
    painter.setPen(QPen(border, field.borderWidth));
    painter.setBrush(field.fill.isValid() ? field.fill : theme.scheme.surfaceContainer);
    // Half a pixel in on each side, so a pen one pixel wide lies wholly inside the widget instead
    // of being half cut off.
    painter.drawRoundedRect(
        QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), field.radius, field.radius);
}

void DesktopFieldFrame::mousePressEvent(QMouseEvent *event)
{
    // A click on the padding or on what sits beside the text puts the caret in the text.
    input_->setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

bool DesktopFieldFrame::eventFilter(QObject *watched, QEvent *event)
{
    // The event is only observed and still reaches the input. The painting that update() schedules
    // comes later and asks hasFocus() then.
    if (watched == input_
        && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update(); // the border follows the focus
    return QWidget::eventFilter(watched, event);
}

} // namespace mosalo
