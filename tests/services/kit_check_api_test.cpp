#include "kit_check_routes.h"
#include "services/image_uploads_service.h"
#include "services/kit_check/kit_check_api.h"
#include "services/photo_encoder.h"
#include "support/await_task.h"
#include "support/kit_covers.h"
#include "support/log_capture.h"
#include "support/photo_stand_in.h"
#include "support/test_registry.h"
#include "support/trickling_server.h"
#include "sync_store.h"
#include "utils/json.h"

#include <QFile>
#include <QImage>
#include <QNetworkAccessManager>
#include <QStringList>
#include <QTcpServer>
#include <QTest>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

using namespace mosalo;
using namespace std::chrono_literals;
using test::awaitTask;
using test::LogCapture;

// Makes these types known to Qt's meta-type system, so that they can be columns of a data table.
// The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(std::optional<KitCheckFailure>)
Q_DECLARE_METATYPE(KitCheckOptions)
Q_DECLARE_METATYPE(KitCheckSource)

namespace {
// Used both for the token and for storing the kit rows. The two must name the same account, or a
// check would not see the uploaded kits.
const QString kKitCheckUid = QStringLiteral("alice");

// A blank picture is enough wherever the answer is scripted or never comes; the tests of the
// matcher bring drawn covers.
QByteArray kitCheckJpeg()
{
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    return test::kitCoverJpeg(image);
}

KitCheckApi::TokenFunction kitCheckToken(std::optional<QString> token)
{
    // A copy on every call: co_return of an lvalue moves from it in this QCoro version.
    return [token]() -> QCoro::Task<std::optional<QString>> { co_return std::optional(token); };
}

KitCheckApi::VersionFunction kitCheckVersion(QString version)
{
    // The explicit QString makes a copy for the same reason as in the token function above, so a
    // second call still finds the version.
    return [version]() -> QCoro::Task<QString> { co_return QString(version); };
}

KitCheckSettings kitCheckSettingsFor(const QString &apiHost)
{
    KitCheckSettings settings;
    settings.apiHost = apiHost;
    settings.platform = QStringLiteral("linux");
    return settings;
}

// The failure a check ends with; none when it gives an answer.
std::optional<KitCheckFailure> kitCheckFailureOf(QCoro::Task<KitCheckAnswer> task)
{
    // Only a KitCheckException counts as a failure of the check. Any other exception leaves this
    // helper and is not mistaken for a result.
    try {
        awaitTask(std::move(task));
    } catch (const KitCheckException &error) {
        return error.failure();
    }
    return std::nullopt;
}

const QByteArray kKitCheckOneMatch
    = R"({"checkId":"c1","checked":3,"withoutPhoto":1,"preparing":0,)"
      R"("matches":[{"level":"strong","projectId":"kit-1","score":0.97}]})";
} // namespace

