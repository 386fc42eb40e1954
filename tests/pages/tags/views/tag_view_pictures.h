#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

namespace mosalo::test {

// What `widget` draws over a plain `ground`, without the window's background, so that a test
// can tell a drawn fill from what lies under it.
inline QImage pictureOf(QWidget &widget, const QColor &ground = QColor(0, 255, 0))
{
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(ground);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

} // namespace mosalo::test
