/*
 * Lays out and paints the pieces of a kit's overview: a strip of figures, titled cards, rows of
 * label and value, notes, a timeline, session bars and colour swatches. The owner pushes data in
 * through setters, many of which compare first and then ask for a repaint and, where the size may
 * differ, a new layout. Widgets whose height follows their width measure with the same helpers
 * they paint with, so the two must change together. SessionsCard also listens to the running
 * timer, and redraws on the second tick while that timer belongs to its kit.
 */
#include "desktop/projects/inspector/desktop_inspector_cards.h"

#include "blocs/running_timer/running_timer_cubit.h"
#include "desktop/library/library_api.h"
#include "desktop/projects/desktop_kit_tag_chips.h"
#include "l10n/date_labels.h"
#include "l10n/texts/desktop_projects_texts.h"
#include "services/color_codes_service.h"
#include "services/money_format.h"
#include "styles/icon_codes.h"
#include "styles/roles_of.h"
#include "styles/theme_style_sheet.h"
#include "utils/clock.h"
#include "utils/link_validation.h"
#include "utils/second_tick.h"
#include "widgets/elapsed_time.h"
#include "widgets/icon.h"
#include "widgets/pulsing.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace mosalo::inspector_cards {

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr int kCardRadius = 10;
constexpr int kCardPadding = 14;
constexpr int kHeaderTop = 12;
constexpr int kHeaderBottom = 10;
constexpr int kHeaderGap = 8;
constexpr int kTrailingGap = 6;

constexpr int kStripPaddingV = 12;
constexpr int kStripLabelGap = 4;
constexpr qreal kStripLetterSpacing = 0.8;

constexpr int kRowPaddingH = 14;
constexpr int kRowPaddingV = 9;
constexpr int kRowGap = 12;
constexpr int kRowButtonGap = 8;
constexpr int kRowLineGap = 6;
constexpr int kValueMaxLines = 2;

constexpr double kNotesLineHeight = 1.6;

constexpr int kTimelineRowHeight = 28;
constexpr int kTimelineStackedHeight = 44;
constexpr int kTimelineDot = 8;
constexpr int kTimelineDotGap = 10;

constexpr int kBarGap = 4;
constexpr double kBarRadius = 3.0;
constexpr double kEarlierBarOpacity = 0.45;
// A share of the chart's height, used as a floor so that a very short session still leaves a bar
// to see and point at.
constexpr double kShortestBar = 0.08;
constexpr qsizetype kBarsNotRunning = 6;
// One fewer than without a timer, because the live bar takes the sixth place.
constexpr qsizetype kBarsRunning = 5;

// The actions stand side by side when each label fits half the width less the buttons' padding;
// the add button's label also needs room for its icon and the gap after it.
constexpr int kActionsGap = 8;
constexpr int kButtonPaddingH = 12;
constexpr int kButtonIconSize = 18;
constexpr int kButtonIconGap = 6;
constexpr int kOutlinedHeight = 32;
constexpr int kPillHeight = 26;
constexpr int kPillPaddingH = 10;
constexpr int kPillIconSize = 14;
constexpr int kPillIconGap = 4;

constexpr int kSwatchSide = 18;
constexpr int kSwatchGap = 6;
constexpr double kSwatchRadius = 4.0;
constexpr double kSwatchBorderOpacity = 0.3;

constexpr int kMaxStars = 5;

// The rating's stars are orange in both themes; no role of the theme carries that colour.
const QColor kRatingColor = QColor::fromRgba(0xFFFF9800);

QFont titleFont(const ThemeData &t)
{
    return t.text.bodyMedium.withSize(13).withWeight(QFont::DemiBold).font();
}

QFont trailingFont(const ThemeData &t)
{
    return t.text.bodySmall.withSize(11).font();
}

QFont stripLabelFont(const ThemeData &t)
{
    TextStyle style = t.text.labelSmall.withSize(10);
    style.letterSpacing = kStripLetterSpacing;
    return style.font();
}

QFont stripValueFont(const ThemeData &t)
{
    return t.text.titleMedium.withWeight(QFont::DemiBold).font();
}

QFont rowLabelFont(const ThemeData &t)
{
    return t.text.bodySmall.font();
}

QFont rowValueFont(const ThemeData &t)
{
    return t.text.bodySmall.withWeight(QFont::Medium).font();
}

// The lines `text` takes at `width`, breaking at word boundaries (anywhere inside a word longer
// than the line); with `maxLines` above 0 the last line allowed takes the rest, cut with an
// ellipsis. Line breaks in the text are kept.
QStringList wrappedLines(const QString &text, const QFont &font, int width, int maxLines)
{
    QStringList lines;
    // No text or no room gives no lines, which the callers turn into a height of zero for the
    // text.
    if (text.isEmpty() || width <= 0)
        return lines;
    QString laidOut = text;
    // QTextLayout does not break at a newline character but does at a line separator. The swap is
    // one character for one, so positions in the laid out text still match the original.
    laidOut.replace(QLatin1Char('\n'), QChar::LineSeparator);
    const QFontMetrics metrics(font);
    QTextLayout layout(laidOut, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // With maxLines 2 this is reached once one line is stored: everything from the second
        // line's start is joined into one string and cut to the width. With maxLines 0 the test
        // fails each time and the text runs to its end.
        if (maxLines > 0 && lines.size() == maxLines - 1) {
            QString rest = laidOut.mid(line.textStart()).trimmed();
            rest.replace(QChar::LineSeparator, QLatin1Char(' '));
            lines << metrics.elidedText(rest, Qt::ElideRight, width);
            break;
        }
        // A line's length can take in the separator that ended it and the spaces at the break;
        // both are dropped here. A blank line in the text stays as an empty entry, so it keeps its
        // height.
        QString part = laidOut.mid(line.textStart(), line.textLength());
        part.remove(QChar::LineSeparator);
        lines << part.trimmed();
    }
    layout.endLayout();
    return lines;
}

int linesWidth(const QStringList &lines, const QFontMetrics &metrics)
{
    int widest = 0;
    for (const QString &line : lines)
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

// The half-pixel inset keeps the one-pixel border inside the rectangle. Without it the pen would
// straddle the edge and lose half its width to clipping.
void paintCardFrame(QPainter &painter, const QRect &rect, const ThemeData &t)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(t.scheme.outlineVariant, 1));
    painter.setBrush(t.scheme.surfaceContainerLowest);
    painter.drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), kCardRadius, kCardRadius);
}

} // namespace

QString ratingStars(double rating)
{
    // A rating from outside the scale (a bad stored value) never draws more than the scale.
    if (!std::isfinite(rating) || rating <= 0)
        return QStringLiteral("—");
    // Rounds half up after capping at the scale: 3.5 gives 4 stars, 3.4 gives 3 and 12 gives 5. A
    // rating of 0.4 rounds to 0 and so shows the dash, like no rating.
    const int stars = static_cast<int>(std::floor(std::min(rating, double(kMaxStars)) + 0.5));
    return stars > 0 ? QString(stars, QChar(0x2605)) : QStringLiteral("—");
}

