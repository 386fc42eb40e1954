/*
 * Exercises the dev server's kit check from two sides. Most tests post a picture over HTTP through
 * `check` and then look at the status, the JSON answer, and the checks and cover prints that the
 * routes object keeps. Kits and cover files are put straight into the server's store and data
 * folder, so a test decides exactly what a check finds there. The last two tests skip HTTP and
 * call the cover reading and comparing functions directly. Each run gets a fresh server, so
 * limits, checks and prints start from nothing.
 */
#include "cover_matcher.h"
#include "dev_server.h"
#include "kit_check_routes.h"
#include "request_size_guard.h"
#include "support/await_task.h"
#include "support/kit_covers.h"
#include "support/test_registry.h"
#include "sync_store.h"
#include "sync_test_client.h"
#include "utils/json.h"

#include <QBuffer>
#include <QCoro/QCoroNetworkReply>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QTest>
#include <QUuid>

#include <memory>
#include <optional>
#include <variant>
#include <vector>

using namespace mosalo;

// Lets the optional level be a column of a test data table. The macro specialises a Qt template,
// so it has to stand at global scope, before the type is used with addColumn or QFETCH.
Q_DECLARE_METATYPE(std::optional<mosalo::devserver::CoverLevel>)

namespace {
const QString kKitCheckQuery = QStringLiteral("source=drop&platform=linux&version=1.0");
const QByteArray kKitCheckScripted
    = R"({"checkId":"scripted","checked":0,"withoutPhoto":0,"preparing":0,"matches":[]})";

// One flat grey, for tests where only the encoding or the size of the picture matters and not what
// it shows.
QByteArray greyCoverJpeg(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(128, 128, 128));
    return test::kitCoverJpeg(image);
}

// A small JPEG whose frame header announces `width` × `height`: a decoder that reads the header
// sees that size, and decoding the data would fail.
QByteArray jpegClaiming(int width, int height)
{
    QByteArray jpeg = greyCoverJpeg(64, 48);
    // FF C0 marks a baseline frame. A progressive JPEG carries FF C2 instead, so a change of
    // encoder settings would end in the qFatal below.
    const qsizetype frame = jpeg.indexOf("\xFF\xC0");
    if (frame < 0)
        qFatal("No baseline frame header in the encoded JPEG");
    // Marker, length (2), precision (1), then height and width, big-endian.
    jpeg[frame + 5] = char(height >> 8);
    // Each size is split into two bytes: 20000 is 0x4E20, giving 0x4E and then 0x20. Sizes above
    // 65535 do not fit the field.
    jpeg[frame + 6] = char(height & 0xFF);
    jpeg[frame + 7] = char(width >> 8);
    jpeg[frame + 8] = char(width & 0xFF);
    return jpeg;
}

// Folds every result other than a print into nullopt, so a caller learns that reading failed but
// not why.
std::optional<devserver::CoverPrint> coverPrintFrom(const QByteArray &jpeg)
{
    // The data has to be set before opening, because QBuffer ignores setData while it is open.
    QBuffer buffer;
    buffer.setData(jpeg);
    buffer.open(QIODevice::ReadOnly);
    const auto read = devserver::readCoverPrint(buffer, "jpeg");
    if (const auto *print = std::get_if<devserver::CoverPrint>(&read))
        return *print;
    return std::nullopt;
}
} // namespace

