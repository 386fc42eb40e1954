#include "release_archive.h"

namespace mosalo {

// Placeholder until the unpacking lands.
std::optional<QString> unpackReleaseArchive(const QString &, const QString &)
{
    return QStringLiteral("not built yet");
}

} // namespace mosalo
