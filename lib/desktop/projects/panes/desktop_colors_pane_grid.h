#pragma once

#include "pages/projects/project_colors_state.h"

#include <QColor>
#include <QList>
#include <QRect>
#include <QString>
#include <QWidget>

class QTimer;

namespace mosalo {

class DesktopProjectsTexts;

// The tiles of one section of a kit's colours: each colour as a card with its colour area
// (5:3, the code at its lower left, the flag mark at its upper right when the colour is flagged)
// and one line about its spares below, left to right in rows that wrap. All tiles are painted
// by this one view; a change of colours repaints it without making widgets. The view's height
// follows its width. A click on a tile reports its colour id; the pointer resting on a tile for
// half a second shows its code, name and issue.
class DesktopColorTilesGrid final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kGap = 10;
    static constexpr int kTileMinWidth = 148;
    static constexpr int kMinColumns = 2;
    static constexpr int kMaxColumns = 12;
    static constexpr int kToolTipDelayMs = 500;

    explicit DesktopColorTilesGrid(QWidget *parent = nullptr);

    // The columns for `width` of tiles: one per 148 px, 2 to 12.
    [[nodiscard]] static int columnsFor(int width);

    void setColors(QList<ProjectColor> colors);
    [[nodiscard]] const QList<ProjectColor> &colors() const { return colors_; }

    // Where tile `index` lies in the view; empty for a tile that does not exist.
    [[nodiscard]] QRect tileRect(int index) const;
    // The tile under `point`, or -1.
    [[nodiscard]] int tileAt(const QPoint &point) const;

    // The line under a tile's colour area and its colour in the theme in effect for the view.
    struct SparesLine {
        QString text;
        QColor color;
    };
    [[nodiscard]] SparesLine sparesLineOf(const ProjectColor &color) const;
    // The tile's tooltip: the code (the id when there is none) and " · " with the name when it
    // has one; for a flagged colour a second line with its issue.
    [[nodiscard]] static QString toolTipOf(
        const DesktopProjectsTexts &l10n, const ProjectColor &color);

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

Q_SIGNALS:
    void tileClicked(const QString &colorId);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    [[nodiscard]] int tileWidthFor(int width, int columns) const;
    [[nodiscard]] int tileHeightFor(int tileWidth) const;
    [[nodiscard]] int lineHeight() const;
    void hover(int tile);
    void showToolTip();
    void paintTile(
        QPainter &painter, const QRect &tile, const ProjectColor &color, int index) const;

    QList<ProjectColor> colors_;
    int hovered_ = -1;
    int pressed_ = -1;
    QTimer *toolTipTimer_ = nullptr;
};

} // namespace mosalo
