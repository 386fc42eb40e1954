/*
 * Checks the host side of the storage and clipboard channels. Each test makes a registry, lets
 * NativeChannels put its handlers into it, and then asks either through the query functions the
 * program uses or through a raw MethodChannel when the request itself has to be malformed. The
 * registry has to outlive the host, so it is declared first.
 */
#include "native_channels.h"
#include "platform/channel_registry.h"
#include "platform/method_channel.h"
#include "services/native_queries.h"
#include "support/await_task.h"
#include "support/log_capture.h"
#include "support/test_registry.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>

using namespace mosalo;
using test::awaitTask;
using test::LogCapture;

class NativeChannelsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The clipboard belongs to the whole application, so what one test puts there would be seen by
    // the next.
    void cleanup() { QGuiApplication::clipboard()->clear(); }

    void answersFreeBytesOfTheTemporaryFolder()
    {
        QTemporaryDir dir;
        ChannelRegistry channels;
        NativeChannels host(&channels);
        LogCapture log;
        const auto free = awaitTask(freeDiskSpace(&channels, dir.path()));
        QVERIFY(free.has_value());
        QVERIFY(*free > 0);
        // A query that fails logs a warning, as the last test shows, so an empty log confirms that
        // the number came from the host.
        QCOMPARE(log.lines(LogCapture::Level::warning).size(), 0);
    }

    void rejectsOtherMethodsAndArgumentsWithoutAPath_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariant>("arguments");
        // The path is valid here, so the method's name is the sole reason for the refusal.
        QTest::newRow("other method")
            << "totalBytes" << QVariant(QVariantMap { { "path", "/tmp" } });
        QTest::newRow("no path") << "freeBytes" << QVariant(QVariantMap {});
        QTest::newRow("path not a text") << "freeBytes" << QVariant(QVariantMap { { "path", 42 } });
        // The path is given directly as a text instead of under the key "path" in a map.
        QTest::newRow("not a map") << "freeBytes" << QVariant(QStringLiteral("/tmp"));
    }

    void rejectsOtherMethodsAndArgumentsWithoutAPath()
    {
        QFETCH(QString, method);
        QFETCH(QVariant, arguments);
        ChannelRegistry channels;
        NativeChannels host(&channels);
        MethodChannel channel("mosalo_native/storage", &channels);
        // Unusable arguments are refused with the same exception as an unknown method, so a caller
        // can't tell the two apart.
        QVERIFY_THROWS_EXCEPTION(
            ChannelNotImplemented, awaitTask(channel.invoke(method, arguments)));
    }

    void answersNullForAPathWithoutAVolume()
    {
        ChannelRegistry channels;
        NativeChannels host(&channels);
        MethodChannel channel("mosalo_native/storage", &channels);
        // This request is well formed, so it is answered with null instead of an exception: the
        // path is fine as an argument but leads to no volume.
        const QVariant answer = awaitTask(
            channel.invoke("freeBytes", QVariantMap { { "path", "/no/such/folder/anywhere" } }));
        QVERIFY(answer.isNull());
    }

    void tellsWhetherTheClipboardHoldsAnImage()
    {
        ChannelRegistry channels;
        NativeChannels host(&channels);
        // Text comes first, so that a query which merely looks for a filled clipboard would fail.
        QGuiApplication::clipboard()->setText(QStringLiteral("just words"));
        QCOMPARE(awaitTask(clipboardHasImage(&channels)), false);

        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        QGuiApplication::clipboard()->setImage(image);
        QCOMPARE(awaitTask(clipboardHasImage(&channels)), true);
    }

    void removesItsHandlersWhenDestroyed()
    {
        ChannelRegistry channels;
        {
            // The host lives only inside this block, while the registry goes on without it.
            NativeChannels host(&channels);
        }
        LogCapture log;
        // With the handler gone the query does not throw: it gives no value and logs one warning.
        QCOMPARE(awaitTask(freeDiskSpace(&channels, QDir::tempPath())), std::nullopt);
        QCOMPARE(log.count(LogCapture::Level::warning, "Free disk space unknown: "), 1);
    }
};

MOSALO_TEST(NativeChannelsTest)
#include "native_channels_test.moc"
