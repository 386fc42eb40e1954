/*
 * Deletes accounts on a development server made anew for each test and looks for what is left of
 * them. The state is checked from several sides: HTTP answers, the server's sync store, the rows
 * of sync.db read directly through SQLite, and the files in the data folder. A second account with
 * the same row ids shows whether a deletion reaches too far. Photos get there as a client would
 * send them, by asking for an upload URL and putting the bytes to it.
 */
#include "dev_server.h"
#include "support/await_task.h"
#include "support/test_registry.h"
#include "sync_store.h"
#include "sync_test_client.h"
#include "utils/json.h"

#include <sqlite3.h>

#include <QCoro/QCoroNetworkReply>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

#include <memory>

using namespace mosalo;

namespace {

const QString kPassword = QStringLiteral("secret-11");

// How many rows of sync.db, in any of its tables, belong to `uid`.
int storedRowsOf(const QString &dataFolder, const QString &uid)
{
    sqlite3 *db = nullptr;
    int count = 0;
    // Opened for reading only, so counting neither creates nor changes the database the server is
    // using. If it cannot be opened the count is 0, which is why the test first expects 6 rows and
    // only later none.
    if (sqlite3_open_v2(QDir(dataFolder).filePath("sync.db").toUtf8().constData(),
            &db,
            SQLITE_OPEN_READONLY,
            nullptr)
        == SQLITE_OK) {
        for (const char *table :
            { "sync_rows", "sync_oplog", "sync_write_checkpoints", "sync_accounts" }) {
            sqlite3_stmt *statement = nullptr;
            // A table name cannot be bound as a parameter, so it is joined in from the fixed list
            // above; the uid is bound.
            const std::string sql
                = std::string("SELECT COUNT(*) FROM ") + table + " WHERE user_id = ?";
            sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
            const QByteArray utf8 = uid.toUtf8();
            sqlite3_bind_text(statement, 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(statement) == SQLITE_ROW)
                count += sqlite3_column_int(statement, 0);
            sqlite3_finalize(statement);
        }
    }
    // Also right after a failed open: SQLite usually hands out a handle even then, and closing a
    // null one does nothing.
    sqlite3_close(db);
    return count;
}

QStringList filesBelow(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

} // namespace

// DELETE /api/account, and the deletion of the sign-in service, take the account's data with it.
class AccountRoutesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { sync_ = std::make_unique<test::SyncTestServer>(); }
    void cleanup() { sync_.reset(); }

    void removesTheAccountsDataWithIt_data()
    {
        QTest::addColumn<bool>("throughSignInService");
        QTest::newRow("maker's API") << false;
        QTest::newRow("sign-in service") << true;
    }
    void removesTheAccountsDataWithIt()
    {
        QFETCH(bool, throughSignInService);
        const auto gone = sync_->signUp(QStringLiteral("gone@example.org"), kPassword);
        const auto kept = sync_->signUp(QStringLiteral("kept@example.org"), kPassword);
        QString photos[2];
        // Both accounts upload the rows t1 and k1, so only the user tells their data apart. Index
        // 0 is the account to be deleted, index 1 the one that stays.
        for (int index = 0; index < 2; ++index) {
            const QString &token = (index == 0 ? gone : kept).idToken;
            const auto answer = sync_->send("POST",
                "/api/sync/upload",
                token,
                R"({"batch":[{"op":"PUT","table":"tags","id":"t1","data":{"label":"x"}},)"
                R"({"op":"PUT","table":"projects","id":"k1","data":{"projectName":"Owl"}}]})");
            QCOMPARE(answer.status, 200);
            QCOMPARE(
                sync_->send("GET", "/sync/write-checkpoint2.json?client_id=c", token).status, 200);
            photos[index] = storePhoto(token);
            // The photo is served without a token, so the 404 after the deletion means that it is
            // gone and not that access was refused.
            QCOMPARE(sync_->send("GET", photos[index], std::nullopt).status, 200);
        }
        // The sum over the four tables after two uploaded rows and one checkpoint request.
        QCOMPARE(storedRowsOf(sync_->dataFolder(), gone.uid), 6);

        if (throughSignInService) {
            // The sign-in service takes the ID token in the body, while the API route below gets
            // it as the token of the request.
            const Json request { { "idToken", gone.idToken.toStdString() } };
            QCOMPARE(sync_
                         ->send("POST",
                             test::SyncTestServer::authPath("v1/accounts:delete"),
                             std::nullopt,
                             QByteArray::fromStdString(request.dump()))
                         .status,
                200);
        } else {
            QCOMPARE(sync_->send("DELETE", "/api/account", gone.idToken).status, 200);
        }

        QCOMPARE(storedRowsOf(sync_->dataFolder(), gone.uid), 0);
        QCOMPARE(sync_->server().syncStore().bucketState(gone.uid), devserver::SyncBucketState {});
        QCOMPARE(sync_->send("GET", photos[0], std::nullopt).status, 404);
        // The account's photo folder itself has to go, not just the files in it.
        QVERIFY(!QDir(sync_->dataFolder()).exists("photos/" + gone.uid));
        QCOMPARE(storedRowsOf(sync_->dataFolder(), kept.uid), 6);
        QCOMPARE(sync_->send("GET", photos[1], std::nullopt).status, 200);
        QCOMPARE(sync_->download(kept.uid).replica.rows().size(), 2u);
    }

