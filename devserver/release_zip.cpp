#include "release_zip.h"

namespace mosalo::devserver {

// Placeholder until the archive writer lands.
QByteArray makeZip(const QList<ZipEntry> &)
{
    return {};
}

QByteArray zipFolder(const QString &)
{
    return {};
}

} // namespace mosalo::devserver