// The kit-check client: its reading of answers, its exchanges with the stand-in, and a check
// through the stand-in's real cover matcher.
class KitCheckApiTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { standIn_.reset(); }

    // Options that are not set are left out of the query instead of being sent empty. The parts
    // keep one order: source, exclude, parent, platform, version. The version "2.1.0+57" must go
    // out with %2B, since a bare plus sign in a query is commonly read as a space.
    void sendsThePictureWithTheQueryAndHeadersTheServiceReads_data()
    {
        QTest::addColumn<KitCheckSource>("source");
        QTest::addColumn<KitCheckOptions>("options");
        QTest::addColumn<QString>("query");
        QTest::newRow("plain") << KitCheckSource::drop << KitCheckOptions {}
                               << QStringLiteral("source=drop&platform=linux&version=2.1.0%2B57");
        // The kit id "kit 1&2" becomes kit%201%262. A bare ampersand would end the value after
        // "kit 1" and begin another parameter.
        QTest::newRow("from the search icon, leaving a kit out")
            << KitCheckSource::searchIcon
            << KitCheckOptions { QStringLiteral("kit 1&2"), std::nullopt }
            << QStringLiteral(
                   "source=search_icon&exclude=kit%201%262&platform=linux&version=2.1.0%2B57");
        // The second option is the earlier check's id. Its equals sign is sent as %3D, so "c=1"
        // arrives as c%3D1.
        QTest::newRow("a crop of an earlier check")
            << KitCheckSource::paste << KitCheckOptions { std::nullopt, QStringLiteral("c=1") }
            << QStringLiteral("source=paste&parent=c%3D1&platform=linux&version=2.1.0%2B57");
        QTest::newRow("both, from the editor")
            << KitCheckSource::editor
            << KitCheckOptions { QStringLiteral("kit-9"), QStringLiteral("c1") }
            << QStringLiteral(
                   "source=editor&exclude=kit-9&parent=c1&platform=linux&version=2.1.0%2B57");
    }
    void sendsThePictureWithTheQueryAndHeadersTheServiceReads()
    {
        QFETCH(KitCheckSource, source);
        QFETCH(KitCheckOptions, options);
        QFETCH(QString, query);
        // The scripted answer is returned whatever the picture shows, so this test looks only at
        // the exchange and not at the matching.
        routes().setScriptedAnswer(std::pair(200, kKitCheckOneMatch));
        const QString token = standIn().server().auth().tokenFor(kKitCheckUid);
        KitCheckApi api(
            &network_, kitCheckToken(token), standInSettings(), kitCheckVersion("2.1.0+57"));
        const QByteArray jpeg = kitCheckJpeg();
        const KitCheckAnswer answer = awaitTask(api.check(jpeg, source, options));
        // Compared by position: the check id, then the counts checked 3, withoutPhoto 1 and
        // preparing 0, then the one match.
        QCOMPARE(answer,
            (KitCheckAnswer { QStringLiteral("c1"),
                3,
                1,
                0,
                { { QStringLiteral("kit-1"), KitCheckLevel::strong, 0.97 } } }));
        const auto &seen = routes().lastCheck();
        QVERIFY(seen.has_value());
        QCOMPARE(seen->path, QStringLiteral("/api/kit-check"));
        QCOMPARE(seen->query, query);
        QCOMPARE(seen->headers.value(QStringLiteral("authorization")), "Bearer " + token);
        QCOMPARE(seen->headers.value(QStringLiteral("content-type")), QStringLiteral("image/jpeg"));
        // The bytes must arrive just as they were handed in: check() does not encode the picture
        // again.
        QCOMPARE(seen->body, jpeg);
    }

    // The rows with an error status carry the good body, so they pass only if the status is judged
    // first. A refused picture or too many checks end without a line in the log, 401, 403 and 500
    // leave a warning, and a 200 that cannot be read leaves an error.
    void turnsEachAnswerIntoAResultOrOneFailure_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<std::optional<KitCheckFailure>>("failure");
        QTest::addColumn<QString>("warning");
        QTest::addColumn<QString>("error");
        const auto none = std::optional<KitCheckFailure>();
        const auto badImage = std::optional(KitCheckFailure::badImage);
        const auto unavailable = std::optional(KitCheckFailure::unavailable);
        QTest::newRow("200") << 200 << kKitCheckOneMatch << none << QString() << QString();
        // The statuses 400, 413 and 415 all come down to badImage, so a caller cannot tell from
        // the failure which of them was sent.
        QTest::newRow("400") << 400 << kKitCheckOneMatch << badImage << QString() << QString();
        QTest::newRow("413") << 413 << kKitCheckOneMatch << badImage << QString() << QString();
        QTest::newRow("415") << 415 << kKitCheckOneMatch << badImage << QString() << QString();
        QTest::newRow("429") << 429 << kKitCheckOneMatch << std::optional(KitCheckFailure::tooMany)
                             << QString() << QString();
        QTest::newRow("401") << 401 << kKitCheckOneMatch << unavailable
                             << QStringLiteral("Kit check answered 401") << QString();
        QTest::newRow("403") << 403 << kKitCheckOneMatch << unavailable
                             << QStringLiteral("Kit check answered 403") << QString();
        QTest::newRow("500") << 500 << kKitCheckOneMatch << unavailable
                             << QStringLiteral("Kit check answered 500") << QString();
        QTest::newRow("200 that is not JSON")
            << 200 << QByteArray("<html>") << unavailable << QString()
            << QStringLiteral("Kit check answer could not be read: the answer is not JSON");
        // The expected text stops at the colon, because the reasons themselves are checked in
        // readsAnswers.
        QTest::newRow("200 without matches")
            << 200 << QByteArray(R"({"checkId":null,"checked":1,"withoutPhoto":0,"preparing":0})")
            << unavailable << QString() << QStringLiteral("Kit check answer could not be read: ");
        QTest::newRow("200 with a count as text")
            << 200
            << QByteArray(
                   R"({"checkId":"c","checked":"3","withoutPhoto":0,"preparing":0,"matches":[]})")
            << unavailable << QString() << QStringLiteral("Kit check answer could not be read: ");
        QTest::newRow("200 with a list") << 200 << QByteArray("[]") << unavailable << QString()
                                         << QStringLiteral("Kit check answer could not be read: ");
    }
    void turnsEachAnswerIntoAResultOrOneFailure()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(std::optional<KitCheckFailure>, failure);
        QFETCH(QString, warning);
        QFETCH(QString, error);
        routes().setScriptedAnswer(std::pair(status, body));
        KitCheckApi api(&network_,
            kitCheckToken(standIn().server().auth().tokenFor(kKitCheckUid)),
            standInSettings(),
            kitCheckVersion("1.0"));
        const LogCapture log;
        QCOMPARE(kitCheckFailureOf(api.check(kitCheckJpeg(), KitCheckSource::drop)), failure);
        // Both levels are counted in every row. A failure that is logged twice, or at the wrong
        // level, therefore fails the test even when its text is right. The filter leaves out lines
        // that are not about the check.
        QCOMPARE(log.lines(LogCapture::Level::warning).filter(QStringLiteral("Kit check")).size(),
            warning.isEmpty() ? 0 : 1);
        QCOMPARE(log.lines(LogCapture::Level::error).filter(QStringLiteral("Kit check")).size(),
            error.isEmpty() ? 0 : 1);
        if (!warning.isEmpty())
            QCOMPARE(log.count(LogCapture::Level::warning, warning), 1);
        if (!error.isEmpty())
            QCOMPARE(log.count(LogCapture::Level::error, error), 1);
    }

    void endsOfflineWithoutAnAnswerInTime()
    {
        const test::TricklingServer stalled(kKitCheckOneMatch);
        KitCheckSettings settings = kitCheckSettingsFor(stalled.baseUrl());
        // Without this the default time-out would decide how long the test has to wait for its
        // result.
        settings.timeout = 300ms;
        KitCheckApi api(
            nullptr, kitCheckToken(QStringLiteral("t")), settings, kitCheckVersion("1.0"));
        QCOMPARE(kitCheckFailureOf(api.check(kitCheckJpeg(), KitCheckSource::paste)),
            std::optional(KitCheckFailure::offline));
    }

    void aCheckOutlivesItsClient()
    {
        const test::TricklingServer stalled(kKitCheckOneMatch);
        KitCheckSettings settings = kitCheckSettingsFor(stalled.baseUrl());
        settings.timeout = 300ms;
        auto api = std::make_unique<KitCheckApi>(
            nullptr, kitCheckToken(QStringLiteral("t")), settings, kitCheckVersion("1.0"));
        // QCoro starts a task at the call, so the check is already under way when the client is
        // destroyed on the next line. The task must hold all it still needs, and it ends by its
        // own time-out just as it would with the client alive.
        auto checking = api->check(kitCheckJpeg(), KitCheckSource::editor);
        api.reset();
        QCOMPARE(kitCheckFailureOf(std::move(checking)), std::optional(KitCheckFailure::offline));
    }

    void endsOfflineWhenNothingListens()
    {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const QString address = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
        // The port was free a moment ago and nobody listens on it now, so the connection fails at
        // once and no time-out has to be set.
        closed.close();
        KitCheckApi api(nullptr,
            kitCheckToken(QStringLiteral("t")),
            kitCheckSettingsFor(address),
            kitCheckVersion("1.0"));
        const LogCapture log;
        QCOMPARE(kitCheckFailureOf(api.check(kitCheckJpeg(), KitCheckSource::drop)),
            std::optional(KitCheckFailure::offline));
        // Being offline is an expected ending and must not be logged, unlike an odd status or an
        // unreadable answer.
        QCOMPARE(log.allLines().filter(QStringLiteral("Kit check")), QStringList());
    }

    void sendsNothingWhileSignedOut()
    {
        // A good answer stands ready, so a request sent by mistake would bring a result instead of
        // the expected failure.
        routes().setScriptedAnswer(std::pair(200, kKitCheckOneMatch));
        KitCheckApi api(
            &network_, kitCheckToken(std::nullopt), standInSettings(), kitCheckVersion("1.0"));
        const LogCapture log;
        QCOMPARE(kitCheckFailureOf(api.check(kitCheckJpeg(), KitCheckSource::searchIcon)),
            std::optional(KitCheckFailure::unavailable));
        QVERIFY(!routes().lastCheck().has_value());
        QCOMPARE(log.allLines(), QStringList());
    }

    // With an empty refusal the JSON must be read, and written back as the text in read. Otherwise
    // reading must throw, and the message must contain the refusal.
    void readsAnswers_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QByteArray>("read");
        const QByteArray counts = R"("checked":3,"withoutPhoto":1,"preparing":2)";
        // Puts the three good counts in front of the part under test. For example,
        // answer("\"matches\":{}") gives
        // {"checked":3,"withoutPhoto":1,"preparing":2,"matches":{}}.
        auto answer
            = [&counts](const char *rest) { return QByteArray("{") + counts + "," + rest + "}"; };
        const QByteArray threeKits
            = R"({"checkId":"c","checked":3,"withoutPhoto":1,"preparing":2,"matches":[]})";
        QTest::newRow("no matches")
            << answer(R"("checkId":"c","matches":[])") << QString() << threeKits;
        // Entries without a known level are skipped: "medium", a missing level and the bare text
        // "strong". The level is looked at first, since the medium entry with the numeric id 5 is
        // skipped too and does not spoil the answer. The kept score 1 is written back as 1.0
        // because scores are held as doubles.
        QTest::newRow("a medium match is skipped, the others kept in order")
            << answer(R"("checkId":"c","matches":[{"level":"weak","projectId":"a","score":0.2},)"
                      R"({"level":"medium","projectId":"b","score":0.9},)"
                      R"({"projectId":"c","score":0.8},)"
                      R"({"level":"medium","projectId":5},"strong",)"
                      R"({"level":"possible","projectId":"d","score":1}])")
            << QString()
            << QByteArray(R"({"checkId":"c","checked":3,"withoutPhoto":1,"preparing":2,)"
                          R"("matches":[{"level":"weak","projectId":"a","score":0.2},)"
                          R"({"level":"possible","projectId":"d","score":1.0}]})");
        // The fraction is dropped and not rounded: 3.9 becomes 3 and 0.5 becomes 0. A missing
        // check id is read like null.
        QTest::newRow("counts are cut to whole numbers")
            << QByteArray(R"({"checked":3.9,"withoutPhoto":0.5,"preparing":7,"matches":[]})")
            << QString()
            << QByteArray(
                   R"({"checkId":null,"checked":3,"withoutPhoto":0,"preparing":7,"matches":[]})");
        // Keys the reader does not know are passed over and are absent when the answer is written
        // back. A kit id is not compared with any list of known kits.
        QTest::newRow("kit ids the program may not know, and keys it does not")
            << answer(R"("checkId":null,"extra":{"x":1},"matches":[)"
                      R"({"level":"strong","projectId":"no-such-kit","score":0.9,"why":"hash"}])")
            << QString()
            << QByteArray(
                   R"({"checkId":null,"checked":3,"withoutPhoto":1,"preparing":2,)"
                   R"("matches":[{"level":"strong","projectId":"no-such-kit","score":0.9}]})");
        // From here on the rows must be refused. A missing list is an error and is not read as "no
        // matches", which would tell the user something the service never said.
        QTest::newRow("no matches key")
            << QByteArray(R"({"checked":3,"withoutPhoto":1,"preparing":2})")
            << QStringLiteral("no list of matches") << QByteArray();
        QTest::newRow("matches that are no list")
            << answer(R"("matches":{})") << QStringLiteral("no list of matches") << QByteArray();
        QTest::newRow("no checked")
            << QByteArray(R"({"withoutPhoto":1,"preparing":2,"matches":[]})")
            << QStringLiteral("has no checked") << QByteArray();
        QTest::newRow("preparing as text")
            << QByteArray(R"({"checked":3,"withoutPhoto":1,"preparing":"2","matches":[]})")
            << QStringLiteral("string in preparing") << QByteArray();
        // A negative number is refused and not raised to zero, unlike a fraction, which is cut.
        QTest::newRow("a count below zero")
            << QByteArray(R"({"checked":-1,"withoutPhoto":1,"preparing":2,"matches":[]})")
            << QStringLiteral("no count in checked") << QByteArray();
        // 1e300 is a valid JSON number but fits no integer type. Converting it would be undefined
        // in C++, so the range has to be checked before the cast.
        QTest::newRow("a count too large for the program")
            << QByteArray(R"({"checked":1e300,"withoutPhoto":1,"preparing":2,"matches":[]})")
            << QStringLiteral("no count in checked") << QByteArray();
        // The id may be null or absent, but any other type than text refuses the answer.
        QTest::newRow("a check id that is a number")
            << answer(R"("checkId":7,"matches":[])") << QStringLiteral("in checkId")
            << QByteArray();
        // Once a match has a known level, its other fields must be right. One bad field then
        // refuses the whole answer instead of dropping that match.
        QTest::newRow("a kept match with a numeric kit id")
            << answer(R"("matches":[{"level":"strong","projectId":7,"score":0.9}])")
            << QStringLiteral("without a projectId") << QByteArray();
        QTest::newRow("a kept match with a score as text")
            << answer(R"("matches":[{"level":"weak","projectId":"a","score":"0.9"}])")
            << QStringLiteral("without a score") << QByteArray();
    }
    void readsAnswers()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, refusal);
        QFETCH(QByteArray, read);
        try {
            const KitCheckAnswer answer = KitCheckAnswer::fromJson(Json::parse(json.toStdString()));
            // Reached only when reading did not throw, so a row that expects a refusal fails here.
            QVERIFY2(refusal.isEmpty(), "the answer was read");
            QCOMPARE(QByteArray::fromStdString(answer.toJson().dump()), read);
        } catch (const std::exception &error) {
            // The opposite case: a row that should be read has thrown, and the message of the
            // exception tells why.
            QVERIFY2(!refusal.isEmpty(), error.what());
            QVERIFY2(QString::fromUtf8(error.what()).contains(refusal), error.what());
        }
    }

    // JSON may write a full score as the integer 1. It has to be taken as a number like any other,
    // and the text form then shows it without decimals.
    void readsTheScoreAsADouble()
    {
        const KitCheckAnswer answer = KitCheckAnswer::fromJson(
            Json::parse(R"({"checked":1,"withoutPhoto":0,"preparing":0,)"
                        R"("matches":[{"level":"strong","projectId":"a","score":1}]})"));
        QCOMPARE(answer.checkId, std::nullopt);
        QCOMPARE(answer.matches.size(), 1);
        QCOMPARE(answer.matches.front().score, 1.0);
        QCOMPARE(answer.matches.front().toString(), QStringLiteral("KitCheckMatch(a, strong, 1)"));
    }

    // The search icon is the value to watch: it is searchIcon in the program and search_icon on
    // the wire. The other three are spelled the same in both.
    void writesWireTextsAndTextForms_data()
    {
        QTest::addColumn<KitCheckSource>("source");
        QTest::addColumn<QString>("wire");
        QTest::newRow("search icon") << KitCheckSource::searchIcon << QStringLiteral("search_icon");
        QTest::newRow("paste") << KitCheckSource::paste << QStringLiteral("paste");
        QTest::newRow("drop") << KitCheckSource::drop << QStringLiteral("drop");
        QTest::newRow("editor") << KitCheckSource::editor << QStringLiteral("editor");
    }
    void writesWireTextsAndTextForms()
    {
        QFETCH(KitCheckSource, source);
        QFETCH(QString, wire);
        QCOMPARE(toWireText(source), wire);
        QCOMPARE(fromWireText<KitCheckSource>(wire), std::optional(source));
        QCOMPARE(toTextForm(source), QStringLiteral("KitCheckSource.") + valueName(source));
        QCOMPARE(KitCheckException(KitCheckFailure::badImage).toString(),
            QStringLiteral("KitCheckException(badImage)"));
        QCOMPARE(KitCheckException(KitCheckFailure::tooMany).toString(),
            QStringLiteral("KitCheckException(tooMany)"));
        // Wire texts are matched with their case, so "Strong" is unknown even though "strong" is a
        // level.
        QCOMPARE(fromWireText<KitCheckLevel>(QStringLiteral("Strong")), std::nullopt);
    }

    // Three kits whose covers went up through the program's photo upload; a new photo of one of
    // them, taken as a person would in a shop, goes through the stand-in's real matcher.
    void findsTheKitWhoseCoverWasPhotographed_data()
    {
        // The same number picks the drawing, the kit id and the place in the list of kits, so
        // cover 2 must lead to kit-2.
        QTest::addColumn<int>("cover");
        QTest::newRow("sunset") << 0;
        QTest::newRow("meadow") << 1;
        QTest::newRow("cat") << 2;
    }
    void findsTheKitWhoseCoverWasPhotographed()
    {
        QFETCH(int, cover);
        const QStringList kits = uploadThreeKits();
        // The upload helper can record a failure but cannot end the test, so the test has to stop
        // here itself.
        QVERIFY(!QTest::currentTestFailed());
        const KitCheckAnswer answer = checkThroughTheMatcher(
            test::photographCover(test::drawKitCover(cover)), KitCheckSource::drop);
        QVERIFY(answer.checkId.has_value());
        // All three kits must be counted as checked, with none still preparing. The check is
        // therefore expected to cover photos that were uploaded just before it.
        QCOMPARE(answer.checked, 3);
        QCOMPARE(answer.withoutPhoto, 0);
        QCOMPARE(answer.preparing, 0);
        // Collecting the strong matches shows two mistakes at once: the right kit missing, and
        // another kit found as strongly. Weaker matches with other kits are allowed.
        QStringList strong;
        for (const KitCheckMatch &match : answer.matches) {
            if (match.level == KitCheckLevel::strong)
                strong.append(match.projectId);
        }
        QCOMPARE(strong, QStringList { kits[cover] });
        // The matches are expected best first, so the photographed kit must lead the list.
        QCOMPARE(answer.matches.front().projectId, kits[cover]);
    }

    void findsNoStrongMatchForAnUnrelatedPicture()
    {
        uploadThreeKits();
        QVERIFY(!QTest::currentTestFailed());
        const KitCheckAnswer answer = checkThroughTheMatcher(
            test::photographCover(test::drawUnrelatedPicture()), KitCheckSource::paste);
        // Shows that there were kits to compare with; an account without kits would have no strong
        // match either. Weaker levels are not a fault here, only a strong one is.
        QCOMPARE(answer.checked, 3);
        for (const KitCheckMatch &match : answer.matches)
            QVERIFY2(match.level != KitCheckLevel::strong, qPrintable(match.toString()));
    }

