/*
 * Runs a ProgressPhotosBloc through kit changes, uploads and failures and compares what it tells
 * with what was really kept. A test stores its kits with start(), builds the bloc from the
 * repository's copy and then edits the kit through the repository or uploads a file through the
 * bloc. The results are read from the bloc's state, the kit's database row and the files in the
 * storage. Failures come from refused uploads, a trigger that refuses row updates, a kit deleted
 * in mid-upload or a file that is no picture; log lines and analytics events tell these endings
 * apart.
 */
#include "pages/projects/progress_photos/progress_photos_bloc.h"

#include "project_editor_fixture.h"
#include "services/analytics_manager.h"
#include "support/log_capture.h"
#include "support/test_registry.h"
#include "utils/clock.h"
#include "utils/locator.h"
#include "widgets/image_drop_target.h"

#include <QFile>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace mosalo;
using test::awaitTask;
using test::kitWith;
using test::LogCapture;

// Lets the enum be a test data column: addColumn() and QFETCH look the type up in Qt's meta-type
// system. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(mosalo::ProgressPhotoUploadFailure)

namespace {

// Only a record is made, with no file in the storage behind its address. That is why tests can
// expect storedFiles() to be 0 while such a photo is still in the kit.
ProgressImageRecord photo(const QString &url, const QString &title)
{
    return ProgressImageRecord { url, title, Instant::fromMSecsSinceEpoch(1'700'000'000'000) };
}

QStringList urlsOf(const QList<ProgressImageRecord> &photos)
{
    QStringList urls;
    for (const ProgressImageRecord &p : photos)
        urls << p.imageUrl;
    return urls;
}

} // namespace

// The progress photos model over a real account: the kits repository on a temporary
// synchronised database, photos uploaded to and released from the stand-in's storage.
class ProgressPhotosBlocTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<test::ProjectEditorFixture> fixture_;
    std::shared_ptr<ManualClock> clock_;
    // The manual clock stands at this time and no test moves it, so an upload's date can be
    // compared exactly.
    const QDateTime now_ = QDateTime(QDate(2026, 5, 2), QTime(9, 30), Qt::LocalTime);

    test::ProjectEditorFixture &f() { return *fixture_; }

    // The kit must be stored already, since the lookup is dereferenced. watchAll() is called here
    // so that a test's later changes in the repository reach the bloc.
    std::unique_ptr<ProgressPhotosBloc> blocOf(const QString &id)
    {
        auto bloc = std::make_unique<ProgressPhotosBloc>(*f().projects().projectByDocumentId(id),
            f().projects(),
            f().images(),
            f().account().analytics());
        bloc->watchAll();
        return bloc;
    }

    // Reads the database row and not the repository's copy, so it shows what was really written.
    // The kit needs a row, which is why the deletion tests do not use it.
    [[nodiscard]] QList<ProgressImageRecord> storedPhotos(const QString &id) const
    {
        return fixture_->storedRow(id)->fields().progressImages;
    }

    // The trigger aborts each UPDATE of the table, while reading and deleting rows still work.
    // Call it after start(), when the kit is in place and only the write under test is left to
    // fail.
    void refuseKitWrites()
    {
        awaitTask(f().account().database()->execute(
            QStringLiteral("CREATE TRIGGER refuse_kit_updates BEFORE UPDATE ON ps_data__projects "
                           "BEGIN SELECT RAISE(ABORT, 'updates refused'); END")));
    }

    // A picture as pasting image data leaves it: a file of the program's paste folder.
    QString pastedPicture()
    {
        // The bytes take the same way as a real paste, through imageFilesFromMimeData(), so the
        // file ends up where isPastedImageFile() recognises it. An unreadable source or a result
        // other than one file gives an empty path, which the caller's exists check turns into a
        // failure.
        QFile source(f().picture("clipboard.jpg"));
        if (!source.open(QIODevice::ReadOnly))
            return {};
        QMimeData data;
        data.setData(QStringLiteral("image/jpeg"), source.readAll());
        const QStringList files = imageFilesFromMimeData(&data, pastedImagesFolder());
        return files.size() == 1 ? files.first() : QString();
    }

