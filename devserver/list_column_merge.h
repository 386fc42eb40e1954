#pragma once

#include "utils/json.h"

#include <string_view>

namespace mosalo::devserver {

// How the service applies a change of a list column that two devices may change at once: a
// kit's photos, work sessions, colours, colour issues and tags, each held as the JSON text of a
// list. The change carries the column's value before it (`previous`) and after it (`next`);
// what the device did is taken from the two and applied to what the service holds now
// (`current`), entry by entry, so that another device's changes made meanwhile stay:
// - entries in `previous` and not in `next` are removed (nothing happens when they are gone);
// - entries in `next` and not in `previous` are added, each after the nearest entry before it
//   in `next` that the list holds, or first; an entry of the same identity is replaced instead;
// - an entry whose value changed replaces the entry of the same identity, if the list still
//   holds one (a removal elsewhere wins over a change here).
// An entry's identity is its key for the column (a photo's address, a session's record id, a
// colour's id and drill type, an issue's colour id and flagging time, a tag id); an entry
// without its key is identified by its whole value. When the service still holds `previous`
// nobody else changed the column and `next` is taken as it is; other columns, and values that
// are not lists, take `next` too.
[[nodiscard]] Json mergedColumn(std::string_view table,
    std::string_view column,
    const Json &current,
    const Json &previous,
    const Json &next);

} // namespace mosalo::devserver
