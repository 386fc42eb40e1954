/*
 * Drives the updater client against a scripted host, both joined by one ChannelRegistry, and
 * checks what goes out, how loosely typed answers are read, and how errors and progress come back.
 * Each test that needs a host builds the registry first, then the host, which installs its handler
 * there, then the updater. Locals are destroyed in reverse, so the host can still remove its
 * handler from a living registry. Calls return tasks, which awaitTask runs to their end.
 */
#include "build_settings.h"
#include "desktop/update/desktop_updater.h"
#include "platform/channel_registry.h"
#include "scripted_updater_host.h"
#include "support/await_task.h"
#include "support/metatypes.h"
#include "support/test_registry.h"
#include "utils/service_addresses.h"

#include <QTest>

using namespace mosalo;

Q_DECLARE_METATYPE(mosalo::DesktopUpdaterStatus)
using test::awaitTask;
using Answer = test::ScriptedUpdaterHost::Answer;

namespace {
// Only handed to the updater and expected back unchanged as "feedUrl"; the scripted host records
// it and does nothing else with it.
const QString kFeed = QStringLiteral("http://127.0.0.1:1/api/desktop-updates/linux/appcast.xml");

// Plays the host reporting progress: calls the application's handler on the updater channel and
// waits for its answer. An error raised by that handler comes out of this call, which the tests
// use to see bad values refused.
QVariant sendProgress(ChannelRegistry &channels, const QVariant &value)
{
    return awaitTask(
        channels.invokeApp(kUpdaterChannel, QStringLiteral("downloadProgress"), value));
}
} // namespace

class DesktopUpdaterTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void feedUrlFollowsTheUpdateHostAndPlatform()
    {
        QCOMPARE(desktopUpdateFeedUrl(),
            serviceAddresses().updateFeedUrl + "/" + QString::fromUtf8(build::kPlatform)
                + "/appcast.xml");
    }

    void everyCallSendsTheFeedAndTheUserHeader_data()
    {
        QTest::addColumn<std::optional<QString>>("uid");
        QTest::addColumn<QVariantMap>("headers");
        // Signed out still means a "headers" entry, with an empty map; the comparison below would
        // fail if the key were left out.
        QTest::newRow("signed out") << std::optional<QString>() << QVariantMap {};
        QTest::newRow("signed in")
            << std::optional<QString>("u1") << QVariantMap { { "X-Mosalo-Uid", "u1" } };
    }
    void everyCallSendsTheFeedAndTheUserHeader()
    {
        QFETCH(std::optional<QString>, uid);
        QFETCH(QVariantMap, headers);
        ChannelRegistry channels;
        test::ScriptedUpdaterHost host(channels);
        DesktopUpdater updater(kFeed, &channels);

        awaitTask(updater.status(uid));
        awaitTask(updater.check(uid));
        awaitTask(updater.download([](int) {}, uid));
        awaitTask(updater.restart(uid));

        // Comparing the whole list shows that each call reached the host exactly once, in order
        // and under its own method name.
        QCOMPARE(host.calls, (QStringList { "status", "check", "download", "restart" }));
        const QVariantMap expected { { "feedUrl", kFeed }, { "headers", headers } };
        // as_const keeps the range loop from detaching the shared Qt list.
        for (const QVariant &arguments : std::as_const(host.arguments))
            QCOMPARE(arguments.toMap(), expected);
    }

    void statusReadsOnlyTheBooleanTrue_data()
    {
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<DesktopUpdaterStatus>("status");
        QTest::newRow("installed with version")
            << QVariant(QVariantMap { { "installed", true }, { "currentVersion", "1.4.0" } })
            << DesktopUpdaterStatus { true, "1.4.0" };
        // QVariant could turn the number 14 into the text "14"; the version must stay empty
        // instead, while "installed" still counts.
        QTest::newRow("installed, version not text")
            << QVariant(QVariantMap { { "installed", true }, { "currentVersion", 14 } })
            << DesktopUpdaterStatus { true, std::nullopt };
        QTest::newRow("not installed")
            << QVariant(QVariantMap { { "installed", false } }) << DesktopUpdaterStatus {};
        // QVariant::toBool() would give true for the text "true" and for the number 1, so this row
        // and the next hold only if the stored type itself is checked.
        QTest::newRow("text true")
            << QVariant(QVariantMap { { "installed", "true" } }) << DesktopUpdaterStatus {};
        QTest::newRow("number one")
            << QVariant(QVariantMap { { "installed", 1 } }) << DesktopUpdaterStatus {};
        QTest::newRow("key missing") << QVariant(QVariantMap {}) << DesktopUpdaterStatus {};
        // An invalid QVariant is the host's null answer and reads as not installed, not as an
        // error.
        QTest::newRow("no answer") << QVariant() << DesktopUpdaterStatus {};
    }
    void statusReadsOnlyTheBooleanTrue()
    {
        QFETCH(QVariant, answer);
        QFETCH(DesktopUpdaterStatus, status);
        ChannelRegistry channels;
        test::ScriptedUpdaterHost host(channels);
        DesktopUpdater updater(kFeed, &channels);
        // The fields are value, error, progress and hold. The answer is used up by the one status
        // call that follows.
        host.script("status", Answer { answer, {}, {}, false });
        QCOMPARE(awaitTask(updater.status(std::nullopt)), status);
    }

    void checkReadsTheVersionText_data()
    {
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<std::optional<QString>>("version");
        QTest::newRow("version") << QVariant(QVariantMap { { "version", "2.0.0" } })
                                 << std::optional<QString>("2.0.0");
        QTest::newRow("no answer") << QVariant() << std::optional<QString>();
        QTest::newRow("no version key") << QVariant(QVariantMap {}) << std::optional<QString>();
        // As with the status, a number is not converted to text; it counts as no version found.
        QTest::newRow("version not text")
            << QVariant(QVariantMap { { "version", 2 } }) << std::optional<QString>();
    }
    void checkReadsTheVersionText()
    {
        QFETCH(QVariant, answer);
        QFETCH(std::optional<QString>, version);
        ChannelRegistry channels;
        test::ScriptedUpdaterHost host(channels);
        DesktopUpdater updater(kFeed, &channels);
        host.script("check", Answer { answer, {}, {}, false });
        QCOMPARE(awaitTask(updater.check(std::nullopt)), version);
    }

    void hostErrorsReachTheCaller()
    {
        ChannelRegistry channels;
        test::ScriptedUpdaterHost host(channels);
        DesktopUpdater updater(kFeed, &channels);
        host.script("check", Answer::failing("An update check is already running"));
        try {
            awaitTask(updater.check(std::nullopt));
            // Reached only when the check returns normally; without it a lost error would let the
            // test pass.
            QFAIL("the check did not fail");
        } catch (const ChannelCallError &error) {
            // The scripted host throws with the method name as code, so "check" here shows that
            // code and message both cross the channel unchanged.
            QCOMPARE(error.code(), QStringLiteral("check"));
            QCOMPARE(QString::fromUtf8(error.what()),
                QStringLiteral("An update check is already running"));
        }
    }

    // The receiver hears the host only while its download call runs, whether that call ends
    // well or not; a bad progress value fails that one host call and the download goes on.
    void progressReachesOnlyTheRunningDownload_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("download succeeds") << false;
        QTest::newRow("download fails") << true;
    }
    void progressReachesOnlyTheRunningDownload()
    {
        QFETCH(bool, fails);
        ChannelRegistry channels;
        test::ScriptedUpdaterHost host(channels);
        DesktopUpdater updater(kFeed, &channels);
        // The host pushes 10, then holds the call open until release(), which leaves room to send
        // more progress while the download is running. Afterwards it fails or answers null,
        // depending on the row.
        host.script("download",
            Answer {
                {}, fails ? std::optional<QString>("Disk full") : std::nullopt, { 10 }, true });
        QList<int> heard;

        // The task starts at once and runs up to the host's hold, so the 10 has been heard before
        // anything is awaited. The receiver refers to `heard`, which is declared first and so
        // outlives the task.
        auto download = updater.download([&heard](int percent) { heard << percent; }, "u1");
        QCOMPARE(heard, QList<int> { 10 });
        QVERIFY_THROWS_EXCEPTION(ChannelCallError, sendProgress(channels, "half"));
        // A fraction is refused rather than rounded: 42.5 must not show up as 42 or 43 in the
        // list.
        QVERIFY_THROWS_EXCEPTION(ChannelCallError, sendProgress(channels, 42.5));
        QCOMPARE(sendProgress(channels, 42), QVariant());
        // Whole numbers wider than int are accepted as well; 43 arrives as a qint64 and is heard
        // as 43.
        QCOMPARE(sendProgress(channels, QVariant::fromValue<qint64>(43)), QVariant());
        // An unknown method is answered with null, and its 50 must not be mistaken for progress.
        QCOMPARE(awaitTask(channels.invokeApp(kUpdaterChannel, "somethingElse", 50)), QVariant());
        QCOMPARE(heard, (QList<int> { 10, 42, 43 }));

        host.release();
        if (fails)
            QVERIFY_THROWS_EXCEPTION(ChannelCallError, awaitTask(std::move(download)));
        else
            awaitTask(std::move(download));
        // A late report is still answered without an error, but the 70 goes nowhere: the list
        // keeps its three values in both rows.
        QCOMPARE(sendProgress(channels, 70), QVariant());
        QCOMPARE(heard, (QList<int> { 10, 42, 43 }));
    }
};

MOSALO_TEST(DesktopUpdaterTest)
#include "desktop_updater_test.moc"
