/*
 * Decides where the abandoned status may appear. Both the picker list and the filter rule ask
 * abandonedStatusOffered first or as one alternative, so the flag's name is read in one place.
 */
#include "services/status_options.h"

#include "models/project.h"

#include <algorithm>

namespace mosalo {

bool abandonedStatusOffered(const FeatureFlagCheck &flags)
{
    // Calling an empty std::function throws std::bad_function_call, so emptiness is tested first.
    return flags && flags(kAbandonedStatusFlag);
}

QList<ProjectStatusTypes> pickableStatuses(const FeatureFlagCheck &flags, bool isOrWasAbandoned)
{
    const bool withAbandoned = isOrWasAbandoned || abandonedStatusOffered(flags);
    QList<ProjectStatusTypes> statuses;
    for (ProjectStatusTypes status : enumValues<ProjectStatusTypes>()) {
        if (status != ProjectStatusTypes::abandoned || withAbandoned)
            statuses << status;
    }
    return statuses;
}

bool abandonedFilterShown(const FeatureFlagCheck &flags, const QList<Project> &kits)
{
    return abandonedStatusOffered(flags)
        || std::any_of(kits.begin(), kits.end(), [](const Project &kit) {
               return kit->status == ProjectStatusTypes::abandoned;
           });
}

} // namespace mosalo
