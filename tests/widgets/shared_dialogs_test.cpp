/*
 * Drives the shared dialogs, the hint bubble, the image pickers and the undo action, and judges
 * them by route names, overlay counts, child widgets and returned values. Each test gets a new 800
 * by 600 screen, and the message dialogs open as routes of that screen's navigator. Child widgets
 * are looked up by object name, so renaming one in the widgets breaks the lookup here.
 */
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "styles/app_theme.h"
#include "support/log_capture.h"
#include "support/screen_fixture.h"
#include "support/test_registry.h"
#include "utils/locator.h"
#include "widgets/hint_bubble.h"
#include "widgets/image_picking.h"
#include "widgets/message_dialog.h"
#include "widgets/navigator.h"
#include "widgets/snack_bar.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <stdexcept>

using namespace mosalo;

class SharedDialogsTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<test::ScreenFixture> screen_;
    // Both pointers are borrowed from screen_: init sets them anew, and after cleanup they must
    // not be used until the next init.
    QWidget *window_ = nullptr;
    Navigator *navigator_ = nullptr;

private Q_SLOTS:
    void init()
    {
        test::ScreenOptions options;
        options.windowSize = QSize(800, 600);
        screen_ = std::make_unique<test::ScreenFixture>(options);
        window_ = screen_->window();
        navigator_ = &screen_->navigator();
    }
    void cleanup() { screen_.reset(); }

    void messageDialogShowsAndClosesWithOk()
    {
        showMessageDialog(window_,
            QStringLiteral("Export failed"),
            QStringLiteral("The file could not be written."));
        QCOMPARE(navigator_->routeNames(), (QStringList { "Home", "Message Dialog" }));
        QCOMPARE(window_->findChild<QLabel *>(QStringLiteral("messageDialogTitle"))->text(),
            QStringLiteral("Export failed"));
        auto *ok = window_->findChild<QPushButton *>(QStringLiteral("messageDialogOk"));
        QCOMPARE(ok->text(), QStringLiteral("OK"));
        QTest::mouseClick(ok, Qt::LeftButton);
        // Read straight after the click without waiting, so the dialog has to leave the navigator
        // within the click itself. The Home route is not expected to count as an overlay.
        QCOMPARE(navigator_->overlayCount(), 0);
    }

    void messageDialogWithoutTitleClosesOnAClickOutside()
    {
        // 5000 characters are far more than the window can show, so the height limit decides the
        // dialog's size: 600 - 64 = 536 pixels at most.
        showMessageDialog(window_, std::nullopt, QString(5000, QLatin1Char('x')));
        QVERIFY(!window_->findChild<QLabel *>(QStringLiteral("messageDialogTitle")));
        QVERIFY(navigator_->topRoute()->content()->height() <= 600 - 64);
        // The click goes to the route itself and not to its content, 3 pixels from the corner and
        // so outside the dialog.
        QTest::mouseClick(navigator_->topRoute(), Qt::LeftButton, {}, QPoint(3, 3));
        QCOMPARE(navigator_->overlayCount(), 0);
    }

    void hintBubbleDismissesAndPointsFromItsRightEdge()
    {
        int dismissed = 0;
        HintBubble bubble(QStringLiteral("Check your kit"),
            QStringLiteral("Tap a kit to check it."),
            QStringLiteral("Got it"),
            19,
            [&dismissed] { ++dismissed; });
        bubble.show();
        QCOMPARE(bubble.bubbleRect().width(), 264);
        QVERIFY(bubble.rect().contains(bubble.bubbleRect()));
        const QPointF pointer = bubble.pointerCentre();
        // QRect::right() is the last pixel inside, so 1 is added to get the edge. For a bubble
        // starting at x = 0 that is 263 + 1 - 19 - 7 = 238, where 19 is the inset passed above and
        // 7 is half the side of the 14 pixel square.
        QCOMPARE(pointer.x(), bubble.bubbleRect().right() + 1.0 - 19 - 7);
        // Half the diagonal of the square is 14 * 0.7072, about 9.9 pixels, which is how far its
        // upper corner reaches above the centre.
        QVERIFY(pointer.y() - 14 * 0.7072 >= 0); // the turned square stays inside the view
        auto *gotIt = bubble.findChild<QPushButton *>(QStringLiteral("hintGotIt"));
        QVERIFY(gotIt->height() >= 44);
        QTest::mouseClick(gotIt, Qt::LeftButton);
        QCOMPARE(dismissed, 1);
        const QImage image = bubble.grab().toImage();
        QCOMPARE(image.pixelColor(pointer.toPoint()).rgba(), 0xFF303133u);
    }

    void pickingAnImageReportsCancelAndFailure()
    {
        // The picker is passed in as a function, so no file dialog opens. An empty optional means
        // the user cancelled, which gives neither a path nor an error.
        QCOMPARE(selectImageFileFromGalleryWithResult([] { return std::optional<QString>(); }),
            (ImagePickResult {}));
        QCOMPARE(
            selectImageFileFromGalleryWithResult([] { return std::optional<QString>("/p/a.png"); }),
            (ImagePickResult { QStringLiteral("/p/a.png"), std::nullopt }));
        // The capture has to exist before the failing pick. The exception must not escape: it
        // becomes the error text of the result and exactly one line in the log.
        test::LogCapture log;
        const ImagePickResult failed = selectImageFileFromGalleryWithResult(
            []() -> std::optional<QString> { throw std::runtime_error("no access"); });
        QCOMPARE(failed, (ImagePickResult { std::nullopt, QStringLiteral("no access") }));
        QCOMPARE(log.count(test::LogCapture::Level::error,
                     QStringLiteral("Error picking image from gallery: no access")),
            1);
        QCOMPARE(takeImageFromCamera(), std::nullopt);
        QVERIFY(!isIpad());
    }

    void undoActionSpeaksTheCataloguesLanguage()
    {
        screen_->setLanguage(QStringLiteral("de"));
        bool undone = false;
        // The label is fixed when the action is made, so the language is set first, and a second
        // action is built further down for English.
        const SnackBarAction action
            = undoAction(AppLocalizations::of(this), [&undone] { undone = true; });
        QVERIFY(!action.label.isEmpty());
        QVERIFY(action.label != QStringLiteral("Undo"));
        action.onPressed();
        QVERIFY(undone);
        screen_->setLanguage(QStringLiteral("en"));
        // The callback may be empty here because this action is never pressed.
        QCOMPARE(undoAction(AppLocalizations::of(this), {}).label, QStringLiteral("Undo"));
    }
};

MOSALO_TEST(SharedDialogsTest)
#include "shared_dialogs_test.moc"
