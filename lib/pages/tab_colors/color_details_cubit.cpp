/*
 * Holds one colour's shown bag count for one drill type, together with the kits that need the
 * colour. Edits travel as text: each handler copies the current state, changes the copy and hands
 * it to emitState, while record_ keeps the last stock record for comparison. The stock is written
 * only on a switch of drill type or in persistAllChangesIfNeeded, and both do nothing once the
 * holder is closed, so an owner has to save before close(). Changes in the repositories come back
 * through the connections watchAll makes.
 */
#include "pages/tab_colors/color_details_cubit.h"

#include "repos/custom_colors_repository.h"
#include "repos/drills_stock_repository.h"
#include "repos/projects_repository.h"
#include "utils/number_format.h"
#include "utils/text_parsers.h"

#include <algorithm>

namespace mosalo {

namespace {

constexpr double kStep = 0.5;

QString projectsText(const QList<Project> &kits)
{
    QStringList parts;
    parts.reserve(kits.size());
    for (const Project &kit : kits)
        parts << kit.toString();
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

} // namespace

ColorDetailsState ColorDetailsState::initial(DrillType drillType, ColorCodeItem color)
{
    // The count text stays empty and the kits unset here, since both need the repositories; the
    // cubit's constructor fills them in before it starts watching.
    return ColorDetailsState { drillType, QString(), {}, std::move(color) };
}

QString ColorDetailsState::toString() const
{
    return QStringLiteral("ColorDetailsState(drillTypeValue: ") + toTextForm(drillTypeValue)
        + QStringLiteral(", textBagsInStock: ") + textBagsInStock + QStringLiteral(", projects: ")
        + projectsText(projects) + QStringLiteral(", colorCodeItem: ") + colorCodeItem.toString()
        + QLatin1Char(')');
}

ColorDetailsCubit::ColorDetailsCubit(
    ColorCodeItem color, ColorDetailsServices services, DrillType drillType, QObject *parent)
    : StateHolder<ColorDetailsState>(
        ColorDetailsState::initial(drillType, std::move(color)), parent)
    , services_(services)
{
    // The id is taken from the state because the color parameter has already been moved into it.
    // record_ must be set before storedCount is asked below.
    record_ = services_.stock.getStockRecordOrNull(state().colorCodeItem.colorId);
    ColorDetailsState next = state();
    next.textBagsInStock = formattedNumOfDrills(storedCount(drillType));
    next.projects = kitsFor(drillType);
    emitState(std::move(next));
    watchAll();
}

ColorDetailsCubit::~ColorDetailsCubit() = default;

void ColorDetailsCubit::watchAll()
{
    // The wishlist is left out: its changes reach the list with the collection's next change.
    connectTo(&services_.projects, &ProjectsRepository::projectsChanged, [this] {
        ColorDetailsState next = state();
        next.projects = kitsFor(next.drillTypeValue);
        emitState(std::move(next));
    });
    connectTo(&services_.stock,
        &DrillsStockRepository::stockChanged,
        [this](const QList<CombinedStockRecord> &records) {
            const QString &colorId = state().colorCodeItem.colorId;
            const auto found = std::find_if(
                records.cbegin(), records.cend(), [&colorId](const CombinedStockRecord &record) {
                    return record.colorId == colorId;
                });
            // Without a record the shown text stays as it is. storedCount then has no value, so
            // the next persistAllChangesIfNeeded writes the shown number even if nobody changed
            // it.
            if (found == records.cend()) {
                record_.reset();
                return;
            }
            record_ = *found;
            // The stored number for the shown type replaces the text, including typed text that
            // was not saved yet.
            ColorDetailsState next = state();
            next.textBagsInStock
                = formattedDouble(record_->bagsLeftFor(next.drillTypeValue)).value_or(QString());
            emitState(std::move(next));
        });
    connectTo(&services_.customColors, &CustomColorsRepository::customColorsChanged, [this] {
        const std::optional<ColorCodeItem> color
            = services_.customColors.colorById(state().colorCodeItem.colorId);
        // A removed custom colour gives no item, and the page keeps the last one it knew.
        if (!color || *color == state().colorCodeItem)
            return;
        ColorDetailsState next = state();
        next.colorCodeItem = *color;
        emitState(std::move(next));
    });
}

QList<Project> ColorDetailsCubit::kitsFor(DrillType type) const
{
    return services_.projects.getProjectsForColor(state().colorCodeItem.colorId, type);
}

std::optional<double> ColorDetailsCubit::storedCount(DrillType type) const
{
    if (!record_)
        return std::nullopt;
    return record_->bagsLeftFor(type);
}

void ColorDetailsCubit::writeCount(DrillType type, double bags)
{
    services_.stock.updateStockRecordBagsLeft(type, state().colorCodeItem.colorId, bags);
}

void ColorDetailsCubit::onIncrementStock()
{
    ColorDetailsState next = state();
    // The step starts from the shown text, not from the stored count, so presses add up before
    // anything is saved: 1.5 becomes 2, then 2.5. Text that does not parse counts as 0 and becomes
    // 0.5.
    const double shown = doubleParser(next.textBagsInStock).value_or(0.0);
    next.textBagsInStock = formattedDouble(shown + kStep).value_or(QString());
    emitState(std::move(next));
}

void ColorDetailsCubit::onDecrementStock()
{
    ColorDetailsState next = state();
    const double shown = doubleParser(next.textBagsInStock).value_or(0.0);
    // The count stops at 0: from 0.3 a step would give -0.2, and 0 is shown instead.
    next.textBagsInStock = formattedDouble(std::max(shown - kStep, 0.0)).value_or(QString());
    emitState(std::move(next));
}

void ColorDetailsCubit::onStockTextEdited(const QString &text)
{
    ColorDetailsState next = state();
    next.textBagsInStock = text;
    emitState(std::move(next));
}

void ColorDetailsCubit::onSwitchDrillType(DrillType type)
{
    if (isClosed())
        return;
    const DrillType old = state().drillTypeValue;
    // Text that does not parse counts as 0 here, so an emptied field over a stored 3 writes 0.
    // With no record, a shown 0 equals the default and nothing is written.
    const double shown = doubleParser(state().textBagsInStock).value_or(0.0);
    if (shown != storedCount(old).value_or(0.0))
        writeCount(old, shown);
    // The copy is taken after the write, so a state published during the write is carried on and
    // not overwritten with older values.
    ColorDetailsState next = state();
    next.drillTypeValue = type;
    next.textBagsInStock = formattedNumOfDrills(storedCount(type));
    next.projects = kitsFor(type);
    emitState(std::move(next));
}

void ColorDetailsCubit::persistAllChangesIfNeeded()
{
    if (isClosed())
        return;
    // Unlike a switch of drill type, text that is no number writes nothing here, and the stored
    // count stays.
    const std::optional<double> shown = doubleParser(state().textBagsInStock);
    if (!shown)
        return;
    const std::optional<double> stored = storedCount(state().drillTypeValue);
    // A colour without a record gets one, also for 0 bags.
    if (!stored || *shown != *stored)
        writeCount(state().drillTypeValue, *shown);
}

QString ColorDetailsCubit::formattedNumOfDrills(std::optional<double> count)
{
    if (!count)
        return QStringLiteral("0");
    return formattedDouble(count).value_or(QStringLiteral("0"));
}

} // namespace mosalo
