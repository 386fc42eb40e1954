/*
 * Draws a year recap as a card of fixed size and loads the cover images for it.
 * RecapCardController holds the recap, the two show switches and the loaded covers; content()
 * snapshots them for paintRecapCard(), which both the on-screen RecapCard and the PNG export use,
 * so the two look alike. The layout helpers take a painter that may be null: a null one measures,
 * a real one draws the same layout. Callers that need the covers share one pending load, and png()
 * awaits it before rendering. RecapMiniMosaic is a separate small drawing that needs no recap.
 */
#include "pages/stats/recap_card.h"

#include "l10n/message_format.h"
#include "l10n/texts/stats_texts.h"
#include "styles/app_fonts.h"
#include "utils/logger.h"
#include "widgets/photo_thumbnails.h"

#include <QBuffer>
#include <QEvent>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTextLayout>
#include <QTimer>

#include <QCoro/QCoroFuture>
#include <QFuture>
#include <QPromise>

#include <algorithm>
#include <array>
#include <cmath>

namespace mosalo {

namespace {

// Goes through fromRgba because the QColor constructor taking a QRgb ignores its alpha, which
// kGemStrip needs.
QColor recapArgb(quint32 value)
{
    return QColor::fromRgba(value);
}

const QColor kBackground = recapArgb(0xFFFBFAFC);
const QColor kInk = recapArgb(0xFF241A2B);
const QColor kMuted = recapArgb(0xFF6B6170);
const QColor kAccent = recapArgb(0xFFB8009A);
const QColor kYearBorder = recapArgb(0xFFEDE6F0);
const QColor kUnlitLetter = recapArgb(0xFFCDC3D4);
// An alpha of 0x38 is 56 of 255, so the strip tints the shade under it at about 22% instead of
// hiding it.
const QColor kGemStrip = recapArgb(0x38240A28);
constexpr std::array<quint32, 6> kGemShades {
    0xFF6E1A78, 0xFF94078C, 0xFFBD009C, 0xFFE000B6, 0xFFFF3FCB, 0xFFFF86DC
};
constexpr std::array<quint32, 6> kMiniShades {
    0xFF9D0A86, 0xFFC4009E, 0xFFEC00BE, 0xFFFF5FD6, 0xFFFFA3E8, 0xFF5B2470
};

constexpr int kMargin = 64;
constexpr int kContentWidth = 952;
constexpr int kColumns = 46;
constexpr int kRows = 26;
// 46 columns of 20 make 920 and 26 rows make 520, which keeps the drawing inside the 952 × 552
// year box from its offset of 14.
constexpr int kCell = 20;
constexpr int kFooterHeight = 34;
// The gap kept between the body and the footer.
constexpr int kFooterGap = 40;
const QString kWebAddress = QStringLiteral("mosalo.app");
// paintYear() picks a character by a hash modulo 12, so this string must keep at least 12
// characters.
const QString kUnlitLetters = QStringLiteral("AK3M7ZH5TXB9");

// The 5 × 7 digits of the year drawing, rows top to bottom.
constexpr std::array<std::array<const char *, 7>, 10> kDigits { {
    { "01110", "10001", "10001", "10001", "10001", "10001", "01110" },
    { "00100", "01100", "00100", "00100", "00100", "00100", "01110" },
    { "01110", "10001", "00001", "00010", "00100", "01000", "11111" },
    { "11110", "00001", "00001", "01110", "00001", "00001", "11110" },
    { "00010", "00110", "01010", "10010", "11111", "00010", "00010" },
    { "11111", "10000", "11110", "00001", "00001", "10001", "01110" },
    { "00110", "01000", "10000", "11110", "10001", "10001", "01110" },
    { "11111", "00001", "00010", "00100", "01000", "01000", "01000" },
    { "01110", "10001", "10001", "01110", "10001", "10001", "01110" },
    { "01110", "10001", "10001", "01111", "00001", "00010", "01100" },
} };

constexpr quint32 kP = 374761393U;
constexpr quint32 kQ = 668265263U;
constexpr quint32 kM = 1274126177U;

// Mixes a cell's number into a repeatable value, so a cell looks the same on each repaint and in
// the export. Unsigned arithmetic wraps modulo 2^32 by definition. Zero stays zero: the cell at
// row 0, column 0 therefore takes letter 0, an A.
quint32 cellHash(quint32 x)
{
    quint32 h = x;
    h ^= h >> 13;
    h *= kM;
    h ^= h >> 16;
    return h;
}

// Registers four weights and returns the family of the first that loads. A file that fails is
// logged and skipped, so one missing weight does not stop the others; the interface font stands in
// when none loads.
QString registerRecapFonts()
{
    QString family;
    for (const char *name : { "LeagueSpartan-Regular.otf",
             "LeagueSpartan-Medium.otf",
             "LeagueSpartan-Bold.otf",
             "LeagueSpartan-ExtraBold.otf" }) {
        const QString resource = QStringLiteral(":/fonts/") + QLatin1String(name);
        const int id = QFontDatabase::addApplicationFont(resource);
        const QStringList families
            = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        if (families.isEmpty())
            logger().e(QStringLiteral("Could not load the shipped font: ") + resource);
        else if (family.isEmpty())
            family = families.first();
    }
    return family.isEmpty() ? uiFontFamily() : family;
}

QFont fontOf(const QString &family, qreal pixelSize, int weight, qreal letterSpacing = 0)
{
    QFont font(family);
    font.setPixelSize(std::max(1, qRound(pixelSize)));
    font.setWeight(QFont::Weight(weight));
    // Without hinting, glyph widths stay in proportion to the scale, so lines measured in card
    // units still fit when the card is painted smaller.
    font.setHintingPreference(QFont::PreferNoHinting);
    if (letterSpacing != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return font;
}

Language languageOf(const StatsTexts &l10n)
{
    return languageFromCode(l10n.localeName()).value_or(Language::en);
}

QString numberText(const StatsTexts &l10n, qint64 value)
{
    return decimalPatternNumber(languageOf(l10n), value);
}

// Lays out `text` wrapped in `width` (line height `lineHeight` × the font's size), at most
// `maxLines` lines with an ellipsis on the last; paints it at `origin` when a painter is given.
// Gives the height used.
qreal wrappedText(QPainter *painter,
    const QString &text,
    const QFont &font,
    const QColor &colour,
    QPointF origin,
    qreal width,
    qreal lineHeight = 0,
    int maxLines = 0)
{
    const QFontMetricsF metrics(font);
    // A line height is a factor of the pixel size: 1.15 at 30 pixels gives a step of 34.5. Zero
    // falls back to the font's own height.
    const qreal step = lineHeight > 0 ? lineHeight * font.pixelSize() : metrics.height();
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QList<QPair<QString, qreal>> lines;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width must be set before the line's length is read, because setting it is what lays
        // the line out.
        line.setLineWidth(width);
        QString part = text.mid(line.textStart(), line.textLength());
        // The last permitted line is elided when text remains after it. With maxLines 2 this is
        // tested once one line is stored, as 1 + 1 == 2; a maxLines of 0 sets no limit.
        if (maxLines > 0 && lines.size() + 1 == maxLines
            && line.textStart() + line.textLength() < text.size()) {
            // Elides the whole remaining text rather than the wrapped part, which would fit and
            // get no ellipsis. simplified() turns line breaks in it into spaces.
            part = metrics.elidedText(
                text.mid(line.textStart()).simplified(), Qt::ElideRight, width);
            lines.append({ part, line.naturalTextWidth() });
            break;
        }
        lines.append({ part.trimmed(), line.naturalTextWidth() });
    }
    layout.endLayout();
    if (painter) {
        painter->setFont(font);
        painter->setPen(colour);
        qreal y = origin.y();
        for (const auto &line : lines) {
            // The line's ascent centred in its step, as a line height does.
            const qreal baseline = y + (step - metrics.height()) / 2 + metrics.ascent();
            painter->drawText(QPointF(origin.x(), baseline), line.first);
            y += step;
        }
    }
    return step * lines.size();
}

qreal textWidth(const QString &text, const QFont &font)
{
    return QFontMetricsF(font).horizontalAdvance(text);
}

// A number drawn in one line, its font shrunk until it fits `width`.
qreal shrunkNumber(QPainter *painter, const QString &text, QFont font, QPointF origin, qreal width)
{
    qreal size = font.pixelSize();
    // Steps down by 2 until the text fits or the size reaches 8, so an extremely long number can
    // still exceed the width.
    while (size > 8 && textWidth(text, font) > width) {
        size -= 2;
        font.setPixelSize(qRound(size));
    }
    // The height is the final pixel size, not the font's line height: a number shrunk from 80 to
    // 60 takes 60, and its label moves up with it.
    const qreal height = font.pixelSize();
    if (painter) {
        const QFontMetricsF metrics(font);
        painter->setFont(font);
        painter->setPen(kAccent);
        painter->drawText(
            QPointF(origin.x(), origin.y() + (height - metrics.height()) / 2 + metrics.ascent()),
            text);
    }
    return height;
}

struct RecapLine {
    QString number;
    QString label;
};

// Gives one to three lines, which bodyWithoutCovers() lays out in three columns. The finished
// count is always there, even at zero; drills and hours are added only when they have something to
// show.
QList<RecapLine> linesOf(const RecapCardContent &content, const StatsTexts &l10n)
{
    const StatsRecap &recap = content.recap;
    QList<RecapLine> lines;
    lines.append({ numberText(l10n, recap.finished), l10n.statsKitsFinished(recap.finished) });
    // An infinite or undefined drill count becomes 0, since llround has no specified result for
    // it. A count of 0.4 also rounds to 0 and drops the line.
    const qint64 drills = std::isfinite(recap.drills) ? std::llround(recap.drills) : 0;
    if (drills > 0)
        lines.append({ numberText(l10n, drills), l10n.statsDrillsPlaced(drills) });
    if (content.drawsHours()) {
        const qint64 hours = std::chrono::duration_cast<std::chrono::hours>(recap.hours).count();
        lines.append({ numberText(l10n, hours), l10n.statsRecapHours(hours) });
    }
    return lines;
}

struct Favourite {
    QString label;
    QString name;
};

QList<Favourite> favouritesOf(const StatsRecap &recap, const StatsTexts &l10n)
{
    QList<Favourite> favourites;
    if (recap.favouriteShop)
        favourites.append({ l10n.statsRecapFavouriteShop(), *recap.favouriteShop });
    if (recap.favouriteArtist)
        favourites.append({ l10n.statsRecapFavouriteArtist(), *recap.favouriteArtist });
    return favourites;
}

// A wrapping row of favourite blocks; gives its height.
qreal favouriteBlocks(QPainter *painter,
    const QList<Favourite> &favourites,
    const RecapFonts &fonts,
    QPointF origin,
    qreal width,
    qreal labelSize,
    qreal nameSize,
    qreal across,
    qreal down)
{
    const QFont labelFont = fontOf(fonts.words, labelSize, 400);
    const QFont nameFont = fontOf(fonts.numbers, nameSize, 700);
    qreal x = 0;
    qreal y = 0;
    qreal rowHeight = 0;
    for (const Favourite &favourite : favourites) {
        // A block is as wide as its longer text, up to 440. The extra unit keeps a text of exactly
        // that width from wrapping through rounding.
        const qreal blockWidth = std::min<qreal>(440,
            std::max(textWidth(favourite.label, labelFont), textWidth(favourite.name, nameFont))
                + 1);
        // Two blocks of 440 fit a row of 952 with 64 between them, 944 in all, but not the 512
        // beside the covers, where the second starts a new row. The test on x keeps a block that
        // is too wide from leaving an empty row above it.
        if (x > 0 && x + blockWidth > width) {
            x = 0;
            y += rowHeight + down;
            rowHeight = 0;
        }
        const QPointF at(origin.x() + x, origin.y() + y);
        const qreal labelHeight
            = wrappedText(painter, favourite.label, labelFont, kMuted, at, blockWidth);
        const qreal nameHeight = wrappedText(painter,
            favourite.name,
            nameFont,
            kInk,
            at + QPointF(0, labelHeight + 4),
            blockWidth,
            0,
            2);
        rowHeight = std::max(rowHeight, labelHeight + 4 + nameHeight);
        x += blockWidth + across;
    }
    return favourites.isEmpty() ? 0 : y + rowHeight;
}

QFont titleFont(const RecapFonts &fonts, qreal size)
{
    return fontOf(fonts.words, size, 800, -1.5);
}

// The body without covers; gives its height.
qreal bodyWithoutCovers(QPainter *painter,
    const RecapCardContent &content,
    const StatsTexts &l10n,
    const RecapFonts &fonts)
{
    qreal y = 0;
    y += wrappedText(painter,
        l10n.statsRecapTitle(),
        titleFont(fonts, 72),
        kInk,
        QPointF(0, y),
        kContentWidth,
        1);
    y += 44;
    // Two gaps of 24 leave (952 - 48) / 3, about 301.3, for each column. The width does not depend
    // on the number of lines, so a single line still takes a third.
    const qreal column = (kContentWidth - 2 * 24) / 3.0;
    const QList<RecapLine> lines = linesOf(content, l10n);
    qreal rowHeight = 0;
    for (int i = 0; i < lines.size(); ++i) {
        const qreal x = i * (column + 24);
        const qreal numberHeight = shrunkNumber(
            painter, lines[i].number, fontOf(fonts.numbers, 80, 700), QPointF(x, y), column);
        const qreal labelHeight = wrappedText(painter,
            lines[i].label,
            fontOf(fonts.words, 30, 500),
            kInk,
            QPointF(x, y + numberHeight + 8),
            column,
            1.15);
        rowHeight = std::max(rowHeight, numberHeight + 8 + labelHeight);
    }
    y += rowHeight;
    const QList<Favourite> favourites = favouritesOf(content.recap, l10n);
    if (!favourites.isEmpty()) {
        y += 48;
        y += favouriteBlocks(
            painter, favourites, fonts, QPointF(0, y), kContentWidth, 24, 32, 64, 20);
    }
    return y;
}

constexpr int kCoverSide = 124;
constexpr int kCoverGap = 10;
// Three covers of 124 with two gaps of 10: 372 + 20 = 392.
constexpr int kCoverGridWidth = 392;
constexpr int kCoverGridGap = 48;

// The body with covers; gives its height.
qreal bodyWithCovers(QPainter *painter,
    const RecapCardContent &content,
    const StatsTexts &l10n,
    const RecapFonts &fonts)
{
    // The text column gets 952 - 48 - 392 = 512.
    const qreal left = kContentWidth - kCoverGridGap - kCoverGridWidth;
    qreal y = wrappedText(
        painter, l10n.statsRecapTitle(), titleFont(fonts, 64), kInk, QPointF(0, 0), left, 1);
    y += 34;
    const QFont numberFont = fontOf(fonts.numbers, 64, 700);
    const QFont labelFont = fontOf(fonts.words, 28, 500);
    const QFontMetricsF numberMetrics(numberFont);
    const QFontMetricsF labelMetrics(labelFont);
    const QList<RecapLine> lines = linesOf(content, l10n);
    for (int i = 0; i < lines.size(); ++i) {
        if (i > 0)
            y += 18;
        // The two trailing spaces are part of the measured width and so form the gap before the
        // label.
        const QString number = lines[i].number + QStringLiteral("  ");
        QString label = lines[i].label;
        label.replace(u' ', QChar(0x00A0));
        const qreal numberWidth = numberMetrics.horizontalAdvance(number);
        const qreal labelWidth = labelMetrics.horizontalAdvance(label);
        const qreal baseline = y + numberMetrics.ascent();
        if (painter) {
            painter->setFont(numberFont);
            painter->setPen(kAccent);
            painter->drawText(QPointF(0, baseline), number);
        }
        if (numberWidth + labelWidth <= left) {
            if (painter) {
                painter->setFont(labelFont);
                painter->setPen(kInk);
                painter->drawText(QPointF(numberWidth, baseline), label);
            }
            y += numberMetrics.height();
        } else {
            // The label does not fit beside the number: it goes below, as one unit.
            y += numberMetrics.height();
            // Passes the label with its ordinary spaces instead of the no-break copy, so that a
            // long one can wrap at words.
            y += wrappedText(painter, lines[i].label, labelFont, kInk, QPointF(0, y), left);
        }
    }
    const QList<Favourite> favourites = favouritesOf(content.recap, l10n);
    if (!favourites.isEmpty()) {
        y += 34;
        y += favouriteBlocks(painter, favourites, fonts, QPointF(0, y), left, 22, 28, 32, 16);
    }
    const qsizetype covers = std::min<qsizetype>(content.covers.size(), kRecapMaxCovers);
    const qreal gridLeft = left + kCoverGridGap;
    for (qsizetype i = 0; i < covers && painter; ++i) {
        const QRectF box(gridLeft + (i % 3) * (kCoverSide + kCoverGap),
            (i / 3) * (kCoverSide + kCoverGap),
            kCoverSide,
            kCoverSide);
        const QImage &image = content.covers[i];
        // Cropped to fill the square around the centre.
        const qreal side = std::min(image.width(), image.height());
        // An image of 300 × 200 gives a side of 200 and a source starting at x 50, so 50 is cut
        // from the left and from the right.
        const QRectF source((image.width() - side) / 2, (image.height() - side) / 2, side, side);
        QPainterPath clip;
        clip.addRoundedRect(box, 10, 10);
        painter->save();
        painter->setClipPath(clip);
        painter->drawImage(box, image, source);
        painter->restore();
    }
    // The integer division rounds up to whole rows: 4 covers give 6 / 3 = 2 rows and 2 × 134 - 10
    // = 258.
    const qreal gridHeight
        = covers == 0 ? 0 : ((covers + 2) / 3) * (kCoverSide + kCoverGap) - kCoverGap;
    return std::max(y, gridHeight);
}

void paintGem(QPainter &painter, const QRectF &box)
{
    painter.save();
    painter.translate(box.topLeft());
    // The outline is written on a 24 × 24 grid and scaled to the box, pen included: in the
    // footer's box of 34 the pen of 1.8 becomes about 2.55.
    painter.scale(box.width() / 24.0, box.height() / 24.0);
    QPen pen(kAccent, 1.8);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const std::array<QPointF, 5> outline {
        QPointF(6, 3), QPointF(18, 3), QPointF(22, 9), QPointF(12, 21), QPointF(2, 9)
    };
    painter.drawPolygon(outline.data(), int(outline.size()));
    painter.drawLine(QPointF(2, 9), QPointF(22, 9));
    const std::array<QPointF, 3> facet { QPointF(9, 3), QPointF(12, 9), QPointF(15, 3) };
    painter.drawPolyline(facet.data(), int(facet.size()));
    painter.drawLine(QPointF(12, 9), QPointF(12, 21));
    painter.restore();
}

void paintYear(QPainter &painter, int year, QPointF origin, const RecapFonts &fonts)
{
    const QFont letterFont = fontOf(fonts.numbers, 10, 500);
    painter.setFont(letterFont);
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            const QRectF cell(origin.x() + column * kCell, origin.y() + row * kCell, kCell, kCell);
            const auto r = static_cast<quint32>(row);
            const auto c = static_cast<quint32>(column);
            if (!recapYearCellLit(year, row, column)) {
                const quint32 index = cellHash(r * kQ + c * kP) % 12;
                painter.setPen(kUnlitLetter);
                painter.drawText(cell, Qt::AlignCenter, kUnlitLetters.at(index));
                continue;
            }
            // Runs from 0 at column 0, row 6 to 1 at column 45, row 19. Columns weigh three times
            // as much as rows, so the shade changes mostly from left to right.
            const double position = column / 45.0 * 0.75 + (row - 6) / 13.0 * 0.25;
            // The far corner gives floor(6) = 6, one past the last shade, which the clamp brings
            // back to 5.
            int shade = std::clamp(static_cast<int>(std::floor(position * 6)), 0, 5);
            // Of the seven remainders, 0 asks for one shade lower and 1 for one higher, within 0
            // to 5; the other five keep the gradient's shade.
            const quint32 jitter = cellHash(r * kP + c * kQ) % 7;
            if (jitter == 0)
                shade = std::max(0, shade - 1);
            else if (jitter == 1)
                shade = std::min(5, shade + 1);
            const QRectF gem = cell.adjusted(1, 1, -1, -1);
            QPainterPath clip;
            clip.addRoundedRect(gem, 3, 3);
            // The clip is undone by restore(); left in place it would hide the following cells.
            painter.save();
            painter.setClipPath(clip);
            painter.fillRect(gem, recapArgb(kGemShades[shade]));
            QPainterPath highlight;
            highlight.moveTo(gem.topLeft());
            highlight.lineTo(gem.left() + 8.64, gem.top());
            highlight.lineTo(gem.left(), gem.top() + 8.64);
            highlight.closeSubpath();
            painter.fillPath(highlight, QColor(255, 255, 255, 153));
            painter.fillRect(QRectF(gem.left(), gem.bottom() - 2, gem.width(), 2), kGemStrip);
            painter.restore();
        }
    }
}

