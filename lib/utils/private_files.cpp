#include "utils/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>

namespace mosalo {

bool makePrivateFolder(const QString &folder)
{
    const QString path = QDir::cleanPath(QDir(folder).absolutePath());
    if (QFileInfo(path).isSymLink())
        return false;
    if (!QFileInfo::exists(path)) {
        const QString parent = QFileInfo(path).absolutePath();
        if (parent != path && !QFileInfo(parent).isDir() && !makePrivateFolder(parent))
            return false;
        // Made with owner-only permissions, so that no other user can look in even for a moment.
        if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    const QFileInfo made(path);
    return made.isDir() && !made.isSymLink()
        && QFile::setPermissions(path, kPrivateFolderPermissions);
}

} // namespace mosalo
