#pragma once

#include "models/project.h"

#include <QList>
#include <QSet>
#include <QString>

#include <chrono>
#include <optional>
#include <vector>

namespace mosalo {

// The kits of one published list in name order (lower-cased, code unit by code unit; a kit
// without a name sorts as the empty name), each with the lower-cased texts the searches read,
// so that a search keystroke or a re-sort costs a scan of the list and not a text conversion per
// kit. Following the next list reuses the entry of every kit whose payload did not change.
class KitNameIndex final {
public:
    struct Entry {
        Project kit;
        QString lowerName;
        std::optional<QString> lowerArtist;

        // The sort keys that cost a conversion (a local date to an instant, a work log summed),
        // worked out the first time a sort asks and kept with the entry.
        [[nodiscard]] const std::optional<qint64> &orderedAt() const;
        [[nodiscard]] const std::optional<qint64> &startedAt() const;
        [[nodiscard]] const std::optional<qint64> &finishedAt() const;
        [[nodiscard]] std::chrono::seconds timeSpent() const;

    private:
        struct Keys {
            std::optional<qint64> ordered;
            std::optional<qint64> started;
            std::optional<qint64> finished;
            std::chrono::seconds spent { 0 };
        };
        [[nodiscard]] const Keys &keys() const;
        mutable std::optional<Keys> keys_;
    };

    // Makes the index hold `kits`. Nothing is done when it already holds this very list (or the
    // name-ordered list it gave out for it).
    void follow(const QList<Project> &kits);
    [[nodiscard]] bool holds(const QList<Project> &kits) const;

    [[nodiscard]] const std::vector<Entry> &entries() const { return entries_; }
    // The kits in name order; the same list object until the index follows another list.
    [[nodiscard]] const QList<Project> &kitsInNameOrder() const { return ordered_; }

private:
    std::vector<Entry> entries_;
    QList<Project> source_;
    QList<Project> ordered_;
    bool following_ = false;
};

// What a kit search looks for: `text` in the kit's lower-cased name (and, when asked, its
// artist), or a tag id among `tagIds` on the kit. The text is neither trimmed nor empty.
struct KitTextSearch {
    QString lowerText;
    QSet<QString> tagIds;
    bool searchArtist = false;

    [[nodiscard]] bool matches(const KitNameIndex::Entry &entry) const;
};

} // namespace mosalo
