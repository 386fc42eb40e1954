#pragma once

#include "models/project_enums.h"

#include <QList>
#include <QString>

#include <functional>

namespace mosalo {

class Project;

// Whether a named feature flag of the signed-in account is on. Empty when there is no flag
// service (a guest start, a test): every flag then counts as off.
using FeatureFlagCheck = std::function<bool(const QString &flag)>;

// The flag that offers the abandoned status to every kit. Renaming it switches the status off.
inline const QString kAbandonedStatusFlag = QStringLiteral("mosalo-abandoned-status");

// The statuses a status picker offers, in declaration order: abandoned only when the kit is
// abandoned now or the flag is on.
[[nodiscard]] QList<ProjectStatusTypes> pickableStatuses(
    const FeatureFlagCheck &flags, bool isOrWasAbandoned);
[[nodiscard]] bool abandonedStatusOffered(const FeatureFlagCheck &flags);
// Whether the filters offer the abandoned status: the flag is on or some kit is abandoned.
[[nodiscard]] bool abandonedFilterShown(const FeatureFlagCheck &flags, const QList<Project> &kits);

} // namespace mosalo
