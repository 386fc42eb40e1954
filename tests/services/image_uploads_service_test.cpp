#include "services/image_uploads_service.h"
#include "support/await_task.h"
#include "support/files_below.h"
#include "support/log_capture.h"
#include "support/photo_stand_in.h"
#include "support/test_registry.h"

#include <QCoro/QCoroNetworkReply>
#include <QImage>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

#include <memory>

using namespace mosalo;
using test::awaitTask;
using test::LogCapture;

// The whole road of a photo, against the local stand-in: encode, ask for addresses, send both
// renditions, read them back, release.
class ImageUploadsServiceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        standIn_ = std::make_unique<test::PhotoStandIn>();
        QVERIFY(standIn_->isListening());
        token_ = standIn_->server().auth().tokenFor("alice");
        uploaded_.clear();
        failed_.clear();
        // The service must follow token_ and not a copy of its first value: several tests assign
        // it after init() and expect the next call to use the new one.
        ImageUploadsService::Dependencies uploads = standIn_->uploadsSignedInWith(token_);
        uploads.onUploaded = [this](const QString &format) { uploaded_.append(format); };
        uploads.onUploadFailed = [this](const QString &stage, const QString &status) {
            // Gives entries such as "request_urls/401". The status part is "none" when the failure
            // came without an HTTP status.
            failed_.append(stage + "/" + status);
        };
        service_ = std::make_unique<ImageUploadsService>(std::move(uploads));
    }

    void cleanup()
    {
        service_.reset();
        standIn_.reset();
    }

    void uploadsAPhotoAndItsThumbnail()
    {
        const QString path = picture(QSize(3000, 2000));
        QList<double> progress;
        const QString url = awaitTask(
            service_->compressAndUploadImageFile(path, [&](double p) { progress.append(p); }));

        QVERIFY(url.startsWith(standIn_->server().baseUrl() + "/photos/alice/"));
        // The picture of 3000 by 2000 is scaled by 0.768 to 2304 by 1536, and its thumbnail by 0.2
        // to 600 by 400. Both keep the shape of 3 to 2.
        QCOMPARE(readerSize(fetch(url)), QSize(2304, 1536));
        QCOMPARE(readerSize(fetch(thumbnailUrlFor(url, standIn_->server().baseUrl() + "/photos"))),
            QSize(600, 400));
        QCOMPARE(uploaded_, QStringList { "jpeg" });
        QVERIFY(failed_.isEmpty());

        // The steps between 0.3 and 1.0 are left open; they only may not run backwards.
        QVERIFY(progress.size() >= 3);
        QCOMPARE(progress[0], 0.1);
        QCOMPARE(progress[1], 0.3);
        QCOMPARE(progress.last(), 1.0);
        for (qsizetype i = 1; i < progress.size(); ++i)
            QVERIFY(progress[i] >= progress[i - 1]);
    }

    void releaseOfAnUploadedPhotoIsQuiet()
    {
        const QString url
            = awaitTask(service_->compressAndUploadImageFile(picture(QSize(800, 600))));
        // One upload stores two files, the photo and its thumbnail, and a release has to remove
        // both.
        QCOMPARE(storedFiles(), 2);
        LogCapture log;
        service_->releasePhoto(url); // the stand-in answers 204
        QTRY_COMPARE(storedFiles(), 0);
        // The files can be gone before the client has handled the answer, so it gets a little
        // longer in which it could still log something.
        QTest::qWait(20);
        QCOMPARE(log.allLines(), QStringList());
    }

    void releaseOfNoAddressDoesNothing()
    {
        LogCapture log;
        service_->releasePhoto(std::nullopt);
        service_->releaseDeletedProgressPhoto(std::nullopt);
        QTest::qWait(20);
        QCOMPARE(log.allLines(), QStringList());
    }

    void releaseOfAnotherAccountsPhotoIsRefused()
    {
        const QString url
            = awaitTask(service_->compressAndUploadImageFile(picture(QSize(800, 600))));
        // The photo was stored under alice. From here on the service acts as bob, so the release
        // must be refused and both files must stay.
        token_ = standIn_->server().auth().tokenFor("bob");
        LogCapture log;
        service_->releaseDeletedProgressPhoto(url);
        QTRY_COMPARE(log.count(LogCapture::Level::warning,
                         "Photo release refused, another account owns " + url),
            1);
        QCOMPARE(storedFiles(), 2);
    }

    void unreadablePictureFailsAtCompress()
    {
        const QString path = standIn_->filePath("broken.jpg");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a picture at all");
        file.close();
        LogCapture log;
        QList<double> progress;
        // A try block instead of QVERIFY_THROWS_EXCEPTION, because the fields of the exception are
        // checked too.
        try {
            awaitTask(
                service_->compressAndUploadImageFile(path, [&](double p) { progress.append(p); }));
            QFAIL("the upload should have failed");
        } catch (const PhotoUploadException &error) {
            QCOMPARE(error.stage(), QStringLiteral("compress"));
            QCOMPARE(error.statusCode(), std::nullopt);
            QVERIFY(error.cause()->startsWith("PhotoEncodingException: Unreadable picture: "));
        }
        // Only the first step is reported. The 0.3 of a good upload comes after compressing, which
        // fails here.
        QCOMPARE(progress, QList<double> { 0.1 });
        QCOMPARE(failed_, QStringList { "compress/none" });
        QCOMPARE(log.count(LogCapture::Level::error,
                     "Hetzner photo upload failed: PhotoUploadException(compress, status: null"),
            1);
    }

    void signedOutUploadIsRecordedAsFailed()
    {
        // Without a token the upload stops where the addresses are requested, and with no answer
        // there is no status. The test below sends a bad token instead and gets the 401.
        token_.reset();
        QVERIFY_THROWS_EXCEPTION(PhotoUploadException,
            awaitTask(service_->compressAndUploadImageFile(picture(QSize(100, 100)))));
        QCOMPARE(failed_, QStringList { "request_urls/none" });
        QVERIFY(uploaded_.isEmpty());
    }

    void refusedUploadRecordsItsStatus()
    {
        token_ = "not-a-token";
        QVERIFY_THROWS_EXCEPTION(PhotoUploadException,
            awaitTask(service_->compressAndUploadImageFile(picture(QSize(100, 100)))));
        QCOMPARE(failed_, QStringList { "request_urls/401" });
    }

