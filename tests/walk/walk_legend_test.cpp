// A kit's colours read from a photo of its printed legend, by the stand-in's own reader.
#include "walk_fixture.h"

#include "desktop/legend_scan/desktop_legend_check.h"
#include "desktop/legend_scan/desktop_legend_scan_dialog.h"
#include "pages/legend_scan/legend_review.h"
#include "pages/legend_scan/legend_scan_cubit.h"
#include "pages/legend_scan/legend_scan_state.h"
#include "pages/legend_scan/views/legend_crop_editor.h"
#include "services/kit_symbols.h"
#include "support/legend_picture.h"

#include <QAbstractButton>
#include <QColor>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSet>
#include <QSize>

namespace {

// Where the printed legend lies in the photo, in its pixels.
const QRect kLegendInPhoto(QPoint(300, 225), QSize(2400, 1800));

// The kit's printed legend: twelve DMC colours.
QList<test::LegendPictureRow> printedLegend()
{
    return test::twelveDmcLegendRows();
}

// A phone photo of that legend lying on a wooden desk: the table drawn and photographed as the
// tests' legend is, with the desk around it, written as a JPEG file.
bool writeDeskPhoto(const QString &path)
{
    QImage desk(3000, 2250, QImage::Format_RGB32);
    desk.fill(QColor(0x8b6b4a));
    QPainter painter(&desk);
    painter.setPen(QPen(QColor(0x7a5c3e), 6));
    for (int y = 0; y < desk.height(); y += 41)
        painter.drawLine(0, y, desk.width(), y + 60);
    const QImage legend = QImage::fromData(
        test::photographLegend(test::drawLegendTable(printedLegend(), kLegendInPhoto.size())),
        "JPEG");
    painter.drawImage(kLegendInPhoto.topLeft(), legend);
    painter.end();
    return !legend.isNull() && desk.save(path, "JPEG", 90);
}

QStringList printedCodes()
{
    QStringList codes;
    for (const test::LegendPictureRow &row : printedLegend())
        codes << row.code;
    return codes;
}

// Presses at `from`, moves there in a few steps and lets go at `to`, as a hand drags.
void drag(QWidget *widget, QPoint from, QPoint to)
{
    QTest::mousePress(widget, Qt::LeftButton, {}, from);
    for (int step = 1; step <= 4; ++step)
        QTest::mouseMove(widget, from + (to - from) * step / 4);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, to);
}

} // namespace

