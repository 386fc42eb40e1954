#pragma once

#include <QString>

#include <optional>

namespace mosalo {

// Unpacks a release's zip archive into `folder`, which must not exist yet; keeps the entries'
// permission bits (executables stay executable, nothing becomes writable by others). Refuses,
// and leaves nothing behind, an archive with an entry whose name is absolute or climbs out with
// "..", a link pointing outside the folder, more than a bounded number of entries or bytes, or
// an entry that cannot be read or written (a full disk). Gives the reason, or none on success.
// Reads and writes files, so call it off the UI thread.
[[nodiscard]] std::optional<QString> unpackReleaseArchive(
    const QString &zipPath, const QString &folder);

} // namespace mosalo
