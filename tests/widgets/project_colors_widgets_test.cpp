// The small views of a kit's colours as they paint: the swatch, the colour label, the issue chip
// and the desktop colour tile, in the colours of the theme in effect.
#include "l10n/app_localizations.h"
#include "styles/app_theme.h"
#include "styles/icon_codes.h"
#include "support/screen_fixture.h"
#include "support/screenshots.h"
#include "support/test_registry.h"
#include "widgets/color_swatch_tile.h"
#include "widgets/colour_issue_chip.h"
#include "widgets/icon.h"
#include "widgets/project_color_label.h"
#include "widgets/project_color_swatch.h"
#include "widgets/project_colors_palette.h"

#include <QBoxLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QTest>

#include <algorithm>
#include <memory>
#include <optional>

using namespace mosalo;

namespace {

using OptionalColor = std::optional<QColor>;

// An argument of `{}` leaves that optional unset, while `QString()` gives a name that is present
// but empty. The label and tile tests use both forms, so keep them apart when adding rows.
ColorCodeItem colorItem(const QString &id,
    std::optional<QString> code,
    std::optional<QString> name,
    std::optional<QColor> color)
{
    return ColorCodeItem { id, std::move(code), std::move(name), std::move(color) };
}

// A new QImage holds undefined pixels, so the fill is needed before painting or sampling. With the
// transparent default, a pixel that nothing painted reads as alpha 0, which the swatch and check
// tests rely on.
QImage canvas(int width, int height, const QColor &background = Qt::transparent)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    return image;
}

// `top` laid over `bottom`, as source-over painting mixes them.
QColor over(const QColor &top, const QColor &bottom)
{
    // The alpha of `bottom` is ignored and the result is opaque, so `bottom` must be an opaque
    // colour. Example: black at alpha 0xDE (222/255, about 0.87) over grey 0xBD (189) leaves 189 ×
    // 0.13, about 24 in every channel.
    const double a = top.alphaF();
    const auto mix = [a](double t, double b) { return t * a + b * (1.0 - a); };
    return QColor::fromRgbF(static_cast<float>(mix(top.redF(), bottom.redF())),
        static_cast<float>(mix(top.greenF(), bottom.greenF())),
        static_cast<float>(mix(top.blueF(), bottom.blueF())));
}

// Each channel is held to the tolerance on its own, alpha included, so a translucent colour does
// not match its opaque twin. The default of 3 absorbs the rounding of blending in 8-bit channels.
bool near(const QColor &a, const QColor &b, int tolerance = 3)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance
        && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

// Sums the three colour differences, giving 0 to 765. Alpha plays no part: an empty pixel, read as
// transparent black, has distance 0 from opaque black, so callers must sample areas that are
// painted throughout.
int distance(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green())
        + std::abs(a.blue() - b.blue());
}

// The pixel of `area` that differs most from `background`: the core of any ink drawn there.
QColor strongestInk(const QImage &image, const QRect &area, const QColor &background)
{
    // Starting from the background means that an area without ink returns the background itself,
    // and a comparison with the expected ink then fails unless the two are nearly alike.
    QColor strongest = background;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Antialiased edges are mixed with the background and so lie nearer to it than the
            // core of a stroke. Taking the farthest pixel skips them.
            if (distance(pixel, background) > distance(strongest, background))
                strongest = pixel;
        }
    }
    return strongest;
}

// The largest difference of one channel, alpha included, between two images over `area`.
int largestDifference(const QImage &a, const QImage &b, const QRect &area)
{
    // This is the maximum over single channels, 0 to 255, not a sum as in `distance`. Both images
    // must cover `area`, because the same coordinates are read from each.
    int largest = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor p = a.pixelColor(x, y);
            const QColor q = b.pixelColor(x, y);
            largest = std::max({ largest,
                std::abs(p.red() - q.red()),
                std::abs(p.green() - q.green()),
                std::abs(p.blue() - q.blue()),
                std::abs(p.alpha() - q.alpha()) });
        }
    }
    return largest;
}

// A glyph of the icons font alone on a square of `size`, in the middle 0.6 of it.
QImage iconGlyph(char16_t codePoint, int size, const QColor &color)
{
    // For a size of 36 the glyph's box has a side of 21.6 and starts at 7.2. These proportions
    // must stay equal to those of the swatch's own icon, or the pixel comparison in
    // `paintsTheSwatch` stops matching.
    QImage image = canvas(size, size);
    const double side = 0.6 * size;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    Icon::paint(
        painter, QRectF((size - side) / 2.0, (size - side) / 2.0, side, side), codePoint, color);
    // Painting is ended before the image is handed back, so no active painter is still attached to
    // it at the return.
    painter.end();
    return image;
}

