#pragma once

#include "models/project.h"

namespace mosalo {

// `kit` with every field in which `after` differs from `before` taken from `after`: the change
// from `before` to `after` made to `kit`, field by field. The id stays `kit`'s.
[[nodiscard]] Project withChangedFields(
    const Project &kit, const Project &before, const Project &after);

} // namespace mosalo
