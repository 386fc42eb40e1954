/*
 * Counts the account's stock per drill type and shows the numbers on filter rows that can be
 * clicked. A change of the stock or of the custom colours runs recount, which builds new counts
 * and then renders; a change of drill type or stock option in the bloc only renders, from the
 * counts already held. A clicked row calls the bloc and marks nothing itself: render reads the
 * selection back when the bloc signals. Counts and type rows sit in arrays of six that share one
 * index, the drill type's value.
 */
#include "desktop/colors/colors_sidebar_filters.h"

#include "account/account_scope.h"
#include "desktop/widgets/desktop_filter_row.h"
#include "desktop/widgets/desktop_toolbar.h"
#include "desktop/workspace/workspace_feature.h"
#include "l10n/app_localizations.h"
#include "pages/tab_colors/tab_colors_api.h"
#include "repos/custom_colors_repository.h"
#include "repos/drills_stock_repository.h"
#include "services/color_codes_service.h"
#include "services/mosa_shared_preferences.h"
#include "styles/app_theme.h"
#include "styles/roles_of.h"
#include "utils/color_text.h"
#include "utils/number_format.h"
#include "widgets/localized_texts.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace mosalo {

namespace {

// Headings line up with the rows' labels: the rows' outer and inner margins are 10 each.
constexpr QMargins kHeadingInsets { 20, 18, 20, 6 };
constexpr QMargins kStatsInsets { 20, 14, 20, 16 };

// The order of the type rows from top to bottom, and also the types that are counted: a type
// missing here would get neither a row nor a count.
constexpr std::array kDrillTypes { DrillType::Round,
    DrillType::Square,
    DrillType::Special,
    DrillType::CrystalRound,
    DrillType::CrystalSquare,
    DrillType::CrystalSpecial };

// The enum's value is the index, so the six types must keep the values 0 to 5; the arrays are read
// with at(), which throws for anything beyond.
std::size_t indexOf(DrillType type)
{
    return static_cast<std::size_t>(type);
}

} // namespace

int ColorsStockCounts::inStock(DrillType type) const
{
    return perDrillType.at(indexOf(type));
}

// With 500 colours and 120 in stock this gives 380. Records are not merged by colour, so two
// records of one colour count twice in inStock; the floor of 0 covers a count that passes the
// total that way.
int ColorsStockCounts::outOfStock(DrillType type) const
{
    return std::max(0, allColors - inStock(type));
}

// Takes the total from the colour lists and the stock from the records, so a colour without any
// record still counts in allColors and thereby as out of stock.
ColorsStockCounts ColorsStockCounts::of(const QList<CombinedStockRecord> &records,
    const CustomColorsRepository &customColors,
    const ColorCodesService &colors)
{
    ColorsStockCounts counts;
    counts.allColors = static_cast<int>(customColors.customColors().size());
    for (const ColorsCatalogue &catalogue : colors.colorCatalogues())
        counts.allColors += static_cast<int>(catalogue.colors.size());
    for (const CombinedStockRecord &record : records) {
        if (!record.colorId)
            continue;
        const QString &id = *record.colorId;
        // The form of the id decides which list is asked, the custom colours or the catalogues,
        // never both.
        const bool known = isColorIdForCustomColor(id) ? customColors.colorById(id).has_value()
                                                       : colors.colorById(id).has_value();
        if (!known)
            continue;
        for (const DrillType type : kDrillTypes) {
            const double bags = record.bagsLeftFor(type);
            // A part of a bag is enough: 0.5 round bags add 1 to the round colours and 0.5 to the
            // round bags. A type with 0 bags adds to neither, so one record may count for several
            // types or for none.
            if (bags > 0) {
                ++counts.perDrillType.at(indexOf(type));
                counts.bagsPerDrillType.at(indexOf(type)) += bags;
            }
        }
    }
    return counts;
}

