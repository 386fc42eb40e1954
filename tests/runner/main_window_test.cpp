/*
 * Opens the real main window over an empty channel registry and checks its title, its smallest
 * size and its closing. It then talks to the window's updater through that registry, as a caller
 * of the channel would. The registry is declared before the window in both tests, because the
 * window is given a pointer to it and is destroyed first.
 */
#include "main_window.h"
#include "platform/channel_registry.h"
#include "support/await_task.h"
#include "support/test_registry.h"

#include <QTest>
#include <QVariantMap>

using namespace mosalo;

class MainWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void opensTitledMosaloAndClosesCleanly()
    {
        ChannelRegistry channels;
        auto window = std::make_unique<MainWindow>(&channels);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QCOMPARE(window->windowTitle(), QStringLiteral("Mosalo"));
        // Smaller than the workspace's frame is refused.
        window->resize(640, 400);
        // expandedTo takes the larger value for each side, so the two sizes are equal only if
        // neither side is below the minimum. With a minimum of 800 by 500, say, a window of 640 by
        // 400 would expand to 800 by 500 and fail.
        QCOMPARE(window->size().expandedTo(MainWindow::kMinimumSize), window->size());
        QVERIFY(window->close());
    }

    // Run from the build folder the program is not installed: the updater says so, finds no
    // update, and refuses to download or restart rather than pretending it did.
    void theUpdaterOfAProgramThatIsNotInstalledDoesNothing()
    {
        ChannelRegistry channels;
        MainWindow window(&channels);
        const QString channel = QStringLiteral("mosalo_native/updater");
        const QVariantMap arguments { { QStringLiteral("feedUrl"),
                                          QStringLiteral("http://127.0.0.1:1/appcast.xml") },
            { QStringLiteral("headers"), QVariantMap {} } };
        // Waits for the host's answer and lets a ChannelCallError through to the caller, which the
        // loop below relies on.
        const auto call = [&](const QString &method) {
            auto task = channels.invokeHost(channel, method, arguments);
            return test::awaitTask(std::move(task));
        };

        const QVariantMap status = call(QStringLiteral("status")).toMap();
        QCOMPARE(status.value(QStringLiteral("installed")), QVariant(false));
        // A null answer stands for no update found; an exception here would fail the test.
        QVERIFY(call(QStringLiteral("check")).isNull());
        for (const QString &method : { QStringLiteral("download"), QStringLiteral("restart") }) {
            try {
                call(method);
                // Reached only when the call did not throw; QFAIL then leaves the test at once.
                QFAIL(qPrintable(method + QStringLiteral(" answered as if it worked")));
            } catch (const ChannelCallError &error) {
                // The error's code repeats the name of the refused method, while the message is
                // the same for both.
                QCOMPARE(error.code(), method);
                QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("Updater not started"));
            }
        }
    }
};

MOSALO_TEST(MainWindowTest)
#include "main_window_test.moc"
