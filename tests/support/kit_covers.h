#pragma once

#include <QBrush>
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPolygonF>
#include <QRandomGenerator>
#include <QRect>
#include <QRectF>
#include <QSize>

namespace mosalo::test {

// Kit covers drawn for the kit check: three hand-made ones of clearly different shapes and
// colours, any number of varied ones from a seed, and a new photo of a cover as a person would
// take it of the box in a shop.

inline QByteArray kitCoverJpeg(const QImage &picture, int quality = 90)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG", quality);
    return bytes;
}

// 0: a sunset (orange sky darkening to the right, a pale sun on the left, a black mountain on
// the right); 1: a meadow (green, a row of red and white flowers, a blue sky band on top);
// 2: a cat (a dark room on the left, a light window on the right, a grey cat in the middle).
inline QImage drawKitCover(int which, QSize size = QSize(600, 800))
{
    QImage cover(size, QImage::Format_RGB32);
    const qreal w = size.width();
    const qreal h = size.height();
    QPainter painter(&cover);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    switch (which % 3) {
    case 0: {
        QLinearGradient sky(0, 0, w, 0);
        sky.setColorAt(0, QColor(255, 214, 120));
        sky.setColorAt(1, QColor(120, 20, 30));
        painter.fillRect(cover.rect(), sky);
        painter.setBrush(QColor(255, 250, 220));
        painter.drawEllipse(QRectF(w * 0.08, h * 0.12, w * 0.3, w * 0.3));
        painter.setBrush(Qt::black);
        painter.drawPolygon(
            QPolygonF({ QPointF(w * 0.35, h), QPointF(w * 0.75, h * 0.3), QPointF(w * 1.1, h) }));
        break;
    }
    case 1: {
        painter.fillRect(cover.rect(), QColor(40, 150, 40));
        QLinearGradient sky(0, 0, 0, h * 0.3);
        sky.setColorAt(0, QColor(60, 110, 230));
        sky.setColorAt(1, QColor(170, 210, 250));
        painter.fillRect(QRectF(0, 0, w, h * 0.3), sky);
        for (int flower = 0; flower < 4; ++flower) {
            painter.setBrush(flower % 2 ? QColor(250, 250, 250) : QColor(220, 30, 40));
            painter.drawEllipse(QRectF(w * (0.05 + 0.24 * flower), h * 0.55, w * 0.18, w * 0.18));
        }
        break;
    }
    default: {
        QLinearGradient room(0, 0, w, 0);
        room.setColorAt(0, QColor(20, 20, 50));
        room.setColorAt(1, QColor(230, 235, 200));
        painter.fillRect(cover.rect(), room);
        painter.setBrush(QColor(120, 120, 150));
        painter.drawEllipse(QRectF(w * 0.3, h * 0.45, w * 0.4, h * 0.45));
        painter.drawEllipse(QRectF(w * 0.36, h * 0.25, w * 0.28, w * 0.28));
        painter.drawPolygon(QPolygonF({ QPointF(w * 0.38, h * 0.3),
            QPointF(w * 0.42, h * 0.18),
            QPointF(w * 0.48, h * 0.27) }));
        painter.drawPolygon(QPolygonF({ QPointF(w * 0.52, h * 0.27),
            QPointF(w * 0.58, h * 0.18),
            QPointF(w * 0.62, h * 0.3) }));
        break;
    }
    }
    return cover;
}

// A picture unlike any cover above: narrow blue and yellow upright stripes.
inline QImage drawUnrelatedPicture(QSize size = QSize(640, 480))
{
    QImage picture(size, QImage::Format_RGB32);
    QPainter painter(&picture);
    for (int stripe = 0; stripe * 40 < size.width(); ++stripe)
        painter.fillRect(QRect(stripe * 40, 0, 40, size.height()),
            stripe % 2 ? QColor(250, 220, 40) : QColor(30, 40, 200));
    return picture;
}

// A cover of its own for each seed: a gradient in a direction and colours of its own under a
// handful of coloured shapes.
inline QImage drawSeededCover(quint32 seed, QSize size = QSize(600, 800))
{
    QRandomGenerator random(seed);
    auto colour = [&random] {
        return QColor(random.bounded(256), random.bounded(256), random.bounded(256));
    };
    const qreal w = size.width();
    const qreal h = size.height();
    QImage cover(size, QImage::Format_RGB32);
    QPainter painter(&cover);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QLinearGradient ground(
        random.bounded(w), random.bounded(h), random.bounded(w), random.bounded(h));
    ground.setColorAt(0, colour());
    ground.setColorAt(1, colour());
    painter.fillRect(cover.rect(), ground);
    for (int shape = 0; shape < 6; ++shape) {
        painter.setBrush(colour());
        const QRectF box(random.bounded(w * 0.8),
            random.bounded(h * 0.8),
            w * (0.1 + random.bounded(0.4)),
            h * (0.1 + random.bounded(0.4)));
        if (random.bounded(2))
            painter.drawEllipse(box);
        else
            painter.drawRect(box);
    }
    return cover;
}

// A new photo of `cover`: scaled to 70 %, saved at JPEG quality 60, then cropped by 5 % on each
// side, as JPEG bytes.
inline QByteArray photographCover(const QImage &cover)
{
    const QImage scaled
        = cover.scaled(cover.size() * 0.7, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage lossy = QImage::fromData(kitCoverJpeg(scaled, 60), "JPEG");
    const int dx = qRound(lossy.width() * 0.05);
    const int dy = qRound(lossy.height() * 0.05);
    return kitCoverJpeg(lossy.copy(dx, dy, lossy.width() - 2 * dx, lossy.height() - 2 * dy));
}

} // namespace mosalo::test
