/*
 * Checks the life of an account through the user repository: signing up, in and out, changing the
 * password, the check against the server, and deletion. Before each test a local auth server, an
 * auth client, preferences and analytics are built, and the repository is put on top of them.
 * Effects are read where they surface: the current user, the userChanged signal, the analytics
 * sink and queue, the log and the crash reporter. Some deletion tests point only the API host at
 * another server, while signing in still goes through the auth server of the fixture.
 */
#include "platform/auth/auth_exception.h"
#include "repos/user_repository.h"
#include "services/analytics_collector.h"
#include "services/analytics_manager.h"
#include "support/auth_failure.h"
#include "support/auth_server_fixture.h"
#include "support/await_task.h"
#include "support/log_capture.h"
#include "support/recording_analytics_sink.h"
#include "support/recording_http_server.h"
#include "support/temp_preferences.h"
#include "support/test_registry.h"
#include "utils/crash_reporter.h"
#include "utils/locator.h"
#include "utils/timeout_error.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

using namespace mosalo;

namespace {
const QString kEmail = QStringLiteral("painter@example.org");
const QString kPassword = QStringLiteral("diamonds-42");

// Keeps just the user ids it is given, so a test can see whom crash reports would be filed under;
// errors and custom keys are dropped.
class RecordingCrashReporter final : public CrashReporter {
public:
    void recordError(const QString &, const QString &, const QString &) override { }
    void setUserIdentifier(const QString &userId) override { userIds << userId; }
    void setCustomKey(const QString &, const QString &) override { }
    QStringList userIds;
};

// Runs the call and returns the text of an AccountDeletionException, or "no failure" when nothing
// is thrown, so success and failure fit in one table column. Exceptions of other types are not
// caught here and so cannot pass for a refused deletion.
template <class Run>
QString deletionFailure(Run run)
{
    try {
        run();
    } catch (const AccountDeletionException &error) {
        return error.toString();
    }
    return QStringLiteral("no failure");
}
} // namespace

class UserRepositoryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt calls this before each test and also before each data row, so rows do not share accounts,
    // events or preferences.
    void init()
    {
        fixture_ = std::make_unique<test::AuthServerFixture>();
        // A failed check here makes Qt skip the test itself, which could not work without the
        // server's address.
        QVERIFY(fixture_->isListening());
        crashReporter_ = std::make_shared<RecordingCrashReporter>();
        // The reporter is installed through a static call, not handed to the repository, so
        // cleanup has to take it out again.
        CrashReporter::install(crashReporter_);
        sink_ = std::make_shared<test::RecordingAnalyticsSink>();
        AnalyticsCollectorSettings collectorSettings;
        collectorSettings.endpoint = fixture_->baseUrl() + QStringLiteral("/api/events");
        collectorSettings.surface = QStringLiteral("linux");
        // Events stay queued, so that a test reads what was recorded.
        collectorSettings.flushDelay = std::chrono::hours(1);
        // Events leave by two ways, the sink and the collector client. The tests read the first
        // from sink_->calls and the second through recorded().
        analytics_ = std::make_unique<AnalyticsManager>(sink_,
            std::make_unique<AnalyticsCollectorClient>(
                collectorSettings, test::offlineCollectorSources()));
        auth_ = fixture_->makeClient();
        preferences_ = std::make_unique<test::TempPreferences>();
        repository_ = makeRepository(fixture_->baseUrl());
    }
    void cleanup()
    {
        // The repository was given references to the preferences, the auth client and the
        // analytics, so it goes before them. The server goes last, after the client that talks to
        // it.
        repository_.reset();
        preferences_.reset();
        auth_.reset();
        analytics_.reset();
        CrashReporter::install(nullptr);
        fixture_.reset();
    }

    void signUpSignOutSignInAndChangeThePassword()
    {
        const AuthUser created = test::awaitTask(repository_->createAccount(kEmail, kPassword));
        QCOMPARE(repository_->currentUser(), std::optional<AuthUser>(created));
        // The comparison is with the whole list, so signing up must report the user exactly once.
        QCOMPARE(crashReporter_->userIds, QStringList { created.uid });
        QVERIFY(sink_->calls.contains("user:" + created.uid));
        QVERIFY(sink_->calls.contains(QStringLiteral("sign_up(method=email)")));
        QVERIFY(recorded().contains(QStringLiteral("signup_success")));

        test::awaitTask(repository_->signOut());
        QVERIFY(!repository_->currentUser());

        // Capturing starts after the sign-up, so the counts below cover only the sign-in and the
        // password change.
        test::LogCapture log;
        const auto signedIn = test::awaitTask(repository_->signIn(kEmail, kPassword));
        QCOMPARE(signedIn->uid, created.uid);
        QCOMPARE(log.count(test::LogCapture::Level::info, "Logged in as " + kEmail), 1);
        QVERIFY(recorded().contains(QStringLiteral("login_success")));
        QVERIFY(sink_->calls.contains(QStringLiteral("login(method=email)")));

        test::awaitTask(repository_->changePassword(kPassword, QStringLiteral("rubies-77")));
        QVERIFY(recorded().contains(QStringLiteral("password_changed")));
        QCOMPARE(
            log.count(test::LogCapture::Level::info, "Password changed for " + created.uid), 1);
        // Signing out first makes the next two calls prove the change at the server: the old
        // password is refused, and the new one opens the same account.
        test::awaitTask(repository_->signOut());
        QCOMPARE(
            test::authFailureCode([&] { test::awaitTask(repository_->signIn(kEmail, kPassword)); }),
            QStringLiteral("wrong-password"));
        QCOMPARE(test::awaitTask(repository_->signIn(kEmail, QStringLiteral("rubies-77")))->uid,
            created.uid);
    }

    void failedSignInsChangeNothing_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("code");
        // Plain literals fit a QString column because QTestData turns a const char pointer into a
        // QString.
        QTest::newRow("wrong password") << kEmail << "not-the-one"
                                        << "wrong-password";
        QTest::newRow("unknown e-mail") << "nobody@example.org" << kPassword << "user-not-found";
        QTest::newRow("malformed e-mail") << "" << kPassword << "invalid-email";
    }
    void failedSignInsChangeNothing()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, code);
        // The failing attempt is made while a user is signed in, so the test also shows that a
        // refused sign-in does not end the running session.
        const AuthUser user = test::awaitTask(repository_->createAccount(kEmail, kPassword));
        // Signing up records events of its own, so the counts are taken after it and compared with
        // themselves later, not with zero.
        const auto queuedBefore = analytics_->collector().queued().size();
        const auto sinkBefore = sink_->calls.size();
        QSignalSpy changes(repository_.get(), &UserRepository::userChanged);
        QCOMPARE(
            test::authFailureCode([&] { test::awaitTask(repository_->signIn(email, password)); }),
            code);
        QCOMPARE(repository_->currentUser(), std::optional<AuthUser>(user));
        QCOMPARE(changes.count(), 0);
        QCOMPARE(analytics_->collector().queued().size(), queuedBefore);
        QCOMPARE(sink_->calls.size(), sinkBefore);
    }

    void createAccountFailuresCarryTheirCodes_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("code");
        QTest::newRow("weak password") << "12345"
                                       << "weak-password";
        QTest::newRow("e-mail in use") << kPassword << "email-already-in-use";
    }
    void createAccountFailuresCarryTheirCodes()
    {
        QFETCH(QString, password);
        QFETCH(QString, code);
        // A second client takes the address at the server, which leaves the repository under test
        // without a user. That is why currentUser must still be empty at the end.
        auto other = fixture_->makeClient();
        test::awaitTask(other->createUserWithEmailAndPassword(kEmail, kPassword));
        QCOMPARE(test::authFailureCode([&] {
            // The weak password is tried with an unused address, so that the address being taken
            // cannot be the reason for the refusal.
            test::awaitTask(repository_->createAccount(
                code == QLatin1String("weak-password") ? "new@example.org" : kEmail, password));
        }),
            code);
        QVERIFY(!repository_->currentUser());
        QVERIFY(!recorded().contains(QStringLiteral("signup_success")));
    }

    void signOutPublishesNoneExactlyOnce()
    {
        test::awaitTask(repository_->createAccount(kEmail, kPassword));
        // The spy is made after the sign-up, whose own change would otherwise be counted too.
        QSignalSpy changes(repository_.get(), &UserRepository::userChanged);
        test::awaitTask(repository_->signOut());
        QCOMPARE(changes.count(), 1);
        // The first index picks the emission, the second its argument: the signal carries an empty
        // optional for "signed out".
        QCOMPARE(changes[0][0].value<std::optional<AuthUser>>(), std::optional<AuthUser>());
        // A listener that comes later gets nothing until the next change.
        QSignalSpy late(repository_.get(), &UserRepository::userChanged);
        test::awaitTask(repository_->signOut());
        // Gives a queued delivery the chance to arrive before the count of zero is trusted.
        QCoreApplication::processEvents();
        QCOMPARE(late.count(), 0);
        QCOMPARE(changes.count(), 1);
    }

    void signOutRemovesThePushTokenOnlyWhenAsked_data()
    {
        QTest::addColumn<bool>("unregister");
        QTest::newRow("default") << true;
        QTest::newRow("after an account deletion") << false;
    }
    void signOutRemovesThePushTokenOnlyWhenAsked()
    {
        QFETCH(bool, unregister);
        const AuthUser user = test::awaitTask(repository_->createAccount(kEmail, kPassword));
        QStringList unregistered;
        bool signedInWhileUnregistering = false;
        // The hook notes whether the auth client still has a user at the moment it runs. Removing
        // the token has to come before the sign-out, while there is still a user to act for.
        repository_->setTokenUnregisterHook([&](const AuthUser &who) -> QCoro::Task<> {
            unregistered << who.uid;
            signedInWhileUnregistering = auth_->currentUser().has_value();
            co_return;
        });
        test::awaitTask(repository_->signOut(unregister));
        QCOMPARE(unregistered, unregister ? QStringList { user.uid } : QStringList());
        // One comparison serves both rows: with true the hook must have run and seen a user, with
        // false it must not have run, so the flag keeps its starting value.
        QCOMPARE(signedInWhileUnregistering, unregister);
        QVERIFY(!auth_->currentUser());
    }

    void changePasswordWithAWrongCurrentPasswordChangesNothing()
    {
        test::awaitTask(repository_->createAccount(kEmail, kPassword));
        QCOMPARE(test::authFailureCode([&] {
            test::awaitTask(repository_->changePassword(
                QStringLiteral("guess-123"), QStringLiteral("rubies-77")));
        }),
            QStringLiteral("wrong-password"));
        QVERIFY(!recorded().contains(QStringLiteral("password_changed")));
        // Signing in again with the old password shows that the server kept it, beyond the error
        // code seen above.
        test::awaitTask(repository_->signOut());
        QVERIFY(test::awaitTask(repository_->signIn(kEmail, kPassword)).has_value());
    }

    // The refusal must come from the repository itself, before the service is asked. AuthException
    // is therefore caught ahead of std::runtime_error, so that an answer from the service cannot
    // be taken for the local error, whose text is compared in the last branch.
    void reauthenticationNeedsAnEmailUser()
    {
        try {
            test::awaitTask(repository_->changePassword(kPassword, QStringLiteral("rubies-77")));
            QFAIL("changed a password without a user");
        } catch (const AuthException &) {
            QFAIL("asked the service without a user");
        } catch (const std::runtime_error &error) {
            QCOMPARE(QString::fromUtf8(error.what()),
                QStringLiteral("No email/password user to re-authenticate"));
        }
    }

    void anAccountDeletedElsewhereIsSignedOutAtTheCheck()
    {
        const AuthUser user = test::awaitTask(repository_->createAccount(kEmail, kPassword));
        // The server issues a token for the same user, so the account can be deleted without the
        // repository or its client taking part. The client goes on believing that it is signed in
        // until the check.
        const QString token = fixture_->server().auth().tokenFor(user.uid);
        QCOMPARE(test::awaitTask(deleteOnServer(token)), 200);

        test::LogCapture log;
        QSignalSpy changes(repository_.get(), &UserRepository::userChanged);
        test::awaitTask(repository_->validateUserExistsRemoteAndLogoutIfNot());
        // Keeps the event loop running until the change arrives, by default for up to five
        // seconds, and fails if it does not.
        QTRY_COMPARE(changes.count(), 1);
        QVERIFY(!repository_->currentUser());
        QCOMPARE(
            log.count(test::LogCapture::Level::error, "Error reloading the user from the server: "),
            1);
        QCOMPARE(log.count(test::LogCapture::Level::error,
                     "The user " + user.uid + " does not exist remote. Logging out."),
            1);
    }

    void aNetworkFailureAtTheCheckKeepsTheUser()
    {
        const AuthUser user = test::awaitTask(repository_->createAccount(kEmail, kPassword));
        // With the server stopped the reload fails without an answer. That says nothing about
        // whether the account exists, so the user must stay signed in and only the reload error
        // may be logged.
        fixture_->stop();
        test::LogCapture log;
        QSignalSpy changes(repository_.get(), &UserRepository::userChanged);
        test::awaitTask(repository_->validateUserExistsRemoteAndLogoutIfNot());
        QCoreApplication::processEvents();
        QCOMPARE(repository_->currentUser(), std::optional<AuthUser>(user));
        QCOMPARE(changes.count(), 0);
        QCOMPARE(
            log.count(test::LogCapture::Level::error, "Error reloading the user from the server: "),
            1);
        QCOMPARE(log.count(test::LogCapture::Level::error, "does not exist remote"), 0);
    }

    void checkWithoutAUserDoesNothing()
    {
        test::LogCapture log;
        test::awaitTask(repository_->validateUserExistsRemoteAndLogoutIfNot());
        // Looks through the captured lines of all levels, since the check must not even try to
        // reload when there is no user.
        QVERIFY(log.allLines().filter(QStringLiteral("reloading")).isEmpty());
    }

    void deleteAccountRemovesItAtTheApi()
    {
        const AuthUser user = test::awaitTask(repository_->createAccount(kEmail, kPassword));
        test::LogCapture log;
        test::awaitTask(repository_->deleteAccount());
        QCOMPARE(log.count(test::LogCapture::Level::info, "Deleted the account " + user.uid), 1);
        // The local sign-out is the caller's next step.
        QVERIFY(repository_->currentUser().has_value());
        // The repository still holds its user locally, so a fresh client has to ask the server
        // whether the account is gone.
        auto other = fixture_->makeClient();
        QCOMPARE(test::authFailureCode([&] {
            test::awaitTask(other->signInWithEmailAndPassword(kEmail, kPassword));
        }),
            QStringLiteral("user-not-found"));
    }

    void deleteAccountSucceedsOnlyOn200_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("failure");
        QTest::newRow("200") << 200 << QByteArray() << "no failure";
        // 204 is also a success code in HTTP, yet only 200 counts here. The empty body leaves the
        // message ending right after the colon and space.
        QTest::newRow("204 is no success")
            << 204 << QByteArray() << "AccountDeletionException: api/account responded 204: ";
        QTest::newRow("500 with a body")
            << 500 << QByteArray("database down")
            << "AccountDeletionException: api/account responded 500: database down";
    }
    void deleteAccountSucceedsOnlyOn200()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, failure);
        // This server takes the place of the API only: it answers with the row's status and body
        // and keeps the requests. Accounts are still created at the fixture's server, because
        // auth_ was made for that one.
        test::RecordingHttpServer api(QStringLiteral("/api/account"));
        api.status = status;
        api.body = body;
        api.contentType = "text/plain";
        auto repository = makeRepository(api.baseUrl());
        test::awaitTask(repository->createAccount(kEmail, kPassword));
        QCOMPARE(deletionFailure([&] { test::awaitTask(repository->deleteAccount()); }), failure);
        QCOMPARE(api.requests.size(), 1);
        QCOMPARE(api.requests[0].method, QByteArray("DELETE"));
        // The request must carry the signed-in user's ID token as a bearer token, so the header is
        // compared with what the client itself hands out.
        const auto token = test::awaitTask(auth_->idTokenResult());
        QCOMPARE(api.requests[0].headers.value("authorization"), "Bearer " + token->token.toUtf8());
        QVERIFY(api.requests[0].body.isEmpty());
    }

    void deleteAccountWithoutAUserSendsNothing()
    {
        test::RecordingHttpServer api(QStringLiteral("/api/account"));
        auto repository = makeRepository(api.baseUrl());
        QCOMPARE(deletionFailure([&] { test::awaitTask(repository->deleteAccount()); }),
            QStringLiteral("AccountDeletionException: No signed-in user"));
        // A request sent by mistake would reach the local server only through the event loop, so
        // it gets a turn before the list is checked.
        QCoreApplication::processEvents();
        QVERIFY(api.requests.isEmpty());
    }

    void deleteAccountGivesUpAfterItsTimeLimit()
    {
        // Accepts connections and never answers.
        QTcpServer silent;
        // Without a port argument the system picks a free one, which serverPort then reports for
        // the address below.
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        UserRepositorySettings settings;
        settings.apiHost = QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort());
        // Five percent of 300 ms is 15 ms, so the timer may fire after 285 ms; the lower bound of
        // 280 leaves 5 ms to spare.
        settings.deletionTimeout = std::chrono::milliseconds(300);
        // Built by hand because makeRepository sets only the API host and this test needs its own
        // time limit.
        UserRepository repository(*auth_, preferences_->preferences(), *analytics_, settings);
        // Signing up goes to the fixture's server, so only the deletion meets the silent one.
        test::awaitTask(repository.createAccount(kEmail, kPassword));
        QElapsedTimer elapsed;
        elapsed.start();
        QVERIFY_THROWS_EXCEPTION(TimeoutError, test::awaitTask(repository.deleteAccount()));
        // Coarse timers may fire up to 5 % early.
        QVERIFY(elapsed.elapsed() >= 280);
        // The upper bound is wide so that a slow machine passes, but it still fails if the call
        // waits far beyond its own limit.
        QVERIFY(elapsed.elapsed() < 10000);
    }

    void guestAccountsOfThePhoneLayout()
    {
        auto &preferences = preferences_->preferences();
        const auto guest = test::awaitTask(repository_->signInAnonymously());
        QVERIFY(guest && isGuest(*guest));
        // Signing up as a guest upgrades that account: the uid stays, the e-mail is added, and the
        // preferences list one known account, not a guest and a registered one side by side.
        test::awaitTask(repository_->signUp(kEmail, kPassword));
        QCOMPARE(repository_->currentUser()->uid, guest->uid);
        QCOMPARE(repository_->currentUser()->email, std::optional<QString>(kEmail));
        QCOMPARE(preferences.signedInAccountType(),
            std::optional<QString>(QStringLiteral("registered")));
        QCOMPARE(preferences.signedInEmail(), std::optional<QString>(kEmail));
        QCOMPARE(preferences.knownAccounts().size(), 1);
        QVERIFY(recorded().contains(QStringLiteral("signup_success")));

        QCOMPARE(test::authFailureCode([&] {
            test::awaitTask(repository_->signInWithCustomToken(QStringLiteral("t")));
        }),
            QStringLiteral("operation-not-allowed"));
    }

    void resetEmailIsRecordedAndSent()
    {
        // The account has to exist first, since the server answers user-not-found for an address
        // it does not know, as the second request shows.
        test::awaitTask(repository_->createAccount(kEmail, kPassword));
        test::awaitTask(repository_->sendResetPasswordEmail(kEmail));
        QVERIFY(recorded().contains(QStringLiteral("send_reset_password_email")));
        QCOMPARE(test::authFailureCode([&] {
            test::awaitTask(repository_->sendResetPasswordEmail(QStringLiteral("no@example.org")));
        }),
            QStringLiteral("user-not-found"));
    }

