#include "repos/own_writes_hold.h"

#include "platform/sync/sync_database.h"

namespace mosalo {

void OwnWritesHold::end()
{
    --writes_;
    ++generation_;
    knownFrom_ = database_.lastCommit();
}

bool OwnWritesHold::passesOver(const SqlWatch &watch) const
{
    return writes_ > 0 || watch.deliveredSnapshot() < knownFrom_;
}

} // namespace mosalo