void paintFooter(QPainter &painter, QPointF origin, const RecapFonts &fonts)
{
    paintGem(painter, QRectF(origin, QSizeF(kFooterHeight, kFooterHeight)));
    const QFont nameFont = fontOf(fonts.numbers, 32, 700, -0.5);
    const QFontMetricsF nameMetrics(nameFont);
    painter.setFont(nameFont);
    painter.setPen(kInk);
    const qreal middle = origin.y() + kFooterHeight / 2.0;
    painter.drawText(QPointF(origin.x() + kFooterHeight + 12,
                         middle + (nameMetrics.ascent() - nameMetrics.descent()) / 2),
        QStringLiteral("Mosalo"));
    const QFont addressFont = fontOf(fonts.numbers, 24, 400);
    const QFontMetricsF addressMetrics(addressFont);
    painter.setFont(addressFont);
    painter.setPen(kMuted);
    painter.drawText(
        QPointF(origin.x() + kContentWidth - addressMetrics.horizontalAdvance(kWebAddress),
            middle + (addressMetrics.ascent() - addressMetrics.descent()) / 2),
        kWebAddress);
}

} // namespace

QString recapFontFamily()
{
    // The static registers the fonts on the first call and keeps the family, so repaints do not
    // register them again.
    static const QString family = registerRecapFonts();
    return family;
}

