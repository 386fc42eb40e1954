#pragma once

#include <QString>
#include <QStringList>

namespace mosalo {

// What changed from one version of a keyed list (kits by id, tags by id) to the next, so that a
// listener touches only those entries. `whole`: the list was replaced and any entry may have
// changed (a first list, a reload); the three lists are then empty. `reordered`: entries that
// stayed kept their keys and values but may stand in another order. A key is named in at most
// one of the lists, and only keys of the new list are named inserted or changed.
struct KeyedChanges {
    bool whole = false;
    bool reordered = false;
    QStringList inserted;
    QStringList changed;
    QStringList removed;

    [[nodiscard]] static KeyedChanges everything()
    {
        KeyedChanges changes;
        changes.whole = true;
        return changes;
    }
    [[nodiscard]] bool isEmpty() const
    {
        return !whole && !reordered && inserted.isEmpty() && changed.isEmpty() && removed.isEmpty();
    }
    bool operator==(const KeyedChanges &) const = default;
};

} // namespace mosalo
