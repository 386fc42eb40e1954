/*
 * Lets the user pick a colour from a fixed table of shades. families() holds the table, and
 * cellRect() turns a family and shade into a square for both painting and hit testing, so what is
 * seen and what is clicked agree. showColorPalettePicker() puts the grid in a dialog route and
 * waits; a picked colour travels by the colorPicked signal into the route, which closes with it
 * and so resumes the waiting coroutine. The button class is separate: it paints a colour it is
 * given and leaves opening the dialog to its owner.
 */
#include "widgets/color_palette_picker.h"

#include "l10n/app_localizations.h"
#include "l10n/localized_text.h"
#include "styles/app_theme.h"
#include "styles/icon_codes.h"
#include "widgets/icon.h"
#include "widgets/message_dialog.h"
#include "widgets/navigator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace mosalo {

namespace {

// The values are written without an alpha byte. QColor::fromRgb() ignores alpha and makes each
// colour opaque, whereas fromRgba() would make them all fully transparent.
QList<QColor> shades(std::initializer_list<QRgb> values)
{
    QList<QColor> colors;
    for (const QRgb value : values)
        colors.append(QColor::fromRgb(value));
    return colors;
}

// At the full width, the 24 pixel margins on both sides leave 560 - 48 = 512 pixels, enough for
// the palette's 498.
constexpr QSize kDialogMaxSize { 560, 520 };

// The relative luminance of an sRGB colour, 0 for black to 1 for white.
double luminanceOf(const QColor &color)
{
    const auto linear = [](double channel) {
        // Channels are made linear before they are weighted, since sRGB values do not grow evenly
        // with light: a channel of 0.5 carries only about 0.21 of the full light.
        return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF())
        + 0.0722 * linear(color.blueF());
}

} // namespace

ColorPickButton::ColorPickButton(EmptyFill emptyFill, int radius, QWidget *parent)
    : QAbstractButton(parent)
    , emptyFill_(emptyFill)
    , radius_(radius)
{
    setCursor(Qt::PointingHandCursor);
}

// Passing no colour brings back the fill chosen by emptyFill_.
void ColorPickButton::setColor(std::optional<QColor> color)
{
    color_ = std::move(color);
    update();
}

void ColorPickButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The theme is looked up at each paint rather than stored, so a repaint follows a changed
    // theme.
    const ThemeData &t = AppTheme::of(this).rolesFor(this);
    const QColor fill
        = color_.value_or(emptyFill_ == EmptyFill::button ? t.raisedButton.background
                                                          : t.scheme.surfaceContainerHighest);
    painter.setPen(hasFocus() ? QPen(t.scheme.primary, 2) : QPen(t.scheme.outlineVariant, 1));
    painter.setBrush(fill);
    // The outline is centred on its path, so the inset of 1 leaves just enough room for the 2
    // pixel focus pen; without it the pen would be cut off at the widget's edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), radius_, radius_);
    // Yellow 0xFFEB3B has a luminance of about 0.81 and gets the dark ink; blue 0x2196F3 has about
    // 0.29 and gets white. The test uses the fill really painted, so it also holds for a button
    // without a colour.
    const QColor ink = luminanceOf(fill) > 0.5 ? QColor(0x1F, 0x1F, 0x1F) : QColor(Qt::white);
    const QRectF icon(0, 0, 28, 28);
    // The icon is moved by the distance between the two centres. In a 60 by 40 button that is (30,
    // 20) - (14, 14), so it is drawn at (16, 6).
    Icon::paint(
        painter, icon.translated(QRectF(rect()).center() - icon.center()), Icons::colorize, ink);
}

