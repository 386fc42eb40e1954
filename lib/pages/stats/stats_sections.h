#pragma once

#include "models/tag.h"
#include "pages/stats/stats_look.h"
#include "services/stats/stats_calculator.h"

#include <QDateTime>
#include <QList>
#include <QWidget>

#include <functional>

namespace mosalo {

// The four cards of the statistics screens: the stash right now, money, time and pace, and the
// collection. Each shows the figures of the snapshot it is given, formatted by the period's
// StatsFormat; they compute nothing beyond ordering and choosing what to show. The callbacks are
// the only effects: `onMoneyHidden` puts the show/hide button into the card's title (none: the
// page carries it), the others open the kits behind a hint.

class StatsStashSection final : public QWidget {
    Q_OBJECT
public:
    StatsStashSection(const StatsLook &look,
        const StatsStash &stash,
        const StatsFormat &format,
        const QDateTime &now,
        std::function<void(bool hidden)> onMoneyHidden = {},
        QWidget *parent = nullptr);
};

class StatsMoneySection final : public QWidget {
    Q_OBJECT
public:
    StatsMoneySection(const StatsLook &look,
        const StatsMoney &money,
        const StatsFormat &format,
        const QDateTime &now,
        std::function<void(bool hidden)> onMoneyHidden = {},
        std::function<void()> onNoPrice = {},
        QWidget *parent = nullptr);
};

class StatsTimeSection final : public QWidget {
    Q_OBJECT
public:
    StatsTimeSection(const StatsLook &look,
        const StatsTime &time,
        int longSessions,
        const StatsFormat &format,
        const QDateTime &now,
        std::function<void()> onLongSessions,
        QWidget *parent = nullptr);
};

class StatsCollectionSection final : public QWidget {
    Q_OBJECT
public:
    StatsCollectionSection(const StatsLook &look,
        const StatsCollection &collection,
        const StatsFormat &format,
        const QList<Tag> &tags,
        QWidget *parent = nullptr);
};

// One segment of a stacked bar (the stash's statuses, the collection's drill shapes).
struct StatsStackSegment final {
    QColor color;
    int count = 0;
    // Drawn inside the segment when not empty, in `textColor`: whole where it fits, else its
    // last word (the share, "33%"), else not at all.
    QString text;
    QColor textColor;
};

// A bar split into segments whose widths follow their counts, 2 apart.
class StatsStackedBar final : public QWidget {
    Q_OBJECT
public:
    StatsStackedBar(QList<StatsStackSegment> segments,
        int height,
        qreal radius,
        const QString &accessibleText,
        QWidget *parent = nullptr);

    [[nodiscard]] const QList<StatsStackSegment> &segments() const { return segments_; }
    // The segments' boxes in a bar `width` wide.
    [[nodiscard]] QList<QRectF> segmentBoxes(qreal width) const;
    // The texts drawn in the segments of a bar `width` wide.
    [[nodiscard]] QStringList shownTexts(qreal width) const;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<StatsStackSegment> segments_;
    qreal radius_;
};

} // namespace mosalo
