// Where the picture dialog opens: the Pictures folder at first, then the folder of the picture
// picked last, never the program's working folder.
#include "support/screen_fixture.h"
#include "support/test_registry.h"
#include "widgets/image_picking.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using namespace mosalo;

namespace {

// Waits for the modal file dialog to open, hands it to `answer`, and keeps polling until then.
void whenTheDialogOpens(std::function<void(QFileDialog *)> answer)
{
    QTimer::singleShot(10, qApp, [answer = std::move(answer)]() mutable {
        if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget()))
            answer(dialog);
        else
            whenTheDialogOpens(std::move(answer));
    });
}

} // namespace

class ImagePickingTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<test::ScreenFixture> screen_;
    std::unique_ptr<QTemporaryDir> home_;
    QByteArray savedHome_;

    [[nodiscard]] QString homePath(const QString &name) const { return home_->filePath(name); }

    // A picture file in the folder `folder` of the home folder, made with the folder.
    QString pictureIn(const QString &folder)
    {
        QDir().mkpath(homePath(folder));
        const QString file = QDir(homePath(folder)).filePath(QStringLiteral("cover.png"));
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::darkMagenta);
        image.save(file);
        return file;
    }

private Q_SLOTS:
    void init()
    {
        screen_ = std::make_unique<test::ScreenFixture>();
        home_ = std::make_unique<QTemporaryDir>();
        savedHome_ = qgetenv("HOME");
        // The system's Pictures folder is the home folder's "Pictures" here.
        qputenv("HOME", home_->path().toUtf8());
    }
    void cleanup()
    {
        qputenv("HOME", savedHome_);
        home_.reset();
        screen_.reset();
    }

    void startsInThePicturesFolderThenInTheLastFolderUsed()
    {
        PictureFolders folders;
        // Without a Pictures folder, the home folder.
        QCOMPARE(folders.startFolder(), QDir::homePath());
        QDir().mkpath(homePath(QStringLiteral("Pictures")));
        QCOMPARE(folders.startFolder(), homePath(QStringLiteral("Pictures")));
        folders.remember(pictureIn(QStringLiteral("Trips/Italy")));
        QCOMPARE(folders.startFolder(), homePath(QStringLiteral("Trips/Italy")));
        // A remembered folder that went gives the Pictures folder again.
        QVERIFY(QDir(homePath(QStringLiteral("Trips"))).removeRecursively());
        QCOMPARE(folders.startFolder(), homePath(QStringLiteral("Pictures")));
    }

    void theDialogOpensWhereTheFoldersSayAndRemembersThePick()
    {
        QDir().mkpath(homePath(QStringLiteral("Pictures")));
        const QString picked = pictureIn(QStringLiteral("Kits"));
        PictureFolders folders;
        const ImageFileChooser choose = systemImageFileChooser(screen_->window(), &folders);

        QString openedIn;
        whenTheDialogOpens([&openedIn, picked](QFileDialog *dialog) {
            openedIn = dialog->directory().absolutePath();
            dialog->selectFile(picked);
            // QFileDialog keeps accept() to itself; the dialog's own answer is QDialog's.
            static_cast<QDialog *>(dialog)->accept();
        });
        QCOMPARE(choose(), std::optional(picked));
        QCOMPARE(openedIn, homePath(QStringLiteral("Pictures")));
        QVERIFY(openedIn != QDir::currentPath());

        whenTheDialogOpens([&openedIn](QFileDialog *dialog) {
            openedIn = dialog->directory().absolutePath();
            static_cast<QDialog *>(dialog)->reject();
        });
        QCOMPARE(choose(), std::nullopt);
        QCOMPARE(openedIn, homePath(QStringLiteral("Kits")));
    }
};

MOSALO_TEST(ImagePickingTest)
#include "image_picking_test.moc"
