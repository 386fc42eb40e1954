#pragma once

#include "desktop/widgets/desktop_tile_sections.h"
#include "pages/tab_colors/tab_colors_api.h"
#include "widgets/color_swatch_tile.h"

#include <QList>
#include <QString>

#include <optional>

namespace mosalo {

class DesktopColorsTexts;
struct ThemeData;

// The colours page's wall: every section of the colours view under a header that sticks to the
// top while its tiles scroll beneath it (the name in capitals, the number of its cells, and a
// chevron down while open, right while closed), the tiles of an open section in a grid (at most
// 112 wide, 94 high, 8 apart). A click on a header asks to open or close its section, a click
// on a tile to select its colour; the view changes nothing itself.
//
// No widget per colour: the sections are laid out by arithmetic when their cells or the width
// change, and only what is in sight is painted. A new list whose sections hold the same colours
// in the same order (a stock step, a kit count) repaints only the tiles that changed.
class DesktopColorsWall final : public DesktopTileSections {
    Q_OBJECT
public:
    static constexpr double kMaxTileWidth = 112;
    static constexpr double kTileHeight = 94;
    static constexpr double kGap = 8;
    static constexpr double kHeaderHeight = 40;

    explicit DesktopColorsWall(QWidget *parent = nullptr);
    ~DesktopColorsWall() override;

    void setSections(const QList<SectionWithColors> &sections);
    void setSelectedId(const std::optional<QString> &colorId);

    [[nodiscard]] const QList<SectionWithColors> &sections() const { return sections_; }
    // Where the first tile of the colour is in the viewport now; empty when no open section
    // shows it. A tile scrolled out of sight gives a rectangle outside the viewport.
    [[nodiscard]] QRect tileRect(const QString &colorId) const;
    // Where a section's header is in the viewport now, at its stuck place while it sticks.
    [[nodiscard]] QRect headerRect(const QString &sectionName) const;
    // The bags badge a cell's tile shows: formattedDouble of its count, none without bags.
    [[nodiscard]] static std::optional<QString> badgeOf(const ColorCellData &cell);

Q_SIGNALS:
    void colorClicked(const QString &colorId);
    void sectionClicked(const QString &sectionName);

protected:
    void changeEvent(QEvent *event) override;
    void relayout() override;
    void beginPaint(const ThemeData &theme) override;
    [[nodiscard]] int columnsFor(double usable) const override;
    void paintHeader(QPainter &painter, const QRectF &rect, int box) const override;
    void paintTile(
        QPainter &painter, const QRectF &rect, int box, int index, const ThemeData &theme) override;
    [[nodiscard]] const ColorCodeItem &tileItem(int box, int index) const override;
    void clicked(int box, int index) override;

private:
    // Whether `next` holds the same sections, open states and colours in the same order.
    [[nodiscard]] bool sameShape(const QList<SectionWithColors> &next) const;
    void updateTilesOf(const QString &colorId);

    QList<SectionWithColors> sections_;
    std::optional<QString> selected_;
    // Reused by every tile of a paint.
    ColorSwatchTileContent tile_;
    const DesktopColorsTexts *l10n_ = nullptr;
};

} // namespace mosalo
