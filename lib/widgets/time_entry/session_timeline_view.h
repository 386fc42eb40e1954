#pragma once

#include "widgets/time_entry/session_timeline_model.h"
#include "widgets/time_entry/time_entry_format.h"
#include "widgets/time_entry/time_entry_palette.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QTimer>
#include <QWidget>

#include <optional>

class QVariantAnimation;

namespace mosalo {

// The session on a horizontal time axis: ticks with clock labels, day changes, the time after
// now hatched, the session as a block with a handle at either end. Dragging a handle moves that
// end, dragging the block moves the whole session, in five-minute steps; pressing a dragged edge
// against an end of the track pans the axis. Controlled: it shows the draft it is given and
// reports each draft a gesture makes through draftChanged(), without keeping it.
class SessionTimelineView final : public QWidget {
    Q_OBJECT
public:
    explicit SessionTimelineView(QWidget *parent = nullptr);
    ~SessionTimelineView() override;

    void setDraft(const TimeEntryDraft &draft);
    [[nodiscard]] const TimeEntryDraft &draft() const { return model_.draft(); }
    // A fixed "now"; none follows the app clock.
    void setNow(std::optional<QDateTime> now);
    // The clock format of the tick labels and day marks; none takes the interface language's.
    void setFormat(std::optional<TimeEntryFormat> format);
    [[nodiscard]] const SessionTimelineModel &model() const { return model_; }
    // Where the view draws the middle of a handle, in its own coordinates; none when hidden.
    [[nodiscard]] std::optional<QPoint> handleCentre(TimeEntryEnd which) const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

Q_SIGNALS:
    void draftChanged(const TimeEntryDraft &draft);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // What slides when the window or the draft changes, in track positions.
    struct Placement {
        double blockLeft = 0;
        double blockWidth = 0;
        std::optional<double> start;
        std::optional<double> end;
        std::optional<double> future;
        QHash<qint64, double> midnights; // by the midnight's instant
    };

    [[nodiscard]] QDateTime now() const;
    [[nodiscard]] TimeEntryFormat format() const;
    [[nodiscard]] TimeEntryPalette palette() const;
    [[nodiscard]] Placement target() const;
    [[nodiscard]] Placement shown() const;
    [[nodiscard]] std::optional<TimelinePart> partAt(const QPointF &position) const;
    void report(const std::optional<TimeEntryDraft> &draft);
    void followPanning();
    void onFrame();
    void finishDrag();
    void slideFrom(const Placement &from);

    SessionTimelineModel model_;
    std::optional<QDateTime> now_;
    std::optional<TimeEntryFormat> format_;
    QTimer ticker_;
    QElapsedTimer panClock_;
    QVariantAnimation *slide_ = nullptr;
    std::optional<Placement> slideFrom_;
};

} // namespace mosalo
