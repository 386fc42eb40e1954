#include "widgets/icon.h"

#include "styles/app_fonts.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>

namespace mosalo {

Icon::Icon(char16_t codePoint, const QColor &color, int size, QWidget *parent)
    : QWidget(parent)
    , codePoint_(codePoint)
    , color_(color)
    , size_(size)
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Icon::setCodePoint(char16_t codePoint)
{
    if (codePoint_ == codePoint)
        return;
    codePoint_ = codePoint;
    update();
}

void Icon::setColor(const QColor &color)
{
    if (color_ == color)
        return;
    color_ = color;
    update();
}

QSize Icon::sizeHint() const
{
    return { size_, size_ };
}

QFont Icon::font(int size)
{
    QFont f(iconFontFamily());
    f.setPixelSize(size);
    f.setStyleStrategy(QFont::NoFontMerging); // a missing glyph must not come from another font
    return f;
}

void Icon::paint(QPainter &painter, const QRectF &box, char16_t codePoint, const QColor &color)
{
    painter.save();
    painter.setFont(font(qRound(qMin(box.width(), box.height()))));
    painter.setPen(color);
    painter.drawText(box, Qt::AlignCenter, QString(QChar(codePoint)));
    painter.restore();
}

QPixmap Icon::pixmap(char16_t codePoint, const QColor &color, int size, qreal devicePixelRatio)
{
    QPixmap pixmap(QSize(size, size) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paint(painter, QRectF(0, 0, size, size), codePoint, color);
    return pixmap;
}

QIcon Icon::icon(char16_t codePoint, const QColor &color, int size)
{
    QIcon icon;
    icon.addPixmap(pixmap(codePoint, color, size, 1.0));
    icon.addPixmap(pixmap(codePoint, color, size, 2.0));
    return icon;
}

void Icon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paint(painter, QRectF(rect()), codePoint_, color_);
}

} // namespace mosalo
