// A kit's cover outside the editor: where kitPhotoFile gets a photo, replaceKitPhoto swapping a
// stored kit's cover against the stand-in's photo storage and a real kits repository (and what
// it leaves behind when the kit goes or the write fails), and the crop page that loads a cover
// before it can be framed.
#include "pages/kit_check/kit_check_crop_page.h"
#include "pages/projects/kit_photo.h"
#include "pages/projects/kit_photo_crop_page.h"
#include "pages/projects/published_projects_repository.h"
#include "repos/power_sync_projects_repository.h"
#include "services/app_image_cache_manager.h"
#include "services/image_uploads_service.h"
#include "support/account_database_fixture.h"
#include "support/await_task.h"
#include "support/files_below.h"
#include "support/log_capture.h"
#include "support/metatypes.h"
#include "support/photo_stand_in.h"
#include "support/screen_fixture.h"
#include "support/test_registry.h"
#include "utils/locator.h"

#include <QAbstractButton>
#include <QCoro/QCoroSignal>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>
#include <stdexcept>

using namespace mosalo;
using test::awaitTask;
using test::LogCapture;

// Lets an optional size travel as a column of a test data table: addColumn and QFETCH store and
// fetch it as a QVariant, which needs the type known to Qt's meta-type system.
Q_DECLARE_METATYPE(std::optional<mosalo::PictureDimensions>)

namespace {

// Writes a one-colour picture and hands the path back, so that a call can stand where a file name
// is wanted. Only size and format matter to the tests, not the content.
QString savedPicture(const QString &path, QSize size, QColor color = QColor(40, 120, 200))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    // QImage::save takes the format from the file's suffix, so the callers' ".jpg" and ".png"
    // decide what is written. A failed write aborts the run here instead of showing up later as a
    // puzzling upload or load error.
    if (!image.save(path))
        qFatal("Test picture not written");
    return path;
}

// std::nullopt makes a kit without a cover. The document id is not set here: insert() reads it
// from the stored result, and the test with the refusing repository sets its own.
Project kitWithCover(std::optional<QString> cover)
{
    Project kit = Project::createEmptyProject(ProjectStatusTypes::started);
    kit.edit().projectName = QStringLiteral("Sunflowers");
    kit.edit().imageUrl = std::move(cover);
    return kit;
}

} // namespace