private:
    // Started on first use: the readers' tests need none.
    test::PhotoStandIn &standIn()
    {
        if (!standIn_) {
            standIn_ = std::make_unique<test::PhotoStandIn>();
            // The function returns a reference, so it cannot leave early as QVERIFY would. qFatal
            // ends the whole test program instead.
            if (!standIn_->isListening())
                qFatal("The stand-in is not listening");
        }
        return *standIn_;
    }
    devserver::KitCheckRoutes &routes() { return standIn().server().kitCheck(); }
    KitCheckSettings standInSettings() { return kitCheckSettingsFor(standIn().server().baseUrl()); }

    // Uploads the three drawn covers as the program does and gives each a kit row; returns the
    // kits' ids in the covers' order.
    QStringList uploadThreeKits()
    {
        const std::optional<QString> token = standIn().server().auth().tokenFor(kKitCheckUid);
        ImageUploadsService uploads(standIn().uploadsSignedInWith(token));
        QStringList kits;
        std::vector<devserver::SyncWrite> writes;
        for (int cover = 0; cover < 3; ++cover) {
            // PNG keeps the drawing without loss, so the upload under test is the first step that
            // compresses it.
            const QString path = standIn().filePath(QStringLiteral("cover-%1.png").arg(cover));
            if (!test::drawKitCover(cover).save(path, "PNG"))
                qFatal("Cover not written");
            const QString url = awaitTask(uploads.compressAndUploadImageFile(path));
            const QString kit = QStringLiteral("kit-%1").arg(cover);
            Json row = Json::object();
            row["projectName"] = "Cover " + std::to_string(cover);
            // The address returned by the upload is what ties the kit to its stored cover.
            row["imageUrl"] = url.toStdString();
            // The rows are only collected here and are handed to the store in one call after all
            // three uploads.
            writes.push_back({ devserver::SyncWrite::Kind::put,
                QStringLiteral("projects"),
                kit,
                QByteArray::fromStdString(row.dump()) });
            kits.append(kit);
        }
        // QFAIL contains a plain return and does not compile in a function with a result. qFail
        // only records the failure, so callers must ask currentTestFailed() before they go on.
        if (!standIn().server().syncStore().apply(kKitCheckUid, writes))
            QTest::qFail("The kits were not stored", __FILE__, __LINE__);
        return kits;
    }

    // Encodes the photo as the program does for a check and sends it to the real matcher.
    KitCheckAnswer checkThroughTheMatcher(const QByteArray &photo, KitCheckSource source)
    {
        const QString path = standIn().filePath(QStringLiteral("photo.jpg"));
        QFile file(path);
        // A short write counts as a failure as well, since half a photo would turn up later as a
        // puzzling mismatch.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || file.write(photo) != photo.size())
            qFatal("Photo not written");
        // Closing writes out what is still buffered. The encoder opens the file by its path, so it
        // could otherwise read an incomplete photo.
        file.close();
        // The temporary encoder lives until the end of this statement, and awaitTask has finished
        // the coroutine by then.
        const QByteArray jpeg = awaitTask(PhotoEncoder().encodeForKitCheck(path));
        // No scripted answer is set on this path, which is what lets the request reach the
        // matcher.
        KitCheckApi api(&network_,
            kitCheckToken(standIn().server().auth().tokenFor(kKitCheckUid)),
            standInSettings(),
            kitCheckVersion("1.0"));
        return awaitTask(api.check(jpeg, source));
    }

    QNetworkAccessManager network_;
    // Empty until standIn() is first called. Everything that needs the server has to go through
    // that function and not through this pointer.
    std::unique_ptr<test::PhotoStandIn> standIn_;
};

MOSALO_TEST(KitCheckApiTest)
#include "kit_check_api_test.moc"