RecapFonts recapFontsFor(const QString &localeName)
{
    const QString recap = recapFontFamily();
    const bool ukrainian = localeName.startsWith(QLatin1String("uk"));
    // In Ukrainian the words use the interface font; the numbers, and the shop and artist names
    // drawn with them, keep the recap font.
    return RecapFonts { .words = ukrainian ? uiFontFamily() : recap, .numbers = recap };
}

bool RecapCardContent::drawsCovers() const
{
    return showCovers && !covers.isEmpty();
}

bool RecapCardContent::drawsHours() const
{
    return showHours && recap.hours >= std::chrono::hours(1);
}

bool recapYearCellLit(int year, int row, int column)
{
    // The digits take 14 rows, 6 to 19: seven font rows, each doubled.
    if (row < 6 || row > 19)
        return false;
    const QString digits = QString::number(year);
    const int n = int(digits.size());
    // A digit takes 10 columns and a gap of 2. Four digits start at (48 - 48) / 2 = 0 and three at
    // 6; with five the formula turns negative and is held at 0.
    const int start = std::max(0, (48 - 12 * n) / 2);
    for (int i = 0; i < n; ++i) {
        const QChar digit = digits.at(i);
        if (!digit.isDigit())
            continue;
        const int left = start + 12 * i;
        if (column < left || column >= left + 10)
            continue;
        // For year 2024, row 8, column 13: the second digit starts at 12, so font row 1 and font
        // column 0 of the digit 0 are read, which hold a 1, and the cell is lit.
        const int fontRow = (row - 6) / 2;
        const int fontColumn = (column - left) / 2;
        return kDigits[digit.digitValue()][fontRow][fontColumn] == '1';
    }
    return false;
}