// replaceKitPhoto and kitPhotoFile against the stand-in.
class KitPhotoTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        standIn_ = std::make_unique<test::PhotoStandIn>();
        QVERIFY(standIn_->isListening());
        token_ = standIn_->server().auth().tokenFor("alice");
        images_ = std::make_unique<ImageUploadsService>(standIn_->uploadsSignedInWith(token_));
        account_ = std::make_unique<test::AccountDatabaseFixture>();
        projects_ = std::make_unique<PowerSyncProjectsRepository>(account_->database());
        QTRY_VERIFY(projects_->hasPublishedBothLists());
    }
    // Takes things down against the order of init(): the repository is closed and gone before its
    // database, and the upload service before the storage it talks to.
    void cleanup()
    {
        // The loader is set for the whole program and may hold references to a test's locals, as
        // the one in kitPhotoFileAsksTheLoaderPutIn() does, so it must not outlive the test.
        setKitPhotoLoader({});
        projects_->close();
        projects_.reset();
        account_.reset();
        images_.reset();
        standIn_.reset();
    }

    // The file count runs from 2 (old photo and thumbnail) over 4 after the upload back to 2 once
    // the old pair is released. As 2 would also fit a swap that did nothing, the paths of both
    // photos are checked as well.
    void replacingSwapsTheCoverAndReleasesTheOldOne()
    {
        const QString old = upload(QSize(400, 300));
        const QString id = insert(kitWithCover(old));
        QCOMPARE(storedFiles(), 2); // the photo and its thumbnail

        LogCapture log;
        const bool replaced
            = awaitTask(replaceKitPhoto(picture(QSize(600, 400)), id, *projects_, *images_));

        QVERIFY(replaced);
        // The cover is read twice: here from the repository's own list, and below through
        // storedCover() from the database row. Both must name the new photo.
        const std::optional<QString> cover = (*projects_->projectByDocumentId(id))->imageUrl;
        QVERIFY(cover.has_value());
        QVERIFY(*cover != old);
        QVERIFY(cover->startsWith(standIn_->photoHost() + "/alice/"));
        QCOMPARE(storedCover(id), *cover);
        // The old photo goes; the new one and its thumbnail stay.
        QTRY_COMPARE(storedFiles(), 2);
        QVERIFY(!QFile::exists(storedPath(old)));
        QVERIFY(QFile::exists(storedPath(*cover)));
        QCOMPARE(log.lines(LogCapture::Level::error), QStringList());
    }

    // Without an old cover there is nothing to release, so the two new files are all the storage
    // may hold afterwards.
    void aKitWithoutACoverGetsOne()
    {
        const QString id = insert(kitWithCover(std::nullopt));
        QVERIFY(awaitTask(replaceKitPhoto(picture(QSize(300, 300)), id, *projects_, *images_)));
        QVERIFY((*projects_->projectByDocumentId(id))->imageUrl.has_value());
        // A polling check would pass at once, since the count is already 2. The fixed wait gives a
        // mistaken late deletion the time to show.
        QTest::qWait(50);
        QCOMPARE(storedFiles(), 2);
    }

    void aKitDeletedDuringTheUploadLeavesNoPhotoBehind()
    {
        const QString id = insert(kitWithCover(std::nullopt));
        LogCapture log;
        // A QCoro task starts when it is called and runs to its first suspension, so the upload is
        // already pending here. The event loop that awaitTask runs for the deletion carries both
        // on.
        auto replacing = replaceKitPhoto(picture(QSize(600, 400)), id, *projects_, *images_);
        // The upload is on its way; the kit goes meanwhile.
        awaitTask(projects_->deleteProject(id));
        QVERIFY(!awaitTask(std::move(replacing)));
        // The upload itself succeeds, so its photo and thumbnail have to be released again. That
        // may end after the task has answered false, hence the polling.
        QTRY_COMPARE(storedFiles(), 0);
        QVERIFY(!projects_->projectByDocumentId(id));
        QCOMPARE(log.count(LogCapture::Level::warning, "The kit was gone"), 1);
    }

    // The store refuses the write: the kit keeps its cover on the storage, the new photo goes.
    void aFailedWriteReleasesTheNewPhotoAndKeepsTheOld()
    {
        const QString old = upload(QSize(400, 300));
        test::PublishedProjectsRepository refusing;
        Project kit = kitWithCover(old);
        kit.edit().documentID = QStringLiteral("kit-1");
        refusing.publishKits({ kit });
        refusing.publishWishlist({});
        LogCapture log;

        QVERIFY(!awaitTask(replaceKitPhoto(
            picture(QSize(600, 400)), QStringLiteral("kit-1"), refusing, *images_)));

        QCOMPARE(
            log.count(LogCapture::Level::error, "Storing the cropped photo of a kit failed: "), 1);
        // Four files lie in the storage after the upload. Releasing the new pair brings them back
        // to 2, and the next line makes sure that the pair left is the old one.
        QTRY_COMPARE(storedFiles(), 2);
        QVERIFY(QFile::exists(storedPath(old)));
    }

    // A failure before there is a new photo must leave the kit and the storage as they were: false
    // is returned, one error is logged, the old URL stays and so do its two files.
    void aFailedUploadChangesNothing()
    {
        const QString old = upload(QSize(400, 300));
        const QString id = insert(kitWithCover(old));
        // The name promises a JPEG but the content is plain text, so the file exists and can be
        // opened while no picture can be decoded from it.
        const QString broken = standIn_->filePath(QStringLiteral("broken.jpg"));
        QFile file(broken);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a picture");
        file.close();
        LogCapture log;

        QVERIFY(!awaitTask(replaceKitPhoto(broken, id, *projects_, *images_)));

        QCOMPARE(
            log.count(LogCapture::Level::error, "Uploading the cropped photo of a kit failed: "),
            1);
        QCOMPARE((*projects_->projectByDocumentId(id))->imageUrl, std::optional(old));
        // The count is right from the start, so only a wait can reveal that the old cover was
        // released by mistake.
        QTest::qWait(50);
        QCOMPARE(storedFiles(), 2);
    }

    void kitPhotoFileAsksTheLoaderPutIn()
    {
        QStringList asked;
        // The captures of a coroutine lambda live in the lambda object and not in the coroutine's
        // frame, so the stored loader has to stay in place until the call has ended. The URL is
        // taken by value and is therefore copied into the frame.
        setKitPhotoLoader([&asked](QString url) -> QCoro::Task<QString> {
            asked << url;
            co_return QStringLiteral("/photos/") + url.section(QLatin1Char('/'), -1);
        });
        // Everything after the last slash is kept, so ".../a/b.jpg" comes back as "/photos/b.jpg".
        // The result must be the loader's answer unchanged, and the loader must see the full URL
        // exactly once.
        QCOMPARE(awaitTask(kitPhotoFile(QStringLiteral("https://example.org/a/b.jpg"))),
            QStringLiteral("/photos/b.jpg"));
        QCOMPARE(asked, QStringList { "https://example.org/a/b.jpg" });
    }

    void kitPhotoFileFailsWithoutALoader()
    {
        // As between the photo cache's going and the program's end.
        setKitPhotoLoader({});
        // A missing loader is reported with the exception type that also stands for a failed
        // download, as in serve() further down, so a caller can treat both alike.
        QVERIFY_THROWS_EXCEPTION(
            AppImageCacheException, awaitTask(kitPhotoFile(standIn_->photoHost() + "/a.jpg")));
    }

