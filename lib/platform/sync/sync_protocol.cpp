/*
 * Turns parsed lines of the download stream into checkpoints and bucket operations, and applies a
 * checkpoint diff to the target before it. The line readers are built from small field readers
 * that check presence and kind and throw, so a malformed line gives an exception instead of a
 * half-filled result. Nothing is kept between calls: the caller holds the previous checkpoint and
 * passes it in.
 */
#include "platform/sync/sync_protocol.h"

#include <cmath>
#include <stdexcept>

namespace mosalo::sync_protocol {

namespace {

// Whether the arrays and objects of `value` nest at most `limit` deep. The recursion stops
// at the limit, however deep the value is.
bool nestingWithin(const Json &value, std::size_t limit)
{
    // Scalars cost no level: with a limit of 1, [1] passes and [[1]] does not, because the inner
    // array is reached with a limit of 0.
    if (!value.is_structured())
        return true;
    if (limit == 0)
        return false;
    for (const auto &item : value) {
        if (!nestingWithin(item, limit - 1))
            return false;
    }
    return true;
}

// The compact text of a value that is stored as text (a row, a subkey). Printing recurses, so
// a value nested deeper than outside JSON may nest is refused before it is printed.
std::string storedText(const Json &value, const std::string &what)
{
    if (!nestingWithin(value, kJsonNestingLimit))
        throw std::invalid_argument(
            what + " nests deeper than " + std::to_string(kJsonNestingLimit) + " levels");
    // The replace handler puts a replacement character where the text is not valid UTF-8; the
    // default one would throw.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The result refers into `object`, which must outlive it. A field holding null counts as present,
// so callers check the kind themselves.
const Json &field(const Json &object, const char *name)
{
    if (!object.is_object() || !object.contains(name))
        throw std::invalid_argument(std::string("The sync line has no ") + name);
    return object.at(name);
}

std::string textField(const Json &object, const char *name)
{
    const Json &value = field(object, name);
    if (!value.is_string())
        throw std::invalid_argument(
            std::string("The sync line's ") + name + " is not a text: " + jsonExcerpt(value));
    return value.get<std::string>();
}

BucketChecksum bucketChecksumFrom(const Json &value)
{
    BucketChecksum result;
    result.bucket = textField(value, "bucket");
    const auto checksum = checksumFrom(field(value, "checksum"));
    if (!checksum)
        throw std::invalid_argument("The checksum of bucket " + jsonExcerpt(value.at("bucket"))
            + " is not a number: " + jsonExcerpt(value.at("checksum")));
    result.checksum = *checksum;
    // The priority is optional: when it is missing or not an integer, the struct's default of 3
    // stays and nothing is thrown.
    if (value.contains("priority") && value.at("priority").is_number_integer())
        result.priority = value.at("priority").get<int>();
    return result;
}

// Missing and null both mean absent; any other value must read as an op id, or opIdFrom() throws.
std::optional<qint64> optionalOpId(const Json &object, const char *name)
{
    if (!object.contains(name) || object.at(name).is_null())
        return std::nullopt;
    return opIdFrom(object.at(name), name);
}

} // namespace

std::optional<std::uint32_t> checksumFrom(const Json &value)
{
    if (value.is_number_unsigned())
        return static_cast<std::uint32_t>(value.get<std::uint64_t>());
    // The cast wraps modulo 2^32, so -1 becomes 4294967295, the same bits a signed 32-bit checksum
    // has.
    if (value.is_number_integer())
        return static_cast<std::uint32_t>(value.get<std::int64_t>());
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // Refuses fractions, infinities and NaN. The bound lies below 2^63 (about 9.22e18), which
        // keeps the cast to int64 defined; going through int64 lets -1.0 wrap to 4294967295, where
        // a direct cast of a negative double to unsigned would be undefined.
        if (!std::isfinite(number) || std::trunc(number) != number || std::fabs(number) > 9.0e18)
            return std::nullopt;
        return static_cast<std::uint32_t>(static_cast<std::int64_t>(number));
    }
    return std::nullopt;
}

qint64 opIdFrom(const Json &value, const char *name)
{
    if (value.is_number_integer())
        return value.get<qint64>();
    if (value.is_string()) {
        const auto &text = value.get_ref<const std::string &>();
        size_t used = 0;
        try {
            const long long number = std::stoll(text, &used);
            // stoll stops at the first character it cannot use: "12a" gives 12 with `used` at 2 of
            // 3, and is refused. Empty or out-of-range text makes it throw; that is swallowed so
            // that the error below can name the field.
            if (used == text.size())
                return number;
        } catch (const std::exception &) {
        }
    }
    throw std::invalid_argument(
        std::string("The sync line's ") + name + " is not an op id: " + jsonExcerpt(value));
}

Checkpoint checkpointFrom(const Json &line)
{
    Checkpoint checkpoint;
    checkpoint.lastOpId = opIdFrom(field(line, "last_op_id"), "last_op_id");
    checkpoint.writeCheckpoint = optionalOpId(line, "write_checkpoint");
    const Json &buckets = field(line, "buckets");
    if (!buckets.is_array())
        throw std::invalid_argument("The checkpoint's buckets are not a list");
    for (const auto &bucket : buckets)
        checkpoint.buckets.push_back(bucketChecksumFrom(bucket));
    return checkpoint;
}

// Builds a new checkpoint and leaves `previous` as it was. Both op ids come from the diff alone:
// without a write_checkpoint in it the result has none, even if `previous` had one.
Checkpoint applyDiff(
    const Checkpoint &previous, const Json &diff, std::vector<std::string> &removed)
{
    Checkpoint next;
    next.lastOpId = opIdFrom(field(diff, "last_op_id"), "last_op_id");
    next.writeCheckpoint = optionalOpId(diff, "write_checkpoint");
    std::vector<BucketChecksum> updated;
    if (diff.contains("updated_buckets")) {
        for (const auto &bucket : diff.at("updated_buckets"))
            updated.push_back(bucketChecksumFrom(bucket));
    }
    std::vector<std::string> gone;
    if (diff.contains("removed_buckets")) {
        // Entries that are not texts are skipped here, while a malformed updated bucket throws.
        for (const auto &name : diff.at("removed_buckets")) {
            if (name.is_string())
                gone.push_back(name.get<std::string>());
        }
    }
    auto isNamedIn = [](const std::string &name, const auto &list, auto nameOf) {
        for (const auto &item : list) {
            if (nameOf(item) == name)
                return true;
        }
        return false;
    };
    const auto nameOfChecksum
        = [](const BucketChecksum &b) -> const std::string & { return b.bucket; };
    const auto nameOfText = [](const std::string &b) -> const std::string & { return b; };
    // Keeps the buckets the diff does not mention, in their order; updated ones are left out here
    // and appended below, so they are not listed twice. With a, b, c before, a removed and b, d
    // updated, the result is c, b, d.
    for (const auto &bucket : previous.buckets) {
        if (isNamedIn(bucket.bucket, gone, nameOfText))
            continue;
        if (isNamedIn(bucket.bucket, updated, nameOfChecksum))
            continue;
        next.buckets.push_back(bucket);
    }
    for (const auto &bucket : updated)
        next.buckets.push_back(bucket);
    // Done last, so a malformed diff throws before the caller's list is touched. It takes every
    // name the diff removes, including ones `previous` did not hold.
    removed.insert(removed.end(), gone.begin(), gone.end());
    return next;
}

BucketData bucketDataFrom(const Json &line)
{
    BucketData result;
    result.bucket = textField(line, "bucket");
    const Json &entries = field(line, "data");
    if (!entries.is_array())
        throw std::invalid_argument(
            "The data of bucket " + jsonExcerpt(line.at("bucket")) + " is not a list");
    for (const auto &entry : entries) {
        OplogEntry op;
        op.opId = opIdFrom(field(entry, "op_id"), "op_id");
        op.op = textField(entry, "op");
        const auto checksum = checksumFrom(field(entry, "checksum"));
        if (!checksum)
            throw std::invalid_argument(
                "The checksum of op " + std::to_string(op.opId) + " is not a number");
        op.checksum = *checksum;
        // Only these two must name a row; for other operations the type and id stay empty, even if
        // the line sends them.
        if (op.op == "PUT" || op.op == "REMOVE") {
            op.objectType = textField(entry, "object_type");
            op.objectId = textField(entry, "object_id");
        }
        // Absent and null both leave the subkey unset, which stays distinct from an empty text.
        if (entry.contains("subkey") && !entry.at("subkey").is_null()) {
            const Json &subkey = entry.at("subkey");
            op.subkey = subkey.is_string()
                ? subkey.get<std::string>()
                : storedText(subkey, "The subkey of op " + std::to_string(op.opId));
        }
        if (entry.contains("data") && !entry.at("data").is_null()) {
            const Json &data = entry.at("data");
            // With raw_data the row is a JSON text; a service that sends the object is read too.
            op.data = data.is_string()
                ? data.get<std::string>()
                : storedText(data, "The data of op " + std::to_string(op.opId));
        }
        result.data.push_back(std::move(op));
    }
    return result;
}

} // namespace mosalo::sync_protocol
