#include "release_zip.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QtDebug>

#include <zip.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace mosalo::devserver {

namespace {

struct ZipSourceFree {
    void operator()(zip_source_t *source) const { zip_source_free(source); }
};
using OwnedSource = std::unique_ptr<zip_source_t, ZipSourceFree>;

// The Unix mode of an entry as its external attributes hold it: the type bits of a link or a
// file (or a folder, for a name ending in "/") unless the given mode already names a type.
zip_uint32_t externalAttributes(const ZipEntry &entry)
{
    auto mode = static_cast<zip_uint32_t>(entry.mode);
    if ((mode & S_IFMT) == 0) {
        if (entry.symlink)
            mode |= S_IFLNK;
        else if (entry.name.endsWith(QLatin1Char('/')))
            mode |= S_IFDIR;
        else
            mode |= S_IFREG;
    }
    return mode << 16;
}

bool addEntry(zip_t *archive, const ZipEntry &entry)
{
    // The entries outlive the archive's close, which reads their data.
    zip_source_t *data = zip_source_buffer(archive, entry.data.constData(), entry.data.size(), 0);
    if (data == nullptr)
        return false;
    const zip_int64_t index
        = zip_file_add(archive, entry.name.toUtf8().constData(), data, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(data);
        return false;
    }
    // An empty entry is stored: there is nothing to compress, and setting up the compressor for
    // each one makes an archive of thousands of them slow to write.
    if (entry.data.isEmpty()
        && zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0)
            != 0)
        return false;
    return zip_file_set_external_attributes(archive,
               static_cast<zip_uint64_t>(index),
               0,
               ZIP_OPSYS_UNIX,
               externalAttributes(entry))
        == 0;
}

// The bytes a buffer source holds after its archive was written into it.
QByteArray contentsOf(zip_source_t *source)
{
    if (zip_source_open(source) < 0)
        return {};
    QByteArray bytes;
    if (zip_source_seek(source, 0, SEEK_END) == 0) {
        const zip_int64_t size = zip_source_tell(source);
        if (size >= 0 && zip_source_seek(source, 0, SEEK_SET) == 0) {
            bytes.resize(static_cast<qsizetype>(size));
            if (zip_source_read(source, bytes.data(), static_cast<zip_uint64_t>(size)) != size)
                bytes.clear();
        }
    }
    zip_source_close(source);
    return bytes;
}

// The Unix mode of a path, not following a link; none when it cannot be read.
std::optional<mode_t> modeOf(const QString &path)
{
    struct stat status { };
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return status.st_mode;
}

std::optional<QByteArray> linkTarget(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    QByteArray target(PATH_MAX, '\0');
    const ssize_t length = ::readlink(name.constData(), target.data(), target.size());
    if (length < 0 || length >= target.size())
        return std::nullopt;
    target.truncate(length);
    return target;
}

} // namespace

QByteArray makeZip(const QList<ZipEntry> &entries)
{
    zip_error_t error;
    zip_error_init(&error);
    OwnedSource source(zip_source_buffer_create(nullptr, 0, 0, &error));
    if (!source) {
        zip_error_fini(&error);
        return {};
    }
    zip_t *archive = zip_open_from_source(source.get(), ZIP_TRUNCATE, &error);
    zip_error_fini(&error);
    if (archive == nullptr)
        return {};
    // The source stays readable after the archive closes.
    zip_source_keep(source.get());
    const bool added = std::all_of(entries.cbegin(),
        entries.cend(),
        [archive](const ZipEntry &entry) { return addEntry(archive, entry); });
    if (!added) {
        qWarning("A zip entry could not be added: %s", zip_strerror(archive));
        zip_discard(archive);
        return {};
    }
    if (zip_close(archive) != 0) {
        qWarning("The zip archive could not be written: %s", zip_strerror(archive));
        zip_discard(archive);
        return {};
    }
    return contentsOf(source.get());
}

QByteArray zipFolder(const QString &folder)
{
    const QDir root(folder);
    if (!root.exists())
        return {};
    QList<ZipEntry> entries;
    QDirIterator it(folder,
        QDir::Files | QDir::System | QDir::Hidden | QDir::AllDirs | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const auto mode = modeOf(path);
        if (!mode)
            return {};
        if (S_ISDIR(*mode))
            continue;
        ZipEntry entry { root.relativeFilePath(path), {}, static_cast<int>(*mode & 07777), false };
        if (S_ISLNK(*mode)) {
            const auto target = linkTarget(path);
            if (!target)
                return {};
            entry.data = *target;
            entry.symlink = true;
        } else if (S_ISREG(*mode)) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                return {};
            entry.data = file.readAll();
        } else {
            continue;
        }
        entries.append(std::move(entry));
    }
    std::sort(entries.begin(), entries.end(), [](const ZipEntry &a, const ZipEntry &b) {
        return a.name < b.name;
    });
    return makeZip(entries);
}

} // namespace mosalo::devserver