// Stops at the first match and returns false for an empty area. Tests also negate it to prove that
// no pixel matches, and such a check passes without looking at anything if its rectangle is empty.
bool anyPixel(const QImage &image, const QRect &area, const std::function<bool(QColor)> &test)
{
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (test(image.pixelColor(x, y)))
                return true;
        }
    }
    return false;
}

// Built on the first call and kept for the whole run, so references to its scheme stay valid. It
// is derived straight from the light theme and does not follow the mode set on a test's fixture,
// which lets the `_data` functions use it too.
const ThemeData &desktopLight()
{
    static const ThemeData theme = desktopThemeFrom(appThemeLight());
    return theme;
}

// A desktop tile 96 wide and 110 high in the light roles, `progress` into its selection change.
QImage paintedTile(const ColorSwatchTileContent &content, double progress = 1.0)
{
    // The tile tests repeat 96 and 110 as plain numbers in their sample positions, so a change of
    // size here has to be carried into them.
    QImage image = canvas(96, 110);
    QPainter painter(&image);
    paintColorSwatchTile(painter, QRectF(image.rect()), content, desktopLight(), progress);
    return image;
}

// `std::nullopt` stands for a shortage of unknown size; the chip then reads just "Not enough",
// without the part about bags.
ColourIssue notEnough(std::optional<double> bagsShort)
{
    ColourIssue issue;
    issue.colorId = QStringLiteral("310");
    issue.issue = ColourIssueType::notEnough;
    issue.bagsShort = bagsShort;
    return issue;
}

// A palette whose two text colours can be told apart from each other at any coverage.
ProjectColorsPalette redAndBlueText()
{
    // Works on a copy, so the shared light palette keeps its own colours.
    ProjectColorsPalette palette = ProjectColorsPalette::light();
    palette.text = Qt::red;
    palette.mutedText = Qt::blue;
    return palette;
}

bool isBlueInk(const QColor &pixel)
{
    // On white, blue ink at coverage c has red and green at 255 × (1 − c), so it passes once c
    // exceeds about 0.53. Red ink keeps its red channel at 255 at any coverage and white has 255
    // as well, so neither can be taken for the name.
    return pixel.blue() > 200 && pixel.red() < 120 && pixel.green() < 120;
}

} // namespace

// Qt Test runs the private slots as tests, once per row where a matching `_data` slot exists. Some
// tests call the paint functions directly on an image and sample its pixels; others build the
// widget and read its text, its palette or a grab of it. The `_data` slots run outside the `init`
// and `cleanup` pair, so they must not touch `screen_`.
class ProjectColorsWidgetsTest : public QObject {
    Q_OBJECT
private:
    // Exists just for the span of one test run. Tests change its theme mode and language, and a
    // new one per run keeps them from sharing a fixture. Widgets on a test's stack are destroyed
    // before `cleanup` releases it.
    std::unique_ptr<test::ScreenFixture> screen_;

private Q_SLOTS:
    void init() { screen_ = std::make_unique<test::ScreenFixture>(); }
    void cleanup() { screen_.reset(); }

    void paletteFollowsTheThemeAndChangesEveryRole()
    {
        // One swatch is asked before and after the mode switch, which shows that `of` looks up the
        // theme at each call and does not keep the palette it first returned.
        ProjectColorSwatch swatch(colorItem(QStringLiteral("310"), {}, {}, {}), 36);
        QCOMPARE(ProjectColorsPalette::of(&swatch), ProjectColorsPalette::light());
        screen_->theme().setMode(ThemeMode::dark);
        QCOMPARE(ProjectColorsPalette::of(&swatch), ProjectColorsPalette::dark());

        const auto &light = ProjectColorsPalette::light();
        const auto &dark = ProjectColorsPalette::dark();
        // Pointers to members let one loop read the same role from both palettes. The list is kept
        // by hand: a role added to the palette is tested once it is added here as well.
        const QList<QColor ProjectColorsPalette::*> roles { &ProjectColorsPalette::text,
            &ProjectColorsPalette::mutedText,
            &ProjectColorsPalette::divider,
            &ProjectColorsPalette::subtleFill,
            &ProjectColorsPalette::outline,
            &ProjectColorsPalette::swatchBorder,
            &ProjectColorsPalette::surface,
            &ProjectColorsPalette::highlightFill,
            &ProjectColorsPalette::accent,
            &ProjectColorsPalette::accentFill,
            &ProjectColorsPalette::attention,
            &ProjectColorsPalette::attentionFill,
            &ProjectColorsPalette::success,
            &ProjectColorsPalette::successFill };
        for (const auto role : roles) {
            // An unset light colour would differ from a set dark one and so pass the comparison
            // below, hence the separate check for validity.
            QVERIFY((light.*role).isValid());
            QVERIFY(light.*role != dark.*role);
        }
    }

