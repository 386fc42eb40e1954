/*
 * Paints a colour tile: a colour area with its code on it, a name and an optional caption below, a
 * check or badge in the corner and a frame on top. paintColorSwatchTile() first takes fonts and
 * line heights for the painter's resolution, then works out the colour area from what the text
 * lines leave over. Text goes through drawLine(), which shortens it to its box. The caption height
 * is also offered as a function of its own, so that callers can size tiles to match the painting.
 * Apart from the fonts kept by the UI thread, nothing is remembered between calls.
 */
#include "widgets/color_swatch_tile.h"

#include "styles/app_fonts.h"
#include "styles/icon_codes.h"
#include "styles/theme_data.h"
#include "widgets/icon.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <optional>

namespace mosalo {

namespace {

constexpr double kCornerRadius = 7.0;
constexpr double kCodeSize = 11.5;
constexpr double kCaptionSize = 10.0;
constexpr double kTilePadding = 7.0;
constexpr double kCaptionTop = 5.0;
constexpr double kCodeBottom = 5.0; // the code's distance from the colour area's foot
constexpr double kCaptionGap = 1.0;
constexpr double kCaptionBottom = 6.0;
constexpr double kCornerInset = 5.0;
constexpr double kCheckSide = 16.0;
constexpr double kTickSide = 11.0;
constexpr double kBadgeHeight = 16.0;
constexpr double kBadgePadding = 5.0;
constexpr QRgb kDarkCode = 0xDE000000; // 87 % black

// QFont takes whole pixel sizes only; a fractional size becomes a point size at the resolution
// of the device the text is drawn on.
QFont uiFont(double pixelSize, QFont::Weight weight, int dpi)
{
    QFont font(uiFontFamily());
    // The code's 11.5 pixels at 96 dpi become 11.5 * 72 / 96 = 8.625 points; the captions' 10
    // pixels are set directly.
    if (pixelSize == std::floor(pixelSize))
        font.setPixelSize(static_cast<int>(pixelSize));
    else
        font.setPointSizeF(pixelSize * 72.0 / dpi);
    font.setWeight(weight);
    return font;
}

// The tile's fonts and their metrics at one resolution. A picker paints a hundred tiles per
// frame, so they are made once per resolution rather than once per tile.
struct TileFonts {
    TileFonts(int resolution, const QPaintDevice *device)
        : dpi(resolution)
        , code(uiFont(kCodeSize, QFont::Bold, resolution))
        , caption(uiFont(kCaptionSize, QFont::Normal, resolution))
        , badge(uiFont(kCaptionSize, QFont::Bold, resolution))
        , codeMetrics(code, device)
        , captionMetrics(caption, device)
        , badgeMetrics(badge, device)
        , codeLine(std::ceil(codeMetrics.height()))
        , captionLine(std::ceil(captionMetrics.height()))
    {
    }

