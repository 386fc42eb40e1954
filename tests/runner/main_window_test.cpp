#include "main_window.h"
#include "platform/channel_registry.h"
#include "support/test_registry.h"

#include <QTest>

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
        QCOMPARE(window->size().expandedTo(MainWindow::kMinimumSize), window->size());
        QVERIFY(window->close());
    }
};

MOSALO_TEST(MainWindowTest)
#include "main_window_test.moc"
