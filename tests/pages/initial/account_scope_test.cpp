// The signed-in account's objects: made on first use over the account's open database, and
// closed in the reverse of their order when the account's session ends.
#include "pages/initial/account_scope.h"
#include "pages/projects/projects_bloc.h"
#include "pages/tags/person_tags.h"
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
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace mosalo;

namespace {

// The id goes into the kit itself, so callers that also pass an id to a statement should give the
// same one.
Project storedKit(const QString &id, const QString &name)
{
    Project kit = Project::createEmptyProject(ProjectStatusTypes::started);
    kit.edit().documentID = id;
    kit.edit().projectName = name;
    return kit;
}

} // namespace

// Qt Test runs these tests on one object: init and cleanup renew the services around each test,
// while the temporary folder stays, so files written by one test are still there for the next.
class AccountScopeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        QVERIFY(folder_.isValid());
        // The services are made in the order of their needs: the user repository is given the
        // authentication client, the preferences and the analytics, so it comes after them.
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
        // The databases are closed and waited for before anything is released; the rest then goes
        // in reverse order, users before the objects they were given.
        test::awaitTask(databases_->close());
        databases_.reset();
        users_.reset();
        auth_.reset();
        analytics_.reset();
        preferences_.reset();
    }

    void makesTheAccountsObjectsOnFirstUseOverItsOpenDatabase()
    {
        const auto database = test::awaitTask(databases_->open(QStringLiteral("ann")));
        // The kit is written as a row straight into the database before the scope exists, so it
        // can only reach the list by being read from there.
        const SqlStatement insert = insertProjectStatement("k1", storedKit("k1", "Harbour"));
        test::awaitTask(database->execute(insert.sql, insert.params));

        AccountScope scope(QStringLiteral("ann"), MigrationMode::powersync, services());
        // The account's preferences follow their row at once; the rest waits to be asked for.
        QVERIFY(scope.has(AccountScope::Row::accountPreferences));
        QVERIFY(!scope.has(AccountScope::Row::projects));
        QVERIFY(!scope.has(AccountScope::Row::projectsBloc));

        // Asking for the bloc also makes the projects repository, which the next check finds
        // without having asked for it.
        ProjectsBloc &bloc = scope.projectsBloc();
        QVERIFY(scope.has(AccountScope::Row::projects));
        // The same address means that a second call returns the existing object instead of making
        // another.
        QCOMPARE(&scope.projectsBloc(), &bloc);
        // The casts check that the powersync mode picks the implementations over the sync
        // database.
        QVERIFY(dynamic_cast<PowerSyncProjectsRepository *>(&scope.projects()));
        QVERIFY(dynamic_cast<PowerSyncCustomColorsRepository *>(&scope.customColors()));
        QVERIFY(dynamic_cast<PowerSyncDrillsStockRepository *>(&scope.drillsStock()));
        QVERIFY(dynamic_cast<PowerSyncTagsRepository *>(&scope.tags()));
        QCOMPARE(scope.personTags().repository(), &scope.tags());

        // The kit list's state is started: the stored kit arrives with the first list.
        QTRY_VERIFY(std::holds_alternative<ProjectsAvailable>(bloc.state()));
        // The wait above ended with this alternative held, and no events are handled in between,
        // so std::get does not throw.
        const auto &available = std::get<ProjectsAvailable>(bloc.state());
        QCOMPARE(available.sectionsWithProjects.first()->projects.first()->projectName,
            QStringLiteral("Harbour"));
    }

    void closesLaterObjectsBeforeTheOnesTheyRead()
    {
        test::awaitTask(databases_->open(QStringLiteral("ann")));
        // Declared outside the block because the handlers still write to it while the scope is
        // being destroyed.
        QStringList closed;
        // A QPointer turns null when its object is destroyed, so it can be tested after the block.
        QPointer<ProjectsBloc> bloc;
        {
            // The inner block ends the scope's life, and with it closes the objects, before the
            // checks below.
            AccountScope scope(QStringLiteral("ann"), MigrationMode::powersync, services());
            ProjectsRepository &projects = scope.projects();
            connect(&projects, &ProjectsRepository::closed, [&] { closed << "projects"; });
            bloc = &scope.projectsBloc();
            connect(bloc, &QObject::destroyed, [&] { closed << "bloc"; });
            // Objects of later features take their place in the same order.
            const auto feature = [&](AccountScope::Row row, const QString &name) {
                // The last argument is called when the object is closed. It copies name because
                // the parameter is gone by then, and it checks that the projects repository is
                // still open at that moment.
                scope.object<QObject>(
                    row,
                    [] { return std::make_unique<QObject>(); },
                    [&, name](QObject &) {
                        QVERIFY2(!projects.isClosed(), qPrintable(name));
                        closed << name;
                    });
            };
            feature(AccountScope::Row::runningTimer, "timer");
            feature(AccountScope::Row::desktopSelection, "selection");
            // Already made by the scope's constructor; this only fetches it to watch its end.
            AccountPreferences &accountPreferences = scope.accountPreferences();
            connect(&accountPreferences, &QObject::destroyed, [&] { closed << "preferences"; });
            // Views that show the account's objects let go first.
            connect(&scope, &AccountScope::closing, [&] { closed << "closing"; });
            // Nothing may have closed while the scope is alive, otherwise the order below would
            // prove little.
            QVERIFY(closed.isEmpty());
        }
        QVERIFY(!bloc);
        // The order follows the rows and not the time of making: the preferences exist from the
        // constructor on, before the projects, and yet they close ahead of them.
        QCOMPARE(closed,
            (QStringList { "closing", "selection", "timer", "bloc", "preferences", "projects" }));
    }

    void needsTheAccountsDatabaseToBeOpen()
    {
        // The session opens the database before the scope and closes it after.
        QVERIFY_THROWS_EXCEPTION(std::logic_error,
            AccountScope(QStringLiteral("ann"), MigrationMode::powersync, services()));
        test::awaitTask(databases_->open(QStringLiteral("ann")));
        AccountScope scope(QStringLiteral("ann"), MigrationMode::powersync, services());
        // Closing the database under a living scope is done on purpose: the projects were not
        // asked for yet, so making them has to look for the open database and throws.
        test::awaitTask(databases_->close());
        QVERIFY_THROWS_EXCEPTION(std::logic_error, (void)scope.projects());
    }

    void anAccountInTheDocumentStoreHasNoTags()
    {
        auto store = std::make_shared<SqliteDocumentStore>(folder_.filePath("documents.db"));
        AccountScopeServices withStore = services();
        withStore.documentStore = store;
        // No sync database is opened in this test, so in firestore mode the scope can be made
        // without one.
        AccountScope scope(QStringLiteral("ann"), MigrationMode::firestore, withStore);
        QVERIFY(dynamic_cast<FirestoreProjectsRepository *>(&scope.projects()));
        QVERIFY(dynamic_cast<UnavailableTagsRepository *>(&scope.tags()));
        QVERIFY(!scope.personTags().isEnabled());
        QCOMPARE(scope.sponsor().currentTier(), SponsorTier::none);
    }

    void theAccountsFlagsRecordTheExperimentsItIsShown()
    {
        // A document an earlier run stored answers at once; its refresh finds no service.
        QVERIFY(QDir(folder_.path()).mkpath(QStringLiteral("flags")));
        // The path has to match the cache folder set in services(), or the stored document is not
        // found.
        QFile stored(folder_.filePath(QStringLiteral("flags/features.json")));
        QVERIFY(stored.open(QIODevice::WriteOnly));
        stored.write(R"({"features":{"mosalo-tags":{"defaultValue":false,"rules":[
            {"key":"exp-tags","variations":[false,true],"hashAttribute":"uid"}]}}})");
        // Closing writes out the buffered text before the scope reads the file.
        stored.close();
        test::awaitTask(databases_->open(QStringLiteral("ann")));
        // Installed before the scope, so that a warning from the refresh cannot come too early to
        // be counted.
        test::LogCapture log;

        AccountScope scope(QStringLiteral("ann"), MigrationMode::powersync, services());
        // Attached before the event loop runs again, so the change caused by the stored document
        // is still to come and wait() sees it.
        QSignalSpy changed(&scope.featureFlags(), &FeatureFlags::changed);
        QVERIFY(changed.wait());
        // The user's hash decides the variation, so the test reads the flag and expects the
        // matching number: 1 when on, 0 when off.
        const bool on = scope.featureFlags().isOn(FeatureFlags::tags);
        // The filtered list must have exactly one entry: the experiment is recorded once and not
        // again for the later read of the flag.
        QCOMPARE(sink_->calls.filter(QStringLiteral("experiment_viewed")),
            QStringList {
                QStringLiteral("experiment_viewed(experiment_id=exp-tags,variation_id=%1)")
                    .arg(on ? 1 : 0) });
        // The refresh fails asynchronously, so the count is polled until it reaches one.
        QTRY_COMPARE(
            log.count(test::LogCapture::Level::warning, "Features document not refreshed"), 1);
    }