    void neverTouchesFilesOutsideTheAccountForAnOddAccountName_data()
    {
        QTest::addColumn<QString>("uid");
        QTest::newRow("parent folder") << "..";
        QTest::newRow("two folders up") << "../..";
        QTest::newRow("the photo folder") << ".";
        QTest::newRow("back out of a folder") << "alice/..";
    }
    // Each name would lead out of the account's own folder if it were joined to the photo folder
    // as a path: "photos/.." is the data folder, and "photos/../.." the folder above it.
    void neverTouchesFilesOutsideTheAccountForAnOddAccountName()
    {
        QFETCH(QString, uid);
        const QString photo = storePhoto(sync_->tokenFor(QStringLiteral("alice")));
        // Starts one level above the data folder, because "../.." reaches that far.
        const QStringList before = filesBelow(QFileInfo(sync_->dataFolder()).absolutePath());

        QCOMPARE(sync_->send("DELETE", "/api/account", sync_->tokenFor(uid)).status, 200);

        for (const QString &file : before)
            QVERIFY2(QFile::exists(file), qPrintable(file));
        QCOMPARE(sync_->send("GET", photo, std::nullopt).status, 200);
        // The deletion did take effect although no file went: the same account name is now
        // refused.
        QCOMPARE(sync_->send("DELETE", "/api/account", sync_->tokenFor(uid)).status, 401);
    }

private:
    // Stores a photo of the token's account; returns its path on the stand-in.
    QString storePhoto(const QString &token)
    {
        // The size announced here matches the five bytes sent below. Only the photo is uploaded,
        // not its thumbnail.
        const Json targets = sync_
                                 ->send("POST",
                                     "/api/photos/uploads",
                                     token,
                                     R"({"contentType":"image/jpeg","size":5,"thumbnailSize":3})")
                                 .json();
        const QString uploadUrl
            = QString::fromStdString(targets["photo"]["uploadUrl"].get<std::string>());
        // The coroutine uses local variables by reference, which holds because awaitTask() runs it
        // to its end before this function returns.
        auto exchange = [&]() -> QCoro::Task<int> {
            QNetworkRequest request { QUrl(uploadUrl) };
            request.setRawHeader("content-type", "image/jpeg");
            std::unique_ptr<QNetworkReply> reply(network_.put(request, QByteArray("12345")));
            co_await reply.get();
            co_return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        };
        if (test::awaitTask(exchange()) != 200)
            qWarning("The photo was not stored");
        // Only the path is kept, since send() takes paths on the server.
        return QUrl(uploadUrl).path();
    }

    std::unique_ptr<test::SyncTestServer> sync_;
    QNetworkAccessManager network_;
};

MOSALO_TEST(AccountRoutesTest)
#include "account_routes_test.moc"
