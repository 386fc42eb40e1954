/*
 * Draws a KitSymbolSwatch into an image and reads its pixels to see what a symbol puts over the
 * colour; the rules for ink and text size are also checked on their own, as plain functions. Most
 * drawing tests go through drawn, then probe single pixels or compare the whole image with another
 * drawing. Pixel positions assume one image pixel to each widget unit, on a swatch 100 wide unless
 * a test passes another size. A light AppTheme is in the locator during each test.
 */
#include "styles/app_theme.h"
#include "support/kit_symbol_values.h"
#include "support/pixels.h"
#include "support/test_registry.h"
#include "utils/locator.h"
#include "widgets/kit_symbol_tile.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QImage>
#include <QTest>

#include <optional>

using namespace mosalo;
using test::channelDistance;
using test::makeKitSymbol;
using test::nearestPixel;

namespace {

const QColor kDarkInk = QColor::fromRgb(0x1C1C1C);
const QColor kWhite = Qt::white;

ColorCodeItem colored(const QColor &color)
{
    ColorCodeItem item;
    item.colorId = QStringLiteral("310");
    item.color = color;
    return item;
}

// Converting to one format without alpha lets the images be compared with each other as a whole.
QImage drawn(const ColorCodeItem &item, const std::optional<KitSymbol> &symbol, qreal size = 100)
{
    KitSymbolSwatch swatch(item, symbol, size);
    return swatch.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The smallest rectangle holding every pixel within 60 of `ink` in each channel.
QRect inkBox(const QImage &image, const QColor &ink)
{
    // Starts out null and grows with each matching pixel, so an image without the ink gives an
    // empty box.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (channelDistance(image.pixelColor(x, y), ink) < 60)
                box |= QRect(x, y, 1, 1);
    return box;
}

// A picture of a single colour, so the expected pixel is the same wherever it is probed and
// however it is scaled.
QByteArray pngOf(const QColor &color)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

const QString kTriangle = QStringLiteral("M 10 10 L 90 10 L 50 90 Z");

} // namespace

class KitSymbolTileTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { locator().emplace<AppTheme>(ThemeMode::light); }
    void cleanup() { locator().unregister<AppTheme>(); }

    void inkFollowsTheColoursLuminance_data()
    {
        QTest::addColumn<std::optional<QColor>>("color");
        QTest::addColumn<QColor>("ink");
        QTest::newRow("no colour") << std::optional<QColor>() << kDarkInk;
        QTest::newRow("white") << std::optional<QColor>(Qt::white) << kDarkInk;
        // Red counts with a weight of 0.299, and 0.299 × 255 = 76.245, which is dark enough for
        // white ink.
        QTest::newRow("pure red, 76.245") << std::optional<QColor>(Qt::red) << kWhite;
        QTest::newRow("yellow") << std::optional<QColor>(Qt::yellow) << kDarkInk;
        // The weights add up to one, so a grey has its own value as luminance. This row and the
        // next enclose the limit from both sides.
        QTest::newRow("grey 139") << std::optional<QColor>(QColor(139, 139, 139)) << kWhite;
        QTest::newRow("grey 141") << std::optional<QColor>(QColor(141, 141, 141)) << kDarkInk;
        QTest::newRow("black") << std::optional<QColor>(Qt::black) << kWhite;
    }

    void inkFollowsTheColoursLuminance()
    {
        QFETCH(std::optional<QColor>, color);
        QFETCH(QColor, ink);
        QCOMPARE(kitSymbolInk(color), ink);
    }

    void characterSizeFollowsTheCharactersAReaderSees_data()
    {
        QTest::addColumn<QString>("character");
        QTest::addColumn<qreal>("size");
        QTest::addColumn<qreal>("textSize");
        // One character takes 0.62 of the size: 36 × 0.62 = 22.32. Two take 0.44: 36 × 0.44 =
        // 15.84.
        QTest::newRow("one") << QStringLiteral("A") << 36.0 << 22.32;
        QTest::newRow("two") << QStringLiteral("AB") << 36.0 << 15.84;
        // QString holds this as two code units, as it does the accented letter below. Both must
        // count as one character and keep the factor 0.62.
        QTest::newRow("emoji of two code units") << QStringLiteral("\U0001F600") << 36.0 << 22.32;
        QTest::newRow("letter with a combining accent")
            << QStringLiteral("e\u0301") << 36.0 << 22.32;
        // Three characters use the same factor as two: 50 × 0.44 = 22.
        QTest::newRow("three on 50") << QStringLiteral("10+") << 50.0 << 22.0;
    }

