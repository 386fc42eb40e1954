/*
 * Drives the title dialog through its real widgets and checks the title proposed for a picture
 * file. A closing row starts askImageTitle as a pending task, finds the dialog's route on the
 * navigator, acts on it by mouse or key and then awaits the answer. An answer without a value
 * means that the dialog was given up, which is not the same as an empty title that was confirmed.
 * The proposal tests give a temporary file a known date and compare the text in several languages.
 * A screenshot scene at the end shows the same dialog.
 */
#include "pages/projects/progress_photos/ask_image_title.h"

#include "l10n/texts/projects_texts.h"
#include "support/await_task.h"
#include "support/metatypes.h"
#include "support/screen_fixture.h"
#include "support/screenshots.h"
#include "support/test_registry.h"
#include "widgets/route.h"

#include <QApplication>
#include <QDate>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

using namespace mosalo;

// The title dialog for a new photo: what each way of closing it gives, and the title proposed
// from the picture file's date.
class AskImageTitleTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<test::ScreenFixture> screen_;

private Q_SLOTS:
    void init() { screen_ = std::make_unique<test::ScreenFixture>(); }
    // Routes are closed and their events handled while the window still exists, so a dialog left
    // open by a failed check is gone before its screen.
    void cleanup()
    {
        screen_->navigator().popUntilFirst();
        QCoreApplication::processEvents();
        screen_.reset();
    }

    // An empty "typed" means that no key is pressed and the proposal stays, so the first row
    // expects the proposed date back.
    void answersByHowItCloses_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<std::optional<QString>>("expected");
        QTest::newRow("OK with the proposal") << "ok"
                                              << "" << std::optional<QString>("May 02, 2026");
        QTest::newRow("OK with a typed title") << "ok"
                                               << "Sky done" << std::optional<QString>("Sky done");
        // A cleared field that is confirmed gives an empty string, not a missing value: the caller
        // must be able to tell it from Escape.
        QTest::newRow("OK with nothing left") << "clear ok"
                                              << "" << std::optional<QString>("");
        QTest::newRow("Return") << "return"
                                << "Sky done" << std::optional<QString>("Sky done");
        QTest::newRow("Escape") << "escape"
                                << "Sky done" << std::optional<QString>();
        QTest::newRow("a click outside") << "outside"
                                         << "" << std::optional<QString>();
    }

    void answersByHowItCloses()
    {
        QFETCH(QString, how);
        QFETCH(QString, typed);
        QFETCH(std::optional<QString>, expected);
        // The task is kept and not awaited yet, as it ends only when the dialog closes. The route
        // is read right after the call, so the dialog has to be pushed before the first
        // suspension.
        auto asking = askImageTitle(screen_->window(), QStringLiteral("May 02, 2026"));
        Route *route = screen_->navigator().topRoute();
        QVERIFY(route);
        QCOMPARE(route->name(), QStringLiteral("Image Title Dialog"));
        QCOMPARE(route->findChild<QLabel *>("imageTitleHeading")->text(),
            QStringLiteral("Enter the image title"));
        auto *field = route->findChild<QLineEdit *>("imageTitleField");
        QCOMPARE(field->text(), QStringLiteral("May 02, 2026"));
        QCOMPARE(field->placeholderText(), QStringLiteral("Image title"));
        // The field must take the focus by itself, which needs the event loop to run, hence the
        // polling.
        QTRY_COMPARE(QApplication::focusWidget(), field);

        if (how == "clear ok")
            field->clear();
        if (!typed.isEmpty()) {
            // Without the selection the keys would be added to the proposal, giving "May 02,
            // 2026Sky done".
            field->selectAll();
            QTest::keyClicks(field, typed);
        }
        if (how == "ok" || how == "clear ok") {
            auto *ok = route->findChild<QPushButton *>("imageTitleOk");
            QCOMPARE(ok->text(), QStringLiteral("OK"));
            QTest::mouseClick(ok, Qt::LeftButton);
        } else if (how == "return") {
            QTest::keyClick(field, Qt::Key_Return);
        } else if (how == "escape") {
            QTest::keyClick(field, Qt::Key_Escape);
        } else {
            // A point near the route's corner lies beside the dialog's box, so the click counts as
            // one outside.
            QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(5, 5));
        }
        // Polling first turns a dialog that stays open into a failed check, before awaitTask would
        // wait on it.
        QTRY_VERIFY(asking.isReady());
        QCOMPARE(test::awaitTask(std::move(asking)), expected);
        QCOMPARE(screen_->navigator().overlayCount(), 0);
    }

    // The file's modification date is written out in the form of the language in use. A file that
    // can't be read falls back to today's date in that same form, so those rows compute their
    // expectation.
    void proposesTheFilesDate_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QString>("expected");
        QTest::newRow("a file changed on 5 March 2024") << "en" << true << "March 05, 2024";
        QTest::newRow("the same in German") << "de" << true << "5. März 2024";
        QTest::newRow("the same in Spanish") << "es" << true << "5 de marzo de 2024";
        QTest::newRow("a file that cannot be read")
            << "en" << false
            << QLocale(QLocale::English).toString(QDate::currentDate(), "MMMM dd, yyyy");
        QTest::newRow("a file that cannot be read, in German")
            << "de" << false
            << QLocale(QLocale::German).toString(QDate::currentDate(), "d. MMMM yyyy");
    }

    void proposesTheFilesDate()
    {
        QFETCH(QString, language);
        QFETCH(bool, exists);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("photo.jpg"));
        // In the other rows the path names nothing, since the temporary folder is new and empty.
        if (exists) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.write("picture") > 0);
            // The bytes must reach the file before its time is set, or writing them on closing
            // would move the modification time to now.
            QVERIFY(file.flush());
            QVERIFY(file.setFileTime(
                QDateTime(QDate(2024, 3, 5), QTime(14, 30)), QFileDevice::FileModificationTime));
        }
        // Set before the texts are fetched below, as they have to be those of the new language.
        screen_->setLanguage(language);
        QCOMPARE(proposedPhotoTitle(ProjectsTexts::of(), path), expected);
    }
};

MOSALO_TEST(AskImageTitleTest)

MOSALO_SCREENSHOT_SCENE(ImageTitleDialog, [](test::ScreenshotScene &scene) {
    QWidget *window = scene.screen().window();
    window->resize(900, 600);
    [[maybe_unused]] auto asking = askImageTitle(window, QStringLiteral("March 05, 2024"));
    QTest::qWait(50);
    scene.save(window, QStringLiteral("image_title_dialog"));
    // Closing the route ends the pending dialog, and the wait after it lets the task finish before
    // it goes out of scope.
    scene.screen().navigator().popUntilFirst();
    QTest::qWait(50);
})

#include "ask_image_title_test.moc"