QString recapFileName(int year)
{
    return QStringLiteral("mosalo-%1.png").arg(year);
}

void paintRecapCard(QPainter &painter, const RecapCardContent &content, const StatsTexts &l10n)
{
    const RecapFonts fonts = recapFontsFor(l10n.localeName());
    painter.save();
    painter.setRenderHints(
        QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    painter.fillRect(QRect(QPoint(0, 0), kRecapCardSize), kBackground);

    // The year box and its drawing.
    const QRectF yearBox(kMargin + 1, kMargin + 1, kContentWidth - 2, 552 - 2);
    painter.setPen(QPen(kYearBorder, 2));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(yearBox, 19, 19);
    paintYear(painter, content.recap.year, QPointF(kMargin + 14, kMargin + 14), fonts);

    // The body, shrunk to fit between the year box and the footer when too tall.
    const bool covers = content.drawsCovers();
    const qreal top = kMargin + 552 + (covers ? 52 : 56);
    const qreal footerTop = kRecapCardSize.height() - kMargin - kFooterHeight;
    const qreal room = footerTop - kFooterGap - top;
    // Measures first with a null painter. The painting below must call the same function with the
    // same content, or the scale would not match.
    const qreal height = covers ? bodyWithCovers(nullptr, content, l10n, fonts)
                                : bodyWithoutCovers(nullptr, content, l10n, fonts);
    painter.save();
    // Translates before scaling, so the margin and the top edge keep their place and only the body
    // shrinks.
    painter.translate(kMargin, top);
    if (height > room && height > 0) {
        const qreal scale = room / height;
        painter.scale(scale, scale);
    }
    if (covers)
        bodyWithCovers(&painter, content, l10n, fonts);
    else
        bodyWithoutCovers(&painter, content, l10n, fonts);
    painter.restore();

    paintFooter(painter, QPointF(kMargin, footerTop), fonts);
    painter.restore();
}

QImage renderRecapImage(const RecapCardContent &content, const StatsTexts &l10n)
{
    QImage image(kRecapCardSize, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(1);
    image.fill(kBackground);
    QPainter painter(&image);
    paintRecapCard(painter, content, l10n);
    painter.end();
    return image;
}

QByteArray renderRecapPng(const RecapCardContent &content, const StatsTexts &l10n)
{
    const QImage image = renderRecapImage(content, l10n);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // RGB32 has no alpha channel, and nothing is lost because an opaque background fills the whole
    // card. A failed save gives empty bytes.
    if (!image.convertToFormat(QImage::Format_RGB32).save(&buffer, "PNG"))
        return {};
    return bytes;
}

// ---- RecapMiniMosaic ----

RecapMiniMosaic::RecapMiniMosaic(int side, bool round, QWidget *parent)
    : QWidget(parent)
    , side_(side)
    , round_(round)
{
    setFixedSize(side_, side_);
}

QSize RecapMiniMosaic::sizeHint() const
{
    return { side_, side_ };
}

void RecapMiniMosaic::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0.5, 0.5, side_ - 1, side_ - 1);
    painter.setPen(QPen(recapArgb(0xFFECE6EF), 1));
    painter.setBrush(kBackground);
    const qreal radius = round_ ? 8 : 7;
    painter.drawRoundedRect(box, radius, radius);
    // Six cells and five gaps of 2 fill 80% of the inner side: for a side of 40, (38 × 0.8 - 10) /
    // 6 = 3.4. The side must exceed 14.5, or the cells have no size.
    const qreal cell = ((side_ - 2) * 0.8 - 10) / 6.0;
    const qreal grid = 6 * cell + 5 * 2;
    const qreal left = (side_ - grid) / 2;
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 6; ++i) {
        for (int j = 0; j < 6; ++j) {
            const QColor colour = (i + j) % 5 == 0 ? recapArgb(0xFFE4DEE8)
                                                   : recapArgb(kMiniShades[(2 * i + j) % 6]);
            painter.setBrush(colour);
            const QRectF square(left + j * (cell + 2), left + i * (cell + 2), cell, cell);
            if (round_)
                painter.drawEllipse(square);
            else
                painter.drawRoundedRect(square, 1, 1);
        }
    }
}

