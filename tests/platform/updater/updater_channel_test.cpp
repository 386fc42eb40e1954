/*
 * Drives an UpdaterChannel through a real ChannelRegistry while a fake engine stands in for the
 * platform updater. A call goes from the registry to the channel and on to the engine, which
 * writes down what it was asked in a shared EngineScript. The test then plays the engine's part by
 * calling the listener, and checks how the waiting call is answered and which progress reaches the
 * application. The engine has a listener only after a call has started it, so a call has to come
 * before any engine event.
 */
#include "platform/channel_registry.h"
#include "platform/updater/update_engine.h"
#include "platform/updater/updater_channel.h"
#include "support/await_task.h"
#include "support/log_capture.h"
#include "support/test_registry.h"

#include <QCoro/QCoroTask>
#include <QTest>

#include <memory>

using namespace mosalo;

using test::awaitTask;
using test::LogCapture;

namespace {

const QString kChannel = QStringLiteral("mosalo_native/updater");
const QString kFeed = QStringLiteral("http://127.0.0.1:9/api/desktop-updates/linux/appcast.xml");

// What the fake engine does and what was asked of it; shared with the test, because the channel
// makes and owns the engine.
struct EngineScript {
    bool startSucceeds = true;
    bool canCheck = true;
    std::optional<QString> currentVersion = QStringLiteral("1.4.0");
    // Holds the calls in order. setHttpHeaders is not entered here, so tests that compare the
    // whole list see the feed, start and action calls alone.
    QStringList calls;
    QHash<QString, QString> headers;
    QString feedUrl;
    // Set by start, even a failing one, and cleared when the engine is destroyed.
    UpdateEngineListener *listener = nullptr;

    [[nodiscard]] qsizetype count(const QString &call) const { return calls.count(call); }
};

class FakeEngine final : public UpdateEngine {
public:
    explicit FakeEngine(std::shared_ptr<EngineScript> script)
        : script_(std::move(script))
    {
    }
    // The script outlives the engine. Clearing the pointer makes a later Fixture::engine() stop
    // with a message instead of following a dangling listener.
    ~FakeEngine() override { script_->listener = nullptr; }

    bool start(UpdateEngineError &error) override
    {
        script_->calls << QStringLiteral("start");
        script_->listener = listener();
        // The channel turns these fields into text as "description [domain code]", here "The
        // program is not installed [MosaloUpdater 3]".
        if (!script_->startSucceeds)
            error = { .description = QStringLiteral("The program is not installed"),
                .domain = QStringLiteral("MosaloUpdater"),
                .code = 3,
                .underlying = nullptr };
        return script_->startSucceeds;
    }
    [[nodiscard]] QString productName() const override { return QStringLiteral("Fake updater"); }
    [[nodiscard]] std::optional<QString> currentVersion() const override
    {
        return script_->currentVersion;
    }
    void setFeedUrl(const QString &feedUrl) override
    {
        script_->calls << QStringLiteral("setFeedUrl");
        script_->feedUrl = feedUrl;
    }
    void setHttpHeaders(const QHash<QString, QString> &headers) override
    {
        script_->headers = headers;
    }
    [[nodiscard]] bool canCheckNow() const override { return script_->canCheck; }
    void checkForUpdates() override { script_->calls << QStringLiteral("checkForUpdates"); }
    void installFoundUpdate() override { script_->calls << QStringLiteral("installFoundUpdate"); }
    void dismissFoundUpdate() override { script_->calls << QStringLiteral("dismissFoundUpdate"); }
    void installAndRelaunch() override { script_->calls << QStringLiteral("installAndRelaunch"); }
    void installOnQuit() override { script_->calls << QStringLiteral("installOnQuit"); }

private:
    std::shared_ptr<EngineScript> script_;
};

// Builds call arguments with the feed and the given headers. An invalid QVariant leaves the
// "headers" key out altogether, which differs from passing an empty map.
QVariantMap argumentsWith(const QVariant &headers)
{
    QVariantMap arguments { { QStringLiteral("feedUrl"), kFeed } };
    if (headers.isValid())
        arguments.insert(QStringLiteral("headers"), headers);
    return arguments;
}

// Must stay below kFeed: constants in one source file are initialised from top to bottom, and this
// one reads kFeed while it is built.
const QVariantMap kArguments = argumentsWith(QVariantMap { { "X-Mosalo-Uid", "user-1" } });

// A channel over a real registry with a scripted engine; the application's side records the
// progress the host sends.
struct Fixture {
    std::shared_ptr<EngineScript> script = std::make_shared<EngineScript>();
    // Declared before the channel, which keeps a pointer to it; members are destroyed in reverse
    // order, so the channel goes first.
    ChannelRegistry channels;
    // The factory captures its own share of the script, so the engine and the test see the same
    // record. The pointer lets a test destroy the channel early.
    std::unique_ptr<UpdaterChannel> channel = std::make_unique<UpdaterChannel>(
        &channels, [script = script] { return std::make_unique<FakeEngine>(script); });
    QList<int> progress;

