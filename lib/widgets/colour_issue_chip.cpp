/*
 * Measures and paints a rounded text label, either as a widget or inside a delegate's cell. The
 * static functions hold the geometry: lines() breaks the text, sizeFor() turns those lines into a
 * size, and paint() breaks the text again with the same font and paddings. The size hints,
 * heightForWidth() and paintEvent() go through them, so measuring and drawing agree as long as
 * text, line limit and device are the same. The stored text changes in retranslate(), which runs
 * at construction, on a new issue and on a language change.
 */
#include "widgets/colour_issue_chip.h"

#include "l10n/app_localizations.h"
#include "l10n/colour_labels.h"
#include "styles/app_fonts.h"
#include "widgets/project_colors_palette.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace mosalo {

namespace {

constexpr int kFontSize = 12;
constexpr double kRadius = 12.0;
constexpr double kPaddingX = 10.0;
constexpr double kPaddingY = 4.0;

double lineHeightOf(const QPaintDevice *device)
{
    // Rounded up to whole pixels, so that stacked lines are not shorter than the font needs.
    return std::ceil(QFontMetricsF(ColourIssueChip::labelFont(), device).height());
}

} // namespace

ColourIssueChip::ColourIssueChip(ColourIssue issue, int maxLines, QWidget *parent)
    : QWidget(parent)
    , issue_(std::move(issue))
    , maxLines_(std::clamp(maxLines, 1, 2))
{
    // Maximum lets a layout make the chip narrower than its one-line hint but not wider; the
    // height then follows from the width.
    QSizePolicy policy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    retranslate();
}

void ColourIssueChip::setIssue(ColourIssue issue)
{
    if (issue_ == issue)
        return;
    issue_ = std::move(issue);
    retranslate();
}

QFont ColourIssueChip::labelFont()
{
    QFont font(uiFontFamily());
    font.setPixelSize(kFontSize);
    font.setWeight(QFont::DemiBold);
    return font;
}

QStringList ColourIssueChip::lines(
    const QString &text, int maxLines, double width, const QPaintDevice *device)
{
    // Clamped here as well as in the constructor, because delegates call the static functions
    // directly.
    const int allowed = std::clamp(maxLines, 1, 2);
    const QFont chipFont = labelFont();
    const QFontMetricsF metrics(chipFont, device);
    // Without room there is still one empty line, so the height stays that of a one-line chip.
    if (width <= 0.0)
        return { QString() };
    if (allowed == 1 || metrics.horizontalAdvance(text) <= width)
        return { metrics.elidedText(text, Qt::ElideRight, width) };

    QTextLayout layout(text, chipFont, device);
    QTextOption option;
    // A single word wider than the chip breaks inside the word instead of running over the edge.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList result;
    layout.beginLayout();
    for (int i = 0; i < allowed; ++i) {
        QTextLine line = layout.createLine();
        // The layout has no text left, so fewer lines than allowed come back.
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        if (i == allowed - 1) {
            // The last line allowed takes the rest of the text, cut to fit.
            result.append(
                metrics.elidedText(text.mid(line.textStart()).trimmed(), Qt::ElideRight, width));
        } else {
            result.append(text.mid(line.textStart(), line.textLength()).trimmed());
        }
    }
    layout.endLayout();
    return result;
}

QSizeF ColourIssueChip::sizeFor(
    const QString &text, int maxLines, double maxWidth, const QPaintDevice *device)
{
    const QFontMetricsF metrics(labelFont(), device);
    const double textRoom = std::max(0.0, maxWidth - 2 * kPaddingX);
    const QStringList shown = lines(text, maxLines, textRoom, device);
    double widest = 0.0;
    for (const QString &line : shown)
        widest = std::max(widest, metrics.horizontalAdvance(line));
    // The spare pixel keeps rounding from cutting text that fits. A widest line of 57.3 gives 58 +
    // 1 + 20 = 79, which leaves 59 for the text in paint(). The limit still wins over the spare
    // pixel.
    const double width = std::min(maxWidth, std::ceil(widest) + 1 + 2 * kPaddingX);
    const double height = lineHeightOf(device) * shown.size() + 2 * kPaddingY;
    return { width, height };
}

void ColourIssueChip::paint(QPainter &painter,
    const QRectF &box,
    const QString &text,
    int maxLines,
    const ProjectColorsPalette &palette)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QPainterPath pill;
    // A low box gets half its height as radius: 20 high gives 10 and fully round ends, while from
    // 24 up the radius stays 12.
    const double radius = std::min(kRadius, box.height() / 2.0);
    pill.addRoundedRect(box, radius, radius);
    painter.fillPath(pill, palette.attentionFill);

    const QPaintDevice *device = painter.device();
    const QRectF textBox = box.adjusted(kPaddingX, kPaddingY, -kPaddingX, -kPaddingY);
    const QStringList shown = lines(text, maxLines, textBox.width(), device);
    const double lineHeight = lineHeightOf(device);
    // The lines sit in the middle of the pill, however tall the caller made it.
    double top = textBox.center().y() - lineHeight * shown.size() / 2.0;
    painter.setFont(labelFont());
    painter.setPen(palette.attention);
    for (const QString &line : shown) {
        painter.drawText(QRectF(textBox.left(), top, textBox.width(), lineHeight),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
            line);
        top += lineHeight;
    }
    painter.restore();
}

QSize ColourIssueChip::sizeHint() const
{
    // A width practically without limit, so the hint is the whole label on one line whatever
    // maxLines_ is. The second line comes in through heightForWidth() when the layout grants less.
    const QSizeF size = sizeFor(text_, 1, std::numeric_limits<double>::max() / 4, this);
    return { static_cast<int>(std::ceil(size.width())),
        static_cast<int>(std::ceil(size.height())) };
}

QSize ColourIssueChip::minimumSizeHint() const
{
    // Room for the ellipsis alone between the paddings; the 100 is just ample space to measure it
    // in.
    const QSizeF size = sizeFor(QStringLiteral("…"), 1, 2 * kPaddingX + 100, this);
    return { static_cast<int>(std::ceil(size.width())),
        static_cast<int>(std::ceil(size.height())) };
}

int ColourIssueChip::heightForWidth(int width) const
{
    return static_cast<int>(std::ceil(sizeFor(text_, maxLines_, width, this).height()));
}

void ColourIssueChip::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void ColourIssueChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()), text_, maxLines_, ProjectColorsPalette::of(this));
}

void ColourIssueChip::retranslate()
{
    // An unchanged label stops here and costs no new layout. A changed one needs both calls below:
    // updateGeometry() because the hints depend on the text, update() because the size may stay
    // the same.
    const QString next = colourIssueLabel(AppLocalizations::of(this), issue_);
    if (next == text_)
        return;
    text_ = next;
    setAccessibleName(text_);
    updateGeometry();
    update();
}

} // namespace mosalo
