/*
 * Works out which tags get a new position after a reorder. The wanted order is built first; a
 * longest run whose positions already rise stays put, and the remaining tags are placed before,
 * between or after the kept ones. When a gap is too narrow for that, the list is numbered afresh.
 * The results depend on the arguments alone, and writing them is left to the caller.
 */
#include "repos/tags/tag_positions.h"

#include <QSet>

#include <algorithm>
#include <optional>

namespace mosalo {

namespace {

// Below this gap between two neighbours a tag placed between them would soon be
// indistinguishable from them, so the list is numbered again instead.
constexpr double kSmallestStep = 0.000001;

QList<Tag> wantedOrder(const QList<Tag> &tags, const QStringList &orderedIds)
{
    // Named tags come first and the rest follow by position: ids C, A over tags A, B, C give C, A,
    // B.
    QList<Tag> wanted;
    QSet<QString> taken;
    for (const QString &id : orderedIds) {
        if (taken.contains(id))
            continue;
        const auto found = std::find_if(
            tags.cbegin(), tags.cend(), [&](const Tag &tag) { return tag.id == id; });
        if (found == tags.cend())
            continue;
        taken.insert(id);
        wanted.append(*found);
    }
    QList<Tag> rest;
    for (const Tag &tag : tags) {
        if (!taken.contains(tag.id))
            rest.append(tag);
    }
    wanted.append(sortedByPosition(std::move(rest)));
    return wanted;
}

QList<TagPositionChange> numberedAgain(const QList<Tag> &wanted)
{
    QList<TagPositionChange> changes;
    for (qsizetype i = 0; i < wanted.size(); ++i) {
        const double position = double(i + 1);
        if (wanted[i].position != position)
            changes.append({ wanted[i].id, position });
    }
    return changes;
}

} // namespace

int compareTagsByPosition(const Tag &a, const Tag &b)
{
    if (a.position < b.position)
        return -1;
    if (a.position > b.position)
        return 1;
    return a.id.compare(b.id, Qt::CaseSensitive);
}

QList<Tag> sortedByPosition(QList<Tag> tags)
{
    std::stable_sort(tags.begin(), tags.end(), [](const Tag &a, const Tag &b) {
        return compareTagsByPosition(a, b) < 0;
    });
    return tags;
}

std::set<qsizetype> longestRisingRun(const QList<Tag> &tags)
{
    const qsizetype count = tags.size();
    if (count == 0)
        return {};
    // length[i] is the longest rising run ending at i, and predecessor[i] the index before it in
    // that run, with -1 ending the walk back. Positions 1, 3, 2 give lengths 1, 2, 2, and the
    // first of equals wins, so the run is indices 0 and 1.
    QList<qsizetype> length(count, 1);
    QList<qsizetype> predecessor(count, -1);
    qsizetype end = 0;
    for (qsizetype i = 0; i < count; ++i) {
        for (qsizetype j = 0; j < i; ++j) {
            // A position that is not a number is never below another, so it starts its own run.
            if (tags[j].position < tags[i].position && length[j] + 1 > length[i]) {
                length[i] = length[j] + 1;
                predecessor[i] = j;
            }
        }
        if (length[i] > length[end])
            end = i;
    }
    std::set<qsizetype> run;
    for (qsizetype i = end; i >= 0; i = predecessor[i])
        run.insert(i);
    return run;
}

QList<TagPositionChange> tagPositionsAfterReorder(
    const QList<Tag> &tags, const QStringList &orderedIds)
{
    const QList<Tag> wanted = wantedOrder(tags, orderedIds);
    if (wanted.isEmpty())
        return {};
    // Tags that share a position cannot both be kept: 1, 1, 2 keeps the first and last, and the
    // middle one moves to 1.5.
    const std::set<qsizetype> kept = longestRisingRun(wanted);
    const qsizetype count = wanted.size();

    QList<TagPositionChange> changes;
    std::optional<double> previous;
    qsizetype index = 0;
    while (index < count) {
        if (kept.contains(index)) {
            previous = wanted[index].position;
            ++index;
            continue;
        }
        // The run of moved tags [start, next) goes between `previous` and the kept tag at next.
        const qsizetype start = index;
        qsizetype next = start;
        while (next < count && !kept.contains(next))
            ++next;
        const qsizetype gaps = next - start;
        for (qsizetype l = 0; l < gaps; ++l) {
            double position = 0.0;
            if (!previous) {
                // The kept run is never empty here, so a kept tag stands at next. Two moved tags
                // ahead of position 1 get -1 and 0.
                position = wanted[next].position - double(gaps - l);
            } else if (next == count) {
                position = *previous + double(l + 1);
            } else {
                // Two moved tags between 1 and 2 give a step of 1/3, hence about 1.33 and 1.67.
                // Numbering again discards the changes gathered so far, since it covers the whole
                // list.
                const double step = (wanted[next].position - *previous) / double(gaps + 1);
                if (step < kSmallestStep)
                    return numberedAgain(wanted);
                position = *previous + step * double(l + 1);
            }
            changes.append({ wanted[start + l].id, position });
        }
        index = next;
    }
    return changes;
}

} // namespace mosalo
