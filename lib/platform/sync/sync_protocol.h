#pragma once

#include "utils/json.h"

#include <QtGlobal>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mosalo {

// The lines of the sync service's download stream, read from their JSON form. Readers throw
// std::invalid_argument naming the field that is missing or malformed.
namespace sync_protocol {

struct BucketChecksum {
    std::string bucket;
    std::uint32_t checksum = 0;
    int priority = 3;
    bool operator==(const BucketChecksum &) const = default;
};

struct Checkpoint {
    qint64 lastOpId = 0;
    std::optional<qint64> writeCheckpoint;
    std::vector<BucketChecksum> buckets;
    bool operator==(const Checkpoint &) const = default;
};

struct OplogEntry {
    qint64 opId = 0;
    std::string op; // PUT, REMOVE, MOVE or CLEAR
    std::string objectType;
    std::string objectId;
    std::optional<std::string> subkey;
    std::optional<std::string> data; // the row as JSON text
    std::uint32_t checksum = 0;
};

struct BucketData {
    std::string bucket;
    std::vector<OplogEntry> data;
};

// A checksum sent as an unsigned number, a negative 32-bit number or a whole float, as the
// wrapping unsigned 32-bit value; absent for anything else.
std::optional<std::uint32_t> checksumFrom(const Json &value);
// An op id sent as a decimal text or a number.
qint64 opIdFrom(const Json &value, const char *field);

Checkpoint checkpointFrom(const Json &line);
// Applies a `checkpoint_diff` line to the previous target; removed buckets are appended to
// `removed`.
Checkpoint applyDiff(
    const Checkpoint &previous, const Json &diff, std::vector<std::string> &removed);
BucketData bucketDataFrom(const Json &line);

} // namespace sync_protocol
} // namespace mosalo