// The table is built on the first call and shared by all pickers, so the returned reference stays
// valid. Each family must keep ten shades, because sizeHint() reserves ten rows without looking at
// the lists.
const QList<QList<QColor>> &ColorPalettePicker::families()
{
    static const QList<QList<QColor>> all {
        shades({ 0xFFEBEE,
            0xFFCDD2,
            0xEF9A9A,
            0xE57373,
            0xEF5350,
            0xF44336,
            0xE53935,
            0xD32F2F,
            0xC62828,
            0xB71C1C }),
        shades({ 0xFCE4EC,
            0xF8BBD0,
            0xF48FB1,
            0xF06292,
            0xEC407A,
            0xE91E63,
            0xD81B60,
            0xC2185B,
            0xAD1457,
            0x880E4F }),
        shades({ 0xF3E5F5,
            0xE1BEE7,
            0xCE93D8,
            0xBA68C8,
            0xAB47BC,
            0x9C27B0,
            0x8E24AA,
            0x7B1FA2,
            0x6A1B9A,
            0x4A148C }),
        shades({ 0xEDE7F6,
            0xD1C4E9,
            0xB39DDB,
            0x9575CD,
            0x7E57C2,
            0x673AB7,
            0x5E35B1,
            0x512DA8,
            0x4527A0,
            0x311B92 }),
        shades({ 0xE8EAF6,
            0xC5CAE9,
            0x9FA8DA,
            0x7986CB,
            0x5C6BC0,
            0x3F51B5,
            0x3949AB,
            0x303F9F,
            0x283593,
            0x1A237E }),
        shades({ 0xE3F2FD,
            0xBBDEFB,
            0x90CAF9,
            0x64B5F6,
            0x42A5F5,
            0x2196F3,
            0x1E88E5,
            0x1976D2,
            0x1565C0,
            0x0D47A1 }),
        shades({ 0xE1F5FE,
            0xB3E5FC,
            0x81D4FA,
            0x4FC3F7,
            0x29B6F6,
            0x03A9F4,
            0x039BE5,
            0x0288D1,
            0x0277BD,
            0x01579B }),
        shades({ 0xE0F7FA,
            0xB2EBF2,
            0x80DEEA,
            0x4DD0E1,
            0x26C6DA,
            0x00BCD4,
            0x00ACC1,
            0x0097A7,
            0x00838F,
            0x006064 }),
        shades({ 0xE0F2F1,
            0xB2DFDB,
            0x80CBC4,
            0x4DB6AC,
            0x26A69A,
            0x009688,
            0x00897B,
            0x00796B,
            0x00695C,
            0x004D40 }),
        shades({ 0xE8F5E9,
            0xC8E6C9,
            0xA5D6A7,
            0x81C784,
            0x66BB6A,
            0x4CAF50,
            0x43A047,
            0x388E3C,
            0x2E7D32,
            0x1B5E20 }),
        shades({ 0xF1F8E9,
            0xDCEDC8,
            0xC5E1A5,
            0xAED581,
            0x9CCC65,
            0x8BC34A,
            0x7CB342,
            0x689F38,
            0x558B2F,
            0x33691E }),
        shades({ 0xF9FBE7,
            0xF0F4C3,
            0xE6EE9C,
            0xDCE775,
            0xD4E157,
            0xCDDC39,
            0xC0CA33,
            0xAFB42B,
            0x9E9D24,
            0x827717 }),
        shades({ 0xFFFDE7,
            0xFFF9C4,
            0xFFF59D,
            0xFFF176,
            0xFFEE58,
            0xFFEB3B,
            0xFDD835,
            0xFBC02D,
            0xF9A825,
            0xF57F17 }),
        shades({ 0xFFF8E1,
            0xFFECB3,
            0xFFE082,
            0xFFD54F,
            0xFFCA28,
            0xFFC107,
            0xFFB300,
            0xFFA000,
            0xFF8F00,
            0xFF6F00 }),
        shades({ 0xFFF3E0,
            0xFFE0B2,
            0xFFCC80,
            0xFFB74D,
            0xFFA726,
            0xFF9800,
            0xFB8C00,
            0xF57C00,
            0xEF6C00,
            0xE65100 }),
        shades({ 0xFBE9E7,
            0xFFCCBC,
            0xFFAB91,
            0xFF8A65,
            0xFF7043,
            0xFF5722,
            0xF4511E,
            0xE64A19,
            0xD84315,
            0xBF360C }),
        shades({ 0xEFEBE9,
            0xD7CCC8,
            0xBCAAA4,
            0xA1887F,
            0x8D6E63,
            0x795548,
            0x6D4C41,
            0x5D4037,
            0x4E342E,
            0x3E2723 }),
        shades({ 0xFAFAFA,
            0xF5F5F5,
            0xEEEEEE,
            0xE0E0E0,
            0xBDBDBD,
            0x9E9E9E,
            0x757575,
            0x616161,
            0x424242,
            0x212121 }),
        shades({ 0xECEFF1,
            0xCFD8DC,
            0xB0BEC5,
            0x90A4AE,
            0x78909C,
            0x607D8B,
            0x546E7A,
            0x455A64,
            0x37474F,
            0x263238 }),
    };
    return all;
}