private Q_SLOTS:
    void init()
    {
        // The clock is installed before the fixture is built, so nothing the fixture creates can
        // pick up another time.
        clock_ = std::make_shared<ManualClock>(now_);
        setAppClock(clock_);
        fixture_ = std::make_unique<test::ProjectEditorFixture>();
        QVERIFY(fixture_->isListening());
    }

    void cleanup()
    {
        // The fixture goes first, while the clock is still installed; clearing the clock
        // afterwards keeps the fixed time from reaching other tests.
        fixture_.reset();
        setAppClock(nullptr);
    }

    // ---- Following the kit ----

    void followsThePhotosInTheKitsOrderAndEmptiesWhenTheKitGoes()
    {
        const ProgressImageRecord first = photo("https://p/first.jpg", "First");
        QVERIFY(f().start({ kitWith("k", [&](ProjectFields &k) { k.progressImages = { first }; }),
            kitWith("other") }));
        const Project kit = *f().projects().projectByDocumentId("k");
        const auto bloc = blocOf("k");
        QCOMPARE(bloc->state(), ProgressPhotosState::initial(kit));
        QVERIFY(bloc->state().toString().startsWith(
            "ProgressPhotosState(progressImages: [ProgressImageRecord("));
        QVERIFY(bloc->state().toString().contains(
            ", uploadProgress: null, isUploadInProgress: false, syncedProject: Project("));

        // Another device puts a photo before the first one.
        const ProgressImageRecord synced = photo("https://p/synced.jpg", "From the tablet");
        awaitTask(f().projects().updateProjectProgressImages("k", { synced, first }));
        // Compared without waiting: the bloc must have the new list, in the kit's order, by the
        // time the repository's update task is done.
        QCOMPARE(bloc->state().progressImages, (QList<ProgressImageRecord> { synced, first }));
        QCOMPARE(bloc->state().syncedProject, f().projects().projectByDocumentId("k"));

        // Another kit's change is no new state.
        QSignalSpy states(bloc.get(), &ProgressPhotosBloc::stateChanged);
        awaitTask(f().projects().updateProjectProgressImages("other", { first }));
        QCOMPARE(states.count(), 0);

        awaitTask(f().projects().deleteProject("k"));
        // The store's delivery of the earlier write may show the kit once more before its own.
        QTRY_VERIFY(bloc->state().progressImages.isEmpty());
        QVERIFY(!bloc->state().syncedProject);
        QVERIFY(!bloc->state().isUploadInProgress);
    }

    // ---- Uploads ----

    // The photo joins the list the kit has when the upload ends: a photo added meanwhile stays.
    void uploadAppendsToTheKitsCurrentList()
    {
        const ProgressImageRecord first = photo("https://p/first.jpg", "First");
        QVERIFY(
            f().start({ kitWith("k", [&](ProjectFields &k) { k.progressImages = { first }; }) }));
        const auto bloc = blocOf("k");

        // The task is kept and not awaited yet, which leaves room for the repository write below
        // before the upload has finished.
        auto uploading = bloc->uploadSelectedFile(f().picture("canvas.jpg"), "Halfway");
        // The upload is on its way; a photo arrives from elsewhere meanwhile.
        const ProgressImageRecord meanwhile = photo("https://p/meanwhile.jpg", "Meanwhile");
        awaitTask(f().projects().updateProjectProgressImages("k", { first, meanwhile }));
        awaitTask(std::move(uploading));

        const QList<ProgressImageRecord> stored = storedPhotos("k");
        QCOMPARE(stored.size(), 3);
        // Both earlier photos are kept and the new one comes third. Had the upload written back
        // the list from its start, the row would hold only "First" and "Halfway", and "Meanwhile"
        // would be lost.
        QCOMPARE(stored.mid(0, 2), (QList<ProgressImageRecord> { first, meanwhile }));
        const ProgressImageRecord added = stored.at(2);
        QVERIFY(f().holdsPhoto(added.imageUrl));
        QCOMPARE(added.title, QStringLiteral("Halfway"));
        QVERIFY(added.dateUploaded);
        QCOMPARE(QDateTime(*added.dateUploaded), now_);
        QCOMPARE(bloc->state().progressImages, stored);
        QCOMPARE(f().account().events("progress_photo_added").size(), 1);
        QVERIFY(!bloc->state().uploadFailure);
    }

    void reportsProgressOnlyWhileTheUploadRuns()
    {
        QVERIFY(f().start({ kitWith("k") }));
        const auto bloc = blocOf("k");
        QList<ProgressPhotosState> states;
        // Keeps a copy of the state at each signal, because the bloc itself only offers the latest
        // one.
        connect(
            bloc.get(), &ProgressPhotosBloc::stateChanged, this, [&] { states << bloc->state(); });

        awaitTask(bloc->uploadSelectedFile(f().picture("canvas.jpg"), "Done"));

        // At least three states are due: the start without a figure, one or more with progress,
        // and the end.
        QVERIFY(states.size() >= 3);
        QVERIFY(states.first().isUploadInProgress);
        QVERIFY(!states.first().uploadProgress);
        QList<double> progress;
        for (const ProgressPhotosState &state : states) {
            if (state.uploadProgress) {
                QVERIFY(state.isUploadInProgress);
                progress << *state.uploadProgress;
            }
        }
        QVERIFY(!progress.isEmpty());
        // Progress may repeat a value but not fall: 0.4, 0.4, 1.0 would pass, 0.5, 0.4, 1.0 would
        // not. It starts above 0 and must end at exactly 1.0.
        QVERIFY(std::is_sorted(progress.cbegin(), progress.cend()));
        QVERIFY(progress.first() > 0.0);
        QCOMPARE(progress.last(), 1.0);
        QVERIFY(!bloc->state().isUploadInProgress);
        QVERIFY(!bloc->state().uploadProgress);
        QCOMPARE(bloc->state().progressImages.size(), 1);
        // The new photo shows only through the stored kit, after the upload ended.
        const auto firstWithPhoto = std::find_if(states.cbegin(), states.cend(), [](const auto &s) {
            return !s.progressImages.isEmpty();
        });
        QVERIFY(firstWithPhoto != states.cend());
        QVERIFY(!firstWithPhoto->isUploadInProgress);
    }

    // The two rows fail at different points: one file cannot be read as a picture, the other is a
    // good picture that the photo service turns away.
    void failedUploadLeavesTheListAndSaysSo_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::addColumn<ProgressPhotoUploadFailure>("failure");
        QTest::newRow("a text file named .jpg") << false << ProgressPhotoUploadFailure::unreadable;
        QTest::newRow("refused by the photo service")
            << true << ProgressPhotoUploadFailure::notSent;
    }

    void failedUploadLeavesTheListAndSaysSo()
    {
        QFETCH(bool, refused);
        QFETCH(ProgressPhotoUploadFailure, failure);
        const ProgressImageRecord first = photo("https://p/first.jpg", "First");
        QVERIFY(
            f().start({ kitWith("k", [&](ProjectFields &k) { k.progressImages = { first }; }) }));
        const auto bloc = blocOf("k");
        if (refused)
            f().refuseUploads();
        const QString file = refused ? f().picture("canvas.jpg") : f().notAPicture("canvas.jpg");
        // Created right before the upload, so that only its messages are counted.
        LogCapture log;

        awaitTask(bloc->uploadSelectedFile(file, "Lost"));

        QCOMPARE(bloc->state().uploadFailure, std::optional(failure));
        QVERIFY(!bloc->state().isUploadInProgress);
        QVERIFY(!bloc->state().uploadProgress);
        QCOMPARE(bloc->state().progressImages, QList<ProgressImageRecord> { first });
        QCOMPARE(storedPhotos("k"), QList<ProgressImageRecord> { first });
        QCOMPARE(log.count(LogCapture::Level::warning, "Uploading a progress photo failed: "), 1);
        QVERIFY(f().account().events("progress_photo_added").isEmpty());
        QVERIFY(bloc->state().toString().endsWith(", uploadFailure: " + toString(failure) + ")"));
        QCOMPARE(f().storedFiles(), 0);

        // Only the unreadable row tries again, as the other one has set the service to refuse
        // uploads. The success must clear the old failure and bring the list to two photos.
        if (!refused) {
            // The next attempt starts clean.
            awaitTask(bloc->uploadSelectedFile(f().picture("good.jpg"), "Found"));
            QVERIFY(!bloc->state().uploadFailure);
            QCOMPARE(bloc->state().progressImages.size(), 2);
        }
    }

    // The photo reached the storage but the kit could not be stored with it: nobody would ever
    // refer to it again, so it goes, and no view keeps showing it.
    void failedKitWriteReleasesTheUploadedPhoto()
    {
        const ProgressImageRecord first = photo("https://p/first.jpg", "First");
        QVERIFY(
            f().start({ kitWith("k", [&](ProjectFields &k) { k.progressImages = { first }; }) }));
        const auto bloc = blocOf("k");
        // Refused only now, after the kit was stored and the bloc built, so the upload itself
        // succeeds and the write that follows it fails.
        refuseKitWrites();
        LogCapture log;

        awaitTask(bloc->uploadSelectedFile(f().picture("canvas.jpg"), "Unsaved"));

        QCOMPARE(
            log.count(LogCapture::Level::error, "Storing a progress photo failed, the photo is "),
            1);
        // The photo did reach the storage, so the ending is logged as an error of storing and not
        // as a failed upload.
        QCOMPARE(log.count(LogCapture::Level::warning, "Uploading a progress photo failed"), 0);
        QCOMPARE(bloc->state().uploadFailure, std::optional(ProgressPhotoUploadFailure::notStored));
        QTRY_COMPARE(f().storedFiles(), 0);
        QCOMPARE(storedPhotos("k"), QList<ProgressImageRecord> { first });
        QCOMPARE(bloc->state().progressImages, QList<ProgressImageRecord> { first });
        // The repository's own copy is checked beside the row and the bloc's state: a list changed
        // ahead of the refused write would otherwise go on showing the released photo.
        QCOMPARE(urlsOf((*f().projects().projectByDocumentId("k"))->progressImages),
            QStringList { first.imageUrl });
        QVERIFY(f().account().events("progress_photo_added").isEmpty());
    }

    void kitDeletedDuringTheUploadLeavesNoPhotoBehind()
    {
        QVERIFY(f().start({ kitWith("k") }));
        const auto bloc = blocOf("k");
        LogCapture log;

        auto uploading = bloc->uploadSelectedFile(f().picture("canvas.jpg"), "Orphan");
        // The kit disappears while the upload is pending. When the upload ends there is no list to
        // join, so the photo is released and the failure is notStored, as with a refused write,
        // but logged as a warning.
        awaitTask(f().projects().deleteProject("k"));
        awaitTask(std::move(uploading));

        QTRY_COMPARE(f().storedFiles(), 0);
        QCOMPARE(bloc->state().uploadFailure, std::optional(ProgressPhotoUploadFailure::notStored));
        QVERIFY(!bloc->state().syncedProject);
        QVERIFY(bloc->state().progressImages.isEmpty());
        QCOMPARE(log.count(LogCapture::Level::warning, "The kit was gone"), 1);
        QVERIFY(!f().projects().projectByDocumentId("k"));
    }

    // The view may go while its upload runs: the person's photo is still added, and the holder
    // tells nothing more.
    void uploadOutlivesItsHolder_data()
    {
        QTest::addColumn<bool>("destroyed");
        QTest::newRow("closed") << false;
        QTest::newRow("destroyed") << true;
    }

    void uploadOutlivesItsHolder()
    {
        QFETCH(bool, destroyed);
        QVERIFY(f().start({ kitWith("k") }));
        auto bloc = blocOf("k");
        QSignalSpy states(bloc.get(), &ProgressPhotosBloc::stateChanged);

        auto uploading = bloc->uploadSelectedFile(f().picture("canvas.jpg"), "Kept");
        // The signal for the upload's start has already been sent. Dropping it makes the count of
        // 0 below cover only what comes after the bloc was closed or destroyed.
        states.clear();
        if (destroyed)
            bloc.reset();
        else
            bloc->close();
        awaitTask(std::move(uploading));

        QCOMPARE(storedPhotos("k").size(), 1);
        QVERIFY(f().holdsPhoto(storedPhotos("k").first().imageUrl));
        QCOMPARE(states.count(), 0);
        // Only the closed bloc is still there to ask. It stays at its last state, and a further
        // upload through it adds nothing, so the row still holds one photo.
        if (bloc) {
            QVERIFY(bloc->state().isUploadInProgress); // the last state it told
            awaitTask(bloc->uploadSelectedFile(f().picture("late.jpg"), "Too late"));
            QCOMPARE(storedPhotos("k").size(), 1);
        }
    }

    // ---- Pasted pictures ----

    void pastedTemporaryFileGoesOnceUploadedAndAPickedOneStays_data()
    {
        QTest::addColumn<bool>("pasted");
        QTest::addColumn<bool>("refused");
        QTest::newRow("pasted and uploaded") << true << false;
        QTest::newRow("pasted and refused") << true << true;
        QTest::newRow("picked and uploaded") << false << false;
        QTest::newRow("picked and refused") << false << true;
    }

    void pastedTemporaryFileGoesOnceUploadedAndAPickedOneStays()
    {
        QFETCH(bool, pasted);
        QFETCH(bool, refused);
        QVERIFY(f().start({ kitWith("k") }));
        const auto bloc = blocOf("k");
        // A picked file named like a pasted one, outside the paste folder, is still the person's.
        const QString file = pasted ? pastedPicture() : f().picture("pasted_1.png");
        QVERIFY(QFile::exists(file));
        // Confirms that the file is classed by its folder and not by its name before the upload
        // relies on that.
        QCOMPARE(isPastedImageFile(file), pasted);
        if (refused)
            f().refuseUploads();

        awaitTask(bloc->uploadSelectedFile(file, "Title"));

        QCOMPARE(storedPhotos("k").size(), refused ? 0 : 1);
        // A pasted file is gone after the attempt even when the upload was refused, while a picked
        // file stays in both cases; the outcome depends on `pasted` alone.
        QCOMPARE(QFile::exists(file), !pasted);
    }
};

MOSALO_TEST(ProgressPhotosBlocTest)
#include "progress_photos_bloc_test.moc"
