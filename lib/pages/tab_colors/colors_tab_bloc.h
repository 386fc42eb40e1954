#pragma once

#include "models/color_code_item.h"
#include "models/combined_stock_record.h"
#include "models/project_enums.h"
#include "services/preference.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace mosalo {

class AccountScope;
template <class T>
struct AccountKey;
class ColorCodesService;
class CustomColorsRepository;
class DrillsStockRepository;
class MosaSharedPreferences;
class ProjectsRepository;

// The drill type the person last picked on the colours tab, as toStoredName gives it.
inline const Preference<std::optional<QString>> kColorsTabDrillType { QStringLiteral(
    "colors_tab_drill_type") };

enum class FilterLeftoversOptionEnum { ClearFilter, InStockOnly, OutOfStockOnly };

// "FilterLeftoversOptionEnum." and the value's name.
[[nodiscard]] QString toTextForm(FilterLeftoversOptionEnum option);

// A stock filter choice as the phone filter dialog lists it (fixed English labels).
struct FilterLeftoversOption {
    QString label;
    FilterLeftoversOptionEnum value = FilterLeftoversOptionEnum::ClearFilter;
};

// "Clear Filter", "In Stock Only", "Out of Stock Only", in that order.
[[nodiscard]] const QList<FilterLeftoversOption> &filterLeftoverChoices();

// The section of the user's own colours (a fixed name, also the key of its open state).
inline constexpr auto kCustomColorsSectionName = "Custom Colors";

// A colour code's sort key: its digits read as a whole number ("B5200" → 5200); 0 for a code
// without digits or with more than a 64-bit integer holds.
[[nodiscard]] qint64 colorCodeNumberKey(const QString &code);

// One colour of the colours view: the colour, its stock record (none when never stocked), how
// many kits and wishlist items of the view's drill type need it, and that drill type.
struct ColorCellData {
    ColorCodeItem item;
    std::optional<CombinedStockRecord> stock;
    int kitsCount = 0;
    DrillType drillType = DrillType::Round;

    // The bags in stock under the cell's drill type; 0 without a record or count.
    [[nodiscard]] double bags() const;

    bool operator==(const ColorCellData &) const = default;
};

// A catalogue (or "Custom Colors") of the colours view, open or closed, with its cells in
// display order. A closed section keeps its cells.
struct SectionWithColors {
    QString name;
    bool open = true;
    QList<ColorCellData> cells;

    bool operator==(const SectionWithColors &) const = default;
};

struct ColorsTabServices {
    CustomColorsRepository &customColors;
    DrillsStockRepository &stock;
    ProjectsRepository &projects;
    const ColorCodesService &colors;
    MosaSharedPreferences &preferences;
};

// The colours view's state: every custom and catalogue colour as sections of cells for one
// drill type at a time (the one the person picked, remembered, else the one the data suggests),
// with a stock filter, a text search and sections opened or closed. Every change rebuilds and
// publishes the whole list before it returns.
class ColorsTabBloc final : public QObject {
    Q_OBJECT
public:
    explicit ColorsTabBloc(ColorsTabServices services, QObject *parent = nullptr);
    ~ColorsTabBloc() override;

    // Follows the custom colours, the stock, the kits and the wishlist.
    void watchAll();
    // Stops following them; nothing is published afterwards.
    void close();
    // Whether the sections are shown. Hidden, a change of the data only marks them out of date,
    // and showing them rebuilds them at once when they are. Shown at first.
    void setShown(bool shown);

    void onSwitchedDrillType(DrillType type);
    void onChangedLeftoversFilter(FilterLeftoversOptionEnum option);
    void onFilterTextChanged(const QString &text);
    void onDiscloseStateToggle(const QString &sectionName);

    [[nodiscard]] const QList<SectionWithColors> &latestSections() const { return sections_; }
    [[nodiscard]] DrillType drillType() const { return drillType_; }
    [[nodiscard]] FilterLeftoversOptionEnum leftoversOption() const { return leftovers_; }

Q_SIGNALS:
    void sectionsChanged(const QList<mosalo::SectionWithColors> &sections);
    void drillTypeChanged(mosalo::DrillType type);
    void leftoversOptionChanged(mosalo::FilterLeftoversOptionEnum option);

private:
    // A cell with what the search reads, worked out once per data or drill type change.
    struct IndexedCell {
        ColorCellData cell;
        QString lowerCode;
        QString lowerName;
    };
    struct IndexedSection {
        QString name;
        // Sorted by the codes' number keys.
        QList<IndexedCell> cells;
    };

    // Moves the drill type to the one the stock and the kits suggest, unless the person picked.
    void followDataDrillType();
    void onDataChanged();
    // Builds the cells of every source for the current drill type.
    void reindex();
    // Filters the indexed cells and publishes the sections.
    void publishSections();
    [[nodiscard]] bool keeps(const ColorCellData &cell) const;

    ColorsTabServices services_;
    QList<IndexedSection> index_;
    QHash<QString, bool> openStates_;
    QString searchText_;
    bool userPicked_ = false;
    bool closed_ = false;
    bool shown_ = true;
    // The data changed while hidden: the sections are rebuilt when shown.
    bool outOfDate_ = false;
    QList<QMetaObject::Connection> connections_;
    QList<SectionWithColors> sections_;
    DrillType drillType_ = DrillType::Round;
    FilterLeftoversOptionEnum leftovers_ = FilterLeftoversOptionEnum::ClearFilter;
};

// The account's one colours view state, made and watched on first use, closed with the account.
extern const AccountKey<ColorsTabBloc> colorsTabKey;
[[nodiscard]] ColorsTabBloc &colorsTabBlocOf(
    AccountScope &scope, const ColorCodesService &colors, MosaSharedPreferences &preferences);

} // namespace mosalo
