/*
 * Builds the colours view in two stages. reindex joins every custom and catalogue colour with its
 * stock record and its number of kits for the current drill type, sorts the cells and keeps
 * lower-case search texts; publishSections then filters that index by stock and search and emits
 * the result. Changes of data or drill type need both stages in that order, while the filter, the
 * search and opening or closing a section need only the second. After close() the handlers return
 * without publishing.
 */
#include "pages/tab_colors/colors_tab_bloc.h"

#include "account/account_scope.h"
#include "repos/custom_colors_repository.h"
#include "repos/drills_stock_repository.h"
#include "repos/projects_repository.h"
#include "services/color_codes_service.h"
#include "services/mosa_shared_preferences.h"
#include "utils/color_text.h"

#include <algorithm>
#include <array>
#include <limits>

namespace mosalo {

QString toTextForm(FilterLeftoversOptionEnum option)
{
    QString name;
    switch (option) {
    case FilterLeftoversOptionEnum::ClearFilter:
        name = QStringLiteral("ClearFilter");
        break;
    case FilterLeftoversOptionEnum::InStockOnly:
        name = QStringLiteral("InStockOnly");
        break;
    case FilterLeftoversOptionEnum::OutOfStockOnly:
        name = QStringLiteral("OutOfStockOnly");
        break;
    }
    return QStringLiteral("FilterLeftoversOptionEnum.") + name;
}

const QList<FilterLeftoversOption> &filterLeftoverChoices()
{
    // Built on the first call and kept for the program's life, so callers may hold on to the
    // reference.
    static const QList<FilterLeftoversOption> choices {
        { QStringLiteral("Clear Filter"), FilterLeftoversOptionEnum::ClearFilter },
        { QStringLiteral("In Stock Only"), FilterLeftoversOptionEnum::InStockOnly },
        { QStringLiteral("Out of Stock Only"), FilterLeftoversOptionEnum::OutOfStockOnly },
    };
    return choices;
}

qint64 colorCodeNumberKey(const QString &code)
{
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    qint64 key = 0;
    bool any = false;
    // Only the digits 0 to 9 count and everything between them is skipped, so separate groups join
    // into one number: "12-34" gives 1234.
    for (const QChar character : code) {
        const char16_t unit = character.unicode();
        if (unit < u'0' || unit > u'9')
            continue;
        any = true;
        const int digit = unit - u'0';
        // Tests before multiplying, as a signed overflow would be undefined. With key
        // 922337203685477580 a next digit 7 still fits and gives exactly the maximum; with 8 the
        // limit drops to 922337203685477579 and the function gives 0.
        if (key > (max - digit) / 10)
            return 0; // more digits than a 64-bit integer holds
        key = key * 10 + digit;
    }
    return any ? key : 0;
}

double ColorCellData::bags() const
{
    return stock ? stock->bagsLeftFor(drillType) : 0.0;
}

ColorsTabBloc::ColorsTabBloc(ColorsTabServices services, QObject *parent)
    : QObject(parent)
    , services_(services)
{
    // A stored name that matches no drill type is treated like no choice at all, and the type then
    // follows the data. Signals sent from this constructor reach nobody, since nothing can be
    // connected yet; a new view reads drillType() and latestSections() instead.
    const std::optional<QString> stored = services_.preferences.get(kColorsTabDrillType);
    const std::optional<DrillType> picked
        = stored ? findByStoredName<DrillType>(*stored) : std::nullopt;
    if (picked) {
        userPicked_ = true;
        drillType_ = *picked;
        Q_EMIT drillTypeChanged(drillType_);
    } else {
        followDataDrillType();
    }
    reindex();
    publishSections();
}

ColorsTabBloc::~ColorsTabBloc()
{
    close();
}

void ColorsTabBloc::watchAll()
{
    // Existing connections make a second call do nothing, otherwise each change would rebuild the
    // list twice. A closed bloc cannot be started again.
    if (closed_ || !connections_.isEmpty())
        return;
    connections_ << connect(&services_.customColors,
        &CustomColorsRepository::customColorsChanged,
        this,
        &ColorsTabBloc::onDataChanged);
    connections_ << connect(&services_.stock,
        &DrillsStockRepository::stockChanged,
        this,
        &ColorsTabBloc::onDataChanged);
    connections_ << connect(&services_.projects,
        &ProjectsRepository::projectsChanged,
        this,
        &ColorsTabBloc::onDataChanged);
    connections_ << connect(&services_.projects,
        &ProjectsRepository::wishlistChanged,
        this,
        &ColorsTabBloc::onDataChanged);
}

void ColorsTabBloc::close()
{
    // May run more than once: the account's close callback calls it and so does the destructor.
    closed_ = true;
    for (const QMetaObject::Connection &connection : std::as_const(connections_))
        disconnect(connection);
    connections_.clear();
}

void ColorsTabBloc::setShown(bool shown)
{
    shown_ = shown;
    // The mark is cleared in reindex, so showing the view again without a change in between costs
    // nothing.
    if (shown_ && outOfDate_ && !closed_) {
        reindex();
        publishSections();
    }
}

void ColorsTabBloc::onDataChanged()
{
    if (closed_)
        return;
    // Runs before the check for a hidden view, so drillTypeChanged is sent even while nobody sees
    // the sections, and before reindex, which counts kits for the type chosen here.
    if (!userPicked_)
        followDataDrillType();
    // Indexing every colour with its kits takes tens of milliseconds with a large collection:
    // not while nobody sees it (the program's start among others).
    if (!shown_) {
        outOfDate_ = true;
        return;
    }
    reindex();
    publishSections();
}

void ColorsTabBloc::followDataDrillType()
{
    // The drill type's value is the index into both arrays, so the values must stay within 0 to 5;
    // at() throws for a larger one. Raise this number together with the enum.
    constexpr std::size_t types = 6;
    std::array<int, types> stocked {};
    std::array<int, types> kits {};
    for (const CombinedStockRecord &record : services_.stock.stockRecords()) {
        for (const DrillType type : enumValues<DrillType>()) {
            // Counts colours that have bags, not the bags: one colour with 10 bags weighs less
            // than two colours with half a bag each.
            if (record.bagsLeftFor(type) > 0)
                ++stocked.at(static_cast<std::size_t>(type));
        }
    }
    // Only the collection: wishlist items say nothing about the drills at home.
    for (const Project &kit : services_.projects.currentProjects())
        ++kits.at(static_cast<std::size_t>(kit->drillType));

    // Stock decides first and kits only break a tie. With 3 stocked colours each for Round and
    // Square, and 1 Round kit against 4 Square ones, Square wins. Where both counts are equal the
    // earlier best stays, so with no data at all the result is Round.
    DrillType best = DrillType::Round;
    for (const DrillType type : enumValues<DrillType>()) {
        const auto candidate = static_cast<std::size_t>(type);
        const auto current = static_cast<std::size_t>(best);
        if (stocked.at(candidate) > stocked.at(current)
            || (stocked.at(candidate) == stocked.at(current)
                && kits.at(candidate) > kits.at(current)))
            best = type;
    }
    if (best != drillType_) {
        drillType_ = best;
        Q_EMIT drillTypeChanged(drillType_);
    }
}

void ColorsTabBloc::reindex()
{
    outOfDate_ = false;
    struct Source {
        QString name;
        // Points into the list of the repository or the service and is used only within this call.
        const QList<ColorCodeItem> *colors;
    };
    QList<Source> sources { { QString::fromLatin1(kCustomColorsSectionName),
        &services_.customColors.customColors() } };
    for (const ColorsCatalogue &catalogue : services_.colors.colorCatalogues())
        sources.append({ catalogue.name, &catalogue.colors });

    QList<IndexedSection> index;
    index.reserve(sources.size());
    for (const Source &source : std::as_const(sources)) {
        IndexedSection section { source.name, {} };
        section.cells.reserve(source.colors->size());
        // Pairs of number key and position in section.cells. Sorting these small pairs avoids
        // moving whole cells about during the sort.
        QList<std::pair<qint64, qsizetype>> order;
        order.reserve(source.colors->size());
        for (const ColorCodeItem &listed : *source.colors) {
            // Look the colour up again: of an id two catalogues list, both sections show the
            // one item the whole program shows for it.
            std::optional<ColorCodeItem> item = isColorIdForCustomColor(listed.colorId)
                ? services_.customColors.colorById(listed.colorId)
                : services_.colors.colorById(listed.colorId);
            // A colour the lookup does not find is still listed, with the item as its source gives
            // it.
            IndexedCell indexed {
                ColorCellData { item.value_or(listed),
                    services_.stock.getStockRecordOrNull(listed.colorId),
                    static_cast<int>(
                        services_.projects.getProjectsForColor(listed.colorId, drillType_).size()),
                    drillType_ },
                {},
                {}
            };
            const ColorCodeItem &shown = indexed.cell.item;
            indexed.lowerCode = shown.colorCode.value_or(QString()).toLower();
            if (shown.colorName)
                indexed.lowerName = shown.colorName->toLower();
            // The size before the append is the position this cell is about to get. It must stay
            // above the move below, because shown refers into indexed.
            order.append(
                { colorCodeNumberKey(shown.colorCode.value_or(QString())), section.cells.size() });
            section.cells.append(std::move(indexed));
        }
        // Compares the keys alone, and the stable sort leaves equal keys in their source's order.
        // Codes "B5200", "310" and "White" have the keys 5200, 310 and 0, so they are listed as
        // White, 310, B5200.
        std::stable_sort(order.begin(), order.end(), [](const auto &left, const auto &right) {
            return left.first < right.first;
        });
        QList<IndexedCell> sorted;
        sorted.reserve(order.size());
        // Each position occurs once in order, so no cell is moved from twice.
        for (const auto &[key, position] : std::as_const(order))
            sorted.append(std::move(section.cells[position]));
        section.cells = std::move(sorted);
        index.append(std::move(section));
    }
    index_ = std::move(index);
}

bool ColorsTabBloc::keeps(const ColorCellData &cell) const
{
    switch (leftovers_) {
    case FilterLeftoversOptionEnum::ClearFilter:
        return true;
    case FilterLeftoversOptionEnum::InStockOnly:
        return cell.stock && cell.stock->bagsLeftFor(drillType_) > 0;
    case FilterLeftoversOptionEnum::OutOfStockOnly:
        // A colour without a stock record counts as out of stock, just like one with 0 bags.
        return !cell.stock || cell.stock->bagsLeftFor(drillType_) == 0;
    }
    return true;
}

void ColorsTabBloc::publishSections()
{
    if (closed_)
        return;
    const QString search = searchText_.toLower();
    QList<SectionWithColors> sections;
    sections.reserve(index_.size());
    for (const IndexedSection &indexed : std::as_const(index_)) {
        // A section nobody has toggled is open. The open state is only passed along, and the cells
        // are filled in either way.
        SectionWithColors section { indexed.name, openStates_.value(indexed.name, true), {} };
        bool anyKept = false;
        for (const IndexedCell &cell : indexed.cells) {
            if (!keeps(cell.cell))
                continue;
            // Set before the search is tested, which is what separates the two filters: a search
            // without a match leaves the section with no cells, while a source with no colours at
            // all, such as an empty custom list, gets no section.
            anyKept = true;
            if (!search.isEmpty() && !cell.lowerCode.contains(search)
                && !cell.lowerName.contains(search))
                continue;
            section.cells.append(cell.cell);
        }
        // A source the stock filter empties has no section; one the search empties stays.
        if (!anyKept)
            continue;
        sections.append(std::move(section));
    }
    sections_ = std::move(sections);
    Q_EMIT sectionsChanged(sections_);
}

void ColorsTabBloc::onSwitchedDrillType(DrillType type)
{
    if (closed_)
        return;
    // Picking the type already shown also counts as a choice: it is stored, and from then on the
    // data no longer moves the type.
    userPicked_ = true;
    services_.preferences.set(kColorsTabDrillType, toStoredName(type));
    const bool changed = type != drillType_;
    drillType_ = type;
    Q_EMIT drillTypeChanged(drillType_);
    // The kit counts in the cells belong to one drill type, so only a real change needs a new
    // index.
    if (changed)
        reindex();
    publishSections();
}

void ColorsTabBloc::onChangedLeftoversFilter(FilterLeftoversOptionEnum option)
{
    if (closed_)
        return;
    leftovers_ = option;
    Q_EMIT leftoversOptionChanged(leftovers_);
    publishSections();
}

void ColorsTabBloc::onFilterTextChanged(const QString &text)
{
    if (closed_)
        return;
    searchText_ = text;
    publishSections();
}

void ColorsTabBloc::onDiscloseStateToggle(const QString &sectionName)
{
    if (closed_)
        return;
    // A missing entry means open, so the first toggle stores false. The states live in memory
    // under the section's name.
    openStates_.insert(sectionName, !openStates_.value(sectionName, true));
    publishSections();
}

const AccountKey<ColorsTabBloc> colorsTabKey("colorsTab");

ColorsTabBloc &colorsTabBlocOf(
    AccountScope &scope, const ColorCodesService &colors, MosaSharedPreferences &preferences)
{
    // The bloc keeps references to the scope's repositories, the colour codes and the preferences,
    // so all of them must outlive it. Watching starts in the factory, so a bloc fetched again
    // later is not connected a second time.
    return scope.object<ColorsTabBloc>(
        colorsTabKey,
        [&scope, &colors, &preferences] {
            auto bloc = std::make_unique<ColorsTabBloc>(ColorsTabServices {
                scope.customColors(), scope.drillsStock(), scope.projects(), colors, preferences });
            bloc->watchAll();
            return bloc;
        },
        [](ColorsTabBloc &bloc) { bloc.close(); });
}

} // namespace mosalo
