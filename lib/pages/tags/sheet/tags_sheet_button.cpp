/*
 * Paints through the function given at construction, handing it the current theme's tones along
 * with the pointer state. Hover is kept by the enter and leave events, while the pressed state is
 * read from isDown() at each paint. Theme changes only ask for a repaint, since the tones are
 * looked up anew every time.
 */
#include "pages/tags/sheet/tags_sheet_button.h"

#include "styles/app_theme.h"

#include <QPainter>

namespace mosalo {

TagsSheetButton::TagsSheetButton(QSize hint, Paint paint, QWidget *parent)
    : QAbstractButton(parent)
    , hint_(hint)
    , paint_(std::move(paint))
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void TagsSheetButton::setHint(QSize hint)
{
    if (hint == hint_)
        return;
    hint_ = hint;
    updateGeometry();
}

QSize TagsSheetButton::minimumSizeHint() const
{
    // A layout may squeeze a 120-wide hint down to 44, while a 30-wide one stays at 30; the height
    // is not given up.
    return { qMin(hint_.width(), 44), hint_.height() };
}

void TagsSheetButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (paint_)
        paint_(painter,
            *this,
            TagsSheetTones::of(AppTheme::of(this).rolesFor(this)),
            { hovered_, isDown() });
}

void TagsSheetButton::enterEvent(QEnterEvent *event)
{
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void TagsSheetButton::leaveEvent(QEvent *event)
{
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void TagsSheetButton::changeEvent(QEvent *event)
{
    if (isThemeChange(event))
        update();
    QAbstractButton::changeEvent(event);
}

} // namespace mosalo
