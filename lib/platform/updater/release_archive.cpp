/*
 * Turns a zip file into a new folder in two passes over one Unpacker. The first pass, survey(),
 * reads names, sizes and modes into a list without touching the disk; the second, unpack(), writes
 * that list in archive order and then checks the links once more against what is on disk. Each
 * write goes through a descriptor for its parent folder, opened part by part from the root folder.
 * Problems travel upwards as optional or variant strings, and the first one ends the work.
 * discard() then removes a folder that this run created, so it belongs after a failed unpack().
 */
#include "release_archive.h"

#include <zip.h>

#include <QFile>
#include <QList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <ftw.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <variant>
#include <vector>

namespace mosalo {

namespace {

// Bounds on what one archive may make.
constexpr zip_int64_t kMaxEntries = 10'000;
// 2 << 30 is 2147483648 bytes. The message in survey() shifts it back by 30 to print "2 GiB", so
// keep the limit a whole number of GiB.
constexpr zip_uint64_t kMaxTotalBytes = zip_uint64_t(2) << 30;
constexpr zip_uint64_t kMaxLinkTargetBytes = 4096;
// Links followed while checking where one link leads before it counts as a loop.
constexpr int kMaxLinkHops = 40;
constexpr std::size_t kChunkBytes = 64 * 1024;

using Components = QList<QByteArray>;

// zip_discard() closes the archive without writing changes back, which suits one that is opened
// read-only.
struct ZipDiscard {
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
struct ZipFileClose {
    void operator()(zip_file_t *file) const { zip_fclose(file); }
};

// Closes a descriptor when it goes.
class FileDescriptor final {
public:
    explicit FileDescriptor(int fd = -1)
        : fd_(fd)
    {
    }
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    // The source is left at -1, so its destructor closes nothing and the descriptor keeps a single
    // owner.
    FileDescriptor(FileDescriptor &&other) noexcept
        : fd_(std::exchange(other.fd_, -1))
    {
    }
    // Swapping hands the old descriptor to `other`, whose destructor closes it. Assigning a
    // temporary therefore closes the previous descriptor at the end of that statement.
    FileDescriptor &operator=(FileDescriptor &&other) noexcept
    {
        std::swap(fd_, other.fd_);
        return *this;
    }
    [[nodiscard]] int get() const { return fd_; }
    [[nodiscard]] bool isOpen() const { return fd_ >= 0; }
    // Closes now, reporting the error a late write may only show here.
    [[nodiscard]] bool close()
    {
        // The field is cleared before closing, so the destructor does not close the same number
        // again, even when close() reports an error. Call it on an open descriptor.
        const int fd = std::exchange(fd_, -1);
        return ::close(fd) == 0;
    }

private:
    int fd_ = -1;
};

// The default argument is evaluated at the call, so it picks up errno as it stands there. Where
// another call could change errno first, save it and pass it in, as writeDirectory() does.
QString systemError(int error = errno)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

enum class EntryKind { file, directory, link };

struct Entry {
    zip_uint64_t index = 0;
    // Used for messages; the parts that reach the file system are the raw bytes in `components`.
    QString name;
    // The name's parts below the folder, without empty and "." parts.
    Components components;
    EntryKind kind = EntryKind::file;
    // Permission bits to set on disk, already masked by surveyEntry(); the file type is in `kind`.
    // It has no use for links.
    mode_t mode = 0;
    // The unpacked size the archive states. readChunks() holds the real data to exactly this
    // number.
    zip_uint64_t size = 0;
};

QString entryProblem(const QString &name, const QString &problem)
{
    return QStringLiteral("The archive's entry \"%1\" %2").arg(name, problem);
}

// The parts of a stored name, or why the name is refused.
std::variant<Components, QString> componentsOf(const QByteArray &stored, const QString &name)
{
    // An empty name would pass the checks below and yield no parts, so it gets its own message
    // first.
    if (stored.isEmpty())
        return QStringLiteral("The archive has an entry without a name");
    if (stored.contains('\\'))
        return entryProblem(name, QStringLiteral("contains a backslash"));
    if (stored.startsWith('/'))
        return entryProblem(name, QStringLiteral("is an absolute path"));
    Components components;
    // "a//./b/" gives the parts "a" and "b", and "./" gives none, which stands for the folder
    // itself. A ".." is refused wherever it is, so "a/../b" fails although it would stay inside.
    for (const QByteArray &part : stored.split('/')) {
        if (part == "..")
            return entryProblem(name, QStringLiteral("climbs out of the folder with \"..\""));
        if (!part.isEmpty() && part != ".")
            components.append(part);
    }
    return components;
}

// Where a link's target leads by its text alone, relative to the folder; none when it leaves.
bool targetStaysInside(Components from, const QByteArray &target)
{
    // `from` starts as the link's own folder and is walked one part at a time. From "bin",
    // "../lib/x" ends at "lib/x", while "../../x" has nothing left to remove at the second ".."
    // and is refused. A path that steps out and comes back in is refused too. Parts that are
    // themselves links are not seen here; resolvesInside() covers those.
    for (const QByteArray &part : target.split('/')) {
        if (part.isEmpty() || part == ".")
            continue;
        if (part != "..")
            from.append(part);
        else if (from.isEmpty())
            return false;
        else
            from.removeLast();
    }
    return true;
}

// `root` carries no trailing slash, since each part brings its own; without parts the result is
// `root` itself.
QByteArray joined(const QByteArray &root, const Components &components)
{
    QByteArray path = root;
    for (const QByteArray &part : components)
        path += '/' + part;
    return path;
}

// Follows `path` (parts below `root`) through the links that are on disk, the way the system
// will; false when it leaves `root` or goes round too many links.
bool resolvesInside(const QByteArray &root, Components path)
{
    // `resolved` holds the parts already walked, with links replaced by their targets, and `path`
    // the parts still to come. A ".." therefore removes a real parent, not the name of a link.
    Components resolved;
    int hops = 0;
    while (!path.isEmpty()) {
        const QByteArray part = path.takeFirst();
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..") {
            if (resolved.isEmpty())
                return false;
            resolved.removeLast();
            continue;
        }
        resolved.append(part);
        const QByteArray full = joined(root, resolved);
        struct stat status { };
        // A part that does not exist or is no link is kept as plain text, so a dangling link
        // passes as long as its path stays below the root.
        if (::lstat(full.constData(), &status) != 0 || !S_ISLNK(status.st_mode))
            continue;
        // The count covers the whole walk: 40 links are followed and the 41st ends it, which stops
        // links that point at each other.
        if (++hops > kMaxLinkHops)
            return false;
        // One byte more than the limit, because readlink() cuts a long target without an error. A
        // length of 4097 then shows that the target is too long.
        QByteArray target(static_cast<qsizetype>(kMaxLinkTargetBytes) + 1, '\0');
        const ssize_t length = ::readlink(full.constData(), target.data(), target.size());
        if (length <= 0 || length > static_cast<ssize_t>(kMaxLinkTargetBytes))
            return false;
        target.truncate(length);
        if (target.startsWith('/'))
            return false;
        // The link's name gives way to its target, followed by the rest of the path. With "a/l"
        // resolved, "l" leading to "../b" and "c" still to come, `resolved` becomes "a" and `path`
        // becomes "../b/c", which ends at "b/c".
        resolved.removeLast();
        path = target.split('/') + path;
    }
    return true;
}

// Callback for nftw(). remove() takes a folder only when it is empty, so the walk must visit
// contents before their folder, which FTW_DEPTH arranges.
int removeOne(const char *path, const struct stat *, int, struct FTW *)
{
    return ::remove(path);
}

// Removes the folder and everything in it, never following a link.
void removeTree(const QByteArray &folder)
{
    ::nftw(folder.constData(), removeOne, 16, FTW_DEPTH | FTW_PHYS);
}

// Creates the missing folders above `folder`, private to the user.
bool makeParents(const QByteArray &folder)
{
    // Works upwards until a parent exists and then creates downwards: for "/x/y/z" it looks at
    // "/x/y", then at "/x". A name with no slash, or one directly below "/", has no parent to
    // make. An existing parent must be a folder or a link to one.
    const qsizetype slash = folder.lastIndexOf('/');
    if (slash <= 0)
        return true;
    const QByteArray parent = folder.first(slash);
    struct stat status { };
    if (::stat(parent.constData(), &status) == 0)
        return S_ISDIR(status.st_mode);
    return makeParents(parent) && (::mkdir(parent.constData(), 0700) == 0 || errno == EEXIST);
}

// Call survey() once, then unpack(), and discard() if unpack() gives a problem. The archive is
// borrowed and must stay open for as long as this object is used.
class Unpacker final {
public:
    Unpacker(zip_t *archive, QByteArray folder)
        : archive_(archive)
        , folder_(std::move(folder))
    {
    }