private:
    // The API host is a parameter so that a test can send deletions elsewhere. Repositories made
    // here share the auth client, preferences and analytics of the current test, so a user created
    // through one is also the client's user.
    std::unique_ptr<UserRepository> makeRepository(const QString &apiHost)
    {
        UserRepositorySettings settings;
        settings.apiHost = apiHost;
        return std::make_unique<UserRepository>(
            *auth_, preferences_->preferences(), *analytics_, settings);
    }

    // Names of the events the collector holds.
    QStringList recorded() const
    {
        QStringList names;
        for (const Json &event : analytics_->collector().queued())
            names << QString::fromStdString(event["name"].get<std::string>());
        return names;
    }

    // The token is taken by value because a coroutine keeps its own copy of such a parameter while
    // it is suspended; a reference could outlive its string.
    QCoro::Task<int> deleteOnServer(QString token)
    {
        QNetworkRequest request { QUrl(fixture_->baseUrl() + QStringLiteral("/api/account")) };
        request.setRawHeader("authorization", "Bearer " + token.toUtf8());
        std::unique_ptr<QNetworkReply> reply(network_.deleteResource(request));
        // Resumes when the reply has finished. Without an HTTP answer there is no status attribute
        // and the result is 0, so the caller's comparison with 200 fails.
        co_await reply.get();
        co_return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    }

    // Members are destroyed in reverse order, so even without cleanup the repository would go
    // before the objects it refers to, and the server after its client.
    std::unique_ptr<test::AuthServerFixture> fixture_;
    std::shared_ptr<RecordingCrashReporter> crashReporter_;
    std::shared_ptr<test::RecordingAnalyticsSink> sink_;
    std::unique_ptr<AnalyticsManager> analytics_;
    std::unique_ptr<IdentityToolkitAuthClient> auth_;
    std::unique_ptr<test::TempPreferences> preferences_;
    std::unique_ptr<UserRepository> repository_;
    // Not renewed by init; it serves only deleteOnServer, apart from the repository's own
    // requests.
    QNetworkAccessManager network_;
};

// The class is declared in this source file, so its moc output has to be included after it.
MOSALO_TEST(UserRepositoryTest)
#include "user_repository_test.moc"
