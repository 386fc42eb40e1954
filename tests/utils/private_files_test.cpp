/*
 * Checks makePrivateFolder on real folders in a temporary directory by reading back their
 * permission bits. It must create missing folders with mode 0700, tighten an existing one, and
 * refuse a path where a link or a file stands in the way.
 */
#include "support/file_modes.h"
#include "support/test_registry.h"
#include "utils/private_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace mosalo;

// Folders of the person's pictures are made for the owner alone, whatever the file creation
// mask lets other programs make.
class PrivateFilesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void makesEveryMissingFolderForTheOwnerAlone()
    {
        // With this mask an ordinary mkdir gives 0755, so finding 0700 shows that the function
        // itself limits access.
        const test::ScopedUmask mask(022);
        QTemporaryDir dir;
        const QString deep = dir.filePath(QStringLiteral("cache/Mosalo/pasted"));
        QVERIFY(makePrivateFolder(deep));
        QCOMPARE(test::permissionBits(deep), 0700);
        // The parents made on the way must be closed too, not just the last folder.
        QCOMPARE(test::permissionBits(dir.filePath(QStringLiteral("cache"))), 0700);
        QCOMPARE(test::permissionBits(dir.filePath(QStringLiteral("cache/Mosalo"))), 0700);
        // Again: nothing to make, still true.
        QVERIFY(makePrivateFolder(deep));
    }

    void closesAFolderAnEarlierRunLeftOpen()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("appImageCache"));
        QVERIFY(QDir().mkdir(folder));
        // Sets the mode explicitly, so the folder starts at 0755 whatever mask the test runs
        // under.
        QVERIFY(QFile::setPermissions(folder,
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
        QCOMPARE(test::permissionBits(folder), 0755);
        QVERIFY(makePrivateFolder(folder));
        QCOMPARE(test::permissionBits(folder), 0700);
    }

    void refusesALinkOrAFileInItsPlace()
    {
        QTemporaryDir dir;
        const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkdir(elsewhere));
        // 0705 is an unusual mode, chosen here so that a change to it through the link would show.
        QVERIFY(QFile::setPermissions(elsewhere,
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                | QFile::ExeOther));
        const QString link = dir.filePath(QStringLiteral("link"));
        QVERIFY(QFile::link(elsewhere, link));
        QVERIFY(!makePrivateFolder(link));
        // Refusing isn't enough: the folder behind the link must also keep its mode.
        QCOMPARE(test::permissionBits(elsewhere), 0705);

        const QString file = dir.filePath(QStringLiteral("file"));
        QFile blocker(file);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        // Opening for writing created the file, which stays on disk as an obstacle.
        blocker.close();
        QVERIFY(!makePrivateFolder(file));
        // Here the file blocks a parent step of the path, so the folder below it can't be made.
        QVERIFY(!makePrivateFolder(dir.filePath(QStringLiteral("file/below"))));
    }
};

MOSALO_TEST(PrivateFilesTest)
#include "private_files_test.moc"
