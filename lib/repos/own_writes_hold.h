#pragma once

#include "platform/sync/sync_types.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

namespace mosalo {

class SqlWatch;
class SyncDatabase;

// Keeps a watched query's deliveries from undoing a repository's own writes. A repository that
// shows a write before the store delivers it passes over every delivery while one of its writes
// runs (memory already shows the write, and a read taken before its commit would show what was
// stored before it), and afterwards every delivery of a read older than the last commit when its
// latest write ended. The delivery of that commit, or of a later one, shows the store again; one
// that came while a write ran is kept, and shown when the writes end if it holds their commits
// (the watch may have nothing newer to deliver).
class OwnWritesHold final {
public:
    // One write of `owner`'s, held from its start until the scope goes or finish() is called;
    // nothing happens at the end when the owner (which holds the hold) has gone.
    class Scope final {
    public:
        Scope(const QObject *owner, OwnWritesHold &hold)
            : owner_(owner)
            , hold_(hold)
        {
            hold_.begin();
        }
        ~Scope() { finish(); }
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

        void finish()
        {
            if (owner_)
                hold_.end();
            owner_.clear();
        }

    private:
        QPointer<const QObject> owner_;
        OwnWritesHold &hold_;
    };

    explicit OwnWritesHold(const SyncDatabase &database)
        : database_(database)
    {
    }

    // What a delivery shown again after the writes ended is handed to.
    using Replay = std::function<void(const SqlRows &rows)>;

    void begin() { ++writes_; }
    void end();
    // Whether the delivery `watch` is making now is to be passed over.
    [[nodiscard]] bool passesOver(const SqlWatch &watch) const;
    // The same, keeping a delivery passed over while a write runs for `replay`.
    [[nodiscard]] bool passesOver(const SqlWatch &watch, const SqlRows &rows);
    void setReplay(Replay replay) { replay_ = std::move(replay); }
    // Goes up each time a write ends: a read started before may be older than that write.
    [[nodiscard]] qint64 generation() const { return generation_; }
    [[nodiscard]] bool isHolding() const { return writes_ > 0; }

private:
    const SyncDatabase &database_;
    int writes_ = 0;
    // The last commit when the latest write ended.
    qint64 knownFrom_ = 0;
    qint64 generation_ = 0;
    Replay replay_;
    // The latest delivery passed over while a write ran, and the commit its read holds.
    std::optional<SqlRows> kept_;
    qint64 keptSnapshot_ = 0;
};

} // namespace mosalo
