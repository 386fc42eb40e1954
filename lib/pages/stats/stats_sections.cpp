/*
 * Builds the four cards of the statistics screen, stash, money, time and collection, as widget
 * trees made once in each section's constructor. A constructor stacks its blocks in a column from
 * cardColumn, leaves out those that have no data, and hands the column to frame, which puts it in
 * a card. Figures are turned into text by the StatsFormat passed in, which also decides what shows
 * while amounts are hidden. The pair, legend and stacked bar do their own geometry: one function
 * works out the boxes, and sizing, placing or painting all go through it, so a change to the boxes
 * carries over to the rest.
 */
#include "pages/stats/stats_sections.h"

#include "l10n/texts/stats_texts.h"
#include "models/project.h"
#include "widgets/localized_texts.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace mosalo {

namespace {

// Used both between the blocks of a card and between the two views of a stacked pair, so stacking
// a pair keeps the card's rhythm.
constexpr int kBlockGap = 14;
// A segment's text starts 8 in and keeps 4 clear of its end.
constexpr qreal kSegmentPadding = 12;

// Shared by shownTexts, which measures with it, and paintEvent, which draws with it. Different
// fonts there would let a text that was measured to fit be cut off.
QFont segmentFont()
{
    return statsFont(12, QFont::DemiBold);
}

QVBoxLayout *cardColumn(QWidget *parent)
{
    // The margins are zero because the card around the content brings its own.
    auto *column = new QVBoxLayout(parent);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kBlockGap);
    return column;
}

// Puts a card with `content` into `section`.
void frame(QWidget *section, const StatsLook &look, QWidget *content)
{
    auto *layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new StatsCard(look, content));
}

QWidget *mutedLine(const StatsLook &look, const QString &text, const QString &objectName)
{
    auto *line = new StatsText(text, statsFont(13), look.muted);
    line->setObjectName(objectName);
    // Zero means no limit on lines, so a long translation grows downwards instead of being cut
    // after the first line.
    line->setWrapping(0);
    return line;
}

// A muted heading over a big figure; further lines go into the returned column.
QVBoxLayout *headedFigure(QWidget *figure,
    const StatsLook &look,
    const QString &heading,
    const QString &objectName,
    const QString &value)
{
    auto *column = new QVBoxLayout(figure);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(mutedLine(look, heading, objectName));
    column->addWidget(statsBigNumber(look, value));
    return column;
}

QWidget *eyeButton(const StatsLook &look,
    const StatsFormat &format,
    const std::function<void(bool)> &onMoneyHidden)
{
    // Without a callback there is nothing to toggle; the null result is passed on as the title's
    // trailing view, which is optional.
    if (!onMoneyHidden)
        return nullptr;
    return new StatsEyeButton(look, format.moneyHidden(), onMoneyHidden);
}

double fractionOf(double value, double max)
{
    // The check keeps an empty or all-zero list from dividing by zero; its meters stay empty.
    // Otherwise 30 against a largest value of 120 gives 0.25.
    return max > 0 ? value / max : 0.0;
}

// Two views in equal columns 24 apart, tops aligned, on the computer when both are there and
// each column gets at least kPairColumnWidth; else one under the other. The arrangement follows
// the width the pair is given, so a narrow section stacks what would be squeezed.
class StatsPair final : public QWidget {
public:
    // columns_ can be true only when both views exist, which is what lets boxesAt read
    // views_.at(0) and views_.at(1) without a check. A null view is left out of views_, so a pair
    // with one view simply gives it the full width.
    StatsPair(bool columns, QWidget *first, QWidget *second)
        : columns_(columns && first && second)
    {
        setObjectName(QStringLiteral("statsPair"));
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        for (QWidget *view : { first, second }) {
            if (view) {
                view->setParent(this);
                views_ << view;
            }
        }
    }

    [[nodiscard]] bool inColumns(int width) const
    {
        // The limit is 2 × 288 + 24 = 600: at 600 each column gets exactly 288, at 599 the views
        // are stacked.
        return columns_ && width >= 2 * kPairColumnWidth + kPairGap;
    }

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }

    [[nodiscard]] int heightForWidth(int width) const override
    {
        int height = 0;
        const QList<QRect> boxes = boxesAt(width);
        // QRect::bottom() is the last row inside the box, one less than top plus height, hence the
        // + 1. In columns the taller view decides; stacked views of 100 and 50 give 100 + 14 + 50
        // = 164, with no gap after the last.
        for (qsizetype i = 0; i < views_.size(); ++i)
            height = std::max(height, boxes.at(i).bottom() + 1);
        return height;
    }

    [[nodiscard]] QSize sizeHint() const override
    {
        int width = 0;
        // The preferred width is that of the widest view, not of two columns side by side; columns
        // come about only when the surrounding layout gives the pair enough room.
        for (const QWidget *view : views_)
            width = std::max(width, view->sizeHint().width());
        return { width, heightForWidth(width) };
    }

    [[nodiscard]] QSize minimumSizeHint() const override
    {
        int width = 0;
        for (const QWidget *view : views_)
            width = std::max(width, view->minimumSizeHint().width());
        // The height needed depends on the width, which is not known here, so it is left to
        // heightForWidth.
        return { width, 0 };
    }

