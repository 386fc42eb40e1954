// The narrow kit list beside the inspector: its groups and rows, taps, its search box and add
// button, the rows' detail line and covers.
#include "desktop/library/desktop_projects_list_pane.h"
#include "desktop/projects/library_test_account.h"
#include "desktop/widgets/desktop_search_field.h"
#include "l10n/app_localizations.h"
#include "styles/app_theme.h"
#include "support/pixels.h"
#include "support/screen_fixture.h"
#include "support/test_registry.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QListView>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <stdexcept>

using namespace mosalo;

namespace {

using S = ProjectStatusTypes;

// loadCover tells the two addresses apart by the text "bad", so this one must not contain it
// anywhere.
const QString kGoodCover = QStringLiteral("https://photos.example.org/good.jpg");
const QString kBadCover = QStringLiteral("https://photos.example.org/bad.jpg");

// Covers painted on the spot, except the bad address, which cannot be fetched.
QCoro::Task<QString> loadCover(QString folder, QString url)
{
    // The co_return below makes this function a coroutine, so the exception is stored in the task
    // and surfaces where the task is awaited, as a failed download would.
    if (url.contains(QStringLiteral("bad")))
        throw std::runtime_error("not found");
    co_return co_await test::paintedCover(std::move(folder), std::move(url));
}

// Flattens the list's model into one string per row: a heading becomes "# " plus its text, a kit
// becomes its id. The mark keeps a heading from passing for a kit, so one comparison checks
// grouping and order together.
QStringList rowsOf(const DesktopProjectsListPane &pane)
{
    const QAbstractItemModel *model = pane.list()->model();
    QStringList rows;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        rows << (index.data(DesktopProjectsListPane::kIsHeadingRole).toBool()
                ? QStringLiteral("# ") + index.data(Qt::DisplayRole).toString()
                : index.data(DesktopProjectsListPane::kKitIdRole).toString());
    }
    return rows;
}

} // namespace

