/*
 * Raises real termination signals in the test's own process and checks that each becomes one
 * quitRequested signal instead of ending the process.
 */
#include "quit_on_signal.h"
#include "support/test_registry.h"

#include <QSignalSpy>
#include <QTest>

#include <csignal>

using namespace mosalo;

class QuitOnSignalTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void terminationSignalRequestsAnOrderlyQuit_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
    }
    void terminationSignalRequestsAnOrderlyQuit()
    {
        QFETCH(int, signalNumber);
        // Must exist before the signal is raised, since the default action would end the test
        // program.
        QuitOnSignal quitOnSignal;
        QSignalSpy spy(&quitOnSignal, &QuitOnSignal::quitRequested);
        std::raise(signalNumber); // the process survives: the handler only notes the signal
        // The request arrives through the event loop, so the test waits up to five seconds for it.
        QVERIFY(spy.wait(5000));
        QCOMPARE(spy.count(), 1);
    }
};

MOSALO_TEST(QuitOnSignalTest)
#include "quit_on_signal_test.moc"