// ---- RecapCardController ----

struct RecapCardController::PendingLoad {
    QStringList urls;
    // One entry per address: none while it loads, then the image (null when it failed).
    QList<std::optional<QImage>> images;
    QPromise<void> promise;
    QFuture<void> done;
    QMetaObject::Connection watching;
};

namespace {

QStringList coverUrls(const StatsRecap &recap)
{
    QStringList urls;
    for (const Project &kit : recap.covers)
        urls.append(kit->imageUrl.value_or(QString()));
    return urls;
}

} // namespace

// The photo cache is used by reference, so it must outlive the controller. alive_ is shared with
// running coroutines, which can still be waiting when the controller is destroyed.
RecapCardController::RecapCardController(PhotoThumbnails &photos, StatsRecap recap, QObject *parent)
    : QObject(parent)
    , photos_(photos)
    , recap_(std::move(recap))
    , alive_(std::make_shared<bool>(true))
{
}

// The flag is cleared before the pending load is finished, so a waiter that wakes up sees that the
// controller is gone and touches none of its members.
RecapCardController::~RecapCardController()
{
    *alive_ = false;
    dropPendingLoad();
}

void RecapCardController::dropPendingLoad()
{
    if (!pending_)
        return;
    // Waiters wake up, see that nothing was loaded, and start a load of the current covers.
    const std::shared_ptr<PendingLoad> pending = std::exchange(pending_, nullptr);
    // The connection's lambda holds the load, so disconnecting is also what lets the load be
    // freed.
    QObject::disconnect(pending->watching);
    pending->promise.finish();
}

