#pragma once

#include "services/wire_enum.h"
#include "utils/json.h"

#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

namespace mosalo {

// The enumerations that travel between the program and the maker's kit-check service. Each has
// a wire text (what the service sends or is sent, and what analytics record), a value name (the
// C++ name) and a text form "<Enumeration>.<value name>" used in logs. Changing a wire text
// breaks the protocol.

// Where the checked picture came from.
enum class KitCheckSource { searchIcon, paste, drop, editor };
// How close a match is, in the service's words.
enum class KitCheckLevel { strong, possible, weak };
// Why a check gave no answer.
enum class KitCheckFailure { offline, tooMany, unavailable, badImage };

MOSALO_DECLARE_WIRE_ENUM(KitCheckSource)
MOSALO_DECLARE_WIRE_ENUM(KitCheckLevel)
MOSALO_DECLARE_WIRE_ENUM(KitCheckFailure)

// The one error of a check: why it gave no answer.
class KitCheckException final : public std::runtime_error {
public:
    explicit KitCheckException(KitCheckFailure failure);
    [[nodiscard]] KitCheckFailure failure() const { return failure_; }
    // "KitCheckException(badImage)".
    [[nodiscard]] QString toString() const;

private:
    KitCheckFailure failure_;
};

// One match as the service sends it.
struct KitCheckMatch {
    // The document id of one of the account's kits (Project::documentID).
    QString projectId;
    KitCheckLevel level = KitCheckLevel::weak;
    double score = 0.0;

    bool operator==(const KitCheckMatch &) const = default;
    // "KitCheckMatch(<projectId>, strong, 0.93)".
    [[nodiscard]] QString toString() const;
};

// The service's answer to one check. Immutable once read.
struct KitCheckAnswer {
    // The service's id of this check; crops of the same picture name it as their parent.
    std::optional<QString> checkId;
    // The account's kits with a photo that were compared.
    int checked = 0;
    // Kits without a photo, which could not be compared.
    int withoutPhoto = 0;
    // Kits whose photo the service has not finished preparing.
    int preparing = 0;
    // In the service's order, closest first.
    QList<KitCheckMatch> matches;

    bool operator==(const KitCheckAnswer &) const = default;

    // Reads {"checkId", "checked", "withoutPhoto", "preparing", "matches"}. The three counts must
    // be numbers and are cut to whole numbers (3.9 is 3); a match whose level is none of the wire
    // texts is skipped and the rest are read. Throws MalformedAnswer (platform/json_reply.h) for
    // a value that is not an object, a "checkId" that is neither text nor null, a missing or
    // non-numeric count, "matches" that is not a list, or a kept match without a text
    // "projectId" or a numeric "score".
    [[nodiscard]] static KitCheckAnswer fromJson(const Json &json);
    // The same form; what the stand-in answers and tests script.
    [[nodiscard]] Json toJson() const;
};

} // namespace mosalo
