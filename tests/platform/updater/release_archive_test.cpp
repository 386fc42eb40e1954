/*
 * Checks unpackReleaseArchive by giving it real zip files on disk and looking at what lands in the
 * target folder. The archives are built in memory by the devserver helpers, saved inside a
 * temporary folder and unpacked to a path in that same folder. An empty optional means success and
 * a string tells why the release was refused. The refusal tests match a fragment of that string
 * and then look at the disk, because a refused archive has to leave no target behind. Each test
 * makes its own fixture, so the tests share no files and can run in any order.
 */
#include "platform/updater/release_archive.h"
#include "release_zip.h"
#include "support/test_registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace mosalo;
using devserver::ZipEntry;

// Lets a list of entries be stored in a QVariant, which is how Qt Test passes table columns to
// QFETCH. It has to stand at global scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(QList<ZipEntry>)

namespace {

// The mode may also carry file type bits, which the "special file" row uses to describe a pipe.
ZipEntry file(const QString &name, const QByteArray &data = "data", int mode = 0644)
{
    return ZipEntry { .name = name, .data = data, .mode = mode, .symlink = false };
}

// The caller supplies the trailing slash in the name, which is what marks a directory in a zip.
ZipEntry folder(const QString &name, int mode = 0755)
{
    return ZipEntry { .name = name, .data = {}, .mode = mode, .symlink = false };
}

// A zip stores the target of a link as the content of its entry, so the target goes into data.
ZipEntry link(const QString &name, const QByteArray &target)
{
    return ZipEntry { .name = name, .data = target, .mode = 0777, .symlink = true };
}

// Uses lstat so that a link would report itself and not what it points to. The mask 07777 keeps
// the set-uid, set-gid and sticky bits, so a leftover 04000 would show up in a comparison. A
// failure gives -1, which equals no real mode.
int permissionsOf(const QString &path)
{
    struct stat status { };
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return -1;
    return int(status.st_mode & 07777);
}

// Owns the temporary folder, which is removed with its contents on destruction, so the fixture
// must outlive any use of the paths it hands out.
class ArchiveFixture {
public:
    ArchiveFixture() { QVERIFY(dir_.isValid()); }