    void characterSizeFollowsTheCharactersAReaderSees()
    {
        QFETCH(QString, character);
        QFETCH(qreal, size);
        QFETCH(qreal, textSize);
        QCOMPARE(kitSymbolTextSize(character, size), textSize);
    }

    void outlinesAreFilledInTheInkWithHoles()
    {
        // Outline units equal pixels on a swatch of 100. Both squares run in the same direction,
        // so the inner one is a hole only under the odd-even rule; a winding fill would cover it.
        const QImage image = drawn(colored(Qt::white),
            makeKitSymbol({},
                {},
                QStringLiteral(
                    "M 10 10 L 90 10 L 90 90 L 10 90 Z M 30 30 L 70 30 L 70 70 L 30 70 Z")));
        QCOMPARE(channelDistance(image.pixelColor(20, 50), kDarkInk), 0);
        QCOMPARE(channelDistance(image.pixelColor(50, 20), kDarkInk), 0);
        QCOMPARE(channelDistance(image.pixelColor(50, 50), kWhite), 0); // the hole
        // Below the outer square, which ends at 90.
        QCOMPARE(channelDistance(image.pixelColor(50, 95), kWhite), 0);
    }

    void anOutlineFarBeyondTheSquareFillsIt()
    {
        // The corners lie far outside the range of an int, so the outline must not be squeezed
        // into whole pixel numbers on its way to the painter.
        const QImage image = drawn(colored(Qt::white),
            makeKitSymbol({},
                {},
                QStringLiteral("M -100000000000000000 -100000000000000000 L 100000000000000000 "
                               "-100000000000000000 L 0 100000000000000000 Z")),
            36);
        // The pixel nearest to white is still as far from it as the ink, so the whole inner area
        // is inked.
        QCOMPARE(
            nearestPixel(image, QRect(4, 4, 28, 28), kWhite), channelDistance(kDarkInk, kWhite));
    }

    void aCharacterOnRedIsWhite()
    {
        const QImage image = drawn(colored(Qt::red), makeKitSymbol({}, QStringLiteral("8")));
        const QRect ink = inkBox(image, kWhite);
        QVERIFY(!ink.isEmpty());
        // Centred across.
        QVERIFY2(qAbs(ink.center().x() - 50) <= 2, qPrintable(QString::number(ink.center().x())));
        QVERIFY(ink.height() > 20);
    }

    void charactersAreDrawnAtTheirTextSize()
    {
        const QImage one = drawn(colored(Qt::white), makeKitSymbol({}, QStringLiteral("8")));
        const QImage two = drawn(colored(Qt::white), makeKitSymbol({}, QStringLiteral("88")));
        const qreal oneHeight = inkBox(one, kDarkInk).height();
        const qreal twoHeight = inkBox(two, kDarkInk).height();

        // Made only for its font, which is then set to the size and weight the drawn character
        // should have.
        KitSymbolSwatch swatch(colored(Qt::white), {}, 100);
        QFont font = swatch.font();
        // 62 is 100 × 0.62, the text size for a single character.
        font.setPixelSize(62);
        font.setWeight(QFont::Bold);
        const qreal glyphHeight
            = QFontMetricsF(font).tightBoundingRect(QStringLiteral("8")).height();
        // Two pixels of leeway for smoothed edges.
        QVERIFY2(qAbs(oneHeight - glyphHeight) <= 2,
            qPrintable(QStringLiteral("%1 against %2").arg(oneHeight).arg(glyphHeight)));
        // Two characters are drawn at 0.44 of the size and one at 0.62, so the heights should
        // relate as about 0.71 to 1.
        QVERIFY2(qAbs(twoHeight / oneHeight - 0.44 / 0.62) < 0.06,
            qPrintable(QStringLiteral("%1 against %2").arg(twoHeight).arg(oneHeight)));
    }

