#pragma once

#include "blocs/running_timer/running_timer_state.h"
#include "models/project.h"
#include "models/tag.h"

#include <QDateTime>
#include <QList>
#include <QPixmap>
#include <QRectF>
#include <QString>

#include <chrono>
#include <optional>

class QPainter;
class QWidget;

namespace mosalo {

struct WorkspaceContext;

class AppLocalizations;
class PersonTagsScope;
class PhotoThumbnails;
class RunningTimerCubit;
class SecondTick;
struct ThemeData;

// What the kit cards and rows read besides the kit: the running timer, the one-second tick for
// the running kit's live time, the person's tags and the decoded covers.
struct DesktopProjectTileServices {
    RunningTimerCubit &timer;
    SecondTick &tick;
    PersonTagsScope &tags;
    PhotoThumbnails &covers;
};

// The tiles' services over the account's running timer and tags and the program's tick and covers.
[[nodiscard]] DesktopProjectTileServices desktopProjectTileServicesOf(
    const WorkspaceContext &context);

// What a kit's picture shows: nothing stored (the placeholder), the cover loading (a plain box),
// the decoded cover, or the error mark for a cover that could not be loaded.
struct TileCover {
    enum class Status { none, loading, ready, failed };
    Status status = Status::none;
    QPixmap pixmap;
};

// The timer chip over a card's picture, worked out from the app-wide timer and the kit.
struct TimerChip {
    enum class Face {
        hidden, // takes no space
        start, // "Start Timer": the timer is not running and the kit is started
        running, // the timer runs on this kit
        paused, // the timer stands paused on this kit
    };
    Face face = Face::hidden;
    // The stopwatch counts from here (running and paused), standing still at `frozenAt` (paused).
    std::optional<QDateTime> countingFrom;
    std::optional<QDateTime> frozenAt;

    // The chip of `kit` while the timer is in `state`. A wish-list item never has one.
    [[nodiscard]] static TimerChip of(const RunningTimerState &state, const Project &kit);
    // What a click on the chip does: pause while it runs on this kit, resume while it is paused
    // on it, else start it on this kit. Nothing for a hidden chip. A pause that cannot be
    // stored is told over `context`.
    static void press(
        QWidget *context, RunningTimerCubit &timer, const TimerChip &chip, const Project &kit);

    bool operator==(const TimerChip &) const = default;
};

// Everything one card or row paints, resolved by its view before painting so that the painters
// read no service.
struct DesktopProjectTile {
    Project kit;
    // The running kit check matched this kit: a primary border (card) or tint (row).
    bool matched = false;
    // The kit's tags that still exist, in the person's order.
    QList<Tag> tags;
    TileCover cover;
    TimerChip chip;
    // The logged time to show; none when the kit has none and the timer does not run on it.
    std::optional<std::chrono::milliseconds> loggedTime;
    // The pointer is over the timer chip (a running chip shows the pause icon then).
    bool chipHovered = false;
    // The opacity of the running chip's pulsing dot, 0.4 to 1.
    double pulse = 1.0;
    // The keyboard's current kit while the view has the focus.
    bool focused = false;
    // The time the chip's stopwatch counts to while it runs.
    QDateTime now;
};

// The painters of the kit card of the library's grid and of the row of its list: no widget per
// kit, the sections view lays tiles out and calls these for the ones in sight. The geometry
// helpers give the same rectangles the painters use, for hit tests.
class DesktopProjectTiles final {
public:
    // A row of the list: 44 high picture with 8 above and below.
    static constexpr double kRowHeight = 60;
    static constexpr double kTextBlockHeight = 86;

    // The covers' pixel size a card of `cardSize` or a row asks PhotoThumbnails for.
    [[nodiscard]] static QSize cardPictureSize(QSizeF cardSize);
    [[nodiscard]] static QSize rowPictureSize();

    // Where the card's timer chip is (empty for a hidden chip), in the card's coordinates: 9 in
    // from the right and bottom of the picture, as wide as its text.
    [[nodiscard]] static QRectF timerChipRect(
        const QRectF &card, const DesktopProjectTile &tile, const AppLocalizations &l10n);

    static void paintCard(QPainter &painter,
        const QRectF &card,
        const DesktopProjectTile &tile,
        const ThemeData &theme,
        const AppLocalizations &l10n);
    static void paintRow(QPainter &painter,
        const QRectF &row,
        const DesktopProjectTile &tile,
        const ThemeData &theme,
        const AppLocalizations &l10n);
    // The kit's picture filling `box` with corners `radius`: the placeholder with an icon of
    // `iconSide`, a plain box while loading, the cover, or the error mark.
    static void paintPicture(QPainter &painter,
        const QRectF &box,
        double radius,
        const TileCover &cover,
        double iconSide,
        const ThemeData &theme);
    // The chip alone, drawn into `chipRect` (timerChipRect).
    static void paintTimerChip(QPainter &painter,
        const QRectF &chipRect,
        const DesktopProjectTile &tile,
        const ThemeData &theme,
        const AppLocalizations &l10n);
};

} // namespace mosalo
