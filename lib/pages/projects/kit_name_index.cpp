/*
 * Keeps a name-sorted index of a kit list, with lower-cased texts and sort keys cached per kit,
 * and answers text searches on its entries. Following a new list reuses the entries of kits whose
 * payload is unchanged and builds the others afresh. The date and duration keys are computed only
 * when first asked for. Following replaces the entries, so references into them must not be kept
 * across it.
 */
#include "pages/projects/kit_name_index.h"

#include "pages/projects/project_sort_type.h"

#include <QHash>

#include <algorithm>

namespace mosalo {

namespace {

std::optional<qint64> instantOf(const std::optional<QDateTime> &date)
{
    // No date and an invalid date both give none, which keeps them apart from the epoch itself,
    // whose value is 0.
    if (!date || !date->isValid())
        return std::nullopt;
    return date->toMSecsSinceEpoch();
}

bool sameList(const QList<Project> &a, const QList<Project> &b)
{
    // Compares buffers, not kits, so the cost is constant; an equal list in another buffer counts
    // as different. The copies kept in the index hold their buffers alive, so an address cannot be
    // reused by a newer list.
    return a.size() == b.size() && a.constData() == b.constData();
}

} // namespace

const KitNameIndex::Entry::Keys &KitNameIndex::Entry::keys() const
{
    if (!keys_) {
        keys_ = Keys { instantOf(kit->dateOrdered),
            instantOf(kit->dateStarted),
            instantOf(kit->dateFinished),
            kit.totalDurationSpentOnProject() };
    }
    return *keys_;
}

const std::optional<qint64> &KitNameIndex::Entry::orderedAt() const
{
    return keys().ordered;
}

const std::optional<qint64> &KitNameIndex::Entry::startedAt() const
{
    return keys().started;
}

const std::optional<qint64> &KitNameIndex::Entry::finishedAt() const
{
    return keys().finished;
}

std::chrono::seconds KitNameIndex::Entry::timeSpent() const
{
    return keys().spent;
}

bool KitNameIndex::holds(const QList<Project> &kits) const
{
    // Without following_, an empty list could match the empty initial source_ before anything was
    // followed.
    return following_ && (sameList(kits, source_) || sameList(kits, ordered_));
}

void KitNameIndex::follow(const QList<Project> &kits)
{
    if (holds(kits))
        return;
    QHash<QString, qsizetype> previous;
    previous.reserve(static_cast<qsizetype>(entries_.size()));
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (const auto &id = entries_[i].kit->documentID)
            previous.insert(*id, static_cast<qsizetype>(i));
    }

    std::vector<Entry> next;
    next.reserve(static_cast<std::size_t>(kits.size()));
    for (const Project &kit : kits) {
        if (kit->documentID) {
            const auto found = previous.constFind(*kit->documentID);
            if (found != previous.cend()) {
                Entry &old = entries_[static_cast<std::size_t>(*found)];
                if (old.kit.sharesPayloadWith(kit)) {
                    // Moving carries over the lower-cased texts and any keys already computed.
                    next.push_back(std::move(old));
                    continue;
                }
            }
        }
        Entry entry;
        entry.kit = kit;
        entry.lowerName = ProjectSortTypeExtension::lowerCasedName(kit);
        if (kit->artistName)
            entry.lowerArtist = kit->artistName->toLower();
        next.push_back(std::move(entry));
    }
    // Stable, so that kits of the same name keep the order of the published list.
    std::stable_sort(next.begin(), next.end(), [](const Entry &a, const Entry &b) {
        // Compares UTF-16 code units, not by locale: "zebra" comes before "élan".
        return a.lowerName < b.lowerName;
    });

    entries_ = std::move(next);
    source_ = kits;
    ordered_.clear();
    ordered_.reserve(static_cast<qsizetype>(entries_.size()));
    for (const Entry &entry : entries_)
        ordered_.append(entry.kit);
    following_ = true;
}

// lowerText must already be lower-cased, since the comparisons are case-sensitive. One hit in
// name, artist or tags is enough.
bool KitTextSearch::matches(const KitNameIndex::Entry &entry) const
{
    // A kit without a name has the empty lower-cased name, which no search text is part of.
    if (entry.lowerName.contains(lowerText))
        return true;
    if (searchArtist && entry.lowerArtist && entry.lowerArtist->contains(lowerText))
        return true;
    if (tagIds.isEmpty())
        return false;
    for (const QString &id : entry.kit->tags) {
        if (tagIds.contains(id))
            return true;
    }
    return false;
}

} // namespace mosalo