    void paintsTheSwatch_data()
    {
        QTest::addColumn<OptionalColor>("color");
        QTest::addColumn<int>("size");
        QTest::newRow("coloured, 36") << OptionalColor(QColor(0x20, 0x60, 0xC0)) << 36;
        QTest::newRow("coloured, 52") << OptionalColor(QColor(0xF0, 0xD0, 0x10)) << 52;
        QTest::newRow("no colour, 36") << OptionalColor() << 36;
        QTest::newRow("no colour, 32") << OptionalColor() << 32;
    }

    void paintsTheSwatch()
    {
        QFETCH(OptionalColor, color);
        QFETCH(int, size);
        const ProjectColorsPalette &palette = ProjectColorsPalette::light();
        QImage image = canvas(size, size);
        {
            // The inner block destroys the painter, which finishes the painting before any pixel
            // is read.
            QPainter painter(&image);
            paintProjectColorSwatch(painter,
                QRectF(0, 0, size, size),
                colorItem(QStringLiteral("310"), {}, {}, color),
                palette);
        }
        const int middle = size / 2;
        // Rounded corners: the corner pixel stays empty.
        QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
        // The hairline lies on the outermost pixels.
        const QColor edge = image.pixelColor(middle, 0);
        QVERIFY(edge.alpha() > 0);
        if (color) {
            QCOMPARE(image.pixelColor(middle, middle), *color);
            // With a fill, the translucent border is painted on top of it, so the expected edge is
            // the mix of the two and not the border colour alone.
            QVERIFY(near(edge, over(palette.swatchBorder, *color)));
            return;
        }
        // Here the border lies on the transparent canvas and keeps its own alpha, which `near`
        // compares too.
        QVERIFY(near(edge, palette.swatchBorder, 2));
        // No fill: between the hairline and the icon's box (0.6 of the side, centred) nothing
        // is painted, and the icon is drawn in the muted text colour.
        const int iconStart = static_cast<int>(size * 0.2);
        // For size 36 `iconStart` is 7, so the strip covers columns 2 to 5 and rows 7 to 28.
        // Column 6 is left out because the icon's real edge lies at a fraction of a pixel and may
        // be antialiased. For size 32 the strip is columns 2 to 4.
        QVERIFY(!anyPixel(image,
            QRect(2, iconStart, iconStart - 3, size - 2 * iconStart),
            [](const QColor &pixel) { return pixel.alpha() > 0; }));
        const QRect iconArea(iconStart, iconStart, size - 2 * iconStart, size - 2 * iconStart);
        // One pixel close to the muted colour is enough, as most of the icon's box may be empty or
        // a partly covered edge.
        QVERIFY(anyPixel(image, iconArea, [&palette](const QColor &pixel) {
            return near(pixel, palette.mutedText, 8);
        }));
        // The icon is the palette glyph: another glyph drawn the same way tells them apart.
        const QImage glyph = iconGlyph(Icons::palette, size, palette.mutedText);
        // A control for the next check: if the two glyphs came out alike, for example both blank,
        // a match with the palette glyph would prove nothing.
        QVERIFY(largestDifference(glyph, iconGlyph(Icons::check, size, palette.mutedText), iconArea)
            > 100);
        // The small allowance covers rounding between two separate paintings of the same glyph.
        QVERIFY(largestDifference(image, glyph, iconArea) <= 2);
    }

    void swatchRepaintsInTheOtherThemeAfterASwitch()
    {
        ProjectColorSwatch swatch(colorItem(QStringLiteral("custom_x"), {}, {}, {}), 36);
        // The swatch has no fill of its own: what shows beside the icon is the background.
        const auto iconInk = [&swatch] {
            // `grab` renders the widget anew on every call, so the second call shows whether the
            // swatch picks up the dark theme without being rebuilt.
            const QImage image = swatch.grab().toImage();
            // The square covers pixels 11 to 24, the heart of the 36-wide swatch. The point (4,
            // 18) lies between the border and the icon's box, which starts at about 7, so it gives
            // the bare background.
            return strongestInk(image, QRect(11, 11, 14, 14), image.pixelColor(4, 18));
        };
        QVERIFY(near(iconInk(), ProjectColorsPalette::light().mutedText, 8));
        screen_->theme().setMode(ThemeMode::dark);
        QVERIFY(near(iconInk(), ProjectColorsPalette::dark().mutedText, 8));
    }

