/*
 * Draws a week of daily hours as animated bars, with a title and the total above them. The chart
 * owns the data, and its inner plot reads that data through a reference whenever it paints, so
 * setData() must store the new week before it tells the plot. The plot keeps two lists of heights
 * in hours, where the bars started and where they are going, and mixes them by the animation's
 * progress. Painting, tool tips and barRect() share the same slot and bar geometry, so they agree
 * on where a day lies.
 */
#include "widgets/weekly_hours_chart.h"

#include "l10n/app_localizations.h"
#include "styles/app_theme.h"
#include "styles/roles_of.h"
#include "utils/number_format.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace mosalo {

namespace {

constexpr int kTopGap = 8; // room for the half of the top hour label above its line
constexpr int kBarRadius = 4;
constexpr int kLabelGap = 6;
constexpr int kHourLabelSize = 10;
constexpr int kDayLabelSize = 11;
constexpr int kAnimationMs = 150;
constexpr double kOtherDaysOpacity = 0.6;
// A mid grey at half strength behind every bar, the same in both themes.
constexpr QRgb kTrackGrey = 0xFF9E9E9E;

// A bar from `bottom` up to `top` with its two top corners rounded.
QPainterPath barPath(qreal left, qreal top, qreal width, qreal bottom)
{
    QPainterPath path;
    const qreal height = bottom - top;
    // A day without hours gives an empty path, so nothing is drawn over its track.
    if (height <= 0)
        return path;
    // The radius shrinks with the bar: one 2 pixels high gets a radius of 2, not 4, so the curves
    // never reach below its bottom.
    const qreal radius = std::min<qreal>({ kBarRadius, height, width / 2 });
    path.moveTo(left, bottom);
    path.lineTo(left, top + radius);
    path.quadTo(left, top, left + radius, top);
    path.lineTo(left + width - radius, top);
    path.quadTo(left + width, top, left + width, top + radius);
    path.lineTo(left + width, bottom);
    path.closeSubpath();
    return path;
}

} // namespace

// The bars, the grid and the axis labels of one week.
class WeeklyHoursChart::Plot final : public QWidget {
public:
    // Reads the chart's data at once through targets(), so the chart must have its data set before
    // it makes the plot.
    explicit Plot(WeeklyHoursChart &chart)
        : QWidget(&chart)
        , chart_(chart)
        , animation_(new QVariantAnimation(this))
    {
        setObjectName(QStringLiteral("weeklyChartPlot"));
        setFixedHeight(kPlotHeight);
        // Seven bars of 24 with 4 pixels of space each, plus the 32 for the hour labels: 228
        // pixels.
        setMinimumWidth(kLeftLabelsWidth + 7 * (kBarWidth + 4));
        animation_->setDuration(kAnimationMs);
        animation_->setStartValue(0.0);
        animation_->setEndValue(1.0);
        animation_->setEasingCurve(QEasingCurve::Linear);
        connect(animation_, &QVariantAnimation::valueChanged, this, [this] { update(); });
        shown_ = targets();
        // Both lists start equal, so the first week stands at its full heights without an
        // animation.
        from_ = shown_;
    }

    // The new week's bars grow or shrink from the heights shown at this moment.
    void dataChanged()
    {
        // Must come before the target list is replaced and the animation stopped, because
        // currentHeights() needs both. A bar halfway from 2 to 6 hours stands at 4 and goes on
        // from there to its new target.
        from_ = currentHeights();
        shown_ = targets();
        // Heights are paired by index. When the number of days changes there is no pairing, and
        // the bars jump to the new week.
        if (from_.size() != shown_.size())
            from_ = shown_;
        // start() does nothing on a running animation, so it is stopped first to begin again at 0.
        animation_->stop();
        animation_->start();
        update();
    }

    [[nodiscard]] QRectF area() const
    {
        // At the fixed height of 160 this leaves 122 pixels for the bars, from y = 8 to y = 130.
        return QRectF(rect()).adjusted(kLeftLabelsWidth, kTopGap, 0, -kBottomLabelsHeight);
    }

    [[nodiscard]] QRectF slot(int index) const
    {
        const QRectF a = area();
        // Always a seventh of the width, also with fewer than seven days; those fill the slots
        // from the left.
        const qreal width = a.width() / 7.0;
        return QRectF(a.left() + width * index, a.top(), width, a.height());
    }

