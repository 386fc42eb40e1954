#pragma once

#include "widgets/time_entry/session_timeline_model.h"

#include <QWidget>

#include <functional>

namespace mosalo {

// The session as one bar, breaks at the left and worked time at the right, with a handle on the
// boundary; dragging the handle sets the breaks in five-minute steps. Controlled like the
// timeline: it shows the draft it is given and reports each changed draft through
// draftChanged().
class BreaksBarView final : public QWidget {
    Q_OBJECT
public:
    using Duration = std::chrono::milliseconds;
    using DurationLabel = std::function<QString(Duration)>;

    explicit BreaksBarView(QWidget *parent = nullptr);

    void setDraft(const TimeEntryDraft &draft);
    [[nodiscard]] const TimeEntryDraft &draft() const { return draft_; }
    // How the two parts write their durations; by default the short duration label.
    void setDurationLabel(DurationLabel label);
    // The middle of the handle, in the view's own coordinates.
    [[nodiscard]] QPoint handleCentre() const;
    [[nodiscard]] double trackWidth() const { return BreaksBarModel::trackWidth(width()); }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

Q_SIGNALS:
    void draftChanged(const TimeEntryDraft &draft);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    [[nodiscard]] double handleX() const;
    [[nodiscard]] bool onHandle(const QPointF &position) const;
    [[nodiscard]] QString label(Duration duration) const;

    TimeEntryDraft draft_;
    BreaksBarModel model_;
    DurationLabel label_;
    double lastX_ = 0;
};

} // namespace mosalo