protected:
    bool event(QEvent *event) override
    {
        // A view's own size changed: the pair's height follows.
        if (event->type() == QEvent::LayoutRequest) {
            // The pair has no QLayout, so it must answer this request itself. updateGeometry tells
            // the layout around it to ask for the height again, and place moves the views at once,
            // because no resize event follows when the pair's own size stays the same.
            updateGeometry();
            place();
        }
        return QWidget::event(event);
    }

    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        place();
    }

private:
    static constexpr int kPairColumnWidth = 288;
    static constexpr int kPairGap = 24;

    static int heightAt(const QWidget *view, int width)
    {
        // A negative result means the view has no height for this width; its size hint then stands
        // in. The minimum hint is a floor in either case.
        int height = view->hasHeightForWidth() ? view->heightForWidth(width) : -1;
        if (height < 0)
            height = view->sizeHint().height();
        return std::max(height, view->minimumSizeHint().height());
    }

    [[nodiscard]] QList<QRect> boxesAt(int width) const
    {
        QList<QRect> boxes;
        if (inColumns(width)) {
            const int first = (width - kPairGap) / 2;
            // The second column takes the odd pixel, so the two always fill the width: at 601 the
            // columns are 288 and 289 wide, and the second starts at 312 and ends at 601.
            const int second = width - kPairGap - first;
            boxes << QRect(0, 0, first, heightAt(views_.at(0), first));
            boxes << QRect(first + kPairGap, 0, second, heightAt(views_.at(1), second));
            return boxes;
        }
        int y = 0;
        for (const QWidget *view : views_) {
            const int height = heightAt(view, width);
            boxes << QRect(0, y, width, height);
            y += height + kBlockGap;
        }
        return boxes;
    }

    void place()
    {
        // The order of the boxes is the order of views_, in columns as well as stacked, so one
        // index serves both lists.
        const QList<QRect> boxes = boxesAt(width());
        for (qsizetype i = 0; i < views_.size(); ++i)
            views_.at(i)->setGeometry(boxes.at(i));
    }

    bool columns_;
    QList<QWidget *> views_;
};

QWidget *pair(const StatsLook &look, QWidget *first, QWidget *second)
{
    return new StatsPair(look.computer, first, second);
}

// A list of items that wrap onto further lines, each a swatch, a label and a value.
class StatsLegend final : public QWidget {
public:
    struct Item {
        QColor color;
        QString label;
        QString value;
    };

    StatsLegend(const StatsLook &look, QList<Item> items)
        : look_(look)
        , items_(std::move(items))
    {
        setObjectName(QStringLiteral("statsLegend"));
        // The height is fixed to what heightForWidth returns, so spare height in the card does not
        // stretch the legend.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    [[nodiscard]] QSize sizeHint() const override
    {
        qreal width = 0;
        // Asks for the width that puts all items on one line. The gap is counted after the last
        // item too, which makes the hint slightly wider than the text needs.
        for (const Item &item : items_)
            width += itemWidth(item) + kItemGap;
        return { qCeil(width), lineHeight() };
    }

    [[nodiscard]] QSize minimumSizeHint() const override { return { 80, lineHeight() }; }

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }

    [[nodiscard]] int heightForWidth(int width) const override
    {
        // QRectF::bottom() is top plus height, so unlike the integer boxes of the pair it needs no
        // + 1. A legend without items has height 0.
        return qCeil(boxes(width).isEmpty() ? 0 : boxes(width).last().bottom());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QList<QRectF> placed = boxes(width());
        for (qsizetype i = 0; i < items_.size(); ++i) {
            const Item &item = items_.at(i);
            const QRectF box = placed.at(i);
            painter.setPen(Qt::NoPen);
            painter.setBrush(item.color);
            // The swatch is 10 wide and reaches 5 above and below the middle of the line. The
            // label starts at 16, which leaves 6 between them.
            painter.drawRoundedRect(QRectF(box.left(), box.center().y() - 5, 10, 10), 3, 3);
            qreal x = box.left() + 16;
            painter.setFont(labelFont());
            painter.setPen(look_.muted);
            const QString label = item.label + QStringLiteral("  ");
            // The rectangle keeps the full item width although it starts further right. With left
            // alignment that only leaves spare room at the end, so rounding in the measured width
            // cannot cut the text.
            painter.drawText(QRectF(x, box.top(), box.width(), box.height()),
                Qt::AlignLeft | Qt::AlignVCenter,
                label);
            x += QFontMetricsF(labelFont()).horizontalAdvance(label);
            painter.setFont(valueFont());
            painter.setPen(look_.text);
            painter.drawText(QRectF(x, box.top(), box.width(), box.height()),
                Qt::AlignLeft | Qt::AlignVCenter,
                item.value);
        }
    }

private:
    static constexpr qreal kItemGap = 18;
    static constexpr qreal kLineGap = 6;

    [[nodiscard]] static QFont labelFont() { return statsFont(13); }
    [[nodiscard]] static QFont valueFont() { return statsFont(13, QFont::Medium); }
    [[nodiscard]] int lineHeight() const { return QFontMetrics(labelFont()).height(); }

