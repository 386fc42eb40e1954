/*
 * Counts a repository's running writes and compares commit numbers, so that deliveries older than
 * those writes are passed over and the latest one kept is replayed when it holds them.
 */
#include "repos/own_writes_hold.h"

#include "platform/sync/sync_database.h"

namespace mosalo {

void OwnWritesHold::end()
{
    --writes_;
    ++generation_;
    knownFrom_ = database_.lastCommit();
    if (writes_ > 0 || !kept_)
        return;
    std::optional<SqlRows> kept = std::move(kept_);
    kept_.reset();
    // Older than the writes' commits: a delivery of them is still to come.
    if (keptSnapshot_ >= knownFrom_ && replay_)
        replay_(*kept);
}

bool OwnWritesHold::passesOver(const SqlWatch &watch) const
{
    // With no write running and knownFrom_ at 7, snapshot 6 is passed over and 7 is shown.
    return writes_ > 0 || watch.deliveredSnapshot() < knownFrom_;
}

bool OwnWritesHold::passesOver(const SqlWatch &watch, const SqlRows &rows)
{
    if (writes_ > 0 && watch.deliveredSnapshot() >= keptSnapshot_) {
        kept_ = rows;
        keptSnapshot_ = watch.deliveredSnapshot();
    }
    return passesOver(watch);
}

} // namespace mosalo
