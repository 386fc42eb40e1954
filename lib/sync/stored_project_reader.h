#pragma once

#include "models/project.h"
#include "platform/sync/sync_types.h"

#include <optional>
#include <vector>

namespace mosalo {

// The fast road from a stored `projects` row to its kit: reads the row's data (the JSON object
// of the columns, nested values as JSON texts, dates as ISO texts) straight into the kit's
// fields, with the row's id as its documentID. A kit it gives is exactly the kit projectFromRow
// gives for the view's row of the same stored row. Anything it does not take as the view and
// the kit reader would (a column of another JSON type than the one written, a nested text or
// element that does not read, a date that fails, a kit the kit reader rejects, invalid UTF-8,
// nesting deeper than kJsonNestingLimit, numbers the view's casts might read differently) gives
// none: the caller then reads that row through the view, whose reader decides and logs. It never
// throws and never logs.
[[nodiscard]] std::optional<Project> projectFromStoredRow(const StoredRow &row);

// The same for each row, in order, on `threadCount` threads (the calling one among them); 0
// chooses for the batch. While the records hold local date-times, whose making takes a
// process-wide lock, the choice is the calling thread alone: more threads only queue there.
[[nodiscard]] std::vector<std::optional<Project>> projectsFromStoredRows(
    const std::vector<StoredRow> &rows, int threadCount = 0);

} // namespace mosalo