    [[nodiscard]] QRectF bar(int index) const
    {
        const QRectF s = slot(index);
        return QRectF(s.center().x() - kBarWidth / 2.0, s.top(), kBarWidth, s.height());
    }

protected:
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::ToolTip) {
            auto *help = static_cast<QHelpEvent *>(event);
            // The hit area of indexAt() spans the plot's full bar height, so a tip also shows
            // above a short bar.
            const int index = indexAt(help->pos());
            if (index >= 0)
                QToolTip::showText(help->globalPos(),
                    toolTipOf(chart_.data().days.at(index)),
                    this,
                    bar(index).toRect());
            else
                QToolTip::hideText();
            // Handled in either case, so QWidget does not go on to its own tool tip.
            return true;
        }
        return QWidget::event(event);
    }

    void paintEvent(QPaintEvent *) override
    {
        const ThemeData &t = rolesOf(this);
        const WeeklyChartScale scale = chart_.data().scale();
        const QColor accent = accentOf(t);
        const QColor muted = t.scheme.onSurfaceVariant;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The grid goes first, so that the bars cover its lines.
        paintGrid(painter, t, scale, muted);

        QColor track = QColor::fromRgba(kTrackGrey);
        track.setAlphaF(0.5f);
        QColor otherDays = accent;
        otherDays.setAlphaF(static_cast<float>(kOtherDaysOpacity));
        const QList<DailyHoursData> &days = chart_.data().days;
        const QList<double> heights = currentHeights();
        QFont dayFont = font();
        dayFont.setPixelSize(kDayLabelSize);
        // The bars are filled without an outline. The day labels need a pen again, which is why
        // they have a loop of their own.
        painter.setPen(Qt::NoPen);
        for (int i = 0; i < days.size() && i < 7; ++i) {
            const QRectF full = bar(i);
            painter.setBrush(track);
            painter.drawPath(barPath(full.left(), full.top(), full.width(), full.bottom()));
            // The scale changes at once with the new week, while the heights still come from the
            // old one. A bar at 10 hours on a new scale up to 8 is held at 8 until it has shrunk
            // below that.
            const double hours = std::clamp(heights.value(i), 0.0, double(scale.maxY));
            // With 122 pixels and a scale up to 8, a day of 4 hours is 61 pixels high. The scale's
            // maximum must be above zero here.
            const qreal top = full.bottom() - full.height() * hours / scale.maxY;
            painter.setBrush(days.at(i).isToday ? accent : otherDays);
            painter.drawPath(barPath(full.left(), top, full.width(), full.bottom()));
        }
        for (int i = 0; i < days.size() && i < 7; ++i) {
            const DailyHoursData &day = days.at(i);
            dayFont.setWeight(day.isToday ? QFont::Bold : QFont::Normal);
            painter.setFont(dayFont);
            painter.setPen(day.isToday ? accent : muted);
            const QRectF s = slot(i);
            painter.drawText(QRectF(s.left(), s.bottom() + kLabelGap, s.width(), kDayLabelSize * 2),
                Qt::AlignHCenter | Qt::AlignTop,
                day.label);
        }
    }

