/*
 * Draws a session as one bar with a handle on the boundary, and turns sideways drags of that
 * handle into new drafts. A press on the handle starts a drag in the model, each move passes on
 * the distance since the last event, and release or hiding ends it. A resulting draft that differs
 * from the shown one is emitted, not stored, so the bar moves once setDraft() brings it back.
 * Painting and hit testing both take the boundary from handleX(), so the handle is grabbed where
 * it is drawn.
 */
#include "widgets/time_entry/breaks_bar_view.h"

#include "l10n/app_localizations.h"
#include "styles/app_theme.h"
#include "utils/clock.h"
#include "widgets/localized_texts.h"
#include "widgets/time_entry/time_entry_palette.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace mosalo {

namespace {

using namespace breaks_bar_geometry;

constexpr QRgb kHandleFill = 0xFFFFFFFF;
constexpr QRgb kHandleGrip = 0xFF9A9A9A;
constexpr double kLabelPadding = 8;
constexpr int kSmallestLabelSize = 8;

// One line centred in `box` with `padding` on either side, in a font shrunk until it fits.
void paintFittedText(QPainter &painter,
    const QRectF &box,
    const QString &text,
    int pixelSize,
    QFont::Weight weight,
    const QColor &colour)
{
    const QRectF room = box.adjusted(kLabelPadding, 0, -kLabelPadding, 0);
    // A box of 16 pixels or less has no room between the paddings and gets no text.
    if (room.width() <= 0)
        return;
    TextStyle style;
    style.weight = weight;
    QFont font;
    // Tries sizes downwards, for example 15, 14 and so on to 8. If even 8 is too wide, the font
    // stays at 8 and the elision below cuts the text.
    for (int size = pixelSize; size >= kSmallestLabelSize; --size) {
        style.pixelSize = size;
        font = style.font();
        if (QFontMetricsF(font).horizontalAdvance(text) <= room.width())
            break;
    }
    painter.setFont(font);
    painter.setPen(colour);
    const QString shown = QFontMetricsF(font).elidedText(text, Qt::ElideRight, room.width());
    painter.drawText(room, Qt::AlignCenter | Qt::TextSingleLine, shown);
}

} // namespace

BreaksBarView::BreaksBarView(QWidget *parent)
    : QWidget(parent)
    , draft_(TimeEntryDraft::endingAt(TimeEntryDraft::snapped(appClock().now())))
{
    setObjectName(QStringLiteral("breaksBar"));
    // Moves must arrive without a pressed button too, so that the cursor can change over the
    // handle.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize BreaksBarView::sizeHint() const
{
    return { 400, int(kHeight) };
}

QSize BreaksBarView::minimumSizeHint() const
{
    return { int(2 * kInset + kHandleWidth), int(kHeight) };
}

void BreaksBarView::setDraft(const TimeEntryDraft &draft)
{
    if (draft == draft_)
        return;
    draft_ = draft;
    update();
}

void BreaksBarView::setDurationLabel(DurationLabel label)
{
    // An empty function brings back the default label, since label() tests for one.
    label_ = std::move(label);
    update();
}

QString BreaksBarView::label(Duration duration) const
{
    if (label_)
        return label_(duration);
    return shortDurationLabel(AppLocalizations::of(this),
        std::chrono::duration_cast<std::chrono::microseconds>(duration));
}

double BreaksBarView::handleX() const
{
    // Measured from the track's left edge, not the widget's: a share of 0.25 on a track of 200
    // gives 50. The clamp covers a widget too narrow for any track.
    return BreaksBarModel::breaksShare(draft_) * std::max(0.0, trackWidth());
}

QPoint BreaksBarView::handleCentre() const
{
    return QPoint(int(std::lround(kInset + handleX())), int(kHeight / 2));
}

bool BreaksBarView::onHandle(const QPointF &position) const
{
    const double x = position.x() - kInset;
    return std::abs(x - handleX()) <= kHandleWidth / 2 && position.y() >= 0
        && position.y() <= kHeight;
}

void BreaksBarView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !onHandle(event->position())) {
        QWidget::mousePressEvent(event);
        return;
    }
    model_.startDrag(draft_);
    // Global coordinates keep the distance right even if the widget itself shifts during the drag.
    lastX_ = event->globalPosition().x();
    event->accept();
}

void BreaksBarView::mouseMoveEvent(QMouseEvent *event)
{
    if (!model_.isDragging()) {
        if (onHandle(event->position()))
            setCursor(Qt::SizeHorCursor);
        else
            unsetCursor();
        QWidget::mouseMoveEvent(event);
        return;
    }
    const double x = event->globalPosition().x();
    // Only the step since the last event: from 300 to 306 is 6.
    const double movement = x - lastX_;
    lastX_ = x;
    const std::optional<TimeEntryDraft> next = model_.dragBy(movement, trackWidth(), draft_);
    if (next && !(*next == draft_))
        Q_EMIT draftChanged(*next);
}

void BreaksBarView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && model_.isDragging()) {
        model_.endDrag();
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void BreaksBarView::hideEvent(QHideEvent *event)
{
    // A hidden bar may miss the release, and later moves would then still count as dragging.
    model_.endDrag();
    QWidget::hideEvent(event);
}

void BreaksBarView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange || isThemeChange(event))
        update();
    QWidget::changeEvent(event);
}

void BreaksBarView::paintEvent(QPaintEvent *)
{
    const TimeEntryPalette colours = TimeEntryPalette::of(this);
    const double width = std::max(0.0, trackWidth());
    const double share = handleX();

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // From here x = 0 is the track's left edge, as handleX() counts.
    painter.translate(kInset, 0);

    const QRectF bar(0, kBarTop, width, kBarHeight);
    QPainterPath shape;
    shape.addRoundedRect(bar, kBarRadius, kBarRadius);
    painter.save();
    painter.setClipPath(shape);
    // The whole bar gets the track colour and the worked part is painted over it, so breaks are
    // what stays uncovered. With a width of 200 and a share of 50, worked time fills 50 to 200.
    painter.fillPath(shape, colours.track);
    const QRectF breaks(0, kBarTop, share, kBarHeight);
    const QRectF worked(share, kBarTop, width - share, kBarHeight);
    painter.fillRect(worked, colours.accent);
    if (BreaksBarModel::labelsBreaks(draft_, width))
        paintFittedText(painter, breaks, label(draft_.breaks()), 15, QFont::DemiBold, colours.text);
    if (BreaksBarModel::labelsWorked(draft_, width))
        paintFittedText(painter, worked, label(draft_.worked()), 17, QFont::Bold, colours.onAccent);
    // Lifts the clip, which would otherwise cut the handle to the bar's shape.
    painter.restore();

    const double barWidth = kHandleBarWidth;
    // Four wider than the handle's fill, which is inset by 2 on every side and so leaves a 2 pixel
    // outline.
    const QRectF outer(share - (barWidth + 4) / 2, 0, barWidth + 4, kHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colours.outline);
    painter.drawRoundedRect(outer, barWidth / 2 + 2, barWidth / 2 + 2);
    painter.setBrush(QColor::fromRgba(kHandleFill));
    painter.drawRoundedRect(outer.adjusted(2, 2, -2, -2), barWidth / 2, barWidth / 2);
    const double gripHeight = 0.3 * kHeight;
    painter.setBrush(QColor::fromRgba(kHandleGrip));
    painter.drawRoundedRect(QRectF(share - 1.5, (kHeight - gripHeight) / 2, 3, gripHeight), 2, 2);
}

} // namespace mosalo