private:
    // The size is part of the name, for example p600x400.jpg, so pictures of different sizes don't
    // overwrite each other within a test.
    QString picture(QSize size)
    {
        return savedPicture(
            standIn_->filePath(QStringLiteral("p%1x%2.jpg").arg(size.width()).arg(size.height())),
            size);
    }
    // Puts a cover on the storage without touching a kit and returns its URL. It adds two files,
    // the photo and its thumbnail.
    QString upload(QSize size)
    {
        return awaitTask(images_->compressAndUploadImageFile(picture(size)));
    }
    // std::get throws if the insert answered with something other than a stored project, so a test
    // can't go on with a kit that was never saved.
    QString insert(const Project &kit)
    {
        const InsertProjectResult result = awaitTask(projects_->insertProject(kit));
        return *std::get<Project>(result)->documentID;
    }
    // Counts files, not photos: an uploaded photo makes two, so the tests expect 0 or 2 here.
    [[nodiscard]] int storedFiles() const
    {
        return test::filesBelow(standIn_->filePath("server/photos"));
    }
    [[nodiscard]] QString storedPath(const QString &url) const
    {
        return standIn_->filePath("server/photos/alice/") + url.section(QLatin1Char('/'), -1);
    }
    // Asks the database directly, past the repository's list, so that a change made only in memory
    // is noticed. A missing row gives an empty string.
    [[nodiscard]] QString storedCover(const QString &id) const
    {
        const auto row = awaitTask(account_->database()->getOptional(
            QStringLiteral("SELECT imageUrl FROM projects WHERE id = ?"), { id.toStdString() }));
        if (!row)
            return {};
        return QString::fromStdString(row->value("imageUrl", std::string()));
    }

    std::unique_ptr<test::PhotoStandIn> standIn_;
    std::optional<QString> token_;
    std::unique_ptr<ImageUploadsService> images_;
    std::unique_ptr<test::AccountDatabaseFixture> account_;
    std::unique_ptr<PowerSyncProjectsRepository> projects_;
};

MOSALO_TEST(KitPhotoTest)

// What the test's loader waits for before it answers.
class LoaderGate final : public QObject {
    Q_OBJECT
Q_SIGNALS:
    // An emission releases the loads that are waiting at that moment. A load started later, such
    // as the one after Retry, needs another emission.
    void opened();
};

