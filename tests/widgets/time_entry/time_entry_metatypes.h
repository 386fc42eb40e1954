#pragma once

#include "support/metatypes.h"
#include "widgets/time_entry/time_entry_draft.h"

#include <QMetaType>

// The values the time entry tests' data tables hold, declared once for all of them (the
// durations in support/metatypes.h).
Q_DECLARE_METATYPE(mosalo::TimeEntryDraft)
