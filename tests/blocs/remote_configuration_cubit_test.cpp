/*
 * Runs the remote configuration cubit against a real HTTP server on the loopback address, through
 * a real client and temporary preferences. A test sets status_ and answer_, starts the cubit with
 * its init(), then compares the returned data, the published state, the number of stateChanged
 * signals and the error log. The route handler reads status_ and answer_ when a request arrives,
 * so a test can set them after the route is registered, but it has to do so before the cubit's
 * request.
 */
#include "blocs/remote_configuration_cubit.h"
#include "services/remote_config_client.h"
#include "support/await_task.h"
#include "support/log_capture.h"
#include "support/temp_preferences.h"
#include "support/test_registry.h"

#include <QHostAddress>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace mosalo;
using test::awaitTask;
using test::LogCapture;

class RemoteConfigurationCubitTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        preferences_ = std::make_unique<test::TempPreferences>();
        server_ = std::make_unique<QHttpServer>();
        status_ = QHttpServerResponder::StatusCode::Ok;
        server_->route("/remote-config",
            [this] { return QHttpServerResponse("application/json", answer_, status_); });
        // With no port given the system picks a free one; 0 means that listening failed, and the
        // client's URL would lead nowhere.
        port_ = server_->listen(QHostAddress::LocalHost);
        QVERIFY(port_ != 0);
        client_ = std::make_unique<RemoteConfigClient>(&network_,
            QStringLiteral("http://127.0.0.1:%1/remote-config").arg(port_),
            &preferences_->preferences());
    }

    void cleanup()
    {
        // The client was given a pointer to the preferences, so it goes before them.
        client_.reset();
        server_.reset();
        preferences_.reset();
    }

    void startsWithEverythingAbsent()
    {
        // Without a call to init() nothing is published, so not even the version defaults are set.
        RemoteConfigurationCubit cubit(client_.get());
        QCOMPARE(cubit.state(), RemoteAppConfigurationData {});
    }

    void publishesTheDefaultsWhenTheFetchFails()
    {
        status_ = QHttpServerResponder::StatusCode::InternalServerError;
        RemoteConfigurationCubit cubit(client_.get());
        QSignalSpy changed(&cubit, &RemoteConfigurationCubit::stateChanged);
        LogCapture log;
        // An HTTP error does not reach the caller: the task ends normally and returns the
        // defaults.
        const RemoteAppConfigurationData data = awaitTask(cubit.init());
        const RemoteAppConfigurationData defaults {
            "1.0.0", "1.0.0", QList<Promotion> {}, std::nullopt
        };
        QCOMPARE(data, defaults);
        QCOMPARE(cubit.state(), defaults);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(log.count(LogCapture::Level::error, "Failed to fetch remote config: "), 1);
    }

    void publishesFetchedValues()
    {
        // The entry values are strings, so the promotions are JSON text inside JSON and their
        // quotes are escaped once more. version_nudge_update is missing here, so its default 1.0.0
        // must survive the fetch, and the discount arrives as text but is read as the number 20.
        answer_ = "{\"state\":\"UPDATE\",\"entries\":{\"version_force_update\":\"1.2.0\", "
                  "\"current_promotion\":\"{\\\"promotion_id\\\":\\\"spring\\\",\\\"discount_"
                  "percent\\\":\\\"20\\\"}\", "
                  "\"promotions_repo\":\"[{\\\"promotion_id\\\":\\\"spring\\\"},{\\\"promotion_"
                  "id\\\":\\\"summer\\\"}]\"}}";
        RemoteConfigurationCubit cubit(client_.get());
        QSignalSpy changed(&cubit, &RemoteConfigurationCubit::stateChanged);
        const RemoteAppConfigurationData data = awaitTask(cubit.init());
        QCOMPARE(changed.count(), 2); // defaults, then the fetched values
        QCOMPARE(data, cubit.state());
        QCOMPARE(data.versionNudgeUpdate, std::optional<QString>("1.0.0"));
        QCOMPARE(data.versionForceUpdate, std::optional<QString>("1.2.0"));
        QCOMPARE(data.promotions->size(), 2);
        QCOMPARE(data.currentPromotion->promotionId, QStringLiteral("spring"));
        QCOMPARE(data.currentPromotion->discountPercent, 20);
    }

    void cachedValuesArePublishedBeforeTheFetch()
    {
        answer_ = "{\"state\":\"UPDATE\",\"entries\":{\"version_nudge_update\":\"1.9.0\"}}";
        // The temporary cubit lives to the end of this full expression, so it outlasts the awaited
        // task.
        awaitTask(RemoteConfigurationCubit(client_.get()).init());

        // Next start, within the minimum interval: the stored values come first and stay.
        RemoteConfigClient next(&network_,
            QStringLiteral("http://127.0.0.1:%1/remote-config").arg(port_),
            &preferences_->preferences());
        RemoteConfigurationCubit cubit(&next);
        QSignalSpy changed(&cubit, &RemoteConfigurationCubit::stateChanged);
        const auto data = awaitTask(cubit.init());
        QCOMPARE(data.versionNudgeUpdate, std::optional<QString>("1.9.0"));
        // A single signal: the stored 1.9.0 takes the place of the defaults, and nothing is
        // published after it.
        QCOMPARE(changed.count(), 1);
    }

    void closingDuringTheFetchEndsTheStartWithoutPublishing()
    {
        answer_ = "{\"state\":\"UPDATE\",\"entries\":{\"version_force_update\":\"1.2.0\"}}";
        RemoteConfigurationCubit cubit(client_.get());
        QSignalSpy changed(&cubit, &RemoteConfigurationCubit::stateChanged);
        // init() runs up to its first suspension before it returns, so the defaults are out
        // although nothing has awaited the task yet.
        auto starting = cubit.init();
        QCOMPARE(changed.count(), 1); // the defaults, published before the fetch
        cubit.close();
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, awaitTask(std::move(starting)));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(cubit.state().versionForceUpdate, std::optional<QString>("1.0.0"));
    }

    void malformedFetchedPromotionIsLoggedAndFailsTheStart()
    {
        // The list itself parses, but its element 5 is a number, not a promotion object. Unlike an
        // HTTP error, this is logged and then thrown to the caller.
        answer_ = "{\"state\":\"UPDATE\",\"entries\":{\"promotions_repo\":\"[5]\"}}";
        RemoteConfigurationCubit cubit(client_.get());
        LogCapture log;
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, awaitTask(cubit.init()));
        QCOMPARE(log.count(LogCapture::Level::error, "Failed to fetch remote config: "), 1);
        QCOMPARE(cubit.state().promotions, std::optional(QList<Promotion> {})); // the defaults stay
    }

private:
    QNetworkAccessManager network_;
    std::unique_ptr<test::TempPreferences> preferences_;
    std::unique_ptr<QHttpServer> server_;
    std::unique_ptr<RemoteConfigClient> client_;
    quint16 port_ = 0;
    QHttpServerResponder::StatusCode status_ = QHttpServerResponder::StatusCode::Ok;
    // The fixture's init() does not reset this and the tests share one object, so a test that
    // depends on the body sets it itself.
    QByteArray answer_ = "{\"state\":\"NO_CHANGE\"}";
};

MOSALO_TEST(RemoteConfigurationCubitTest)
#include "remote_configuration_cubit_test.moc"
