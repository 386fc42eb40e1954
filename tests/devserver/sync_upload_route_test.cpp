/*
 * Checks the upload route of the development server from the outside: a batch is sent over HTTP,
 * then the answer is compared together with what the server holds afterwards. That state is read
 * either from the sync store directly or through a fresh download, which also proves that the ops
 * reach a client. The tests share one SyncTestServer pointer, renewed around every test function
 * and data row, so exact op ids can be expected. Functions ending in _data supply the rows for the
 * test of the same name.
 */
#include "dev_server.h"
#include "support/test_registry.h"
#include "sync_store.h"
#include "sync_test_client.h"
#include "utils/json.h"

#include <QTest>

using namespace mosalo;

namespace {

// The uid also appears spelled out in the expected bucket name and in the configuration ids below,
// so a change here has to be made there as well.
const QString kOwnerUid = QStringLiteral("owner-1");

using test::deleteEntry;
using test::patchEntry;
using test::putEntry;

} // namespace

class SyncUploadRouteTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QTest calls this before each test function and again for each data row. The new server
    // starts on an empty folder, so its first op gets id 1.
    void init() { sync_ = std::make_unique<test::SyncTestServer>(); }
    // Runs after a failed test too, where QCOMPARE or QVERIFY has returned early, so no server
    // lives on into the next test.
    void cleanup() { sync_.reset(); }

    void appliesPutPatchAndDeleteAsStreamOps()
    {
        // The order matters: the patch and the delete act on rows put earlier in the same batch.
        // The four entries become ops 1 to 4.
        const auto answer = sync_->upload(kOwnerUid,
            Json::array(
                { putEntry(
                      "projects", "k1", { { "projectName", "Owl" }, { "status", "wishList" } }),
                    putEntry("tags", "t1", { { "label", "night" }, { "color", "blue" } }),
                    patchEntry("projects", "k1", { { "status", "started" }, { "cost", 12.5 } }),
                    deleteEntry("tags", "t1") }));
        QCOMPARE(answer.status, 200);
        QCOMPARE(test::jsonText(answer.json()), R"({"errors":[]})");

        const auto download = sync_->download(kOwnerUid, { { "raw_data", true } });
        QVERIFY(download.isComplete);
        QCOMPARE(download.checkpoint["last_op_id"].get<std::string>(), "4");
        const Json &bucket = download.checkpoint["buckets"][0];
        QCOMPARE(bucket["bucket"].get<std::string>(), R"(user["owner-1"])");
        // The count is of ops, not rows: four ops are counted although one row is left.
        QCOMPARE(bucket["count"].get<int>(), 4);
        QCOMPARE(bucket["priority"].get<int>(), 3);
        QCOMPARE(download.replica.opIds(), (std::vector<std::string> { "1", "2", "3", "4" }));
        // The replica adds up the checksums of the ops it received, replaced and removed ones
        // included, so a lost op or a wrong checksum shows up as a difference.
        QCOMPARE(download.replica.checksum(), bucket["checksum"].get<quint32>());
        const auto rows = download.replica.rows();
        QCOMPARE(rows.size(), 1u);
        // The replica keeps just the latest op of a row, here the patch. That projectName is still
        // present shows that the op carries the merged row and not the patched columns alone.
        // Comparing text also fixes the column order: status keeps its place and the new cost goes
        // last.
        QCOMPARE(test::jsonText(rows.at("projects/k1")),
            R"({"projectName":"Owl","status":"started","cost":12.5})");
    }

    void patchWithNullClearsTheColumn()
    {
        sync_->upload(kOwnerUid,
            Json::array({ putEntry("drillsStock", "s1", { { "colorId", "310" }, { "Round", 2.0 } }),
                patchEntry("drillsStock", "s1", { { "Round", nullptr } }) }));

        // Read from the store and not through a download, so the exact stored text is compared: a
        // null column is dropped, not kept as "Round":null.
        const auto row = sync_->server().syncStore().row(kOwnerUid, "drillsStock", "s1");
        QVERIFY(row);
        QCOMPARE(*row, R"({"colorId":"310"})");
    }

    void putReplacesTheWholeRow()
    {
        // The second put leaves out description, which must vanish, since a put does not merge. It
        // also carries an id among its data, which must not end up in the stored columns.
        sync_->upload(kOwnerUid,
            Json::array({ putEntry("tags", "t1", { { "label", "old" }, { "description", "d" } }),
                putEntry("tags", "t1", { { "id", "t1" }, { "label", "new" } }) }));

        const auto row = sync_->server().syncStore().row(kOwnerUid, "tags", "t1");
        QVERIFY(row);
        QCOMPARE(*row, R"({"label":"new"})");
    }

    void patchOrDeleteOfAMissingRowChangesNothing()
    {
        const auto answer = sync_->upload(kOwnerUid,
            Json::array({ patchEntry("projects", "gone", { { "notes", "late edit" } }),
                deleteEntry("tags", "gone") }));

        QCOMPARE(test::jsonText(answer.json()), R"({"errors":[]})");
        QVERIFY(!sync_->server().syncStore().row(kOwnerUid, "projects", "gone"));
        // An id of 0 means that no op was recorded: the late patch did not bring the row into
        // being, and the delete left no REMOVE behind. Neither counts as an error.
        QCOMPARE(sync_->server().syncStore().bucketState(kOwnerUid).lastOpId, 0);
    }

    // A patch that carries a list column's previous value changes only the entries this device
    // added, removed or changed in it; what another device did to the list meanwhile stays.
    // Values are the column's text ("null": NULL).
    void patchMergesAListColumnEntryByEntry_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("stored"); // what the service holds, another device's change in
        QTest::addColumn<QString>("previous");
        QTest::addColumn<QString>("next");
        QTest::addColumn<QString>("expected");
        // The URL tells photos apart in these rows; the same URL with another title stands for the
        // same photo, renamed.
        const auto photo = [](const char *url, const char *title = "t") {
            return Json { { "imageUrl", url }, { "title", title }, { "dateUploaded", nullptr } };
        };
        // The entries are objects, so Json builds a list from them, even from a single one. The
        // result is text because list columns are stored as text.
        const auto list = [](std::initializer_list<Json> entries) {
            return QString::fromStdString(Json(entries).dump());
        };
        // In these rows the colour id tells entries apart, and bagsRequired is the part that
        // changes.
        const auto colour = [](const char *id, double bags) {
            return Json { { "drillType", "Square" }, { "colorId", id }, { "bagsRequired", bags } };
        };
        const auto session = [](const char *id, qint64 start) {
            return Json {
                { "recordId", id }, { "timeStarted", start }, { "timeEnded", start + 60 }
            };
        };
        // p1 is in next but not in previous, so it was added here; p2 is in stored but not in
        // previous, so it was added elsewhere. Both stay, with this device's entries first.
        QTest::newRow("both add a photo")
            << "progressImages" << list({ photo("p0"), photo("p2") }) << list({ photo("p0") })
            << list({ photo("p0"), photo("p1") })
            << list({ photo("p0"), photo("p1"), photo("p2") });
        QTest::newRow("both add a photo to an empty list")
            << "progressImages" << list({ photo("p2") }) << "[]" << list({ photo("p1") })
            << list({ photo("p1"), photo("p2") });
        // A NULL previous value counts as an empty list, so "c" is an addition. It comes before
        // "a" and "b", which only the service holds.
        QTest::newRow("both add a tag") << "tags"
                                        << R"(["a","b"])"
                                        << "null"
                                        << R"(["c"])"
                                        << R"(["c","a","b"])";
        // "b" is new on both sides and must appear once, not twice.
        QTest::newRow("both add the same tag") << "tags"
                                               << R"(["a","b"])"
                                               << R"(["a"])"
                                               << R"(["a","b"])"
                                               << R"(["a","b"])";
        QTest::newRow("both add a session")
            << "workLogRecords" << list({ session("s1", 100), session("s3", 300) })
            << list({ session("s1", 100) }) << list({ session("s1", 100), session("s2", 200) })
            << list({ session("s1", 100), session("s2", 200), session("s3", 300) });
        // 310 went from 1 to 1.5 on this device and is untouched in stored, so 1.5 wins. 720 was
        // added here and 550 elsewhere; both are kept.
        QTest::newRow("both add a colour, one changes a colour")
            << "bagsRequired" << list({ colour("310", 1), colour("550", 2) })
            << list({ colour("310", 1) }) << list({ colour("310", 1.5), colour("720", 1) })
            << list({ colour("310", 1.5), colour("720", 1), colour("550", 2) });
        // p1 is in previous but missing from next, which marks it as removed here. p2 is missing
        // from next as well, but was never in previous, so it is kept.
        QTest::newRow("one removes while the other adds")
            << "progressImages" << list({ photo("p0"), photo("p1"), photo("p2") })
            << list({ photo("p0"), photo("p1") }) << list({ photo("p0") })
            << list({ photo("p0"), photo("p2") });
        QTest::newRow("a tag removed while another is added") << "tags"
                                                              << R"(["a","b","c"])"
                                                              << R"(["a","b"])"
                                                              << R"(["b"])"
                                                              << R"(["b","c"])";
        // p0 differs between previous and next, yet counts as one changed entry: the result holds
        // it once, under the new title.
        QTest::newRow("rename while the other adds")
            << "progressImages" << list({ photo("p0"), photo("p2") }) << list({ photo("p0") })
            << list({ photo("p0", "renamed") }) << list({ photo("p0", "renamed"), photo("p2") });
        // p0 is the same in previous and next, so this device did not touch it and the title
        // stored meanwhile stays, although next still has the old one.
        QTest::newRow("add while the other renames")
            << "progressImages" << list({ photo("p0", "renamed") }) << list({ photo("p0") })
            << list({ photo("p0"), photo("p1") }) << list({ photo("p0", "renamed"), photo("p1") });
        // Removing p0 finds nothing to remove, and p2 is unaffected.
        QTest::newRow("remove of an entry already gone")
            << "progressImages" << list({ photo("p2") }) << list({ photo("p0") }) << "[]"
            << list({ photo("p2") });
        // A change made here does not bring back an entry that was deleted elsewhere. The result
        // is an empty list, not NULL.
        QTest::newRow("rename of a photo deleted elsewhere")
            << "progressImages"
            << "[]" << list({ photo("p0") }) << list({ photo("p0", "renamed") }) << "[]";
        // Here stored and next are both NULL, and the result is NULL too, not "[]".
        QTest::newRow("the last tag removed on both") << "tags"
                                                      << "null"
                                                      << R"(["a"])"
                                                      << "null"
                                                      << "null";
        // Stored equals previous, so there is nothing to merge and next is taken with its own
        // order.
        QTest::newRow("nobody else changed it: taken as sent") << "tags"
                                                               << R"(["a","b"])"
                                                               << R"(["a","b"])"
                                                               << R"(["b","a"])"
                                                               << R"(["b","a"])";
        // The stored text cannot be parsed as a list, so next replaces it whole instead of the
        // patch failing.
        QTest::newRow("a stored value that is no list: taken as sent") << "tags"
                                                                       << "{broken"
                                                                       << R"(["a"])"
                                                                       << R"(["a","b"])"
                                                                       << R"(["a","b"])";
        // The patch carries a previous value here as well, but plain text is not merged: "theirs"
        // is overwritten.
        QTest::newRow("a column that is no list: last write wins") << "notes"
                                                                   << "theirs"
                                                                   << "before"
                                                                   << "mine"
                                                                   << "mine";
    }

    void patchMergesAListColumnEntryByEntry()
    {
        QFETCH(QString, column);
        QFETCH(QString, stored);
        QFETCH(QString, previous);
        QFETCH(QString, next);
        QFETCH(QString, expected);
        // The word null stands for a NULL column; other text is sent as a string, so a list
        // travels as JSON text and not as a nested list.
        const auto value = [](const QString &text) {
            return text == QLatin1String("null") ? Json(nullptr) : Json(text.toStdString());
        };
        const std::string name = column.toStdString();
        Json patch = patchEntry("projects", "k1", { { name, value(next) } });
        // This previous value is what lets the server tell an entry added elsewhere from one
        // removed here.
        patch["old"] = Json { { name, value(previous) } };
        // The put plays the other device: it stores that device's state first, and the patch then
        // meets it within the same batch. No second client is needed.
        const auto answer = sync_->upload(kOwnerUid,
            Json::array(
                { putEntry("projects", "k1", { { "projectName", "Owl" }, { name, value(stored) } }),
                    patch }));
        QCOMPARE(test::jsonText(answer.json()), R"({"errors":[]})");

        const auto row = sync_->server().syncStore().row(kOwnerUid, "projects", "k1");
        QVERIFY(row);
        const Json columns = Json::parse(row->toStdString());
        // A NULL column is missing from the stored row, so the default of null makes it comparable
        // with an expected "null".
        QCOMPARE(columns.value(name, Json(nullptr)).dump(), value(expected).dump());
        // Merging one column must leave the others of the row alone.
        QCOMPARE(columns.value("projectName", Json()).dump(), Json("Owl").dump());
    }

    void rejectsEntriesTheAccountMayNotWrite_data()
    {
        QTest::addColumn<QByteArray>("entry");
        // Entries travel as text in the data column and are parsed again in the test.
        const auto add = [](const char *name, const Json &entry) {
            QTest::newRow(name) << QByteArray::fromStdString(entry.dump());
        };
        add("unknown table", putEntry("secrets", "x", { { "a", 1 } }));
        // Ids in this table begin with the account's uid and a colon, as in the accepted
        // "owner-1:preferences".
        add("configuration of another account",
            putEntry(
                "configuration", "someone-else:preferences", { { "docType", "preferences" } }));
        add("configuration without an account",
            putEntry("configuration", "preferences", { { "docType", "preferences" } }));
        // The uid is the right one here; the entry is refused for what follows it.
        add("sponsor tier is the service's",
            putEntry("configuration", "owner-1:sponsor", { { "tier", 3 } }));
        add("row naming another user",
            putEntry("projects", "k9", { { "userId", "someone-else" } }));
        add("unknown op", Json { { "op", "UPSERT" }, { "table", "tags" }, { "id", "t1" } });
        add("put without data", Json { { "op", "PUT" }, { "table", "tags" }, { "id", "t1" } });
        add("empty id", putEntry("tags", "", { { "label", "x" } }));
        // A bare string in the batch must give an error for that entry, not a failure of the whole
        // request.
        add("not an object", Json("PUT"));
    }

    void rejectsEntriesTheAccountMayNotWrite()
    {
        QFETCH(QByteArray, entry);
        const Json rejected = Json::parse(entry.toStdString());
        const Json accepted = putEntry("configuration",
            "owner-1:preferences",
            { { "docType", "preferences" }, { "data", R"({"currency":"EUR"})" } });

        // The bad entry goes first, so the good one shows that the batch carries on after a
        // refusal.
        const auto answer = sync_->upload(kOwnerUid, Json::array({ rejected, accepted }));

        QCOMPARE(answer.status, 200);
        const Json errors = answer.json()["errors"];
        QCOMPARE(errors.size(), 1u);
        // The index is the entry's position in the batch, counted from 0.
        QCOMPARE(errors[0]["index"].get<int>(), 0);
        QVERIFY(errors[0]["message"].is_string());
        const auto download = sync_->download(kOwnerUid);
        // The accepted entry gets op id 1, so the refused one used up none.
        QCOMPARE(download.checkpoint["last_op_id"].get<std::string>(), "1");
        QCOMPARE(download.replica.rows().count("configuration/owner-1:preferences"), 1u);
    }

    void keepsDataNestedAsDeepAsAllowedAndServesItBack_data()
    {
        QTest::addColumn<bool>("rawData");
        QTest::newRow("raw data") << true;
        QTest::newRow("nested objects") << false;
    }
    void keepsDataNestedAsDeepAsAllowedAndServesItBack()
    {
        QFETCH(bool, rawData);
        // The body, the batch, the entry and its data take four of the levels.
        const QByteArray deep = test::nestedLists(124);
        // Written as text to control the nesting exactly: 4 levels around the value and 124 within
        // it make 128.
        const auto answer = sync_->uploadBody(sync_->tokenFor(kOwnerUid),
            R"({"batch":[{"op":"PUT","table":"tags","id":"t1","data":{"label":)" + deep + "}}]}");
        QCOMPARE(answer.status, 200);
        QCOMPARE(test::jsonText(answer.json()), R"({"errors":[]})");

        const auto download = sync_->download(kOwnerUid, { { "raw_data", rawData } });
        QVERIFY(download.isComplete);
        // The value must come back unchanged in both forms of the download; BucketReplica parses
        // data that arrives as text.
        QCOMPARE(test::jsonText(download.replica.rows().at("tags/t1")),
            QString::fromLatin1(R"({"label":)" + deep + "}"));
    }

    void quotesOnlyAnExcerptOfARefusedEntrysValues()
    {
        const std::string longId(5000, 'k');
        // An op that is a list instead of a string. With the body, batch and entry around it the
        // nesting is 103 levels, less than the 128 accepted above, so the entry is refused and not
        // the body.
        const Json nestedOp = Json::parse(test::nestedLists(100).toStdString());
        const auto answer = sync_->upload(kOwnerUid,
            Json::array({ putEntry("secrets", longId, { { "a", 1 } }),
                Json { { "op", nestedOp }, { "table", "tags" }, { "id", "t1" } } }));

        QCOMPARE(answer.status, 200);
        const Json errors = answer.json()["errors"];
        QCOMPARE(errors.size(), 2u);
        QCOMPARE(errors[0]["table"].get<std::string>(), "secrets");
        // The long id is shown as the start of its JSON text, hence the leading quote, while the
        // short table name above comes back as it was sent. Of 5000 characters fewer than 210 may
        // return.
        QVERIFY(errors[0]["id"].get<std::string>().starts_with("\"kkkk"));
        QVERIFY(errors[0]["id"].get<std::string>().size() < 210);
        QVERIFY(errors[1]["op"].get<std::string>().starts_with("[[[["));
        QVERIFY(errors[1]["op"].get<std::string>().size() < 210);
    }

    void keepsEachAccountsRowsApart()
    {
        sync_->upload(kOwnerUid, Json::array({ putEntry("tags", "t1", { { "label", "mine" } }) }));
        sync_->upload("other", Json::array({ putEntry("tags", "t1", { { "label", "theirs" } }) }));

        const auto mine = sync_->download(kOwnerUid);
        QCOMPARE(test::jsonText(mine.replica.rows().at("tags/t1")), R"({"label":"mine"})");
        // Both accounts used the same table and id. A count of 1 shows that the other account's op
        // is not in this bucket either.
        QCOMPARE(mine.checkpoint["buckets"][0]["count"].get<int>(), 1);
    }

    void refusesARequestWithoutAValidToken_data()
    {
        QTest::addColumn<std::optional<QString>>("token");
        // Sends no authorization header at all, whereas the next row sends one with a value the
        // server never issued.
        QTest::newRow("no token") << std::optional<QString>();
        QTest::newRow("not a token") << std::optional<QString>("forged");
    }

    void refusesARequestWithoutAValidToken()
    {
        QFETCH(std::optional<QString>, token);
        const auto answer = sync_->uploadBody(token,
            QByteArray::fromStdString(Json { { "batch", { putEntry("tags", "t", {}) } } }.dump()));

        QCOMPARE(answer.status, 401);
        QCOMPARE(answer.json()["error"]["status"].get<int>(), 401);
        // The refusal has to come before the batch is applied, so no op may exist afterwards.
        QCOMPARE(sync_->server().syncStore().bucketState(kOwnerUid).lastOpId, 0);
    }

    // Faults of the body as a whole give 400, unlike a faulty entry in a well-formed batch, which
    // gives 200 and an item in errors.
    void answersAMalformedBodyWithBadRequest_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("not JSON") << QByteArray("{\"batch\": [");
        QTest::newRow("not an object") << QByteArray("[]");
        QTest::newRow("no batch") << QByteArray("{}");
        QTest::newRow("batch not a list") << QByteArray(R"({"batch": {"op": "PUT"}})");
    }

    void answersAMalformedBodyWithBadRequest()
    {
        QFETCH(QByteArray, body);
        // The token is valid, so the body alone decides the answer.
        const auto answer = sync_->uploadBody(sync_->tokenFor(kOwnerUid), body);

        QCOMPARE(answer.status, 400);
        QVERIFY(answer.json()["error"]["message"].is_string());
    }

private:
    // Null outside the span between init() and cleanup().
    std::unique_ptr<test::SyncTestServer> sync_;
};

// The class has Q_OBJECT and is defined in this source file, so the code moc generates for it must
// be included after the class; otherwise its meta-object is undefined when linking.
MOSALO_TEST(SyncUploadRouteTest)
#include "sync_upload_route_test.moc"