std::optional<QUrl> shopLinkAddress(const QString &stored)
{
    const bool hasScheme = stored.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive)
        || stored.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive);
    const QString candidate = hasScheme ? stored : QStringLiteral("https://") + stored;
    if (!validateUrl(candidate))
        return std::nullopt;
    const QUrl url(candidate, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // The scheme is read again from the parsed address, so the answer rests on what QUrl made of
    // the text and not on the prefix test above.
    if (!url.isValid() || (scheme != QStringLiteral("http") && scheme != QStringLiteral("https")))
        return std::nullopt;
    return url;
}

// Picks the sessions to draw, oldest first and at most six bars in all. A running timer leaves
// room for five saved ones, as sessionBars adds the live bar after them.
QList<WorkLogRecord> chartedSessions(
    const Project &kit, const std::optional<RunningTimerRunning> &running)
{
    QList<WorkLogRecord> sessions;
    sessions.reserve(kit->workLogRecords.size());
    for (const WorkLogRecord &record : kit->workLogRecords) {
        // The part of the running sitting saved at an earlier pause: the live bar stands for it.
        if (running && running->sessionId && record.recordId == *running->sessionId)
            continue;
        sessions << record;
    }
    // Sorted before the cut, so the sessions kept are the latest by start time whatever order they
    // are stored in. Sessions with the same start keep their stored order.
    std::stable_sort(sessions.begin(), sessions.end(), [](const auto &a, const auto &b) {
        return a.timeStarted < b.timeStarted;
    });
    const qsizetype kept = running ? kBarsRunning : kBarsNotRunning;
    // Drops from the front: with 9 sessions and no timer, mid(3) keeps the last 6.
    if (sessions.size() > kept)
        sessions = sessions.mid(sessions.size() - kept);
    return sessions;
}

// Builds the bars in two passes: the first collects durations and tooltips, the second sets
// heights, since a height is a share of the longest bar and that is known once the live one is in
// too.
QList<SessionBar> sessionBars(const DesktopProjectsTexts &l10n,
    const QList<WorkLogRecord> &sessions,
    std::optional<milliseconds> running)
{
    QList<SessionBar> bars;
    bars.reserve(sessions.size() + 1);
    const QString separator = QStringLiteral(" · ");
    for (const WorkLogRecord &record : sessions) {
        const milliseconds duration = record.duration();
        bars << SessionBar { duration,
            longDateLabel(l10n, QDateTime(record.timeStarted).date()) + separator
                + loggedTimeLabel(duration) };
    }
    // The live bar must come last: SessionBarsView looks at the last bar alone to decide whether
    // to pulse.
    if (running)
        bars << SessionBar {
            *running, l10n.timerRunning() + separator + loggedTimeLabel(*running), 0.0, true
        };
    qint64 longest = 0;
    for (const SessionBar &bar : bars)
        longest
            = std::max<qint64>(longest, std::chrono::duration_cast<seconds>(bar.duration).count());
    for (SessionBar &bar : bars) {
        // With no bar of a full second there is nothing to divide by, so each one gets the
        // shortest height.
        if (longest < 1) {
            bar.height = kShortestBar;
            continue;
        }
        const auto whole = std::chrono::duration_cast<seconds>(bar.duration).count();
        // With a longest bar of 3600 s, one of 900 s gets 0.25, while one of 60 s would get about
        // 0.017 and is raised to 0.08.
        bar.height = std::clamp(double(whole) / double(longest), kShortestBar, 1.0);
    }
    return bars;
}

// --- StatsStrip ---------------------------------------------------------------------------------

StatsStrip::StatsStrip(RunningTimerCubit &timer, SecondTick &tick, QWidget *parent)
    : QWidget(parent)
    , liveTime_(new LiveLoggedTime(timer, tick, this))
{
    setObjectName(QStringLiteral("overviewStats"));
    liveTime_->setObjectName(QStringLiteral("overviewTotalTime"));
    applyLiveTimeFont();
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// Rebuilds the cells from the kit and repaints when a label, a value or the showing of the time
// differs from the last call. A wish-list kit has no time cell, so its strip has three cells
// instead of four.
void StatsStrip::render(const Project &kit, const Currency &currency)
{
    const DesktopProjectsTexts &l10n = DesktopProjectsTexts::of(this);
    const bool showsTime = !kit->isWishList;
    // Done ahead of the early return below, because the live time must hear of the new kit even
    // when the other figures stay the same.
    if (showsTime)
        liveTime_->setKit(kit);
    // When there is a shortfall label it takes the place of the plain number of colours.
    const std::optional<QString> shortfall = paletteShortfallLabel(l10n, kit);
    QList<Cell> cells {
        { l10n.totalCost().toUpper(), formatMoney(currency, kit.totalCost()) },
        { l10n.colors().toUpper(), shortfall.value_or(QString::number(kit->bagsRequired.size())) },
        { l10n.rating().toUpper(), ratingStars(kit->rating), true },
    };
    // The sizes are compared before std::equal, which walks the stored cells for as long as the
    // new list runs. The accent is left out because it is tied to the cell's position.
    const bool changed = showsTime != showsTime_ || cells.size() != cells_.size()
        || !std::equal(
            cells.begin(), cells.end(), cells_.begin(), [](const auto &a, const auto &b) {
                return a.label == b.label && a.value == b.value;
            });
    if (!changed)
        return;
    showsTime_ = showsTime;
    cells_ = std::move(cells);
    liveTime_->setVisible(showsTime_);
    // Comes after showsTime_ and cells_ are stored, since cellRect divides the width by the number
    // of cells they give.
    placeLiveTime();
    update();
}

void StatsStrip::applyLiveTimeFont()
{
    // On the text itself: a font set on its holder does not reach a label the application's
    // style sheet polishes.
    const QFont font = stripValueFont(rolesOf(this));
    liveTime_->setFont(font);
    for (QLabel *text : liveTime_->findChildren<QLabel *>())
        text->setFont(font);
}

// The labels in painting order, the time's first when it is shown. paintEvent uses an entry's
// index as its cell number, so values and cellRect have to follow the same order.
QStringList StatsStrip::labels() const
{
    QStringList texts;
    if (showsTime_)
        texts << DesktopProjectsTexts::of(this).totalTime().toUpper();
    for (const Cell &cell : cells_)
        texts << cell.label;
    return texts;
}

QStringList StatsStrip::values() const
{
    QStringList texts;
    if (showsTime_)
        texts << liveTime_->text();
    for (const Cell &cell : cells_)
        texts << cell.value;
    return texts;
}

// The height is two paddings, one line of each font and the gap between them. The vertical policy
// is Fixed, so a theme change that alters the fonts must be followed by updateGeometry.
QSize StatsStrip::sizeHint() const
{
    const ThemeData &t = rolesOf(this);
    return { 320,
        2 * kStripPaddingV + QFontMetrics(stripLabelFont(t)).height() + kStripLabelGap
            + QFontMetrics(stripValueFont(t)).height() };
}

// Both edges come from the same formula, so neighbours meet without a gap and the rounding is
// spread out. A width of 321 with four cells gives the edges 0, 80, 160, 240 and 321.
QRect StatsStrip::cellRect(int index) const
{
    const int count = int(cells_.size()) + (showsTime_ ? 1 : 0);
    if (count == 0)
        return {};
    const int left = width() * index / count;
    const int right = width() * (index + 1) / count;
    return QRect(left, 0, right - left, height());
}

// Puts the live time where paintEvent would draw a value in the first cell. The insets and the
// label height here repeat those used there, so a change to one needs the same change in the
// other.
void StatsStrip::placeLiveTime()
{
    if (!showsTime_)
        return;
    const ThemeData &t = rolesOf(this);
    const QRect cell
        = cellRect(0).adjusted(kCardPadding, kStripPaddingV, -kRowGap, -kStripPaddingV);
    const int top = cell.top() + QFontMetrics(stripLabelFont(t)).height() + kStripLabelGap;
    liveTime_->setGeometry(
        cell.left(), top, cell.width(), QFontMetrics(stripValueFont(t)).height());
}

void StatsStrip::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeLiveTime();
}