    [[nodiscard]] qreal itemWidth(const Item &item) const
    {
        // Has to add up the same parts that paintEvent draws: the 16 for swatch and space, the
        // label with its two trailing spaces, and the value in its own font. If one side changes
        // alone, items overlap or wrap too early.
        return 16 + QFontMetricsF(labelFont()).horizontalAdvance(item.label + QStringLiteral("  "))
            + QFontMetricsF(valueFont()).horizontalAdvance(item.value);
    }

    [[nodiscard]] QList<QRectF> boxes(int width) const
    {
        QList<QRectF> result;
        qreal x = 0;
        qreal y = 0;
        const qreal height = lineHeight();
        for (const Item &item : items_) {
            const qreal w = itemWidth(item);
            // An item moves to a new line only when something already stands on the present one,
            // so an item wider than the legend does not leave an empty line before it. With a
            // width of 200 and items of 90, 90 and 60, the second starts at 108 and ends at 198,
            // while the third would start at 216 and so goes to the next line.
            if (x > 0 && x + w > width) {
                x = 0;
                y += height + kLineGap;
            }
            result << QRectF(x, y, w, height);
            x += w + kItemGap;
        }
        return result;
    }

    StatsLook look_;
    QList<Item> items_;
};

// Three tiles for the small, medium and large canvases.
QWidget *sizeTiles(
    const StatsLook &look, const StatsFormat &format, const StatsCollection &collection)
{
    const StatsTexts &l10n = format.l10n();
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("statsSizeTiles"));
    auto *row = new QHBoxLayout(view);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    const std::array groups {
        std::tuple { StatsSizeGroup::small, l10n.statsSizeSmall(), l10n.statsSizeSmallNote() },
        std::tuple { StatsSizeGroup::medium, l10n.statsSizeMedium(), l10n.statsSizeMediumNote() },
        std::tuple { StatsSizeGroup::large, l10n.statsSizeLarge(), l10n.statsSizeLargeNote() },
    };
    for (const auto &[group, label, note] : groups) {
        auto *tileContent = new QWidget;
        auto *column = new QVBoxLayout(tileContent);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        const auto found = collection.sizes.find(group);
        // A group missing from the map counts as 0 and still gets its tile, so the row keeps three
        // tiles whatever the collection holds.
        const int count = found == collection.sizes.end() ? 0 : found->second;
        auto *number = new StatsText(format.number(count), statsFont(20, QFont::Bold), look.text);
        number->setObjectName(QStringLiteral("statsSizeCount"));
        column->addWidget(number);
        column->addWidget(new StatsText(label, statsFont(13, QFont::Medium), look.text));
        auto *noteText = new StatsText(note, statsFont(12), look.muted);
        noteText->setWrapping(0);
        column->addWidget(noteText);
        // A changed copy of the look turns the ordinary card into a flat tile: track colour as
        // background, no outline, no shadow and smaller corners. The look passed in stays as it is
        // for the rest of the section.
        StatsLook tileLook = look;
        tileLook.cardBackground = look.track;
        tileLook.cardBorder = QColor();
        tileLook.shadow.reset();
        tileLook.cornerRadius = 10;
        auto *tile = new StatsCard(tileLook, tileContent);
        // Replaces the margins of a full section card with tighter ones. This relies on StatsCard
        // having installed its layout by the end of its constructor.
        tile->layout()->setContentsMargins(12, 10, 12, 10);
        // The equal stretch shares the row's width evenly between the tiles.
        row->addWidget(tile, 1);
    }
    return view;
}

QString percentOf(const StatsFormat &format, int count, int total)
{
    // An empty total gives 0 rather than a division by zero. Each share is rounded by itself, so
    // the shown shares need not add up to 100: three kinds with one kit each out of three read 33,
    // 33 and 33.
    const double share = total > 0 ? double(count) / double(total) : 0.0;
    const QLocale locale(format.l10n().localeName());
    const QString number = locale.toString(StatsFormat::rounded(share * 100));
    return number + locale.percent();
}

} // namespace

// Stacked bar

