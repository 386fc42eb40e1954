// The signed-in account's objects: made on first use over the account's open database, and
// closed in the reverse of the order they were made in when the account's session ends.
#include "account/account_scope.h"
#include "platform/docstore/sqlite_document_store.h"
#include "platform/sync/sqlite_sync_database.h"
#include "platform/sync/sync_types.h"
#include "repos/account_preferences.h"
#include "repos/firestore_projects_repository.h"
#include "repos/power_sync_custom_colors_repository.h"
#include "repos/power_sync_drills_stock_repository.h"
#include "repos/power_sync_projects_repository.h"
#include "repos/sponsor_service.h"
#include "repos/tags/power_sync_tags_repository.h"
#include "repos/tags/unavailable_tags_repository.h"
#include "repos/user_repository.h"
#include "services/analytics_manager.h"
#include "services/feature_flags.h"
#include "support/await_task.h"
#include "support/fake_auth_client.h"
#include "support/log_capture.h"
#include "support/offline_connector.h"
#include "support/recording_analytics_sink.h"
#include "support/temp_preferences.h"
#include "support/test_registry.h"
#include "sync/sync_schema.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

using namespace mosalo;

// Each test gets new services from init() and releases them in cleanup(), which Qt Test calls
// around every test slot. services() bundles them for the scope, which each test makes itself,
// because the migration mode and whether the database is open at that moment are part of what is
// tested.
class AccountScopeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // The folder is made once for the whole class, so files written by one test are still
        // there in the next; the objects below are new each time.
        QVERIFY(folder_.isValid());
        preferences_ = std::make_unique<test::TempPreferences>();
        sink_ = std::make_shared<test::RecordingAnalyticsSink>();
        analytics_ = std::make_unique<AnalyticsManager>(sink_,
            std::make_unique<AnalyticsCollectorClient>(
                AnalyticsCollectorSettings {}, test::offlineCollectorSources()));
        auth_ = std::make_unique<test::FakeAuthClient>();
        auth_->signIn(QStringLiteral("ann"));
        users_ = std::make_unique<UserRepository>(*auth_, preferences_->preferences(), *analytics_);
        databases_ = std::make_unique<SyncDatabaseService>([this] { return folder_.path(); },
            [](const QString &) { return std::make_shared<test::OfflineConnector>(); },
            [](const QString &path, const SyncSchema &schema) {
                return openSqliteSyncDatabase(path, schema);
            });
    }

    void cleanup()
    {
        // The database is closed before its service is destroyed, and users_ goes before the auth
        // client, analytics and preferences it was given by reference. The close also runs after
        // tests that closed the database themselves or never opened it.
        test::awaitTask(databases_->close());
        databases_.reset();
        users_.reset();
        auth_.reset();
        analytics_.reset();
        preferences_.reset();
    }

    void makesTheAccountsObjectsOnFirstUseOverItsOpenDatabase()
    {
        test::awaitTask(databases_->open(QStringLiteral("ann")));
        AccountScope scope(QStringLiteral("ann"), MigrationMode::powersync, services());
        // The account's preferences follow their row at once; the rest waits to be asked for.
        QVERIFY(scope.has(AccountScope::accountPreferencesKey));
        QVERIFY(!scope.has(AccountScope::projectsKey));

        ProjectsRepository &projects = scope.projects();
        QVERIFY(scope.has(AccountScope::projectsKey));
        // The second call must give the same object, not another one over the same database.
        QCOMPARE(&scope.projects(), &projects);
        // The interface type hides which repository was chosen, so the casts check that powersync
        // mode picked the PowerSync ones.
        QVERIFY(dynamic_cast<PowerSyncProjectsRepository *>(&projects));
        QVERIFY(dynamic_cast<PowerSyncCustomColorsRepository *>(&scope.customColors()));
        QVERIFY(dynamic_cast<PowerSyncDrillsStockRepository *>(&scope.drillsStock()));
        QVERIFY(dynamic_cast<PowerSyncTagsRepository *>(&scope.tags()));
    }

    void keysOfTheSameTypeNameDifferentObjects()
    {
        test::awaitTask(databases_->open(QStringLiteral("ann")));
        AccountScope scope(QStringLiteral("ann"), MigrationMode::powersync, services());
        // Both keys have the same object type, so only their names can keep the two objects apart.
        const AccountKey<QObject> first("first");
        const AccountKey<QObject> second("second");
        QObject &one = scope.object<QObject>(first, [] { return std::make_unique<QObject>(); });
        QVERIFY(scope.has(first));
        QVERIFY(!scope.has(second));
        QObject &other = scope.object<QObject>(second, [] { return std::make_unique<QObject>(); });
        QVERIFY(&one != &other);
        // The key is taken, so what this maker could build must not replace the first object.
        QCOMPARE(&scope.object<QObject>(first, [] { return std::make_unique<QObject>(); }), &one);
    }

    void closesTheObjectsInTheReverseOfTheOrderTheyWereMadeIn()
    {
        test::awaitTask(databases_->open(QStringLiteral("ann")));
        // Keys a feature would declare; the order of the calls below is the only order there is.
        const AccountKey<QObject> timer("timer");
        const AccountKey<QObject> selection("selection");
        // `export` is a C++ keyword, hence the underscore; the key's name, which is what gets
        // logged, has none.
        const AccountKey<QObject> export_("export");
        // Declared with the keys outside the inner block, because the closers still write to it
        // and read the keys while the scope is being destroyed.
        QStringList closed;
        {
            AccountScope scope(QStringLiteral("ann"), MigrationMode::powersync, services());
            // Makes an object under a key and logs the key's name when it is closed. `reads` runs
            // inside the maker, to make other objects first; the maker only borrows it, as it need
            // not last longer than this call.
            const auto feature
                = [&](const AccountKey<QObject> &key, const std::function<void()> &reads = {}) {
                      scope.object<QObject>(
                          key,
                          [&reads] {
                              if (reads)
                                  reads();
                              return std::make_unique<QObject>();
                          },
                          [&closed, &key](QObject &) { closed << QString::fromLatin1(key.name); });
                  };
            feature(selection);
            // The timer reads the kits: they are made inside its maker, so before it.
            feature(timer, [&] {
                ProjectsRepository &projects = scope.projects();
                // The scope makes the projects with its own closer, so the test learns of their
                // end from their signal.
                connect(&projects, &ProjectsRepository::closed, [&] { closed << "projects"; });
            });
            feature(export_);
            AccountPreferences &accountPreferences = scope.accountPreferences();
            connect(&accountPreferences, &QObject::destroyed, [&] { closed << "preferences"; });
            // Views that show the account's objects let go first.
            connect(&scope, &AccountScope::closing, [&] { closed << "closing"; });
            QVERIFY(closed.isEmpty());
        }
        // Read backwards, this is the order of making: the preferences with the scope itself,
        // selection, the projects inside the timer's maker, the timer, export. The closing signal
        // comes ahead of them all.
        QCOMPARE(closed,
            (QStringList { "closing", "export", "timer", "projects", "selection", "preferences" }));
    }

    void needsTheAccountsDatabaseToBeOpen()
    {
        // The session opens the database before the scope and closes it after.
        QVERIFY_THROWS_EXCEPTION(std::logic_error,
            AccountScope(QStringLiteral("ann"), MigrationMode::powersync, services()));
        test::awaitTask(databases_->open(QStringLiteral("ann")));
        AccountScope scope(QStringLiteral("ann"), MigrationMode::powersync, services());
        test::awaitTask(databases_->close());
        // The projects were not asked for while the database was open, so this call has to make
        // them and finds it closed.
        QVERIFY_THROWS_EXCEPTION(std::logic_error, (void)scope.projects());
    }

    void anAccountInTheDocumentStoreHasNoTags()
    {
        auto store = std::make_shared<SqliteDocumentStore>(folder_.filePath("documents.db"));
        AccountScopeServices withStore = services();
        withStore.documentStore = store;
        // The constructor succeeds with no sync database open, which in powersync mode makes it
        // throw.
        AccountScope scope(QStringLiteral("ann"), MigrationMode::firestore, withStore);
        QVERIFY(dynamic_cast<FirestoreProjectsRepository *>(&scope.projects()));
        QVERIFY(dynamic_cast<UnavailableTagsRepository *>(&scope.tags()));
        QCOMPARE(scope.sponsor().currentTier(), SponsorTier::none);
    }

    void theAccountsFlagsRecordTheExperimentsItIsShown()
    {
        // A document an earlier run stored answers at once; its refresh finds no service.
        QVERIFY(QDir(folder_.path()).mkpath(QStringLiteral("flags")));
        // Written before the scope exists, so that the document is in place whenever the scope's
        // flags look for it.
        QFile stored(folder_.filePath(QStringLiteral("flags/features.json")));
        QVERIFY(stored.open(QIODevice::WriteOnly));
        // `false` comes first in the variations and `true` second, so variation id 0 means off and
        // 1 means on.
        stored.write(R"({"features":{"mosalo-tags":{"defaultValue":false,"rules":[
            {"key":"exp-tags","variations":[false,true],"hashAttribute":"uid"}]}}})");
        stored.close();
        test::awaitTask(databases_->open(QStringLiteral("ann")));
        // Captures from before the scope is made, so that the refresh warning cannot be missed.
        test::LogCapture log;

        AccountScope scope(QStringLiteral("ann"), MigrationMode::powersync, services());
        QSignalSpy changed(&scope.featureFlags(), &FeatureFlags::changed);
        QVERIFY(changed.wait());
        // Which variation the account falls into is left open: the test reads the flag and expects
        // exactly one recorded view, with id 1 when it is on and 0 when it is off.
        const bool on = scope.featureFlags().isOn(FeatureFlags::tags);
        QCOMPARE(sink_->calls.filter(QStringLiteral("experiment_viewed")),
            QStringList {
                QStringLiteral("experiment_viewed(experiment_id=exp-tags,variation_id=%1)")
                    .arg(on ? 1 : 0) });
        // The refresh fails in its own time, so the warning is awaited rather than read at once.
        QTRY_COMPARE(
            log.count(test::LogCapture::Level::warning, "Features document not refreshed"), 1);
    }

private:
    AccountScopeServices services()
    {
        // No features service answers here: every flag is off.
        FeatureFlagsSettings flags;
        // Only a pointer is handed over, so network_ has to outlive the scopes the tests make.
        flags.network = &network_;
        flags.apiHost = QStringLiteral("http://127.0.0.1:9");
        flags.cacheFolder = folder_.filePath(QStringLiteral("flags"));
        return AccountScopeServices {
            *users_, *databases_, preferences_->preferences(), *analytics_, flags, nullptr
        };
    }

    // Declared first and so destroyed last, after databases_, whose files lie in it.
    QTemporaryDir folder_;
    QNetworkAccessManager network_;
    std::unique_ptr<test::TempPreferences> preferences_;
    std::shared_ptr<test::RecordingAnalyticsSink> sink_;
    std::unique_ptr<AnalyticsManager> analytics_;
    std::unique_ptr<test::FakeAuthClient> auth_;
    std::unique_ptr<UserRepository> users_;
    std::unique_ptr<SyncDatabaseService> databases_;
};

MOSALO_TEST(AccountScopeTest)
#include "account_scope_test.moc"
