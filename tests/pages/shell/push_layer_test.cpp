/*
 * Checks that the push token reaches the API only when it should, and that links in opened push
 * messages reach the deep links cubit. init() starts a recording HTTP server, signs in "uid-1" and
 * builds a UserRepository pointed at that server. Each test then wires its own TokensRepository
 * and FCMLayerCubit to a token source: the plain PushTokenSource acts as a desktop without a
 * token, FixedTokenSource as a phone with one. Token tests compare the requests the server
 * recorded; binding tests set lastFcmEvent() and read the state of a DeepLinksCubit.
 */
#include "pages/deep_links/deep_links_cubit.h"
#include "pages/initial/initial_cubit.h"
#include "pages/push/fcm_layer_cubit.h"
#include "pages/push/fcm_to_deep_links_binding.h"
#include "pages/push/tokens_repository.h"
#include "repos/user_repository.h"

#include "shell_test_support.h"
#include "support/await_task.h"
#include "support/fake_auth_client.h"
#include "support/recording_http_server.h"
#include "support/temp_preferences.h"
#include "support/test_registry.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace mosalo;

namespace {
// A device that has a push token, as a phone would.
class FixedTokenSource final : public PushTokenSource {
public:
    // Overriding this one method is enough to turn the base source, which yields nothing to send,
    // into one that has a token.
    [[nodiscard]] std::optional<QString> currentToken() const override
    {
        return QStringLiteral("device-token-7");
    }
};
} // namespace

class PushLayerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // Started first, because its address is needed for the repository settings below.
        api_ = std::make_unique<test::RecordingHttpServer>(QStringLiteral("/api/fcm/token"));
        // A failed check in init() makes Qt Test skip the test function, so no test runs against a
        // server that is not there.
        QVERIFY(api_->isListening());
        preferences_ = std::make_unique<test::TempPreferences>();
        analytics_ = std::make_unique<test::RecordedAnalytics>();
        auth_ = std::make_unique<test::FakeAuthClient>();
        // Signed in before the repository is built, so the tests can rely on a current user and
        // dereference it without a check.
        auth_->signIn(QStringLiteral("uid-1"));
        UserRepositorySettings userSettings;
        userSettings.apiHost = api_->baseUrl();
        users_ = std::make_unique<UserRepository>(
            *auth_, preferences_->preferences(), *analytics_->manager, userSettings);
    }
    void cleanup()
    {
        // The repository was built from the client, the preferences and the analytics, so it is
        // released before them.
        users_.reset();
        auth_.reset();
        analytics_.reset();
        preferences_.reset();
        api_.reset();
    }

    void desktopSendsNothingToTheTokenEndpoint()
    {
        // The base class itself, not a subclass: this is the source without a token.
        PushTokenSource desktop;
        TokensRepository tokens(*auth_, desktop, settings());
        FCMLayerCubit push(*users_, tokens, desktop);

        // Several ways to the token endpoint are tried in turn: the session hook, a direct upload,
        // a renewed token and the sign-out hook. None of them may send a request.
        const PushLayerHooks hooks = push.sessionHooks();
        hooks.uploadTokenForUserId(QStringLiteral("uid-1"));
        test::awaitTask(push.uploadTokenForUserId(QStringLiteral("uid-1")));
        Q_EMIT desktop.tokenRefreshed(QStringLiteral("renewed"));
        test::awaitTask(tokens.unregisterHook()(*users_->currentUser()));
        // A request that had been sent would have arrived by the time a later one is answered.
        FixedTokenSource phone;
        // Uses the same server with a token present, so its request is sure to be sent and must be
        // the single one recorded.
        TokensRepository probe(*auth_, phone, settings());
        test::awaitTask(probe.registerToken(*auth_->currentUser()));
        QCOMPARE(api_->requests.size(), 1);
    }

    void sendsTheTokenWhenThereIsOne_data()
    {
        QTest::addColumn<bool>("registering");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("body");
        // Bodies are compared byte for byte, so the order of the keys and the missing spaces
        // matter. Registering names the platform, unregistering sends the token alone.
        QTest::newRow("register") << true << 200 << QByteArray("POST")
                                  << QByteArray(R"({"token":"device-token-7","platform":"macos"})");
        QTest::newRow("unregister")
            << false << 200 << QByteArray("DELETE") << QByteArray(R"({"token":"device-token-7"})");
        // The server answers 500, yet the awaited task must end normally, and the request is the
        // same as for a success.
        QTest::newRow("a refusal does not fail the caller")
            << true << 500 << QByteArray("POST")
            << QByteArray(R"({"token":"device-token-7","platform":"macos"})");
    }
    void sendsTheTokenWhenThereIsOne()
    {
        QFETCH(bool, registering);
        QFETCH(int, status);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, body);
        // Set before the request is made, since the server answers with the status it holds.
        api_->status = status;
        FixedTokenSource phone;
        TokensRepository tokens(*auth_, phone, settings());
        const AuthUser user = *auth_->currentUser();
        // Both calls give the same kind of task, so a single await covers either row; the request
        // has been answered when it returns.
        test::awaitTask(registering ? tokens.registerToken(user) : tokens.unregisterToken(user));
        QCOMPARE(api_->requests.size(), 1);
        const auto &request = api_->requests.first();
        QCOMPARE(request.method, method);
        QCOMPARE(request.body, body);
        // Header names are looked up in lower case here. The bearer value is the token that the
        // fake client gives out.
        QCOMPARE(request.headers.value("authorization"), QByteArray("Bearer token-1"));
        QCOMPARE(request.headers.value("content-type"), QByteArray("application/json"));
    }

    void uploadsOnlyForTheSignedInAccount_data()
    {
        QTest::addColumn<QString>("uid");
        QTest::addColumn<int>("requests");
        QTest::newRow("signed-in account") << "uid-1" << 1;
        // The upload is asked for uid-2 while uid-1 is signed in, so nothing may be sent;
        // otherwise the device's token would be registered under the wrong account.
        QTest::newRow("another account") << "uid-2" << 0;
    }
    void uploadsOnlyForTheSignedInAccount()
    {
        QFETCH(QString, uid);
        QFETCH(int, requests);
        FixedTokenSource phone;
        TokensRepository tokens(*auth_, phone, settings());
        FCMLayerCubit push(*users_, tokens, phone);
        test::awaitTask(push.uploadTokenForUserId(uid));
        // The task has finished by now, so a count of 0 means that the upload was declined.
        QCOMPARE(api_->requests.size(), requests);
    }

    void bindingForwardsAnOpenedMessagesLink_data()
    {
        QTest::addColumn<bool>("openedApp");
        QTest::addColumn<QVariantMap>("data");
        QTest::addColumn<bool>("forwarded");
        const QString link = QStringLiteral("https://mosalo.app/tab_open/stats");
        QTest::newRow("opened with a link")
            << true << QVariantMap { { "deep_link", link } } << true;
        // A message that merely arrived must not move the user to another page, even if it carries
        // a link.
        QTest::newRow("received without opening")
            << false << QVariantMap { { "deep_link", link } } << false;
        QTest::newRow("no link") << true << QVariantMap { { "title", "Hello" } } << false;
        // The key is present but its value is invalid, which is a different case from the missing
        // key above.
        QTest::newRow("empty link value")
            << true << QVariantMap { { "deep_link", QVariant() } } << false;
        // A QVariant holding 42 would convert to the text "42", so the binding has to look at the
        // type and not just convert.
        QTest::newRow("link that is not text")
            << true << QVariantMap { { "deep_link", 42 } } << false;
    }
    void bindingForwardsAnOpenedMessagesLink()
    {
        QFETCH(bool, openedApp);
        QFETCH(QVariantMap, data);
        QFETCH(bool, forwarded);
        PushTokenSource desktop;
        TokensRepository tokens(*auth_, desktop, settings());
        FCMLayerCubit push(*users_, tokens, desktop);
        DeepLinkSource source;
        // initialize() is not called, because the link comes in through the binding and not from
        // the source.
        DeepLinksCubit links(source, [](const QUrl &) { return false; });
        FcmToDeepLinksBinding binding(links, push);
        // Setting the value notifies the binding directly, so the state can be compared at once
        // without waiting.
        push.lastFcmEvent().setValue(FcmMessageEvent { data, openedApp });
        QCOMPARE(
            std::holds_alternative<DeepLinkAvailableNotOpened>(links.state().value), forwarded);
    }

    void bindingReadsTheLastMessageAndStopsOnDispose()
    {
        PushTokenSource desktop;
        TokensRepository tokens(*auth_, desktop, settings());
        FCMLayerCubit push(*users_, tokens, desktop);
        const FcmMessageEvent opened {
            { { "deep_link", QStringLiteral("https://mosalo.app/product_handle/kit") } }, true
        };
        // Set before the binding exists, as when a message starts the application; the binding
        // must read the value already held when it is built.
        push.lastFcmEvent().setValue(opened);
        DeepLinkSource source;
        DeepLinksCubit links(source, [](const QUrl &) { return false; });
        FcmToDeepLinksBinding binding(links, push);
        QVERIFY(std::holds_alternative<DeepLinkAvailableNotOpened>(links.state().value));

        // Moves the product link on to tabOpened, so that a second forwarding would be visible as
        // a return to notOpened.
        links.onTabPartProcessed(
            std::get<DeepLinkAvailableNotOpened>(links.state().value).deepLinkData);
        // Empties the held event; the link that was already forwarded is not affected.
        push.clearLastFcmEventsSubject();
        QVERIFY(!push.lastFcmEvent().value());
        binding.dispose();
        // The same event would be forwarded again by a live binding; after dispose() the state has
        // to stay at tabOpened.
        push.lastFcmEvent().setValue(opened);
        QVERIFY(std::holds_alternative<DeepLinkAvailableTabOpened>(links.state().value));
    }

private:
    // Reads the address of the running server, so it can be called only between init() and
    // cleanup().
    [[nodiscard]] TokensRepositorySettings settings() const
    {
        TokensRepositorySettings settings;
        settings.apiHost = api_->baseUrl();
        return settings;
    }

    // Declared in the order in which init() builds them, so later members may depend on earlier
    // ones.
    std::unique_ptr<test::RecordingHttpServer> api_;
    std::unique_ptr<test::TempPreferences> preferences_;
    std::unique_ptr<test::RecordedAnalytics> analytics_;
    std::unique_ptr<test::FakeAuthClient> auth_;
    std::unique_ptr<UserRepository> users_;
};

MOSALO_TEST(PushLayerTest)
#include "push_layer_test.moc"
