#pragma once

#include "models/tag.h"

#include <QCoro/QCoroTask>

class QWidget;

namespace mosalo {

// Asks whether a tag on `kitCount` kits (-1: not known) may be deleted, over the caller's
// navigator: true only for "Delete". The tags popover and the tags sheet ask the same question.
[[nodiscard]] QCoro::Task<bool> confirmTagDelete(QWidget *caller, Tag tag, int kitCount);

} // namespace mosalo