    void labelReadsCodeThenName_data()
    {
        QTest::addColumn<ColorCodeItem>("item");
        QTest::addColumn<QString>("expected");
        QTest::newRow("code and name")
            << colorItem("310", QStringLiteral("310"), QStringLiteral("Black"), QColor(Qt::black))
            << QStringLiteral("310 Black");
        QTest::newRow("custom colour without a code shows its id") << colorItem(
            "custom_mint", {}, QStringLiteral("Mint"), {}) << QStringLiteral("custom_mint Mint");
        QTest::newRow("no name") << colorItem("B5200", QStringLiteral("B5200"), {}, {})
                                 << QStringLiteral("B5200");
        // This name is present but empty, unlike the unset one above. Both must give the code
        // alone, with no trailing space.
        QTest::newRow("empty name") << colorItem("B5200", QStringLiteral("B5200"), QString(), {})
                                    << QStringLiteral("B5200");
    }

    void labelReadsCodeThenName()
    {
        QFETCH(ColorCodeItem, item);
        QFETCH(QString, expected);
        // Checks the text as a string; how code and name are coloured and cut is left to the
        // painting test that follows.
        QCOMPARE(ProjectColorLabel(item).text(), expected);
    }

    void labelPaintsTheNameMutedWithinItsWidth_data()
    {
        QTest::addColumn<ColorCodeItem>("item");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("nameShown");
        const QString longName = QStringLiteral("Very Dark Blue Violet Extra Long Name");
        QTest::newRow("code and name") << colorItem("310", "310", "Black", {}) << 300 << true;
        QTest::newRow("code only") << colorItem("310", "310", {}, {}) << 300 << false;
        QTest::newRow("empty name") << colorItem("310", "310", QString(), {}) << 300 << false;
        QTest::newRow("long name cut") << colorItem("333", "333", longName, {}) << 110 << true;
        // The id stands in for the missing code and fills the 60 pixels by itself, so no name may
        // be painted although the item has one. In the row above, 110 pixels leave room for the
        // short code and the start of the name.
        QTest::newRow("long code cut, no name")
            << colorItem("custom_0123456789abcdef", {}, longName, {}) << 60 << false;
    }

    void labelPaintsTheNameMutedWithinItsWidth()
    {
        QFETCH(ColorCodeItem, item);
        QFETCH(int, width);
        QFETCH(bool, nameShown);
        QImage image = canvas(400, 30, Qt::white);
        {
            QPainter painter(&image);
            // The label gets a rectangle narrower than the 400-wide canvas, so text running past
            // its width lands on white pixels where the last check can find it. Code and name are
            // told apart by the red and blue palette.
            ProjectColorLabel::paint(painter, QRectF(0, 0, width, 30), item, redAndBlueText());
        }
        QCOMPARE(anyPixel(image, image.rect(), isBlueInk), nameShown);
        // Text cut with an ellipsis never reaches past the label's width.
        QVERIFY(!anyPixel(image, QRect(width + 1, 0, 400 - width - 1, 30), [](const QColor &pixel) {
            // Comparing with exact white counts even the faintest antialiased ink. The area starts
            // one column past the width, which leaves a pixel of play at the edge: for 300 it
            // covers columns 301 to 399.
            return pixel != QColor(Qt::white);
        }));
    }

    void chipNamesTheIssueInTheCurrentLanguage()
    {
        ColourIssueChip chip(notEnough(0.5), 1);
        QCOMPARE(chip.text(), QStringLiteral("Not enough · ½ bag short"));
        // No layout sizes this chip, so it takes its own size hint before it is grabbed.
        chip.resize(chip.sizeHint());
        const QImage image = chip.grab().toImage();
        // Row 1 at mid-width is inside the chip but above its text, so it shows the plain fill.
        QCOMPARE(
            image.pixelColor(image.width() / 2, 1), ProjectColorsPalette::light().attentionFill);
        screen_->setLanguage(QStringLiteral("de"));
        // The comparison is retried while events are processed, so the new text may arrive after
        // `setLanguage` has returned.
        QTRY_COMPARE(chip.text(), QStringLiteral("Nicht genug · ½ Beutel zu wenig"));
        // An explicit `setIssue` must take effect at once, hence the plain comparison after it.
        // Without a number of bags the separator goes as well.
        chip.setIssue(notEnough(std::nullopt));
        QCOMPARE(chip.text(), QStringLiteral("Nicht genug"));
    }

