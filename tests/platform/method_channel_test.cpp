/*
 * Exercises the method channel in both directions through a ChannelRegistry local to each test.
 * MethodChannel::invoke goes to the host handler registered under the channel's name, and
 * invokeApp on the registry goes to the handler the channel has set. Arguments, answers and errors
 * must come through unchanged, and a missing handler must show as ChannelNotImplemented.
 */
#include "platform/method_channel.h"
#include "support/await_task.h"
#include "support/test_registry.h"

#include <QCoro/QCoroTask>
#include <QTest>

using namespace mosalo;

using test::awaitTask;

class MethodChannelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void callReachesTheHostHandler()
    {
        ChannelRegistry registry;
        registry.setHostHandler(
            "mosalo_native/storage", [](QString method, QVariant args) -> QCoro::Task<QVariant> {
                // The handler echoes the method and one argument, so the answer proves that both
                // arrived.
                co_return QVariantMap { { "method", method },
                    { "path", args.toMap().value("path") } };
            });
        MethodChannel channel("mosalo_native/storage", &registry);
        const QVariantMap answer
            = awaitTask(channel.invoke("freeBytes", QVariantMap { { "path", "/tmp" } })).toMap();
        QCOMPARE(answer.value("method").toString(), QStringLiteral("freeBytes"));
        QCOMPARE(answer.value("path").toString(), QStringLiteral("/tmp"));
    }

    void channelWithoutHandlerIsNotImplemented()
    {
        ChannelRegistry registry;
        MethodChannel channel("mosalo_native/clipboard", &registry);
        // The exception comes out of awaiting the task, so the await belongs inside the checked
        // expression.
        QVERIFY_THROWS_EXCEPTION(ChannelNotImplemented, awaitTask(channel.invoke("hasImage")));
    }

    void handlerErrorReachesTheCaller()
    {
        ChannelRegistry registry;
        registry.setHostHandler(
            "mosalo_native/updater", [](QString, QVariant) -> QCoro::Task<QVariant> {
                throw ChannelCallError("busy", "A download is running");
                // Never reached, but the keyword makes the lambda a coroutine: the throw above is
                // then kept in the task and raised again when it is awaited.
                co_return {};
            });
        MethodChannel channel("mosalo_native/updater", &registry);
        try {
            awaitTask(channel.invoke("check"));
            // QFAIL returns from the test, so a call that wrongly succeeds cannot slip past the
            // catch block.
            QFAIL("the call should have failed");
        } catch (const ChannelCallError &error) {
            QCOMPARE(error.code(), QStringLiteral("busy"));
        }
    }

    void hostCallsReachTheApplicationHandler()
    {
        ChannelRegistry registry;
        MethodChannel channel("mosalo_native/updater", &registry);
        // The handler writes to this local by reference, which works because the task is awaited
        // before the test ends.
        QVariant received;
        channel.setMethodCallHandler([&](QString method, QVariant args) -> QCoro::Task<QVariant> {
            received = args;
            co_return method;
        });
        const QVariant answer
            = awaitTask(registry.invokeApp("mosalo_native/updater", "progress", QVariant(42)));
        QCOMPARE(answer.toString(), QStringLiteral("progress"));
        QCOMPARE(received.toInt(), 42);

        // A null handler takes the registration back, after which the host sees the same error as
        // for a channel that never had one.
        channel.setMethodCallHandler(nullptr);
        QVERIFY_THROWS_EXCEPTION(
            ChannelNotImplemented, awaitTask(registry.invokeApp("mosalo_native/updater", "x", {})));
    }
};

MOSALO_TEST(MethodChannelTest)
#include "method_channel_test.moc"
