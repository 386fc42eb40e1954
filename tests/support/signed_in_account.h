#pragma once

#include "account/account_scope.h"
#include "pages/shell/shell_test_support.h"
#include "platform/sync/sqlite_sync_database.h"
#include "repos/user_repository.h"
#include "services/feature_flags.h"
#include "support/await_task.h"
#include "support/fake_auth_client.h"
#include "support/offline_connector.h"
#include "support/temp_preferences.h"
#include "sync/sync_database_service.h"

#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace mosalo::test {

// A signed-in account ("ann", ann@example.org) over an open, offline database, with its scope
// and recorded analytics. No features service answers: every flag is off unless a test puts its
// own with useFlags(). `prepare` sets preferences before the account's objects read them.
struct SignedInAccount {
    explicit SignedInAccount(const std::function<void(MosaSharedPreferences &)> &prepare = {})
    {
        if (prepare)
            prepare(preferences.preferences());
        auth.signIn(QStringLiteral("ann"));
        users
            = std::make_unique<UserRepository>(auth, preferences.preferences(), *analytics.manager);
        databases = std::make_unique<SyncDatabaseService>([this] { return folder.path(); },
            [](const QString &) { return std::make_shared<OfflineConnector>(); },
            [](const QString &path, const SyncSchema &schema) {
                return openSqliteSyncDatabase(path, schema);
            });
        awaitTask(databases->open(QStringLiteral("ann")));
        FeatureFlagsSettings flags;
        flags.network = &network;
        flags.apiHost = QStringLiteral("http://127.0.0.1:9");
        flags.cacheFolder = folder.filePath(QStringLiteral("flags"));
        scope = std::make_unique<AccountScope>(QStringLiteral("ann"),
            MigrationMode::powersync,
            AccountScopeServices { *users,
                *databases,
                preferences.preferences(),
                *analytics.manager,
                flags,
                nullptr });
    }
    ~SignedInAccount()
    {
        scope.reset();
        awaitTask(databases->close());
    }
    SignedInAccount(const SignedInAccount &) = delete;
    SignedInAccount &operator=(const SignedInAccount &) = delete;

    // Puts `flags` in the scope before anyone asked for the account's flags.
    void useFlags(std::unique_ptr<FeatureFlags> flags)
    {
        scope->object<FeatureFlags>(
            AccountScope::featureFlagsKey,
            [&flags] { return std::move(flags); },
            [](FeatureFlags &made) { made.close(); });
    }

    QTemporaryDir folder;
    QNetworkAccessManager network;
    TempPreferences preferences;
    RecordedAnalytics analytics;
    FakeAuthClient auth;
    std::unique_ptr<UserRepository> users;
    std::unique_ptr<SyncDatabaseService> databases;
    std::unique_ptr<AccountScope> scope;
};

} // namespace mosalo::test