private:
    QString picture(QSize size)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(QColor(30, 90, 160));
        // The name holds only the width, so a second picture of the same width in one test would
        // replace the first. The ending .jpg makes save() write a JPEG.
        const QString path = standIn_->filePath(QStringLiteral("p%1.jpg").arg(size.width()));
        image.save(path);
        return path;
    }

    QByteArray fetch(const QString &url)
    {
        // The lambda captures by reference, which holds because awaitTask returns only when the
        // task has ended.
        auto task = [&]() -> QCoro::Task<QByteArray> {
            std::unique_ptr<QNetworkReply> reply(network_.get(QNetworkRequest(QUrl(url))));
            co_await reply.get();
            co_return reply->readAll();
        };
        return awaitTask(task());
    }

    static QSize readerSize(const QByteArray &jpeg)
    {
        // Data that cannot be decoded leaves the image empty, with a size of 0 by 0, so the
        // comparison in the test fails.
        QImage image;
        image.loadFromData(jpeg, "JPEG");
        return image.size();
    }

    int storedFiles() const { return test::filesBelow(standIn_->filePath("server/photos")); }

    QNetworkAccessManager network_;
    std::unique_ptr<test::PhotoStandIn> standIn_;
    std::unique_ptr<ImageUploadsService> service_;
    std::optional<QString> token_;
    QStringList uploaded_;
    QStringList failed_;
};

MOSALO_TEST(ImageUploadsServiceTest)
#include "image_uploads_service_test.moc"
