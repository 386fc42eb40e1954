/*
 * Draws and styles the parts of a legend view: a picture part, a pill, a pair of buttons, a sample
 * drawing and the style sheets of three button kinds. A LegendPicturePart keeps its settings in
 * fields; painting turns the part into source pixels, then into a placement, draws the picture and
 * lays the band over it. Both of those steps are static and need no widget, as is the width test
 * that LegendButtonPair runs on each relayout. The widgets paint from their fields, so a setter
 * must ask for a repaint to be seen.
 */
#include "widgets/legend_views.h"

#include "styles/app_theme.h"
#include "styles/roles_of.h"
#include "styles/theme_data.h"
#include "styles/theme_style_sheet.h"
#include "widgets/project_colors_palette.h"

#include <QBoxLayout>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace mosalo {

namespace {

// Named for the theme, not the shade: kAccentLight is the deep pink used on light themes,
// kAccentDark the light pink used on dark ones.
constexpr QRgb kAccentLight = 0xFFA3007F;
constexpr QRgb kAccentDark = 0xFFFF79C6;
// Used both in the width test of fitsSideBySide() and as the spacing in relayout(), so the test
// matches the row it decides on.
constexpr int kPairGap = 12;
constexpr int kPairRowGap = 10;

// The size the whole source takes in the space. A source of 200 × 100 in a space of 100 × 100
// becomes 100 × 50 for contain, 200 × 100 for cover, which placement() then trims, and 100 × 100
// for fill, which gives up the proportions.
QSizeF fitted(PictureFit fit, const QSizeF &source, const QSizeF &space)
{
    switch (fit) {
    case PictureFit::fill:
        return space;
    case PictureFit::contain:
        return source.scaled(space, Qt::KeepAspectRatio);
    case PictureFit::cover:
        return source.scaled(space, Qt::KeepAspectRatioByExpanding);
    }
    return space;
}

// `inner` placed inside `outer` by the alignment.
QRectF aligned(const QSizeF &inner, const QRectF &outer, Qt::Alignment alignment)
{
    // Each axis starts centred and moves only for an edge flag, so an alignment without one for
    // that axis leaves it centred.
    qreal x = outer.left() + (outer.width() - inner.width()) / 2;
    qreal y = outer.top() + (outer.height() - inner.height()) / 2;
    if (alignment & Qt::AlignLeft)
        x = outer.left();
    else if (alignment & Qt::AlignRight)
        x = outer.right() - inner.width();
    if (alignment & Qt::AlignTop)
        y = outer.top();
    else if (alignment & Qt::AlignBottom)
        y = outer.bottom() - inner.height();
    return { QPointF(x, y), inner };
}

} // namespace

QColor legendAccentText(const QWidget *view)
{
    return QColor::fromRgba(rolesOf(view).isDark() ? kAccentDark : kAccentLight);
}

QString legendBoldPart(const QString &text, const QString &part)
{
    // Searched in the raw text, before escaping, so that `at` is an offset into `text` and a part
    // holding a character such as & is still found. The three pieces are then escaped one by one,
    // leaving the bold tags as the only markup.
    const qsizetype at = part.isEmpty() ? -1 : text.indexOf(part);
    // The text is escaped here too, so either result can be shown as rich text.
    if (at < 0)
        return text.toHtmlEscaped();
    return text.left(at).toHtmlEscaped() + QStringLiteral("<b>") + part.toHtmlEscaped()
        + QStringLiteral("</b>") + text.mid(at + part.size()).toHtmlEscaped();
}

void paintDashedOutline(QPainter &painter,
    const QRectF &box,
    qreal radius,
    const QColor &color,
    qreal width,
    qreal dash,
    qreal period)
{
    // `width` is a divisor below and must not be zero. For a width of 2, a dash of 6 and a period
    // of 10 the pattern is 3 and 2: dashes of 6 with gaps of 4.
    QPen pen(color, width);
    // The pen's default square cap would lengthen each dash by half a stroke width at both ends
    // and shrink the gaps.
    pen.setCapStyle(Qt::FlatCap);
    // Qt counts the pattern in stroke widths.
    pen.setDashPattern({ dash / width, (period - dash) / width });
    // The caller's pen, brush and render hints come back with restore().
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box, radius, radius);
    painter.restore();
}

