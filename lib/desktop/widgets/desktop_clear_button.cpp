/*
 * Draws a round, fixed-size button by hand: a disc under the pointer, then the glyph centred on
 * it. Colours are read from the theme at each painting, so none are kept here.
 */
#include "desktop/widgets/desktop_clear_button.h"

#include "styles/app_theme.h"
#include "styles/icon_codes.h"
#include "styles/roles_of.h"
#include "widgets/icon.h"

#include <QPainter>

namespace mosalo {

DesktopClearButton::DesktopClearButton(int side, int iconSize, QWidget *parent)
    : QAbstractButton(parent)
    , iconSize_(iconSize)
{
    setCursor(Qt::PointingHandCursor);
    // Repainted when the pointer comes and goes.
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(side, side);
}

void DesktopClearButton::paintEvent(QPaintEvent *)
{
    const ThemeData &theme = rolesOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (underMouse()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme.scheme.surfaceContainerHighest);
        // One pixel in from each edge, so the smoothed rim is not cut off by the widget's bounds.
        painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
    // Half of what the glyph leaves free: side 24 with icon 16 gives 4. Dividing by 2.0 keeps the
    // half pixel, as 21 and 16 give 2.5.
    const qreal inset = (width() - iconSize_) / 2.0;
    Icon::paint(painter,
        QRectF(inset, inset, iconSize_, iconSize_),
        Icons::close,
        theme.scheme.onSurfaceVariant);
}

} // namespace mosalo
