/*
 * Gathers the custom colours and the catalogues into sections once, then publishes filtered copies
 * of them as the state while searches, ticks and collapses come in. Each change copies the current
 * state, alters one field and emits the copy, so listeners get whole states. Ticks live only in
 * that state until persistProjectColorsPresence compares them with the kit's records and hands the
 * repository a change to apply to the stored kit. The symbols of newly added colours are cleared
 * after that write has succeeded.
 */
#include "pages/projects/colors_picker/colors_picker_bloc.h"

#include "models/bags_required_record.h"
#include "models/project.h"
#include "repos/custom_colors_repository.h"
#include "repos/projects_repository.h"
#include "services/color_codes_service.h"
#include "services/kit_symbols.h"
#include "utils/color_text.h"
#include "utils/logger.h"

#include <QMetaObject>
#include <QSet>

#include <optional>
#include <stdexcept>

namespace mosalo {

namespace {

QString setText(const QStringList &values)
{
    return QLatin1Char('{') + values.join(QStringLiteral(", ")) + QLatin1Char('}');
}

QString sectionText(const ColorsPickerSectionData &section)
{
    QStringList colors;
    colors.reserve(section.colors.size());
    for (const ColorCodeItem &color : section.colors)
        colors << color.toString();
    // The two-argument arg() fills both places in one pass, so a section name that itself contains
    // "%2" is not taken for a placeholder.
    return QStringLiteral("ColorsPickerSectionData(name: %1, colors: [%2])")
        .arg(section.name, colors.join(QStringLiteral(", ")));
}

// Adds `value` at the end, or takes it out when the list holds it.
QStringList toggled(QStringList values, const QString &value)
{
    // removeAll returns how many entries it took out, so 0 means the value was absent. Toggling
    // "b" turns [a, b] into [a], and toggling it again gives [a, b]; a value ticked again
    // therefore moves to the end.
    if (values.removeAll(value) == 0)
        values.append(value);
    return values;
}

// The ids in their order, each once (a kit lists a colour once per drill type).
QStringList withoutRepeats(const QStringList &ids)
{
    QStringList unique;
    QSet<QString> seen;
    for (const QString &id : ids) {
        // The first occurrence keeps its place: [a, b, a] becomes [a, b]. Toggling adds only
        // absent ids, so the ticked list stays free of repeats from here on.
        if (!seen.contains(id)) {
            seen.insert(id);
            unique << id;
        }
    }
    return unique;
}

} // namespace

const QString ColorsPickerBloc::kCustomColorsSection = QStringLiteral("Custom Colors");

ProjectColorsPickerState ProjectColorsPickerState::initial(QStringList selectedColorIds)
{
    return { .sectionData = {},
        .selectedColorIds = std::move(selectedColorIds),
        .filterText = {},
        .hiddenSections = {} };
}

QString ProjectColorsPickerState::toString() const
{
    QStringList sections;
    sections.reserve(sectionData.size());
    for (const ColorsPickerSectionData &section : sectionData)
        sections << sectionText(section);
    return QStringLiteral("ProjectColorsPickerState(sectionData: [%1], selectedColorIds: %2, "
                          "filterText: %3, hiddenSections: %4)")
        .arg(sections.join(QStringLiteral(", ")),
            setText(selectedColorIds),
            filterText,
            setText(hiddenSections));
}

ColorsPickerBloc::ColorsPickerBloc(
    ColorsPickerServices services, QString kitId, QStringList selectedColorIds, QObject *parent)
    : StateHolder(ProjectColorsPickerState::initial(withoutRepeats(selectedColorIds)), parent)
    , services_(services)
    , kitId_(std::move(kitId))
{
    // The custom colours go in first and the catalogues follow in the service's order; filtering
    // keeps this order, so it is the order the picker shows.
    allSections_.append({ kCustomColorsSection, services_.customColors.customColors() });
    for (const ColorsCatalogue &catalogue : services_.colors.colorCatalogues())
        allSections_.append({ catalogue.name, catalogue.colors });

    // Queued, so it runs after the constructor has returned and the creator has had the chance to
    // connect. With `this` as context, the call is dropped if the object is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (sectionsPending_)
                onFilterTextChanged(QString());
        },
        Qt::QueuedConnection);
}

ColorsPickerBloc::~ColorsPickerBloc() = default;

void ColorsPickerBloc::onFilterTextChanged(const QString &text)
{
    // Cleared before emitting: a search made before the queued call runs must not be overwritten
    // by the unfiltered sections.
    sectionsPending_ = false;
    ProjectColorsPickerState next = state();
    next.sectionData = filteredSections(text);
    emitState(std::move(next));
}

void ColorsPickerBloc::onToggleColorPresence(const QString &colorId)
{
    ProjectColorsPickerState next = state();
    // The list is moved out of the copy and the toggled one put back, which leaves the state still
    // held by the base untouched until emitState.
    next.selectedColorIds = toggled(std::move(next.selectedColorIds), colorId);
    emitState(std::move(next));
}

