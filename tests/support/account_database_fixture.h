#pragma once

#include "platform/sync/sqlite_sync_database.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace mosalo::test {

// The synchronised database of one account as the repositories see it: the application's
// schema in "powersync-<uid>.db" of a fresh temporary folder, initialised when the fixture is
// made and closed when it goes, unless the test closed it already. Nothing is connected, so
// writes stay in the upload queue where a test can count them.
class AccountDatabaseFixture final {
public:
    explicit AccountDatabaseFixture(
        const QString &uid = QStringLiteral("u1"), SqliteSyncOptions options = {});
    ~AccountDatabaseFixture();
    AccountDatabaseFixture(const AccountDatabaseFixture &) = delete;
    AccountDatabaseFixture &operator=(const AccountDatabaseFixture &) = delete;

    [[nodiscard]] const std::shared_ptr<SqliteSyncDatabase> &database() const { return database_; }
    [[nodiscard]] QString path() const;
    // Closes the database now and waits for it; the fixture then only removes the folder.
    void close();

private:
    QTemporaryDir folder_;
    QString uid_;
    std::shared_ptr<SqliteSyncDatabase> database_;
};

} // namespace mosalo::test