StatsStackedBar::StatsStackedBar(QList<StatsStackSegment> segments,
    int height,
    qreal radius,
    const QString &accessibleText,
    QWidget *parent)
    : QWidget(parent)
    , segments_(std::move(segments))
    , radius_(radius)
{
    setObjectName(QStringLiteral("statsStackedBar"));
    // The bar is painted and has no child widgets, so this text is what a screen reader gets of
    // its segments.
    setAccessibleName(accessibleText);
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Shares the width between the segments by their counts, after taking off a gap of 2 between
// neighbours. With counts 1, 1 and 2 in a width of 204, the gaps take 4 and the remaining 200 is
// split into 50, 50 and 100, starting at 0, 52 and 104. A negative count is treated as 0. The
// result has one box per segment in the same order, or none.
QList<QRectF> StatsStackedBar::segmentBoxes(qreal width) const
{
    QList<QRectF> result;
    int total = 0;
    for (const StatsStackSegment &segment : segments_)
        total += qMax(0, segment.count);
    // With nothing to share out the list stays empty, which avoids the division by zero below and
    // makes paintEvent and shownTexts do nothing.
    if (total <= 0 || segments_.isEmpty())
        return result;
    const qreal gaps = 2.0 * qreal(segments_.size() - 1);
    // A bar narrower than its gaps gets boxes of width 0, never negative ones.
    const qreal free = qMax<qreal>(0, width - gaps);
    qreal x = 0;
    for (const StatsStackSegment &segment : segments_) {
        const qreal w = free * qreal(qMax(0, segment.count)) / qreal(total);
        result << QRectF(x, 0, w, height());
        x += w + 2;
    }
    return result;
}

// Picks the longest form of each text that fits its box: the whole text, else its last word, else
// nothing. For "Round 38%" the title goes first and "38%" remains as long as it fits. There is one
// entry per box, empty ones included, so paintEvent can use the same index for both lists.
QStringList StatsStackedBar::shownTexts(qreal width) const
{
    const QFontMetricsF metrics(segmentFont());
    QStringList shown;
    const QList<QRectF> boxes = segmentBoxes(width);
    for (qsizetype i = 0; i < boxes.size(); ++i) {
        // The 12 taken off is the 8 before and the 4 after the text in paintEvent; the two places
        // must change together.
        const qreal room = boxes.at(i).width() - kSegmentPadding;
        QString text = segments_.at(i).text;
        if (metrics.horizontalAdvance(text) > room)
            text = text.section(QLatin1Char(' '), -1);
        if (metrics.horizontalAdvance(text) > room)
            text.clear();
        shown << text;
    }
    return shown;
}

QSize StatsStackedBar::sizeHint() const
{
    // The 200 is only a preference: the horizontal policy is expanding, so the bar takes the width
    // its layout offers.
    return { 200, height() };
}

void StatsStackedBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), radius_, radius_);
    // Rounding by clipping the whole bar gives round corners at its outer ends, while the edges at
    // the gaps between segments stay straight.
    painter.setClipPath(clip);
    const QList<QRectF> boxes = segmentBoxes(width());
    const QStringList texts = shownTexts(width());
    for (qsizetype i = 0; i < boxes.size(); ++i) {
        const StatsStackSegment &segment = segments_.at(i);
        painter.fillRect(boxes.at(i), segment.color);
        if (texts.at(i).isEmpty())
            continue;
        // The narrower clip for the text must be undone before the next segment. Without save and
        // restore the clips would go on intersecting, and segments after the first with a text
        // would vanish.
        painter.save();
        // Intersecting, rather than replacing, the clip keeps the text inside the bar's rounded
        // corners as well as its own segment.
        painter.setClipRect(boxes.at(i), Qt::IntersectClip);
        painter.setFont(segmentFont());
        painter.setPen(segment.textColor);
        painter.drawText(
            boxes.at(i).adjusted(8, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter, texts.at(i));
        painter.restore();
    }
}

// Stash

StatsStashSection::StatsStashSection(const StatsLook &look,
    const StatsStash &stash,
    const StatsFormat &format,
    const QDateTime &now,
    std::function<void(bool)> onMoneyHidden,
    QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("statsStashSection"));
    const StatsTexts &l10n = format.l10n();
    auto *content = new QWidget;
    auto *column = cardColumn(content);
    // This count steers the card: at 0 it holds just the title, the figure and, if there are any,
    // the line on abandoned kits. The bar, legend and info rows are about waiting kits and are
    // left out.
    const int waiting = stash.waiting();
    column->addWidget(
        statsSectionTitle(look, l10n.statsStashTitle(), eyeButton(look, format, onMoneyHidden)));
    column->addWidget(
        statsBigNumber(look, format.number(waiting), l10n.statsKitsWaitingLabel(waiting)));
    if (stash.abandoned > 0) {
        column->addWidget(mutedLine(look,
            l10n.statsAbandonedNotCounted(stash.abandoned),
            QStringLiteral("statsAbandonedNotCounted")));
    }
    if (waiting > 0) {
        // The order here is the order of the bar's segments from left to right, of the legend and
        // of the spoken text. The colours tie a legend item to its segment.
        const std::array shown {
            std::pair { ProjectStatusTypes::receivedNotStarted, look.highlight },
            std::pair { ProjectStatusTypes::notReceived, look.bar },
            std::pair { ProjectStatusTypes::onHold, look.grey },
            std::pair { ProjectStatusTypes::started, look.deep },
        };
        QList<StatsStackSegment> segments;
        QList<StatsLegend::Item> legend;
        QStringList spoken;
        for (const auto &[status, color] : shown) {
            const auto found = stash.byStatus.find(status);
            const int count = found == stash.byStatus.end() ? 0 : found->second;
            // A status without kits must not become a segment: its box would have no width but
            // would still add a gap of 2 to the bar.
            if (count <= 0)
                continue;
            const QString title = LocalizedProjectStatus::localizedTitle(status, l10n);
            // The segments carry no text of their own, since the legend below names the statuses
            // and their counts.
            segments << StatsStackSegment { color, count, {}, {} };
            legend << StatsLegend::Item { color, title, format.number(count) };
            spoken << title + QLatin1Char(' ') + QString::number(count);
        }
        column->addWidget(new StatsStackedBar(
            segments, look.computer ? 10 : 12, 6, spoken.join(QStringLiteral(", "))));
        column->addWidget(new StatsLegend(look, legend));

        QList<StatsInfoRow> rows;
        // The row needs both the kit and the date it has waited since; with one of them missing it
        // is left out.
        if (stash.oldestNotStarted && stash.oldestSince) {
            rows << StatsInfoRow { l10n.statsWaitingFor(format.age(*stash.oldestSince, now)),
                l10n.statsOldestNotStarted(),
                format.kitName(*stash.oldestNotStarted),
                {} };
        }
        // Amounts in other currencies are never added to the main amount. They follow it as
        // separate lines, each with its own currency and the number of kits it covers.
        QList<StatsMoreLine> others;
        for (const StatsCurrencyMoney &entry : stash.otherCurrencies) {
            others << StatsMoreLine { QStringLiteral("+ ")
                    + format.money(entry.money, entry.currency),
                l10n.statsOnKits(entry.priced) };
        }
        // A dash replaces the amount when no kit has a price counted here, because a 0 would read
        // as a known value. The caption still tells how many of the waiting kits have a price.
        rows << StatsInfoRow { l10n.statsPricesOn(stash.pricedKits, waiting),
            l10n.statsMoneyInStash(),
            stash.pricedKits != 0 ? format.money(stash.money) : QStringLiteral("—"),
            others,
            true };
        // The estimate has three forms: no time at all gives a dash and a hint that a pace is
        // needed; a time without a number of months gives the hours of work; with both, the months
        // are shown. Testing the time first matters, since the second case dereferences it.
        StatsInfoRow finish { std::nullopt, l10n.statsTimeToFinish(), {}, {} };
        if (!stash.timeToFinish) {
            finish.value = QStringLiteral("—");
            finish.caption = l10n.statsNeedPace();
        } else if (!stash.monthsToFinish) {
            finish.value = QStringLiteral("≈ ") + format.hours(*stash.timeToFinish);
            finish.caption = l10n.statsNoRecentTime();
        } else {
            finish.value = QStringLiteral("≈ ") + format.months(*stash.monthsToFinish);
            const QString year = QString::number(format.currentYear());
            // When the estimate does not cover every waiting kit the caption says so, for instance
            // 7 of 10, so the months are not taken for the whole stash.
            finish.caption = stash.estimatedKits == waiting
                ? l10n.statsAtYourPace(year)
                : l10n.statsAtYourPaceSome(year, stash.estimatedKits, waiting);
        }
        rows << finish;
        column->addWidget(statsInfoList(look, rows));
    }
    // The stretch takes up any spare height, so blocks stay together at the top when the card is
    // made taller than its content.
    column->addStretch(1);
    frame(this, look, content);
}

