/*
 * Decides what a kit's timer chip shows and does, and paints a kit as a grid card or a list row.
 * State flows one way: TimerChip::of turns the timer's state and a kit into a chip face, the
 * caller puts that in a DesktopProjectTile, and the paint functions draw from the tile without
 * changing it. The chip's rectangle depends on its text, so measuring and painting share the same
 * text and font helpers, and a caller can get the painted rectangle from timerChipRect. Only cards
 * draw the chip; rows show the logged time and the status instead. The functions keep no state
 * between calls, and those that alter the painter's clip, pen or brush for a tile restore it
 * before they return.
 */
#include "desktop/library/desktop_project_tiles.h"

#include "account/account_scope.h"
#include "blocs/running_timer/running_timer_cubit.h"
#include "desktop/library/desktop_project_grid.h"
#include "desktop/library/project_labels.h"
#include "desktop/library/project_status_dot.h"
#include "desktop/timer/timer_api.h"
#include "desktop/workspace/workspace_feature.h"
#include "l10n/app_localizations.h"
#include "pages/tags/tags_api.h"
#include "repos/background_write.h"
#include "styles/theme_data.h"
#include "widgets/elapsed_time.h"
#include "widgets/icon.h"
#include "widgets/localized_texts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace mosalo {

namespace {

using std::chrono::milliseconds;

// Material icons the tiles draw.
constexpr char16_t kPictureIcon = 0xE3F4; // "image"
constexpr char16_t kErrorIcon = 0xE001; // "error_outline"
constexpr char16_t kTimerIcon = 0xE425; // "timer"
// The chip shows play for a kit that can be started or resumed, and pause for a running one under
// the pointer.
constexpr char16_t kPlayIcon = 0xE037;
constexpr char16_t kPauseIcon = 0xE034;

constexpr double kCardRadius = 10;
constexpr double kCardPaddingX = 12;
constexpr double kCardPaddingTop = 10;
constexpr double kChipInset = 9;
constexpr double kChipPaddingX = 8;
constexpr double kChipPaddingY = 4;
// Side of the square at the chip's left that holds either the icon or the pulsing dot. Both use
// the same slot, so hovering a running chip doesn't move its text or change its width.
constexpr double kChipSlot = 12;
constexpr double kChipRadius = 5;
constexpr int kChipFontSize = 10;
constexpr double kRowInsetX = 20;
constexpr double kRowPicture = 44;
constexpr double kRowPictureRadius = 6;
// A fixed width, so that the statuses of all rows line up in one column whatever their text.
constexpr double kStatusSlot = 150;

// Measuring and painting a card's marks must both use this style, or the marks would not fit the
// rectangle reserved for them.
const KitTagMarksStyle kTileMarks { 4, 8.0, 3.0, QMargins(0, 4, 0, 4), false };

// A theme may leave a colour role unset, which arrives here as an invalid QColor; the fallback
// keeps the surface or border visible.
QColor orFallback(const QColor &color, const QColor &fallback)
{
    return color.isValid() ? color : fallback;
}

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

QFont semiBold(const TextStyle &style)
{
    return style.withWeight(QFont::DemiBold).font();
}

// The size is fixed and not taken from the theme. timerChipRect measures with this font and
// paintTimerChip draws with it, so a change made for one of them alone would cut the text or leave
// a gap.
QFont chipFont()
{
    TextStyle style;
    style.pixelSize = kChipFontSize;
    style.weight = QFont::DemiBold;
    return style.font();
}

// A start chip carries the localized label and the others a stopwatch reading. With countingFrom
// at 10:00:00 and tile.now at 10:01:30, a running chip formats 90000 ms; without a countingFrom it
// formats zero.
QString chipText(const DesktopProjectTile &tile, const AppLocalizations &l10n)
{
    const TimerChip &chip = tile.chip;
    if (chip.face == TimerChip::Face::start)
        return l10n.startTimer();
    if (!chip.countingFrom)
        return stopwatchLabel(milliseconds(0));
    // A paused chip measures up to the moment it was frozen, so its reading stands still while
    // tile.now advances.
    const QDateTime until = chip.frozenAt.value_or(tile.now);
    const qint64 ms = until.isValid() ? chip.countingFrom->msecsTo(until) : 0;
    // A start that lies after the end time, as when the clock is set back, gives a negative
    // difference; it is shown as zero.
    return stopwatchLabel(milliseconds(std::max<qint64>(0, ms)));
}

// Draws `text` on one line in `box`, cut with an ellipsis, vertically centred.
void drawLine(QPainter &painter,
    const QRectF &box,
    const QString &text,
    const QFont &font,
    const QColor &color,
    Qt::Alignment alignment = Qt::AlignLeft)
{
    // Callers subtract paddings and neighbours from the box, so its width can reach zero or less;
    // nothing is drawn then.
    if (box.width() <= 0 || text.isEmpty())
        return;
    painter.setFont(font);
    painter.setPen(color);
    const QFontMetricsF metrics(font);
    const QString shown = metrics.elidedText(text, Qt::ElideRight, box.width());
    painter.drawText(box, alignment | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

QString loggedText(const DesktopProjectTile &tile)
{
    return tile.loggedTime ? loggedTimeLabel(*tile.loggedTime) : QString();
}

} // namespace

// The default face is left in place wherever no branch picks another. The kit the timer is on
// shows running or paused; another kit offers start only if its status is started and no timer is
// running. So while kit A runs, a started kit B offers nothing, but once A is paused B offers
// start again.
TimerChip TimerChip::of(const RunningTimerState &state, const Project &kit)
{
    TimerChip chip;
    const QString id = kit->documentID.value_or(QString());
    // A wish-list item is never timed, and a kit without an id could not be found again.
    if (kit->isWishList || id.isEmpty())
        return chip;
    if (projectIdOf(state) == id) {
        if (std::holds_alternative<RunningTimerRunning>(state)) {
            chip.face = Face::running;
            // The namespace is needed: inside this member function the plain name would find the
            // chip's own field and not the free function.
            chip.countingFrom = mosalo::countingFrom(state);
        } else if (const auto *paused = std::get_if<RunningTimerPaused>(&state)) {
            chip.face = Face::paused;
            chip.countingFrom = mosalo::countingFrom(state);
            chip.frozenAt = paused->pausedAt;
        }
        // Returning here keeps the timer's own kit from falling through to the start rule below.
        return chip;
    }
    const bool timerRuns = std::holds_alternative<RunningTimerRunning>(state);
    if (!timerRuns && kit->status == ProjectStatusTypes::started)
        chip.face = Face::start;
    return chip;
}

// Acts on the face the chip had when it was built, not on the timer's present state, so the caller
// should pass a chip made from the current state. The kit is used only to start; pausing and
// resuming apply to whatever the timer is on.
void TimerChip::press(
    QWidget *context, RunningTimerCubit &timer, const TimerChip &chip, const Project &kit)
{
    switch (chip.face) {
    case Face::hidden:
        return;
    case Face::running:
        // Pausing yields a pending operation that is handed on to finish in the background, so
        // this returns before the pause need be complete.
        finishInBackground(
            pauseDesktopTimer(context, timer), QStringLiteral("Pausing the timer: "));
        return;
    case Face::paused:
        timer.resumeTimer();
        return;
    case Face::start:
        timer.startTimer(kit->documentID.value_or(QString()));
        return;
    }
}

// The picture takes the card's full width and what the text block leaves of its height. Fractions
// round up so that the cover leaves no uncovered strip: a width of 200.4 asks for 201. Each side
// is at least 1, which keeps the size non-empty for a card shorter than its text block.
QSize DesktopProjectTiles::cardPictureSize(QSizeF cardSize)
{
    const double height = std::max(0.0, cardSize.height() - kTextBlockHeight);
    return QSize(std::max(1, static_cast<int>(std::ceil(cardSize.width()))),
        std::max(1, static_cast<int>(std::ceil(height))));
}

QSize DesktopProjectTiles::rowPictureSize()
{
    return QSize(static_cast<int>(kRowPicture), static_cast<int>(kRowPicture));
}

// The chip sits in the lower right corner of the picture and grows leftwards with its text. With a
// 40-pixel text the width is 16 + 12 + 4 + 40 = 72, so on a card whose right edge is at 300 the
// chip spans 219 to 291. The result is empty for a hidden face.
QRectF DesktopProjectTiles::timerChipRect(
    const QRectF &card, const DesktopProjectTile &tile, const AppLocalizations &l10n)
{
    if (tile.chip.face == TimerChip::Face::hidden)
        return {};
    const QFontMetricsF metrics(chipFont());
    const double textWidth = std::ceil(metrics.horizontalAdvance(chipText(tile, l10n)));
    const double height = kChipPaddingY * 2 + std::max(kChipSlot, std::ceil(metrics.height()));
    const double width = kChipPaddingX * 2 + kChipSlot + 4 + textWidth;
    const double pictureBottom = card.bottom() - kTextBlockHeight;
    const QRectF chip(
        card.right() - kChipInset - width, pictureBottom - kChipInset - height, width, height);
    // A card too small for its chip keeps the chip inside its picture.
    return chip.intersected(
        QRectF(card.left(), card.top(), card.width(), pictureBottom - card.top()));
}

void DesktopProjectTiles::paintPicture(QPainter &painter,
    const QRectF &box,
    double radius,
    const TileCover &cover,
    double iconSide,
    const ThemeData &theme)
{
    if (box.isEmpty())
        return;
    const ColorScheme &s = theme.scheme;
    painter.save();
    // A card passes zero because its own frame already clips the picture; a row needs the rounding
    // done here. Intersecting keeps the clip the caller has set.
    if (radius > 0) {
        QPainterPath clip;
        clip.addRoundedRect(box, radius, radius);
        painter.setClipPath(clip, Qt::IntersectClip);
    }
    const QColor fill = orFallback(s.surfaceContainerHighest, s.surface);
    // The icon never takes more than 60% of the shorter side: in a 44-pixel row picture a
    // requested 36 becomes 26.4, while a picture 120 high keeps 36.
    const double side = std::min(iconSide, std::min(box.width(), box.height()) * 0.6);
    const QRectF iconBox(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
    switch (cover.status) {
    case TileCover::Status::ready:
        // A cover reported ready but holding a null pixmap is drawn as a failed one, so the box is
        // not left unpainted.
        if (!cover.pixmap.isNull()) {
            // The pixmap covers the box already; centre it in case it is a pixel larger.
            const QSizeF shown = cover.pixmap.deviceIndependentSize();
            painter.drawPixmap(QPointF(box.center().x() - shown.width() / 2,
                                   box.center().y() - shown.height() / 2),
                cover.pixmap);
            break;
        }
        [[fallthrough]];
    case TileCover::Status::failed:
        painter.fillRect(box, fill);
        Icon::paint(painter, iconBox, kErrorIcon, s.onSurfaceVariant);
        break;
    case TileCover::Status::loading:
        painter.fillRect(box, fill);
        break;
    case TileCover::Status::none:
        painter.fillRect(box, fill);
        Icon::paint(painter, iconBox, kPictureIcon, s.onSurfaceVariant);
        break;
    }
    painter.restore();
}

void DesktopProjectTiles::paintTimerChip(QPainter &painter,
    const QRectF &chipRect,
    const DesktopProjectTile &tile,
    const ThemeData &theme,
    const AppLocalizations &l10n)
{
    // chipRect should come from timerChipRect for the same tile, since the text is fitted to what
    // that function measured.
    if (chipRect.isEmpty() || tile.chip.face == TimerChip::Face::hidden)
        return;
    const QColor primary = theme.scheme.primary;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The theme has no scrim role; black is the scrim's colour.
    painter.setBrush(withAlpha(QColor(Qt::black), 0.72));
    painter.drawRoundedRect(chipRect, kChipRadius, kChipRadius);

    const QRectF slot(chipRect.left() + kChipPaddingX,
        chipRect.center().y() - kChipSlot / 2,
        kChipSlot,
        kChipSlot);
    const bool running = tile.chip.face == TimerChip::Face::running;
    // A running chip shows the pulsing dot until the pointer is over it, then the pause icon tells
    // what a press will do.
    if (running && !tile.chipHovered) {
        // The clamp keeps the alpha within the range QColor accepts. The outer circle has half the
        // inner one's strength, so a pulse of 0.8 paints 0.4 under 0.8.
        const double pulse = std::clamp(tile.pulse, 0.0, 1.0);
        const QPointF centre = slot.center();
        painter.setBrush(withAlpha(primary, pulse / 2));
        painter.drawEllipse(centre, 5.0, 5.0);
        painter.setBrush(withAlpha(primary, pulse));
        painter.drawEllipse(centre, 3.0, 3.0);
    } else {
        Icon::paint(painter, slot, running ? kPauseIcon : kPlayIcon, primary);
    }
    // The extra pixel keeps rounding from eliding a text that was measured to fit: a 72-pixel chip
    // leaves 41 for a text of 40. A chip trimmed to a small picture leaves less, and its text is
    // then shortened or dropped.
    const QRectF text(slot.right() + 4,
        chipRect.top(),
        chipRect.right() - kChipPaddingX - slot.right() - 4 + 1,
        chipRect.height());
    drawLine(painter, text, chipText(tile, l10n), chipFont(), primary);
    painter.restore();
}

void DesktopProjectTiles::paintCard(QPainter &painter,
    const QRectF &card,
    const DesktopProjectTile &tile,
    const ThemeData &theme,
    const AppLocalizations &l10n)
{
    if (card.width() < 1 || card.height() < 1)
        return;
    const ColorScheme &s = theme.scheme;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath frame;
    frame.addRoundedRect(card, kCardRadius, kCardRadius);
    painter.fillPath(frame, orFallback(s.surfaceContainer, s.surface));
    // This clip rounds the picture's upper corners, which is why paintPicture gets a radius of
    // zero below.
    painter.setClipPath(frame, Qt::IntersectClip);

    // On a card shorter than the text block the picture's height becomes zero and paintPicture
    // draws nothing.
    const double pictureBottom = std::max(card.top(), card.bottom() - kTextBlockHeight);
    const QRectF picture(card.left(), card.top(), card.width(), pictureBottom - card.top());
    paintPicture(painter, picture, 0, tile.cover, 36, theme);
    // Painted after the picture so that the chip lies on top of it.
    paintTimerChip(painter, timerChipRect(card, tile, l10n), tile, theme, l10n);

    // The text block.
    const double left = card.left() + kCardPaddingX;
    const double width = card.width() - 2 * kCardPaddingX;
    double y = pictureBottom + kCardPaddingTop;
    const QFont nameFont = semiBold(theme.text.bodyMedium);
    const double nameHeight = QFontMetricsF(nameFont).height();
    drawLine(painter,
        QRectF(left, y, width, nameHeight),
        tile.kit->projectName.value_or(QString()),
        nameFont,
        s.onSurface);
    y += nameHeight + 4;
    const QFont smallFont = theme.text.bodySmall.font();
    const double smallHeight = QFontMetricsF(smallFont).height();
    drawLine(painter,
        QRectF(left, y, width, smallHeight),
        projectMetaLabel(l10n, tile.kit),
        smallFont,
        s.onSurfaceVariant);
    y += smallHeight + 4;
    if (tile.loggedTime || !tile.tags.isEmpty()) {
        const QSizeF marks = KitTagMarks::sizeFor(tile.tags, kTileMarks);
        const double lineHeight = std::max(smallHeight, marks.height());
        double x = left;
        // The marks are aligned right and the logged time gets what is left between. On a card 200
        // wide at x = 0 with marks 40 wide, the marks start at 148 and the time runs from 28,
        // after its icon, to 148.
        double marksLeft = left + width - marks.width();
        if (tile.loggedTime) {
            Icon::paint(painter,
                QRectF(x, y + (lineHeight - 12) / 2, 12, 12),
                kTimerIcon,
                s.onSurfaceVariant);
            x += 16;
            drawLine(painter,
                QRectF(x, y, std::max(0.0, marksLeft - x), lineHeight),
                loggedText(tile),
                smallFont,
                s.onSurfaceVariant);
        }
        if (!tile.tags.isEmpty())
            KitTagMarks::paint(painter,
                QRectF(QPointF(marksLeft, y + (lineHeight - marks.height()) / 2), marks),
                tile.tags,
                kTileMarks,
                theme);
    }

    // The focus ring lies outside the card, so the frame's clip would cut it away.
    painter.setClipping(false);
    painter.setBrush(Qt::NoBrush);
    if (tile.matched) {
        painter.setPen(QPen(s.primary, 3));
        // Insetting by half the pen's width puts the outer edge of the 3-pixel stroke exactly on
        // the card's edge; the plain border does the same with 0.5.
        painter.drawRoundedRect(
            card.adjusted(1.5, 1.5, -1.5, -1.5), kCardRadius - 1, kCardRadius - 1);
    } else {
        painter.setPen(QPen(orFallback(s.outlineVariant, theme.onBackground), 1));
        painter.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), kCardRadius, kCardRadius);
    }
    if (tile.focused) {
        painter.setPen(QPen(withAlpha(s.primary, 0.7), 2));
        // A 2-pixel stroke centred 2 pixels out covers 1 to 3 pixels beyond the card, so a repaint
        // of the card's rectangle alone doesn't take in the ring.
        painter.drawRoundedRect(card.adjusted(-2, -2, 2, 2), kCardRadius + 2, kCardRadius + 2);
    }
    painter.restore();
}

void DesktopProjectTiles::paintRow(QPainter &painter,
    const QRectF &row,
    const DesktopProjectTile &tile,
    const ThemeData &theme,
    const AppLocalizations &l10n)
{
    if (row.width() < 1 || row.height() < 1)
        return;
    const ColorScheme &s = theme.scheme;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The two tints are translucent and add up, so a row that is both matched and focused is
    // darker or stronger in colour than either.
    if (tile.matched)
        painter.fillRect(row, withAlpha(s.primary, 0.08));
    if (tile.focused)
        painter.fillRect(row, withAlpha(s.primary, 0.06));

    const double cy = row.center().y();
    const QRectF picture(row.left() + kRowInsetX, cy - kRowPicture / 2, kRowPicture, kRowPicture);
    paintPicture(painter, picture, kRowPictureRadius, tile.cover, 36, theme);

    const QFont smallFont = theme.text.bodySmall.font();
    const QFontMetricsF small(smallFont);
    // From the right edge: the status slot, the logged time, then the free width.
    double right = row.right() - kRowInsetX;
    // Space is taken from the right edge inwards. In a row 1000 wide at x = 0 the status slot
    // spans 830 to 980; a logged time 50 wide then starts at 764, and after the last gap the free
    // width ends at 748.
    const QRectF status(right - kStatusSlot, row.top(), kStatusSlot, row.height());
    right = status.left();
    QString logged;
    if (tile.loggedTime) {
        logged = loggedText(tile);
        const double width = std::ceil(small.horizontalAdvance(logged));
        drawLine(painter,
            QRectF(right - 16 - width, row.top(), width + 1, row.height()),
            logged,
            smallFont,
            s.onSurfaceVariant);
        right -= 16 + width;
    }
    right -= 16;

    const double textLeft = picture.right() + 14;
    const double free = std::max(0.0, right - textLeft);
    // Tags take two fifths of the free width, less a gap. With the text starting at 78 and the
    // free width ending at 748, the name gets 402 of 670 and the chips run from 496 to 748.
    const double textWidth = tile.tags.isEmpty() ? free : free * 3 / 5;
    const QFont nameFont = semiBold(theme.text.bodyMedium);
    const double nameHeight = QFontMetricsF(nameFont).height();
    // Centres the name and the meta line as one block, with 2 pixels between them, on the row's
    // middle.
    const double blockTop = cy - (nameHeight + 2 + small.height()) / 2;
    drawLine(painter,
        QRectF(textLeft, blockTop, textWidth, nameHeight),
        tile.kit->projectName.value_or(QString()),
        nameFont,
        s.onSurface);
    drawLine(painter,
        QRectF(textLeft, blockTop + nameHeight + 2, textWidth, small.height()),
        projectMetaLabel(l10n, tile.kit),
        smallFont,
        s.onSurfaceVariant);
    if (!tile.tags.isEmpty()) {
        const double chipsLeft = textLeft + textWidth + 16;
        const double chipsWidth = std::max(0.0, right - chipsLeft);
        const TagChipLineData line { tile.tags, TagChipSize::desktop, 5.0, true };
        if (chipsWidth > 0)
            TagChipLine::paint(painter, QRectF(chipsLeft, cy - 10, chipsWidth, 20), line, theme);
    }

    const ProjectStatusTypes kitStatus = tile.kit->status;
    ProjectStatusDot::paint(
        painter, QPointF(status.left() + ProjectStatusDot::kDiameter / 2.0, cy), kitStatus);
    // The title gets the rest of the fixed slot after the dot and is elided there, so a long
    // translation can't push into other columns.
    const double titleLeft = status.left() + ProjectStatusDot::kDiameter + 8;
    drawLine(painter,
        QRectF(titleLeft, row.top(), status.right() - titleLeft, row.height()),
        LocalizedProjectStatus::localizedTitle(kitStatus, l10n),
        smallFont,
        s.onSurface);
    painter.restore();
}

// Collects from the workspace what the tiles need. The values are matched by position, so their
// order must follow the one DesktopProjectTileServices declares.
DesktopProjectTileServices desktopProjectTileServicesOf(const WorkspaceContext &context)
{
    return DesktopProjectTileServices { runningTimerOf(context.scope),
        context.services.tick,
        personTagsScopeOf(context.scope),
        context.services.thumbnails };
}

} // namespace mosalo
