#pragma once

#include "models/combined_stock_record.h"
#include "models/project_enums.h"

#include <QList>
#include <QWidget>

#include <array>

class QLabel;

namespace mosalo {

struct WorkspaceContext;

class AccountScope;
class ColorCodesService;
class ColorsTabBloc;
class CustomColorsRepository;
class DesktopFilterRow;
class DrillsStockRepository;

// The stock counts the colours sidebar shows, of every colour whatever the search or stock
// filter. Only stock records of colours the custom list or a catalogue knows count: a record of
// an unknown colour (a catalogue that dropped it, a custom colour deleted on another device)
// has no tile, so it counts nowhere.
struct ColorsStockCounts {
    // Per drill type (by DrillType), the known colours with bags of that type.
    std::array<int, 6> perDrillType {};
    // The custom colours plus every catalogue's colours.
    int allColors = 0;
    // Per drill type, the bags of the known colours.
    std::array<double, 6> bagsPerDrillType {};

    [[nodiscard]] int inStock(DrillType type) const;
    // All colours less those in stock; never below 0.
    [[nodiscard]] int outOfStock(DrillType type) const;

    [[nodiscard]] static ColorsStockCounts of(const QList<CombinedStockRecord> &records,
        const CustomColorsRepository &customColors,
        const ColorCodesService &colors);
};

// The colours tab's panel in the sidebar: the drill type rows (one per type, with the number of
// colours in stock of that type), the stock rows ("All colors", "In stock", "Out of stock") and
// the bags in stock of the view's drill type. A click goes to the shared ColorsTabBloc, which
// changes the page at once; what is selected is read back from it.
class ColorsSidebarFilters final : public QWidget {
    Q_OBJECT
public:
    ColorsSidebarFilters(ColorsTabBloc &bloc,
        DrillsStockRepository &stock,
        CustomColorsRepository &customColors,
        const ColorCodesService &colors,
        QWidget *parent = nullptr);
    ~ColorsSidebarFilters() override;

    [[nodiscard]] const ColorsStockCounts &counts() const { return counts_; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void recount();
    void render();
    void restyle();

    ColorsTabBloc &bloc_;
    DrillsStockRepository &stock_;
    CustomColorsRepository &customColors_;
    const ColorCodesService &colors_;
    ColorsStockCounts counts_;

    std::array<DesktopFilterRow *, 6> typeRows_ {};
    DesktopFilterRow *allRow_ = nullptr;
    DesktopFilterRow *inStockRow_ = nullptr;
    DesktopFilterRow *outOfStockRow_ = nullptr;
    QLabel *statsLabel_ = nullptr;
    QLabel *statsValue_ = nullptr;
};

// The colours tab's sidebar panel for the account's scope (made as a child of parent), on the
// account's one ColorsTabBloc.
[[nodiscard]] QWidget *makeColorsSidebarFilters(const WorkspaceContext &context, QWidget *parent);

} // namespace mosalo