void StatsStrip::changeEvent(QEvent *event)
{
    // The fonts go in first, since both the size hint and the place of the live time are measured
    // from the theme's fonts.
    if (isThemeChange(event)) {
        applyLiveTimeFont();
        updateGeometry();
        placeLiveTime();
    }
    if (event->type() == QEvent::LanguageChange)
        update();
    QWidget::changeEvent(event);
}

void StatsStrip::paintEvent(QPaintEvent *)
{
    const ThemeData &t = rolesOf(this);
    QPainter painter(this);
    paintCardFrame(painter, rect(), t);
    const QFont labelFont = stripLabelFont(t);
    const QFont valueFont = stripValueFont(t);
    const QFontMetrics labelMetrics(labelFont);
    const QFontMetrics valueMetrics(valueFont);
    const QStringList texts = labels();
    // Shifts between the two numberings: with the time shown, text 1 belongs to cells_ entry 0.
    const int first = showsTime_ ? 1 : 0;
    for (int i = 0; i < texts.size(); ++i) {
        const QRect cell = cellRect(i);
        // Each cell but the first draws the divider on its own left edge. The half pixel puts the
        // thin line on one column of pixels instead of spreading it over two.
        if (i > 0) {
            painter.setPen(QPen(t.scheme.outlineVariant, 1));
            painter.drawLine(QPointF(cell.left() + 0.5, kStripPaddingV),
                QPointF(cell.left() + 0.5, height() - kStripPaddingV));
        }
        const QRect inner = cell.adjusted(kCardPadding, kStripPaddingV, -kRowGap, -kStripPaddingV);
        painter.setFont(labelFont);
        painter.setPen(t.scheme.outline);
        painter.drawText(QRect(inner.left(), inner.top(), inner.width(), labelMetrics.height()),
            Qt::AlignLeft | Qt::AlignVCenter,
            labelMetrics.elidedText(texts.at(i), Qt::ElideRight, inner.width()));
        if (i < first)
            continue; // the live time draws itself
        const Cell &c = cells_.at(i - first);
        painter.setFont(valueFont);
        painter.setPen(c.accent ? kRatingColor : t.scheme.onSurface);
        painter.drawText(QRect(inner.left(),
                             inner.top() + labelMetrics.height() + kStripLabelGap,
                             inner.width(),
                             valueMetrics.height()),
            Qt::AlignLeft | Qt::AlignVCenter,
            valueMetrics.elidedText(c.value, Qt::ElideRight, inner.width()));
    }
}

// --- InspectorCard ------------------------------------------------------------------------------

InspectorCard::InspectorCard(bool flush, QWidget *parent)
    : QWidget(parent)
    , flush_(flush)
    , body_(new QVBoxLayout(this))
{
    body_->setSpacing(0);
    placeBody();
}

// The header is painted and has no widget of its own, so a new title needs a repaint but no new
// layout: the header's height depends on the fonts alone.
void InspectorCard::setTitle(const QString &title)
{
    if (title == title_)
        return;
    title_ = title;
    update();
}

void InspectorCard::setTrailing(const QString &trailing)
{
    if (trailing == trailing_)
        return;
    trailing_ = trailing;
    update();
}

// Covers the top padding and the taller of the two fonts, not the space below. The trailing font
// counts even when there is no trailing text, so adding one later does not push the body down.
int InspectorCard::headerHeight() const
{
    const ThemeData &t = rolesOf(this);
    return kHeaderTop
        + std::max(QFontMetrics(titleFont(t)).height(), QFontMetrics(trailingFont(t)).height());
}

// Reserves the painted header through the layout's top margin. A flush body runs up to the frame
// with one pixel left for the border, and one more at the top for the line under the header; other
// bodies are padded on all sides.
void InspectorCard::placeBody()
{
    if (flush_)
        body_->setContentsMargins(1, headerHeight() + kHeaderBottom + 1, 1, 1);
    else
        body_->setContentsMargins(
            kCardPadding, headerHeight() + kHeaderGap, kCardPadding, kCardPadding);
}

void InspectorCard::changeEvent(QEvent *event)
{
    // The margins hold a font height, so they go stale with the theme.
    if (isThemeChange(event))
        placeBody();
    QWidget::changeEvent(event);
}

void InspectorCard::paintEvent(QPaintEvent *)
{
    const ThemeData &t = rolesOf(this);
    QPainter painter(this);
    paintCardFrame(painter, rect(), t);
    const QFont title = titleFont(t);
    const QFont trailing = trailingFont(t);
    const QFontMetrics titleMetrics(title);
    const QFontMetrics trailingMetrics(trailing);
    // Title and trailing text have different sizes and share one baseline, set by the larger
    // ascent so that neither rises into the top padding.
    const int baseline = kHeaderTop + std::max(titleMetrics.ascent(), trailingMetrics.ascent());
    const int available = width() - 2 * kCardPadding;
    // The title has the first claim on the width. The trailing text starts after it and is cut to
    // what is left, which may be nothing.
    const QString shownTitle = titleMetrics.elidedText(title_, Qt::ElideRight, available);
    painter.setFont(title);
    painter.setPen(t.scheme.onSurface);
    painter.drawText(kCardPadding, baseline, shownTitle);
    if (!trailing_.isEmpty()) {
        const int left = kCardPadding + titleMetrics.horizontalAdvance(shownTitle) + kTrailingGap;
        painter.setFont(trailing);
        painter.setPen(t.scheme.outline);
        painter.drawText(left,
            baseline,
            trailingMetrics.elidedText(
                trailing_, Qt::ElideRight, std::max(0, width() - kCardPadding - left)));
    }
    // The line fills the pixel row just above the body, whose top margin in placeBody is the same
    // sum plus one.
    if (flush_) {
        const qreal y = headerHeight() + kHeaderBottom + 0.5;
        painter.setPen(QPen(t.scheme.outlineVariant, 1));
        painter.drawLine(QPointF(1, y), QPointF(width() - 1, y));
    }
}

// --- OverviewButton -----------------------------------------------------------------------------

