#pragma once

#include "models/project_enums.h"

#include <QColor>

namespace mosalo {

// The colour that marks a kit status everywhere (dots, chips, charts), the same in both themes.
[[nodiscard]] QColor getStatusColor(ProjectStatusTypes status);

} // namespace mosalo
