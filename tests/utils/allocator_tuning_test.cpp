/*
 * Starts a separate probe program under a chosen GLIBC_TUNABLES value and compares the lines it
 * prints. The probe prints "started" each time its main() begins, so the number of those lines
 * tells how often the program ran.
 */
#include "support/test_registry.h"
#include "utils/allocator_tuning.h"

#include <QProcess>
#include <QTest>

using namespace mosalo;

class AllocatorTuningTest : public QObject {
    Q_OBJECT
private:
    // The probe's output lines, started with `tunables` in GLIBC_TUNABLES (none: unset).
    static QStringList probeOutput(const QString &tunables)
    {
        QProcess probe;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The value inherited from the shell goes first, so the tester's own setting can't decide
        // the result.
        environment.remove(QStringLiteral("GLIBC_TUNABLES"));
        if (!tunables.isEmpty())
            environment.insert(QStringLiteral("GLIBC_TUNABLES"), tunables);
        probe.setProcessEnvironment(environment);
        // The second argument holds a space, which shows that a restart passes it on unsplit.
        probe.start(QStringLiteral(MOSALO_ALLOCATOR_TUNING_PROBE),
            { QStringLiteral("--first"), QStringLiteral("two words") });
        // A failure comes back as a one-line list, so the caller's comparison fails and shows this
        // text.
        if (!probe.waitForFinished(30'000) || probe.exitCode() != 0)
            return { QStringLiteral("the probe failed") };
        return QString::fromUtf8(probe.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    }

private Q_SLOTS:
    void restartsOnceWithTheTunablesAndTheSameArguments()
    {
#if !defined(__GLIBC__)
        QSKIP("only glibc reads these tunables");
#endif
        // Two starts: the first run and its restart. A third line would mean that the restarted
        // program restarted again.
        const QStringList expected { QStringLiteral("started"),
            QStringLiteral("started"),
            QStringLiteral("tunables=") + QLatin1String(kAllocatorTunables),
            QStringLiteral("argument=--first"),
            QStringLiteral("argument=two words") };
        QCOMPARE(probeOutput({}), expected);
    }

    void leavesTunablesThatAreSetAlone()
    {
        // One start only: a value that is already set stops the restart.
        const QStringList expected { QStringLiteral("started"),
            QStringLiteral("tunables=glibc.malloc.tcache_count=7"),
            QStringLiteral("argument=--first"),
            QStringLiteral("argument=two words") };
        QCOMPARE(probeOutput(QStringLiteral("glibc.malloc.tcache_count=7")), expected);
    }
};

MOSALO_TEST(AllocatorTuningTest)
#include "allocator_tuning_test.moc"
