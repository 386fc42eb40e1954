#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

#include <algorithm>
#include <cstdlib>

namespace mosalo::test {

// The largest difference of one colour channel between `a` and `b`.
inline int channelDistance(const QColor &a, const QColor &b)
{
    return std::max({ std::abs(a.red() - b.red()),
        std::abs(a.green() - b.green()),
        std::abs(a.blue() - b.blue()) });
}

// The smallest channelDistance between `color` and a pixel of `box` (255 when none is inside).
inline int nearestPixel(const QImage &image, const QRect &box, const QColor &color)
{
    int nearest = 255;
    const QRect inside = box.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            nearest = std::min(nearest, channelDistance(image.pixelColor(x, y), color));
    return nearest;
}

} // namespace mosalo::test