    Fixture()
    {
        // Parameters are taken by value so that the coroutine owns them. Other methods are
        // accepted and ignored.
        channels.setAppHandler(
            kChannel, [this](QString method, QVariant value) -> QCoro::Task<QVariant> {
                if (method == QStringLiteral("downloadProgress"))
                    progress << value.toInt();
                co_return QVariant();
            });
    }

    // Sends a call as the application would. Unless a test passes its own arguments, the call
    // carries the feed and one user header.
    QCoro::Task<QVariant> call(const QString &method, QVariant arguments = kArguments)
    {
        return channels.invokeHost(kChannel, method, std::move(arguments));
    }

    // The listener through which a test speaks as the engine. It aborts when no call has started
    // the engine yet, since there is nobody to speak to.
    UpdateEngineListener &engine() const
    {
        if (!script->listener)
            qFatal("the engine has not started");
        return *script->listener;
    }

    // Checks and finds `version`, ready to download.
    void find(const QString &version)
    {
        // The task runs until it waits for the engine, so the channel already has a check open
        // when updateFound arrives. Without one the release would be dismissed. The false says
        // that it still has to be downloaded.
        auto check = call(QStringLiteral("check"));
        engine().updateFound(version, false);
        QCOMPARE(awaitTask(std::move(check)).toMap().value("version").toString(), version);
    }
};

// Awaits `task` and checks that it fails with `code` and `message`.
void expectError(QCoro::Task<QVariant> task, const QString &code, const QString &message)
{
    try {
        awaitTask(std::move(task));
        QFAIL("the call should have failed");
    } catch (const ChannelCallError &error) {
        QCOMPARE(error.code(), code);
        QCOMPARE(QString::fromStdString(error.what()), message);
    }
}

} // namespace

class UpdaterChannelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void statusWhileTheEngineCannotStartRetriesAtEachCall()
    {
        Fixture fx;
        fx.script->startSucceeds = false;
        LogCapture log;
        const QString line = QStringLiteral("Mosalo updater: Fake updater did not start: "
                                            "The program is not installed [MosaloUpdater 3]");

        // A failed start is an ordinary answer for "status", not an error.
        const QVariantMap notInstalled { { "installed", false } };
        QCOMPARE(awaitTask(fx.call("status")).toMap(), notInstalled);
        QCOMPARE(log.lines(LogCapture::Level::warning), QStringList { line });

        // The failure is not remembered: the second call tries again and logs the same warning
        // again.
        QCOMPARE(awaitTask(fx.call("status")).toMap(), notInstalled);
        QCOMPARE(fx.script->count("start"), 2);
        QCOMPARE(log.count(LogCapture::Level::warning, line), 2);

        // The third call succeeds, and from then on the count stays at 3 because a running engine
        // is not started again.
        fx.script->startSucceeds = true;
        QCOMPARE(awaitTask(fx.call("status")).toMap().value("installed"), QVariant(true));
        QCOMPARE(fx.script->count("start"), 3);
        awaitTask(fx.call("status"));
        QCOMPARE(fx.script->count("start"), 3);
    }

    void answersWhileNotStarted_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariant>("answer");
        // Empty when the method is expected to answer; otherwise the call must fail with this
        // code.
        QTest::addColumn<QString>("errorCode");
        QTest::newRow("status") << "status" << QVariant(QVariantMap { { "installed", false } })
                                << QString();
        QTest::newRow("check: no update") << "check" << QVariant() << QString();
        QTest::newRow("download fails") << "download" << QVariant() << "download";
        QTest::newRow("restart fails") << "restart" << QVariant() << "restart";
        // Without a running engine even an unknown method gets a null answer. Once the engine
        // runs, the same "cancel" is reported as not implemented.
        QTest::newRow("other method") << "cancel" << QVariant() << QString();
    }

    void answersWhileNotStarted()
    {
        QFETCH(QString, method);
        QFETCH(QVariant, answer);
        QFETCH(QString, errorCode);
        Fixture fx;
        fx.script->startSucceeds = false;
        LogCapture log;
        if (errorCode.isEmpty())
            QCOMPARE(awaitTask(fx.call(method)), answer);
        else
            expectError(fx.call(method), errorCode, "Updater not started");
        // The feed was set before the start attempt, and no later engine action was tried after
        // the start failed.
        QCOMPARE(fx.script->calls, QStringList({ "setFeedUrl", "start" }));
    }

    void statusAfterStart()
    {
        Fixture fx;
        const QVariantMap status = awaitTask(fx.call("status")).toMap();
        QCOMPARE(status,
            (QVariantMap { { "installed", true }, { "currentVersion", QStringLiteral("1.4.0") } }));

        // A staged release shows only through "check".
        auto check = fx.call("check");
        // The true marks the release as already downloaded.
        fx.engine().updateFound("2.0.0", true);
        awaitTask(std::move(check));
        QVERIFY(!awaitTask(fx.call("status")).toMap().contains("downloadedVersion"));

        // With no known version the key stays in the answer with a null value, so the application
        // can tell it apart from "not installed".
        fx.script->currentVersion.reset();
        const QVariantMap unknown = awaitTask(fx.call("status")).toMap();
        QVERIFY(unknown.contains("currentVersion"));
        QVERIFY(unknown.value("currentVersion").isNull());
    }

    void unknownMethodsAreNotImplementedWhileStarted()
    {
        Fixture fx;
        QVERIFY_THROWS_EXCEPTION(ChannelNotImplemented, awaitTask(fx.call("cancel")));
        // Method names are matched with their case, so "Status" is not "status".
        QVERIFY_THROWS_EXCEPTION(ChannelNotImplemented, awaitTask(fx.call("Status")));
    }

    void feedUrlIsGivenBeforeStartAndKeptWhenMissing()
    {
        Fixture fx;
        awaitTask(fx.call("status"));
        // The order matters: the engine must know its feed by the time it starts.
        QCOMPARE(fx.script->calls, QStringList({ "setFeedUrl", "start" }));
        QCOMPARE(fx.script->feedUrl, kFeed);

        // 42 could be converted to the text "42", but a feed that is not text must be passed over
        // and the earlier one kept. The same goes for arguments that are not a map.
        awaitTask(fx.call("status", QVariantMap { { "feedUrl", 42 } }));
        awaitTask(fx.call("status", QVariant("not a map")));
        QCOMPARE(fx.script->feedUrl, kFeed);
        QCOMPARE(fx.script->count("setFeedUrl"), 1);

        // A new text address reaches the engine although it is already running.
        awaitTask(fx.call("status", QVariantMap { { "feedUrl", "https://example.test/feed" } }));
        QCOMPARE(fx.script->feedUrl, QStringLiteral("https://example.test/feed"));
    }

    void headersAreReplacedAtEachCall_data()
    {
        QTest::addColumn<QVariant>("headers");
        // True when the headers should arrive as given, false when the engine should end up with
        // none.
        QTest::addColumn<bool>("kept");
        QTest::newRow("text to text")
            << QVariant(QVariantMap { { "X-Mosalo-Uid", "user-2" }, { "X-Other", "a" } }) << true;
        QTest::newRow("hash of text")
            << QVariant(QVariantHash { { "X-Mosalo-Uid", "user-2" } }) << true;
        QTest::newRow("empty map") << QVariant(QVariantMap {}) << true;
        QTest::newRow("missing") << QVariant() << false;
        QTest::newRow("a number") << QVariant(7) << false;
        QTest::newRow("a list") << QVariant(QVariantList { "X-Mosalo-Uid" }) << false;
        // One value that is not text discards the whole set, so the good X-Mosalo-Uid beside it is
        // not sent either.
        QTest::newRow("a value that is not text")
            << QVariant(QVariantMap { { "X-Mosalo-Uid", "user-2" }, { "X-Count", 3 } }) << false;
    }

    void headersAreReplacedAtEachCall()
    {
        QFETCH(QVariant, headers);
        QFETCH(bool, kept);
        Fixture fx;
        // The first call installs user-1, so that a second call which merely left the headers
        // alone would be noticed.
        awaitTask(fx.call("status"));
        QCOMPARE(fx.script->headers, (QHash<QString, QString> { { "X-Mosalo-Uid", "user-1" } }));

        awaitTask(fx.call("status", argumentsWith(headers)));
        // Stays empty for headers that are missing or unusable: the old user's headers must go,
        // unlike the feed, which is kept.
        QHash<QString, QString> expected;
        if (kept) {
            const QVariantMap map = headers.toMap();
            for (auto it = map.cbegin(); it != map.cend(); ++it)
                expected.insert(it.key(), it.value().toString());
        }
        QCOMPARE(fx.script->headers, expected);
    }

    void secondCheckIsRefusedWhileTheFirstWaits()
    {
        Fixture fx;
        auto first = fx.call("check");
        // The check stays open until the engine reports a result.
        QVERIFY(!first.isReady());
        // The refusal must not reach the engine or disturb the first check, which is still
        // answered below.
        expectError(fx.call("check"), "check", "An update check is already running");
        QCOMPARE(fx.script->count("checkForUpdates"), 1);

        fx.engine().updateNotFound();
        // A null answer means that there is no update; it is not an error.
        QCOMPARE(awaitTask(std::move(first)), QVariant());

        // The engine's own refusal reads the same.
        fx.script->canCheck = false;
        expectError(fx.call("check"), "check", "An update check is already running");
        QCOMPARE(fx.script->count("checkForUpdates"), 1);
    }

    void downloadAndRestartNeedARelease()
    {
        // The engine starts without trouble here, so the errors come from the missing release and
        // not from a failed start.
        Fixture fx;
        expectError(fx.call("download"), "download", "No release to download");
        expectError(fx.call("restart"), "restart", "No downloaded release");
        QCOMPARE(fx.script->count("installFoundUpdate"), 0);
    }

    void downloadSendsEachNewPercentOnceThenRestarts()
    {
        Fixture fx;
        fx.find("2.0.0");

        auto download = fx.call("download");
        QCOMPARE(fx.script->count("installFoundUpdate"), 1);
        // A waiting download blocks a new check with the same message as a waiting check does.
        expectError(fx.call("check"), "check", "An update check is already running");

        fx.engine().expectedContentLength(200);
        // The sums are 20, 40, 110, 310 and 315 of 200 bytes, which gives 10, 20, 55 and then 155
        // and 157 percent. The last two are capped at 100, and the repeated 100 is not sent again.
        for (const quint64 bytes : { 20, 20, 70, 200, 5 })
            fx.engine().dataReceived(bytes);
        QTRY_COMPARE(fx.progress, QList<int>({ 10, 20, 55, 100 }));
        // All bytes having arrived does not finish the download; the answer waits for
        // readyToInstall.
        QVERIFY(!download.isReady());

        fx.engine().readyToInstall();
        QCOMPARE(awaitTask(std::move(download)), QVariant());

        // Staged: answered at once, without asking the engine.
        const QVariantMap staged { { "version", QStringLiteral("2.0.0") } };
        QCOMPARE(awaitTask(fx.call("check")).toMap(), staged);
        QCOMPARE(fx.script->count("checkForUpdates"), 1);
        QCOMPARE(awaitTask(fx.call("download")), QVariant());
        QCOMPARE(fx.script->count("installFoundUpdate"), 1);

        QCOMPARE(awaitTask(fx.call("restart")), QVariant());
        // The restart call is answered first and the engine is asked on a later turn of the event
        // loop, so the application has its answer before it is relaunched.
        QCOMPARE(fx.script->count("installAndRelaunch"), 0);
        QTRY_COMPARE(fx.script->count("installAndRelaunch"), 1);
        // The first restart used up the staged release, so a second one cannot relaunch twice.
        expectError(fx.call("restart"), "restart", "No downloaded release");
        // Gives a wrongly queued second relaunch the chance to run before the count is checked.
        QCoreApplication::processEvents();
        QCOMPARE(fx.script->count("installAndRelaunch"), 1);
        QCOMPARE(fx.progress.size(), 4);
    }

    void progressStartsAfreshWithEachDownload()
    {
        Fixture fx;
        fx.find("2.0.0");
        auto first = fx.call("download");
        // These 50 bytes give no percentage and do not count later: the next 10 of 100 are
        // reported as 10, not 60.
        fx.engine().dataReceived(50); // no length announced yet
        fx.engine().expectedContentLength(100);
        fx.engine().dataReceived(10);
        fx.engine().updaterError({ .description = "The connection was lost",
            .domain = "MosaloUpdater",
            .code = 4,
            .underlying = nullptr });
        // The error has already answered the call, so the end of the session must not replace its
        // text.
        fx.engine().sessionEnded();
        expectError(std::move(first), "download", "The connection was lost [MosaloUpdater 4]");

        // The failed session also dropped the release, so it has to be found again before the next
        // download.
        fx.find("2.0.0");
        auto second = fx.call("download");
        fx.engine().expectedContentLength(100);
        fx.engine().dataReceived(10);
        fx.engine().readyToInstall();
        awaitTask(std::move(second));
        // The second 10 arrives only because the last percentage sent is forgotten between
        // downloads; otherwise it would be held back as a repeat.
        QTRY_COMPARE(fx.progress, QList<int>({ 10, 10 }));
    }

    void progressIgnoresTheApplicationsAnswer()
    {
        Fixture fx;
        fx.channels.setAppHandler(kChannel, [&](QString, QVariant value) -> QCoro::Task<QVariant> {
            fx.progress << value.toInt();
            // The co_return below makes this lambda a coroutine, so the exception is stored in its
            // task and does not fly out into the channel's call.
            throw ChannelCallError("progress", "The application failed");
            co_return QVariant();
        });
        fx.find("2.0.0");
        auto download = fx.call("download");
        fx.engine().expectedContentLength(4);
        fx.engine().dataReceived(1);
        // The next byte makes 50 percent with no handler left to take it. The download must still
        // finish, and the list keeps only the 25 from the first byte.
        fx.channels.removeAppHandler(kChannel);
        fx.engine().dataReceived(1);
        fx.engine().readyToInstall();
        QCOMPARE(awaitTask(std::move(download)), QVariant());
        QCOMPARE(fx.progress, QList<int>({ 25 }));
    }

    void checkFindsAStagedRelease()
    {
        Fixture fx;
        auto check = fx.call("check");
        fx.engine().updateFound("2.1.0", true);
        QCOMPARE(awaitTask(std::move(check)).toMap().value("version").toString(),
            QStringLiteral("2.1.0"));
        // A release that is already staged needs no download, so the call answers at once and
        // restart works straight after it.
        QCOMPARE(awaitTask(fx.call("download")), QVariant());
        QCOMPARE(fx.script->count("installFoundUpdate"), 0);
        QCOMPARE(awaitTask(fx.call("restart")), QVariant());
        QTRY_COMPARE(fx.script->count("installAndRelaunch"), 1);
    }

    void endOfSessionAnswersWaitingCalls()
    {
        Fixture fx;
        auto check = fx.call("check");
        fx.engine().sessionEnded();
        expectError(std::move(check), "check", "The update session ended");

        fx.find("2.0.0");
        auto download = fx.call("download");
        // The end of the session fails the waiting download and also drops the found release, so
        // the next download has nothing to work on.
        fx.engine().sessionEnded();
        expectError(std::move(download), "download", "The update session ended");
        expectError(fx.call("download"), "download", "No release to download");

        // A staged release is forgotten; the next check asks the engine again.
        auto staged = fx.call("check");
        fx.engine().updateFound("2.0.0", true);
        awaitTask(std::move(staged));
        fx.engine().sessionEnded();
        expectError(fx.call("restart"), "restart", "No downloaded release");
        auto again = fx.call("check");
        // Four checks reached the engine: the one that ended without a result, the one inside
        // find, the staged one and this one. Had the staged release been kept, the count would
        // have stayed at 3.
        QCOMPARE(fx.script->count("checkForUpdates"), 4);
        fx.engine().updateNotFound();
        QCOMPARE(awaitTask(std::move(again)), QVariant());
    }

    void engineErrorsAnswerTheWaitingCall()
    {
        Fixture fx;
        const auto cause = std::make_shared<const UpdateEngineError>(
            UpdateEngineError { .description = "Connection refused",
                .domain = "Network",
                .code = 111,
                .underlying = nullptr });
        const UpdateEngineError error { .description = "The update feed could not be read",
            .domain = "MosaloUpdater",
            .code = 1,
            .underlying = cause };
        // The underlying error is appended after its parent, separated by a space and in the same
        // form.
        const QString text = QStringLiteral(
            "The update feed could not be read [MosaloUpdater 1] Connection refused [Network 111]");

        auto check = fx.call("check");
        fx.engine().updaterError(error);
        fx.engine().sessionEnded();
        expectError(std::move(check), "check", text);

        fx.find("2.0.0");
        auto download = fx.call("download");
        fx.engine().updaterError(error);
        fx.engine().sessionEnded();
        expectError(std::move(download), "download", text);
    }

    void updateFoundWithoutACheckIsDismissed()
    {
        Fixture fx;
        // Starts the engine without opening a check, so nobody is waiting for the release reported
        // next.
        awaitTask(fx.call("status"));
        fx.engine().updateFound("2.0.0", false);
        QCOMPARE(fx.script->count("dismissFoundUpdate"), 1);
        // The dismissed release must not be kept, or this download would ask the engine for
        // something it has let go.
        expectError(fx.call("download"), "download", "No release to download");
        QCOMPARE(fx.script->count("installFoundUpdate"), 0);
    }

    void aWaitingCallEndsWhenTheChannelGoes()
    {
        Fixture fx;
        auto check = fx.call("check");
        // Destroying the channel has to answer the open call; otherwise its caller would wait for
        // ever.
        fx.channel.reset();
        QTRY_VERIFY(check.isReady());
        expectError(std::move(check), "check", "The update session ended");
        // The channel took its handler out of the registry, so the name now behaves like one
        // nobody handles.
        QVERIFY_THROWS_EXCEPTION(ChannelNotImplemented, awaitTask(fx.call("status")));

        // A handler that replaced the channel's stays when the channel goes.
        fx.channel = std::make_unique<UpdaterChannel>(
            &fx.channels, [script = fx.script] { return std::make_unique<FakeEngine>(script); });
        fx.channels.setHostHandler(kChannel,
            [](QString, QVariant) -> QCoro::Task<QVariant> { co_return QStringLiteral("other"); });
        fx.channel.reset();
        QCOMPARE(awaitTask(fx.call("status")).toString(), QStringLiteral("other"));
    }
};

MOSALO_TEST(UpdaterChannelTest)
#include "updater_channel_test.moc"