    // Reads the archive's directory and checks every name and size before anything is written.
    std::optional<QString> survey()
    {
        const zip_int64_t count = zip_get_num_entries(archive_, 0);
        if (count < 0)
            return QStringLiteral("The archive's directory cannot be read");
        if (count > kMaxEntries)
            return QStringLiteral("The archive has more than %1 entries").arg(kMaxEntries);
        // Sums the stated sizes so that an oversized archive is refused before writing;
        // readChunks() later counts the bytes that really come out.
        zip_uint64_t total = 0;
        for (zip_int64_t index = 0; index < count; ++index) {
            std::variant<Entry, QString> entry = surveyEntry(static_cast<zip_uint64_t>(index));
            if (const auto *problem = std::get_if<QString>(&entry))
                return *problem;
            Entry &read = std::get<Entry>(entry);
            total += read.size;
            if (total > kMaxTotalBytes)
                return QStringLiteral("The archive unpacks to more than %1 GiB")
                    .arg(kMaxTotalBytes >> 30);
            // An entry without parts, such as "./", means the target folder itself. unpack()
            // creates that one with its own mode, so the entry is dropped, and write() can rely on
            // a last part being there.
            if (!read.components.isEmpty())
                entries_.push_back(std::move(read));
        }
        return std::nullopt;
    }