OverviewButton::OverviewButton(Look look, char16_t icon, QWidget *parent)
    : QAbstractButton(parent)
    , look_(look)
    , icon_(icon)
{
    // Focus comes by the Tab key and not by a click. The hover attribute makes Qt repaint as the
    // pointer enters and leaves, which paintEvent relies on for its hover fill.
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// An icon of 0 means none, and then the gap after it goes too; that is why the size hint has to be
// asked for again.
void OverviewButton::setIcon(char16_t icon)
{
    if (icon == icon_)
        return;
    icon_ = icon;
    updateGeometry();
    update();
}

QFont OverviewButton::labelFont() const
{
    const ThemeData &t = rolesOf(this);
    return look_ == Look::outlined ? t.text.labelLarge.font()
                                   : t.text.labelSmall.withWeight(QFont::Medium).font();
}

// Adds up the same paddings, icon and gap that paintEvent takes away again. An outlined button
// with an icon and a label 99 pixels wide comes to 24 + 24 + 100 = 148 by 32.
QSize OverviewButton::sizeHint() const
{
    // One pixel more than the rounded advance, so that a button at its size never cuts its label.
    const int textWidth = QFontMetrics(labelFont()).horizontalAdvance(text()) + 1;
    if (look_ == Look::outlined)
        return { 2 * kButtonPaddingH + (icon_ ? kButtonIconSize + kButtonIconGap : 0) + textWidth,
            kOutlinedHeight };
    return { 2 * kPillPaddingH + (icon_ ? kPillIconSize + kPillIconGap : 0) + textWidth,
        kPillHeight };
}

void OverviewButton::changeEvent(QEvent *event)
{
    if (isThemeChange(event))
        updateGeometry();
    QAbstractButton::changeEvent(event);
}

void OverviewButton::paintEvent(QPaintEvent *)
{
    const ThemeData &t = rolesOf(this);
    const ColorScheme &s = t.scheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Keyboard focus gets the same fill as the pointer, as no separate focus ring is drawn.
    const bool hovered = underMouse() || hasFocus();
    if (look_ == Look::outlined) {
        painter.setPen(QPen(s.outline, 1));
        painter.setBrush(hovered ? withOpacity(s.primary, 0.08) : QColor(Qt::transparent));
        painter.drawRoundedRect(box, 8, 8);
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(s.primary, hovered ? 0.18 : 0.12));
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    }
    const QFont font = labelFont();
    const int iconSide = look_ == Look::outlined ? kButtonIconSize : kPillIconSize;
    const int iconGap = look_ == Look::outlined ? kButtonIconGap : kPillIconGap;
    const int padding = look_ == Look::outlined ? kButtonPaddingH : kPillPaddingH;
    const QFontMetrics metrics(font);
    // An owner may make the button narrower than its hint, so the label gets what the paddings and
    // the icon leave. That can fall below zero, hence the max(0, ...) where it is drawn.
    const int textWidth = std::min(metrics.horizontalAdvance(text()) + 1,
        width() - 2 * padding - (icon_ ? iconSide + iconGap : 0));
    const int contentWidth = (icon_ ? iconSide + iconGap : 0) + textWidth;
    int x = (width() - contentWidth) / 2;
    if (icon_) {
        Icon::paint(
            painter, QRectF(x, (height() - iconSide) / 2.0, iconSide, iconSide), icon_, s.primary);
        x += iconSide + iconGap;
    }
    painter.setFont(font);
    painter.setPen(s.primary);
    // At full size textWidth is the advance plus one, so the strict test passes and the label is
    // drawn as it is. Otherwise it goes through elidedText.
    const bool fits = metrics.horizontalAdvance(text()) < textWidth;
    painter.drawText(QRect(x, 0, std::max(0, textWidth), height()),
        Qt::AlignLeft | Qt::AlignVCenter,
        fits ? text() : metrics.elidedText(text(), Qt::ElideRight, std::max(0, textWidth)));
}

// --- DetailRow ----------------------------------------------------------------------------------

DetailRow::DetailRow(QWidget *parent)
    : QWidget(parent)
{
    // Without tracking, move events arrive only while a button is held, and the hand cursor could
    // not follow the pointer onto the value.
    setMouseTracking(true);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Tells the layout to ask heightForWidth, because the value may wrap to a second line and the
    // button may drop below it.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// A new label can change the width left for the value, and with it the wrapping, so this goes
// through relayout and not just a repaint.
void DetailRow::setLabel(const QString &label)
{
    if (label == label_)
        return;
    label_ = label;
    relayout();
}

void DetailRow::setValue(const QString &value)
{
    if (value == value_)
        return;
    value_ = value;
    setAccessibleName(value);
    relayout();
}

// Affects the colour alone, so the cached geometry stays valid.
void DetailRow::setMuted(bool muted)
{
    if (muted == muted_)
        return;
    muted_ = muted;
    update();
}

void DetailRow::setLast(bool last)
{
    if (last == last_)
        return;
    last_ = last;
    update();
}

// An empty function turns the value back into plain text. The hand cursor is dropped at once,
// while for a new function it appears at the next mouse move over the value.
void DetailRow::setOnTap(std::function<void()> onTap)
{
    onTap_ = std::move(onTap);
    if (!onTap_)
        unsetCursor();
    update();
}

// Makes the button on first use, hidden and owned by the row; later calls return the same one. The
// caller sets it up and then shows it with setButtonShown, which makes no button itself.
OverviewButton *DetailRow::button()
{
    if (!button_) {
        button_ = new OverviewButton(OverviewButton::Look::pill, 0, this);
        button_->hide();
    }
    return button_;
}

// Asks isVisibleTo instead of isVisible, because a button counts as shown here even while the row
// or its window is still hidden.
void DetailRow::setButtonShown(bool shown)
{
    if (!button_ || button_->isVisibleTo(this) == shown) {
        // The caller may have changed the label or icon of a button already on show, so its size
        // is worked out again.
        if (shown)
            relayout();
        return;
    }
    // Must precede relayout, as computeGeometry leaves room for a button only when showsButton
    // says so.
    button_->setVisible(shown);
    relayout();
}

bool DetailRow::showsButton() const
{
    return button_ && button_->isVisibleTo(this);
}

// Holds the result for the last width asked for. Whatever else the geometry depends on (the texts,
// the button, the theme) has to go through relayout, which empties the cache.
DetailRow::Geometry DetailRow::geometryFor(int width) const
{
    // Layouts ask for the height at one width many times over; the lines are worked out once.
    if (cached_ && cached_->first == width)
        return cached_->second;
    cached_ = std::make_pair(width, computeGeometry(width));
    return cached_->second;
}

// Places label, value and button for a given width without touching the widgets. The value sits at
// the right; the button stays on its line if the whole value fits beside it unwrapped, and
// otherwise goes to a line of its own.
DetailRow::Geometry DetailRow::computeGeometry(int width) const
{
    const ThemeData &t = rolesOf(this);
    const QFontMetrics labelMetrics(rowLabelFont(t));
    const QFontMetrics valueMetrics(rowValueFont(t));
    Geometry g;
    const int inner = std::max(0, width - 2 * kRowPaddingH);
    const int right = kRowPaddingH + inner;
    // The label may take up to 45 percent of the inner width: in a row 280 wide that is 113 of 252
    // pixels. paintEvent cuts a longer one.
    const int labelWidth = std::min(labelMetrics.horizontalAdvance(label_) + 1, inner * 45 / 100);
    g.label = QRect(kRowPaddingH, kRowPaddingV, labelWidth, labelMetrics.height());
    const int valueLeft = kRowPaddingH + labelWidth + kRowGap;
    int available = std::max(0, right - valueLeft);
    const int lineHeight = valueMetrics.height();
    int top = kRowPaddingV;
    const bool withButton = showsButton();
    QSize button = withButton ? button_->sizeHint() : QSize();
    bool buttonBelow = false;
    int valueRight = right;
    if (withButton) {
        // A button wider than the row's inner width is narrowed to it and cuts its own label.
        button.setWidth(std::min(button.width(), inner));
        const int natural = valueMetrics.horizontalAdvance(value_);
        // In a row 280 wide with a label of 60, the value has 180 pixels. A value of 90 and a
        // button of 80 need 90 + 8 + 80 = 178 and share the line; a value of 100 needs 188 and
        // sends the button below. An empty value needs no gap.
        if (natural + (value_.isEmpty() ? 0 : kRowButtonGap) + button.width() <= available) {
            valueRight = right - button.width() - (value_.isEmpty() ? 0 : kRowButtonGap);
            available = std::max(0, valueRight - valueLeft);
        } else {
            buttonBelow = true;
        }
    }
    g.lines = wrappedLines(value_, rowValueFont(t), available, kValueMaxLines);
    // The rectangle is as wide as the widest line and not the whole space, so a tap or the hand
    // cursor answers on the text itself. With no lines it is empty and takes no taps.
    const int valueWidth = linesWidth(g.lines, valueMetrics);
    const int valueHeight = int(g.lines.size()) * lineHeight;
    g.value = QRect(valueRight - valueWidth, top, valueWidth, valueHeight);
    int lineBlock = std::max(labelMetrics.height(), valueHeight);
    if (withButton && !buttonBelow) {
        // The button may be taller than the texts, and then sets the height of the shared line.
        lineBlock = std::max(lineBlock, button.height());
        g.button = QRect(right - button.width(),
            top + (lineBlock - button.height()) / 2,
            button.width(),
            button.height());
        // The texts sit in the middle of the button's line.
        g.label.moveTop(top + (lineBlock - g.label.height()) / 2);
        g.value.moveTop(top + (lineBlock - valueHeight) / 2);
    }
    int height = top + lineBlock;
    if (withButton && buttonBelow) {
        g.button
            = QRect(right - button.width(), height + kRowLineGap, button.width(), button.height());
        // QRect::bottom is the last row inside the rectangle, so one more gives the edge below it.
        height = g.button.bottom() + 1;
    }
    g.height = height + kRowPaddingV;
    return g;
}

int DetailRow::heightForWidth(int width) const
{
    return geometryFor(width).height;
}

QSize DetailRow::sizeHint() const
{
    return { 280, heightForWidth(280) };
}

// Worked out for the current width, from the same cached geometry that paintEvent uses, so the tap
// area matches what is drawn.
QRect DetailRow::valueRect() const
{
    return geometryFor(width()).value;
}

QStringList DetailRow::valueLines() const
{
    return geometryFor(width()).lines;
}

// The cache must be emptied before geometryFor is called, or the button would be put back in its
// old place. updateGeometry then tells the parent's layout that the height may differ.
void DetailRow::relayout()
{
    cached_.reset();
    if (button_)
        button_->setGeometry(geometryFor(width()).button);
    updateGeometry();
    update();
}

void DetailRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // No reset is needed: the cache is keyed by width, so a new width is computed afresh and a
    // change of height alone reuses it.
    if (button_)
        button_->setGeometry(geometryFor(width()).button);
}

