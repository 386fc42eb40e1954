#include "fuzz_support.h"

#include "platform/sync/sync_protocol.h"
#include "utils/json.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <vector>

namespace mosalo {

namespace {

using sync_protocol::Checkpoint;

// One line, dispatched on its first known key in the stream client's order, against the
// checkpoint the client downloads towards. The readers may refuse a line only with
// std::invalid_argument, which makes the client skip it.
void applyLine(const Json &line, std::optional<Checkpoint> &target)
{
    if (line.contains("checkpoint")) {
        target = sync_protocol::checkpointFrom(line.at("checkpoint"));
    } else if (line.contains("checkpoint_diff")) {
        if (!target)
            return; // the client reconnects
        std::vector<std::string> removed;
        target = sync_protocol::applyDiff(*target, line.at("checkpoint_diff"), removed);
    } else if (line.contains("data")) {
        (void)sync_protocol::bucketDataFrom(line.at("data"));
    } else if (line.contains("checkpoint_complete")) {
        const Json &complete = line.at("checkpoint_complete");
        (void)sync_protocol::opIdFrom(complete.is_object() && complete.contains("last_op_id")
                ? complete.at("last_op_id")
                : Json(),
            "last_op_id");
    }
}

} // namespace

int fuzzSyncLine(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text = fuzz::textOf(data, size);
    std::optional<Checkpoint> target;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        // Parsed as the stream client parses a line, with the nesting limit. A line that is not
        // a JSON object ends the stream; the next one starts without a checkpoint.
        const Json line = parseJsonOrDiscarded(text.substr(start, end - start));
        start = end + 1;
        if (line.is_discarded() || !line.is_object()) {
            target.reset();
            continue;
        }
        try {
            applyLine(line, target);
        } catch (const std::invalid_argument &) {
        }
    }
    return 0;
}

} // namespace mosalo
