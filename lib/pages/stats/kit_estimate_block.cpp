/*
 * Shows how long a kit will take at the user's own pace. setKit() stores the kit and render()
 * turns it into texts: the repository's list gives a pace through the one-entry day cache, and
 * kitEstimateTexts() forms the sentences or gives none, which hides the panel. metricsFor() does
 * the wrapping for both heightForWidth() and paintEvent(), so the height a layout reserves matches
 * what is painted. A new language rebuilds the texts from the stored kit.
 */
#include "pages/stats/kit_estimate_block.h"

#include "l10n/texts/stats_texts.h"
#include "pages/stats/stats_cubit.h"
#include "pages/stats/stats_look.h"
#include "repos/projects_repository.h"
#include "services/stats/stats_rules.h"
#include "utils/clock.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <cmath>

namespace mosalo {

namespace {

struct DayCache {
    // A copy sharing the list's data: it keeps that data alive, so another list can never
    // take its place and be mistaken for it.
    QList<Project> kits;
    QDate day;
    // None is a valid cached answer, for a list that gives no pace; that is why filled is a
    // separate flag.
    std::optional<Pace> pace;
    bool filled = false;
};

// One entry for the whole process, without a lock, so it belongs to a single thread. Two lists
// asked for in turn replace each other's entry.
DayCache &dayCache()
{
    static DayCache cache;
    return cache;
}

// Cuts off partial hours: 5 h 59 min gives 5, and less than an hour gives 0.
QString wholeHours(const StatsTexts &l10n, std::chrono::milliseconds duration)
{
    return statsNumber(
        l10n, double(std::chrono::duration_cast<std::chrono::hours>(duration).count()));
}

struct Sizes {
    int radius;
    int headline;
    int remaining;
    int note;
};

Sizes sizesOf(bool computer)
{
    return computer ? Sizes { .radius = 7, .headline = 14, .remaining = 13, .note = 12 }
                    : Sizes { .radius = 10, .headline = 17, .remaining = 15, .note = 13 };
}

constexpr int kPadding = 10;
constexpr int kGapAcross = 12;
constexpr int kGapDown = 6;
constexpr qreal kNoteLineHeight = 1.45;

QFont pixelFont(const QFont &base, int pixels, bool bold)
{
    QFont font = base;
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// The lines of `text` wrapped in `width`.
QStringList wrapped(const QString &text, const QFont &font, qreal width)
{
    QStringList lines;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Keeps the line width positive even when the caller has no room left.
        line.setLineWidth(std::max<qreal>(1, width));
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

} // namespace

std::optional<Pace> dayCachedPace(const QList<Project> &kits, const QDateTime &now)
{
    DayCache &cache = dayCache();
    // The day is the user's local one, so the pace is computed again after local midnight.
    const QDate day = now.toLocalTime().date();
    // isSharedWith() compares the data pointers and not the kits, so the test costs the same for a
    // long list; an equal list built separately counts as new.
    if (cache.filled && cache.day == day && cache.kits.isSharedWith(kits))
        return cache.pace;
    cache.pace = paceFrom(kits, now);
    cache.kits = kits;
    cache.day = day;
    cache.filled = true;
    return cache.pace;
}

std::optional<KitEstimateTexts> kitEstimateTexts(
    const StatsTexts &l10n, const Project &kit, const std::optional<Pace> &pace)
{
    if (!isStatsKit(kit) || ProjectStatusTypeBuilder::isEnded(kit->status) || !pace)
        return std::nullopt;
    const std::optional<std::chrono::milliseconds> estimate = estimateFor(kit, *pace);
    const std::optional<KitDrills> drills = drillsOf(kit);
    if (!estimate || !drills)
        return std::nullopt;
    KitEstimateTexts texts;
    texts.headline = l10n.statsKitEstimate(wholeHours(l10n, *estimate));
    if (countedDuration(kit) > std::chrono::milliseconds(0)) {
        // A remaining time that cannot be worked out leaves this text away but keeps the estimate.
        if (const auto remaining = remainingFor(kit, *pace))
            texts.remaining = l10n.statsKitLeft(wholeHours(l10n, *remaining));
    }
    const QString count = statsNumber(l10n, std::round(drills->count));
    const QString drillsSentence
        = drills->estimated ? l10n.statsKitDrillsEstimated(count) : l10n.statsKitDrillsTyped(count);
    const DrillShape shape = drillShapeOf(kit->drillType);
    const QString rate = statsNumber(l10n, std::round(pace->forShape(shape)));
    // The sentence names a shape only when the pace holds a figure of that shape's own. Otherwise,
    // and for a shape that is neither square nor round, the general sentence is used with the same
    // rate.
    QString paceSentence;
    if (shape == DrillShape::square && pace->byShape.contains(DrillShape::square))
        paceSentence = l10n.statsKitPaceSquare(rate);
    else if (shape == DrillShape::round && pace->byShape.contains(DrillShape::round))
        paceSentence = l10n.statsKitPaceRound(rate);
    else
        paceSentence = l10n.statsKitPace(rate);
    texts.explanation = drillsSentence + u' ' + paceSentence;
    return texts;
}

// Worked out from the width on each call and not stored, so it cannot go stale when the font or
// the texts change.
struct KitEstimateBlock::Metrics {
    QFont headlineFont;
    QFont remainingFont;
    QFont noteFont;
    QStringList headlineLines;
    // Beside the headline's last line, else on a line of its own below it.
    bool remainingBeside = true;
    QStringList noteLines;
    qreal noteStep = 0;
    int height = 0;
};

KitEstimateBlock::KitEstimateBlock(const ProjectsRepository *projects,
    std::function<bool()> enabled,
    bool computer,
    QWidget *parent)
    : QWidget(parent)
    , projects_(projects)
    , enabled_(std::move(enabled))
    , computer_(computer)
{
    setObjectName(QStringLiteral("kitEstimateBlock"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Tells layouts to ask heightForWidth(), since a narrower panel wraps into more lines.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setVisible(false);
}

void KitEstimateBlock::setKit(const Project &kit)
{
    kit_ = kit;
    render();
}

void KitEstimateBlock::render()
{
    texts_.reset();
    if (kit_ && enabled_ && enabled_()) {
        const QList<Project> kits = projects_ ? projects_->currentProjects() : QList<Project>();
        texts_
            = kitEstimateTexts(StatsTexts::of(this), *kit_, dayCachedPace(kits, appClock().now()));
    }
    setVisible(texts_.has_value());
    // New texts can wrap into another number of lines, so layouts have to ask for the size again.
    updateGeometry();
    update();
}

void KitEstimateBlock::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A new language needs new texts, while a change of font, palette or style leaves them valid.
    if (event->type() == QEvent::LanguageChange)
        render();
    else if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange
        || event->type() == QEvent::StyleChange)
        update();
}

KitEstimateBlock::Metrics KitEstimateBlock::metricsFor(int width) const
{
    const Sizes sizes = sizesOf(computer_);
    Metrics m;
    m.headlineFont = pixelFont(font(), sizes.headline, true);
    m.remainingFont = pixelFont(font(), sizes.remaining, false);
    m.noteFont = pixelFont(font(), sizes.note, false);
    if (!texts_)
        return m;
    // A width of 240 leaves 220 for text; a width of 20 or less would leave nothing and gives 1
    // instead.
    const qreal inner = std::max(1, width - 2 * kPadding);
    m.headlineLines = wrapped(texts_->headline, m.headlineFont, inner);
    const QFontMetricsF headline(m.headlineFont);
    const QFontMetricsF remaining(m.remainingFont);
    qreal height = kPadding + headline.height() * m.headlineLines.size();
    if (texts_->remaining) {
        const qreal lastWidth = headline.horizontalAdvance(m.headlineLines.last());
        // With 220 inside, a last line of 150, the gap of 12 and a remaining text of 60 need 222,
        // so that text moves to a line below.
        m.remainingBeside
            = lastWidth + kGapAcross + remaining.horizontalAdvance(*texts_->remaining) <= inner;
        if (!m.remainingBeside)
            height += remaining.height();
    }
    m.noteLines = wrapped(texts_->explanation, m.noteFont, inner);
    // At the desktop size a note line takes 12 × 1.45 = 17.4, so two lines take 34.8.
    m.noteStep = sizes.note * kNoteLineHeight;
    height += kGapDown + m.noteStep * m.noteLines.size() + kPadding;
    // Rounded up, as rounding down could cut into the bottom padding.
    m.height = int(std::ceil(height));
    return m;
}

QSize KitEstimateBlock::sizeHint() const
{
    const int width = std::max(240, this->width());
    return { width, heightForWidth(width) };
}

QSize KitEstimateBlock::minimumSizeHint() const
{
    return { 120, texts_ ? heightForWidth(std::max(120, width())) : 0 };
}

int KitEstimateBlock::heightForWidth(int width) const
{
    return texts_ ? metricsFor(width).height : 0;
}

void KitEstimateBlock::paintEvent(QPaintEvent *)
{
    if (!texts_)
        return;
    const StatsLook look = computer_ ? StatsLook::computerOf(this) : StatsLook::phone(this);
    const Sizes sizes = sizesOf(computer_);
    // Uses the widget's real width, so the lines break as they did when heightForWidth() was asked
    // for it.
    const Metrics m = metricsFor(width());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath panel;
    panel.addRoundedRect(QRectF(rect()), sizes.radius, sizes.radius);
    painter.fillPath(panel, look.estimateBackground);

    const QFontMetricsF headline(m.headlineFont);
    const QFontMetricsF remaining(m.remainingFont);
    const QFontMetricsF note(m.noteFont);
    qreal y = kPadding;
    painter.setPen(look.estimateText);
    painter.setFont(m.headlineFont);
    for (const QString &line : m.headlineLines) {
        painter.drawText(QPointF(kPadding, y + headline.ascent()), line);
        y += headline.height();
    }
    if (texts_->remaining) {
        painter.setFont(m.remainingFont);
        if (m.remainingBeside) {
            // Here y already lies below the last headline line, so the drawing steps back by one
            // line height.
            const qreal x
                = kPadding + headline.horizontalAdvance(m.headlineLines.last()) + kGapAcross;
            // On the headline's baseline.
            painter.drawText(
                QPointF(x, y - headline.height() + headline.ascent()), *texts_->remaining);
        } else {
            painter.drawText(QPointF(kPadding, y + remaining.ascent()), *texts_->remaining);
            y += remaining.height();
        }
    }
    y += kGapDown;
    painter.setPen(look.estimateNote);
    painter.setFont(m.noteFont);
    for (const QString &line : m.noteLines) {
        // Splits the space between the step and the font's height, half above the line and half
        // below it.
        painter.drawText(
            QPointF(kPadding, y + (m.noteStep - note.height()) / 2 + note.ascent()), line);
        y += m.noteStep;
    }
}

} // namespace mosalo