    void chipCutsItsLabelAfterItsLines_data()
    {
        QTest::addColumn<int>("maxLines");
        // Widths are shares of the measured text, so the rows hold for whatever font is installed.
        // Two lines at 0.7 offer 1.4 times the needed width and hold the label; at 0.3 they offer
        // 0.6 and it has to be cut.
        QTest::addColumn<double>("widthShare"); // of the label's one-line width
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("cut");
        QTest::newRow("fits in one line") << 1 << 1.1 << 1 << false;
        QTest::newRow("one line, too narrow") << 1 << 0.6 << 1 << true;
        QTest::newRow("two lines hold it") << 2 << 0.7 << 2 << false;
        QTest::newRow("two lines, too narrow") << 2 << 0.3 << 2 << true;
        // The allowed line count is clamped to between one and two: this row asks for 5 and gets
        // 2, the next asks for 0 and gets 1.
        QTest::newRow("more than two lines are two") << 5 << 0.3 << 2 << true;
        QTest::newRow("no lines is one") << 0 << 0.6 << 1 << true;
    }

    void chipCutsItsLabelAfterItsLines()
    {
        QFETCH(int, maxLines);
        QFETCH(double, widthShare);
        QFETCH(int, lines);
        QFETCH(bool, cut);
        const QString text = QStringLiteral("Not enough · 12 bags short");
        // Must be the chip's own label font; metrics of another font would make the width shares
        // wrong.
        const QFontMetricsF metrics(ColourIssueChip::labelFont());
        const double width = metrics.horizontalAdvance(text) * widthShare;
        const QStringList shown = ColourIssueChip::lines(text, maxLines, width, nullptr);
        QCOMPARE(shown.size(), lines);
        // U+2026 is the ellipsis. It marks a cut at the end of the last line.
        QCOMPARE(shown.last().endsWith(QChar(0x2026)), cut);
        for (const QString &line : shown)
            QVERIFY(metrics.horizontalAdvance(line) <= width + 0.5);
        // Uncut lines joined by single spaces must give back the whole text, which shows that the
        // break falls on a space and loses no word.
        if (!cut)
            QCOMPARE(shown.join(QLatin1Char(' ')), text);
        // A chip allowed two lines grows taller when it is narrow; a one-line chip never does.
        ColourIssueChip chip(notEnough(12), maxLines);
        // The height at 2000 serves as that of a single line. The narrow chip must be taller
        // exactly in the rows that expect two lines, including the one that asks for five; in the
        // one-line rows the text is cut and the height does not grow.
        const int narrow = chip.heightForWidth(static_cast<int>(width) + 20);
        const int wide = chip.heightForWidth(2000);
        QCOMPARE(narrow > wide, lines == 2);
    }

    void tileToolTipAndCode_data()
    {
        QTest::addColumn<ColorCodeItem>("item");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("toolTip");
        QTest::newRow("code and name") << colorItem("310", "310", "Black", QColor(Qt::black))
                                       << QStringLiteral("310") << QStringLiteral("310 · Black");
        QTest::newRow("no name") << colorItem("A12", "A12", {}, {}) << QStringLiteral("A12")
                                 << QStringLiteral("A12");
        QTest::newRow("empty name") << colorItem("A12", "A12", QString(), {})
                                    << QStringLiteral("A12") << QStringLiteral("A12");
        // The id takes the place of the missing code both on the tile and in front of the
        // separator in the tooltip.
        QTest::newRow("custom colour without a code")
            << colorItem("custom_7", {}, "Sea", {}) << QStringLiteral("custom_7")
            << QStringLiteral("custom_7 · Sea");
    }

    void tileToolTipAndCode()
    {
        QFETCH(ColorCodeItem, item);
        QFETCH(QString, code);
        QFETCH(QString, toolTip);
        QCOMPARE(colorCodeOrId(item), code);
        QCOMPARE(colorSwatchTileToolTip(item), toolTip);
    }

    void tileWritesTheCodeInAReadableInk_data()
    {
        const ColorScheme &scheme = desktopLight().scheme;
        // `fromRgba` keeps the alpha byte, here 0xDE or about 87 percent. The ink is therefore
        // translucent, and the expected colours below are mixed with each fill through `over`.
        const QColor nearBlack = QColor::fromRgba(0xDE000000);
        QTest::addColumn<OptionalColor>("color");
        QTest::addColumn<QColor>("fill");
        QTest::addColumn<QColor>("ink");
        QTest::newRow("white") << OptionalColor(Qt::white) << QColor(Qt::white)
                               << over(nearBlack, Qt::white);
        QTest::newRow("yellow") << OptionalColor(Qt::yellow) << QColor(Qt::yellow)
                                << over(nearBlack, Qt::yellow);
        // This row and the next enclose the switch from dark to white ink. By the sRGB formula
        // 0xBD has a relative luminance of about 0.51 and 0xBA about 0.49. A plain average of the
        // channels would put both near 0.73 and not separate them.
        QTest::newRow("grey just above half luminance")
            << OptionalColor(QColor(0xBD, 0xBD, 0xBD)) << QColor(0xBD, 0xBD, 0xBD)
            << over(nearBlack, QColor(0xBD, 0xBD, 0xBD));
        QTest::newRow("grey just below half luminance")
            << OptionalColor(QColor(0xBA, 0xBA, 0xBA)) << QColor(0xBA, 0xBA, 0xBA)
            << QColor(Qt::white);
        QTest::newRow("pure blue")
            << OptionalColor(Qt::blue) << QColor(Qt::blue) << QColor(Qt::white);
        QTest::newRow("no colour") << OptionalColor() << scheme.surfaceContainerHighest
                                   << over(scheme.onSurfaceVariant, scheme.surfaceContainerHighest);
    }