void RecapCardController::setRecap(StatsRecap recap)
{
    // Loaded images stay when the cover addresses and their order are unchanged, so new figures
    // alone do not blank the card.
    if (coverUrls(recap_).join(u'\n') != coverUrls(recap).join(u'\n')) {
        covers_.clear();
        coversLoaded_ = false;
        recap_ = std::move(recap);
        // Comes after the new recap is in place, because a waiter that wakes up starts its load
        // from recap_.
        dropPendingLoad();
    } else {
        recap_ = std::move(recap);
    }
    Q_EMIT changed();
}

void RecapCardController::setShowCovers(bool show)
{
    showCovers_ = show;
    Q_EMIT changed();
}

void RecapCardController::setShowHours(bool show)
{
    showHours_ = show;
    Q_EMIT changed();
}

bool RecapCardController::offersCovers() const
{
    // True until the covers are known, so they are on offer during loading; afterwards at least
    // one image must have arrived.
    return !coversLoaded_ || !covers_.isEmpty();
}

bool RecapCardController::offersHours() const
{
    return recap_.hours >= std::chrono::hours(1);
}

QString RecapCardController::fileName() const
{
    return recapFileName(recap_.year);
}

RecapCardContent RecapCardController::content() const
{
    return RecapCardContent {
        .recap = recap_, .covers = covers_, .showCovers = showCovers_, .showHours = showHours_
    };
}

