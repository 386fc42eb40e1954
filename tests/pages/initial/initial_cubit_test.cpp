// The session's state holder over the real account repository, preferences, analytics and
// database service: what a launch shows, the access decision, the database's failures, the
// sign-out and the account deletion, and restores that a sign-out or a newer restore overtook.
#include "pages/initial/initial_cubit.h"
#include "platform/auth/auth_exception.h"
#include "platform/channel_registry.h"
#include "repos/sponsor_service.h"
#include "repos/user_repository.h"
#include "services/analytics_collector.h"
#include "services/analytics_manager.h"
#include "services/color_codes_service.h"
#include "services/desktop_access_service.h"
#include "services/mosa_shared_preferences.h"
#include "support/await_task.h"
#include "support/fake_sync_database.h"
#include "support/log_capture.h"
#include "support/metatypes.h"
#include "support/recording_analytics_sink.h"
#include "support/recording_http_server.h"
#include "support/temp_preferences.h"
#include "support/test_registry.h"
#include "sync/sync_database_service.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>
#include <QFile>
#include <QPointer>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>
#include <vector>

using namespace mosalo;
using namespace std::chrono_literals;

// Data rows keep their values in QVariants, so a type must be declared to the meta-type system
// before a column can hold it and QFETCH can read it back.
Q_DECLARE_METATYPE(mosalo::InitialState)
Q_DECLARE_METATYPE(mosalo::AuthUser)

namespace {

// The one password SessionAuthClient accepts. Any other makes the sign-in throw before the user
// changes.
const QString kPassword = QStringLiteral("diamonds-42");
// Endings put after databasePath(uid). SQLite can keep journal, write-ahead log and shared-memory
// files beside a database, so the deletion tests check the whole set and not just the main file.
const QStringList kDatabaseSuffixes { "", "-journal", "-wal", "-shm" };

AuthUser registered(const QString &uid)
{
    return AuthUser { uid, uid + QStringLiteral("@example.org"), false };
}

// Expected states are kept as text, so a whole history of states can be compared as one
// QStringList and a mismatch prints readably.
QString complete(const QString &uid)
{
    return textForm(InitialInitializationComplete { uid, MigrationMode::powersync });
}

// An empty optional means that no e-mail is offered on the sign-in page, which differs from an
// e-mail that is present.
QString signInRequired(const std::optional<QString> &email)
{
    return textForm(InitialSignInRequired { email });
}

// Signs in any e-mail with kPassword (the user id is the e-mail's local part) and announces
// every change of the user, as the real client does.
class SessionAuthClient final : public AuthClient {
public:
    void setUser(const std::optional<AuthUser> &user)
    {
        // The user is stored before the signal goes out, so a slot that reads currentUser()
        // already sees the new one. The signal is sent even when the same user is set again.
        user_ = user;
        Q_EMIT authStateChanged(user_);
    }

    [[nodiscard]] std::optional<AuthUser> currentUser() const override { return user_; }
    QCoro::Task<std::optional<IdTokenResult>> idTokenResult(bool) override
    {
        if (!user_)
            co_return std::nullopt;
        // The expiry, 4,000,000,000 seconds after the epoch, falls in the year 2096, so a token
        // never runs out during a test.
        co_return IdTokenResult { "token-" + user_->uid,
            QDateTime::fromMSecsSinceEpoch(4'000'000'000'000, Qt::UTC) };
    }
    QCoro::Task<AuthUser> signInWithEmailAndPassword(QString email, QString password) override
    {
        if (password != kPassword)
            throw AuthException(QStringLiteral("wrong-password"), QStringLiteral("Wrong password"));
        setUser(AuthUser { email.section(QLatin1Char('@'), 0, 0), email, false });
        // A copy: co_return moves from an lvalue it is given.
        co_return AuthUser(*user_);
    }
    // Answers at the next turn of the event loop, as a round trip to the service would.
    QCoro::Task<AuthUser> reload() override
    {
        // The client can be destroyed while this coroutine is suspended. The guarded pointer is a
        // local of the coroutine, so it can be tested after the wait without touching the client,
        // and no member may be read before that test.
        QPointer<SessionAuthClient> self(this);
        co_await QCoro::sleepFor(0ms);
        if (!self) // the test ended meanwhile
            throw AuthException(QStringLiteral("network-request-failed"), QStringLiteral("Gone"));
        // Checked after the wait, so a sign-out that happens during the round trip is seen here
        // and reported as a missing user.
        if (!user_)
            throw AuthException(QStringLiteral("no-current-user"), QStringLiteral("No user"));
        if (userGoneAtTheService)
            throw AuthException(QStringLiteral("user-not-found"), QStringLiteral("No such user"));
        co_return AuthUser(*user_);
    }
    QCoro::Task<AuthUser> signInAnonymously() override
    {
        // Without offerGuests the base class answers. Its refusal message is what
        // closeOnboardingSignsAGuestInAndOutAgain expects to find on the error page.
        if (!offerGuests)
            co_return co_await AuthClient::signInAnonymously();
        setUser(AuthUser { QStringLiteral("guest1"), std::nullopt, true });
        co_return AuthUser(*user_);
    }
    QCoro::Task<> signOutLocally() override
    {
        // The hook runs before the failure check and before the user is cleared, so a test sees
        // what the rest of the session looks like at the moment the sign-out arrives.
        if (duringSignOut)
            duringSignOut();
        // A failed sign-out leaves the user signed in and the counter as it was, so a retry finds
        // the same user again.
        if (failSignOut)
            throw AuthException(
                QStringLiteral("network-request-failed"), QStringLiteral("The keyring is locked"));
        // Counts completed sign-outs made through this method. A test that calls
        // setUser(std::nullopt) itself does not raise it.
        ++signOuts;
        setUser(std::nullopt);
        co_return;
    }

    bool failSignOut = false;
    // Makes reload() report that the account no longer exists, while currentUser() still returns
    // it.
    bool userGoneAtTheService = false;
    bool offerGuests = false;
    int signOuts = 0;
    std::function<void()> duringSignOut;

private:
    std::optional<AuthUser> user_;
};

// Answers the access questions as each test says; the first answer can be held back until the
// test releases it.
class ScriptedDesktopAccess final : public DesktopAccessService {
    Q_OBJECT
public:
    using DesktopAccessService::DesktopAccessService;