// The stand-in's kit check: what it refuses, its hourly limit, how it counts an account's kits,
// and how it compares covers.
class KitCheckRoutesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test function and again before each row of a data table, so no row sees the
    // counts, checks or photos of another.
    void init() { server_ = std::make_unique<test::SyncTestServer>(); }
    void cleanup() { server_.reset(); }

    // Every row carries one fault and is otherwise a request the route would accept; the 400 x 300
    // JPEG used here is the same one that gets a 200 at the end of the test.
    void refusesMalformedChecksWithoutKeepingOrCountingThem_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("status");
        const QByteArray jpeg = greyCoverJpeg(400, 300);
        const QByteArray type("image/jpeg");
        QTest::newRow("no token") << kKitCheckQuery << type << jpeg << false << 401;
        QTest::newRow("no source")
            << QStringLiteral("platform=linux&version=1.0") << type << jpeg << true << 400;
        QTest::newRow("unknown source")
            << QStringLiteral("source=camera&platform=linux&version=1.0") << type << jpeg << true
            << 400;
        QTest::newRow("empty platform")
            << QStringLiteral("source=drop&platform=&version=1.0") << type << jpeg << true << 400;
        QTest::newRow("no version")
            << QStringLiteral("source=drop&platform=linux") << type << jpeg << true << 400;
        QTest::newRow("empty body") << kKitCheckQuery << type << QByteArray() << true << 400;
        // The same picture encoded again as PNG but still announced as image/jpeg, so only the
        // bytes can give it away. The row after it turns this round: right bytes, wrong content
        // type. Both give 415.
        QByteArray png;
        QBuffer pngBuffer(&png);
        pngBuffer.open(QIODevice::WriteOnly);
        QImage::fromData(jpeg).save(&pngBuffer, "PNG");
        QTest::newRow("PNG picture") << kKitCheckQuery << type << png << true << 415;
        QTest::newRow("JPEG bytes sent as PNG")
            << kKitCheckQuery << QByteArray("image/png") << jpeg << true << 415;
        QTest::newRow("text sent as JPEG")
            << kKitCheckQuery << type << QByteArray("not a picture") << true << 415;
        // The first bytes are those of a JPEG, so this is not refused as another format (415) but
        // as a picture that cannot be read (400). The escape \xE0 ends before the "g" because that
        // is no hexadecimal digit.
        QTest::newRow("JPEG start, then nothing readable")
            << kKitCheckQuery << type << QByteArray("\xFF\xD8\xFF\xE0garbage") << true << 400;
        // A genuine JPEG that can be decoded; it is its size that gets it refused, with 400 like
        // the unreadable one.
        QTest::newRow("1 x 1 picture")
            << kKitCheckQuery << type << greyCoverJpeg(1, 1) << true << 400;
        // Decoding this many pixels is refused by the header before any of them is decoded.
        QTest::newRow("20000 x 20000 picture")
            << kKitCheckQuery << type << jpegClaiming(20000, 20000) << true << 413;
        // Four bytes of JPEG start plus the full allowance of filler make the body four bytes
        // longer than the limit.
        QTest::newRow("more bytes than a photo may have")
            << kKitCheckQuery << type
            << QByteArray("\xFF\xD8\xFF\xE0").append(devserver::kMaxPhotoBodyBytes, 'x') << true
            << 413;
    }
    void refusesMalformedChecksWithoutKeepingOrCountingThem()
    {
        QFETCH(QString, query);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(bool, signedIn);
        QFETCH(int, status);
        auto &routes = server_->server().kitCheck();
        // With a single check allowed, a refused request that was counted would turn the valid one
        // below into a 429.
        routes.setHourlyLimit(1);
        const QString ann = server_->tokenFor(QStringLiteral("ann"));
        const test::HttpAnswer refused
            = check(query, contentType, body, signedIn ? std::optional(ann) : std::nullopt);
        QCOMPARE(refused.status, status);
        QVERIFY(refused.json().contains("error"));
        // A refusal must leave neither a recorded check nor a cover print behind.
        QVERIFY(routes.checks().isEmpty());
        QCOMPARE(routes.keptPrints(), 0);
        // The refused request used up nothing: the one check of the hour is still there.
        const test::HttpAnswer answered
            = check(kKitCheckQuery, "image/jpeg", greyCoverJpeg(400, 300), ann);
        QCOMPARE(answered.status, 200);
        QCOMPARE(routes.checks().size(), 1);
    }

    void limitsEachAccountsChecksAnHour()
    {
        auto &routes = server_->server().kitCheck();
        qint64 now = 1'700'000'000'000;
        // The lambda reads `now` by reference, so adding to the variable moves the server's clock
        // between requests without any waiting.
        routes.setClock([&now] { return now; });
        routes.setHourlyLimit(2);
        const QByteArray jpeg = greyCoverJpeg(400, 300);
        const QString ann = server_->tokenFor(QStringLiteral("ann"));
        QCOMPARE(check(kKitCheckQuery, "image/jpeg", jpeg, ann).status, 200);
        now += 60'000;
        QCOMPARE(check(kKitCheckQuery, "image/jpeg", jpeg, ann).status, 200);
        // Two checks, at 0 and 60,000 ms, fill ann's hour, so the third is refused.
        QCOMPARE(check(kKitCheckQuery, "image/jpeg", jpeg, ann).status, 429);
        // At the same moment bo still gets an answer, because the count is kept per account.
        QCOMPARE(check(kKitCheckQuery, "image/jpeg", jpeg, server_->tokenFor(QStringLiteral("bo")))
                     .status,
            200);
        // An hour after the first check, one more is allowed.
        now += 3'540'000;
        // The window slides with each check instead of emptying as a whole. The clock now stands
        // 3,600,000 ms after the first check, which drops out; the one at 60,000 ms still counts,
        // so one check is answered and the next gets 429.
        QCOMPARE(check(kKitCheckQuery, "image/jpeg", jpeg, ann).status, 200);
        QCOMPARE(check(kKitCheckQuery, "image/jpeg", jpeg, ann).status, 429);
        // A scripted answer counts like a comparison.
        routes.setScriptedAnswer(std::pair(200, kKitCheckScripted));
        // The script would have answered 200, so a 429 shows that the limit is applied before the
        // scripted answer is given.
        QCOMPARE(check(kKitCheckQuery, "image/jpeg", jpeg, ann).status, 429);
    }

    // Gives ann eight kits that cover the three counts of an answer: two with a readable cover
    // (checked), five without a usable one (withoutPhoto) and one whose file has not arrived
    // (preparing).
    void countsTheAccountsKitsHonestly()
    {
        const QString sunset = storeCover(QStringLiteral("ann"), test::drawKitCover(0));
        const QString cat = storeCover(QStringLiteral("ann"), test::drawKitCover(2));
        // Only the address is made here and no file is written, which is how a photo still being
        // uploaded looks to the server.
        const QString later = photoUrl(QStringLiteral("ann"), newPhotoName());
        const QString notAPicture = storeCover(QStringLiteral("ann"), QByteArray("plain text"));
        putKits(QStringLiteral("ann"),
            { { QStringLiteral("sunset"), sunset },
                { QStringLiteral("cat"), cat },
                { QStringLiteral("no photo"), std::nullopt },
                { QStringLiteral("empty photo"), QString() },
                { QStringLiteral("uploading"), later },
                { QStringLiteral("shop photo"), QStringLiteral("https://shop.example/cover.jpg") },
                { QStringLiteral("broken photo"), notAPicture },
                // Another account's photo is never compared with ann's picture.
                { QStringLiteral("borrowed"),
                    storeCover(QStringLiteral("bo"), test::drawKitCover(0)) } });
        // Bo's own kit has the very cover that ann photographs, so it would show up as a strong
        // match if accounts were mixed.
        putKits(QStringLiteral("bo"),
            { { QStringLiteral("bo's sunset"),
                storeCover(QStringLiteral("bo"), test::drawKitCover(0)) } });
        const QString ann = server_->tokenFor(QStringLiteral("ann"));
        const QByteArray photo = test::photographCover(test::drawKitCover(0));

        Json answer = check(kKitCheckQuery, "image/jpeg", photo, ann).json();
        // Checked are sunset and cat.
        QCOMPARE(test::jsonText(answer.at("checked")), QStringLiteral("2"));
        // The five are the kit with no imageUrl, the one with an empty imageUrl, the shop's
        // address, the text file and bo's photo.
        QCOMPARE(test::jsonText(answer.at("withoutPhoto")), QStringLiteral("5"));
        QCOMPARE(test::jsonText(answer.at("preparing")), QStringLiteral("1"));
        // The best match comes first, so the photographed cover has to lead the list.
        QCOMPARE(answer.at("matches").at(0).at("projectId").get<std::string>(), "sunset");
        QCOMPARE(answer.at("matches").at(0).at("level").get<std::string>(), "strong");
        // The cat may appear as a weaker match, so the loop rules out bo's kit alone and does not
        // ask for a list of one.
        for (const Json &match : answer.at("matches"))
            QVERIFY(match.at("projectId").get<std::string>() != "bo's sunset");

        // Left out by the editor that shows it: neither compared nor counted.
        answer = check(kKitCheckQuery + QStringLiteral("&exclude=sunset"), "image/jpeg", photo, ann)
                     .json();
        // Checked falls from 2 to 1, while the kits without a photo stay at 5: leaving out a kit
        // does not move it to another count.
        QCOMPARE(test::jsonText(answer.at("checked")), QStringLiteral("1"));
        QCOMPARE(test::jsonText(answer.at("withoutPhoto")), QStringLiteral("5"));
        for (const Json &match : answer.at("matches")) {
            QVERIFY(match.at("projectId").get<std::string>() != "sunset");
            QVERIFY(match.at("level").get<std::string>() != "strong");
        }

        // Once the upload arrives the kit is compared.
        storeCover(QStringLiteral("ann"), test::drawKitCover(1), later);
        // The file now lies at the address the kit already had, so its row needs no change:
        // preparing goes from 1 to 0 and checked from 2 to 3.
        answer = check(kKitCheckQuery, "image/jpeg", photo, ann).json();
        QCOMPARE(test::jsonText(answer.at("checked")), QStringLiteral("3"));
        QCOMPARE(test::jsonText(answer.at("preparing")), QStringLiteral("0"));
    }

    // Changes the stored file behind the server's back: first its content, to see that the kept
    // print is used, then its existence, to see that the print is dropped.
    void readsEachCoverOnce()
    {
        const QString sunset = storeCover(QStringLiteral("ann"), test::drawKitCover(0));
        putKits(QStringLiteral("ann"), { { QStringLiteral("sunset"), sunset } });
        auto &routes = server_->server().kitCheck();
        const QString ann = server_->tokenFor(QStringLiteral("ann"));
        const QByteArray photo = test::photographCover(test::drawKitCover(0));
        QCOMPARE(check(kKitCheckQuery, "image/jpeg", photo, ann).status, 200);
        QCOMPARE(routes.keptPrints(), 1);
        // Stored photos are never rewritten under their name: the kept print still answers for
        // this one, which is no longer read.
        storeCover(QStringLiteral("ann"), QByteArray("rewritten"), sunset);
        // Had the file been read again, its text would have put the kit under withoutPhoto, as
        // with the broken photo in the test above, and checked would be 0.
        const Json answer = check(kKitCheckQuery, "image/jpeg", photo, ann).json();
        QCOMPARE(test::jsonText(answer.at("checked")), QStringLiteral("1"));
        QCOMPARE(answer.at("matches").at(0).at("level").get<std::string>(), "strong");
        QCOMPARE(routes.keptPrints(), 1);
        // A released photo's print goes with it.
        QVERIFY(QFile::remove(filePathOf(sunset)));
        // The print is dropped in the course of this check. The file's absence alone decides the
        // count, so the kit goes back to preparing even though it was compared before.
        const Json released = check(kKitCheckQuery, "image/jpeg", photo, ann).json();
        QCOMPARE(test::jsonText(released.at("preparing")), QStringLiteral("1"));
        QCOMPARE(routes.keptPrints(), 0);
    }

    // A check may name an earlier one as its parent. The record keeps that direct parent and also
    // the root, the check at which the chain began.
    void linksACropToTheFirstCheckOfItsAccount()
    {
        auto &routes = server_->server().kitCheck();
        const QString ann = server_->tokenFor(QStringLiteral("ann"));
        const QByteArray jpeg = greyCoverJpeg(400, 300);
        auto checkId = [&](const QString &query, const QString &token) {
            const test::HttpAnswer answer = check(query, "image/jpeg", jpeg, token);
            return answer.status == 200
                ? QString::fromStdString(answer.json().at("checkId").get<std::string>())
                : QString();
        };
        // Ann makes four checks in this test and bo one, so the default hourly limit must leave
        // room for four.
        const QString first = checkId(kKitCheckQuery, ann);
        const QString crop = checkId(kKitCheckQuery + QStringLiteral("&parent=") + first, ann);
        const QString cropOfCrop = checkId(kKitCheckQuery + QStringLiteral("&parent=") + crop, ann);
        const QString bos = checkId(kKitCheckQuery + QStringLiteral("&parent=") + first,
            server_->tokenFor(QStringLiteral("bo")));
        const QString unknown = checkId(kKitCheckQuery + QStringLiteral("&parent=gone"), ann);
        for (const QString &id : { first, crop, cropOfCrop, bos, unknown })
            QVERIFY(routes.checks().contains(id));
        QCOMPARE(routes.checks().value(first).parentId, std::nullopt);
        QCOMPARE(routes.checks().value(first).rootId, first);
        QCOMPARE(routes.checks().value(crop).parentId, std::optional(first));
        QCOMPARE(routes.checks().value(crop).rootId, first);
        // The chain is first, crop, cropOfCrop: the parent is the step just before, while the root
        // is carried over from the parent and stays `first`.
        QCOMPARE(routes.checks().value(cropOfCrop).parentId, std::optional(crop));
        QCOMPARE(routes.checks().value(cropOfCrop).rootId, first);
        // Another account's check, or one the service does not know, is no parent.
        QCOMPARE(routes.checks().value(bos).parentId, std::nullopt);
        // Without an accepted parent a check begins a chain of its own and is its own root. The
        // request itself is still answered with 200; only the link is dropped.
        QCOMPARE(routes.checks().value(bos).rootId, bos);
        QCOMPARE(routes.checks().value(unknown).parentId, std::nullopt);
    }

    void aFlatPictureHasTheSameShapeWhateverItsNoise()
    {
        const auto clean = coverPrintFrom(greyCoverJpeg(300, 200));
        // Grey with a speck of noise in every pixel: its cells differ by a fraction of a level.
        QImage noisy(300, 200, QImage::Format_RGB32);
        // The fixed seed gives the same specks in every run, so a failure can be repeated.
        QRandomGenerator specks(7);
        for (int y = 0; y < noisy.height(); ++y) {
            for (int x = 0; x < noisy.width(); ++x) {
                // bounded(5) gives 0 to 4, so the greys run from 126 to 130 and centre on 128, the
                // level of the clean picture.
                const int grey = 126 + int(specks.bounded(5));
                noisy.setPixel(x, y, qRgb(grey, grey, grey));
            }
        }
        const auto lossy = coverPrintFrom(test::kitCoverJpeg(noisy, 90));
        // Has to come before the prints are dereferenced; on failure it leaves the test.
        QVERIFY(clean && lossy);
        QCOMPARE(clean->shape, quint64(0));
        // A shape that took tiny differences between cells for real ones would set bits here at
        // random, and flat pictures would then look unlike each other.
        QCOMPARE(lossy->shape, quint64(0));
    }

    // The rows stand on both sides of the limits. Strong holds at 10 differing bits with 0.6 of
    // the colours shared, possible at 18 bits with 0.35, and weak at 24 bits with no shared
    // colours at all. At 25 bits there is no level, even when the colours are the same.
    void levelsFollowTheDistanceAndTheColours_data()
    {
        QTest::addColumn<int>("flipped");
        QTest::addColumn<double>("sameColours");
        QTest::addColumn<std::optional<devserver::CoverLevel>>("level");
        using devserver::CoverLevel;
        QTest::newRow("same") << 0 << 1.0 << std::optional(CoverLevel::strong);
        QTest::newRow("strong at its limits") << 10 << 0.6 << std::optional(CoverLevel::strong);
        QTest::newRow("close shape, other colours")
            << 10 << 0.5 << std::optional(CoverLevel::possible);
        QTest::newRow("one bit past strong") << 11 << 1.0 << std::optional(CoverLevel::possible);
        QTest::newRow("possible at its limits")
            << 18 << 0.35 << std::optional(CoverLevel::possible);
        QTest::newRow("possible shape, other colours")
            << 18 << 0.3 << std::optional(CoverLevel::weak);
        QTest::newRow("weak at its limit") << 24 << 0.0 << std::optional(CoverLevel::weak);
        QTest::newRow("unlike") << 25 << 1.0 << std::optional<CoverLevel>();
    }
    void levelsFollowTheDistanceAndTheColours()
    {
        QFETCH(int, flipped);
        QFETCH(double, sameColours);
        QFETCH(std::optional<devserver::CoverLevel>, level);
        devserver::CoverPrint cover;
        // Half of the 64 bits are set, so flipping the low ones both sets and clears bits.
        cover.shape = 0xFFFF'0000'FFFF'0000ULL;
        // The shares of a print's colours add up to 1; this cover has two colours of equal share.
        cover.colours[0] = 0.5;
        cover.colours[63] = 0.5;
        devserver::CoverPrint picture;
        // The mask has `flipped` ones at its low end: 10 gives 0x3FF, so exactly ten bits differ,
        // and 0 leaves the shape as it is. The shift needs a value below 64.
        picture.shape = cover.shape ^ ((quint64(1) << flipped) - 1);
        // Builds the overlap wanted by the row. For 0.6 the picture has 0.3 in each of the cover's
        // two colours, together 0.6 in common, and the other 0.4 goes to a colour the cover was
        // not given.
        picture.colours[0] = sameColours / 2;
        picture.colours[63] = sameColours / 2;
        picture.colours[21] = 1.0 - sameColours;
        const devserver::CoverLikeness likeness = devserver::compareCovers(picture, cover);
        QCOMPARE(likeness.distance, flipped);
        // QCOMPARE allows doubles a small relative difference, so the halving and adding up again
        // need not be exact to the last bit.
        QCOMPARE(likeness.colours, sameColours);
        QCOMPARE(likeness.level, level);
        // Closest first: the distance orders, the colours break its ties.
        QCOMPARE(likeness.score, (64 - flipped + sameColours) / 65);
    }

