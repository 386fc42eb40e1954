#pragma once

#include <QDirIterator>
#include <QString>

namespace mosalo::test {

// The number of files anywhere below `folder`; 0 when it does not exist.
inline int filesBelow(const QString &folder)
{
    int count = 0;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++count;
    }
    return count;
}

} // namespace mosalo::test
