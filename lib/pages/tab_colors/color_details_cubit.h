#pragma once

#include "blocs/state_holder.h"
#include "models/color_code_item.h"
#include "models/combined_stock_record.h"
#include "models/project.h"
#include "models/project_enums.h"

#include <QList>
#include <QString>

#include <optional>

namespace mosalo {

class CustomColorsRepository;
class DrillsStockRepository;
class ProjectsRepository;

// One colour's stock under one drill type, as editable text, and the kits that use the colour
// with that drill type.
struct ColorDetailsState {
    DrillType drillTypeValue = DrillType::Round;
    QString textBagsInStock;
    QList<Project> projects;
    ColorCodeItem colorCodeItem;

    [[nodiscard]] static ColorDetailsState initial(DrillType drillType, ColorCodeItem color);
    [[nodiscard]] QString toString() const;

    bool operator==(const ColorDetailsState &) const = default;
};

struct ColorDetailsServices {
    DrillsStockRepository &stock;
    ProjectsRepository &projects;
    CustomColorsRepository &customColors;
};

// Edits one colour's drill stock: steps and typed text change only the shown count; saving
// writes it when it differs from the stored one. Follows the stock, the kits and the custom
// colour from construction until close().
class ColorDetailsCubit final : public StateHolder<ColorDetailsState> {
    Q_OBJECT
public:
    ColorDetailsCubit(ColorCodeItem color,
        ColorDetailsServices services,
        DrillType drillType,
        QObject *parent = nullptr);
    ~ColorDetailsCubit() override;

    void onIncrementStock();
    void onDecrementStock();
    void onStockTextEdited(const QString &text);
    // Saves the old type's count when it changed, then shows the new type.
    void onSwitchDrillType(DrillType type);
    void persistAllChangesIfNeeded();
    // "0" for none, else the count with at most one decimal.
    [[nodiscard]] static QString formattedNumOfDrills(std::optional<double> count);

    // The stock record the state was last filled from; none without one.
    [[nodiscard]] const std::optional<CombinedStockRecord> &stockRecord() const { return record_; }

private:
    void watchAll();
    [[nodiscard]] QList<Project> kitsFor(DrillType type) const;
    [[nodiscard]] std::optional<double> storedCount(DrillType type) const;
    void writeCount(DrillType type, double bags);

    ColorDetailsServices services_;
    std::optional<CombinedStockRecord> record_;
};

} // namespace mosalo
