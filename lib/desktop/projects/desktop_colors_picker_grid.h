#pragma once

#include "desktop/widgets/desktop_tile_sections.h"
#include "pages/projects/colors_picker/colors_picker_bloc.h"
#include "widgets/color_swatch_tile.h"

#include <QCache>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QPixmap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

class QTimer;

namespace mosalo {

struct ThemeData;

// The heading of a picker section: its name, " · " and the number of colours listed, then
// " · ", the number of those ticked and " ✓" when at least one is ticked ("DMC · 12 · 2 ✓").
[[nodiscard]] QString colorsPickerSectionHeading(const QString &name, int listed, int ticked);

// The desktop colour picker's colours: one section per picker section that lists a colour, each
// under a header that sticks to the top while its tiles scroll beneath it, the tiles in a grid
// (at most 104 wide, 78 high, 8 apart). A click on a header asks to collapse or open its
// section, a click on a tile to tick or untick its colour; the view changes nothing itself and
// shows what the next state says. No widget per colour: the view lays the sections out when the
// state or its width changes and paints only what is in sight.
class DesktopColorsPickerGrid final : public DesktopTileSections {
    Q_OBJECT
public:
    static constexpr double kMaxTileWidth = 104;
    static constexpr double kTileHeight = 78;
    static constexpr double kGap = 8;
    static constexpr double kHeaderHeight = 40;
    // The frame of a tile takes this long to follow a tick.
    static constexpr int kSelectionMs = 200;

    explicit DesktopColorsPickerGrid(QWidget *parent = nullptr);
    ~DesktopColorsPickerGrid() override;

    void setState(const ProjectColorsPickerState &state);

    // The headings of the sections shown, in order, as written before the header upper-cases
    // them.
    [[nodiscard]] QStringList headings() const;
    // Where a colour's tile is in the viewport now; empty when its section is collapsed or does
    // not list it. A tile scrolled out of sight gives a rectangle outside the viewport.
    [[nodiscard]] QRect tileRect(const QString &colorId) const;
    // Where a section's header is in the viewport now, at its stuck place while it sticks;
    // empty for a section that is not shown.
    [[nodiscard]] QRect headerRect(const QString &sectionName) const;

Q_SIGNALS:
    void colorClicked(const QString &colorId);
    void sectionClicked(const QString &sectionName);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override; // theme changes
    void relayout() override;
    void beginPaint(const ThemeData &theme) override;
    void paintHeader(QPainter &painter, const QRectF &rect, int box) const override;
    void paintTile(
        QPainter &painter, const QRectF &rect, int box, int index, const ThemeData &theme) override;
    [[nodiscard]] const ColorCodeItem &tileItem(int box, int index) const override;
    void clicked(int box, int index) override;

private:
    // What a shown section (one box of the view) is.
    struct Shown {
        int section = 0; // index into the state's sections
        int ticked = 0;
    };

    void countTicks();
    void startBlends(const QSet<QString> &before);
    void stepBlends();
    // How far a tile's frame has moved towards its ticked or unticked look, 0 to 1.
    [[nodiscard]] double progressOf(const QString &colorId) const;
    [[nodiscard]] int shownOf(const QString &sectionName) const;
    [[nodiscard]] const ColorsPickerSectionData &sectionOf(int box) const;
    // The settled look of a tile, painted once for its size, scale and theme.
    [[nodiscard]] QPixmap tilePicture(const QString &sectionName,
        const ColorCodeItem &item,
        bool ticked,
        QSizeF size,
        const ThemeData &theme);

    ProjectColorsPickerState state_;
    QSet<QString> selected_;
    QSet<QString> hidden_;
    std::vector<Shown> shown_;
    // The tiles whose frame is on its way since a tick, with the time since then.
    QHash<QString, QElapsedTimer> blends_;
    QTimer *blendTimer_ = nullptr;
    // Tiles painted before, by section, colour and tick; a search mostly shows tiles seen a key
    // before. Emptied when their size, scale or theme changes.
    QCache<QString, QPixmap> pictures_;
    qreal picturesRatio_ = 0;
    // Reused by every tile of a paint that blends.
    ColorSwatchTileContent tile_;
};

} // namespace mosalo
