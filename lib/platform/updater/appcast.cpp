#include "appcast.h"

namespace mosalo {

// Placeholder until the feed reader lands.
std::vector<AppcastItem> readAppcast(const QByteArray &, const QUrl &)
{
    return {};
}

int compareVersions(const QString &a, const QString &b)
{
    return QString::compare(a, b);
}

std::optional<AppcastItem> bestUpdate(
    const std::vector<AppcastItem> &, const QString &, const QString &)
{
    return std::nullopt;
}

} // namespace mosalo
