/*
 * Measures and paints a single line of text whose font is kept in the widget until the next
 * refreshFont, while its colour is looked up in the theme's roles at each paint.
 */
#include "desktop/widgets/desktop_text_line.h"

#include "styles/roles_of.h"

#include <QFontMetrics>
#include <QPainter>

namespace mosalo {

DesktopTextLine::DesktopTextLine(Look look, QWidget *parent)
    : QWidget(parent)
    , look_(look)
{
    refreshFont();
}

void DesktopTextLine::setText(const QString &text)
{
    if (text == text_)
        return;
    text_ = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

QSize DesktopTextLine::sizeHint() const
{
    const QFontMetrics metrics(font());
    // The extra pixel gives a line at its hinted width room for the whole text, so eliding cuts
    // nothing there.
    return { metrics.horizontalAdvance(text_) + 1, metrics.height() };
}

void DesktopTextLine::refreshFont()
{
    setFont(look_.font(rolesOf(this)));
    updateGeometry();
    update();
}

void DesktopTextLine::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(rolesOf(this).scheme.*look_.color);
    const int flags = look_.alignment | Qt::AlignVCenter | Qt::TextSingleLine;
    if (look_.elide == Qt::ElideNone)
        painter.drawText(rect(), flags, text_);
    else
        painter.drawText(rect(), flags, fontMetrics().elidedText(text_, look_.elide, width()));
}

} // namespace mosalo