LegendPicturePart::LegendPicturePart(QWidget *parent)
    : QWidget(parent)
{
    // Clicks go through to the widget beneath, so the picture can lie inside something clickable.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Rounds outwards, so a pixel touched only in part is included. For a picture 10 wide and a part
// from 0.25 to 0.75 the edges are floor(2.5) = 2 and ceil(7.5) = 8, which gives the six columns 2
// to 7.
QRect LegendPicturePart::sourceRect(QSize picture, const std::optional<QRectF> &part)
{
    // An empty size counts as 1 × 1, which keeps the limits below in order.
    const int width = std::max(1, picture.width());
    const int height = std::max(1, picture.height());
    if (!part)
        return { 0, 0, width, height };
    const auto clampTo = [](double value, int high) {
        // std::clamp lets NaN through, and converting that to int is undefined, so a value that is
        // not finite becomes 0.
        if (!std::isfinite(value))
            return 0;
        return static_cast<int>(std::clamp(value, 0.0, static_cast<double>(high)));
    };
    // A part that begins at or past the right edge falls back to the last column, and `right` is
    // at least one further, so the width never drops to zero. The rows work the same way.
    const int left = std::min(clampTo(std::floor(part->left() * width), width), width - 1);
    const int top = std::min(clampTo(std::floor(part->top() * height), height), height - 1);
    const int right = std::max(clampTo(std::ceil(part->right() * width), width), left + 1);
    const int bottom = std::max(clampTo(std::ceil(part->bottom() * height), height), top + 1);
    // QRect's corner points are inclusive, hence one less than the exclusive right and bottom.
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

std::optional<LegendPicturePart::Placement> LegendPicturePart::placement(
    const QRect &source, PictureFit fit, Qt::Alignment alignment, const QSizeF &space)
{
    if (space.width() <= 0 || space.height() <= 0 || source.isEmpty())
        return std::nullopt;
    const QSizeF sourceSize = source.size();
    const QSizeF destination = fitted(fit, sourceSize, space);
    // What of the source the destination shows: all of it, unless it overflows the space.
    QSizeF shownSource = sourceSize;
    QSizeF shownDestination = destination;
    // Trims source and destination by the same ratio, so the scale stays as it was. With cover, a
    // source of 200 × 100 in 100 × 100 keeps 200 * 100 / 200 = 100 source columns; centred, they
    // start at column 50.
    if (destination.width() > space.width()) {
        shownSource.setWidth(sourceSize.width() * space.width() / destination.width());
        shownDestination.setWidth(space.width());
    }
    if (destination.height() > space.height()) {
        shownSource.setHeight(sourceSize.height() * space.height() / destination.height());
        shownDestination.setHeight(space.height());
    }
    // One alignment serves both: it picks which piece of a trimmed source is kept, and where a
    // destination smaller than the space sits.
    return Placement { aligned(shownSource, QRectF(source), alignment),
        aligned(shownDestination, QRectF(QPointF(0, 0), space), alignment) };
}

void LegendPicturePart::setPicture(const QImage &picture)
{
    picture_ = picture;
    update();
}

void LegendPicturePart::setPart(const std::optional<QRectF> &part)
{
    // The new value is stored in any case; the old one that std::exchange returns only decides
    // whether a repaint is needed.
    if (std::exchange(part_, part) != part)
        update();
}

void LegendPicturePart::setFit(PictureFit fit)
{
    if (std::exchange(fit_, fit) != fit)
        update();
}

void LegendPicturePart::setAlignment(Qt::Alignment alignment)
{
    if (std::exchange(alignment_, alignment) != alignment)
        update();
}

void LegendPicturePart::setBand(const std::optional<PictureBand> &band)
{
    if (std::exchange(band_, band) != band)
        update();
}

void LegendPicturePart::setRadius(qreal radius)
{
    radius_ = radius;
    update();
}

void LegendPicturePart::paintEvent(QPaintEvent *)
{
    if (picture_.isNull())
        return;
    const QRect source = sourceRect(picture_.size(), part_);
    const auto place = placement(source, fit_, alignment_, size());
    if (!place)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    // The clip stays set for the rest of the painting, so the veil and the band's outline follow
    // the rounded corners too.
    if (radius_ > 0) {
        QPainterPath clip;
        clip.addRoundedRect(place->destination, radius_, radius_);
        painter.setClipPath(clip);
    }
    painter.drawImage(place->destination, picture_, place->source);
    if (!band_)
        return;
    // View pixels per picture pixel, measured down the height, the only direction in which a band
    // has a position.
    const qreal scale = place->destination.height() / place->source.height();
    // Maps a fraction of the whole part's height to a y in the view, allowing for rows that cover
    // has trimmed. With a part of 100 rows of which 25 to 75 are shown 200 high, the scale is 4:
    // 0.5 lands on (50 - 25) * 4 = 100, while 0.1 gives -60 and is clamped to the top.
    const auto at = [&](double fraction) {
        return place->destination.top()
            + (source.top() + fraction * source.height() - place->source.top()) * scale;
    };
    const QRectF dest = place->destination;
    const qreal bandTop = std::clamp(at(band_->top), dest.top(), dest.bottom());
    // The lower limit is bandTop, so the band cannot end above its start and the two veils never
    // overlap.
    const qreal bandBottom = std::clamp(at(band_->bottom), bandTop, dest.bottom());
    const QColor veil = withOpacity(Qt::white, 0.45);
    painter.fillRect(QRectF(dest.left(), dest.top(), dest.width(), bandTop - dest.top()), veil);
    painter.fillRect(
        QRectF(dest.left(), bandBottom, dest.width(), dest.bottom() - bandBottom), veil);
    painter.setPen(QPen(rolesOf(this).scheme.primary, 2.5));
    painter.setBrush(Qt::NoBrush);
    // Inset by half of the 2.5 stroke, which keeps the outline within the band.
    painter.drawRect(QRectF(dest.left(), bandTop, dest.width(), bandBottom - bandTop)
                         .adjusted(1.25, 1.25, -1.25, -1.25));
}

void styleLegendPrimaryButton(QPushButton *button, const ThemeData &theme)
{
    const QColor primary = theme.scheme.primary;
    button->setMinimumHeight(52);
    button->setCursor(Qt::PointingHandCursor);
    // A disabled button keeps its hue: the fill drops to 40% opacity and the label to 70% white.
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border: none;"
                       " border-radius: 14px; padding: 0 16px; font-size: 16px; font-weight: 700; }"
                       "QPushButton:disabled { background: %2; color: %3; }")
            .arg(cssColor(primary),
                cssColor(withOpacity(primary, 0.4)),
                cssColor(withOpacity(Qt::white, 0.7))));
}

