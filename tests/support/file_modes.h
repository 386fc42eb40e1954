#pragma once

#include <QFile>
#include <QString>

#include <sys/stat.h>

namespace mosalo::test {

// The permission bits of `path` (0700, 0644, …); -1 when it cannot be read.
inline int permissionBits(const QString &path)
{
    struct stat status { };
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return -1;
    return int(status.st_mode & 07777);
}

// Sets the process's file creation mask for one scope, so that a test sees what a usual
// desktop session (022: folders 0755, files 0644 unless a program asks for less) would make.
class ScopedUmask final {
public:
    explicit ScopedUmask(mode_t mask)
        : previous_(::umask(mask))
    {
    }
    ~ScopedUmask() { ::umask(previous_); }
    ScopedUmask(const ScopedUmask &) = delete;
    ScopedUmask &operator=(const ScopedUmask &) = delete;

private:
    mode_t previous_;
};

} // namespace mosalo::test
