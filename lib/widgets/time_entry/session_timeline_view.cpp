/*
 * Paints a session on a time axis and turns mouse gestures into proposed drafts. The geometry and
 * the drag state live in the model, which works in track coordinates, while the widget adds the
 * inset, the painting, the cursor and the timers. A press picks a part through partAt(), moves and
 * pan ticks ask the model for the next draft, and report() emits it; the picture follows once the
 * owner passes it back through setDraft(). Painting reads shown(), which blends the placement
 * remembered in slideFrom_ with the model's current one while a slide runs.
 */
#include "widgets/time_entry/session_timeline_view.h"

#include "l10n/app_localizations.h"
#include "styles/app_theme.h"
#include "utils/clock.h"
#include "widgets/icon.h"

#include <QEasingCurve>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <cmath>

namespace mosalo {

namespace {

using namespace timeline_geometry;

constexpr char16_t kDragIndicatorIcon = 0xE945;
constexpr int kSlideMs = 220;
constexpr int kFrameMs = 16;

QColor timelineWithAlpha(QColor color, double alpha)
{
    // Scales the colour's own alpha instead of replacing it, so a colour that is already
    // translucent gets fainter still: 0.5 scaled by 0.35 gives 0.175.
    color.setAlphaF(float(color.alphaF() * alpha));
    return color;
}

QFont textFont(int pixelSize, QFont::Weight weight)
{
    TextStyle style;
    style.pixelSize = pixelSize;
    style.weight = weight;
    return style.font();
}

double between(double from, double to, double t)
{
    return from + (to - from) * t;
}

// With either side missing there is nothing to blend, so the target is taken at once: a handle or
// the now line appears or vanishes without sliding.
std::optional<double> between(std::optional<double> from, std::optional<double> to, double t)
{
    if (!from || !to)
        return to;
    return between(*from, *to, t);
}

// A handle: a rounded bar in the ring colour, the fill two points inside it and a grip line in
// its middle. `centreX` is the bar's middle; it spans [top, top + height].
void paintHandleBar(QPainter &painter,
    double centreX,
    double top,
    double width,
    double height,
    const QColor &fill,
    const QColor &ring,
    const QColor &grip)
{
    painter.setPen(Qt::NoPen);
    // The ring adds 2 to each side and 2 to the corner radius, which keeps it evenly thick round
    // the corners. A width of 10 gives a ring 14 wide with radius 7 around a fill 10 wide with
    // radius 5.
    const QRectF outer(centreX - (width + 4) / 2, top, width + 4, height);
    painter.setBrush(ring);
    painter.drawRoundedRect(outer, width / 2 + 2, width / 2 + 2);
    painter.setBrush(fill);
    painter.drawRoundedRect(outer.adjusted(2, 2, -2, -2), width / 2, width / 2);
    const double gripHeight = 0.3 * height;
    painter.setBrush(grip);
    painter.drawRoundedRect(
        QRectF(centreX - 1.5, top + (height - gripHeight) / 2, 3, gripHeight), 2, 2);
}

} // namespace

// Starts with an hour-long draft ending at the current time rounded to five minutes, so there is
// something to paint before the first setDraft().
SessionTimelineView::SessionTimelineView(QWidget *parent)
    : QWidget(parent)
    , model_(TimeEntryDraft::endingAt(TimeEntryDraft::snapped(appClock().now())))
    , slide_(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("sessionTimeline"));
    // Without tracking, Qt sends move events only while a button is held, and the hover cursors
    // set in mouseMoveEvent() would not appear.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    ticker_.setInterval(kFrameMs);
    connect(&ticker_, &QTimer::timeout, this, &SessionTimelineView::onFrame);
    slide_->setDuration(kSlideMs);
    // The animation runs over a bare fraction from 0 to 1, already eased; shown() applies that one
    // fraction to each sliding coordinate.
    slide_->setStartValue(0.0);
    slide_->setEndValue(1.0);
    slide_->setEasingCurve(QEasingCurve::OutCubic);
    connect(slide_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    connect(slide_, &QVariantAnimation::finished, this, [this] {
        // Dropping the origin is what ends the slide for shown(), which from then on returns the
        // model's placement unblended.
        slideFrom_.reset();
        update();
    });
}

SessionTimelineView::~SessionTimelineView() = default;

QSize SessionTimelineView::sizeHint() const
{
    return { 400, int(kHeight) };
}

QSize SessionTimelineView::minimumSizeHint() const
{
    return { int(2 * kInset + kHandleWidth), int(kHeight) };
}

void SessionTimelineView::setDraft(const TimeEntryDraft &draft)
{
    if (draft == model_.draft())
        return;
    // While a part is dragged the picture has to stay under the pointer, so drafts handed back
    // during a gesture are applied without a slide.
    const bool slides = !model_.draggedPart() && isVisible();
    // Must be read before the model takes the new draft; afterwards it would describe the new
    // placement and there would be no distance to slide.
    const Placement before = shown();
    model_.setDraft(draft);
    if (slides)
        slideFrom(before);
    update();
}

void SessionTimelineView::setNow(std::optional<QDateTime> now)
{
    now_ = std::move(now);
    update();
}

void SessionTimelineView::setFormat(std::optional<TimeEntryFormat> format)
{
    format_ = std::move(format);
    update();
}

QDateTime SessionTimelineView::now() const
{
    return now_ ? *now_ : appClock().now();
}

TimeEntryFormat SessionTimelineView::format() const
{
    return format_ ? *format_ : TimeEntryFormat::of(this);
}

TimeEntryPalette SessionTimelineView::palette() const
{
    return TimeEntryPalette::of(this);
}

std::optional<QPoint> SessionTimelineView::handleCentre(TimeEntryEnd which) const
{
    const std::optional<double> x = model_.handleX(which);
    if (!x)
        return std::nullopt;
    // Uses the model's position, not the blended one, so during a slide this is where the handle
    // comes to rest.
    return QPoint(int(std::lround(*x + kInset)), int(kHandleHeight / 2));
}

// ---- Placement and sliding ----

SessionTimelineView::Placement SessionTimelineView::target() const
{
    Placement placement;
    const SessionTimelineModel::Block block = model_.block();
    placement.blockLeft = block.left;
    placement.blockWidth = block.width;
    placement.start = model_.handleX(TimeEntryEnd::start);
    placement.end = model_.handleX(TimeEntryEnd::end);
    if (const auto future = model_.futureZone(now()))
        placement.future = future->left;
    // Keyed by instant, so that shown() can recognise the same midnight in two placements although
    // its position has changed.
    for (const QDateTime &midnight : model_.window().midnights())
        placement.midnights.insert(midnight.toMSecsSinceEpoch(), model_.xOf(midnight));
    return placement;
}

SessionTimelineView::Placement SessionTimelineView::shown() const
{
    Placement to = target();
    // A drag overrides any slide, so blocks and handles sit exactly where the model puts them.
    if (!slideFrom_ || model_.draggedPart())
        return to;
    const double t = slide_->currentValue().toDouble();
    const Placement &from = *slideFrom_;
    to.blockLeft = between(from.blockLeft, to.blockLeft, t);
    to.blockWidth = between(from.blockWidth, to.blockWidth, t);
    to.start = between(from.start, to.start, t);
    to.end = between(from.end, to.end, t);
    to.future = between(from.future, to.future, t);
    for (auto it = to.midnights.begin(); it != to.midnights.end(); ++it) {
        // Only a midnight present in both placements slides. A new one appears at its final
        // position, and one that left the window is dropped, because the loop walks the target's
        // midnights. One going from 100 to 160 stands at 115 when t is 0.25.
        if (from.midnights.contains(it.key()))
            it.value() = between(from.midnights.value(it.key()), it.value(), t);
    }
    return to;
}

void SessionTimelineView::slideFrom(const Placement &from)
{
    // Callers pass what shown() gave just before the change, so a slide that interrupts another
    // carries on from the picture on screen. Starting a stopped animation rewinds it to 0.
    slide_->stop();
    slideFrom_ = from;
    slide_->start();
}

// ---- Dragging ----

std::optional<TimelinePart> SessionTimelineView::partAt(const QPointF &position) const
{
    const double x = SessionTimelineModel::trackX(position.x());
    const double y = position.y();
    if (y < 0 || y > kHandleHeight)
        return std::nullopt;
    // The handles lie over the block; the nearer one wins where their areas overlap.
    std::optional<TimelinePart> handle;
    // Doubles as the grab radius: a handle counts only when the pointer is nearer than half its
    // width, and each hit narrows the radius for the next handle.
    double nearest = kHandleWidth / 2;
    for (const TimeEntryEnd which : { TimeEntryEnd::start, TimeEntryEnd::end }) {
        const std::optional<double> centre = model_.handleX(which);
        if (!centre)
            continue;
        const double distance = std::abs(x - *centre);
        // On a tie the start handle keeps the hit unless the pointer is at or right of the end's
        // centre. With centres at 100 and 110, a press at 105 is 5 from both and takes the start.
        const bool closer = distance < nearest
            || (distance == nearest && which == TimeEntryEnd::end && x >= *centre);
        if (closer) {
            nearest = distance;
            handle = which == TimeEntryEnd::start ? TimelinePart::start : TimelinePart::end;
        }
    }
    if (handle)
        return handle;
    const SessionTimelineModel::Block block = model_.block();
    // The block is narrower in height than the handles' area and may run past the window, so the
    // hit must also lie within the visible track.
    if (y >= kTrackTop && y <= kTrackTop + kTrackHeight && x >= block.left
        && x <= block.left + block.width && x >= 0 && x <= model_.trackWidth())
        return TimelinePart::session;
    return std::nullopt;
}

void SessionTimelineView::mousePressEvent(QMouseEvent *event)
{
    // A second left press during a drag is passed on too, so it cannot restart the gesture with a
    // different part.
    if (event->button() != Qt::LeftButton || model_.draggedPart()) {
        QWidget::mousePressEvent(event);
        return;
    }
    const std::optional<TimelinePart> part = partAt(event->position());
    if (!part || model_.trackWidth() <= 0) {
        QWidget::mousePressEvent(event);
        return;
    }
    // partAt() and the drag measure against the model's positions, so a running slide is abandoned
    // and the picture jumps to match them.
    slide_->stop();
    slideFrom_.reset();
    model_.startDrag(*part, event->position().x());
    setCursor(*part == TimelinePart::session ? Qt::ClosedHandCursor : Qt::SizeHorCursor);
    event->accept();
    update();
}

void SessionTimelineView::mouseMoveEvent(QMouseEvent *event)
{
    if (!model_.draggedPart()) {
        const std::optional<TimelinePart> part = partAt(event->position());
        if (!part)
            unsetCursor();
        else
            setCursor(*part == TimelinePart::session ? Qt::OpenHandCursor : Qt::SizeHorCursor);
        QWidget::mouseMoveEvent(event);
        return;
    }
    const std::optional<TimeEntryDraft> next = model_.dragTo(event->position().x(), now());
    // The ticker is settled before report() emits, because a connected slot may call setDraft() or
    // hide the view before the signal returns.
    followPanning();
    update();
    report(next);
}

void SessionTimelineView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && model_.draggedPart()) {
        finishDrag();
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void SessionTimelineView::hideEvent(QHideEvent *event)
{
    // A drag that loses its view is cancelled.
    finishDrag();
    QWidget::hideEvent(event);
}

void SessionTimelineView::finishDrag()
{
    // hideEvent() calls this whether or not a drag is running, so without one it must leave the
    // cursor and any slide alone.
    if (!model_.draggedPart())
        return;
    ticker_.stop();
    // Taken while the part still counts as dragged, so it is the exact placement under the
    // pointer. Once endDrag() has run, the view slides from there to whatever the model settles
    // on.
    const Placement before = shown();
    model_.endDrag();
    unsetCursor();
    if (isVisible())
        slideFrom(before);
    update();
}

void SessionTimelineView::followPanning()
{
    // The clock starts only when the ticker was idle. Further moves at the edge keep the running
    // clock, otherwise each one would set the elapsed time back to zero.
    if (model_.isPanning() && !ticker_.isActive()) {
        panClock_.start();
        ticker_.start();
    } else if (!model_.isPanning()) {
        ticker_.stop();
    }
}

void SessionTimelineView::onFrame()
{
    // Passes the whole time since panning began, not the time since the last frame, so on ideal
    // ticks the model sees 16, 32, 48. The tick may itself end the panning, hence followPanning()
    // right after.
    const std::optional<TimeEntryDraft> next = model_.panTick(
        std::chrono::milliseconds(panClock_.isValid() ? panClock_.elapsed() : 0), now());
    followPanning();
    update();
    report(next);
}

void SessionTimelineView::report(const std::optional<TimeEntryDraft> &draft)
{
    // Pointer moves that stay within the five-minute step already shown produce an equal draft and
    // emit nothing.
    if (draft && !(*draft == model_.draft()))
        Q_EMIT draftChanged(*draft);
}

void SessionTimelineView::resizeEvent(QResizeEvent *event)
{
    // The model gets the full widget width, insets included, and derives the track width itself.
    model_.setViewWidth(width());
    QWidget::resizeEvent(event);
}

void SessionTimelineView::changeEvent(QEvent *event)
{
    // Texts, clock format and colours are looked up on each paint, so a repaint is enough to pick
    // up a new language or theme.
    if (event->type() == QEvent::LanguageChange || isThemeChange(event))
        update();
    QWidget::changeEvent(event);
}

// ---- Painting ----

void SessionTimelineView::paintEvent(QPaintEvent *)
{
    const TimeEntryPalette colours = palette();
    const TimeEntryFormat clockFormat = format();
    const double width = model_.trackWidth();
    const Placement placement = shown();

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // From here on x is in track coordinates, the same ones the model and the placement use.
    painter.translate(kInset, 0);

    // The track and what lies on it, clipped to its rounded shape.
    const QRectF track(0, kTrackTop, width, kTrackHeight);
    QPainterPath trackShape;
    trackShape.addRoundedRect(track, kTrackRadius, kTrackRadius);
    painter.save();
    painter.setClipPath(trackShape);
    painter.fillPath(trackShape, colours.track);

    if (placement.future) {
        const double left = *placement.future;
        const QRectF zone(left, kTrackTop, std::max(0.0, width - left), kTrackHeight);
        painter.save();
        // Intersecting keeps the track's rounded clip in force; replacing it would let the
        // hatching spill over the corners.
        painter.setClipRect(zone, Qt::IntersectClip);
        painter.setPen(QPen(colours.future, 5));
        const double height = zone.height();
        // Strokes rise at 45 degrees, so they begin one height left of the zone to fill its upper
        // left corner. For a zone 100 wide and 40 high, a runs from -40 to 92 in twelve strokes.
        for (double a = -height; a < zone.width(); a += 12) {
            painter.drawLine(QPointF(zone.left() + a, zone.bottom()),
                QPointF(zone.left() + a + height, zone.top()));
        }
        // The now line starts one unit left of the zone, so the zone's clip has to go first or
        // half of the line would be cut off.
        painter.restore();
        painter.fillRect(QRectF(left - 1, kTrackTop, 2, kTrackHeight), colours.mutedText);
        if (width - left >= kNowLabelMinWidth) {
            painter.setPen(colours.mutedText);
            painter.setFont(textFont(11, QFont::DemiBold));
            const QFontMetricsF metrics(painter.font());
            painter.drawText(QPointF(left + 16, kTrackTop + 5 + metrics.ascent()),
                AppLocalizations::of(this).timeEntryNow());
        }
    }

    const QRectF block(placement.blockLeft, kTrackTop, placement.blockWidth, kTrackHeight);
    painter.fillRect(block, timelineWithAlpha(colours.accent, 0.35));
    if (placement.blockWidth >= kDragIconMinWidth) {
        Icon::paint(painter,
            QRectF(block.center().x() - 10, block.center().y() - 10, 20, 20),
            kDragIndicatorIcon,
            timelineWithAlpha(colours.text, 0.6));
    }

    painter.setFont(textFont(11, QFont::DemiBold));
    const QFontMetricsF dayMetrics(painter.font());
    for (const SessionTimelineModel::Mark &mark : model_.midnightMarks(clockFormat)) {
        const double x = placement.midnights.value(mark.time.toMSecsSinceEpoch(), mark.x);
        painter.fillRect(
            QRectF(x - 0.5, kTrackTop, 1, kTrackHeight), timelineWithAlpha(colours.text, 0.5));
        painter.setPen(colours.text);
        painter.drawText(QPointF(x + 16, kTrackTop + 5 + dayMetrics.ascent()), mark.text);
    }
    // Lifts the track's clip, since the ticks, labels and handles reach beyond its shape.
    painter.restore();

    // Ticks over the whole track, dashed.
    QPen tickPen(timelineWithAlpha(colours.mutedText, 0.6), 1);
    // Dash lengths count in pen widths: 2 drawn and 3 left open at width 1. The flat cap keeps
    // them so, as a square one would lengthen each dash by half a width at both ends.
    tickPen.setDashPattern({ 2, 3 });
    tickPen.setCapStyle(Qt::FlatCap);
    painter.setPen(tickPen);
    // Ticks and their labels are not part of the placement, so they take their new positions at
    // once while the block slides.
    for (const double x : model_.tickPositions())
        painter.drawLine(QPointF(x, 0), QPointF(x, kTicksHeight));

    painter.setPen(colours.mutedText);
    painter.setFont(textFont(12, QFont::Medium));
    for (const SessionTimelineModel::Mark &mark : model_.tickLabels(clockFormat)) {
        const QRectF box(
            mark.x - kTickLabelWidth / 2, kTickLabelTop, kTickLabelWidth, kHeight - kTickLabelTop);
        painter.drawText(box, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, mark.text);
    }

    for (const std::optional<double> &x : { placement.start, placement.end }) {
        // Handles outside the window are skipped, with half a unit of tolerance so that rounding
        // does not hide one sitting exactly on an end. The end is painted last and lies on top
        // where the two overlap.
        if (!x || *x < -0.5 || *x > width + 0.5)
            continue;
        paintHandleBar(painter,
            *x,
            0,
            kHandleBarWidth,
            kHandleHeight,
            colours.accent,
            colours.surface,
            timelineWithAlpha(colours.onAccent, 0.55));
    }
}

} // namespace mosalo