    void picturesAreClippedToTheSwatchCorners()
    {
        const QImage image
            = drawn(colored(Qt::white), makeKitSymbol({}, {}, {}, pngOf(QColor(0x2040C0))));
        QCOMPARE(channelDistance(image.pixelColor(50, 50), QColor(0x2040C0)), 0);
        // These two pixels lie outside the rounded corners, where the picture must not show.
        QCOMPARE(channelDistance(image.pixelColor(2, 98), QColor(0x2040C0)) > 60, true);
        QCOMPARE(channelDistance(image.pixelColor(1, 1), QColor(0x2040C0)) > 60, true);
    }

    void symbolsWithoutAnOverlayShowThePlainSwatch_data()
    {
        QTest::addColumn<KitSymbol>("symbol");
        QTest::newRow("number only") << makeKitSymbol(5);
        // The valid character is not shown in place of the broken outline: once an outline is
        // given, nothing else steps in for it.
        QTest::newRow("invalid outline")
            << makeKitSymbol({}, QStringLiteral("X"), QStringLiteral("M 10 L 20 20"));
        QTest::newRow("outline of moves only")
            << makeKitSymbol({}, {}, QStringLiteral("M 10 10 90 90"));
        QTest::newRow("picture that does not decode")
            << makeKitSymbol({}, {}, {}, QByteArray("not a picture"));
        QTest::newRow("empty picture") << makeKitSymbol({}, {}, {}, QByteArray());
    }

    void symbolsWithoutAnOverlayShowThePlainSwatch()
    {
        QFETCH(KitSymbol, symbol);
        const ColorCodeItem item = colored(QColor(0x3366CC));
        const QImage plain = drawn(item, std::nullopt);
        // The whole image has to match, so not even a trace of an overlay may be left.
        QCOMPARE(drawn(item, symbol), plain);
        QCOMPARE(channelDistance(plain.pixelColor(50, 50), QColor(0x3366CC)), 0);
    }

    void theOverlayIsTheOutlineThenTheCharacterThenThePicture_data()
    {
        QTest::addColumn<KitSymbol>("symbol");
        // Holds only the part that should win; the full symbol must look exactly like it.
        QTest::addColumn<KitSymbol>("sameAs");
        const QByteArray picture = pngOf(Qt::green);
        QTest::newRow("outline over character and picture") << makeKitSymbol(
            {}, QStringLiteral("X"), kTriangle, picture) << makeKitSymbol({}, {}, kTriangle);
        QTest::newRow("character over picture")
            << makeKitSymbol({}, QStringLiteral("X"), {}, picture)
            << makeKitSymbol({}, QStringLiteral("X"));
    }

    void theOverlayIsTheOutlineThenTheCharacterThenThePicture()
    {
        QFETCH(KitSymbol, symbol);
        QFETCH(KitSymbol, sameAs);
        const ColorCodeItem item = colored(Qt::white);
        // Without this check the comparison below would also pass if neither symbol drew anything.
        QVERIFY(drawn(item, sameAs) != drawn(item, std::nullopt));
        QCOMPARE(drawn(item, symbol), drawn(item, sameAs));
    }

    void aNewSymbolIsDrawnInPlaceOfTheOldOne()
    {
        const ColorCodeItem item = colored(Qt::white);
        KitSymbolSwatch swatch(
            item, makeKitSymbol({}, {}, QStringLiteral("M 10 10 L 90 10 L 90 90 Z")), 100);
        // The first triangle fills the upper right half and this one the lower left, so a leftover
        // of the old one would show in the comparison.
        swatch.setSymbol(makeKitSymbol({}, {}, QStringLiteral("M 10 10 L 10 90 L 90 90 Z")));
        QCOMPARE(swatch.grab().toImage().convertToFormat(QImage::Format_RGB32),
            drawn(item, makeKitSymbol({}, {}, QStringLiteral("M 10 10 L 10 90 L 90 90 Z"))));
        // Taking the symbol away has to bring back the plain swatch.
        swatch.setSymbol(std::nullopt);
        QCOMPARE(swatch.grab().toImage().convertToFormat(QImage::Format_RGB32),
            drawn(item, std::nullopt));
    }
};

MOSALO_TEST(KitSymbolTileTest)
#include "kit_symbol_tile_test.moc"
