#pragma once

#include "blocs/state_holder.h"
#include "utils/keyed_changes.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QVariant>

#include <algorithm>
#include <functional>
#include <iterator>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace mosalo {

namespace detail {
// Marks the entries of a longest strictly increasing subsequence of `values`; O(n log n).
[[nodiscard]] std::vector<char> longestIncreasingRun(const std::vector<int> &values);
// Logs that a list handed to a model listed `count` keys more than once.
void logDuplicateListKeys(qsizetype count);
// Logs that a change set did not describe the list it came with, so every row was compared.
void logChangesDisagree(qsizetype shownRows, qsizetype listedRows, const KeyedChanges &changes);
} // namespace detail

// A list model over a state holder's list (kits, tags, colours) that turns each new list into
// the row changes a view can follow cheaply: removes, moves, inserts and dataChanged for rows
// whose item differs (operator==), never a reset, so a view keeps its scroll position,
// selection and current row. When more than kMaxSingleMoves rows are out of order (a new sort
// order), the reorder is one layoutChanged that carries the persistent indexes instead. Items are
// told apart by a key (an id); a key listed twice keeps its first item and the rest are dropped and
// logged, since two rows for one kit is a fault of the source.
//
// Applying a list costs O(n log n) for n rows plus O(n) for every contiguous run of removed or
// inserted rows and the distance of every move; only rows outside the longest run that kept
// its order are moved, and a reorder beyond that bound costs O(n log n) once. A list with nothing
// in common with the shown one becomes one remove and one insert.
template <class Item, class Key>
class KeyedListModel : public QAbstractListModel {
public:
    using KeyOf = std::function<Key(const Item &)>;
    // The value of a role for an item; an empty QVariant for a role the item does not have.
    using DataOf = std::function<QVariant(const Item &, int role)>;

    KeyedListModel(KeyOf keyOf, DataOf dataOf, QObject *parent = nullptr)
        : QAbstractListModel(parent)
        , keyOf_(std::move(keyOf))
        , dataOf_(std::move(dataOf))
    {
    }

    [[nodiscard]] int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(items_.size());
    }

    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override
    {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            return {};
        return dataOf_ ? dataOf_(items_[static_cast<std::size_t>(index.row())], role) : QVariant();
    }

    [[nodiscard]] const std::vector<Item> &items() const { return items_; }
    [[nodiscard]] const Item &itemAt(int row) const
    {
        return items_.at(static_cast<std::size_t>(row));
    }
    // The row showing `key`, or -1.
    [[nodiscard]] int rowOf(const Key &key) const { return rows_.value(key, -1); }

    // Shows `holder`'s list from now on: `select` picks it out of the holder's state, now and
    // after every stateChanged(). The model stops following when either object is destroyed.
    template <class Holder, class Select>
    void follow(const Holder *holder, Select select)
    {
        setItems(select(holder->state()));
        QObject::connect(holder, &StateHolderBase::stateChanged, this, [this, holder, select] {
            setItems(select(holder->state()));
        });
    }

    // Like follow(holder, select), for a holder whose state carries the changes of its list
    // (`selectChanges`) from the list of the state emitted before it: every later list is applied
    // through them. A state that differs only outside the list must carry an empty change set.
    template <class Holder, class Select, class SelectChanges>
    void follow(const Holder *holder, Select select, SelectChanges selectChanges)
    {
        setItems(select(holder->state()));
        QObject::connect(
            holder, &StateHolderBase::stateChanged, this, [this, holder, select, selectChanges] {
                const auto &state = holder->state();
                setItems(select(state), selectChanges(state));
            });
    }

    // Makes the model show `next` through row signals.
    void setItems(QList<Item> next)
    {
        Target target = targetOf(std::move(next));
        applyTarget(target, nullptr);
    }

    // Makes the model show `next`, which `changes` describes against the list shown now. When
    // nothing was inserted, removed or reordered only the named rows are read and replaced, in
    // O(changed), and `next` is only read, so a list shared with its source is not copied.
    // Otherwise the rows are diffed by key and only the named rows get dataChanged. The rows
    // not named keep the items they had, which the change set says are equal.
    void setItems(QList<Item> next, const KeyedChanges &changes)
    {
        static_assert(std::is_constructible_v<Key, const QString &>,
            "a change set names its entries by their keys as text");
        if (changes.whole) {
            setItems(std::move(next));
            return;
        }
        const auto shown = static_cast<qsizetype>(items_.size());
        if (!changes.reordered && changes.inserted.isEmpty() && changes.removed.isEmpty()) {
            if (!replaceNamedRows(next, changes.changed)) {
                detail::logChangesDisagree(shown, next.size(), changes);
                setItems(std::move(next));
            }
            return;
        }
        const bool countsAddUp
            = next.size() == shown + changes.inserted.size() - changes.removed.size();
        const qsizetype listed = next.size();
        Target target = targetOf(std::move(next));
        const bool agrees = countsAddUp && describes(target, changes);
        if (!agrees)
            detail::logChangesDisagree(shown, listed, changes);
        applyTarget(target, agrees ? &changes.changed : nullptr);
    }