    QCoro::Task<std::optional<DesktopAccess>> fetchAccess(AuthUser user) override
    {
        // Noted before the wait, so a test can see that the question was asked while its answer is
        // still held back.
        askedFor << user.uid;
        // Only the first question can wait. In the overtaken restore ann's question makes the size
        // 1 and is held, while bea's makes it 2 and is answered at once.
        if (holdFirstAnswer && askedFor.size() == 1)
            co_await qCoro(this, &ScriptedDesktopAccess::released);
        if (failFetch)
            throw std::runtime_error("The access answer could not be read");
        // The answer is read after the wait, so a held question gets the value that is set at its
        // release, not the one from when it was asked.
        co_return answer;
    }
    QCoro::Task<DesktopAccess> requestAccess(
        AuthUser, QString appVersion, QString osVersion) override
    {
        // Recorded before the failure check, so a request that fails still shows up in the list
        // with its versions.
        requests << appVersion + QLatin1Char(' ') + osVersion;
        if (failRequest)
            throw DesktopAccessException(QStringLiteral("The request timed out"));
        // A granted or pending request also changes what later fetchAccess() calls return, so both
        // questions agree as they would at one service.
        answer = requestAnswer;
        co_return requestAnswer;
    }

    // Allowed by default, so a test that says nothing about access gets as far as the database. An
    // empty optional stands for a service that could not be reached.
    std::optional<DesktopAccess> answer = DesktopAccess::allowed;
    DesktopAccess requestAnswer = DesktopAccess::requested;
    bool holdFirstAnswer = false;
    bool failFetch = false;
    bool failRequest = false;
    QStringList askedFor;
    QStringList requests;

Q_SIGNALS:
    // Resumes the held fetchAccess(). An emission while nothing waits is lost, so a test must emit
    // it after the question was asked.
    void released();
};

// Gives no credentials and returns from uploadData() without taking anything out of the database's
// queue. Queued changes therefore stay queued, which is what the sign-out test with pending
// changes relies on.
class NullConnector final : public SyncBackendConnector {
public:
    QCoro::Task<std::optional<SyncCredentials>> fetchCredentials() override
    {
        co_return std::nullopt;
    }
    QCoro::Task<> uploadData(SyncDatabase &) override { co_return; }
};

} // namespace

