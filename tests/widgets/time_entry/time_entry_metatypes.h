#pragma once

#include "widgets/time_entry/time_entry_draft.h"

#include <QMetaType>

#include <chrono>

// The values the time entry tests' data tables hold, declared once for all of them.
Q_DECLARE_METATYPE(mosalo::TimeEntryDraft)
Q_DECLARE_METATYPE(std::chrono::milliseconds)