// The crop page of a kit's cover: loading, the failure and Retry, then the crop view framed to
// the kit's proportions.
class KitPhotoCropPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs all functions and data rows on one object, so the recorded requests, the closes
    // and the failure flag have to be reset here or they would leak into the next row.
    void init()
    {
        screen_ = std::make_unique<test::ScreenFixture>();
        folder_ = std::make_unique<QTemporaryDir>();
        gate_ = std::make_unique<LoaderGate>();
        asked_.clear();
        failNext_ = false;
        closes_.clear();
    }
    void cleanup()
    {
        // The pointer is null in the ratio tests, which open no page, and deleting null does
        // nothing. QPointer also clears itself, so the next cleanup can't delete the same page
        // twice.
        delete page_;
        // A load still waiting ends now, before its gate goes.
        Q_EMIT gate_->opened();
        // Gives the released load a turn of the event loop to run to its end while the gate and
        // this object's members still exist.
        QTest::qWait(1);
        gate_.reset();
        screen_.reset();
        folder_.reset();
    }

    // The ratio is the longer side over the shorter one, so 30 x 40 and 40 x 30 both give 4/3 and
    // a square gives 1. A side that is missing, zero, negative or infinite gives no ratio at all.
    void frameRatioComesFromTheKitsSize_data()
    {
        QTest::addColumn<std::optional<PictureDimensions>>("size");
        QTest::addColumn<std::optional<double>>("ratio");
        const auto size = [](std::optional<double> w, std::optional<double> h) {
            return std::optional(PictureDimensions { w, h, SizeMeasureUnit::cm });
        };
        QTest::newRow("30 x 40") << size(30, 40) << std::optional(4 / 3.0);
        QTest::newRow("40 x 30") << size(40, 30) << std::optional(4 / 3.0);
        QTest::newRow("square") << size(25, 25) << std::optional(1.0);
        QTest::newRow("width only") << size(30, std::nullopt) << std::optional<double>();
        QTest::newRow("width 0") << size(0, 40) << std::optional<double>();
        QTest::newRow("negative") << size(-30, 40) << std::optional<double>();
        QTest::newRow("infinite") << size(qInf(), 40) << std::optional<double>();
        QTest::newRow("no size") << std::optional<PictureDimensions>() << std::optional<double>();
    }
    void frameRatioComesFromTheKitsSize()
    {
        QFETCH(std::optional<PictureDimensions>, size);
        QFETCH(std::optional<double>, ratio);
        const std::optional<double> got = kitPhotoFrameRatio(size);
        // Comparing the presence first makes the dereference below sound: once this line has
        // passed, an expected ratio means that there is one to read.
        QCOMPARE(got.has_value(), ratio.has_value());
        if (ratio)
            QVERIFY(qFuzzyCompare(*got, *ratio));
    }

    // The kit is 30 x 40 in both rows, and the picture decides which way the frame lies: 800 x 400
    // gets 4/3 as width over height, 300 x 800 gets 3/4.
    void loadsFailsRetriesAndCrops_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<double>("aspect");
        QTest::newRow("wide picture") << QSize(800, 400) << 4 / 3.0;
        QTest::newRow("tall picture") << QSize(300, 800) << 3 / 4.0;
    }
    // Walks one page through all its phases: loading, failed, loading again after Retry, cropping,
    // and closed with a file. The gate holds each load, so the loading phase can be examined
    // without a race.
    void loadsFailsRetriesAndCrops()
    {
        QFETCH(QSize, picture);
        QFETCH(double, aspect);
        pictureFile_ = savedPicture(folder_->filePath(QStringLiteral("cover.png")), picture);
        openPage(PictureDimensions { 30, 40, SizeMeasureUnit::cm });

        QCOMPARE(page_->phase(), KitPhotoCropPage::Phase::loading);
        QCOMPARE(asked_, QStringList { kCover });
        QVERIFY(child<QWidget>("kitPhotoCropProgress")->isVisible());
        QVERIFY(!child<QWidget>("kitPhotoCropRetry")->isVisible());
        QCOMPARE(child<QLabel>("kitPhotoCropStatusTitle")->text(), QStringLiteral("Crop"));

        LogCapture log;
        // serve() reads the flag only after the gate has opened and clears it as it fails, so this
        // hits the first load and leaves the retry to succeed.
        failNext_ = true;
        Q_EMIT gate_->opened();
        QTRY_COMPARE(page_->phase(), KitPhotoCropPage::Phase::failed);
        QVERIFY(!child<QWidget>("kitPhotoCropProgress")->isVisible());
        QCOMPARE(child<QLabel>("kitPhotoCropMessage")->text(),
            QStringLiteral("The photo couldn't be loaded. Check your connection and try again."));
        QCOMPARE(log.count(LogCapture::Level::error, "Loading the kit photo to crop failed: "), 1);

        auto *retry = child<QPushButton>("kitPhotoCropRetry");
        QVERIFY(retry->isVisible());
        QCOMPARE(retry->text(), QStringLiteral("Retry"));
        QTest::mouseClick(retry, Qt::LeftButton);
        // Not polled: the click itself must put the page back to loading and ask the loader a
        // second time.
        QCOMPARE(page_->phase(), KitPhotoCropPage::Phase::loading);
        QCOMPARE(asked_.size(), 2);
        QVERIFY(child<QWidget>("kitPhotoCropProgress")->isVisible());

        Q_EMIT gate_->opened();
        QTRY_COMPARE(page_->phase(), KitPhotoCropPage::Phase::cropping);
        KitCheckCropPage *view = page_->cropView();
        QVERIFY(view);
        // The cropping phase can begin before the picture is ready in the view, so the frame is
        // examined only after this wait.
        QTRY_VERIFY(view->isPictureReady());
        QVERIFY(view->frame().aspect().has_value());
        QVERIFY(qFuzzyCompare(*view->frame().aspect(), aspect));
        QVERIFY(child<QLabel>("kitPhotoCropHint")
                    ->text()
                    .contains(QStringLiteral(
                        "Leave out the shop's frame, the box or the room around it.")));
        auto *done = child<QAbstractButton>("kitPhotoCropDone");
        QCOMPARE(done->text(), QStringLiteral("Done"));

        QTest::mouseClick(done, Qt::LeftButton);
        QTRY_COMPARE(closes_.size(), 1);
        QVERIFY(closes_[0].has_value());
        const QImage cropped(*closes_[0]);
        // Whole pixels can't always meet the ratio: a crop of 533 x 400 gives 1.3325 instead of
        // 1.3333, which is well within the tolerance.
        QVERIFY(qAbs(cropped.width() / double(cropped.height()) - aspect) < 0.01);
        QFile::remove(*closes_[0]);
    }

    // Without a size there is no ratio to hold, so the frame is free and starts as the whole
    // picture, 500 x 200 in the picture's own pixels.
    void aKitWithoutASizeCropsFreely()
    {
        pictureFile_
            = savedPicture(folder_->filePath(QStringLiteral("cover.png")), QSize(500, 200));
        openPage(std::nullopt);
        Q_EMIT gate_->opened();
        // cropView() is null until the photo has loaded, so it is tested before it is used.
        QTRY_VERIFY(page_->cropView() && page_->cropView()->isPictureReady());
        QVERIFY(!page_->cropView()->frame().aspect());
        QCOMPARE(page_->cropView()->frame().crop(), QRectF(0, 0, 500, 200));
    }

    // Closing with an empty optional is how the page says that nothing was cropped. No file has to
    // be written for it, so the close is expected right after the click.
    void cancelClosesWithNothing()
    {
        pictureFile_
            = savedPicture(folder_->filePath(QStringLiteral("cover.png")), QSize(500, 200));
        openPage(std::nullopt);
        Q_EMIT gate_->opened();
        QTRY_VERIFY(page_->cropView());
        QTest::mouseClick(child<QAbstractButton>("kitPhotoCropCancel"), Qt::LeftButton);
        QCOMPARE(closes_.size(), 1);
        QVERIFY(!closes_[0].has_value());
    }