// Waiters share one load: the first starts it and later ones await the same future. The loop runs
// again when setRecap() dropped the load in the meantime.
QCoro::Task<> RecapCardController::loadCovers()
{
    // A copy in the coroutine's frame, readable after the controller is gone; the loop tests it
    // before it reads a member.
    const std::shared_ptr<bool> alive = alive_;
    while (*alive && !coversLoaded_) {
        if (!pending_)
            startLoad();
        // startLoad() can finish at once, when there are no covers or the cache has an answer for
        // each, and then leaves nothing to wait for.
        if (coversLoaded_ || !pending_)
            break;
        QFuture<void> done = pending_->done;
        co_await done;
    }
}

void RecapCardController::startLoad()
{
    auto pending = std::make_shared<PendingLoad>();
    pending->urls = coverUrls(recap_);
    pending->images.resize(pending->urls.size());
    pending->promise.start();
    pending->done = pending->promise.future();
    // Set before the first pollLoad() and before signals arrive, as both read pending_.
    pending_ = pending;
    // Every cover asks the photo cache at once (they load side by side); each answer of the
    // cache looks at the covers still loading.
    pending->watching
        = connect(&photos_, &PhotoThumbnails::changed, this, [this, pending](const QString &url) {
              if (pending_ == pending && pending->urls.contains(url))
                  pollLoad();
          });
    pollLoad();
}

