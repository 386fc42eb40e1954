/*
 * Replays an edit on another copy of a kit: each listed field that differs between two versions is
 * copied from the later one, and the rest keep the kit's own values.
 */
#include "models/project_field_changes.h"

#include "models/date_converters.h"

namespace mosalo {

namespace {

template <class T>
bool sameField(const T &a, const T &b)
{
    return a == b;
}

// For optional date-times overload resolution prefers this non-template to the template above, so
// dates compare by sameDateTime instead of ==.
bool sameField(const std::optional<QDateTime> &a, const std::optional<QDateTime> &b)
{
    return sameDateTime(a, b);
}

template <class... Members>
void takeChangedFields(ProjectFields &into,
    const ProjectFields &before,
    const ProjectFields &after,
    Members... members)
{
    ((sameField(before.*members, after.*members) ? void() : void(into.*members = after.*members)),
        ...);
}

} // namespace

Project withChangedFields(const Project &kit, const Project &before, const Project &after)
{
    if (before.sharesPayloadWith(after))
        return kit;
    Project merged = kit;
    // Detaches the payload, so the caller's kit stays unchanged.
    ProjectFields &f = merged.edit();
    using F = ProjectFields;
    // With cost 10 before, 12 after and 11 in the kit, the result is 12. A new ProjectFields
    // member must be listed here or its changes are lost.
    takeChangedFields(f,
        *before,
        *after,
        &F::imageUrl,
        &F::projectName,
        &F::isWishList,
        &F::dimensions,
        &F::obtainedFrom,
        &F::obtainedFromUrl,
        &F::artistName,
        &F::cost,
        &F::shippingCost,
        &F::taxCost,
        &F::numberOfColors,
        &F::numberOfDrills,
        &F::drillType,
        &F::fullOrPartialDrillType,
        &F::status,
        &F::dateOrdered,
        &F::dateReceived,
        &F::dateStarted,
        &F::dateFinished,
        &F::dateAbandoned,
        &F::priceSold,
        &F::notes,
        &F::rating);
    // Lists are replaced whole, not merged by element.
    takeChangedFields(f,
        *before,
        *after,
        &F::workLogRecords,
        &F::bagsRequired,
        &F::bagsLeft,
        &F::progressImages,
        &F::colourIssues,
        &F::leftovers,
        &F::tags,
        &F::currency);
    return merged;
}

} // namespace mosalo