private:
    // Never fetched: it only travels through the page to serve(), which records it.
    static inline const QString kCover = QStringLiteral("https://photos.example/alice/cover.jpg");

    void openPage(std::optional<PictureDimensions> size)
    {
        // The lambda is no coroutine itself; it just passes serve()'s task on, so nothing depends
        // on the lambda living as long as the load.
        page_ = new KitPhotoCropPage(
            kCover, size, [this](QString url) { return serve(std::move(url)); }, screen_->window());
        page_->setCloser([this](std::optional<QString> file) { closes_.append(file); });
        page_->resize(900, 720);
        page_->show();
    }

    // Answers once the gate opens: the picture, or a failure when asked to.
    QCoro::Task<QString> serve(QString url)
    {
        // Recorded before the wait, so that a test can see the request while the load is still
        // held.
        asked_ << url;
        QPointer<LoaderGate> gate = gate_.get();
        co_await qCoro(gate.data(), &LoaderGate::opened);
        if (failNext_) {
            failNext_ = false;
            throw AppImageCacheException(url, 503, QStringLiteral("Service Unavailable"));
        }
        co_return pictureFile_;
    }

    // Looks a widget up by object name and type, and aborts with the name when it is missing, so
    // callers can use the result without a null check.
    template <class W>
    [[nodiscard]] W *child(const char *name) const
    {
        auto *found = page_->findChild<W *>(QLatin1String(name));
        if (!found)
            qFatal("no %s", name);
        return found;
    }

    std::unique_ptr<test::ScreenFixture> screen_;
    std::unique_ptr<QTemporaryDir> folder_;
    std::unique_ptr<LoaderGate> gate_;
    QPointer<KitPhotoCropPage> page_;
    QString pictureFile_;
    QStringList asked_;
    bool failNext_ = false;
    // One entry for each call of the closer, so the size also shows that the page closed just
    // once. An entry without a value is a cancel, one with a value is the path of the cropped
    // file.
    QList<std::optional<QString>> closes_;
};

MOSALO_TEST(KitPhotoCropPageTest)
#include "kit_photo_test.moc"