    void tileWritesTheCodeInAReadableInk()
    {
        QFETCH(OptionalColor, color);
        QFETCH(QColor, fill);
        QFETCH(QColor, ink);
        ColorSwatchTileContent content;
        content.item = colorItem("3865", "3865", "Winter White", color);
        const QImage image = paintedTile(content);
        // The caption height is rounded up, so this row is at or above the true lower edge of the
        // colour and the sampled code area stays on the fill.
        const int colorBottom
            = 110 - static_cast<int>(std::ceil(colorSwatchTileCaptionHeight(false, &image)));
        QCOMPARE(image.pixelColor(48, 20), fill);
        // The code at the lower left of the colour area.
        const QRect codeArea(5, colorBottom - 24, 50, 22);
        // The wider tolerance of 12 allows for thin strokes whose darkest or lightest pixel is not
        // fully covered by ink.
        QVERIFY2(near(strongestInk(image, codeArea, fill), ink, 12),
            qPrintable(strongestInk(image, codeArea, fill).name(QColor::HexArgb)));
    }

    void tileFramesTheSelection_data()
    {
        const ColorScheme &scheme = desktopLight().scheme;
        QTest::addColumn<bool>("selected");
        QTest::addColumn<double>("progress");
        QTest::addColumn<QColor>("frame");
        QTest::addColumn<bool>("thick");
        QTest::newRow("not selected") << false << 1.0 << scheme.outlineVariant << false;
        QTest::newRow("selected") << true << 1.0 << scheme.primary << true;
        // At progress 0 a change has just begun, so the tile must still show the frame of the
        // opposite state: thin outline when just selected, thick primary when just unselected.
        QTest::newRow("just selected: the old frame")
            << true << 0.0 << scheme.outlineVariant << false;
        QTest::newRow("just unselected: the old frame") << false << 0.0 << scheme.primary << true;
    }

    void tileFramesTheSelection()
    {
        QFETCH(bool, selected);
        QFETCH(double, progress);
        QFETCH(QColor, frame);
        QFETCH(bool, thick);
        const ColorScheme &scheme = desktopLight().scheme;
        ColorSwatchTileContent content;
        content.item = colorItem("310", "310", "Black", QColor(Qt::black));
        content.selected = selected;
        const QImage image = paintedTile(content, progress);
        // Down the left side, beside the name, where the tile is the surface colour.
        const int y = 110 - 8;
        QCOMPARE(image.pixelColor(0, y), frame);
        // Column 0 belongs to the frame in either case. Column 1 shows the surface colour under a
        // thin frame and something else under a thick one.
        QCOMPARE(image.pixelColor(1, y) != scheme.surface, thick);
    }

    void tileFrameBlendsWhileItChanges()
    {
        const ColorScheme &scheme = desktopLight().scheme;
        ColorSwatchTileContent content;
        content.item = colorItem("310", "310", "Black", QColor(Qt::black));
        content.selected = true;
        const QImage image = paintedTile(content, 0.5);
        const QColor frame = image.pixelColor(0, 110 - 8);
        QVERIFY(frame != scheme.primary);
        QVERIFY(frame != scheme.outlineVariant);
        // No exact midpoint is demanded. The blend must differ from both ends and lie nearer to
        // the primary colour than the old outline does.
        QVERIFY(distance(frame, scheme.primary) < distance(scheme.outlineVariant, scheme.primary));
    }

    void tileShowsTheCheckOrTheBadgeInTheCorner_data()
    {
        const ColorScheme &scheme = desktopLight().scheme;
        QTest::addColumn<bool>("checked");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QColor>("corner");
        QTest::newRow("chosen") << true << QString() << scheme.primary;
        QTest::newRow("chosen wins over a badge") << true << QStringLiteral("12") << scheme.primary;
        // The badge pill is the surface colour at 92 percent, so what the test expects is its mix
        // with the black fill beneath.
        QColor pill = scheme.surface;
        pill.setAlphaF(0.92f);
        QTest::newRow("badge") << false << QStringLiteral("12") << over(pill, Qt::black);
        QTest::newRow("neither") << false << QString() << QColor(Qt::black);
    }

