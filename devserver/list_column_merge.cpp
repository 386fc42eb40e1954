#include "list_column_merge.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace mosalo::devserver {

namespace {

// The list columns of the synchronised tables and the keys that identify one of their entries;
// no keys: the entry is its own identity (a tag id). Stored names: changing one breaks the merge
// of what existing devices send.
struct ListColumn {
    std::string_view table;
    std::string_view column;
    std::string_view key;
    std::string_view secondKey;
};

constexpr std::array<ListColumn, 5> kListColumns { {
    { "projects", "progressImages", "imageUrl", {} },
    { "projects", "workLogRecords", "recordId", {} },
    { "projects", "bagsRequired", "colorId", "drillType" },
    { "projects", "colourIssues", "colorId", "flaggedAt" },
    { "projects", "tags", {}, {} },
} };

const ListColumn *listColumn(std::string_view table, std::string_view column)
{
    const auto found = std::find_if(kListColumns.begin(),
        kListColumns.end(),
        [&](const ListColumn &list) { return list.table == table && list.column == column; });
    return found == kListColumns.end() ? nullptr : &*found;
}

// The entries of a stored list: NULL and an empty text are no entries; absent for anything
// that is not the text of a JSON list.
std::optional<Json> entriesOf(const Json &value)
{
    if (value.is_null())
        return Json::array();
    if (!value.is_string())
        return std::nullopt;
    const std::string &text = value.get_ref<const std::string &>();
    if (text.empty())
        return Json::array();
    Json parsed = parseJsonOrDiscarded(text);
    if (!parsed.is_array())
        return std::nullopt;
    return parsed;
}

bool isEmptyList(const Json &value)
{
    const std::optional<Json> entries = entriesOf(value);
    return entries && entries->empty();
}

std::string identityOf(const ListColumn &list, const Json &entry)
{
    if (list.key.empty() || !entry.is_object())
        return entry.dump();
    Json key = Json::array();
    for (std::string_view name : { list.key, list.secondKey }) {
        if (name.empty())
            continue;
        const auto found = entry.find(std::string(name));
        if (found == entry.end())
            return entry.dump();
        key.push_back(*found);
    }
    return key.dump();
}

// The entries of a list by identity; the first of repeated identities counts.
std::unordered_map<std::string, const Json *> byIdentity(
    const ListColumn &list, const Json &entries)
{
    std::unordered_map<std::string, const Json *> map;
    for (const Json &entry : entries)
        map.emplace(identityOf(list, entry), &entry);
    return map;
}

struct Entry {
    std::string identity;
    Json value;
};

Json mergedEntries(
    const ListColumn &list, const Json &current, const Json &previous, const Json &next)
{
    const auto before = byIdentity(list, previous);
    const auto after = byIdentity(list, next);

    std::vector<Entry> merged;
    std::unordered_set<std::string> held;
    for (const Json &entry : current) {
        std::string identity = identityOf(list, entry);
        const bool wasThere = before.contains(identity);
        const auto changed = after.find(identity);
        if (held.contains(identity))
            continue;
        if (changed == after.end()) {
            if (wasThere)
                continue; // removed here
            held.insert(identity);
            merged.push_back({ std::move(identity), entry });
            continue;
        }
        // Changed here, or added on both: this device's value.
        const bool changedHere = !wasThere || *before.at(identity) != *changed->second;
        held.insert(identity);
        merged.push_back({ std::move(identity), changedHere ? *changed->second : entry });
    }

    // Entries added here, each after the nearest entry before it in `next` that the list holds.
    std::optional<std::string> predecessor;
    for (const Json &entry : next) {
        std::string identity = identityOf(list, entry);
        if (!before.contains(identity) && !held.contains(identity)) {
            auto at = merged.begin();
            if (predecessor) {
                at = std::find_if(merged.begin(), merged.end(), [&](const Entry &each) {
                    return each.identity == *predecessor;
                });
                at = at == merged.end() ? merged.begin() : at + 1;
            }
            held.insert(identity);
            merged.insert(at, { identity, entry });
        }
        if (held.contains(identity))
            predecessor = std::move(identity);
    }

    Json entries = Json::array();
    for (Entry &entry : merged)
        entries.push_back(std::move(entry.value));
    return entries;
}

} // namespace

Json mergedColumn(std::string_view table,
    std::string_view column,
    const Json &current,
    const Json &previous,
    const Json &next)
{
    const ListColumn *list = listColumn(table, column);
    if (!list || current == previous)
        return next;
    const std::optional<Json> currentEntries = entriesOf(current);
    const std::optional<Json> previousEntries = entriesOf(previous);
    const std::optional<Json> nextEntries = entriesOf(next);
    if (!currentEntries || !previousEntries || !nextEntries)
        return next;
    const Json entries = mergedEntries(*list, *currentEntries, *previousEntries, *nextEntries);
    if (!entries.empty())
        return entries.dump(-1, ' ', false, Json::error_handler_t::replace);
    // No entries: in the form this device writes for none, or the one the service holds.
    if (isEmptyList(next))
        return next;
    return isEmptyList(current) ? current : Json("[]");
}

} // namespace mosalo::devserver