// Every test gets fresh services from init() and then creates the cubit through launch() or
// makeCubit(). From there it compares the recorded states_, the analytics calls, the push calls
// and the fake databases with what the scenario should have left behind.
class InitialCubitTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this before each test function and again for each data row. The objects are
    // built in order of dependency, since later ones hold references to earlier ones. The
    // temporary folder is not renewed here, so its path is the same for all tests.
    void init()
    {
        QVERIFY(folder_.isValid());
        accountApi_ = std::make_unique<test::RecordingHttpServer>(QStringLiteral("/api/account"));
        QVERIFY(accountApi_->isListening());
        preferences_ = std::make_unique<test::TempPreferences>();
        sink_ = std::make_shared<test::RecordingAnalyticsSink>();
        AnalyticsCollectorSettings collectorSettings;
        // Never sent: the events stay queued for the hour of the flush delay.
        collectorSettings.endpoint = accountApi_->baseUrl() + QStringLiteral("/api/events");
        collectorSettings.surface = QStringLiteral("linux");
        collectorSettings.flushDelay = std::chrono::hours(1);
        analytics_ = std::make_unique<AnalyticsManager>(sink_,
            std::make_unique<AnalyticsCollectorClient>(
                collectorSettings, test::offlineCollectorSources()));
        auth_ = std::make_unique<SessionAuthClient>();
        UserRepositorySettings userSettings;
        userSettings.apiHost = accountApi_->baseUrl();
        users_ = std::make_unique<UserRepository>(
            *auth_, preferences_->preferences(), *analytics_, userSettings);
        databases_.clear();
        // The database factory below reads these switches when the service asks for a database,
        // not when the service is built. A test can therefore set them after init() and change
        // them between two attempts, as the retry test does with failOpen_.
        failOpen_ = false;
        firstSyncDone_ = true;
        openDelay_ = 0ms;
        // The service receives its folder, connector and database through functions, so it runs
        // its real logic on fakes. The limits at the end are short because some tests run into
        // them: a first sync that never comes is given up after 100 ms.
        database_ = std::make_unique<SyncDatabaseService>([this] { return folder_.path(); },
            [](const QString &) { return std::make_shared<NullConnector>(); },
            [this](const QString &path, const SyncSchema &) {
                auto database = std::make_shared<test::FakeSyncDatabase>(path);
                database->failInitialize = failOpen_;
                database->initializeDelay = openDelay_;
                // With this status in place before the service gets the database, the first sync
                // counts as done and the open does not have to wait for it.
                if (firstSyncDone_) {
                    SyncStatus synced;
                    synced.connected = true;
                    synced.hasSynced = true;
                    database->setStatus(synced);
                }
                // The test keeps shared ownership, so closeCalls and the queue can still be read
                // after the service has let go of the database.
                databases_.push_back(database);
                return database;
            },
            SyncDatabaseTiming { 100ms, 100ms, 10ms });
        access_ = std::make_unique<ScriptedDesktopAccess>(*auth_);
        colors_ = std::make_unique<ColorCodesService>(QList<ColorCatalogueSource> {});
        channels_ = std::make_unique<ChannelRegistry>();
        pushCalls_.clear();
        states_.clear();
    }

    void cleanup()
    {
        // The account-exists check a launch started answers at the next turn; let it finish
        // while the client it asks still exists.
        test::awaitTask(QCoro::sleepFor(0ms));
        // The cubit refers to the services below, so it goes first. The others follow so that each
        // goes before what it was built on: access_ and users_ before auth_, and users_ before
        // analytics_ and preferences_.
        cubit_.reset();
        // Closing is asynchronous, so it is awaited while the service and its database still
        // exist. A destructor could not wait for it.
        test::awaitTask(database_->close());
        channels_.reset();
        colors_.reset();
        access_.reset();
        database_.reset();
        databases_.clear();
        users_.reset();
        auth_.reset();
        analytics_.reset();
        preferences_.reset();
        accountApi_.reset();
    }

    void launchWithoutAUserAsksForASignIn_data()
    {
        QTest::addColumn<QString>("history");
        QTest::addColumn<QString>("expectedState");
        QTest::addColumn<QStringList>("expectedSessionLost");
        QTest::newRow("fresh installation")
            << "none" << signInRequired(std::nullopt) << QStringList {};
        // Nobody signed out here, so the remembered e-mail is offered again and the loss is
        // reported with the accounts known on this device. The explicit sign-out in the next row
        // leaves neither an e-mail nor an event.
        QTest::newRow("session lost, e-mail remembered")
            << "lost" << signInRequired(QStringLiteral("ann@example.org"))
            << QStringList { "auth_session_lost(account_type=registered,"
                             "known_accounts=ann:registered:session)" };
        QTest::newRow("after an explicit sign-out")
            << "signed out" << signInRequired(std::nullopt) << QStringList {};
    }
    void launchWithoutAUserAsksForASignIn()
    {
        QFETCH(QString, history);
        QFETCH(QString, expectedState);
        QFETCH(QStringList, expectedSessionLost);
        auto &preferences = preferences_->preferences();
        // Writes what an earlier run with ann would have left behind while the auth client has no
        // user. That contradiction is what marks a lost session.
        if (history == QLatin1String("lost")) {
            preferences.setSignedInAccountType(QStringLiteral("registered"));
            preferences.setSignedInEmail(QStringLiteral("ann@example.org"));
            preferences.rememberAccount(QStringLiteral("registered"), QStringLiteral("ann"));
        } else if (history == QLatin1String("signed out")) {
            // Plays a whole session with its sign-out first, then drops the cubit and the recorded
            // calls, so that the checks below see only the second launch.
            launch(registered("ann"));
            QCOMPARE(states_.last(), complete("ann"));
            test::awaitTask(cubit_->logout());
            QCOMPARE(states_.last(), signInRequired(std::nullopt));
            cubit_.reset();
            sink_->calls.clear();
        }

        launch(std::nullopt);
        // The full history is compared, so an extra state between loading and the sign-in page
        // would fail the test too.
        QCOMPARE(states_, QStringList({ textForm(InitialLoading {}), expectedState }));
        QCOMPARE(callsNamed("auth_session_lost"), expectedSessionLost);
        QVERIFY(!database_->uid());
    }

    void allowedAccountOpensItsDatabaseAndReportsReadyOnce()
    {
        launch(registered("ann"));
        // Exactly two states: the one the cubit starts with and the finished one. No access page
        // or sign-in page may flash up in between.
        QCOMPARE(states_, QStringList({ textForm(InitialLoading {}), complete("ann") }));
        QCOMPARE(database_->uid(), std::optional<QString>("ann"));
        QCOMPARE(databases_.front()->path, folder_.filePath("powersync-ann.db"));
        auto &preferences = preferences_->preferences();
        QVERIFY(preferences.get(kDesktopAccessAllowed.of("ann")));
        QCOMPARE(preferences.signedInAccountType(), std::optional<QString>("registered"));
        QCOMPARE(preferences.signedInEmail(), std::optional<QString>("ann@example.org"));
        QCOMPARE(preferences.knownAccounts().value(0).uid, QStringLiteral("ann"));
        // The push token is sent for the account that was opened, and just once per launch.
        QCOMPARE(pushCalls_, QStringList { "upload token ann" });
        QVERIFY(sink_->calls.contains("property:sync_mode=powersync"));
        QCOMPARE(callsNamed("launch_first_time"), QStringList { "launch_first_time()" });
        const QStringList ready = callsNamed("app_ready");
        QCOMPARE(ready.size(), 1);
        QVERIFY2(ready.first().contains(",first_launch=true,direct=true,sync_mode=powersync)"),
            qPrintable(ready.first()));

        test::awaitTask(cubit_->logout());
        QCOMPARE(states_.last(), signInRequired(std::nullopt));
        // A second sign-in in the same run opens the account again but must not report app_ready
        // again, so the count below stays at 1. The state is polled because the restore need not
        // be over when login() returns.
        test::awaitTask(cubit_->login(QStringLiteral("ann@example.org"), kPassword));
        QTRY_COMPARE(states_.last(), complete("ann"));
        QCOMPARE(callsNamed("app_ready").size(), 1);
    }

    void accessAnswerDecidesTheStart_data()
    {
        QTest::addColumn<QString>("answer"); // empty: the service cannot be reached
        QTest::addColumn<bool>("allowedBefore");
        QTest::addColumn<QString>("expectedState");
        QTest::addColumn<QStringList>("expectedBlocked");
        QTest::addColumn<bool>("expectedCache");
        const QString email = QStringLiteral("ann@example.org");
        QTest::newRow("unreachable, never allowed")
            << "" << false << textForm(InitialDesktopAccessRequired { email, std::nullopt })
            << QStringList { "desktop_access_blocked(status=unreachable)" } << false;
        // An earlier permission lets the app start only while the service cannot be reached. A
        // real answer outranks it: in the next row "requested" blocks the start and also clears
        // the stored permission, so a later start without the service is blocked as well.
        QTest::newRow("unreachable, allowed before")
            << "" << true << complete("ann") << QStringList {} << true;
        QTest::newRow("requested, allowed before")
            << "requested" << true
            << textForm(InitialDesktopAccessRequired { email, DesktopAccess::requested })
            << QStringList { "desktop_access_blocked(status=requested)" } << false;
        QTest::newRow("none") << "none" << false
                              << textForm(
                                     InitialDesktopAccessRequired { email, DesktopAccess::none })
                              << QStringList { "desktop_access_blocked(status=none)" } << false;
    }
    void accessAnswerDecidesTheStart()
    {
        QFETCH(QString, answer);
        QFETCH(bool, allowedBefore);
        QFETCH(QString, expectedState);
        QFETCH(QStringList, expectedBlocked);
        QFETCH(bool, expectedCache);
        auto &preferences = preferences_->preferences();
        if (allowedBefore)
            preferences.set(kDesktopAccessAllowed.of("ann"), true);
        // The status text becomes an optional answer. The rows marked as unreachable give an empty
        // one, which the cubit must tell apart from DesktopAccess::none.
        access_->answer = desktopAccessFromStatus(answer);

        launch(registered("ann"));
        QCOMPARE(states_.last(), expectedState);
        QCOMPARE(callsNamed("desktop_access_blocked"), expectedBlocked);
        QCOMPARE(preferences.get(kDesktopAccessAllowed.of("ann")), expectedCache);
        // An open database and the app_ready event belong to the completed state alone, so both
        // expectations follow from the expected state and need no column of their own.
        const bool opened = expectedState == complete("ann");
        QCOMPARE(database_->uid().has_value(), opened);
        QCOMPARE(callsNamed("app_ready").size(), opened ? 1 : 0);
    }

    void accessRequestFromTheAccessPage_data()
    {
        QTest::addColumn<QString>("requestAnswer"); // empty: the request fails
        QTest::addColumn<QString>("expectedState");
        QTest::newRow("allowed") << "allowed" << complete("ann");
        QTest::newRow("still requested")
            << "requested"
            << textForm(InitialDesktopAccessRequired {
                   QStringLiteral("ann@example.org"), DesktopAccess::requested });
        QTest::newRow("request fails")
            << "" << textForm(InitialDesktopAccessRequired { "ann@example.org", std::nullopt });
    }
    void accessRequestFromTheAccessPage()
    {
        QFETCH(QString, requestAnswer);
        QFETCH(QString, expectedState);
        // No answer and no stored permission make the launch stop at the access page, where the
        // request can then be made.
        access_->answer = std::nullopt;
        launch(registered("ann"));
        QCOMPARE(states_.last(), textForm(InitialDesktopAccessRequired { "ann@example.org", {} }));

        const auto answer = desktopAccessFromStatus(requestAnswer);
        // One column drives both switches. When the text gives no answer the request throws, and
        // the fallback value on the next line is then never returned.
        access_->failRequest = !answer;
        access_->requestAnswer = answer.value_or(DesktopAccess::none);
        bool failed = false;
        // The failure must reach the caller of requestDesktopAccess() so that the page can show
        // it, while the cubit stays in its access state.
        try {
            test::awaitTask(cubit_->requestDesktopAccess());
        } catch (const DesktopAccessException &) {
            failed = true;
        }
        QCOMPARE(failed, !answer);
        QCOMPARE(states_.last(), expectedState);
        // The app version is sent as version+build, here 1.4.2+57 from the BundleVersion in
        // makeCubit(), followed by the version of the operating system. One entry means one
        // request, whether it succeeded or not.
        QCOMPARE(access_->requests,
            QStringList { QStringLiteral("1.4.2+57 ") + QSysInfo::productVersion() });
        QCOMPARE(callsNamed("desktop_access_requested").size(), answer ? 1 : 0);
        // An empty optional compares unequal to allowed, so the failed request skips this block.
        // The app became ready by way of the access page and not straight from the launch, hence
        // direct=false.
        if (answer == DesktopAccess::allowed) {
            QCOMPARE(database_->uid(), std::optional<QString>("ann"));
            QVERIFY2(callsNamed("app_ready").value(0).contains("direct=false"),
                qPrintable(callsNamed("app_ready").value(0)));
        }
    }

    void databaseThatCannotOpenShowsItsErrorAndRetryRunsTheRestoreAgain()
    {
        failOpen_ = true;
        test::LogCapture log;
        launch(registered("ann"));
        QCOMPARE(states_.last(),
            textForm(InitialError { QStringLiteral("The database file cannot be opened") }));
        QCOMPARE(callsNamed("sync_open_without_fallback"),
            QStringList { "sync_open_without_fallback(stage=db_open)" });
        QCOMPARE(log.count(test::LogCapture::Level::error,
                     "Sync database open failed: The database file cannot be opened"),
            1);
        QVERIFY(!database_->uid());
        // One database and one close: the failed open is not repeated by itself, and the object
        // that could not be initialized is still closed.
        QCOMPARE(databases_.size(), std::size_t(1));
        QCOMPARE(databases_.front()->closeCalls, 1);
        QCOMPARE(access_->askedFor, QStringList { "ann" });

        failOpen_ = false;
        test::awaitTask(cubit_->retryToSignInAndContinueInitialization());
        // The second question for ann shows that the retry runs the restore from the access check
        // on and does not merely open the database again.
        QCOMPARE(access_->askedFor, QStringList({ "ann", "ann" }));
        QCOMPARE(states_.mid(states_.size() - 2),
            QStringList({ textForm(InitialLoading {}), complete("ann") }));
        QCOMPARE(callsNamed("relogin_anonymous_clicked").size(), 1);
        QVERIFY(callsNamed("app_ready").value(0).contains("direct=false"));
    }

    void firstSyncThatDoesNotFinishStillOpensTheApp()
    {
        // The database opens but never reports a finished sync, so the service gives up after its
        // 100 ms limit. That is logged as a warning and reported with its stage, but the user
        // still gets into the app with the database open.
        firstSyncDone_ = false;
        test::LogCapture log;
        launch(registered("ann"));
        QCOMPARE(states_.last(), complete("ann"));
        QCOMPARE(callsNamed("sync_open_without_fallback"),
            QStringList { "sync_open_without_fallback(stage=first_sync)" });
        QCOMPARE(log.count(test::LogCapture::Level::warning,
                     "First sync did not complete, opening the app anyway: The first sync did not "
                     "complete within 100 ms"),
            1);
        QCOMPARE(database_->uid(), std::optional<QString>("ann"));
    }

    // The account's objects react to the loading state and go at the next turn of the event
    // loop; they read the database until then, so it must still be open when they go.
    void signOutLetsTheAccountsObjectsGoThenDrainsClosesAndForgets_data()
    {
        QTest::addColumn<int>("queued");
        QTest::addColumn<QStringList>("expectedNotDrained");
        QTest::newRow("empty queue") << 0 << QStringList {};
        // NullConnector uploads nothing, so the three changes outlast the time allowed for
        // draining and the event names them as pending=3.
        QTest::newRow("changes that cannot upload")
            << 3 << QStringList { "sync_logout_queue_not_drained(pending=3)" };
    }
    void signOutLetsTheAccountsObjectsGoThenDrainsClosesAndForgets()
    {
        QFETCH(int, queued);
        QFETCH(QStringList, expectedNotDrained);
        launch(registered("ann"));
        QCOMPARE(states_.last(), complete("ann"));
        auto database = databases_.front();
        database->enqueuePuts(queued);

        QStringList steps;
        // Looks at closeCalls each time it is called, so every step records whether the database
        // was open at that very moment.
        auto openText = [&] {
            return database->closeCalls == 0 ? QStringLiteral("open") : QStringLiteral("closed");
        };
        // The slot stands in for the account's pages. The zero timer fires at the next turn of the
        // event loop, so if logout() closed the database in the same turn as it announced loading,
        // this step would read "closed".
        connect(cubit_.get(), &InitialCubit::stateChanged, this, [&] {
            if (!std::holds_alternative<InitialLoading>(cubit_->state()))
                return;
            steps << QStringLiteral("loading");
            QTimer::singleShot(
                0, this, [&] { steps << "account objects gone, database " + openText(); });
        });
        // Set after launch(), because makeCubit() clears the hook. The number of not-drained
        // events at this moment shows that the report was made before the push state was cleared.
        pushClearedHook_ = [&] {
            steps << "push cleared, database " + openText() + ", not-drained events "
                    + QString::number(callsNamed("sync_logout_queue_not_drained").size());
        };
        // Reads the preferences from inside the sign-out. Session data still present here would
        // let the next start take an explicit sign-out for a lost session.
        auth_->duringSignOut = [&] {
            const bool emailKept = preferences_->preferences().signedInEmail().has_value();
            const bool typeKept = preferences_->preferences().signedInAccountType().has_value();
            steps << "sign-out, database " + openText()
                    + (emailKept || typeKept ? ", session kept" : ", session forgotten");
        };

        test::awaitTask(cubit_->logout());
        QCOMPARE(steps,
            QStringList({ "loading",
                "account objects gone, database open",
                "push cleared, database closed, not-drained events "
                    + QString::number(expectedNotDrained.size()),
                "sign-out, database closed, session forgotten" }));
        QCOMPARE(callsNamed("sync_logout_queue_not_drained"), expectedNotDrained);
        QCOMPARE(states_.last(), signInRequired(std::nullopt));
        QCOMPARE(database->closeCalls, 1);
        // What could not be uploaded stays for the next sign-in of the account.
        QCOMPARE(database->queue().size(), std::size_t(queued));
        QVERIFY(!users_->currentUser());
        // Both hooks refer to local variables of this test, so they must not stay set once it
        // returns.
        auth_->duringSignOut = nullptr;
        pushClearedHook_ = nullptr;
    }

    void deletionRefusedByTheServerRemovesNothing()
    {
        launch(registered("ann"));
        touchDatabaseFiles("ann");
        accountApi_->status = 500;
        accountApi_->body = "{\"error\":\"busy\"}";
        // Compared as a whole further down, so even a brief loading state during the refused
        // deletion would be noticed.
        const QStringList statesBefore = states_;

        QString failure;
        try {
            test::awaitTask(cubit_->deleteAccount());
        } catch (const AccountDeletionException &error) {
            failure = error.toString();
        }
        QCOMPARE(failure,
            QStringLiteral("AccountDeletionException: api/account responded 500: "
                           "{\"error\":\"busy\"}"));
        // The reason is the exception's type name in lower case. The server's reply is part of the
        // exception's text but not of the event.
        QCOMPARE(callsNamed("account_deletion_failed"),
            QStringList { "account_deletion_failed(reason=accountdeletionexception)" });
        QCOMPARE(callsNamed("account_deleted"), QStringList {});
        QCOMPARE(states_, statesBefore);
        // The server is asked before anything local is removed. After a refusal the files, the
        // open database, the preferences and the signed-in user must all be as before, so the user
        // can go on working and try again.
        for (const QString &suffix : kDatabaseSuffixes)
            QVERIFY(QFile::exists(database_->databasePath("ann") + suffix));
        QCOMPARE(database_->uid(), std::optional<QString>("ann"));
        auto &preferences = preferences_->preferences();
        QCOMPARE(preferences.signedInEmail(), std::optional<QString>("ann@example.org"));
        QVERIFY(preferences.get(kDesktopAccessAllowed.of("ann")));
        QCOMPARE(users_->currentUser(), std::optional(registered("ann")));
        QVERIFY(pushCalls_.filter("clear").isEmpty());
    }

    void deletedAccountLeavesNoFilesNorPreferencesAndTheSignInFollows()
    {
        // bea has used this device and signed out before ann signs in. Her files, permission and
        // known-account entry show that the deletion touches ann's data only.
        launch(registered("bea"));
        launchAnother(registered("ann"));
        touchDatabaseFiles("ann");
        touchDatabaseFiles("bea");
        auto &preferences = preferences_->preferences();
        // The sponsor tier is stored without a uid, unlike the access permission, and has to go
        // together with the deleted account.
        preferences.set(kSponsorTier, QStringLiteral("gold"));
        accountApi_->status = 200;
        const int signOutsBefore = auth_->signOuts;

        test::awaitTask(cubit_->deleteAccount());
        QCOMPARE(accountApi_->requests.size(), 1);
        QCOMPARE(accountApi_->requests.front().method, QByteArray("DELETE"));
        QCOMPARE(
            callsNamed("account_deleted"), QStringList { "account_deleted(was_anonymous=false)" });
        // The loading state carries its own type, so a page can tell a deletion from an ordinary
        // load. No e-mail is offered afterwards, since the account is gone.
        QCOMPARE(states_.mid(states_.size() - 2),
            QStringList({ textForm(InitialLoading { LoadingType::accountDeletion }),
                signInRequired(std::nullopt) }));
        for (const QString &suffix : kDatabaseSuffixes) {
            QVERIFY(!QFile::exists(database_->databasePath("ann") + suffix));
            QVERIFY(QFile::exists(database_->databasePath("bea") + suffix));
        }
        QVERIFY(!database_->uid());
        QVERIFY(!preferences.signedInEmail());
        QVERIFY(!preferences.signedInAccountType());
        QVERIFY(!preferences.get(kSponsorTier));
        QVERIFY(!preferences.get(kDesktopAccessAllowed.of("ann")));
        QVERIFY(preferences.get(kDesktopAccessAllowed.of("bea")));
        QStringList known;
        for (const KnownAccount &account : preferences.knownAccounts())
            known << account.uid;
        QCOMPARE(known, QStringList { "bea" });
        // Counted from the value before the deletion, because launchAnother() has already signed
        // bea out once.
        QCOMPARE(auth_->signOuts, signOutsBefore + 1);
        QVERIFY(!users_->currentUser());
        // One clear for the sign-out of bea, one for the deletion.
        QCOMPARE(pushCalls_.filter("clear").size(), 2);
    }

    void deletionWithoutAUserFailsAndChangesNothing()
    {
        launch(std::nullopt);
        const QStringList statesBefore = states_;
        QString failure;
        try {
            test::awaitTask(cubit_->deleteAccount());
        } catch (const AccountDeletionException &error) {
            failure = error.toString();
        }
        QCOMPARE(failure, QStringLiteral("AccountDeletionException: No signed-in user"));
        // The missing user is noticed before any state change and before any request, so the
        // sign-in page stays as it is and the server hears nothing.
        QCOMPARE(states_, statesBefore);
        QVERIFY(accountApi_->requests.isEmpty());
    }

    void guestAtLaunchIsSignedOutWithoutAnAccessRequest_data()
    {
        QTest::addColumn<AuthUser>("guest");
        QTest::newRow("anonymous") << AuthUser { "guest1", std::nullopt, true };
        // This user is not anonymous and the optional does hold a string, but one without text. It
        // must be treated like a guest all the same, so testing has_value() alone would not be
        // enough.
        QTest::newRow("account without e-mail") << AuthUser { "guest2", QString(), false };
    }
    void guestAtLaunchIsSignedOutWithoutAnAccessRequest()
    {
        QFETCH(AuthUser, guest);
        launch(guest);
        QCOMPARE(states_.last(), signInRequired(std::nullopt));
        QCOMPARE(auth_->signOuts, 1);
        QVERIFY(!users_->currentUser());
        QVERIFY(access_->askedFor.isEmpty());
        QVERIFY(!preferences_->preferences().signedInAccountType());
        // Not even an attempt: the factory was never asked for a database, because the guest is
        // turned away before the access check.
        QVERIFY(databases_.empty());
        QCOMPARE(callsNamed("app_ready").size(), 0);
    }

    // Before, such a failure went nowhere and the loading screen stayed for good.
    void failureInTheFirstRestoreStepsOffersTheRetry_data()
    {
        QTest::addColumn<AuthUser>("user");
        QTest::addColumn<QString>("failingStep");
        QTest::addColumn<QString>("expectedAfterRetry");
        QTest::newRow("access check") << registered("ann") << "access" << complete("ann");
        QTest::newRow("guest sign-out") << AuthUser { "guest1", std::nullopt, true } << "sign-out"
                                        << signInRequired(std::nullopt);
    }
    void failureInTheFirstRestoreStepsOffersTheRetry()
    {
        QFETCH(AuthUser, user);
        QFETCH(QString, failingStep);
        QFETCH(QString, expectedAfterRetry);
        // Each row breaks one step that runs before the database opens. launch() returns only once
        // loading has ended, so a failure that was swallowed would show here as a timeout.
        access_->failFetch = failingStep == QLatin1String("access");
        auth_->failSignOut = failingStep == QLatin1String("sign-out");
        test::LogCapture log;
        launch(user);
        QCOMPARE(states_.last(), textForm(InitialError { InitialCubit::retryFailedMessage() }));
        QCOMPARE(log.count(test::LogCapture::Level::error,
                     "Restoring the session of " + user.uid + " failed: "),
            1);

        // With the fault gone, the retry must pick up the same user. The failed sign-out left
        // guest1 signed in, so the retry signs the guest out and ends at the sign-in page.
        access_->failFetch = false;
        auth_->failSignOut = false;
        test::awaitTask(cubit_->retryToSignInAndContinueInitialization());
        QCOMPARE(states_.last(), expectedAfterRetry);
    }

    void overtakenRestoreLeavesTheStateAlone_data()
    {
        QTest::addColumn<QString>("overtakenBy");
        QTest::addColumn<QString>("expectedState");
        QTest::addColumn<std::optional<QString>>("expectedOpen");
        // This sign-out comes from the auth client and not from logout(), so the remembered e-mail
        // is kept and offered. After an explicit logout() it would be empty.
        QTest::newRow("sign-out elsewhere")
            << "sign-out" << signInRequired(QStringLiteral("ann@example.org"))
            << std::optional<QString>();
        QTest::newRow("sign-in of another account")
            << "sign-in" << complete("bea") << std::optional<QString>("bea");
    }
    void overtakenRestoreLeavesTheStateAlone()
    {
        QFETCH(QString, overtakenBy);
        QFETCH(QString, expectedState);
        QFETCH(std::optional<QString>, expectedOpen);
        access_->holdFirstAnswer = true;
        auth_->setUser(registered("ann"));
        makeCubit();
        // launch() cannot be used here: it waits for the loading state to end, and with ann's
        // answer held back that does not happen. The checks below make sure the restore really is
        // waiting before it is overtaken.
        test::awaitTask(cubit_->init());
        QCOMPARE(access_->askedFor, QStringList { "ann" });
        QVERIFY(std::holds_alternative<InitialLoading>(cubit_->state()));

        if (overtakenBy == QLatin1String("sign-out"))
            auth_->setUser(std::nullopt);
        else
            test::awaitTask(cubit_->login(QStringLiteral("bea@example.org"), kPassword));
        QTRY_COMPARE(states_.last(), expectedState);

        // The held restore of ann now hears that ann is allowed. Nothing announces that it has
        // given up, so the test lets the event loop run long enough for an open and a state.
        Q_EMIT access_->released();
        QTest::qWait(200);
        QCOMPARE(states_.last(), expectedState);
        QCOMPARE(database_->uid(), expectedOpen);
        // Counts the databases ever created. After the sign-out there is none, and after the
        // sign-in only bea's, so the late restore of ann did not even begin to open one.
        QCOMPARE(databases_.size(), std::size_t(expectedOpen ? 1 : 0));
        QCOMPARE(callsNamed("app_ready").size(), expectedOpen ? 1 : 0);
    }

    // The check that the account still exists runs beside the restore; its sign-out arrives
    // while the database is still opening.
    void accountGoneAtTheServerEndsTheRestoreAtTheSignIn()
    {
        auth_->userGoneAtTheService = true;
        // Opening takes 50 ms while reload() answers at the next turn of the event loop, so the
        // news of the missing account reliably arrives in the middle of the open.
        openDelay_ = 50ms;
        launch(registered("ann"));
        QCOMPARE(states_.last(), signInRequired(QStringLiteral("ann@example.org")));
        QCOMPARE(auth_->signOuts, 1);
        // The database the overtaken restore opened is closed again.
        QTRY_VERIFY(databases_.size() == 1 && databases_.front()->closeCalls == 1);
        QVERIFY(!database_->uid());
        // The completed state must never appear, not even briefly, although the database did
        // finish opening for the overtaken restore.
        QCOMPARE(states_,
            QStringList({ textForm(InitialLoading {}),
                signInRequired(QStringLiteral("ann@example.org")) }));
        QCOMPARE(callsNamed("app_ready").size(), 0);
    }

    void closeOnboardingSignsAGuestInAndOutAgain_data()
    {
        QTest::addColumn<bool>("offerGuests");
        QTest::addColumn<int>("expectedSignOuts");
        QTest::newRow("guest signed in") << true << 1;
        QTest::newRow("guests not offered") << false << 0;
    }
    void closeOnboardingSignsAGuestInAndOutAgain()
    {
        QFETCH(bool, offerGuests);
        QFETCH(int, expectedSignOuts);
        auth_->offerGuests = offerGuests;
        QString refusal;
        try {
            // Asks a separate client, whose offerGuests is false, for the base class's refusal
            // text, so the wording is not repeated in the test. The temporary lives until the end
            // of the full expression and so outlasts the wait.
            test::awaitTask(SessionAuthClient().signInAnonymously());
        } catch (const AuthException &error) {
            refusal = error.message();
        }
        launch(std::nullopt);
        cubit_->closeOnboarding();
        // Index 0 is the starting state, 1 the sign-in page and 2 what closeOnboarding() shows at
        // once. value() returns an empty string when there is no such entry, so a missing state
        // fails the comparison and does not stop the program.
        QCOMPARE(states_.value(2), textForm(InitialLoading {}));
        // The sign-in service's own message for a refused guest sign-in.
        const QString expectedState
            = offerGuests ? signInRequired(std::nullopt) : textForm(InitialError { refusal });
        // Guards the comparison below: without a refusal text the error case would expect an error
        // without a message and prove little.
        QVERIFY(offerGuests || !refusal.isEmpty());
        QTRY_COMPARE(states_.last(), expectedState);
        QCOMPARE(auth_->signOuts, expectedSignOuts);
        QVERIFY(!users_->currentUser());
        QVERIFY(access_->askedFor.isEmpty());
    }

    // The other tests compare states through textForm() on both sides, so a mistake in it could
    // cancel out there. Only here are the texts written out in full.
    void statesHaveTheirTextForms_data()
    {
        QTest::addColumn<InitialState>("state");
        QTest::addColumn<QString>("text");
        QTest::newRow("loading") << InitialState(InitialLoading {})
                                 << "InitialState.loading(type: LoadingType.general)";
        QTest::newRow("deleting the account")
            << InitialState(InitialLoading { LoadingType::accountDeletion })
            << "InitialState.loading(type: LoadingType.accountDeletion)";
        QTest::newRow("error") << InitialState(InitialError { "disk full" })
                               << "InitialState.error(message: disk full)";
        QTest::newRow("sign-in without e-mail")
            << InitialState(InitialSignInRequired {}) << "InitialState.signInRequired(email: null)";
        QTest::newRow("sign-in with e-mail")
            << InitialState(InitialSignInRequired { "ann@example.org" })
            << "InitialState.signInRequired(email: ann@example.org)";
        QTest::newRow("access unreachable")
            << InitialState(InitialDesktopAccessRequired { "ann@example.org", std::nullopt })
            << "InitialState.desktopAccessRequired(email: ann@example.org, access: null)";
        // An e-mail that is present but has no text leaves its place blank, while a missing value
        // is written as null. The two stay distinguishable in the text.
        QTest::newRow("access requested")
            << InitialState(InitialDesktopAccessRequired { "", DesktopAccess::requested })
            << "InitialState.desktopAccessRequired(email: , access: DesktopAccess.requested)";
        QTest::newRow("complete") << InitialState(
            InitialInitializationComplete { "ann", MigrationMode::powersync })
                                  << "InitialState.initializationComplete(userId: ann, syncMode: "
                                     "MigrationMode.powersync)";
    }
    void statesHaveTheirTextForms()
    {
        QFETCH(InitialState, state);
        QFETCH(QString, text);
        QCOMPARE(textForm(state), text);
    }

    void statesAreEqualByCaseAndFields()
    {
        QVERIFY(InitialState(InitialSignInRequired { "a@b.c" })
            == InitialState(InitialSignInRequired { "a@b.c" }));
        QVERIFY(InitialState(InitialSignInRequired { "a@b.c" })
            != InitialState(InitialSignInRequired {}));
        QVERIFY(InitialState(InitialLoading {})
            != InitialState(InitialLoading { LoadingType::accountDeletion }));
        // The same field value in two different cases does not make the states equal, because the
        // case is compared as well.
        QVERIFY(InitialState(InitialError { "" }) != InitialState(InitialSignInRequired { "" }));
        // "The service said none" and "there was no answer" are different states. If they compared
        // equal, a change from one to the other could go unnoticed.
        QVERIFY(InitialState(InitialDesktopAccessRequired { "a", DesktopAccess::none })
            != InitialState(InitialDesktopAccessRequired { "a", std::nullopt }));
    }

    void analyticsChannelRecordsTheHostsEvents()
    {
        // The channel answers as soon as the cubit is constructed, so no init() is needed here.
        makeCubit();
        const QString channel = QString::fromLatin1(InitialCubit::kAnalyticsChannel);
        const QVariant reply = test::awaitTask(channels_->invokeApp(channel,
            "event",
            QVariantMap { { "eventName", "widget_tapped" }, { "details", "home screen" } }));
        // A handled call replies with a valid, empty string. The unknown method "flush" gets an
        // invalid QVariant instead, which is how a caller can tell the two apart.
        QCOMPARE(reply, QVariant(QString()));
        QCOMPARE(callsNamed("widget_tapped"), QStringList { "widget_tapped(details=home screen)" });
        const QVariant other = test::awaitTask(channels_->invokeApp(channel, "flush", {}));
        QVERIFY(!other.isValid());
    }