    void tileShowsTheCheckOrTheBadgeInTheCorner()
    {
        QFETCH(bool, checked);
        QFETCH(QString, badge);
        QFETCH(QColor, corner);
        ColorSwatchTileContent content;
        content.item = colorItem("310", "310", "Black", QColor(Qt::black));
        content.checked = checked;
        // An empty column means that the content's badge is left as constructed, not set to an
        // empty text.
        if (!badge.isEmpty())
            content.badge = badge;
        // The sampled point below is (81, 8). The circle spans x 75 to 91 and y 5 to 21, so the
        // point lies inside it, near the top.
        const QImage image = paintedTile(content);
        // Near the top of the 16-wide circle (5 in from the corner), left of its middle: clear
        // of the white tick, and inside any badge pill.
        QVERIFY2(near(image.pixelColor(96 - 5 - 10, 5 + 3), corner, 3),
            qPrintable(image.pixelColor(96 - 5 - 10, 5 + 3).name(QColor::HexArgb)));
    }

    void checkIsAPrimaryCircleWithAWhiteTick()
    {
        const ThemeData &theme = desktopLight();
        QImage image = canvas(16, 16);
        {
            QPainter painter(&image);
            paintColorSwatchCheck(painter, QRectF(0, 0, 16, 16), theme);
        }
        // An empty corner together with the primary colour at the top middle shows that the shape
        // is round and not a filled square.
        QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
        QCOMPARE(image.pixelColor(8, 1), theme.scheme.primary);
        // The tick is thin at 11 px, so its pixels are white mixed with the circle's colour.
        const QColor primary = theme.scheme.primary;
        // The searched box, pixels 3 to 12, lies wholly inside the circle, so empty corners cannot
        // count as ink. A pixel must be far from the primary colour and also closer to white than
        // it is, which rules out darker ones.
        QVERIFY(anyPixel(image, QRect(3, 3, 10, 10), [&primary](const QColor &pixel) {
            return distance(pixel, primary) > 150
                && distance(pixel, Qt::white) < distance(primary, Qt::white);
        }));
    }
};

