#include "main_window.h"
#include "platform/channel_registry.h"
#include "support/test_registry.h"

#include <QLabel>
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
        QVERIFY(window->findChild<QLabel *>("placeholder"));
        QVERIFY(window->close());
    }
};

MOSALO_TEST(MainWindowTest)
#include "main_window_test.moc"