void styleLegendSecondaryButton(
    QPushButton *button, const ThemeData &theme, const ProjectColorsPalette &palette, bool onDark)
{
    Q_UNUSED(theme)
    const QColor text = onDark ? QColor(Qt::white) : palette.text;
    // On a dark ground both colours are fixed and the palette is not consulted.
    const QColor border = onDark ? QColor(Qt::darkGray) : palette.outline;
    button->setMinimumHeight(52);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: transparent; color: %1; border: 1.5px solid %2;"
                       " border-radius: 14px; padding: 0 16px; font-size: 16px; font-weight: 600; }"
                       "QPushButton:disabled { color: %3; }")
            .arg(cssColor(text), cssColor(border), cssColor(withOpacity(text, 0.4))));
}

void styleLegendLinkButton(QPushButton *button, const QColor &accent, const ThemeData &theme)
{
    Q_UNUSED(theme)
    button->setMinimumHeight(44);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    // There is no rule for the disabled state, so the accent colour applies there as well.
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: transparent; color: %1; border: none;"
                       " font-size: 15px; font-weight: 600; padding: 0 8px; }")
            .arg(cssColor(accent)));
}

LegendMark::LegendMark(QWidget *parent, int pointSize)
    : QWidget(parent)
{
    QFont bold = font();
    // The value is taken as pixels, despite the parameter's name.
    bold.setPixelSize(pointSize);
    bold.setBold(true);
    setFont(bold);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void LegendMark::setText(const QString &text)
{
    text_ = text;
    // The size policy is fixed and sizeHint() depends on the text, so the layout has to ask for
    // the size again before the repaint.
    updateGeometry();
    update();
}

QSize LegendMark::sizeHint() const
{
    const QFontMetrics metrics(font());
    // The text is centred, so this leaves 7 pixels on each side and 2 above and below.
    return { metrics.horizontalAdvance(text_) + 14, metrics.height() + 4 };
}

void LegendMark::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(kLegendMarkColor));
    const QRectF box = rect();
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.setPen(Qt::white);
    painter.drawText(rect(), Qt::AlignCenter, text_);
}

LegendButtonPair::LegendButtonPair(QPushButton *secondary, QPushButton *primary, QWidget *parent)
    : QWidget(parent)
    , secondary_(secondary)
    , primary_(primary)
    , layout_(new QBoxLayout(QBoxLayout::LeftToRight, this))
{
    layout_->setContentsMargins(0, 0, 0, 0);
    // The pair becomes the parent of both buttons and deletes them with itself. Neither pointer
    // may be null.
    secondary_->setParent(this);
    primary_->setParent(this);
    relayout();
}

bool LegendButtonPair::fitsSideBySide(
    const QFont &font, const QString &secondary, const QString &primary, int width)
{
    QFont measured = font;
    // The size and the 32 added below mirror the style sheets above: 16px labels with 16px of
    // padding on each side. In a width of 312 each half is 150, so a label may be up to 118 wide.
    // Change them together.
    measured.setPixelSize(16);
    measured.setWeight(QFont::Bold);
    const QFontMetricsF metrics(measured);
    const qreal half = (width - kPairGap) / 2.0;
    return metrics.horizontalAdvance(secondary) + 32 <= half
        && metrics.horizontalAdvance(primary) + 32 <= half;
}