    // Writes the entries into the folder, which it creates.
    std::optional<QString> unpack()
    {
        // mkdir() fails when the name is taken, even if it appeared after the caller's check.
        // `created_` is then still false, so discard() leaves that folder alone.
        if (!makeParents(folder_) || ::mkdir(folder_.constData(), 0700) != 0)
            return QStringLiteral("The folder %1 cannot be created: %2")
                .arg(QFile::decodeName(folder_), systemError());
        created_ = true;
        // The umask does not affect chmod(), so the folder ends up with exactly 0755.
        if (::chmod(folder_.constData(), 0755) != 0)
            return QStringLiteral("The folder %1 cannot be prepared: %2")
                .arg(QFile::decodeName(folder_), systemError());
        // From here on entries are written relative to this descriptor, so they land in the folder
        // just made even if its path is renamed meanwhile.
        root_ = FileDescriptor(
            ::open(folder_.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!root_.isOpen())
            return QStringLiteral("The folder %1 cannot be opened: %2")
                .arg(QFile::decodeName(folder_), systemError());
        for (const Entry &entry : entries_) {
            if (std::optional<QString> problem = write(entry))
                return problem;
        }
        // Links are checked again on disk, where one may lead through another.
        for (const Entry &entry : entries_) {
            // This waits until every entry is written, because a link's real destination depends
            // on links that may come later in the archive. The link's own path is passed in, so
            // the link itself is followed first.
            if (entry.kind == EntryKind::link && !resolvesInside(folder_, entry.components))
                return entryProblem(entry.name, QStringLiteral("is a link that leads outside"));
        }
        return std::nullopt;
    }

    // Removes what was written, when unpacking is refused.
    void discard()
    {
        // Closes the root descriptor before its folder is deleted.
        root_ = FileDescriptor();
        if (created_)
            removeTree(folder_);
    }

private:
    std::variant<Entry, QString> surveyEntry(zip_uint64_t index)
    {
        const char *storedName = zip_get_name(archive_, index, ZIP_FL_ENC_GUESS);
        if (!storedName)
            return QStringLiteral("The archive's entry %1 has no readable name").arg(index);
        const QByteArray stored(storedName);
        Entry entry;
        entry.index = index;
        entry.name = QString::fromUtf8(stored);
        auto components = componentsOf(stored, entry.name);
        if (const auto *problem = std::get_if<QString>(&components))
            return *problem;
        entry.components = std::get<Components>(std::move(components));

        zip_stat_t status;
        zip_stat_init(&status);
        // `valid` tells which fields libzip filled in; without the size bit `status.size` means
        // nothing.
        if (zip_stat_index(archive_, index, 0, &status) != 0 || !(status.valid & ZIP_STAT_SIZE))
            return entryProblem(entry.name, QStringLiteral("cannot be read"));
        entry.size = status.size;

        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        zip_file_get_external_attributes(archive_, index, 0, &system, &attributes);
        // Archives made on Unix keep the file's st_mode in the upper 16 bits. 0x81ED0000 gives
        // 0100755, a regular file with mode 0755. Other systems give 0 here, which leads to the
        // default modes below.
        const mode_t storedMode = system == ZIP_OPSYS_UNIX ? mode_t(attributes >> 16) : 0;
        const mode_t type = storedMode & S_IFMT;
        // With no file type stored, a trailing slash is what marks a folder.
        const bool namedAsFolder = stored.endsWith('/');
        if (type == S_IFLNK) {
            entry.kind = EntryKind::link;
            // This limit also bounds the memory that writeLink() needs to hold the target.
            if (entry.size == 0 || entry.size > kMaxLinkTargetBytes)
                return entryProblem(
                    entry.name, QStringLiteral("is a link without a usable target"));
        } else if (type == S_IFDIR || (type == 0 && namedAsFolder)) {
            entry.kind = EntryKind::directory;
        } else if (type == S_IFREG || type == 0) {
            entry.kind = EntryKind::file;
        } else {
            // Devices, pipes and sockets end here, as any other stored type does.
            return entryProblem(entry.name, QStringLiteral("is a special file"));
        }
        // A file or link needs a last part as its name; "." leaves none.
        if (entry.components.isEmpty() && entry.kind != EntryKind::directory)
            return entryProblem(entry.name, QStringLiteral("names no file"));
        // Never writable by others; the owner can always read, and enter and fill folders.
        const mode_t permissions = storedMode & 0777;
        // The mask 0755 removes write access for group and others, so 0666 becomes 0644 and 0775
        // becomes 0755. Set-user-ID and similar bits are gone already through 0777. Stored
        // permissions of zero count as not stated and get the defaults.
        if (entry.kind == EntryKind::directory)
            entry.mode = permissions ? (permissions & 0755) | 0700 : 0755;
        else
            entry.mode = permissions ? (permissions & 0755) | 0400 : 0644;
        return entry;
    }

    // Opens the folder that holds `entry`, creating missing folders on the way and never going
    // through a link or a file.
    std::variant<FileDescriptor, QString> openParent(const Entry &entry)
    {
        // A duplicate, so that `current` can own and close each step of the walk without closing
        // `root_`.
        FileDescriptor current(::dup(root_.get()));
        // Stops before the last part, which is the entry's own name: for "a/b/c" it opens "a" and
        // then "b".
        for (qsizetype at = 0; at + 1 < entry.components.size(); ++at) {
            const char *part = entry.components[at].constData();
            // O_NOFOLLOW looks only at the final part of a path. Opening one part at a time makes
            // it apply to each folder on the way.
            int fd = ::openat(current.get(), part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0 && errno == ENOENT) {
                // A provisional mode; if the folder has an entry of its own later in the archive,
                // writeDirectory() sets the final one.
                if (::mkdirat(current.get(), part, 0755) != 0)
                    return entryProblem(
                        entry.name, QStringLiteral("cannot be written: %1").arg(systemError()));
                fd = ::openat(current.get(), part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            }
            if (fd < 0)
                return entryProblem(entry.name,
                    errno == ELOOP || errno == ENOTDIR
                        ? QStringLiteral("lies below a link or a file")
                        : QStringLiteral("cannot be written: %1").arg(systemError()));
            // The next folder is already open at this point, so the previous descriptor can go.
            current = FileDescriptor(fd);
        }
        return current;
    }

    std::optional<QString> write(const Entry &entry)
    {
        // `parent` owns the descriptor and must live until the chosen writer returns, since the
        // writers get just the number.
        auto parent = openParent(entry);
        if (const auto *problem = std::get_if<QString>(&parent))
            return *problem;
        const int parentFd = std::get<FileDescriptor>(parent).get();
        const QByteArray &leaf = entry.components.last();
        switch (entry.kind) {
        case EntryKind::directory:
            return writeDirectory(entry, parentFd, leaf);
        case EntryKind::link:
            return writeLink(entry, parentFd, leaf);
        case EntryKind::file:
            return writeFile(entry, parentFd, leaf);
        }
        return std::nullopt;
    }

    std::optional<QString> writeDirectory(const Entry &entry, int parentFd, const QByteArray &leaf)
    {
        // An existing folder is accepted, because openParent() may have made it or the archive may
        // list it twice; the later entry's mode then stands. A file or link of that name is a
        // duplicate.
        if (::mkdirat(parentFd, leaf.constData(), 0700) != 0) {
            const int error = errno;
            if (error != EEXIST)
                return entryProblem(
                    entry.name, QStringLiteral("cannot be written: %1").arg(systemError(error)));
            // A folder made earlier for an entry inside it takes its own entry's mode.
            struct stat status { };
            if (::fstatat(parentFd, leaf.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0
                || !S_ISDIR(status.st_mode))
                return entryProblem(entry.name, QStringLiteral("appears twice"));
        }
        // Sets the mode without the umask. surveyEntry() ensured that the owner keeps full access,
        // so later entries can still be written into the folder.
        if (::fchmodat(parentFd, leaf.constData(), entry.mode, 0) != 0)
            return entryProblem(
                entry.name, QStringLiteral("cannot be written: %1").arg(systemError()));
        return std::nullopt;
    }

    std::optional<QString> writeLink(const Entry &entry, int parentFd, const QByteArray &leaf)
    {
        QByteArray target;
        if (std::optional<QString> problem = readAll(entry, target))
            return problem;
        // symlinkat() stops reading at a zero byte, so the link made would be shorter than the
        // target checked here.
        if (target.contains('\0'))
            return entryProblem(entry.name, QStringLiteral("is a link without a usable target"));
        if (target.startsWith('/'))
            return entryProblem(entry.name, QStringLiteral("is a link to an absolute path"));
        // A relative target counts from the folder holding the link, so the link's own name is
        // left out.
        if (!targetStaysInside(entry.components.first(entry.components.size() - 1), target))
            return entryProblem(entry.name, QStringLiteral("is a link that leads outside"));
        if (::symlinkat(target.constData(), parentFd, leaf.constData()) != 0)
            return entryProblem(entry.name,
                errno == EEXIST ? QStringLiteral("appears twice")
                                : QStringLiteral("cannot be written: %1").arg(systemError()));
        return std::nullopt;
    }

    std::optional<QString> writeFile(const Entry &entry, int parentFd, const QByteArray &leaf)
    {
        // O_EXCL makes a second entry of the same name fail instead of overwriting the first, and
        // it does not write through an existing link either. The file stays private to its owner
        // until its data is complete.
        FileDescriptor file(::openat(parentFd,
            leaf.constData(),
            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
            0600));
        if (!file.isOpen())
            return entryProblem(entry.name,
                errno == EEXIST ? QStringLiteral("appears twice")
                                : QStringLiteral("cannot be written: %1").arg(systemError()));
        std::optional<QString> problem = copyInto(entry, file.get());
        if (!problem && ::fchmod(file.get(), entry.mode) != 0)
            problem = entryProblem(
                entry.name, QStringLiteral("cannot be written: %1").arg(systemError()));
        // close() comes first in the condition so that it runs in every case; an earlier problem
        // keeps its own message.
        if (!file.close() && !problem)
            problem = entryProblem(
                entry.name, QStringLiteral("cannot be written: %1").arg(systemError()));
        return problem;
    }

    // Streams the entry's data into `fd`, checking the bounds on the bytes really read.
    std::optional<QString> copyInto(const Entry &entry, int fd)
    {
        return readChunks(entry, [&](const char *data, std::size_t size) -> std::optional<QString> {
            // write() may take fewer bytes than asked, so the rest is offered again until the
            // chunk is done.
            while (size > 0) {
                const ssize_t written = ::write(fd, data, size);
                if (written < 0 && errno == EINTR)
                    continue;
                // A result of zero sets no errno, so it is reported as a full disk instead of
                // looping forever.
                if (written <= 0)
                    return entryProblem(entry.name,
                        QStringLiteral("cannot be written: %1")
                            .arg(systemError(written < 0 ? errno : ENOSPC)));
                data += written;
                size -= static_cast<std::size_t>(written);
            }
            return std::nullopt;
        });
    }

    // Collects the whole entry in memory, at most `entry.size` bytes, because readChunks() checks
    // the count before it passes data on.
    std::optional<QString> readAll(const Entry &entry, QByteArray &into)
    {
        return readChunks(entry, [&](const char *data, std::size_t size) -> std::optional<QString> {
            into.append(data, static_cast<qsizetype>(size));
            return std::nullopt;
        });
    }

    // Hands the unpacked data to `sink` chunk by chunk; a problem returned by the sink ends the
    // reading and goes back to the caller. The entry is closed on each way out.
    template <class Sink>
    std::optional<QString> readChunks(const Entry &entry, Sink &&sink)
    {
        const std::unique_ptr<zip_file_t, ZipFileClose> file(
            zip_fopen_index(archive_, entry.index, 0));
        if (!file)
            return entryProblem(entry.name,
                QStringLiteral("cannot be read: %1")
                    .arg(QString::fromUtf8(zip_strerror(archive_))));
        std::vector<char> buffer(kChunkBytes);
        zip_uint64_t entryBytes = 0;
        for (;;) {
            const zip_int64_t read = zip_fread(file.get(), buffer.data(), buffer.size());
            if (read < 0)
                return entryProblem(entry.name,
                    QStringLiteral("cannot be read: %1")
                        .arg(QString::fromUtf8(zip_file_strerror(file.get()))));
            if (read == 0)
                break;
            entryBytes += static_cast<zip_uint64_t>(read);
            written_ += static_cast<zip_uint64_t>(read);
            // Checked before the sink runs, so bytes beyond the stated size are not written.
            // `entryBytes` counts this entry, `written_` the whole archive including link targets.
            if (entryBytes > entry.size || written_ > kMaxTotalBytes)
                return entryProblem(entry.name, QStringLiteral("holds more than its stated size"));
            if (std::optional<QString> problem
                = sink(buffer.data(), static_cast<std::size_t>(read)))
                return problem;
        }
        // Data that ends early is refused too, so a shortened file does not count as unpacked.
        if (entryBytes != entry.size)
            return entryProblem(entry.name, QStringLiteral("holds less than its stated size"));
        return std::nullopt;
    }

    zip_t *archive_ = nullptr;
    QByteArray folder_;
    std::vector<Entry> entries_;
    FileDescriptor root_;
    // True once this object has made the folder, which is what allows discard() to delete it.
    bool created_ = false;
    zip_uint64_t written_ = 0;
};

} // namespace

std::optional<QString> unpackReleaseArchive(const QString &zipPath, const QString &folder)
{
    QByteArray target = QFile::encodeName(folder);
    // "/a/b//" becomes "/a/b". lstat() would follow a link if a slash came after it, and
    // makeParents() takes the text before the last slash as the parent. A lone "/" is kept.
    while (target.size() > 1 && target.endsWith('/'))
        target.chop(1);
    if (target.isEmpty())
        return QStringLiteral("No folder was given to unpack the archive into");
    struct stat existing { };
    // lstat() also finds a link that leads nowhere, so such a name counts as taken.
    if (::lstat(target.constData(), &existing) == 0)
        return QStringLiteral("The folder %1 already exists").arg(folder);

    int error = 0;
    const std::unique_ptr<zip_t, ZipDiscard> archive(
        zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
    if (!archive) {
        zip_error_t reason;
        zip_error_init_with_code(&reason, error);
        const QString text = QString::fromUtf8(zip_error_strerror(&reason));
        zip_error_fini(&reason);
        return QStringLiteral("The archive %1 cannot be opened: %2").arg(zipPath, text);
    }
    // Declared after `archive`, so it is destroyed first and its borrowed pointer stays valid
    // throughout.
    Unpacker unpacker(archive.get(), target);
    // Nothing is on disk yet, so a refusal here needs no discard().
    if (std::optional<QString> problem = unpacker.survey())
        return problem;
    std::optional<QString> problem = unpacker.unpack();
    if (problem)
        unpacker.discard();
    return problem;
}

} // namespace mosalo