ColorPalettePicker::ColorPalettePicker(QColor current, QWidget *parent)
    : QWidget(parent)
    , current_(current)
{
    setObjectName(QStringLiteral("colorPalettePicker"));
    setCursor(Qt::PointingHandCursor);
    // The squares have a fixed size, so a layout must not stretch or squeeze the grid.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Each step is a square plus a gap, 26 pixels, after a leading gap of 4. Family 2, shade 3 lies at
// x = 4 + 2 * 26 = 56 and y = 4 + 3 * 26 = 82. The indexes are not checked against the table.
QRect ColorPalettePicker::cellRect(int family, int shade) const
{
    constexpr int step = kCell + kGap;
    return { kGap + family * step, kGap + shade * step, kCell, kCell };
}

QSize ColorPalettePicker::sizeHint() const
{
    constexpr int step = kCell + kGap;
    // With 19 families this is 4 + 19 * 26 = 498 wide and 4 + 10 * 26 = 264 high, which includes a
    // gap along all four sides. The ring of an outermost square needs that gap.
    return { kGap + static_cast<int>(families().size()) * step, kGap + 10 * step };
}

void ColorPalettePicker::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemeData &theme = AppTheme::of(this).rolesFor(this);
    const QList<QList<QColor>> &all = families();
    for (int family = 0; family < all.size(); ++family) {
        const QList<QColor> &colors = all.at(family);
        for (int shade = 0; shade < colors.size(); ++shade) {
            const QRectF cell = cellRect(family, shade);
            const QColor &color = colors.at(shade);
            painter.setPen(QPen(theme.scheme.outlineVariant, 1));
            painter.setBrush(color);
            // The half pixel inset puts the 1 pixel outline on whole pixels, which keeps it crisp
            // and inside the square.
            painter.drawRoundedRect(cell.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
            // rgb() leaves out transparency, so a half transparent current colour still rings its
            // square. A colour that is not in the table, such as kPaletteStartColor, rings none.
            if (color.rgb() == current_.rgb()) {
                painter.setBrush(Qt::NoBrush);
                painter.setPen(QPen(theme.scheme.onSurface, 2));
                // The ring's 2 pixel pen covers the space from 1 to 3 pixels outside the square.
                // That fits in the 4 pixel gap, so neighbours painted later do not cover it.
                painter.drawRoundedRect(cell.adjusted(-2, -2, 2, 2), 6, 6);
            }
        }
    }
}

void ColorPalettePicker::mousePressEvent(QMouseEvent *event)
{
    // Taken here, so that the release comes here too and the dialog does not see a click.
    event->accept();
}

// The release position alone decides. Pressing on one square and letting go on another picks the
// second; letting go in a gap picks nothing and leaves the dialog open.
void ColorPalettePicker::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QList<QList<QColor>> &all = families();
    for (int family = 0; family < all.size(); ++family)
        for (int shade = 0; shade < all.at(family).size(); ++shade)
            if (cellRect(family, shade).contains(event->position().toPoint())) {
                // The new colour is stored before the signal goes out, so a receiver that asks
                // current() already sees it.
                current_ = all.at(family).at(shade);
                update();
                Q_EMIT colorPicked(current_);
                return;
            }
}

// The coroutine gives no colour at once when there is no context or no navigator above it; nothing
// has been built by then.
QCoro::Task<std::optional<QColor>> showColorPalettePicker(QWidget *context, QColor current)
{
    Navigator *navigator = context ? Navigator::of(context) : nullptr;
    if (!navigator)
        co_return std::nullopt;
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("colorPaletteDialog"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(24, 20, 24, 12);
    column->setSpacing(16);
    column->addWidget(makeDialogTitle(LocalizedText(&AppLocalizations::pickAColor),
        QStringLiteral("colorPaletteDialogTitle"),
        AppTheme::of(context).app()));
    auto *picker = new ColorPalettePicker(current, body);
    column->addWidget(picker, 0, Qt::AlignHCenter);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(AppLocalizations::of(context).cancel(), body);
    cancel->setObjectName(QStringLiteral("colorPaletteDialogCancel"));
    cancel->setFlat(true);
    buttons->addWidget(cancel);
    column->addLayout(buttons);

    auto route = RouteHandle<QColor>(
        makeDialogRoute(context, body, QStringLiteral("Pick A Color"), kDialogMaxSize));
    // The route handle is captured by value, and body is the connection's context, so the
    // connection ends when the dialog's content is destroyed.
    QObject::connect(picker, &ColorPalettePicker::colorPicked, body, [route](QColor color) {
        route.close(color);
    });
    QObject::connect(cancel, &QPushButton::clicked, body, [route] { route.dismiss(); });
    // Both connections are in place before the route is shown. The wait ends with the picked
    // colour, or with none after a dismissal.
    auto picking = navigator->push(route);
    co_return co_await std::move(picking);
}

} // namespace mosalo