// Builds the rows with a count of 0 and unselected; the recount at the end gives them their real
// numbers and selection. The references are kept, so all four objects must outlive the panel's use
// of them.
ColorsSidebarFilters::ColorsSidebarFilters(ColorsTabBloc &bloc,
    DrillsStockRepository &stock,
    CustomColorsRepository &customColors,
    const ColorCodesService &colors,
    QWidget *parent)
    : QWidget(parent)
    , bloc_(bloc)
    , stock_(stock)
    , customColors_(customColors)
    , colors_(colors)
{
    setObjectName(QStringLiteral("colorsSidebarFilters"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    layout->addWidget(
        new DesktopSectionHeading(&AppLocalizations::drillType, kHeadingInsets, this));
    for (const DrillType type : kDrillTypes) {
        auto *row = new DesktopFilterRow(
            nullptr,
            [type](const AppLocalizations &l10n) {
                return FilterLocalizations::drillTypeTitle(l10n, type);
            },
            0,
            false,
            [this, type] { bloc_.onSwitchedDrillType(type); },
            this);
        row->setObjectName(QStringLiteral("drillTypeRow_") + toStoredName(type));
        layout->addWidget(row);
        typeRows_.at(indexOf(type)) = row;
    }

    layout->addWidget(new DesktopSectionHeading(&AppLocalizations::stock, kHeadingInsets, this));
    // Makes one stock row whose click sends its option to the bloc; the row's pointer is returned
    // so render can reach it.
    const auto stockRow
        = [this, layout](const char *name, LocalizedText label, FilterLeftoversOptionEnum option) {
              auto *row = new DesktopFilterRow(
                  nullptr,
                  std::move(label),
                  0,
                  false,
                  [this, option] { bloc_.onChangedLeftoversFilter(option); },
                  this);
              row->setObjectName(QString::fromLatin1(name));
              layout->addWidget(row);
              return row;
          };
    allRow_ = stockRow(
        "allColorsRow", &AppLocalizations::allColors, FilterLeftoversOptionEnum::ClearFilter);
    inStockRow_ = stockRow(
        "inStockRow", &AppLocalizations::inStock, FilterLeftoversOptionEnum::InStockOnly);
    outOfStockRow_ = stockRow(
        "outOfStockRow", &AppLocalizations::outOfStock, FilterLeftoversOptionEnum::OutOfStockOnly);
    // Takes up the spare height, which keeps the bag total at the bottom of the panel.
    layout->addStretch(1);

    auto *stats = new QWidget(this);
    stats->setObjectName(QStringLiteral("colorsSidebarStats"));
    auto *statsRow = new QHBoxLayout(stats);
    statsRow->setContentsMargins(kStatsInsets);
    statsLabel_ = new QLabel(stats);
    statsLabel_->setObjectName(QStringLiteral("bagsInStockLabel"));
    statsRow->addWidget(statsLabel_, 1);
    statsValue_ = new QLabel(stats);
    statsValue_->setObjectName(QStringLiteral("bagsInStockValue"));
    statsRow->addWidget(statsValue_);
    layout->addWidget(stats);

    // These two signals leave the stock as it was, so they only render; the two after them change
    // what is counted and need a recount.
    connect(&bloc, &ColorsTabBloc::drillTypeChanged, this, &ColorsSidebarFilters::render);
    connect(&bloc, &ColorsTabBloc::leftoversOptionChanged, this, &ColorsSidebarFilters::render);
    connect(&stock, &DrillsStockRepository::stockChanged, this, &ColorsSidebarFilters::recount);
    // A custom colour added or deleted changes what is known and how many colours there are.
    connect(&customColors,
        &CustomColorsRepository::customColorsChanged,
        this,
        &ColorsSidebarFilters::recount);
    // Both calls come last because they use the rows and labels without checking for null.
    restyle();
    recount();
}

ColorsSidebarFilters::~ColorsSidebarFilters() = default;

void ColorsSidebarFilters::recount()
{
    counts_ = ColorsStockCounts::of(stock_.stockRecords(), customColors_, colors_);
    render();
}

// Writes every count and selection anew from counts_ and the bloc, so it can run at any time after
// construction.
void ColorsSidebarFilters::render()
{
    const DrillType current = bloc_.drillType();
    for (const DrillType type : kDrillTypes) {
        DesktopFilterRow *row = typeRows_.at(indexOf(type));
        row->setCount(counts_.inStock(type));
        row->setSelected(type == current);
    }
    const FilterLeftoversOptionEnum option = bloc_.leftoversOption();
    allRow_->setCount(counts_.allColors);
    allRow_->setSelected(option == FilterLeftoversOptionEnum::ClearFilter);
    // The in-stock and out-of-stock numbers follow the drill type in view, while the number of all
    // colours is the same for every type.
    inStockRow_->setCount(counts_.inStock(current));
    inStockRow_->setSelected(option == FilterLeftoversOptionEnum::InStockOnly);
    outOfStockRow_->setCount(counts_.outOfStock(current));
    outOfStockRow_->setSelected(option == FilterLeftoversOptionEnum::OutOfStockOnly);
    statsLabel_->setText(AppLocalizations::of(this).bagsInStockShort());
    // Falls back to "0" when the formatter returns no text.
    statsValue_->setText(formattedDouble(counts_.bagsPerDrillType.at(indexOf(current)))
                             .value_or(QStringLiteral("0")));
}

void ColorsSidebarFilters::restyle()
{
    const ThemeData &theme = rolesOf(this);
    statsLabel_->setFont(theme.text.bodySmall.font());
    statsValue_->setFont(theme.text.titleSmall.withWeight(QFont::DemiBold).font());
}

// A new language needs render, which sets the label and the formatted number again; a new theme
// changes only the two fonts.
void ColorsSidebarFilters::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        render();
    else if (isThemeChange(event))
        restyle();
    QWidget::changeEvent(event);
}

QWidget *makeColorsSidebarFilters(const WorkspaceContext &context, QWidget *parent)
{
    AccountScope &scope = context.scope;
    const ColorCodesService &colors = context.services.colors;
    ColorsTabBloc &bloc = colorsTabBlocOf(scope, colors, context.services.preferences);
    auto *panel
        = new ColorsSidebarFilters(bloc, scope.drillsStock(), scope.customColors(), colors, parent);
    // The panel reads the account's stock and colours, which close after this signal.
    QObject::connect(&scope, &AccountScope::closing, panel, [panel] { delete panel; });
    // The parent owns the panel, but closing the scope deletes it sooner, so the pointer must not
    // be used after that. If the parent deletes it first, Qt drops the connection with it and
    // nothing is deleted twice.
    return panel;
}

} // namespace mosalo