private:
    // Sends one check and waits for its answer. Without a token the authorization header is left
    // out altogether, which is what the "no token" row needs.
    test::HttpAnswer check(const QString &query,
        const QByteArray &contentType,
        const QByteArray &body,
        const std::optional<QString> &token)
    {
        QNetworkRequest request(
            QUrl(server_->server().baseUrl() + QStringLiteral("/api/kit-check?") + query));
        request.setRawHeader("content-type", contentType);
        if (token)
            request.setRawHeader("authorization", "Bearer " + token->toUtf8());
        // A coroutine does not copy the captures of its lambda, so `exchange` and the locals it
        // refers to must live until the task is done; waiting for it before returning sees to
        // that.
        auto exchange = [&]() -> QCoro::Task<test::HttpAnswer> {
            std::unique_ptr<QNetworkReply> reply(network_.post(request, body));
            // Resumes when the reply has finished, also for a 4xx status, so refusals come back as
            // ordinary answers. If no HTTP answer arrived at all, the status reads as 0.
            co_await reply.get();
            co_return test::HttpAnswer {
                reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()
            };
        };
        return test::awaitTask(exchange());
    }

    static QString newPhotoName()
    {
        // A fresh name each time keeps photos apart, including several copies of the same drawing.
        return QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".jpg");
    }
    QString photoUrl(const QString &uid, const QString &file) const
    {
        return server_->server().baseUrl() + QStringLiteral("/photos/") + uid + QLatin1Char('/')
            + file;
    }
    // The reverse of `photoUrl`: the path /photos/ann/x.jpg splits into an empty part, "photos",
    // "ann" and "x.jpg", so the account is part 2 and the file part 3. This relies on a base URL
    // without a path of its own.
    QString filePathOf(const QString &url) const
    {
        const QStringList parts = QUrl(url).path().split(QLatin1Char('/'));
        return server_->server().dataFolder() + QStringLiteral("/photos/") + parts.value(2)
            + QLatin1Char('/') + parts.value(3);
    }

    // Puts `bytes` into the account's photo storage (under the name of `url` when given) and
    // gives the photo's address.
    QString storeCover(const QString &uid, const QByteArray &bytes, QString url = {})
    {
        if (url.isEmpty())
            url = photoUrl(uid, newPhotoName());
        const QString path = filePathOf(url);
        QDir().mkpath(QFileInfo(path).path());
        QFile out(path);
        // Truncate lets a given `url` replace an earlier file completely. A failure ends the run
        // with qFatal, since QVERIFY returns without a value and cannot be used in a function that
        // gives one back.
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || out.write(bytes) != bytes.size())
            qFatal("Cover not written");
        return url;
    }
    // Encodes the drawing as JPEG and hands over to the overload above, which stores bytes as they
    // are, even if they are no picture.
    QString storeCover(const QString &uid, const QImage &cover, const QString &url = {})
    {
        return storeCover(uid, test::kitCoverJpeg(cover), url);
    }

    // Kit rows of the account: each kit's id and its cover's address (none: no such column).
    void putKits(
        const QString &uid, const std::vector<std::pair<QString, std::optional<QString>>> &kits)
    {
        std::vector<devserver::SyncWrite> writes;
        for (const auto &[id, imageUrl] : kits) {
            Json row = Json::object();
            row["projectName"] = id.toStdString();
            // nullopt leaves the column out, while an empty string is written as an empty value,
            // so a test can set up both kinds of kit without a photo.
            if (imageUrl)
                row["imageUrl"] = imageUrl->toStdString();
            writes.push_back({ devserver::SyncWrite::Kind::put,
                QStringLiteral("projects"),
                id,
                QByteArray::fromStdString(row.dump()) });
        }
        // All rows go to the store in one call, past the HTTP interface. A failure here marks the
        // test as failed but returns only from this helper, so the calling test runs on.
        QVERIFY(server_->server().syncStore().apply(uid, writes));
    }

    QNetworkAccessManager network_;
    std::unique_ptr<test::SyncTestServer> server_;
};

MOSALO_TEST(KitCheckRoutesTest)
#include "kit_check_routes_test.moc"