void ColorsPickerBloc::onToggleSectionVisibility(const QString &sectionName)
{
    ProjectColorsPickerState next = state();
    next.hiddenSections = toggled(std::move(next.hiddenSections), sectionName);
    emitState(std::move(next));
}

bool ColorsPickerBloc::isColorSet(const QString &colorId) const
{
    return state().selectedColorIds.contains(colorId);
}

QList<ColorsPickerSectionData> ColorsPickerBloc::filteredSections(const QString &text) const
{
    // The sections go out as built, without asking the services, so a colour removed since then
    // still appears while there is no search.
    if (text.isEmpty())
        return allSections_;
    const QString lowerText = text.toLower();
    QList<ColorsPickerSectionData> sections;
    sections.reserve(allSections_.size());
    for (const ColorsPickerSectionData &section : allSections_) {
        // A section without a match is still appended, with an empty colour list, so the section
        // headers stay put during a search.
        ColorsPickerSectionData kept { section.name, {} };
        for (const ColorCodeItem &color : section.colors) {
            // The current name and code decide the match, but the item kept is the copy taken at
            // construction. A renamed custom colour is thus found by its new name.
            if (matches(color.colorId, lowerText))
                kept.colors.append(color);
        }
        sections.append(std::move(kept));
    }
    return sections;
}

bool ColorsPickerBloc::matches(const QString &colorId, const QString &lowerText) const
{
    // The colour as it is now: a custom colour may have been renamed, or removed by a sync.
    const std::optional<ColorCodeItem> color = isColorIdForCustomColor(colorId)
        ? services_.customColors.colorById(colorId)
        : services_.colors.colorById(colorId);
    // Neither service knows the id any more, so the colour drops out of the search results.
    if (!color)
        return false;
    if (color->colorName && color->colorName->toLower().contains(lowerText))
        return true;
    return color->colorCode && color->colorCode->toLower().contains(lowerText);
}

QCoro::Task<> ColorsPickerBloc::persistProjectColorsPresence()
{
    // Everything the write needs is taken now: later ticks do not change it, and the holder
    // may be gone by the time the write has finished.
    const QStringList selected = state().selectedColorIds;
    const QString kitId = kitId_;
    ProjectsRepository &projects = services_.projects;
    KitSymbolsStore *const symbols = services_.symbols;

    std::optional<Project> kit = projects.projectByDocumentId(kitId);
    if (!kit)
        throw std::runtime_error("Project with this id is missing!");

    // What the picks change from the kit as shown, made to the kit as the store holds it: a
    // colour added or removed meanwhile elsewhere stays so.
    QSet<QString> present;
    // A set, because several records may share a colour id under different drill types.
    for (const BagsRequiredRecord &record : (*kit)->bagsRequired)
        present.insert(record.colorId);
    const QSet<QString> selectedSet(selected.cbegin(), selected.cend());
    QStringList added;
    for (const QString &id : selected) {
        if (!present.contains(id))
            added << id;
    }
    // With records for A and B and ticks on B and C, `added` is [C] and `removed` is {A}. If the
    // stored kit has gained D by the time the change is applied, it ends with B, C and D.
    const QSet<QString> removed = present - selectedSet;

    // Captures its lists by value, because the repository may run it after this function's locals
    // or the picker are gone.
    auto change = [added, removed](const Project &stored) -> std::optional<Project> {
        Project next = stored;
        ProjectFields &fields = next.edit();
        QSet<QString> has;
        for (const BagsRequiredRecord &record : fields.bagsRequired)
            has.insert(record.colorId);
        // A colour the stored kit already has gets no second record. `has` needs no update inside
        // the loop, since `added` holds each id once.
        for (const QString &id : added) {
            if (!has.contains(id))
                fields.bagsRequired.append(BagsRequiredRecord { fields.drillType, id, 0.0 });
        }
        // Matching by colour id alone takes out the records of every drill type.
        fields.bagsRequired.removeIf(
            [&](const BagsRequiredRecord &record) { return removed.contains(record.colorId); });
        sortBagsRequired(fields.bagsRequired);
        fields.colourIssues.removeIf(
            [&](const ColourIssue &issue) { return removed.contains(issue.colorId); });
        return next;
    };
    auto storing = projects.changeProject(kitId, std::move(change));
    // A false result means the kit vanished between the lookup above and the write, hence the same
    // error.
    if (!co_await storing)
        throw std::runtime_error("Project with this id is missing!");

    if (!symbols)
        co_return;
    // The colours are already stored here, so a failure to clear symbols must not reach the caller
    // as a failed save.
    try {
        co_await symbols->remove(kitId, added);
    } catch (const std::exception &error) {
        logger().w(QStringLiteral("The symbols of kit ") + kitId
            + QStringLiteral(" were not cleared: ") + QString::fromUtf8(error.what()));
    }
}

} // namespace mosalo
