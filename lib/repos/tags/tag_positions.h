#pragma once

#include "models/tag.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <set>

namespace mosalo {

// One tag that a reorder moves, with the position it moves to.
struct TagPositionChange {
    QString id;
    double position = 0.0;

    bool operator==(const TagPositionChange &) const = default;
};

// The new positions after the user put the tags in `orderedIds` order (unknown and repeated ids
// ignored, tags not named following in their current order). Only tags that really move are
// listed, each placed between its neighbours, so that other devices see few changed rows; when
// two neighbours leave no room the whole list is numbered 1 to n again and only the tags whose
// position changes are listed. Empty when nothing moves.
[[nodiscard]] QList<TagPositionChange> tagPositionsAfterReorder(
    const QList<Tag> &tags, const QStringList &orderedIds);

// The indices of a longest run of tags whose positions strictly rise along the list; of several
// equally long runs the one that ends earliest, built from the earliest predecessors.
[[nodiscard]] std::set<qsizetype> longestRisingRun(const QList<Tag> &tags);

// Negative, zero or positive: by position, then by id code unit by code unit.
[[nodiscard]] int compareTagsByPosition(const Tag &a, const Tag &b);

// The tags sorted with compareTagsByPosition (equal tags keep their order).
[[nodiscard]] QList<Tag> sortedByPosition(QList<Tag> tags);

} // namespace mosalo