// Money

StatsMoneySection::StatsMoneySection(const StatsLook &look,
    const StatsMoney &money,
    const StatsFormat &format,
    const QDateTime &now,
    std::function<void(bool)> onMoneyHidden,
    std::function<void()> onNoPrice,
    QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("statsMoneySection"));
    const StatsTexts &l10n = format.l10n();
    auto *content = new QWidget;
    auto *column = cardColumn(content);
    column->addWidget(
        statsSectionTitle(look, l10n.statsMoneyTitle(), eyeButton(look, format, onMoneyHidden)));

    auto *figure = new QWidget;
    QVBoxLayout *figureColumn = headedFigure(figure,
        look,
        format.spentHeading(),
        QStringLiteral("statsSpentHeading"),
        format.money(money.spent));
    QList<StatsMoreLine> spentElsewhere;
    for (const StatsCurrencyTotal &entry : money.otherCurrencies) {
        // An entry of this list can hold spending, sales or both. Here those with priced kits
        // count; the sales row further down goes through the same list for those with sold kits.
        if (entry.pricedKits > 0) {
            spentElsewhere << StatsMoreLine { QStringLiteral("+ ")
                    + format.money(entry.spent, entry.currency),
                l10n.statsOnKits(entry.pricedKits) };
        }
    }
    if (!spentElsewhere.isEmpty())
        figureColumn->addWidget(statsMoreLines(look, spentElsewhere, Qt::AlignLeft, 15));
    column->addWidget(figure);

    QString count = l10n.statsSpentKits(money.kits, money.pricedKits);
    // The average divides by the kits priced in the display currency, because the amount spent
    // covers that currency: 120 over 4 such kits gives 30, even if more kits have prices in
    // others. The test for 0 guards the division, and while amounts are hidden the part is
    // dropped.
    if (!format.moneyHidden() && money.pricedInCurrency != 0) {
        count += QLatin1Char(' ')
            + l10n.statsPerKit(format.money(money.spent / double(money.pricedInCurrency)));
    }
    // The same text becomes a link when the caller has somewhere to lead, and plain muted text
    // otherwise.
    if (onNoPrice)
        column->addWidget(new StatsHintLink(look, count, std::move(onNoPrice)));
    else
        column->addWidget(mutedLine(look, count, QStringLiteral("statsSpentKits")));

    // The lambda holds the format by reference, which is sound because the chart works out its
    // value texts while it is being built and does not store the function.
    column->addWidget(new StatsBars(
        look,
        money.spending,
        format,
        [&format](double value) { return format.money(value); },
        format.spentHeading(),
        now));

    // The four biggest shops and the rest as one row; every meter against the largest row.
    struct ShopRow {
        QString name;
        double amount = 0.0;
        int kits = 0;
    };
    QList<ShopRow> shops;
    // Takes the first four as they come. Nothing is sorted here, so the list has to arrive with
    // the largest totals first.
    for (qsizetype i = 0; i < money.topShops.size() && i < 4; ++i) {
        const StatsNameTotal &shop = money.topShops.at(i);
        shops << ShopRow { shop.name, shop.total, shop.kits };
    }
    if (money.topShops.size() > 4) {
        // From the fifth shop on, totals and kits are summed: with totals of 50, 40, 30, 20, 10
        // and 5 the last row shows 15.
        ShopRow rest { l10n.statsOtherShops(), 0.0, 0 };
        for (qsizetype i = 4; i < money.topShops.size(); ++i) {
            rest.amount += money.topShops.at(i).total;
            rest.kits += money.topShops.at(i).kits;
        }
        shops << rest;
    }
    double largest = 0.0;
    // The combined row takes part in the maximum, as it can exceed any single shop. With 50 as the
    // top shop and 75 for the rest, the shop's meter is two thirds full, and none goes past its
    // end.
    for (const ShopRow &shop : shops)
        largest = std::max(largest, shop.amount);
    auto *shopList = new QWidget;
    shopList->setObjectName(QStringLiteral("statsShopRows"));
    auto *shopColumn = new QVBoxLayout(shopList);
    shopColumn->setContentsMargins(0, 0, 0, 0);
    shopColumn->setSpacing(10);
    for (const ShopRow &shop : shops) {
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("statsShopRow"));
        auto *rowColumn = new QVBoxLayout(row);
        rowColumn->setContentsMargins(0, 0, 0, 0);
        rowColumn->setSpacing(4);
        auto *line = new QWidget;
        auto *lineRow = new QHBoxLayout(line);
        lineRow->setContentsMargins(0, 0, 0, 0);
        lineRow->setSpacing(8);
        auto *name = new StatsText(shop.name, statsFont(14), look.text);
        name->setObjectName(QStringLiteral("statsShareName"));
        auto *amount
            = new StatsText(format.money(shop.amount), statsFont(14, QFont::Medium), look.text);
        amount->setObjectName(QStringLiteral("statsShareValue"));
        // The name takes the spare width and is cut when it is too long, whereas the amount
        // shrinks down to 10 pixels first, since a shortened figure would mislead.
        amount->setShrinking(10);
        lineRow->addWidget(name, 1);
        lineRow->addWidget(amount);
        rowColumn->addWidget(line);
        auto *meterLine = new QWidget;
        auto *meterRow = new QHBoxLayout(meterLine);
        meterRow->setContentsMargins(0, 0, 0, 0);
        meterRow->setSpacing(8);
        meterRow->addWidget(
            new StatsMeter(look, fractionOf(shop.amount, largest), look.highlight, 6), 1);
        auto *kits = new StatsText(l10n.statsKitCount(shop.kits), statsFont(12), look.muted);
        kits->setElide(false);
        meterRow->addWidget(kits);
        rowColumn->addWidget(meterLine);
        shopColumn->addWidget(row);
    }

    StatsInfoRow sales { std::nullopt, l10n.statsEarnedFromSales(), {}, {} };
    for (const StatsCurrencyTotal &entry : money.otherCurrencies) {
        if (entry.soldKits > 0) {
            sales.more << StatsMoreLine { QStringLiteral("+ ")
                    + format.money(entry.earned, entry.currency),
                l10n.statsSoldFrom(entry.soldKits) };
        }
    }
    if (money.soldKits != 0) {
        QString caption = l10n.statsSoldFrom(money.soldKits);
        if (!format.moneyHidden() && money.profit) {
            const double profit = *money.profit;
            // The wording carries the direction, so a loss is passed as a positive amount: a
            // profit of -15 is shown as 15 less. A profit of exactly 0 uses the first wording.
            caption += QStringLiteral(", ")
                + (profit >= 0
                        ? l10n.statsProfitMore(money.soldWithCost, format.money(profit))
                        : l10n.statsProfitLess(money.soldWithCost, format.money(std::abs(profit))));
        }
        sales.caption = caption;
    } else if (sales.more.isEmpty()) {
        sales.caption = format.noSales();
    }
    // Sales in other currencies are enough to show an amount here, even when the display currency
    // earned nothing, because their lines start with "+" and need a figure to follow.
    sales.value = money.soldKits != 0 || !sales.more.isEmpty() ? format.money(money.earned)
                                                               : l10n.statsNone();
    sales.amount = true;
    const StatsInfoRow given {
        std::nullopt, l10n.statsGivenAway(), l10n.statsKitCount(money.givenAway), {}
    };

    if (look.computer) {
        column->addWidget(statsDivider(look));
        auto *lower = new QWidget;
        auto *lowerRow = new QHBoxLayout(lower);
        lowerRow->setContentsMargins(0, 0, 0, 0);
        lowerRow->setSpacing(20);
        // The shops get three parts of the width and the figures two. Aligning both to the top
        // keeps the shorter side from being spread over the height of the taller one.
        lowerRow->addWidget(shopList, 3, Qt::AlignTop);
        auto *figures = new QWidget;
        auto *figuresColumn = new QVBoxLayout(figures);
        figuresColumn->setContentsMargins(0, 0, 0, 0);
        figuresColumn->setSpacing(12);
        figuresColumn->addWidget(statsInfoColumn(look, sales));
        figuresColumn->addWidget(statsInfoColumn(look, given));
        lowerRow->addWidget(figures, 2, Qt::AlignTop);
        column->addWidget(lower);
    } else {
        if (!shops.isEmpty()) {
            column->addWidget(statsSubHeading(look, l10n.statsTopShopsBySpend()));
            column->addWidget(shopList);
        } else {
            // On this path the list was never put into a layout and so has no parent that would
            // delete it.
            delete shopList;
        }
        column->addWidget(statsInfoList(look, { sales, given }));
    }
    column->addWidget(statsNote(look, l10n.statsCurrencyNote()));
    column->addStretch(1);
    frame(this, look, content);
}

