#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace mosalo::devserver {

// One entry of a zip archive made here: a file with its Unix permission bits, or a symbolic link
// whose data is the link's target.
struct ZipEntry {
    QString name;
    QByteArray data;
    int mode = 0644;
    bool symlink = false;
};

// A zip archive of the entries, in their order, with their names exactly as given (so tests can
// make hostile ones). Empty on failure.
[[nodiscard]] QByteArray makeZip(const QList<ZipEntry> &entries);

// A zip archive of every file and link below `folder`, named relative to it, with their
// permission bits. Empty on failure.
[[nodiscard]] QByteArray zipFolder(const QString &folder);

} // namespace mosalo::devserver
