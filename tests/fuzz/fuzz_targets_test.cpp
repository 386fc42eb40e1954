#include "fuzz_targets.h"
#include "support/test_registry.h"
#include "utils/logger.h"

#include <spdlog/logger.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

using namespace mosalo;

namespace {

// The source tree's fuzz/ folder, so that a seed or reproducer added there is replayed at once.
const QString kFuzzDir = QStringLiteral(MOSALO_FUZZ_SOURCE_DIR);
// Set in the environment of the process that replays one file.
constexpr const char *kReplayOneVariable = "MOSALO_FUZZ_REPLAY_ONE";
// Generous for one input under the sanitizers; the fuzzers stop an input after 30 s.
constexpr int kReplayTimeoutMs = 300'000;

QStringList targetNames()
{
    QStringList names;
    for (const FuzzTarget &target : fuzzTargets())
        names.append(QString::fromLatin1(target.name));
    return names;
}

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// One row per file of <fuzz>/<kind>/<target>/.
void addFileRows(const QString &kind)
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("path");
    for (const QString &target : targetNames()) {
        const QString folder = kFuzzDir + u'/' + kind + u'/' + target;
        for (const QString &file : filesIn(folder))
            QTest::newRow(qPrintable(target + u'/' + file)) << target << folder + u'/' + file;
    }
}

// Runs the file through its target's entry function in this process.
void replayHere(const QString &targetName, const QString &path)
{
    const FuzzTarget *target = fuzzTargetNamed(targetName.toStdString());
    QVERIFY(target);
    QFile file(path);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
    const QByteArray input = file.readAll();
    try {
        QCOMPARE(target->run(reinterpret_cast<const std::uint8_t *>(input.constData()),
                     static_cast<std::size_t>(input.size())),
            0);
    } catch (...) {
        QFAIL(describeCurrentException().c_str());
    }
}

// Replays the current row in a process of its own: a reproducer of a fault that is not fixed yet
// may crash (a stack overflow, a sanitizer report), and then only its own row fails. QtTest's
// crash handler is off there, as it would spend minutes printing a deep stack.
void replayInOwnProcess()
{
    QProcess replay;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kReplayOneVariable), QStringLiteral("1"));
    replay.setProcessEnvironment(environment);
    replay.setProcessChannelMode(QProcess::MergedChannels);
    replay.start(QCoreApplication::applicationFilePath(),
        { QStringLiteral("-class"),
            QStringLiteral("FuzzTargetsTest"),
            QStringLiteral("-nocrashhandler"),
            QString::fromLatin1(QTest::currentTestFunction()) + u':'
                + QString::fromLocal8Bit(QTest::currentDataTag()) });
    QVERIFY2(replay.waitForFinished(kReplayTimeoutMs), "the replay did not finish");
    if (replay.exitStatus() != QProcess::NormalExit || replay.exitCode() != 0) {
        // The end of the output holds the failure or the sanitizer's summary.
        const QByteArray output = replay.readAll();
        QFAIL(qPrintable(QStringLiteral("the replay ended with %1:\n%2")
                             .arg(replay.exitStatus() == QProcess::NormalExit
                                     ? QStringLiteral("exit code %1").arg(replay.exitCode())
                                     : QStringLiteral("a crash"),
                                 QString::fromLocal8Bit(output.right(4000)))));
    }
}

void replay(const QString &target, const QString &path)
{
    if (qEnvironmentVariableIsSet(kReplayOneVariable))
        replayHere(target, path);
    else
        replayInOwnProcess();
}

} // namespace

// Replays every seed and every reproducer of fuzz/ through the entry functions the libFuzzer
// programs run, so that a fault found once stays found in the ordinary test run.
class FuzzTargetsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // The readers log every input they refuse.
        previousLevel_ = logger().backend()->level();
        logger().backend()->set_level(spdlog::level::off);
    }

    void cleanupTestCase() { logger().backend()->set_level(previousLevel_); }

    void everyTargetHasSeedsAndEveryFolderATarget()
    {
        const QStringList names = targetNames();
        for (const QString &name : names)
            QVERIFY2(
                !filesIn(kFuzzDir + QStringLiteral("/corpus/") + name).isEmpty(), qPrintable(name));
        for (const QString &kind : { QStringLiteral("corpus"), QStringLiteral("reproducers") }) {
            for (const QString &folder :
                QDir(kFuzzDir + u'/' + kind).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
                QVERIFY2(names.contains(folder), qPrintable(kind + u'/' + folder));
            }
        }
    }

    void replaysSeeds_data() { addFileRows(QStringLiteral("corpus")); }

    void replaysSeeds()
    {
        QFETCH(QString, target);
        QFETCH(QString, path);
        replay(target, path);
    }

    void replaysReproducers_data() { addFileRows(QStringLiteral("reproducers")); }

    void replaysReproducers()
    {
        QFETCH(QString, target);
        QFETCH(QString, path);
        replay(target, path);
    }

private:
    spdlog::level::level_enum previousLevel_ = spdlog::level::trace;
};

MOSALO_TEST(FuzzTargetsTest)
#include "fuzz_targets_test.moc"
