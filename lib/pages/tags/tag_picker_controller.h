#pragma once

#include "models/tag.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <random>

namespace mosalo {

// How many of the edited kits carry a tag. Declared in this order on purpose: rows sort by it.
enum class TagPickState { onAll, onSome, onNone };

// The working state of a tags editor: a copy of the account's tags, the ids chosen for the
// kit (in the order they were chosen), the typed query and the colour offered for a new tag.
// Every change here stays in this copy; the editor hands the results to its callbacks, and the
// next published list replaces the copy through setTags(). It writes nothing itself.
class TagPickerController final : public QObject {
    Q_OBJECT
public:
    explicit TagPickerController(QObject *parent = nullptr);

    // Takes a copy of `allTags` and, as the chosen ids, the ids of `chosenTags` that name one
    // of them, in the order of `chosenTags`. The kit count becomes 1 and the per-tag counts
    // empty; the query and the colour choice stay. Always notifies.
    void setTags(const QList<Tag> &allTags, const QList<Tag> &chosenTags);

    [[nodiscard]] const QString &query() const { return query_; }
    // A different text is stored and notified; the same text changes nothing.
    void setQuery(const QString &query);
    // The tags, in order, whose lower-cased label holds the query trimmed, with its white space
    // runs made single spaces and lower-cased; every tag while that is empty.
    [[nodiscard]] QList<Tag> matchingTags() const;
    [[nodiscard]] bool isFiltering() const;
    // The order can be changed only on the whole list, never on a filtered one.
    [[nodiscard]] bool canReorder() const { return !isFiltering(); }

    [[nodiscard]] const QList<Tag> &availableTags() const { return tags_; }
    // The chosen tags in the order of choosing; ids without a tag are skipped.
    [[nodiscard]] QList<Tag> selectedTags() const;
    [[nodiscard]] const QStringList &chosenIds() const { return chosenIds_; }
    [[nodiscard]] std::optional<Tag> tagById(const QString &id) const;
    [[nodiscard]] int kitCount() const { return kitCount_; }
    // 1 when the tag is chosen, else its per-tag count (a tag on some of several kits) or 0.
    [[nodiscard]] int kitsWith(const Tag &tag) const;
    // onAll when chosen, onSome when a per-tag count is held for it, else onNone.
    [[nodiscard]] TagPickState stateOf(const Tag &tag) const;

    // Takes the tag off when it is chosen, puts it on at the end otherwise; a tag not in the
    // list changes nothing. Gives the chosen tags in both cases.
    QList<Tag> toggle(const Tag &tag);
    // A tag the repository has just made (or found under that label): joins the list unless its
    // id is there, the query empties, the colour choice is forgotten, and it is chosen. Gives the
    // chosen tags.
    QList<Tag> addCreated(const Tag &tag);
    // Takes the tag out of the list and the choice. Gives the chosen tags when it was chosen.
    std::optional<QList<Tag>> remove(const QString &id);
    // Moves the tag at `from` to the final index `to`; gives the whole new list, or nothing when
    // the indexes are equal or outside the list.
    std::optional<QList<Tag>> move(int from, int to);
    // Changes a tag by the repository's rules: a label that does not normalise or that another
    // tag has (any case) keeps the old one; a note is trimmed, empty means none and over 500
    // UTF-16 units keeps the old one. Gives the changed tag, or nothing for an unknown id or
    // when nothing differs.
    std::optional<Tag> change(const QString &id,
        const std::optional<QString> &label,
        const std::optional<QString> &note = std::nullopt,
        const std::optional<TagColor> &color = std::nullopt);

    // Whether a tag other than `id` already has the label `text` normalises to (case ignored).
    [[nodiscard]] bool isLabelTaken(const QString &id, const QString &text) const;
    // The query as a new tag's label: none when it does not normalise or any tag has it.
    [[nodiscard]] std::optional<QString> labelToCreate() const;
    // The colour the user chose for the next tag, else one of the least-used colours; the same
    // least-used colour is offered again for as long as it stays among the least used.
    [[nodiscard]] TagColor colorToCreate() const;
    // Stores a choice only when it differs from what colorToCreate() offers now.
    void setColorToCreate(TagColor color);

Q_SIGNALS:
    void changed();

private:
    [[nodiscard]] QString needle() const;
    [[nodiscard]] TagColor leastUsedColorNow() const;

    QList<Tag> tags_;
    QStringList chosenIds_;
    QHash<QString, int> kitCounts_;
    int kitCount_ = 1;
    QString query_;
    std::optional<TagColor> chosenColor_;
    // Drawn lazily by the getter, so both are mutable: the offer must stay stable across reads.
    mutable std::optional<TagColor> lastLeastUsed_;
    mutable std::mt19937 random_ { std::random_device {}() };
};

} // namespace mosalo