void LegendButtonPair::relayout()
{
    const bool side = fitsSideBySide(font(), secondary_->text(), primary_->text(), width());
    // Most resizes end here, leaving the layout alone. The count matters on the first call, when
    // sideBySide_ already holds true but the layout is still empty.
    if (side == sideBySide_ && layout_->count() == 2)
        return;
    sideBySide_ = side;
    // Taking a button out of the layout leaves it a child of this widget; it has to go because the
    // two arrangements add the buttons in opposite orders.
    layout_->removeWidget(secondary_);
    layout_->removeWidget(primary_);
    if (side) {
        layout_->setDirection(QBoxLayout::LeftToRight);
        layout_->setSpacing(kPairGap);
        layout_->addWidget(secondary_, 1);
        layout_->addWidget(primary_, 1);
    } else {
        layout_->setDirection(QBoxLayout::TopToBottom);
        layout_->setSpacing(kPairRowGap);
        layout_->addWidget(primary_);
        layout_->addWidget(secondary_);
    }
}

void LegendButtonPair::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

LegendDrawing::LegendDrawing(int rows, int rowHeight, int width, QWidget *parent)
    : QWidget(parent)
    , rows_(rows)
    , rowHeight_(rowHeight)
    , width_(width)
{
    // Needs the three fields set above, from which sizeHint() is worked out.
    setFixedSize(sizeHint());
    setAccessibleName(QString());
}

QSize LegendDrawing::sizeHint() const
{
    // The extra 3 is the card's 1.5 border above and below the rows: 5 rows of 28 make 143.
    return { width_, rows_ * rowHeight_ + 3 };
}

void LegendDrawing::paintEvent(QPaintEvent *)
{
    static constexpr std::array<std::pair<const char *, const char *>, 5> kSample { {
        { "T", "310" },
        { "7", "321" },
        { "#", "550" },
        { "Z", "552" },
        { "+", "554" },
    } };
    const QColor paper(0xFF, 0xFD, 0xF7);
    const QColor ink(0x2A, 0x27, 0x2E);
    const QColor grey(0x8A, 0x86, 0x90);
    // The measures below are for a row 28 high and grow with it. At that height the number column
    // is 30 wide and the symbol column 36, so the square of 19 starts at 30 + 8.5 = 38.5 and the
    // code at 66 + 6 = 72.
    const qreal s = rowHeight_ / 28.0;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    painter.setPen(QPen(ink, 1.5));
    painter.setBrush(paper);
    painter.drawRoundedRect(card, 3, 3);
    QFont font = this->font();
    for (int row = 0; row < rows_; ++row) {
        const qreal top = 1.5 + row * rowHeight_;
        // Samples repeat after the fifth row while the row numbers go on counting; the 5 must
        // match the array's length.
        const auto &[symbol, code] = kSample.at(static_cast<std::size_t>(row % 5));
        font.setBold(false);
        // Qt does not accept a pixel size of zero, which a very low row would round to.
        font.setPixelSize(std::max(1, qRound(13 * s)));
        painter.setFont(font);
        painter.setPen(grey);
        painter.drawText(
            QRectF(0, top, 30 * s, rowHeight_), Qt::AlignCenter, QString::number(row + 1));
        const QRectF square(
            30 * s + (36 * s - 19 * s) / 2, top + (rowHeight_ - 19 * s) / 2, 19 * s, 19 * s);
        // This pen also colours the symbol and the code that follow.
        painter.setPen(QPen(ink, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(square);
        font.setBold(true);
        font.setPixelSize(std::max(1, qRound(12 * s)));
        painter.setFont(font);
        painter.drawText(square, Qt::AlignCenter, QString::fromLatin1(symbol));
        font.setPixelSize(std::max(1, qRound(13 * s)));
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
        painter.setFont(font);
        painter.drawText(QRectF(66 * s + 6 * s, top, width_, rowHeight_),
            Qt::AlignVCenter | Qt::AlignLeft,
            QString::fromLatin1(code));
        // The font object is carried into the next row, whose number must not inherit the spacing.
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0);
        // Dividers go between rows only; the card's border closes the last one.
        if (row + 1 < rows_) {
            painter.setPen(QPen(withOpacity(ink, 0.2), 1));
            painter.drawLine(QPointF(card.left(), top + rowHeight_ - 0.5),
                QPointF(card.right(), top + rowHeight_ - 0.5));
        }
    }
}

} // namespace mosalo
