#pragma once

#include "desktop/library/desktop_project_tiles.h"
#include "desktop/widgets/sticky_header.h"
#include "pages/projects/projects_api.h"

#include <QAbstractScrollArea>
#include <QMetaObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <utility>
#include <vector>

namespace mosalo {

class Project;
class ProjectSectionsModel;
class Pulsing;

// Every kit of the sections as a card of the grid or a row of the list, under a header per
// section that sticks to the top while its section scrolls beneath it. No widget per kit: the view
// lays out the model's rows and paints only those in sight.
class DesktopProjectSectionsView final : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit DesktopProjectSectionsView(
        DesktopProjectTileServices services, QWidget *parent = nullptr);
    ~DesktopProjectSectionsView() override;

    void setSections(const Sections &sections);
    void setGridView(bool grid);
    [[nodiscard]] bool isGridView() const;
    // Hidden, the sections stand one after the other without their headers (a list of one
    // section, as the wishlist's).
    void setHeadersShown(bool shown);
    // The kits the running kit check matched (empty until that feature exists).
    void setMatchedIds(QSet<QString> ids);
    // Where a kit's card or row is in the viewport now (empty when it has none): for tests and the
    // walk. A kit scrolled out of sight gives a rectangle outside the viewport.
    [[nodiscard]] QRect tileRect(const QString &kitId) const;
    // Where a kit's timer chip is in the viewport now (empty when its card shows none).
    [[nodiscard]] QRect timerChipRect(const QString &kitId) const;
    // Scrolls the least distance that shows the kit's whole card or row below the sticky header.
    void scrollToKit(const QString &kitId);
    // The kit the arrow keys move and Return opens; empty until one is chosen.
    [[nodiscard]] QString currentKitId() const { return currentKitId_; }
    [[nodiscard]] const ProjectSectionsModel &model() const { return *model_; }

Q_SIGNALS:
    void kitClicked(const Project &kit);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override; // theme and language changes

private:
    void relayout();
    void updateRows(int first, int last);
    void followTimer();
    void onTick();
    void onCoverChanged(const QString &imageUrl);
    void setHoveredChip(const QString &kitId);
    void moveCurrent(int key);
    void setCurrentRow(int row);
    // The content's y at the top of the viewport.
    [[nodiscard]] int scrollY() const;
    // The model row under a viewport point (the stuck header's row over it), or -1.
    [[nodiscard]] int rowAt(QPoint point) const;
    // The model rows [first, last) whose rectangles meet the content band [top, bottom).
    [[nodiscard]] std::pair<int, int> rowsBetween(double top, double bottom) const;
    [[nodiscard]] QRect viewportRectOf(int row) const;
    // The row's timer chip in content coordinates; empty without one.
    [[nodiscard]] QRectF chipRectOf(int row) const;
    // The header stuck at the top (the last one at or above it), or -1, and its viewport top.
    [[nodiscard]] StuckHeader stuckHeader() const; // its section: an index into headerRows_
    [[nodiscard]] int stickyHeaderRow() const;
    [[nodiscard]] double stickyHeaderTop() const;
    // What the kit's tile shows; chipTileOf reads only what the timer chip's place needs.
    [[nodiscard]] DesktopProjectTile chipTileOf(int row, const QDateTime &now) const;
    [[nodiscard]] DesktopProjectTile tileOf(int row, const QDateTime &now, qreal ratio) const;
    void paintHeader(QPainter &painter, const QRectF &rect, int row) const;

    DesktopProjectTileServices services_;
    ProjectSectionsModel *model_ = nullptr;
    bool grid_ = false;
    bool headersShown_ = true;
    QSet<QString> matched_;
    // The laid-out rows, by model row, in content coordinates. Their tops and bottoms never
    // decrease with the row, which the binary searches rely on.
    std::vector<QRectF> rects_;
    // The model rows of the headers, in order.
    std::vector<int> headerRows_;
    double headerHeight_ = 40;
    double contentHeight_ = 0;
    QString currentKitId_;
    QString hoveredChipKitId_;
    QString pressedKitId_;
    bool pressedOnChip_ = false;
    // The kit the timer runs on while it runs: its tile follows the tick and its dot pulses.
    QString runningKitId_;
    QMetaObject::Connection tickConnection_;
    QPointer<Pulsing> pulse_;
};

} // namespace mosalo
