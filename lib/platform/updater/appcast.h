#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>
#include <stdexcept>
#include <vector>

namespace mosalo {

// A feed that cannot be read: not XML, or not an RSS feed with a channel.
class AppcastError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One release of the update feed (an RSS item with the update namespace's attributes).
struct AppcastItem {
    // The machine version compared with the running one.
    QString version;
    // The version shown to the person; the machine version when the feed gives none.
    QString displayVersion;
    // The archive, resolved against the feed's address.
    QUrl archiveUrl;
    // The archive's size in bytes; 0 when the feed gives none or a bad one.
    qint64 length = 0;
    // Base64 of the archive's detached Ed25519 signature; empty when the feed gives none.
    QString edSignature;
    // The platform word of the release ("macos" when the feed names none).
    QString os;
    bool operator==(const AppcastItem &) const = default;
};

// The releases of a feed, in the feed's order. Items without a version, without an archive, or
// whose archive address is not http or https are left out with a log line; external entities
// are never loaded. Throws AppcastError for a document that is not such a feed.
[[nodiscard]] std::vector<AppcastItem> readAppcast(const QByteArray &document, const QUrl &feedUrl);

// Orders two version texts the way release feeds do: runs of digits compare as numbers, other
// runs as text, every separator equals every other; "1.0" equals "1.0.0"; "1.0" is newer than
// "1.0b1" and older than "1.0.1"; anything after a "-" (past the first character) is ignored.
// Negative, zero or positive as `a` is older than, equal to or newer than `b`.
[[nodiscard]] int compareVersions(const QString &a, const QString &b);

// The newest release for `platform` that is newer than `runningVersion` (the first of equal
// ones), or none.
[[nodiscard]] std::optional<AppcastItem> bestUpdate(
    const std::vector<AppcastItem> &items, const QString &platform, const QString &runningVersion);

} // namespace mosalo
