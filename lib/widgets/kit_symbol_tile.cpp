#include "widgets/kit_symbol_tile.h"

#include "widgets/project_color_swatch.h"
#include "widgets/project_colors_palette.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QImageReader>
#include <QPainter>
#include <QTextBoundaryFinder>

#include <cmath>

namespace mosalo {

namespace {

// The two inks; the swatch's colour decides between them, not the theme.
constexpr QRgb kDarkInk = 0xFF1C1C1C;
constexpr QRgb kLightInk = 0xFFFFFFFF;
// Above this luminance (0 to 255) a colour is light enough for the dark ink.
constexpr double kLightColorLuminance = 140;

constexpr qreal kSingleCharacterScale = 0.62;
constexpr qreal kLongerTextScale = 0.44;
constexpr qreal kCornerScale = 0.23;
// Glyph outlines are taken at this pixel size and scaled, so any fractional size is exact.
constexpr qreal kGlyphReferenceSize = 100;

int charactersOf(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

// The character as one line of bold text centred in the square, its line exactly as high as
// the text size, the space above and below the glyphs shared in the font's proportions.
QPainterPath characterPath(const QString &character, const QFont &base, qreal size)
{
    QFont font = base;
    font.setPixelSize(int(kGlyphReferenceSize));
    font.setWeight(QFont::Bold);
    const QFontMetricsF metrics(font);
    const qreal scale = kitSymbolTextSize(character, size) / kGlyphReferenceSize;
    const qreal lineHeight = kGlyphReferenceSize;
    const qreal fontHeight = metrics.ascent() + metrics.descent();
    const qreal baseline = fontHeight > 0 ? lineHeight * metrics.ascent() / fontHeight : 0;
    const qreal width = metrics.horizontalAdvance(character);

    QPainterPath glyphs;
    glyphs.addText(0, 0, font, character);
    QTransform place;
    place.translate(size / 2, size / 2);
    place.scale(scale, scale);
    place.translate(-width / 2, baseline - lineHeight / 2);
    return place.map(glyphs);
}

QImage decodedPicture(const QByteArray &bytes, int side)
{
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    reader.setScaledSize(QSize(side, side));
    return reader.read();
}

} // namespace

QColor kitSymbolInk(const std::optional<QColor> &color)
{
    if (!color)
        return QColor::fromRgba(kDarkInk);
    const QColor rgb = color->toRgb();
    const double luminance
        = 255 * (0.299 * rgb.redF() + 0.587 * rgb.greenF() + 0.114 * rgb.blueF());
    return QColor::fromRgba(luminance > kLightColorLuminance ? kDarkInk : kLightInk);
}

qreal kitSymbolTextSize(const QString &character, qreal size)
{
    return (charactersOf(character) <= 1 ? kSingleCharacterScale : kLongerTextScale) * size;
}

KitSymbolSwatch::KitSymbolSwatch(
    ColorCodeItem item, std::optional<KitSymbol> symbol, qreal size, QWidget *parent)
    : QWidget(parent)
    , item_(std::move(item))
    , symbol_(std::move(symbol))
    , size_(size)
{
    const int side = int(std::ceil(size_));
    setFixedSize(side, side);
    prepareOverlay();
}

void KitSymbolSwatch::setItem(ColorCodeItem item)
{
    if (item == item_)
        return;
    item_ = std::move(item);
    update();
}

void KitSymbolSwatch::setSymbol(std::optional<KitSymbol> symbol)
{
    if (symbol == symbol_)
        return;
    symbol_ = std::move(symbol);
    prepareOverlay();
    update();
}

void KitSymbolSwatch::prepareOverlay()
{
    outlinePath_.reset();
    picture_ = QImage();
    if (!symbol_)
        return;
    if (symbol_->outline)
        outlinePath_ = kitSymbolPath(*symbol_->outline, size_);
    else if (!symbol_->character && symbol_->picture)
        picture_ = decodedPicture(*symbol_->picture, int(std::ceil(size_ * devicePixelRatioF())));
}

void KitSymbolSwatch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF square(0, 0, size_, size_);
    paintProjectColorSwatch(painter, square, item_, ProjectColorsPalette::of(this));
    if (!symbol_ || symbol_->isEmpty())
        return;

    const QColor ink = kitSymbolInk(item_.color);
    painter.setClipRect(square);
    if (symbol_->outline) {
        if (outlinePath_)
            painter.fillPath(*outlinePath_, ink);
    } else if (symbol_->character) {
        painter.fillPath(characterPath(*symbol_->character, font(), size_), ink);
    } else if (!picture_.isNull()) {
        QPainterPath corners;
        corners.addRoundedRect(square, kCornerScale * size_, kCornerScale * size_);
        painter.setClipPath(corners);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(square, picture_);
    }
}

} // namespace mosalo
