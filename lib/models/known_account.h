#pragma once

#include "utils/json_fwd.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace mosalo {

// One account that has been signed in on this device, remembered so that the sign-in screens
// can offer it again.
struct KnownAccount {
    QString uid; // never empty
    QString type; // "registered" or "guest"
    QDateTime firstSeen;
    QDateTime lastSeen;
    QString source; // where it was seen; "session" for every account remembered here

    bool operator==(const KnownAccount &) const = default;

    [[nodiscard]] QString toString() const;
    // Absent unless the value is an object with a non-empty text "uid", texts "type" and
    // "source", and "first_seen" and "last_seen" that read as date-times: a remembered list
    // skips a damaged entry rather than losing every account.
    [[nodiscard]] static std::optional<KnownAccount> fromJson(const Json &json);
    // Both dates as ISO-8601 in UTC with milliseconds, e.g. 2024-05-01T09:30:00.000Z.
    [[nodiscard]] Json toJson() const;
};

} // namespace mosalo