// Time

StatsTimeSection::StatsTimeSection(const StatsLook &look,
    const StatsTime &time,
    int longSessions,
    const StatsFormat &format,
    const QDateTime &now,
    std::function<void()> onLongSessions,
    QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("statsTimeSection"));
    const StatsTexts &l10n = format.l10n();
    auto *content = new QWidget;
    auto *column = cardColumn(content);
    column->addWidget(statsSectionTitle(look, l10n.statsTimeTitle()));

    auto *figure = new QWidget;
    QVBoxLayout *figureColumn = headedFigure(figure,
        look,
        format.loggedHeading(),
        QStringLiteral("statsLoggedHeading"),
        format.hours(time.hours));
    // Either rate can be missing on its own. Collecting them first puts the comma only between two
    // that exist, and no line is added when there is none.
    QStringList parts;
    if (time.hoursPerMonth)
        parts << l10n.statsHoursAMonth(StatsFormat::rounded(*time.hoursPerMonth));
    if (const auto average = time.averageSession())
        parts << l10n.statsPerSession(format.shortDuration(*average));
    if (!parts.isEmpty()) {
        figureColumn->addWidget(
            mutedLine(look, parts.join(QStringLiteral(", ")), QStringLiteral("statsTimeRates")));
    }
    column->addWidget(figure);

    column->addWidget(new StatsBars(
        look,
        time.buckets,
        format,
        [&format](double value) {
            return format.l10n().statsHoursShort(
                format.number(double(StatsFormat::rounded(value))));
        },
        format.loggedHeading(),
        now));

    QList<StatsInfoRow> rows;
    // The row starts out with the hint that a pace is needed and stays in the list that way; a
    // known pace replaces the value and may add a caption.
    StatsInfoRow pace { std::nullopt, l10n.statsYourPace(), l10n.statsNeedPace(), {} };
    if (time.pace) {
        pace.value = l10n.statsDrillsAnHour(StatsFormat::rounded(time.pace->drillsPerHour));
        QStringList shapes;
        // Pairs the key used by the statistics with the type whose title is shown. A shape with no
        // measured pace is passed over, so the caption can name one shape, both or none.
        const std::array own { std::pair { DrillShape::square, DrillType::Square },
            std::pair { DrillShape::round, DrillType::Round } };
        for (const auto &[shape, type] : own) {
            const auto found = time.pace->byShape.find(shape);
            if (found == time.pace->byShape.end())
                continue;
            shapes << FilterLocalizations::drillTypeTitle(l10n, type) + QLatin1Char(' ')
                    + format.number(double(StatsFormat::rounded(found->second)));
        }
        if (!shapes.isEmpty())
            pace.caption = shapes.join(QStringLiteral(", "));
    }
    rows << pace;
    if (time.fastest) {
        // A fastest kit without a stored rate shows 0 instead of failing on an empty optional.
        rows << StatsInfoRow { l10n.statsDrillsAnHour(
                                   StatsFormat::rounded(time.fastest->rate.value_or(0.0))),
            l10n.statsFastestKit(),
            format.kitName(time.fastest->kit),
            {} };
    }
    if (time.longest) {
        // The cast drops the part of an hour that is left: 2 hours 59 minutes read as 2, unlike
        // the paces above, which are rounded.
        const auto hours = std::chrono::duration_cast<std::chrono::hours>(time.longest->time);
        rows << StatsInfoRow { l10n.statsHoursCount(hours.count()),
            l10n.statsLongestKit(),
            format.kitName(time.longest->kit),
            {} };
    }
    column->addWidget(statsInfoList(look, rows));
    if (time.pace)
        column->addWidget(statsNote(look, l10n.statsPaceFrom(time.pace->samples)));
    if (longSessions > 0) {
        column->addWidget(new StatsHintLink(
            look, l10n.statsLongSessions(longSessions, longSessions), std::move(onLongSessions)));
    }
    column->addStretch(1);
    frame(this, look, content);
}