namespace {

// The id serves as the code too. The name is always present, so an empty literal yields an empty
// name and not an unset one.
ColorCodeItem sceneColor(const char *id, const char *name, std::optional<QColor> color)
{
    return colorItem(
        QString::fromLatin1(id), QString::fromLatin1(id), QString::fromUtf8(name), color);
}

// Paints a row of tiles the way a colour wall lays them out.
class TileStrip final : public QWidget {
public:
    explicit TileStrip(QList<ColorSwatchTileContent> tiles, QWidget *parent = nullptr)
        : QWidget(parent)
        , tiles_(std::move(tiles))
    {
        // Each tile takes 88 + 7 pixels, with one more gap at the end: four tiles give 387, five
        // give 482. The height of 118 is a tile of 104 with a gap of 7 above and below.
        setFixedSize(static_cast<int>(tiles_.size()) * (kTile + kGap) + kGap, 118);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The roles are looked up at each paint, so the strip takes the colours of the theme in
        // effect at that moment.
        const ThemeData &theme = AppTheme::of(this).rolesFor(this);
        painter.fillRect(rect(), theme.scheme.surfaceContainerLow);
        for (int i = 0; i < tiles_.size(); ++i) {
            paintColorSwatchTile(
                painter, QRectF(kGap + i * (kTile + kGap), kGap, kTile, 104), tiles_[i], theme);
        }
    }

private:
    static constexpr int kTile = 88;
    static constexpr int kGap = 7;
    QList<ColorSwatchTileContent> tiles_;
};

// Builds one board with every view on it, saves its picture and removes it. The widgets need no
// deletion of their own, since adding them to the board's layouts makes them its children.
void colourViewsScene(test::ScreenshotScene &scene)
{
    auto *board = new QWidget(scene.screen().window());
    const ProjectColorsPalette &palette = ProjectColorsPalette::of(board);
    // A child widget does not paint its own background by default. With this flag it is filled
    // with the Window colour, which is set to the palette's surface below.
    board->setAutoFillBackground(true);
    QPalette background = board->palette();
    background.setColor(QPalette::Window, palette.surface);
    board->setPalette(background);
    auto *column = new QVBoxLayout(board);

    auto *swatches = new QHBoxLayout;
    for (const int size : { 32, 36, 44, 52 })
        swatches->addWidget(
            new ProjectColorSwatch(sceneColor("310", "Black", QColor(0x1A1A1A)), size));
    swatches->addWidget(
        new ProjectColorSwatch(sceneColor("B5200", "Snow White", QColor(Qt::white)), 36));
    swatches->addWidget(
        new ProjectColorSwatch(sceneColor("3865", "Winter White", QColor(0xF9F7F1)), 36));
    swatches->addWidget(new ProjectColorSwatch(sceneColor("custom_lilac", "", std::nullopt), 36));
    swatches->addWidget(new ProjectColorSwatch(sceneColor("custom_lilac", "", std::nullopt), 52));
    swatches->addStretch();
    // The row of swatches has no parent until this call; it hands the layout to the column and its
    // widgets to the board.
    column->addLayout(swatches);

    column->addWidget(new ProjectColorLabel(sceneColor("310", "Black", QColor(0x1A1A1A))));
    column->addWidget(
        new ProjectColorLabel(colorItem("custom_mint", {}, QStringLiteral("Mint Leaf"), {})));
    column->addWidget(new ProjectColorLabel(sceneColor("B5200", "", QColor(Qt::white))));
    auto *narrow = new ProjectColorLabel(
        sceneColor("3837", "Ultra Dark Lavender With A Very Long Name", QColor(0x5C184E)));
    narrow->setFixedWidth(180);
    column->addWidget(narrow);

    ColourIssue missing;
    missing.colorId = QStringLiteral("310");
    // Left alignment keeps each chip at its preferred width; without it the column would stretch
    // them across the board.
    for (ColourIssueChip *chip : { new ColourIssueChip(missing, 1),
             new ColourIssueChip(notEnough(0.5), 1),
             new ColourIssueChip(notEnough(2), 1),
             new ColourIssueChip(notEnough(std::nullopt), 1) })
        column->addWidget(chip, 0, Qt::AlignLeft);
    auto *twoLines = new ColourIssueChip(notEnough(12), 2);
    twoLines->setFixedWidth(110);
    // The height has to be computed for the same 110 pixels as the fixed width, or the second line
    // would not fit the chip.
    twoLines->setFixedHeight(twoLines->heightForWidth(110));
    column->addWidget(twoLines, 0, Qt::AlignLeft);

    // A wall of the stock: bags as badges, kits as captions, one colour selected.
    const auto wallTile
        = [](ColorCodeItem item, const char *bags, const char *kits, bool selected) {
              ColorSwatchTileContent tile;
              tile.item = std::move(item);
              tile.selected = selected;
              // The literals hold characters outside ASCII, such as ½, so they are decoded as
              // UTF-8.
              tile.badge = QString::fromUtf8(bags);
              tile.caption = QString::fromUtf8(kits);
              return tile;
          };
    column->addWidget(new TileStrip(
        { wallTile(sceneColor("310", "Black", QColor(0x1A1A1A)), "2½", "3 kits", false),
            wallTile(sceneColor("B5200", "Snow White", QColor(Qt::white)), "1", "1 kit", false),
            wallTile(
                sceneColor("3837", "Ultra Dark Lavender With A Very Long Name", QColor(0x5C184E)),
                "12",
                "14 kits",
                true),
            wallTile(colorItem("custom_lilac", {}, {}, {}), "1", "1 kit", false) }));
    // The picker: chosen colours carry the check mark.
    const auto pickerTile = [](ColorCodeItem item, bool chosen) {
        ColorSwatchTileContent tile;
        tile.item = std::move(item);
        tile.checked = chosen;
        return tile;
    };
    column->addWidget(
        new TileStrip({ pickerTile(sceneColor("B5200", "Snow White", QColor(Qt::white)), true),
            pickerTile(sceneColor("3865", "Winter White", QColor(0xF9F7F1)), false),
            pickerTile(sceneColor("797", "Royal Blue", QColor(0x13477D)), true),
            pickerTile(sceneColor("445", "Lemon", QColor(0xFFFB7A)), false),
            pickerTile(colorItem("custom_lilac", {}, {}, {}), false) }));
    column->addStretch();

    // The board is sized and shown before the save, so that its layout has placed the views by
    // then.
    board->resize(720, 640);
    board->show();
    scene.save(board, QStringLiteral("project_colour_views"));
    // Deleted by hand once the picture is saved, so the board does not stay behind in the scene's
    // window, which is its parent.
    delete board;
}

} // namespace

// The scene and the test class are registered by macros. The generated moc file is included last
// because a class with Q_OBJECT is defined in this source file and not in a header.
MOSALO_SCREENSHOT_SCENE(ProjectColourViews, colourViewsScene)

MOSALO_TEST(ProjectColorsWidgetsTest)
#include "project_colors_widgets_test.moc"
