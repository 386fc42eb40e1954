/*
 * Opens an account's sync database in a temporary folder, initialised by the time the constructor
 * returns; close() may be called early, as the destructor then skips it.
 */
#include "support/account_database_fixture.h"

#include "support/await_task.h"
#include "sync/sync_schema.h"

#include <stdexcept>

namespace mosalo::test {

AccountDatabaseFixture::AccountDatabaseFixture(const QString &uid, SqliteSyncOptions options)
    : uid_(uid)
{
    if (!folder_.isValid())
        throw std::runtime_error("No temporary folder for the account's database");
    database_ = std::make_shared<SqliteSyncDatabase>(path(), syncSchema(), options);
    awaitTask(database_->initialize());
}

AccountDatabaseFixture::~AccountDatabaseFixture()
{
    // The close is awaited before the members go, and the temporary folder with them.
    close();
}

QString AccountDatabaseFixture::path() const
{
    return folder_.filePath(QStringLiteral("powersync-%1.db").arg(uid_));
}

void AccountDatabaseFixture::close()
{
    if (!database_->isClosed())
        awaitTask(database_->close());
}

} // namespace mosalo::test