void DetailRow::changeEvent(QEvent *event)
{
    if (isThemeChange(event))
        relayout();
    QWidget::changeEvent(event);
}

void DetailRow::mouseMoveEvent(QMouseEvent *event)
{
    if (onTap_ && valueRect().contains(event->position().toPoint()))
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    QWidget::mouseMoveEvent(event);
}

void DetailRow::mouseReleaseEvent(QMouseEvent *event)
{
    // Taps beside the value, or with another mouse button, go on to QWidget, as does any tap while
    // no function is set.
    if (event->button() == Qt::LeftButton && onTap_
        && valueRect().contains(event->position().toPoint())) {
        event->accept();
        onTap_();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void DetailRow::paintEvent(QPaintEvent *)
{
    const ThemeData &t = rolesOf(this);
    const ColorScheme &s = t.scheme;
    const Geometry g = geometryFor(width());
    QPainter painter(this);
    const QFont labelFont = rowLabelFont(t);
    painter.setFont(labelFont);
    painter.setPen(s.outline);
    painter.drawText(g.label,
        Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetrics(labelFont).elidedText(label_, Qt::ElideRight, g.label.width()));
    const QFont valueFont = rowValueFont(t);
    const QFontMetrics valueMetrics(valueFont);
    painter.setFont(valueFont);
    // Muted wins over tappable: a muted value stays grey even with a function set, though it still
    // answers a tap.
    painter.setPen(muted_ ? s.outline : onTap_ ? s.primary : s.onSurface);
    for (int i = 0; i < g.lines.size(); ++i)
        painter.drawText(QRect(g.value.left(),
                             g.value.top() + i * valueMetrics.height(),
                             g.value.width(),
                             valueMetrics.height()),
            Qt::AlignRight | Qt::AlignVCenter,
            g.lines.at(i));
    // The divider lies on the row's last line of pixels, inside the bottom padding. The last row
    // of a group leaves it out.
    if (!last_) {
        painter.setPen(QPen(s.outlineVariant, 1));
        painter.drawLine(
            QPointF(kRowPaddingH, height() - 0.5), QPointF(width() - kRowPaddingH, height() - 0.5));
    }
}

// --- TagsRow ------------------------------------------------------------------------------------

TagsRow::TagsRow(PersonTagsScope &tags, QWidget *parent)
    : QAbstractButton(parent)
    , chips_(new DesktopKitTagChips(tags, Qt::AlignRight, this))
{
    setObjectName(QStringLiteral("overviewTagsRow"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // The chips only show the tags; the whole row takes the click.
    chips_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Has to exist before retranslate runs, which sets the margins through layout().
    auto *row = new QHBoxLayout(this);
    row->addWidget(chips_, 1);
    retranslate();
}

void TagsRow::setTagIds(const QStringList &ids)
{
    chips_->setTagIds(ids);
}

// The label is painted and not a widget, so its width is kept free through the layout's left
// margin: a label 40 wide gives 14 + 41 + 12 = 67. New words or a new font change that width,
// which is why both events come here.
void TagsRow::retranslate()
{
    const DesktopProjectsTexts &l10n = DesktopProjectsTexts::of(this);
    label_ = l10n.tagsTitle();
    setText(label_);
    // Screen readers are told what a click does, while the row itself paints the plain title.
    setAccessibleName(l10n.tagsChange());
    const int labelWidth = QFontMetrics(rowLabelFont(rolesOf(this))).horizontalAdvance(label_) + 1;
    layout()->setContentsMargins(
        kRowPaddingH + labelWidth + kRowGap, kRowPaddingV, kRowPaddingH, kRowPaddingV);
    update();
}

void TagsRow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange || isThemeChange(event))
        retranslate();
    QAbstractButton::changeEvent(event);
}

void TagsRow::paintEvent(QPaintEvent *)
{
    const ThemeData &t = rolesOf(this);
    QPainter painter(this);
    const QFont font = rowLabelFont(t);
    painter.setFont(font);
    painter.setPen(t.scheme.outline);
    // Level with the middle of the first line of chips.
    const int firstLine = std::min(chips_->height(), std::max(QFontMetrics(font).height(), 22));
    // The rectangle starts at the same top padding as the chips and is one chip line high, so the
    // label stays level with the first line when the chips wrap to several.
    painter.drawText(QRect(kRowPaddingH, kRowPaddingV, width(), firstLine),
        Qt::AlignLeft | Qt::AlignVCenter,
        label_);
    painter.setPen(QPen(t.scheme.outlineVariant, 1));
    painter.drawLine(
        QPointF(kRowPaddingH, height() - 0.5), QPointF(width() - kRowPaddingH, height() - 0.5));
}

// --- NotesText ----------------------------------------------------------------------------------

NotesText::NotesText(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("overviewNotesText"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The height comes from wrapping the text, so the layout has to ask for it again at each
    // width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

namespace {
QFont notesFont(const ThemeData &t)
{
    return t.text.bodySmall.font();
}
// The distance from one line's top to the next: a font of 12 pixels gives 19.2, rounded to 19.
int notesLineSpacing(const ThemeData &t)
{
    return int(std::lround(t.text.bodySmall.pixelSize * kNotesLineHeight));
}
} // namespace

void NotesText::setText(const QString &text)
{
    if (text == text_)
        return;
    text_ = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

// Counts the lines with no limit, using the font and wrapping that paintEvent uses. If the two
// differed, the last lines would be cut off or leave a blank space. Empty text gives a height of
// 0.
int NotesText::heightForWidth(int width) const
{
    const ThemeData &t = rolesOf(this);
    return int(wrappedLines(text_, notesFont(t), width, 0).size()) * notesLineSpacing(t);
}

QSize NotesText::sizeHint() const
{
    return { 240, heightForWidth(240) };
}

void NotesText::changeEvent(QEvent *event)
{
    if (isThemeChange(event))
        updateGeometry();
    QWidget::changeEvent(event);
}

void NotesText::paintEvent(QPaintEvent *)
{
    const ThemeData &t = rolesOf(this);
    const QFont font = notesFont(t);
    const int spacing = notesLineSpacing(t);
    const int lineHeight = QFontMetrics(font).height();
    QPainter painter(this);
    painter.setFont(font);
    painter.setPen(t.scheme.onSurfaceVariant);
    const QStringList lines = wrappedLines(text_, font, width(), 0);
    // Each line is centred in its spacing, so the extra space is split above and below: with a
    // spacing of 19 and a font height of 15, the second line starts at 19 + 2 = 21.
    for (int i = 0; i < lines.size(); ++i)
        painter.drawText(QRect(0, i * spacing + (spacing - lineHeight) / 2, width(), lineHeight),
            Qt::AlignLeft | Qt::AlignVCenter,
            lines.at(i));
}

// --- TimelineRows -------------------------------------------------------------------------------

namespace {
QFont timelineLabelFont(const ThemeData &t)
{
    return t.text.bodySmall.font();
}
QFont timelineDateFont(const ThemeData &t)
{
    return t.text.bodySmall.withWeight(QFont::Medium).font();
}
} // namespace

TimelineRows::TimelineRows(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("overviewTimelineRows"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void TimelineRows::setRows(QList<Row> rows)
{
    if (rows == rows_)
        return;
    rows_ = std::move(rows);
    // Both the number of rows and the longest label and date can change the height, the latter by
    // switching to the stacked form.
    updateGeometry();
    update();
}

// One row that does not fit stacks them all, which keeps the row height even. A label of 90 and a
// date of 80 need 8 + 10 + 90 + 12 + 80 + 2 = 202, so a width of 202 is enough and 201 stacks.
bool TimelineRows::stackedFor(int width) const
{
    const ThemeData &t = rolesOf(this);
    const QFontMetrics labelMetrics(timelineLabelFont(t));
    const QFontMetrics dateMetrics(timelineDateFont(t));
    for (const Row &row : rows_) {
        const int needed = kTimelineDot + kTimelineDotGap
            + labelMetrics.horizontalAdvance(row.label) + kRowGap
            + dateMetrics.horizontalAdvance(row.date) + 2;
        if (needed > width)
            return true;
    }
    return false;
}

// Three rows take 84 pixels side by side and 132 when stacked.
int TimelineRows::heightForWidth(int width) const
{
    return int(rows_.size()) * (stackedFor(width) ? kTimelineStackedHeight : kTimelineRowHeight);
}

QSize TimelineRows::sizeHint() const
{
    return { 240, heightForWidth(240) };
}

bool TimelineRows::isStacked() const
{
    return stackedFor(width());
}

void TimelineRows::changeEvent(QEvent *event)
{
    if (isThemeChange(event))
        updateGeometry();
    QWidget::changeEvent(event);
}

void TimelineRows::paintEvent(QPaintEvent *)
{
    const ThemeData &t = rolesOf(this);
    const ColorScheme &s = t.scheme;
    const QFont labelFont = timelineLabelFont(t);
    const QFont dateFont = timelineDateFont(t);
    const QFontMetrics labelMetrics(labelFont);
    const QFontMetrics dateMetrics(dateFont);
    // Too narrow for a label and its date side by side: the date goes under its label.
    const bool stacked = stackedFor(width());
    const int rowHeight = stacked ? kTimelineStackedHeight : kTimelineRowHeight;
    const int textLeft = kTimelineDot + kTimelineDotGap;
    const int textWidth = std::max(0, width() - textLeft);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < rows_.size(); ++i) {
        const Row &row = rows_.at(i);
        const QColor text = row.set ? s.onSurface : s.outline;
        const QRect line(0, i * rowHeight, width(), rowHeight);
        // In the stacked form the row's 44 pixels are split in half: 22 for the dot and the label,
        // the rest for the date below them.
        const QRect first(0, line.top(), width(), kTimelineRowHeight - (stacked ? 6 : 0));
        painter.setPen(Qt::NoPen);
        painter.setBrush(row.set ? s.primary : s.outlineVariant);
        painter.drawEllipse(QRectF(first.left(),
            first.center().y() - kTimelineDot / 2.0 + 0.5,
            kTimelineDot,
            kTimelineDot));
        painter.setFont(dateFont);
        painter.setPen(text);
        QRect label;
        if (stacked) {
            label = QRect(textLeft, first.top(), textWidth, first.height());
            painter.drawText(QRect(textLeft, first.bottom() + 1, textWidth, dateMetrics.height()),
                Qt::AlignLeft | Qt::AlignTop,
                dateMetrics.elidedText(row.date, Qt::ElideRight, textWidth));
        } else {
            // The date keeps its full width and the label gets the remainder. That is enough for
            // each label here, since stackedFor has checked the same sum.
            const int dateWidth = dateMetrics.horizontalAdvance(row.date) + 2;
            const QRect date(width() - dateWidth, line.top(), dateWidth, line.height());
            painter.drawText(date, Qt::AlignRight | Qt::AlignVCenter, row.date);
            label = QRect(
                textLeft, line.top(), std::max(0, date.left() - kRowGap - textLeft), line.height());
        }
        painter.setFont(labelFont);
        painter.setPen(text);
        painter.drawText(label,
            Qt::AlignLeft | Qt::AlignVCenter,
            labelMetrics.elidedText(row.label, Qt::ElideRight, label.width()));
    }
}

// --- SessionBarsView ----------------------------------------------------------------------------

SessionBarsView::SessionBarsView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("overviewSessionBars"));
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// Takes the bars oldest first and keeps a Pulsing for just as long as the last one is live.
// Starting and stopping it happens ahead of the comparison, and deleting it also ends its
// connection.
void SessionBarsView::setBars(QList<SessionBar> bars)
{
    const bool live = !bars.isEmpty() && bars.last().live;
    if (live && !pulse_) {
        pulse_ = new Pulsing(this);
        // Each step of the pulse repaints the live bar's rectangle and not the whole chart.
        connect(pulse_, &Pulsing::valueChanged, this, [this] {
            if (!bars_.isEmpty())
                update(barRect(int(bars_.size()) - 1));
        });
    } else if (!live && pulse_) {
        delete pulse_;
        pulse_ = nullptr;
    }
    if (bars == bars_)
        return;
    bars_ = std::move(bars);
    update();
}

double SessionBarsView::liveOpacity() const
{
    return pulse_ ? pulse_->value() : 1.0;
}

QSize SessionBarsView::sizeHint() const
{
    return { 240, kHeight };
}

// The width is stretched by one gap before the division, and each bar gives a gap back at its
// right, so the last one ends at the widget's edge. Six bars in 240 pixels: the first covers 0 to
// 36 and the last 203 to 240. An index out of range gives an empty rectangle.
QRect SessionBarsView::barRect(int index) const
{
    const int count = int(bars_.size());
    if (index < 0 || index >= count)
        return {};
    const int left = (width() + kBarGap) * index / count;
    const int right = (width() + kBarGap) * (index + 1) / count - kBarGap;
    // At least one pixel high, so that rounding cannot make a bar vanish.
    const int barHeight = std::max(1, int(std::lround(bars_.at(index).height * kHeight)));
    return QRect(left, kHeight - barHeight, std::max(1, right - left), barHeight);
}

bool SessionBarsView::event(QEvent *event)
{
    // The bars are painted and have no widgets of their own, so the tooltip is found by position.
    // The column is passed along as well, so that Qt hides the text once the pointer leaves it.
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        for (int i = 0; i < bars_.size(); ++i) {
            // The whole column of a bar shows its tooltip, short bars too.
            const QRect bar = barRect(i);
            const QRect column(bar.left(), 0, bar.width(), kHeight);
            if (column.contains(help->pos())) {
                QToolTip::showText(help->globalPos(), bars_.at(i).tooltip, this, column);
                return true;
            }
        }
        // The pointer is in a gap or there are no bars: a tooltip left from a neighbouring bar is
        // taken away.
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QWidget::event(event);
}

void SessionBarsView::paintEvent(QPaintEvent *)
{
    const QColor primary = rolesOf(this).scheme.primary;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < bars_.size(); ++i) {
        const bool last = i == bars_.size() - 1;
        // Earlier bars are faded and the last one stands out, at full strength when it is a saved
        // session and with the pulse's value when it is live.
        const double opacity = !last ? kEarlierBarOpacity : bars_.at(i).live ? liveOpacity() : 1.0;
        painter.setBrush(withOpacity(primary, opacity));
        painter.drawRoundedRect(QRectF(barRect(i)), kBarRadius, kBarRadius);
    }
}

// --- SessionActions -----------------------------------------------------------------------------

SessionActions::SessionActions(
    std::function<void()> addPastTime, std::function<void()> viewLog, QWidget *parent)
    : QWidget(parent)
    , add_(new OverviewButton(OverviewButton::Look::outlined, Icons::add, this))
    , viewLog_(new OverviewButton(OverviewButton::Look::outlined, 0, this))
{
    setObjectName(QStringLiteral("overviewSessionActions"));
    add_->setObjectName(QStringLiteral("overviewAddPastTime"));
    viewLog_->setObjectName(QStringLiteral("overviewViewLog"));
    // The function is moved into the connection, and may be empty, in which case a click does
    // nothing.
    connect(add_, &QAbstractButton::clicked, this, [addPastTime = std::move(addPastTime)] {
        if (addPastTime)
            addPastTime();
    });
    connect(viewLog_, &QAbstractButton::clicked, this, [viewLog = std::move(viewLog)] {
        if (viewLog)
            viewLog();
    });
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    retranslate();
}

// Tells whether the two buttons go one above the other. At a width of 240 each half leaves 116 -
// 24 = 92 pixels for its content, so the add label may take 68 beside its icon and the log label
// 92; if either is longer, both stack.
bool SessionActions::stackedFor(int width) const
{
    const QFontMetrics metrics(rolesOf(this).text.labelLarge.font());
    const int half = (width - kActionsGap) / 2 - 2 * kButtonPaddingH;
    const int addWidth = metrics.horizontalAdvance(add_->text()) + kButtonIconSize + kButtonIconGap;
    const int viewWidth = metrics.horizontalAdvance(viewLog_->text());
    return !(addWidth <= half && viewWidth <= half);
}

// Gives 72 when stacked and 32 otherwise, by the same test that place uses.
int SessionActions::heightForWidth(int width) const
{
    return stackedFor(width) ? 2 * kOutlinedHeight + kActionsGap : kOutlinedHeight;
}

QSize SessionActions::sizeHint() const
{
    return { 240, heightForWidth(240) };
}

void SessionActions::place()
{
    const int w = width();
    if (stackedFor(w)) {
        add_->setGeometry(0, 0, w, kOutlinedHeight);
        viewLog_->setGeometry(0, kOutlinedHeight + kActionsGap, w, kOutlinedHeight);
        return;
    }
    const int half = (w - kActionsGap) / 2;
    add_->setGeometry(0, 0, half, kOutlinedHeight);
    // The second button takes what is left, so an odd width leaves no stray pixel: at 241 the
    // first is 116 wide and the second 117.
    viewLog_->setGeometry(half + kActionsGap, 0, w - half - kActionsGap, kOutlinedHeight);
}

void SessionActions::retranslate()
{
    const DesktopProjectsTexts &l10n = DesktopProjectsTexts::of(this);
    add_->setText(l10n.addPastTime());
    viewLog_->setText(l10n.viewLog());
    // The length of the words decides the stacking, so both the height and the buttons' places may
    // change. place is called directly because a resize need not follow.
    updateGeometry();
    place();
}

void SessionActions::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void SessionActions::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange || isThemeChange(event))
        retranslate();
    QWidget::changeEvent(event);
}

// --- PaletteSwatches ----------------------------------------------------------------------------

PaletteSwatches::PaletteSwatches(std::function<void()> onTap, QWidget *parent)
    : QWidget(parent)
    , onTap_(std::move(onTap))
{
    setObjectName(QStringLiteral("overviewPaletteSwatches"));
    setCursor(Qt::PointingHandCursor);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void PaletteSwatches::setColors(QList<QColor> colors)
{
    if (colors == colors_)
        return;
    // The height depends on how many colours there are and not on which, so a change of colour
    // alone repaints without a new layout.
    const bool resized = colors.size() != colors_.size();
    colors_ = std::move(colors);
    if (resized)
        updateGeometry();
    update();
}

// The last swatch in a line needs no gap after it, so one gap is added to the width first: 240
// gives 246 / 24 = 10. At least 1 is returned, which keeps the divisions by this number valid in a
// very narrow widget.
int PaletteSwatches::perLine(int width) const
{
    return std::max(1, (width + kSwatchGap) / (kSwatchSide + kSwatchGap));
}

int PaletteSwatches::heightForWidth(int width) const
{
    // Without this, zero lines would give a height of minus one gap.
    if (colors_.isEmpty())
        return 0;
    // Rounds up to whole lines: 23 colours at 10 a line make 3 lines, 3 * 18 + 2 * 6 = 66 pixels
    // high.
    const int lines = int((colors_.size() + perLine(width) - 1) / perLine(width));
    return lines * kSwatchSide + (lines - 1) * kSwatchGap;
}

QSize PaletteSwatches::sizeHint() const
{
    return { 240, heightForWidth(240) };
}

void PaletteSwatches::mouseReleaseEvent(QMouseEvent *event)
{
    // The widget keeps receiving the mouse after a press, so a release dragged outside it does not
    // count as a tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())
        && onTap_) {
        event->accept();
        onTap_();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void PaletteSwatches::paintEvent(QPaintEvent *)
{
    const QColor fallback = rolesOf(this).scheme.surfaceContainerHighest;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(withOpacity(Qt::white, kSwatchBorderOpacity), 1));
    const int columns = perLine(width());
    for (int i = 0; i < colors_.size(); ++i) {
        // Column and row come from the remainder and the quotient of the index. The half pixel and
        // the side of 17 keep the thin border within the swatch's 18 pixels.
        const QRectF box((i % columns) * (kSwatchSide + kSwatchGap) + 0.5,
            (i / columns) * (kSwatchSide + kSwatchGap) + 0.5,
            kSwatchSide - 1,
            kSwatchSide - 1);
        // An invalid colour stands for a code without a known colour. It still takes its place in
        // the grid, so the number of swatches matches the number of colours the kit needs.
        painter.setBrush(colors_.at(i).isValid() ? colors_.at(i) : fallback);
        painter.drawRoundedRect(box, kSwatchRadius, kSwatchRadius);
    }
}

// --- SessionsCard -------------------------------------------------------------------------------

SessionsCard::SessionsCard(RunningTimerCubit &timer,
    SecondTick &tick,
    std::function<void()> addPastTime,
    std::function<void()> viewLog,
    QWidget *parent)
    : InspectorCard(false, parent)
    , timer_(timer)
    , tick_(tick)
    , bars_(new SessionBarsView(this))
    , gap_(new QWidget(this))
    , actions_(new SessionActions(std::move(addPastTime), std::move(viewLog), this))
{
    setObjectName(QStringLiteral("overviewSessionsCard"));
    // A widget and not layout spacing, so that render can hide it together with the bars and leave
    // no hole above the buttons.
    gap_->setFixedHeight(12);
    body()->addWidget(bars_);
    body()->addWidget(gap_);
    body()->addWidget(actions_);
    setTitle(DesktopProjectsTexts::of(this).sessions());
    connect(&timer_, &RunningTimerCubit::stateChanged, this, &SessionsCard::follow);
}

void SessionsCard::setKit(const Project &kit)
{
    // Compared before kit_ is replaced. The document is part of the test, as two kits may have
    // equal logs, for example both empty.
    const bool sameLog = kit_ && (*kit_)->workLogRecords == kit->workLogRecords
        && (*kit_)->documentID == kit->documentID;
    kit_ = kit;
    // follow must run first and on each call, since the new kit may or may not be the one being
    // timed. It returns true when it has already rendered; otherwise a render is needed just when
    // the log differs.
    if (!follow() && !sameLog)
        render();
}

// Matches the card to the timer's state and returns whether it rendered. It runs when the timer
// changes and when a kit is set, and does nothing until there is a kit.
bool SessionsCard::follow()
{
    if (!kit_)
        return false;
    auto running = runningOnKit(timer_.state(), (*kit_)->documentID.value_or(QString()));
    // Until shown_ is set the first call goes through even with no timer running, so the card gets
    // its first drawing.
    if (shown_ && running == running_)
        return false; // another kit's timer changed
    shown_ = true;
    // Stored before the tick connection is settled and before render, as both read it. The
    // connection is made once when a timer starts on this kit and dropped when it stops, so
    // repeated changes do not stack up connections.
    running_ = std::move(running);
    // The live bar grows with every second of the sitting; nothing ticks here otherwise.
    if (running_ && !ticking_)
        ticking_ = connect(&tick_, &SecondTick::ticked, this, &SessionsCard::render);
    else if (!running_ && ticking_)
        disconnect(std::exchange(ticking_, {}));
    render();
    return true;
}

// Redraws the chart from kit_ and running_. It runs each second during a sitting, so it should
// stay cheap and must not depend on a new kit having been set.
void SessionsCard::render()
{
    if (!kit_)
        return;
    const DesktopProjectsTexts &l10n = DesktopProjectsTexts::of(this);
    const QList<WorkLogRecord> sessions = chartedSessions(*kit_, running_);
    std::optional<milliseconds> live;
    if (running_) {
        // Moves the start back by the time worked before the pause, so a single subtraction gives
        // the total: a stretch begun at 10:00 with 20 minutes before it counts from 9:40, which at
        // 10:05 makes 25 minutes.
        const QDateTime from = running_->stretchStart().addMSecs(-running_->workedBefore.count());
        // A clock set back during the sitting would give a negative time, which is held at 0.
        const qint64 elapsed = std::max<qint64>(0, from.msecsTo(appClock().now()));
        live = std::chrono::duration_cast<seconds>(milliseconds(elapsed));
    }
    // Counts the bars on show, the live one included. With none, the trailing text, the chart and
    // the gap all go and the buttons remain.
    const qsizetype count = sessions.size() + (live ? 1 : 0);
    setTrailing(count > 0 ? l10n.lastSessions(count) : QString());
    bars_->setVisible(count > 0);
    gap_->setVisible(count > 0);
    bars_->setBars(sessionBars(l10n, sessions, live));
}

void SessionsCard::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        // The bars' tooltips and the trailing text hold translated words too, so render follows
        // the title.
        setTitle(DesktopProjectsTexts::of(this).sessions());
        render();
    }
    InspectorCard::changeEvent(event);
}

// --- PaletteCard --------------------------------------------------------------------------------

PaletteCard::PaletteCard(ColorCodesService &colors, std::function<void()> onTap, QWidget *parent)
    : InspectorCard(false, parent)
    , colors_(colors)
    , swatches_(new PaletteSwatches(std::move(onTap), this))
{
    setObjectName(QStringLiteral("overviewPaletteCard"));
    body()->addWidget(swatches_);
}

// Refreshes the title, the trailing text and the swatches together. The trailing text is the
// shortfall when there is one, else the number of colours.
void PaletteCard::setKit(const Project &kit)
{
    const DesktopProjectsTexts &l10n = DesktopProjectsTexts::of(this);
    setTitle(l10n.palette());
    setTrailing(
        paletteShortfallLabel(l10n, kit).value_or(l10n.colorsCountShort(kit->bagsRequired.size())));
    QList<QColor> swatches;
    swatches.reserve(kit->bagsRequired.size());
    for (const BagsRequiredRecord &bag : kit->bagsRequired) {
        // A code the service does not know, or one without a colour, becomes an invalid QColor,
        // which PaletteSwatches paints in its fallback tone.
        const std::optional<ColorCodeItem> item = colors_.colorById(bag.colorId);
        swatches << (item && item->color ? *item->color : QColor());
    }
    swatches_->setColors(std::move(swatches));
}

} // namespace mosalo::inspector_cards