private:
    // More rows out of order than this go in one layout change rather than one move each.
    static constexpr std::size_t kMaxSingleMoves = 32;

    struct Target {
        std::vector<Item> items;
        std::vector<Key> keys;
        QHash<Key, int> rowOfKey;
        std::vector<char> isNew; // by target row: not shown before
    };

    // `changed` names the rows whose item differs; without it every row is compared.
    void applyTarget(Target &target, const QStringList *changed)
    {
        removeRowsNotIn(target);
        moveRowsIntoOrder(target);
        insertNewRows(target);
        // Only lists keyed by text take change sets; the others always compare.
        if constexpr (std::is_constructible_v<Key, const QString &>) {
            if (changed)
                takeNamedRows(target, *changed);
            else
                updateChangedRows(target);
        } else {
            updateChangedRows(target);
        }
        rows_ = std::move(target.rowOfKey);
    }

    // Replaces the items of the rows named in `changed` with those of `next` when the rows
    // stay where they are. Checks what it can without reading the other rows: the row counts
    // match and each named key is shown, in the same row of `next`. Changes nothing and returns
    // false when a check fails.
    bool replaceNamedRows(const QList<Item> &next, const QStringList &changed)
    {
        if (next.size() != static_cast<qsizetype>(items_.size()))
            return false;
        std::vector<int> rows;
        rows.reserve(static_cast<std::size_t>(changed.size()));
        for (const QString &name : changed) {
            const Key key(name);
            const int row = rowOf(key);
            if (row < 0 || !(keyOf_(next.at(row)) == key))
                return false;
            rows.push_back(row);
        }
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        for (const int row : rows)
            items_[static_cast<std::size_t>(row)] = next.at(row);
        emitDataChanged(rows);
        return true;
    }

    // Whether `changes` names exactly the rows new in `target` as inserted, only rows shown
    // before and kept as changed, and only rows shown before and gone as removed; that the row
    // counts add up is checked before. Costs O(named) beyond counting the new rows.
    bool describes(const Target &target, const KeyedChanges &changes) const
    {
        const auto newRows = std::count(target.isNew.begin(), target.isNew.end(), char(1));
        if (newRows != changes.inserted.size())
            return false;
        const auto isNew = [&target](const QString &name) -> std::optional<bool> {
            const int row = target.rowOfKey.value(Key(name), -1);
            if (row < 0)
                return std::nullopt;
            return target.isNew[static_cast<std::size_t>(row)] != 0;
        };
        for (const QString &name : changes.inserted) {
            if (isNew(name) != std::optional(true))
                return false;
        }
        for (const QString &name : changes.changed) {
            if (isNew(name) != std::optional(false))
                return false;
        }
        for (const QString &name : changes.removed) {
            const Key key(name);
            if (!rows_.contains(key) || target.rowOfKey.contains(key))
                return false;
        }
        return true;
    }

    Target targetOf(QList<Item> next)
    {
        Target target;
        target.items.reserve(static_cast<std::size_t>(next.size()));
        target.keys.reserve(static_cast<std::size_t>(next.size()));
        target.rowOfKey.reserve(next.size());
        qsizetype duplicates = 0;
        for (Item &item : next) {
            Key key = keyOf_(item);
            if (target.rowOfKey.contains(key)) {
                ++duplicates;
                continue;
            }
            target.rowOfKey.insert(key, static_cast<int>(target.keys.size()));
            target.keys.push_back(std::move(key));
            target.items.push_back(std::move(item));
        }
        if (duplicates > 0)
            detail::logDuplicateListKeys(duplicates);
        target.isNew.assign(target.keys.size(), 1);
        for (const Key &key : keys_) {
            const auto found = target.rowOfKey.constFind(key);
            if (found != target.rowOfKey.cend())
                target.isNew[static_cast<std::size_t>(*found)] = 0;
        }
        return target;
    }

    // Bottom up, one signal per contiguous run, so the rows above a run keep their numbers.
    void removeRowsNotIn(const Target &target)
    {
        for (int last = static_cast<int>(keys_.size()) - 1; last >= 0; --last) {
            if (target.rowOfKey.contains(keys_[static_cast<std::size_t>(last)]))
                continue;
            int first = last;
            while (
                first > 0 && !target.rowOfKey.contains(keys_[static_cast<std::size_t>(first - 1)]))
                --first;
            beginRemoveRows(QModelIndex(), first, last);
            items_.erase(items_.begin() + first, items_.begin() + last + 1);
            keys_.erase(keys_.begin() + first, keys_.begin() + last + 1);
            endRemoveRows();
            last = first;
        }
    }

    // Every row left is also in the target. The rows of the longest run already in target order
    // stay; each other row moves to just after the row that precedes it in the target.
    void moveRowsIntoOrder(const Target &target)
    {
        const std::size_t count = keys_.size();
        std::vector<int> targetRows(count);
        for (std::size_t row = 0; row < count; ++row)
            targetRows[row] = target.rowOfKey.value(keys_[row]);
        const std::vector<char> staysInRow = detail::longestIncreasingRun(targetRows);
        std::vector<char> staysByTarget(target.keys.size(), 0);
        QHash<Key, int> rowOfKey;
        rowOfKey.reserve(static_cast<qsizetype>(count));
        for (std::size_t row = 0; row < count; ++row) {
            staysByTarget[static_cast<std::size_t>(targetRows[row])] = staysInRow[row];
            rowOfKey.insert(keys_[row], static_cast<int>(row));
        }

        const auto outOfOrder
            = static_cast<std::size_t>(std::count(staysInRow.begin(), staysInRow.end(), char(0)));
        if (outOfOrder > kMaxSingleMoves) {
            reorderInOneLayoutChange(targetRows);
            return;
        }

        int anchor = -1; // the row of the last old item placed, in target order
        for (std::size_t wanted = 0; wanted < target.keys.size(); ++wanted) {
            if (target.isNew[wanted])
                continue;
            const int from = rowOfKey.value(target.keys[wanted]);
            if (staysByTarget[wanted] || from == anchor + 1) {
                anchor = from;
                continue;
            }
            const int to = from < anchor ? anchor : anchor + 1;
            beginMoveRows(QModelIndex(), from, from, QModelIndex(), anchor + 1);
            moveOne(items_, from, to);
            moveOne(keys_, from, to);
            endMoveRows();
            for (int row = std::min(from, to); row <= std::max(from, to); ++row)
                rowOfKey[keys_[static_cast<std::size_t>(row)]] = row;
            anchor = to;
        }
    }

    // A new sort order moves nearly every row: one layout change, with the persistent indexes
    // (selection, current row) carried to their rows' new places, costs the view one relayout
    // instead of one per moved row.
    void reorderInOneLayoutChange(const std::vector<int> &targetRows)
    {
        const std::size_t count = keys_.size();
        std::vector<int> oldRowAt(count); // by new row
        for (std::size_t row = 0; row < count; ++row)
            oldRowAt[row] = static_cast<int>(row);
        std::sort(oldRowAt.begin(), oldRowAt.end(), [&targetRows](int a, int b) {
            return targetRows[static_cast<std::size_t>(a)]
                < targetRows[static_cast<std::size_t>(b)];
        });
        std::vector<int> newRowOf(count);
        for (std::size_t row = 0; row < count; ++row)
            newRowOf[static_cast<std::size_t>(oldRowAt[row])] = static_cast<int>(row);

        Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        std::vector<Item> items;
        std::vector<Key> keys;
        items.reserve(count);
        keys.reserve(count);
        for (const int old : oldRowAt) {
            items.push_back(std::move(items_[static_cast<std::size_t>(old)]));
            keys.push_back(std::move(keys_[static_cast<std::size_t>(old)]));
        }
        items_ = std::move(items);
        keys_ = std::move(keys);
        const QModelIndexList before = persistentIndexList();
        QModelIndexList after;
        after.reserve(before.size());
        for (const QModelIndex &old : before)
            after.append(index(newRowOf[static_cast<std::size_t>(old.row())], old.column()));
        changePersistentIndexList(before, after);
        Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }

    // The old rows are in target order now; each run of new items goes in with one signal.
    void insertNewRows(Target &target)
    {
        const std::size_t count = target.keys.size();
        for (std::size_t first = 0; first < count;) {
            if (!target.isNew[first]) {
                ++first;
                continue;
            }
            std::size_t end = first;
            while (end < count && target.isNew[end])
                ++end;
            beginInsertRows(QModelIndex(), static_cast<int>(first), static_cast<int>(end - 1));
            const auto offset = static_cast<std::ptrdiff_t>(first);
            const auto length = static_cast<std::ptrdiff_t>(end - first);
            items_.insert(items_.begin() + offset,
                std::make_move_iterator(target.items.begin() + offset),
                std::make_move_iterator(target.items.begin() + offset + length));
            keys_.insert(keys_.begin() + offset,
                target.keys.begin() + offset,
                target.keys.begin() + offset + length);
            endInsertRows();
            first = end;
        }
    }

    // One dataChanged per contiguous run of rows whose item differs.
    void updateChangedRows(Target &target)
    {
        const int count = static_cast<int>(items_.size());
        for (int first = 0; first < count;) {
            if (!changeRow(target, first)) {
                ++first;
                continue;
            }
            int last = first;
            while (last + 1 < count && changeRow(target, last + 1))
                ++last;
            Q_EMIT dataChanged(index(first), index(last));
            first = last + 1;
        }
    }

    // The rows are in target order and every name is a row kept from before (describes()).
    void takeNamedRows(Target &target, const QStringList &changed)
    {
        std::vector<int> rows;
        rows.reserve(static_cast<std::size_t>(changed.size()));
        for (const QString &name : changed)
            rows.push_back(target.rowOfKey.value(Key(name)));
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        for (const int row : rows) {
            const auto at = static_cast<std::size_t>(row);
            items_[at] = std::move(target.items[at]);
        }
        emitDataChanged(rows);
    }

    // One dataChanged per contiguous run of `rows` (ascending, distinct).
    void emitDataChanged(const std::vector<int> &rows)
    {
        for (std::size_t first = 0; first < rows.size();) {
            std::size_t last = first;
            while (last + 1 < rows.size() && rows[last + 1] == rows[last] + 1)
                ++last;
            Q_EMIT dataChanged(index(rows[first]), index(rows[last]));
            first = last + 1;
        }
    }

    // Takes the target's item into `row` when it differs from the one shown.
    bool changeRow(Target &target, int row)
    {
        const auto at = static_cast<std::size_t>(row);
        if (target.isNew[at] || items_[at] == target.items[at])
            return false;
        items_[at] = std::move(target.items[at]);
        return true;
    }

    template <class T>
    static void moveOne(std::vector<T> &values, int from, int to)
    {
        const auto begin = values.begin();
        if (from < to)
            std::rotate(begin + from, begin + from + 1, begin + to + 1);
        else
            std::rotate(begin + to, begin + from, begin + from + 1);
    }

    KeyOf keyOf_;
    DataOf dataOf_;
    std::vector<Item> items_;
    std::vector<Key> keys_; // keys_[row] is keyOf_(items_[row])
    QHash<Key, int> rows_;
};

} // namespace mosalo