private:
    void paintGrid(QPainter &painter, const ThemeData &t, WeeklyChartScale scale, QColor muted)
    {
        const QRectF a = area();
        const QString unit = AppLocalizations::of(this).hoursAbbreviationShort();
        QFont labelFont = font();
        labelFont.setPixelSize(kHourLabelSize);
        painter.setFont(labelFont);
        // The interval must be positive, or the loop would not end.
        for (int value = 0; value <= scale.maxY; value += scale.interval) {
            // The half pixel puts a line one pixel wide on a single row instead of blurring it
            // over two. For 2 of 8 hours: 130 − 30.5 = 99.5, rounded to 100, drawn at 100.5.
            const qreal y = std::round(a.bottom() - a.height() * value / scale.maxY) + 0.5;
            painter.setPen(QPen(t.scheme.outlineVariant, 1));
            painter.drawLine(QPointF(a.left(), y), QPointF(a.right(), y));
            if (value == 0)
                continue;
            painter.setPen(muted);
            // The box is 20 pixels high and centred on the line, so the label stands level with
            // it, and it ends 6 pixels before the plot area.
            painter.drawText(
                QRectF(0, y - kHourLabelSize, kLeftLabelsWidth - kLabelGap, kHourLabelSize * 2),
                Qt::AlignRight | Qt::AlignVCenter,
                QString::number(value) + unit);
        }
    }

    [[nodiscard]] int indexAt(const QPoint &pos) const
    {
        for (int i = 0; i < chart_.data().days.size() && i < 7; ++i) {
            // Two pixels more on each side make the narrow bars easier to hit.
            if (bar(i).adjusted(-2, 0, 2, 0).contains(pos))
                return i;
        }
        return -1;
    }

    [[nodiscard]] QList<double> targets() const
    {
        QList<double> heights;
        for (const DailyHoursData &day : chart_.data().days)
            heights.append(day.hoursDecimal());
        return heights;
    }

    [[nodiscard]] QList<double> currentHeights() const
    {
        // At rest the targets are the heights, whatever progress value the animation was left
        // with.
        if (animation_->state() != QAbstractAnimation::Running)
            return shown_;
        const double progress = animation_->currentValue().toDouble();
        QList<double> heights;
        // From 2 to 6 hours at a progress of 0.25 this gives 3.
        for (qsizetype i = 0; i < shown_.size(); ++i)
            heights.append(from_.value(i) + (shown_.at(i) - from_.value(i)) * progress);
        return heights;
    }

    WeeklyHoursChart &chart_;
    QVariantAnimation *animation_ = nullptr;
    // Both lists hold hours, not pixels, so a resize during the animation needs no correction.
    QList<double> from_;
    QList<double> shown_;
};

WeeklyHoursChart::WeeklyHoursChart(WeeklyChartData data, QWidget *parent)
    : QWidget(parent)
    , data_(std::move(data))
{
    setObjectName(QStringLiteral("weeklyHoursChart"));
    // The theme is read here for the two label fonts, while the plot asks for its colours on every
    // paint.
    const ThemeData &t = rolesOf(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto *row = new QHBoxLayout;
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("weeklyChartTitle"));
    title_->setFont(t.text.bodyMedium.withWeight(QFont::Bold).font());
    total_ = new QLabel(this);
    total_->setObjectName(QStringLiteral("weeklyChartTotal"));
    total_->setFont(t.text.bodyMedium.font());
    row->addWidget(title_);
    row->addStretch(1);
    row->addWidget(total_);
    column->addLayout(row);
    plot_ = new Plot(*this);
    column->addWidget(plot_);
    retranslate();
}

WeeklyHoursChart::~WeeklyHoursChart() = default;

void WeeklyHoursChart::setData(WeeklyChartData data)
{
    // Equal data leaves the bars alone, so repeated updates do not restart the animation.
    if (data == data_)
        return;
    data_ = std::move(data);
    total_->setText(formattedHoursDuration(data_.total));
    plot_->dataChanged();
}

QColor WeeklyHoursChart::accentOf(const ThemeData &theme)
{
    // The same two values as the accent in TimeEntryPalette::phone(), written out separately; to
    // keep them alike, change both.
    return theme.isDark() ? QColor(0xFF, 0x79, 0xC6) : QColor(0xEC, 0x00, 0xBE);
}

QString WeeklyHoursChart::toolTipOf(const DailyHoursData &day)
{
    if (day.duration < std::chrono::minutes(1))
        return QStringLiteral("0");
    return formattedHoursDuration(day.duration);
}

QRect WeeklyHoursChart::barRect(int index) const
{
    if (index < 0 || index >= 7 || index >= data_.days.size())
        return {};
    // The plot's coordinates are moved into the chart's, then rounded outwards so that the whole
    // bar lies inside.
    return plot_->bar(index).translated(plot_->pos()).toAlignedRect();
}

void WeeklyHoursChart::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
        // The unit of the hour labels is looked up while painting, so a repaint is enough. The day
        // labels come with the data and change only through setData().
        plot_->update();
    }
    QWidget::changeEvent(event);
}

void WeeklyHoursChart::retranslate()
{
    title_->setText(AppLocalizations::of(this).lastSevenDays());
    // The work log's own figures are English in every language.
    total_->setText(formattedHoursDuration(data_.total));
}

} // namespace mosalo