private:
    AccountScopeServices services()
    {
        // No features service answers here: every flag is off.
        FeatureFlagsSettings flags;
        flags.network = &network_;
        flags.apiHost = QStringLiteral("http://127.0.0.1:9");
        flags.cacheFolder = folder_.filePath(QStringLiteral("flags"));
        // The result refers to the fixture's own objects, so a scope made from it must end before
        // cleanup releases them. The last value is the document store, which only the firestore
        // test fills in.
        return AccountScopeServices {
            *users_, *databases_, preferences_->preferences(), *analytics_, flags, nullptr
        };
    }

    // Declared first and so destroyed last, after the objects that may still have files in it.
    QTemporaryDir folder_;
    QNetworkAccessManager network_;
    std::unique_ptr<test::TempPreferences> preferences_;
    // Shared with the analytics manager, so a test can read the recorded calls while the manager
    // is using the sink.
    std::shared_ptr<test::RecordingAnalyticsSink> sink_;
    std::unique_ptr<AnalyticsManager> analytics_;
    std::unique_ptr<test::FakeAuthClient> auth_;
    std::unique_ptr<UserRepository> users_;
    std::unique_ptr<SyncDatabaseService> databases_;
};

MOSALO_TEST(AccountScopeTest)
#include "account_scope_test.moc"