    // Members are initialised in the order declared here: the metrics read the fonts and the line
    // heights read the metrics, so this order must be kept.
    int dpi;
    QFont code;
    QFont caption;
    QFont badge;
    QFontMetricsF codeMetrics;
    QFontMetricsF captionMetrics;
    QFontMetricsF badgeMetrics;
    // Line heights are rounded up to whole pixels, so a line's box is never lower than its font
    // needs.
    double codeLine;
    double captionLine;
};

// The fonts for painting on `device`. The UI thread keeps one set, replaced when tiles are
// painted at another resolution, and never frees the last one: fonts must not outlive the
// application object, which static destructors would make them do. Other threads get their own
// set each time, held in `local`.
const TileFonts &tileFonts(const QPaintDevice *device, std::optional<TileFonts> &local)
{
    // Without a device, or with one that reports no resolution, 96 dpi is used. This also keeps
    // the division in uiFont() away from zero.
    const int deviceDpi = device != nullptr ? device->logicalDpiY() : 96;
    const int dpi = deviceDpi > 0 ? deviceDpi : 96;
    const QCoreApplication *app = QCoreApplication::instance();
    // The kept set has no lock, so only the application's own thread may reach it. In the other
    // cases the result lives in `local`, which the caller must keep for as long as it uses the
    // reference.
    if (app == nullptr || QThread::currentThread() != app->thread())
        return local.emplace(dpi, device);
    static TileFonts *kept = nullptr;
    // Replacing the set frees the old one, so a reference from an earlier call must not be held
    // across a call for another resolution.
    if (kept == nullptr || kept->dpi != dpi) {
        delete kept;
        kept = new TileFonts(dpi, device);
    }
    return *kept;
}

double linearChannel(double value)
{
    return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

QColor blend(const QColor &from, const QColor &to, double t)
{
    const auto mix = [t](double a, double b) { return a + (b - a) * t; };
    return QColor::fromRgbF(static_cast<float>(mix(from.redF(), to.redF())),
        static_cast<float>(mix(from.greenF(), to.greenF())),
        static_cast<float>(mix(from.blueF(), to.blueF())),
        static_cast<float>(mix(from.alphaF(), to.alphaF())));
}

// The text is cut to the box width with an ellipsis before it is drawn. Font and pen stay changed
// on the painter, which the callers' save and restore undo.
void drawLine(QPainter &painter,
    const QRectF &box,
    const QString &text,
    const QFont &font,
    const QFontMetricsF &metrics,
    const QColor &color,
    Qt::Alignment alignment)
{
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(
        box, alignment | Qt::TextSingleLine, metrics.elidedText(text, Qt::ElideRight, box.width()));
}

// The colour area's outline: the tile's rounded corners on top, square at the foot.
QPainterPath topRounded(const QRectF &area, double radius)
{
    // The radius is limited so that the two corners cannot overlap and do not reach below the
    // foot: an area 100 wide and 4 high gets a radius of 4 instead of 7.
    const double r = std::min({ radius, area.width() / 2, area.height() });
    QPainterPath path;
    path.moveTo(area.bottomLeft());
    path.lineTo(area.left(), area.top() + r);
    // The arc starts at the left, 180 degrees, and runs 90 degrees clockwise to the top; the
    // second one goes on from the top to the right side.
    path.arcTo(QRectF(area.left(), area.top(), 2 * r, 2 * r), 180, -90);
    path.lineTo(area.right() - r, area.top());
    path.arcTo(QRectF(area.right() - 2 * r, area.top(), 2 * r, 2 * r), 90, -90);
    path.lineTo(area.bottomRight());
    path.closeSubpath();
    return path;
}

void paintBadge(QPainter &painter,
    const QRectF &area,
    const QString &text,
    const TileFonts &fonts,
    const ThemeData &theme)
{
    // The pill grows leftwards from the corner until it fills the area between the insets. In an
    // area 60 wide, a text of 20 gives a pill of 30; a text of 70 is held to a pill of 50, leaving
    // 40 for the shortened text.
    const double maxWidth = std::max(0.0, area.width() - 2 * kCornerInset);
    const double width
        = std::min(maxWidth, fonts.badgeMetrics.horizontalAdvance(text) + 2 * kBadgePadding);
    const QRectF pill(
        area.right() - kCornerInset - width, area.top() + kCornerInset, width, kBadgeHeight);
    QColor fill = theme.scheme.surface;
    fill.setAlphaF(0.92f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(pill, kBadgeHeight / 2, kBadgeHeight / 2);
    drawLine(painter,
        pill.adjusted(kBadgePadding, 0, -kBadgePadding, 0),
        text,
        fonts.badge,
        fonts.badgeMetrics,
        theme.scheme.onSurface,
        Qt::AlignCenter);
}

} // namespace

double relativeLuminanceOf(const QColor &color)
{
    return 0.2126 * linearChannel(color.redF()) + 0.7152 * linearChannel(color.greenF())
        + 0.0722 * linearChannel(color.blueF());
}

void paintColorSwatchTile(QPainter &painter,
    const QRectF &tile,
    const ColorSwatchTileContent &content,
    const ThemeData &theme,
    double progress)
{
    // A tile without width or height is left out before the painter is touched.
    if (tile.width() <= 0.0 || tile.height() <= 0.0)
        return;
    const ColorScheme &scheme = theme.scheme;
    std::optional<TileFonts> local;
    const TileFonts &fonts = tileFonts(painter.device(), local);
    const double captionHeight = kCaptionTop + fonts.captionLine
        + (content.caption ? kCaptionGap + fonts.captionLine : 0.0) + kCaptionBottom;
    const QRectF colorArea(
        tile.topLeft(), QSizeF(tile.width(), std::max(0.0, tile.height() - captionHeight)));

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(scheme.surface);
    painter.drawRoundedRect(tile, kCornerRadius, kCornerRadius);
    if (!colorArea.isEmpty()) {
        painter.setBrush(content.item.color.value_or(scheme.surfaceContainerHighest));
        painter.drawPath(topRounded(colorArea, kCornerRadius));
    }

    // Dark text is used only where the colour's luminance is above 0.5. A tile without a colour
    // shows the theme's neutral surface, so its text takes the matching theme role instead.
    const QColor codeColor = !content.item.color         ? scheme.onSurfaceVariant
        : relativeLuminanceOf(*content.item.color) > 0.5 ? QColor::fromRgba(kDarkCode)
                                                         : QColor(Qt::white);
    const QRectF codeBox(colorArea.left() + kTilePadding,
        colorArea.bottom() - kCodeBottom - fonts.codeLine,
        std::max(0.0, colorArea.width() - 2 * kTilePadding),
        fonts.codeLine);
    drawLine(painter,
        codeBox,
        colorCodeOrId(content.item),
        fonts.code,
        fonts.codeMetrics,
        codeColor,
        Qt::AlignLeft | Qt::AlignVCenter);

    // Check and badge share the top right corner, so a checked tile does not show its badge.
    if (content.checked) {
        const QRectF circle(colorArea.right() - kCornerInset - kCheckSide,
            colorArea.top() + kCornerInset,
            kCheckSide,
            kCheckSide);
        paintColorSwatchCheck(painter, circle, theme);
    } else if (content.badge) {
        paintBadge(painter, colorArea, *content.badge, fonts, theme);
    }

    const QString name = content.item.colorName.value_or(QString());
    const double textWidth = std::max(0.0, tile.width() - 2 * kTilePadding);
    const QRectF nameBox(
        tile.left() + kTilePadding, colorArea.bottom() + kCaptionTop, textWidth, fonts.captionLine);
    // A blank keeps the line, so tiles without a name are as high as the others.
    drawLine(painter,
        nameBox,
        name.isEmpty() ? QStringLiteral(" ") : name,
        fonts.caption,
        fonts.captionMetrics,
        scheme.onSurfaceVariant,
        Qt::AlignLeft | Qt::AlignVCenter);
    if (content.caption) {
        const QRectF captionBox = nameBox.translated(0, fonts.captionLine + kCaptionGap);
        drawLine(painter,
            captionBox,
            *content.caption,
            fonts.caption,
            fonts.captionMetrics,
            scheme.outline,
            Qt::AlignLeft | Qt::AlignVCenter);
    }

    // t is 0 for the unselected frame and 1 for the selected one.
    const double step = std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) : 1.0;
    // The same progress runs both ways. At 0.25 a tile being selected has t = 0.25 and a frame
    // 1.125 wide; one being deselected has t = 0.75 and a frame 1.375 wide. A progress that is not
    // a finite number counts as finished.
    const double t = content.selected ? step : 1.0 - step;
    const double width = 1.0 + 0.5 * t;
    painter.setPen(QPen(blend(scheme.outlineVariant, scheme.primary, t), width));
    painter.setBrush(Qt::NoBrush);
    // Moving the path in by half the pen keeps the frame's outer edge on the tile's edge while its
    // width changes. The radius shrinks by the same amount, so the outer curve stays at 7.
    const double inset = width / 2.0;
    painter.drawRoundedRect(
        tile.adjusted(inset, inset, -inset, -inset), kCornerRadius - inset, kCornerRadius - inset);
    painter.restore();
}

// The device should have the resolution the tile will be painted at, since the line height is
// measured for it.
double colorSwatchTileCaptionHeight(bool withCaption, const QPaintDevice *device)
{
    std::optional<TileFonts> local;
    const double line = tileFonts(device, local).captionLine;
    return kCaptionTop + line + (withCaption ? kCaptionGap + line : 0.0) + kCaptionBottom;
}

// Saves and restores the painter itself, so it can also be used outside a tile. In a circle of 16
// the tick of 11 leaves 2.5 on each side.
void paintColorSwatchCheck(QPainter &painter, const QRectF &circle, const ThemeData &theme)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme.scheme.primary);
    painter.drawEllipse(circle);
    const QRectF tick(
        circle.center() - QPointF(kTickSide / 2, kTickSide / 2), QSizeF(kTickSide, kTickSide));
    Icon::paint(painter, tick, Icons::check, Qt::white);
    painter.restore();
}

QString colorSwatchTileToolTip(const ColorCodeItem &item)
{
    const QString code = colorCodeOrId(item);
    // A missing name and an empty one are treated alike: the tip is then the code alone, without
    // the separator.
    const QString name = item.colorName.value_or(QString());
    return name.isEmpty() ? code : code + QStringLiteral(" · ") + name;
}

QString colorCodeOrId(const ColorCodeItem &item)
{
    // The id stands in only when there is no code at all; a code that is present but empty is
    // returned as it is.
    return item.colorCode.value_or(item.colorId);
}

} // namespace mosalo