// The tests drive a shown pane through its public calls and through mouse and key events, then
// read the result back from the list's model, from signal spies or from grabbed pixels. A fresh
// window, thumbnail store and pane are made before every test function and data row, so no groups,
// selection or search text carry over. The temporary folder alone is shared by the whole run.
class DesktopProjectsListPaneTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        screen_ = std::make_unique<test::ScreenFixture>();
        // The lambda keeps its own copy of the folder path and hands it to loadCover for each
        // address, so the painted files land in the temporary folder.
        covers_ = std::make_unique<PhotoThumbnails>(
            [folder = folder_.path()](QString url) { return loadCover(folder, std::move(url)); });
        pane_ = new DesktopProjectsListPane(LocalizedText(&AppLocalizations::projects),
            LocalizedText(&AppLocalizations::newProject),
            nullptr,
            *covers_,
            nullptr,
            screen_->window());
        // The list needs a real size before the tests ask for row rectangles, click on rows or
        // grab pixels.
        pane_->setGeometry(0, 0, DesktopProjectsListPane::kWidth, 600);
        pane_->show();
    }
    void cleanup()
    {
        // The pane uses the thumbnails owned here and is a child of the fixture's window. Deleting
        // it first keeps it from outliving the covers. The QPointer then turns null, and the
        // window has no child left to delete.
        delete pane_.data();
        covers_.reset();
        screen_.reset();
    }

    void showsEachGroupUnderItsHeading()
    {
        // The second group has no title and so adds no heading row: k3 follows k2 directly, and
        // three kits with one titled group give four rows.
        pane_->setGroups({ { QStringLiteral("Started · 2"),
                               { test::libraryKit("k1", "Ocean", S::started),
                                   test::libraryKit("k2", "Forest", S::started) } },
            { std::nullopt, { test::libraryKit("k3", "Rose", S::completedKept) } } });
        QCOMPARE(rowsOf(*pane_), (QStringList { "# Started · 2", "k1", "k2", "k3" }));

        // A new list changes the rows in place: the moved kit keeps its row object.
        QSignalSpy reset(pane_->list()->model(), &QAbstractItemModel::modelReset);
        // k1 moves from the first group to one that did not exist before, k2 changes its row from
        // 2 to 1, and the untitled group goes. That covers removing, inserting and moving in one
        // update.
        pane_->setGroups(
            { { QStringLiteral("Started · 1"), { test::libraryKit("k2", "Forest", S::started) } },
                { QStringLiteral("Completed - Kept · 2"),
                    { test::libraryKit("k1", "Ocean", S::completedKept),
                        test::libraryKit("k3", "Rose", S::completedKept) } } });
        QCOMPARE(rowsOf(*pane_),
            (QStringList { "# Started · 1", "k2", "# Completed - Kept · 2", "k1", "k3" }));
        // A reset would throw away the view's current row and its persistent indexes, so the
        // update has to arrive as separate row changes.
        QCOMPARE(reset.count(), 0);
    }

    void aTapOnAKitAsksToSelectIt()
    {
        pane_->setGroups({ { QStringLiteral("Started · 2"),
            { test::libraryKit("k1", "Ocean", S::started),
                test::libraryKit("k2", "Forest", S::started) } } });
        QSignalSpy select(pane_, &DesktopProjectsListPane::selectRequested);
        // Item views take mouse events on their viewport, and row rectangles are in its
        // coordinates, so clicks go there and not to the list itself.
        QWidget *viewport = pane_->list()->viewport();
        QTest::mouseClick(viewport, Qt::LeftButton, {}, pane_->rowRect("k2").center());
        QCOMPARE(select.count(), 1);
        // takeFirst also empties the spy, so the zero expected after the click on the heading
        // counts that click alone.
        QCOMPARE(select.takeFirst().at(0).toString(), QStringLiteral("k2"));
        // The heading is no kit.
        const QRect heading = pane_->list()->visualRect(pane_->list()->model()->index(0, 0));
        QTest::mouseClick(viewport, Qt::LeftButton, {}, heading.center());
        QCOMPARE(select.count(), 0);
        // The selection is the caller's: a tap alone changes nothing shown.
        QCOMPARE(pane_->selectedId(), std::nullopt);
    }

    void theSelectedRowIsTinted()
    {
        pane_->setGroups({ { std::nullopt,
            { test::libraryKit("k1", "Ocean", S::started),
                test::libraryKit("k2", "Forest", S::started) } } });
        pane_->setSelectedId(QStringLiteral("k2"));
        const ThemeData &theme = AppTheme::of(pane_).rolesFor(pane_);
        QColor tint = theme.scheme.primary;
        tint.setAlphaF(0.12);
        // The expected colour is worked out by letting QPainter lay the 12 % tint over the list's
        // background in a single pixel. That gives the same kind of blending and rounding as the
        // real row, with no blend formula repeated here.
        QImage expected(1, 1, QImage::Format_ARGB32);
        expected.fill(theme.scheme.surfaceContainerLow);
        {
            // The inner block ends the painter before the pixel is read.
            QPainter painter(&expected);
            painter.fillRect(expected.rect(), tint);
        }
        QWidget *viewport = pane_->list()->viewport();
        // Once the fade has run, the selected row carries the tint and the other does not.
        QTRY_VERIFY_WITH_TIMEOUT(
            test::channelDistance(pane_->grab().toImage().pixelColor(viewport->mapTo(pane_.data(),
                                      pane_->rowRect("k2").topLeft() + QPoint(12, 4))),
                expected.pixelColor(0, 0))
                <= 2,
            2000);
        // The same offset from the row's corner is used as for the selected row, so the two
        // samples differ by the selection and not by the place they are taken from.
        const QColor unselected = pane_->grab().toImage().pixelColor(
            viewport->mapTo(pane_.data(), pane_->rowRect("k1").topLeft() + QPoint(12, 4)));
        QVERIFY(test::channelDistance(unselected, theme.scheme.surfaceContainerLow) <= 2);
    }

    void detailLine_data()
    {
        QTest::addColumn<std::optional<double>>("colors");
        QTest::addColumn<bool>("sized");
        QTest::addColumn<QString>("detail");
        // The detail joins size and colour count with a dot and leaves out a part that has nothing
        // to say. The count is rounded first: 2.6 reads "3 colors", while 0.4 rounds to 0 and
        // drops out, leaving just the size.
        QTest::newRow("size and colours")
            << std::optional(36.0) << true << "40 × 50 cm · 36 colors";
        QTest::newRow("colours rounded") << std::optional(2.6) << false << "3 colors";
        QTest::newRow("one colour") << std::optional(1.0) << false << "1 color";
        QTest::newRow("colours rounding to none") << std::optional(0.4) << true << "40 × 50 cm";
        QTest::newRow("neither") << std::optional<double>() << false << "";
    }
    void detailLine()
    {
        QFETCH(std::optional<double>, colors);
        QFETCH(bool, sized);
        QFETCH(QString, detail);
        Project kit = test::libraryKit("k1", "Ocean", S::started, colors);
        // A width without a height is no usable size, so the line must drop the size altogether
        // and not print half of it.
        if (!sized)
            kit.edit().dimensions = PictureDimensions { 40.0, std::nullopt, SizeMeasureUnit::cm };
        const auto english = lookupAppLocalizations(QStringLiteral("en"));
        // The text is checked twice: from the function that builds it, and below through the
        // model's detail role, which shows that the pane passes it on unchanged.
        QCOMPARE(DesktopProjectListRow::defaultDetail(*english, kit), detail);
        pane_->setGroups({ { std::nullopt, { kit } } });
        QCOMPARE(pane_->list()->model()->index(0, 0).data(DesktopProjectsListPane::kDetailRole),
            QVariant(detail));
    }

    void theSearchBoxReportsTypingAndHasNoClearButton()
    {
        DesktopSearchField *search = pane_->searchField();
        QSignalSpy changed(pane_, &DesktopProjectsListPane::searchChanged);
        // Text set by the caller must not be reported back as typing, or a caller that answers
        // searchChanged by setting the text could loop.
        pane_->setSearchText(QStringLiteral("from the library"));
        QCOMPARE(search->text(), QStringLiteral("from the library"));
        QCOMPARE(changed.count(), 0);
        // Emptying the line edit from code is no typing either: the count of two further down
        // leaves room for the two keystrokes alone.
        search->input()->clear();
        search->input()->setFocus();
        QTest::keyClicks(search->input(), QStringLiteral("ab"));
        // One signal per key: first "a", then "ab". The last one carries the whole text, not the
        // added letter.
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed.last().at(0).toString(), QStringLiteral("ab"));
        QVERIFY(!search->isClearButtonShown());
        // Return ends the search's editing and takes the focus away.
        QTest::keyClick(search->input(), Qt::Key_Return);
        QVERIFY(!search->input()->hasFocus());
    }

    void theAddButtonAsksForANewKit()
    {
        auto *add = pane_->findChild<QAbstractButton *>(QStringLiteral("listPaneAdd"));
        QCOMPARE(add->toolTip(), QStringLiteral("New project"));
        QSignalSpy added(pane_, &DesktopProjectsListPane::addRequested);
        QTest::mouseClick(add, Qt::LeftButton);
        QCOMPARE(added.count(), 1);
        // isHidden asks for the button's own hidden flag, so the check does not depend on whether
        // its parents are visible.
        pane_->setAddShown(false);
        QVERIFY(add->isHidden());
    }

    void coversShowWhenLoadedAndAnErrorMarkWhenNot()
    {
        pane_->setGroups({ { std::nullopt,
            { test::libraryKit("good", "Ocean", S::started, 3, kGoodCover),
                test::libraryKit("bad", "Forest", S::started, 3, kBadCover),
                test::libraryKit("none", "Rose", S::started, 3) } } });
        pane_->grab(); // asks for the covers in sight
        // Any status but loading ends the wait, so a failed download counts as settled. Waiting
        // for success would time out on the bad address.
        const auto loaded = [this](const QString &url) {
            return covers_
                       ->thumbnail(url,
                           DesktopProjectListRow::kPictureSize,
                           pane_->list()->devicePixelRatioF())
                       .status
                != PhotoThumbnails::Status::loading;
        };
        QTRY_VERIFY(loaded(kGoodCover) && loaded(kBadCover));
        const ThemeData &theme = AppTheme::of(pane_).rolesFor(pane_);
        const QImage shown = pane_->grab().toImage();
        // Maps a row to the area of its picture in the grabbed image: the row's corner is moved
        // from viewport to pane coordinates, then 16 px right and 8 px down, and 6 px are cut from
        // each side.
        const auto picture = [&](const char *id) {
            const QRect row = pane_->rowRect(QString::fromLatin1(id));
            const QPoint origin = pane_->list()->viewport()->mapTo(pane_.data(), row.topLeft());
            // Inside the rounded corners.
            return QRect(origin + QPoint(16, 8), DesktopProjectListRow::kPictureSize)
                .adjusted(6, 6, -6, -6);
        };
        // The painted cover's blend fills the picture; the failed one and the one without a
        // cover show the placeholder with a glyph in the outline colour.
        QVERIFY(
            test::nearestPixel(shown, picture("good"), theme.scheme.surfaceContainerHighest) > 8);
        // The glyph covers a small part of the area and its edges are blended, so one pixel near
        // the outline colour is enough, with a wider tolerance than for the flat placeholder.
        QVERIFY(test::nearestPixel(shown, picture("bad"), theme.scheme.outline) <= 24);
        QVERIFY(test::nearestPixel(shown, picture("none"), theme.scheme.outline) <= 24);
        QVERIFY(
            test::nearestPixel(shown, picture("bad"), theme.scheme.surfaceContainerHighest) <= 2);
    }

private:
    // Declared first and so destroyed last, after the thumbnails whose loader writes into it.
    QTemporaryDir folder_;
    std::unique_ptr<test::ScreenFixture> screen_;
    std::unique_ptr<PhotoThumbnails> covers_;
    // The window is the pane's parent and may delete it, so a guarded pointer is kept in place of
    // an owning one.
    QPointer<DesktopProjectsListPane> pane_;
};

MOSALO_TEST(DesktopProjectsListPaneTest)

#include "desktop_projects_list_pane_test.moc"