void RecapCardController::pollLoad()
{
    const std::shared_ptr<PendingLoad> pending = pending_;
    if (!pending)
        return;
    const QSize box(kRecapCoverSide, kRecapCoverSide);
    bool loading = false;
    for (qsizetype i = 0; i < pending->urls.size(); ++i) {
        if (pending->images[i])
            continue;
        // The thumbnail first; the cache falls back to the full photo by itself.
        const PhotoThumbnails::Image image
            = photos_.thumbnail(pending->urls[i], box, 1.0, PhotoThumbnails::Fit::cover);
        if (image.status == PhotoThumbnails::Status::ready)
            pending->images[i] = image.pixmap.toImage();
        else if (image.status == PhotoThumbnails::Status::failed)
            pending->images[i] = QImage();
        else
            loading = true;
    }
    // Nothing is published until each cover has loaded or failed, so the covers appear together.
    if (loading)
        return;
    QList<QImage> images;
    for (const std::optional<QImage> &image : pending->images) {
        // Failed covers are left out and the rest move up, so the grid has no holes.
        if (image && !image->isNull())
            images.append(*image);
    }
    covers_ = std::move(images);
    coversLoaded_ = true;
    // The results are stored and pending_ is cleared before the promise finishes, so a waiter that
    // continues finds coversLoaded_ true and no pending load.
    pending_.reset();
    QObject::disconnect(pending->watching);
    pending->promise.finish();
    Q_EMIT changed();
}

// l10n is held by reference across the wait, so it must live until the task ends.
QCoro::Task<QByteArray> RecapCardController::png(const StatsTexts &l10n)
{
    const std::shared_ptr<bool> alive = alive_;
    auto load = loadCovers();
    co_await std::move(load);
    if (!*alive)
        co_return QByteArray();
    // The content is read after the wait, so switches changed in the meantime count.
    co_return renderRecapPng(content(), l10n);
}

// ---- RecapCard ----

RecapCard::RecapCard(RecapCardController &controller, QWidget *parent)
    : QWidget(parent)
    , controller_(&controller)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    connect(&controller, &RecapCardController::changed, this, [this] { update(); });
}

QSize RecapCard::sizeHint() const
{
    return { 360, heightForWidth(360) };
}

int RecapCard::heightForWidth(int width) const
{
    return qRound(width * double(kRecapCardSize.height()) / kRecapCardSize.width());
}

void RecapCard::changeEvent(QEvent *event)
{
    // The texts are looked up while painting, so a repaint is enough.
    if (event->type() == QEvent::LanguageChange)
        update();
    QWidget::changeEvent(event);
}

void RecapCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const qreal scale = std::min(
        width() / double(kRecapCardSize.width()), height() / double(kRecapCardSize.height()));
    const QSizeF shown = QSizeF(kRecapCardSize) * scale;
    const QPointF origin((width() - shown.width()) / 2, (height() - shown.height()) / 2);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(origin, shown), 12, 12);
    painter.setClipPath(clip);
    // While the covers load only the blank card shows, so it does not jump from the layout without
    // covers to the one with them.
    if (!controller_ || !controller_->coversLoaded()) {
        painter.fillRect(QRectF(origin, shown), kBackground);
        return;
    }
    painter.translate(origin);
    painter.scale(scale, scale);
    paintRecapCard(painter, controller_->content(), StatsTexts::of(this));
}

} // namespace mosalo