    // Writes the archive of `entries` and gives its path.
    [[nodiscard]] QString zip(const QList<ZipEntry> &entries)
    {
        const QByteArray bytes = devserver::makeZip(entries);
        // The counter is raised first, so the names run release-1.zip, release-2.zip, and a second
        // archive does not overwrite the first.
        const QString path = dir_.filePath(QStringLiteral("release-%1.zip").arg(++zips_));
        QFile out(path);
        // An empty path stands for failure, a short write included, so callers can tell a broken
        // setup from a refused archive.
        if (bytes.isEmpty() || !out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            return {};
        return path;
    }

    // Where a release unpacks to: below a staging folder that does not exist yet either.
    [[nodiscard]] QString target() const
    {
        return dir_.filePath(QStringLiteral("stage/.mosalo-update/2.0"));
    }

    [[nodiscard]] QString path(const QString &name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
    int zips_ = 0;
};

} // namespace

class ReleaseArchiveTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void unpacksWithTheStoredModes()
    {
        ArchiveFixture fixture;
        // The folders share/notes and bin have no entries of their own, so unpacking has to create
        // them from the names of the files inside.
        const QString zip = fixture.zip({
            file(QStringLiteral("mosalo"), "#!/bin/sh\n", 0755),
            file(QStringLiteral("libmosalo_app.so"), QByteArray(200'000, 'x'), 0644),
            file(QStringLiteral("mosalo-release.json"), R"({"version":"2.0"})", 0666),
            folder(QStringLiteral("share/"), 0777),
            file(QStringLiteral("share/notes/readme.txt"), "read me", 0600),
            file(QStringLiteral("bin/tool"), "tool", 04777),
            link(QStringLiteral("current"), "share/notes/readme.txt"),
            link(QStringLiteral("bin/notes"), "../share/notes"),
        });
        QVERIFY(!zip.isEmpty());
        const QString target = fixture.target();
        const std::optional<QString> problem = unpackReleaseArchive(zip, target);
        QVERIFY2(!problem, qPrintable(problem.value_or(QString())));

        // The placeholder text differs from all expected contents, so a file that cannot be opened
        // fails the comparison with a readable value.
        const auto contents = [&](const QString &name) {
            QFile in(target + u'/' + name);
            return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("(missing)");
        };
        QCOMPARE(contents(QStringLiteral("mosalo")), QByteArray("#!/bin/sh\n"));
        QCOMPARE(contents(QStringLiteral("libmosalo_app.so")), QByteArray(200'000, 'x'));
        // Reads through the link: from bin, "../share/notes" leads to share/notes, so this also
        // proves that the relative target resolves.
        QCOMPARE(contents(QStringLiteral("bin/notes/readme.txt")), QByteArray("read me"));
        QCOMPARE(contents(QStringLiteral("current")), QByteArray("read me"));
        // Executables stay executable; nothing is writable by others or keeps special bits.
        QCOMPARE(permissionsOf(target), 0755);
        // The expected modes equal the stored ones masked with 0755: 0666 becomes 0644, 04777
        // becomes 0755 and 0600 stays as it is.
        QCOMPARE(permissionsOf(target + QStringLiteral("/mosalo")), 0755);
        QCOMPARE(permissionsOf(target + QStringLiteral("/libmosalo_app.so")), 0644);
        QCOMPARE(permissionsOf(target + QStringLiteral("/mosalo-release.json")), 0644);
        QCOMPARE(permissionsOf(target + QStringLiteral("/share")), 0755);
        QCOMPARE(permissionsOf(target + QStringLiteral("/share/notes")), 0755);
        QCOMPARE(permissionsOf(target + QStringLiteral("/share/notes/readme.txt")), 0600);
        QCOMPARE(permissionsOf(target + QStringLiteral("/bin/tool")), 0755);
        // Qt gives the link target as an absolute path, resolved from the folder of the link,
        // although the stored text is relative.
        QCOMPARE(QFileInfo(target + QStringLiteral("/current")).symLinkTarget(),
            target + QStringLiteral("/share/notes/readme.txt"));
        QVERIFY(QFileInfo(target + QStringLiteral("/bin/notes")).isSymLink());
    }

    void unpacksAFolderZippedWhole()
    {
        ArchiveFixture fixture;
        const QString source = fixture.path(QStringLiteral("program"));
        QVERIFY(QDir().mkpath(source + QStringLiteral("/plugins")));
        QFile program(source + QStringLiteral("/mosalo"));
        QVERIFY(program.open(QIODevice::WriteOnly));
        program.write("binary");
        program.close();
        // Sets 0755 explicitly, since the mode of a newly created file depends on the umask and
        // would not be executable.
        QVERIFY(program.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner
            | QFileDevice::ExeOwner | QFileDevice::ReadGroup | QFileDevice::ExeGroup
            | QFileDevice::ReadOther | QFileDevice::ExeOther));
        // The first argument is written into the link unchanged, so it is relative to plugins and
        // not to the working directory.
        QVERIFY(QFile::link(QStringLiteral("../mosalo"), source + QStringLiteral("/plugins/up")));

        const QByteArray bytes = devserver::zipFolder(source);
        QVERIFY(!bytes.isEmpty());
        QFile zip(fixture.path(QStringLiteral("whole.zip")));
        QVERIFY(zip.open(QIODevice::WriteOnly));
        zip.write(bytes);
        zip.close();

        const QString target = fixture.target();
        const std::optional<QString> problem = unpackReleaseArchive(zip.fileName(), target);
        QVERIFY2(!problem, qPrintable(problem.value_or(QString())));
        QCOMPARE(permissionsOf(target + QStringLiteral("/mosalo")), 0755);
        // The link has to lead to the unpacked program; an absolute link would still point into
        // the source folder.
        QCOMPARE(QFileInfo(target + QStringLiteral("/plugins/up")).symLinkTarget(),
            target + QStringLiteral("/mosalo"));
    }

    // Qt Test pairs this table with the test of the same name and runs that once per row. The
    // reason is a fragment of the expected message, so a row cannot pass by being refused on other
    // grounds.
    void refusesHostileArchives_data()
    {
        QTest::addColumn<QList<ZipEntry>>("entries");
        QTest::addColumn<QString>("reason");
        // A sound entry comes first, so that a refusal also has something to clear away.
        const ZipEntry sound = file(QStringLiteral("mosalo"), "#!/bin/sh\n", 0755);
        QTest::newRow("climbs out")
            << QList { sound, file(QStringLiteral("../x")) } << "climbs out";
        // The first ".." only undoes "a"; the second one leaves the target.
        QTest::newRow("climbs out deeper")
            << QList { sound, file(QStringLiteral("a/../../x")) } << "climbs out";
        QTest::newRow("absolute") << QList { sound, file(QStringLiteral("/etc/x")) } << "absolute";
        QTest::newRow("backslash") << QList { sound, file(QStringLiteral("..\\x")) } << "backslash";
        QTest::newRow("no name") << QList { sound, file(QString()) } << "without a name";
        QTest::newRow("link to an absolute path")
            << QList { sound, link(QStringLiteral("etc"), "/etc") } << "absolute path";
        // Link targets count from the folder of the link: from lib, one ".." reaches the release
        // root and the second leaves it.
        QTest::newRow("link outside")
            << QList { sound, link(QStringLiteral("lib/up"), "../../x") } << "leads outside";
        // Shortening the text "here/.." would give the release root. Following it does not: "here"
        // already is the root, so ".." goes above it.
        QTest::newRow("link outside through a link") << QList {
            sound, link(QStringLiteral("here"), "."), link(QStringLiteral("parent"), "here/..")
        } << "leads outside";
        QTest::newRow("link loop")
            << QList { sound, link(QStringLiteral("a"), "b"), link(QStringLiteral("b"), "a") }
            << "leads outside";
        // The file would land in lib, inside the release, yet writing through a link is refused
        // whatever it points to.
        QTest::newRow("written through a link") << QList { sound,
            folder(QStringLiteral("lib/")),
            link(QStringLiteral("other"), "lib"),
            file(QStringLiteral("other/x")) } << "below a link";
        // "./mosalo" and "mosalo" are different strings for the same path, so duplicates must be
        // found after the name is normalised.
        QTest::newRow("twice") << QList { sound, file(QStringLiteral("./mosalo")) }
                               << "appears twice";
        QTest::newRow("file over a folder")
            << QList { sound, file(QStringLiteral("mosalo/x")) } << "below a link or a file";
        QTest::newRow("special file")
            << QList { sound, file(QStringLiteral("pipe"), {}, S_IFIFO | 0644) } << "special";
    }

    void refusesHostileArchives()
    {
        QFETCH(QList<ZipEntry>, entries);
        QFETCH(QString, reason);
        ArchiveFixture fixture;
        const QString zip = fixture.zip(entries);
        QVERIFY(!zip.isEmpty());
        const QString target = fixture.target();
        const std::optional<QString> problem = unpackReleaseArchive(zip, target);
        QVERIFY(problem);
        QVERIFY2(problem->contains(reason), qPrintable(*problem));
        QVERIFY(!QFileInfo::exists(target));
        // exists() follows links and reports false for a dangling one, so a link left at the
        // target needs its own check.
        QVERIFY(!QFileInfo(target).isSymLink());
    }

    void refusesAnExistingFolder()
    {
        ArchiveFixture fixture;
        const QString zip = fixture.zip({ file(QStringLiteral("mosalo")) });
        const QString target = fixture.path(QStringLiteral("installed"));
        QVERIFY(QDir().mkpath(target));
        // A marker that shows the clean-up after a refusal does not touch a folder that was there
        // before.
        QFile kept(target + QStringLiteral("/kept"));
        QVERIFY(kept.open(QIODevice::WriteOnly));
        kept.close();

        const std::optional<QString> problem = unpackReleaseArchive(zip, target);
        QVERIFY(problem);
        QVERIFY2(problem->contains(QStringLiteral("already exists")), qPrintable(*problem));
        QVERIFY(QFileInfo::exists(kept.fileName()));
        QVERIFY(!QFileInfo::exists(target + QStringLiteral("/mosalo")));
    }

    void refusesWhatIsNoArchive()
    {
        ArchiveFixture fixture;
        QFile notZip(fixture.path(QStringLiteral("page.zip")));
        QVERIFY(notZip.open(QIODevice::WriteOnly));
        notZip.write("<html>Not found</html>");
        notZip.close();
        const QString target = fixture.target();
        // Covers a file that is no zip and a path where no file was made. Both can use one target,
        // since a refusal leaves nothing there.
        for (const QString &zip : { notZip.fileName(), fixture.path(QStringLiteral("gone.zip")) }) {
            const std::optional<QString> problem = unpackReleaseArchive(zip, target);
            QVERIFY(problem);
            QVERIFY2(problem->contains(QStringLiteral("cannot be opened")), qPrintable(*problem));
            QVERIFY(!QFileInfo::exists(target));
        }
    }

    void refusesTooManyEntries()
    {
        ArchiveFixture fixture;
        QList<ZipEntry> entries;
        // Counts from 0 to 10000, one entry past the limit; the files are empty to keep the
        // archive small.
        for (int at = 0; at < 10'001; ++at)
            entries.append(file(QStringLiteral("f%1").arg(at), {}));
        const QString zip = fixture.zip(entries);
        QVERIFY(!zip.isEmpty());
        const std::optional<QString> problem = unpackReleaseArchive(zip, fixture.target());
        QVERIFY(problem);
        QVERIFY2(
            problem->contains(QStringLiteral("more than 10000 entries")), qPrintable(*problem));
        QVERIFY(!QFileInfo::exists(fixture.target()));
    }

    // The sizes an archive states are checked before anything is written.
    void refusesArchivesThatUnpackTooLarge()
    {
        QByteArray bytes = devserver::makeZip({
            file(QStringLiteral("a"), QByteArray(1000, 'x')),
            file(QStringLiteral("b"), QByteArray(1000, 'x')),
        });
        QVERIFY(!bytes.isEmpty());
        // Each entry now states 1.5 GiB, in its local and its central header alike.
        const auto stateSize = [&bytes](const QByteArray &signature, qsizetype sizeOffset) {
            int patched = 0;
            for (qsizetype at = bytes.indexOf(signature); at >= 0;
                 at = bytes.indexOf(signature, at + 4)) {
                qToLittleEndian<quint32>(0x6000'0000, bytes.data() + at + sizeOffset);
                ++patched;
            }
            return patched;
        };
        // The size sits at byte 22 of a local header and byte 24 of a central one. A count of two
        // each confirms that both entries were patched and that no stray match was. One entry
        // alone stays below 2 GiB; only the sum of 3 GiB exceeds it.
        QCOMPARE(stateSize(QByteArray("PK\x03\x04", 4), 22), 2);
        QCOMPARE(stateSize(QByteArray("PK\x01\x02", 4), 24), 2);
        ArchiveFixture fixture;
        QFile zip(fixture.path(QStringLiteral("bomb.zip")));
        QVERIFY(zip.open(QIODevice::WriteOnly));
        zip.write(bytes);
        zip.close();

        const std::optional<QString> problem
            = unpackReleaseArchive(zip.fileName(), fixture.target());
        QVERIFY(problem);
        QVERIFY2(problem->contains(QStringLiteral("more than 2 GiB")), qPrintable(*problem));
        QVERIFY(!QFileInfo::exists(fixture.target()));
    }

    // A write that fails half way (the disk is full) refuses the release and leaves nothing.
    void refusesWhenWritingFails()
    {
        ArchiveFixture fixture;
        // The first file fits under the limit set below and the second does not, so the failure
        // comes after something has been written. The archive is built before the limit applies,
        // as it could hit the limit itself.
        const QString zip = fixture.zip({
            file(QStringLiteral("mosalo"), "#!/bin/sh\n", 0755),
            file(QStringLiteral("libmosalo_app.so"), QByteArray(500'000, 'x')),
        });
        QVERIFY(!zip.isEmpty());
        // Files of this process may not grow past 100 kB for the moment: writes fail with EFBIG.
        rlimit previous {};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &previous), 0);
        // By default SIGXFSZ ends the process; once it is ignored, the write returns an error that
        // the unpacker can report.
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = previous;
        // Only the soft limit is lowered, because an unprivileged process could not raise the hard
        // limit again.
        small.rlim_cur = 100'000;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        // The result is kept and checked only after the limit and the handler are restored: a
        // failing QVERIFY returns at once and would leave both in place for later tests.
        const std::optional<QString> problem = unpackReleaseArchive(zip, fixture.target());
        ::setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);

        QVERIFY(problem);
        QVERIFY2(problem->contains(QStringLiteral("libmosalo_app.so"))
                && problem->contains(QStringLiteral("cannot be written")),
            qPrintable(*problem));
        QVERIFY(!QFileInfo::exists(fixture.target()));
    }
};

// The moc output is included below because the Q_OBJECT class is declared in this source file and
// not in a header.
MOSALO_TEST(ReleaseArchiveTest)
#include "release_archive_test.moc"