private:
    // Builds the cubit over the current services with push hooks that only write down their calls.
    // It must run after init(), and again for each new start within a test.
    void makeCubit()
    {
        PushLayerHooks push;
        push.uploadTokenForUserId
            = [this](const QString &uid) { pushCalls_ << "upload token " + uid; };
        push.clearLastFcmEventsSubject = [this] {
            pushCalls_ << QStringLiteral("clear last push message");
            if (pushClearedHook_)
                pushClearedHook_();
        };
        // Hooks capture test state, so none is carried over into a new cubit. A test that needs
        // one has to set it after this call.
        pushClearedHook_ = nullptr;
        cubit_ = std::make_unique<InitialCubit>(*users_,
            *database_,
            preferences_->preferences(),
            *analytics_,
            *access_,
            *colors_,
            BundleVersion { "1.4.2", "57" },
            push,
            channels_.get());
        // The starting state exists before anything can be connected to the signal, so it is
        // recorded by hand. That makes it entry 0 of every history.
        states_ = QStringList { textForm(cubit_->state()) };
        connect(cubit_.get(), &InitialCubit::stateChanged, this, [this] {
            states_ << textForm(cubit_->state());
        });
    }

    // Starts the program with `user` signed in (or nobody) and waits for the first screen.
    void launch(const std::optional<AuthUser> &user)
    {
        // The user is set before the cubit exists, so the cubit finds a session that is already
        // there, as after a restart, and not a sign-in that happens while it runs.
        if (user)
            auth_->setUser(user);
        makeCubit();
        test::awaitTask(cubit_->init());
        // init() can return while the restore is still under way, as the overtaken test shows, so
        // the end of loading is polled for.
        QTRY_VERIFY(!std::holds_alternative<InitialLoading>(cubit_->state()));
    }

    // Signs the current account out and `user` in on the same run.
    void launchAnother(const AuthUser &user)
    {
        // Needs a signed-in session on the current cubit, and a user whose e-mail is set and whose
        // uid is its local part, because the sign-in derives the uid from the address.
        test::awaitTask(cubit_->logout());
        test::awaitTask(cubit_->login(*user.email, kPassword));
        QTRY_COMPARE(states_.last(), complete(user.uid));
    }

    // Leaves one file under each name the account's database can use, so the deletion tests can
    // check on disk what was removed. Opening for writing replaces a file that is already there.
    void touchDatabaseFiles(const QString &uid)
    {
        for (const QString &suffix : kDatabaseSuffixes) {
            QFile file(database_->databasePath(uid) + suffix);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("rows");
        }
    }

    [[nodiscard]] QStringList callsNamed(const QString &event) const
    {
        // The pattern is anchored at the start and ends with the opening bracket, so
        // "account_deleted" matches only calls of exactly that name and not longer names or
        // property entries. The name goes into the pattern unescaped, so it must not contain
        // special characters.
        return sink_->calls.filter(QRegularExpression("^" + event + "\\("));
    }

    QTemporaryDir folder_;
    std::unique_ptr<test::RecordingHttpServer> accountApi_;
    std::unique_ptr<test::TempPreferences> preferences_;
    std::shared_ptr<test::RecordingAnalyticsSink> sink_;
    std::unique_ptr<AnalyticsManager> analytics_;
    std::unique_ptr<SessionAuthClient> auth_;
    std::unique_ptr<UserRepository> users_;
    std::unique_ptr<SyncDatabaseService> database_;
    // Every database the service asked for, in order of creation, including those that failed to
    // open. Its size is therefore the number of open attempts.
    std::vector<std::shared_ptr<test::FakeSyncDatabase>> databases_;
    bool failOpen_ = false;
    bool firstSyncDone_ = true;
    // How long a fake database takes to initialize. A value above zero leaves room for something
    // else to happen during the open.
    std::chrono::milliseconds openDelay_ { 0 };
    std::unique_ptr<ScriptedDesktopAccess> access_;
    std::unique_ptr<ColorCodesService> colors_;
    std::unique_ptr<ChannelRegistry> channels_;
    std::unique_ptr<InitialCubit> cubit_;
    QStringList states_;
    QStringList pushCalls_;
    // Called each time the cubit clears the push state, after that call was noted in pushCalls_.
    std::function<void()> pushClearedHook_;
};

// ScriptedDesktopAccess and InitialCubitTest declare Q_OBJECT in a source file and not in a
// header, so the meta-object code that moc writes for them has to be included at the end, after
// both classes are complete.
MOSALO_TEST(InitialCubitTest)
#include "initial_cubit_test.moc"