class WalkLegendTest : public WalkFixture {
    Q_OBJECT
private Q_SLOTS:
    // A person opens the Colors tab of a kit that has one colour yet, chooses "Add colors" and
    // scans the legend: picks the photo in the file dialog, crops it to the printed table, lets
    // the stand-in read it, settles what it was unsure of and adds the colours. They appear in
    // the pane with their symbols kept; Undo takes them off again.
    void aKitsLegendIsReadIntoItsColours()
    {
        Installation installation;
        auto root = installation.launch();
        signUp(*root, QStringLiteral("legend@example.org"));
        QTRY_VERIFY_WITH_TIMEOUT(root->accountWindow(), kScreenLimitMs);
        auto *page = root->window()->findChild<DesktopProjectsPage *>();
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(visibleNamed(*root, "emptyLibrary"), kScreenLimitMs);
        AccountScope &scope = root->accountWindow()->scope();

        // A Round kit that needs 310 so far.
        Project garden = Project::createEmptyProject(ProjectStatusTypes::started);
        {
            auto &fields = garden.edit();
            fields.projectName = QStringLiteral("Night Garden");
            fields.drillType = DrillType::Round;
            fields.bagsRequired.append({ DrillType::Round, QStringLiteral("310"), 2.0 });
        }
        const auto inserted = test::awaitTask(scope.projects().insertProject(garden));
        QVERIFY(std::holds_alternative<Project>(inserted));
        const QString id = *std::get<Project>(inserted)->documentID;
        const auto kitColours = [&scope, &id] {
            QStringList colours;
            for (const BagsRequiredRecord &bags :
                scope.projects().projectByDocumentId(id).value()->bagsRequired)
                colours.append(bags.colorId);
            colours.sort();
            return colours;
        };
        QTRY_COMPARE_WITH_TIMEOUT(page->shownKitCount(), 1, kScreenLimitMs);

        // Its colours tab in the inspector.
        auto *sections = page->findChild<DesktopProjectSectionsView *>();
        QVERIFY(sections);
        QRect kitTile;
        QTRY_VERIFY((kitTile = sections->tileRect(id)).isValid());
        QTest::mouseClick(sections->viewport(),
            Qt::LeftButton,
            {},
            kitTile.topLeft() + QPoint(kitTile.width() / 3, kitTile.height() / 3));
        DesktopProjectInspector *inspector = nullptr;
        QTRY_VERIFY((inspector = page->findChild<DesktopProjectInspector *>()));
        clickWidget(*root, "inspectorTab_colors");
        DesktopColorsPane *pane = nullptr;
        QTRY_VERIFY((pane = inspector->findChild<DesktopColorsPane *>()));
        const auto paneColours = [&pane] {
            QStringList colours;
            for (DesktopColorTilesGrid *grid : pane->findChildren<DesktopColorTilesGrid *>()) {
                if (!grid->isVisible())
                    continue;
                for (const auto &tile : grid->colors())
                    colours.append(tile.item.colorId);
            }
            colours.sort();
            return colours;
        };
        QTRY_COMPARE(paneColours(), QStringList { QStringLiteral("310") });

        // "Add colors" offers the scan first.
        clickWidget(*root, "desktopColorsAdd");
        QTRY_VERIFY(visibleNamed(*root, "desktopAddColorsMenu"));
        picture(*root, QStringLiteral("81_legend_add_menu"));
        clickWidget(*root, "desktopAddColorsScan");
        DesktopLegendScanDialog *dialog = nullptr;
        QTRY_VERIFY((dialog
            = qobject_cast<DesktopLegendScanDialog *>(visibleNamed(*root, "desktopLegendScan"))));
        QCOMPARE(dialog->currentStep(), 1);
        picture(*root, QStringLiteral("82_legend_photo"));

        // The photo chosen in the system's file dialog.
        QTemporaryDir photos;
        QVERIFY(writeDeskPhoto(photos.filePath(QStringLiteral("legend.jpg"))));
        QTimer::singleShot(0, [&photos] {
            auto *files = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            QVERIFY(files);
            files->setDirectory(photos.path());
            files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))
                ->setText(QStringLiteral("legend.jpg"));
            QMetaObject::invokeMethod(files, "accept", Qt::QueuedConnection);
        });
        clickWidget(*root, "legendScanChooseFile");
        QTRY_COMPARE(dialog->currentStep(), 2);
        QCOMPARE(dialog->scan().source(), LegendScanSource::file);

        // The frame's corners dragged onto the printed table's.
        LegendCropEditor *editor = nullptr;
        QTRY_VERIFY(
            (editor = dialog->findChild<LegendCropEditor *>()) && !editor->frame().isEmpty());
        const auto cornerDrag = [editor](QPointF corner, QPointF target) {
            drag(editor,
                editor->frame().toView(corner).toPoint(),
                editor->frame().toView(target).toPoint());
        };
        const QRectF whole = editor->frame().crop();
        cornerDrag(whole.topLeft(), kLegendInPhoto.topLeft());
        cornerDrag(whole.bottomRight(), QRectF(kLegendInPhoto).bottomRight());
        // Within a view pixel of the table's corners.
        const QRectF framed = editor->frame().crop();
        const double slack = 1.5 / editor->frame().scale();
        QVERIFY2(std::abs(framed.left() - kLegendInPhoto.left()) < slack
                && std::abs(framed.top() - kLegendInPhoto.top()) < slack
                && std::abs(framed.right() - QRectF(kLegendInPhoto).right()) < slack
                && std::abs(framed.bottom() - QRectF(kLegendInPhoto).bottom()) < slack,
            qPrintable(QStringLiteral("framed %1,%2 %3x%4")
                           .arg(framed.left())
                           .arg(framed.top())
                           .arg(framed.width())
                           .arg(framed.height())));
        picture(*root, QStringLiteral("83_legend_crop"));
        locator().get<AppTheme>().setMode(ThemeMode::dark);
        picture(*root, QStringLiteral("84_legend_crop_dark"));
        locator().get<AppTheme>().setMode(ThemeMode::light);

        // Read by the stand-in.
        clickWidget(*root, "legendScanReadColors");
        QTRY_VERIFY_WITH_TIMEOUT(
            std::holds_alternative<LegendScanChecking>(dialog->scan().state()), kScreenLimitMs);
        const auto review
            = [dialog] { return std::get<LegendScanChecking>(dialog->scan().state()).review; };
        QCOMPARE(dialog->currentStep(), 3);
        picture(*root, QStringLiteral("85_legend_check"));
        locator().get<AppTheme>().setMode(ThemeMode::dark);
        picture(*root, QStringLiteral("86_legend_check_dark"));
        locator().get<AppTheme>().setMode(ThemeMode::light);

        // Each row it was unsure of settled with the candidate printed on the canvas.
        const QStringList printed = printedCodes();
        for (int settled = 0; review().openCount() > 0; ++settled) {
            QVERIFY2(settled < printed.size(), "a row stayed open");
            const int open = review().openCount();
            QAbstractButton *candidate = nullptr;
            for (auto *chip :
                dialog->findChildren<QAbstractButton *>(QStringLiteral("legendCheckCandidate"))) {
                if (chip->isVisible() && printed.contains(chip->accessibleName())) {
                    candidate = chip;
                    break;
                }
            }
            QVERIFY2(candidate, "an open row has no printed code among its candidates");
            QTest::mouseClick(candidate, Qt::LeftButton);
            QTRY_COMPARE(review().openCount(), open - 1);
        }
        const auto codeOf = [](const LegendReviewRow &row) {
            const ColorCodeItem swatch = row.swatch();
            return swatch.colorCode.value_or(swatch.colorId);
        };
        // What it read surely but is not printed there is unticked.
        for (const LegendReviewRow &row : review().ready()) {
            if (!row.ticked || printed.contains(codeOf(row)))
                continue;
            QAbstractButton *tick = nullptr;
            for (auto *ready :
                dialog->findChildren<QAbstractButton *>(QStringLiteral("legendCheckReady"))) {
                if (ready->isVisible()
                    && ready->accessibleName().section(QLatin1Char(' '), 0, 0) == codeOf(row))
                    tick = ready;
            }
            QVERIFY2(tick, qPrintable(codeOf(row)));
            QTest::mouseClick(tick, Qt::LeftButton);
            QTRY_VERIFY(!review().rowAt(row.index)->ticked);
        }
        const LegendReview checked = review();
        // 310 is in the kit already.
        QCOMPARE(checked.inKitCount(), 1);
        QStringList toAdd;
        for (const LegendReviewRow &row : checked.toAdd())
            toAdd << codeOf(row);
        QVERIFY2(toAdd.size() >= 10, qPrintable(toAdd.join(QLatin1Char(' '))));
        for (const QString &code : toAdd)
            QVERIFY2(printed.contains(code), qPrintable(code));
        picture(*root, QStringLiteral("87_legend_check_settled"));

        // Added: the dialog closes, the pane shows the colours and offers to undo.
        clickWidget(*root, "legendScanAdd");
        QTRY_VERIFY_WITH_TIMEOUT(!visibleNamed(*root, "desktopLegendScan"), kScreenLimitMs);
        const auto idOf = [](const LegendReviewRow &row) { return row.swatch().colorId; };
        QStringList expected { QStringLiteral("310") };
        for (const LegendReviewRow &row : checked.toAdd())
            expected << idOf(row);
        expected.sort();
        QTRY_COMPARE_WITH_TIMEOUT(kitColours(), expected, kScreenLimitMs);
        QTRY_COMPARE(paneColours(), expected);
        SnackBarHost *messages = SnackBarHost::of(pane);
        QVERIFY(messages);
        QTRY_COMPARE(messages->currentText(),
            QStringLiteral("Added %1 colors from the legend").arg(toAdd.size()));
        picture(*root, QStringLiteral("88_legend_colors_added"));
        locator().get<AppTheme>().setMode(ThemeMode::dark);
        picture(*root, QStringLiteral("89_legend_colors_added_dark"));
        locator().get<AppTheme>().setMode(ThemeMode::light);

        // The symbols read beside the codes are the kit's now, as the check table had them, and
        // the letters among them are the printed ones.
        const KitSymbols symbols = test::awaitTask(locator().get<KitSymbolsStore>().read(id));
        int printedLetters = 0;
        for (const auto &[row, symbol] : checked.symbols()) {
            const KitSymbol *saved = symbols.find(idOf(row));
            QVERIFY2(saved, qPrintable(codeOf(row)));
            QCOMPARE(*saved, symbol);
            for (const test::LegendPictureRow &printedRow : printedLegend()) {
                if (printedRow.code == codeOf(row) && symbol.character == printedRow.symbol)
                    ++printedLetters;
            }
        }
        QVERIFY2(printedLetters >= 6,
            qPrintable(QStringLiteral("%1 printed symbols kept").arg(printedLetters)));

        // Undo takes the added colours off the kit again.
        QAbstractButton *undo = nullptr;
        for (auto *button : messages->findChildren<QPushButton *>()) {
            if (button->isVisible() && button->text() == u"Undo")
                undo = button;
        }
        QVERIFY(undo);
        QTest::mouseClick(undo, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(
            kitColours(), QStringList { QStringLiteral("310") }, kScreenLimitMs);
        QTRY_COMPARE(paneColours(), QStringList { QStringLiteral("310") });
        picture(*root, QStringLiteral("90_legend_undone"));

        test::awaitTask(root->shutDown());
    }
};

MOSALO_TEST(WalkLegendTest)
#include "walk_legend_test.moc"
