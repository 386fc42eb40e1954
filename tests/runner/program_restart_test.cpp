// The updated program starts only after this one has closed the account's database and stopped
// taking later starts, and never with the link the old run was started with.
#include "program_restart.h"
#include "single_instance.h"

#include "support/await_task.h"
#include "support/log_capture.h"
#include "support/test_registry.h"

#include <QCoro/QCoroTimer>
#include <QTemporaryDir>
#include <QTest>

using namespace mosalo;

class ProgramRestartTest : public QObject {
    Q_OBJECT
private:
    struct Launch {
        QString program;
        QStringList arguments;
        // Noted at the moment of the launch, when a new program would meet this one if it still
        // listened.
        bool othersStillReachThisProgram = false;
    };

private Q_SLOTS:
    void theRestartWaitsForTheShutdownAndDropsTheLink()
    {
        QTemporaryDir dir;
        // The socket lies in a temporary folder, so a copy of the program in use on the same
        // computer is not disturbed.
        SingleInstance instance(dir.filePath(QStringLiteral("mosalo.instance")));
        QVERIFY(instance.listen());
        ProgramRestart restart;
        QStringList order;
        QList<Launch> launches;
        // What the update engine asks for when it restarts to update.
        restart.request(QStringLiteral("/opt/mosalo/lib/mosalo/mosalo"),
            { QStringLiteral("--verbose"), QStringLiteral("mosalo://tab_open/stats") });
        // A request is only kept at this point; the launch belongs to endRun below.
        QVERIFY(restart.isRequested());
        QVERIFY(order.isEmpty());

        test::awaitTask(endRun(
            [&order]() -> QCoro::Task<> {
                // The pause makes the shutdown really suspend. If endRun did not wait for it,
                // "started" would come before "database closed" in the list.
                co_await QCoro::sleepFor(std::chrono::milliseconds(20));
                order << QStringLiteral("database closed");
            },
            instance,
            restart,
            [&](const QString &program, const QStringList &arguments) {
                order << QStringLiteral("started");
                // isListening is read inside the launch, because its value after endRun would not
                // tell what held at that moment.
                launches << Launch { program, arguments, instance.isListening() };
                return true;
            }));

        QCOMPARE(order, (QStringList { "database closed", "started" }));
        QCOMPARE(launches.size(), 1);
        QCOMPARE(launches[0].program, QStringLiteral("/opt/mosalo/lib/mosalo/mosalo"));
        QCOMPARE(launches[0].arguments, QStringList { QStringLiteral("--verbose") });
        QVERIFY(!launches[0].othersStillReachThisProgram);
        // The request is used up by the launch, so it can't start the program twice.
        QVERIFY(!restart.isRequested());
    }

    void aRunWithoutAnUpdateStartsNothing()
    {
        QTemporaryDir dir;
        SingleInstance instance(dir.filePath(QStringLiteral("mosalo.instance")));
        QVERIFY(instance.listen());
        ProgramRestart restart;
        int launches = 0;
        // This shutdown ends without suspending, so endRun also has to cope with a task that is
        // finished at once.
        test::awaitTask(endRun([]() -> QCoro::Task<> { co_return; },
            instance,
            restart,
            [&](const QString &, const QStringList &) { return ++launches > 0; }));
        QCOMPARE(launches, 0);
        // The instance stops listening at the end of a run even when nothing is to be started.
        QVERIFY(!instance.isListening());
    }

    void aRestartThatDoesNotStartIsLogged()
    {
        ProgramRestart restart;
        restart.request(QStringLiteral("/nowhere/mosalo"), {});
        test::LogCapture log;
        // The launcher's false comes back as the result of run, and the log names the program that
        // was asked for.
        QVERIFY(!restart.run([](const QString &, const QStringList &) { return false; }));
        QCOMPARE(log.count(test::LogCapture::Level::error,
                     QStringLiteral("The updated program could not be started: /nowhere/mosalo")),
            1);
    }
};

MOSALO_TEST(ProgramRestartTest)
#include "program_restart_test.moc"