// Collection

StatsCollectionSection::StatsCollectionSection(const StatsLook &look,
    const StatsCollection &collection,
    const StatsFormat &format,
    const QList<Tag> &tags,
    QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("statsCollectionSection"));
    const StatsTexts &l10n = format.l10n();
    auto *content = new QWidget;
    auto *column = cardColumn(content);
    auto *all = new StatsText(l10n.statsAllKits(collection.kits), statsFont(13), look.muted);
    all->setObjectName(QStringLiteral("statsAllKits"));
    // The count is short and sits beside the title, so it is kept whole rather than cut with an
    // ellipsis.
    all->setElide(false);
    column->addWidget(statsSectionTitle(look, l10n.statsCollectionTitle(), all));

    // A list of names with their kits, each meter against the largest.
    const auto shareList = [&](const QString &heading,
                               const QList<StatsShareRow> &rows,
                               const QColor &color,
                               const QString &objectName) -> QWidget * {
        // Null tells the caller to leave the block out, heading included.
        if (rows.isEmpty())
            return nullptr;
        int largest = 0;
        for (const StatsShareRow &row : rows)
            largest = std::max(largest, row.kits);
        auto *list = new QWidget;
        list->setObjectName(objectName);
        auto *listColumn = new QVBoxLayout(list);
        listColumn->setContentsMargins(0, 0, 0, 0);
        listColumn->setSpacing(8);
        listColumn->addWidget(statsSubHeading(look, heading));
        for (const StatsShareRow &row : rows) {
            listColumn->addWidget(statsShareRow(
                look, row.name, fractionOf(row.kits, largest), format.number(row.kits), color));
        }
        return list;
    };
    QList<StatsShareRow> shops;
    // Shops are limited to four and artists to three, in the order given; the lists are expected
    // to come with the largest first.
    for (qsizetype i = 0; i < collection.shops.size() && i < 4; ++i)
        shops << StatsShareRow { collection.shops.at(i).kits, collection.shops.at(i).name };
    QList<StatsShareRow> artists;
    for (qsizetype i = 0; i < collection.artists.size() && i < 3; ++i)
        artists << StatsShareRow { collection.artists.at(i).kits, collection.artists.at(i).name };
    QList<StatsShareRow> tagRows;
    for (const StatsTagCount &count : collection.tags) {
        // The limit counts rows already made, not entries looked at, so a tag whose id is not
        // among the known tags takes no place. If the second of five counts is unknown, the first,
        // third, fourth and fifth are shown.
        if (tagRows.size() == 4)
            break;
        const auto tag = std::find_if(
            tags.begin(), tags.end(), [&count](const Tag &t) { return t.id == count.tagId; });
        if (tag != tags.end())
            tagRows << StatsShareRow { count.kits, tag->label };
    }
    QWidget *shopList
        = shareList(l10n.statsShops(), shops, look.highlight, QStringLiteral("statsShopsList"));
    QWidget *artistList
        = shareList(l10n.statsArtists(), artists, look.deep, QStringLiteral("statsArtistsList"));
    // Either list may be null here; the pair then gives the other one the full width.
    if (shopList || artistList)
        column->addWidget(pair(look, shopList, artistList));

    QWidget *shape = nullptr;
    if (collection.kits != 0) {
        shape = new QWidget;
        auto *shapeColumn = new QVBoxLayout(shape);
        shapeColumn->setContentsMargins(0, 0, 0, 0);
        shapeColumn->setSpacing(8);
        shapeColumn->addWidget(statsSubHeading(look, l10n.statsDrillShape()));
        // Each kind brings its fill together with the colour of the text on it, so that the two
        // are changed as a pair.
        const std::array kinds {
            std::tuple { DrillShape::square, DrillType::Square, look.accent, look.onAccent },
            std::tuple { DrillShape::round, DrillType::Round, look.deep, look.cardBackground },
            std::tuple { DrillShape::special, DrillType::Special, look.grey, look.cardBackground },
        };
        QList<StatsStackSegment> segments;
        QStringList spoken;
        for (const auto &[kind, type, color, onColor] : kinds) {
            const auto found = collection.shapes.find(kind);
            const int count = found == collection.shapes.end() ? 0 : found->second;
            if (count <= 0)
                continue;
            const QString title = FilterLocalizations::drillTypeTitle(l10n, type);
            // The percentage has to stay last, after a space, because a narrow segment keeps only
            // the last word of its text. It is a share of all kits, while the segment's width is a
            // share of the counted shapes: if 6 square and 2 round kits were found among 10, the
            // texts would say 60 and 20 percent over widths of three and one quarters.
            segments << StatsStackSegment { color,
                count,
                title + QLatin1Char(' ') + percentOf(format, count, collection.kits),
                onColor };
            spoken << title + QLatin1Char(' ') + QString::number(count);
        }
        shapeColumn->addWidget(
            new StatsStackedBar(segments, 28, 8, spoken.join(QStringLiteral(", "))));
    }
    QWidget *sizes = nullptr;
    // Looks at the counts and not just at whether the map is empty, so entries that are all 0 do
    // not produce a row of empty tiles.
    const bool anySize = std::any_of(collection.sizes.begin(),
        collection.sizes.end(),
        [](const auto &entry) { return entry.second > 0; });
    if (anySize) {
        sizes = new QWidget;
        auto *sizeColumn = new QVBoxLayout(sizes);
        sizeColumn->setContentsMargins(0, 0, 0, 0);
        sizeColumn->setSpacing(8);
        sizeColumn->addWidget(statsSubHeading(look, l10n.statsSizes()));
        sizeColumn->addWidget(sizeTiles(look, format, collection));
    }
    if (shape || sizes)
        column->addWidget(pair(look, shape, sizes));
    if (QWidget *tagList
        = shareList(l10n.statsTags(), tagRows, look.highlight, QStringLiteral("statsTagsList")))
        column->addWidget(tagList);
    column->addStretch(1);
    frame(this, look, content);
}

} // namespace mosalo
