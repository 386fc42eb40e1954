#pragma once

#include "desktop/widgets/sticky_header.h"

#include <QAbstractScrollArea>
#include <QRectF>

#include <vector>

class QPainter;

namespace mosalo {

struct ColorCodeItem;
struct ThemeData;

// The sizes of a sectioned tile view: tiles at most `maxTileWidth` wide, `tileHeight` high and
// `gap` apart, under headers `headerHeight` high.
struct TileSectionsMetrics {
    double maxTileWidth = 0;
    double tileHeight = 0;
    double gap = 0;
    double headerHeight = 0;
};

// The base of the desktop views that show colour tiles in sections, each under a header that
// sticks to the top while its tiles scroll beneath it. It lays the sections out by arithmetic
// (no widget per tile), paints only the band in sight, finds what is under a point, shows a
// tile's tool tip, and turns a press and release on the same header or tile into a click. A
// subclass says what its sections hold, paints a header and a tile, and answers a click.
class DesktopTileSections : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr double kSideInset = 20;

    [[nodiscard]] int columns() const { return columns_; }

protected:
    // One shown section, in content coordinates.
    struct Box {
        double top = 0;
        double gridTop = 0;
        double bottom = 0;
        int tiles = 0;
        bool open = true;
    };
    // What is under a viewport point: a section's header, one of its tiles, or nothing.
    struct Hit {
        int box = -1;
        int tile = -1; // -1: the header
    };

    DesktopTileSections(const TileSectionsMetrics &metrics, QWidget *parent);
    ~DesktopTileSections() override;

    // Lays out one section per box (its tiles and whether open); the tops are filled in.
    void layOut(std::vector<Box> boxes);
    [[nodiscard]] const std::vector<Box> &boxes() const { return boxes_; }
    [[nodiscard]] int scrollY() const;
    [[nodiscard]] double tileWidth() const;
    // Where a tile of a box is, in content coordinates.
    [[nodiscard]] QRectF tileRectIn(int box, int index) const;
    // Where a tile of a box is in the viewport now.
    [[nodiscard]] QRect shownTileRect(int box, int index) const;
    // Where a box's header is in the viewport now, at its stuck place while it sticks.
    [[nodiscard]] QRect shownHeaderRect(int box) const;
    [[nodiscard]] StuckHeader stuckHeader() const;
    [[nodiscard]] Hit hitAt(QPoint point) const;
    // Repaints one tile where it is in sight.
    void updateTile(int box, int index);

    // Fills the boxes from what the view shows (by calling layOut) when its width changes.
    virtual void relayout() = 0;
    // How many columns fit in `usable` pixels; at least one.
    [[nodiscard]] virtual int columnsFor(double usable) const;
    // Called once a paint begins, before any header or tile is painted.
    virtual void beginPaint(const ThemeData &theme);
    virtual void paintHeader(QPainter &painter, const QRectF &rect, int box) const = 0;
    virtual void paintTile(
        QPainter &painter, const QRectF &rect, int box, int index, const ThemeData &theme)
        = 0;
    [[nodiscard]] virtual const ColorCodeItem &tileItem(int box, int index) const = 0;
    // A press and release on the same header (index -1) or tile.
    virtual void clicked(int box, int index) = 0;

    // The headers' font: small capitals spaced a little apart.
    [[nodiscard]] static QFont headingFont(const ThemeData &theme);
    // Where a header's chevron stands at its right end.
    [[nodiscard]] static QRectF chevronRect(const QRectF &header);
    // The chevron, pointing down and turned by `degrees`.
    static void paintChevron(
        QPainter &painter, const QRectF &chevron, double degrees, const QColor &color);

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    TileSectionsMetrics metrics_;
    std::vector<Box> boxes_;
    int columns_ = 1;
    double contentHeight_ = 0;
    Hit pressed_;
};

} // namespace mosalo
