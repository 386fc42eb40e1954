/*
 * Opens the desktop dialog and the phone sheet for custom colours over a test account, works them
 * by object name as a user would, and reads the outcome from the account's colour list.
 * EditorScene owns the screen and the account and finds widgets in the top route, while the list
 * of route names tells which editor or palette is open. Two tests run against both editors, with a
 * bool column choosing the object names. The editors treat text differently: the desktop dialog
 * trims it and refuses a blank code, while the phone sheet stores it as typed and refuses an empty
 * code.
 */
#include "desktop/colors/desktop_custom_color_dialog.h"
#include "pages/tab_colors/add_color_bottom_sheet.h"

#include "../../pages/projects/project_colors/project_colors_account.h"
#include "support/screen_fixture.h"
#include "support/screenshots.h"
#include "support/test_registry.h"
#include "widgets/color_palette_picker.h"
#include "widgets/navigator.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>

#include <memory>

using namespace mosalo;

// Lets a data column hold a colour that may be absent.
Q_DECLARE_METATYPE(std::optional<QColor>)

namespace {

// A screen over an account with its custom colours, and the editor under test opened on it.
struct EditorScene {
    // The screen is made before the account because members are built in the order of their
    // declaration, not of this list.
    EditorScene()
        : screen(std::make_unique<test::ScreenFixture>())
        , account(std::make_unique<test::ProjectColorsAccount>())
    {
        // A QVERIFY here would just leave the constructor and let the test go on with a closed
        // account, so the run is ended instead.
        if (!account->start({}))
            qFatal("The account did not open");
    }
    // Closes what is still open while the screen and the account both exist, since an open editor
    // works on the account's colours. As the scene is a local of the test, this also happens when
    // a failed check returns early.
    ~EditorScene()
    {
        screen->navigator().popUntilFirst();
        QCoreApplication::processEvents();
    }

    // Without an item the dialog makes a new colour; with one it edits that colour.
    void openDesktop(std::optional<ColorCodeItem> existing = std::nullopt)
    {
        // The result is not awaited. Tests learn that the editor has closed from the route names.
        [[maybe_unused]] auto showing = showDesktopCustomColorDialog(
            screen->window(), account->customColors(), std::move(existing));
        // Runs the events queued by the opening before a test looks for fields or focus.
        QCoreApplication::processEvents();
    }
    void openPhone(std::optional<ColorCodeItem> existing = std::nullopt)
    {
        [[maybe_unused]] auto showing = showAddColorBottomSheet(
            screen->window(), account->customColors(), std::move(existing));
        QCoreApplication::processEvents();
    }

    // Looks in the top route: closed editors may still wait for their deletion.
    template <class T = QWidget>
    [[nodiscard]] T *find(const QString &objectName) const
    {
        // With no route on top the search falls back to the whole window.
        Route *top = screen->navigator().topRoute();
        auto *found
            = (top ? static_cast<QWidget *>(top) : screen->window())->findChild<T *>(objectName);
        // Callers use the result without a null check, so a missing widget ends the run with its
        // name.
        if (!found)
            qFatal("No %s", qPrintable(objectName));
        return found;
    }
    void click(const QString &objectName) const
    {
        // Searching by the base class lets this press ordinary buttons and the colour swatch
        // alike.
        QTest::mouseClick(find<QAbstractButton>(objectName), Qt::LeftButton);
    }
    // Adds to what the field already holds. To replace text, select it first, as the name edit in
    // editKeepsColourUnlessPicked() does.
    void type(const QString &objectName, const QString &text) const
    {
        auto *field = find<QLineEdit>(objectName);
        field->setFocus();
        QTest::keyClicks(field, text);
    }
    // Names run from the bottom route to the top one, so last() is what the user sees in front.
    [[nodiscard]] QStringList routes() const { return screen->navigator().routeNames(); }
    [[nodiscard]] const QList<ColorCodeItem> &colors() const
    {
        return account->customColors().customColors();
    }
    // Picks the palette's first family's darkest shade in the open palette dialog.
    [[nodiscard]] QColor pickFromPalette() const
    {
        auto *palette = find<ColorPalettePicker>(QStringLiteral("colorPalettePicker"));
        // The same pair, family 0 and shade 9, picks the clicked cell and the returned colour, so
        // the two must be changed together.
        QTest::mouseClick(palette, Qt::LeftButton, {}, palette->cellRect(0, 9).center());
        return ColorPalettePicker::families().at(0).at(9);
    }

    // Declared first and so destroyed last: the account goes while the screen still exists.
    std::unique_ptr<test::ScreenFixture> screen;
    std::unique_ptr<test::ProjectColorsAccount> account;
};

// Comparing the full list, not just its top, also shows that no other route was left open.
const QStringList kHome { QStringLiteral("Home") };
const QStringList kDialog { QStringLiteral("Home"), QStringLiteral("Custom Color") };
const QStringList kSheet { QStringLiteral("Home"), QStringLiteral("Add Custom Color") };

// Puts an item on one line for comparison. A missing text becomes "-" while an empty one stays
// empty, so code A1 with an empty name and no colour reads "A1||none".
QString describe(const ColorCodeItem &item)
{
    return QStringLiteral("%1|%2|%3")
        .arg(item.colorCode.value_or(QStringLiteral("-")),
            item.colorName.value_or(QStringLiteral("-")),
            item.color ? item.color->name() : QStringLiteral("none"));
}

} // namespace

// The desktop dialog and the phone sheet that make and change custom colours, writing through
// the real custom colours repository.
class CustomColorEditorsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void desktopSavesTrimmedTexts()
    {
        EditorScene scene;
        scene.openDesktop();
        QCOMPARE(scene.routes(), kDialog);
        QCOMPARE(scene.find<QLabel>(QStringLiteral("customColorDialogTitle"))->text(),
            QStringLiteral("New custom color"));
        // Checked without a wait: the code field must be ready for typing as soon as openDesktop()
        // returns.
        QVERIFY(scene.find<QLineEdit>(QStringLiteral("customColorCode"))->hasFocus());
        // The outer blanks must go and the inner one must stay, so "  A 12  " is stored as "A 12".
        scene.type(QStringLiteral("customColorCode"), QStringLiteral("  A 12  "));
        scene.type(QStringLiteral("customColorName"), QStringLiteral(" Rose Glow "));
        scene.click(QStringLiteral("customColorSave"));
        // Published at once, before anything is written.
        QCOMPARE(scene.colors().size(), 1);
        QCOMPARE(describe(scene.colors().first()), QStringLiteral("A 12|Rose Glow|none"));
        // The anchors demand the whole id: "custom_" and exactly ten Latin letters. The id differs
        // from run to run, so its form is tested and the actual value is printed on failure.
        QVERIFY2(QRegularExpression(QStringLiteral("^custom_[A-Za-z]{10}$"))
                     .match(scene.colors().first().colorId)
                     .hasMatch(),
            qPrintable(scene.colors().first().colorId));
        // The dialog may close later than the colour is published, hence the wait here and none
        // above.
        QTRY_COMPARE(scene.routes(), kHome);
    }

    // Three blanks trim to nothing, so both rows must end in the same error.
    void desktopEmptyCode_data()
    {
        QTest::addColumn<QString>("code");
        QTest::newRow("empty") << "";
        QTest::newRow("blanks") << "   ";
    }
    void desktopEmptyCode()
    {
        QFETCH(QString, code);
        EditorScene scene;
        scene.openDesktop();
        auto *error = scene.find<QLabel>(QStringLiteral("customColorCodeError"));
        QVERIFY(!error->isVisible());
        // The empty row sends no keys at all, which leaves the field untouched.
        scene.type(QStringLiteral("customColorCode"), code);
        scene.type(QStringLiteral("customColorName"), QStringLiteral("Rose"));
        // Return in the name field must submit the form and so run into the missing code.
        QTest::keyClick(scene.find(QStringLiteral("customColorName")), Qt::Key_Return);
        QVERIFY(error->isVisible());
        QCOMPARE(error->text(), QStringLiteral("Enter a color code"));
        QCOMPARE(scene.routes(), kDialog);
        QVERIFY(scene.colors().isEmpty());
        // In the blanks row the field now holds blanks and an x. The error must vanish with this
        // key, before another save, and the code stored below is the trimmed "x".
        scene.type(QStringLiteral("customColorCode"), QStringLiteral("x"));
        QVERIFY(!error->isVisible());
        // Ctrl+Enter saves as the button does.
        QTest::keyClick(
            scene.find(QStringLiteral("customColorCode")), Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(scene.colors().size(), 1);
        QCOMPARE(scene.colors().first().colorCode, std::optional(QStringLiteral("x")));
    }

    // The typed code would be valid, so an empty list afterwards shows that Escape discards the
    // form and does not save it.
    void desktopEscapeCloses()
    {
        EditorScene scene;
        scene.openDesktop();
        scene.type(QStringLiteral("customColorCode"), QStringLiteral("A1"));
        QTest::keyClick(scene.find(QStringLiteral("customColorCode")), Qt::Key_Escape);
        QTRY_COMPARE(scene.routes(), kHome);
        QVERIFY(scene.colors().isEmpty());
    }

    void sameCodeTwice_data()
    {
        QTest::addColumn<bool>("desktop");
        QTest::newRow("desktop") << true;
        QTest::newRow("phone") << false;
    }
    // A code is no key: two colours may share "A1", and their ids are what keeps them apart.
    void sameCodeTwice()
    {
        QFETCH(bool, desktop);
        EditorScene scene;
        for (int i = 0; i < 2; ++i) {
            desktop ? scene.openDesktop() : scene.openPhone();
            scene.type(
                desktop ? QStringLiteral("customColorCode") : QStringLiteral("addColorSheetCode"),
                QStringLiteral("A1"));
            scene.click(desktop ? QStringLiteral("customColorSave")
                                : QStringLiteral("addColorSheetConfirm"));
            // The first editor must be gone before the next opens, or the second round would start
            // from a stack with two editors.
            QTRY_COMPARE(scene.routes(), kHome);
        }
        QCOMPARE(scene.colors().size(), 2);
        QCOMPARE(scene.colors().at(0).colorCode, scene.colors().at(1).colorCode);
        QVERIFY(scene.colors().at(0).colorId != scene.colors().at(1).colorId);
    }

    // Two editors times four cases give eight rows: with or without a starting colour, and with or
    // without a pick.
    void editKeepsColourUnlessPicked_data()
    {
        QTest::addColumn<bool>("desktop");
        QTest::addColumn<std::optional<QColor>>("start");
        QTest::addColumn<bool>("pick");
        // Typed as an optional because the value streamed into a row must have exactly the
        // column's type; a plain QColor would not match.
        const std::optional<QColor> rose = QColor(240, 160, 180);
        for (const bool desktop : { true, false }) {
            const char *form = desktop ? "desktop" : "phone";
            // addRow() formats like printf, giving names such as "desktop, no colour, none
            // picked".
            QTest::addRow("%s, no colour, none picked", form)
                << desktop << std::optional<QColor>() << false;
            QTest::addRow("%s, a colour, none picked", form) << desktop << rose << false;
            QTest::addRow("%s, a colour, another picked", form) << desktop << rose << true;
            QTest::addRow("%s, no colour, one picked", form)
                << desktop << std::optional<QColor>() << true;
        }
    }
    void editKeepsColourUnlessPicked()
    {
        QFETCH(bool, desktop);
        QFETCH(std::optional<QColor>, start);
        QFETCH(bool, pick);
        EditorScene scene;
        // The colour is stored first, so saving has to change this entry and not add a second one.
        const ColorCodeItem existing = scene.account->customColors().addNewCustomColor(
            start, QStringLiteral("E1"), QStringLiteral("Old"));
        desktop ? scene.openDesktop(existing) : scene.openPhone(existing);
        // The starting colour, or its absence, must survive unless the palette replaces it below.
        std::optional<QColor> expected = start;
        if (pick) {
            scene.click(desktop ? QStringLiteral("customColorSwatch")
                                : QStringLiteral("addColorSheetColorButton"));
            // find() searches the top route, so the palette has to be in front before its title
            // and cells are looked up.
            QTRY_COMPARE(scene.routes().last(), QStringLiteral("Pick A Color"));
            QCOMPARE(scene.find<QLabel>(QStringLiteral("colorPaletteDialogTitle"))->text(),
                QStringLiteral("Pick a color!"));
            expected = scene.pickFromPalette();
            // Picking closes the palette at once.
            QTRY_COMPARE(scene.routes(), desktop ? kDialog : kSheet);
        }
        // The editor's button shows the colour it will store.
        QTRY_COMPARE(
            scene
                .find<ColorPickButton>(desktop ? QStringLiteral("customColorSwatch")
                                               : QStringLiteral("addColorSheetColorButton"))
                ->color(),
            expected);
        auto *name = scene.find<QLineEdit>(
            desktop ? QStringLiteral("customColorName") : QStringLiteral("addColorSheetName"));
        QCOMPARE(name->text(), QStringLiteral("Old"));
        // Without the selection the typed text would be added to "Old" instead of replacing it.
        name->selectAll();
        QTest::keyClicks(name, QStringLiteral("New"));
        scene.click(
            desktop ? QStringLiteral("customColorSave") : QStringLiteral("addColorSheetConfirm"));
        QTRY_COMPARE(scene.routes(), kHome);
        QCOMPARE(scene.colors().size(), 1);
        // Keeping the id means that whatever refers to this colour by id still finds it after the
        // edit.
        QCOMPARE(scene.colors().first().colorId, existing.colorId);
        // For the start colour 240, 160, 180 with nothing picked the line is "E1|New|#f0a0b4";
        // with no colour at all it ends in "none".
        QCOMPARE(describe(scene.colors().first()),
            QStringLiteral("E1|New|") + (expected ? expected->name() : QStringLiteral("none")));
    }

    void paletteCancelKeepsColour()
    {
        EditorScene scene;
        scene.openDesktop();
        scene.click(QStringLiteral("customColorSwatch"));
        auto *palette = scene.find<ColorPalettePicker>(QStringLiteral("colorPalettePicker"));
        // A colour of its own starts the palette at the dark grey-violet.
        QCOMPARE(palette->current(), QColor::fromRgba(0xFF443A49));
        // The palette already has a current colour here, yet leaving it by Cancel must not hand
        // that colour to the editor.
        scene.click(QStringLiteral("colorPaletteDialogCancel"));
        QTRY_COMPARE(scene.routes(), kDialog);
        scene.type(QStringLiteral("customColorCode"), QStringLiteral("A1"));
        scene.click(QStringLiteral("customColorSave"));
        // The untouched name is stored as an empty text, not as a missing one, which would read
        // "A1|-|none".
        QCOMPARE(describe(scene.colors().first()), QStringLiteral("A1||none"));
    }

    void phoneStoresAsTyped_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::newRow("blanks around") << " A1 "
                                       << " Rose ";
        // Two blanks count as a code on the phone, whereas the desktop dialog refuses them.
        QTest::newRow("a code of blanks") << "  "
                                          << "";
    }
    void phoneStoresAsTyped()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        EditorScene scene;
        scene.openPhone();
        QCOMPARE(scene.routes(), kSheet);
        QCOMPARE(scene.find<QLabel>(QStringLiteral("addColorSheetTitle"))->text(),
            QStringLiteral("ADD CUSTOM COLOR"));
        // Unlike in the desktop dialog, focus may reach the sheet's code field a little later, and
        // typing starts once it has.
        QTRY_VERIFY(scene.find(QStringLiteral("addColorSheetCode"))->hasFocus());
        scene.type(QStringLiteral("addColorSheetCode"), code);
        scene.type(QStringLiteral("addColorSheetName"), name);
        scene.click(QStringLiteral("addColorSheetConfirm"));
        QTRY_COMPARE(scene.routes(), kHome);
        QCOMPARE(scene.colors().size(), 1);
        // Wrapping the expected text in an optional also demands that a value is present, so the
        // empty name in the second row must not be stored as missing.
        QCOMPARE(scene.colors().first().colorCode, std::optional(code));
        QCOMPARE(scene.colors().first().colorName, std::optional(name));
        QCOMPARE(scene.colors().first().color, std::nullopt);
    }

    void phoneEmptyCodeShowsOnlyOutline()
    {
        EditorScene scene;
        scene.openPhone();
        // The labels are remembered by pointer, so an error label added later would make the lists
        // differ even if its text were empty.
        const auto labelsBefore
            = scene.find(QStringLiteral("addColorSheet"))->findChildren<QLabel *>();
        scene.type(QStringLiteral("addColorSheetName"), QStringLiteral("Rose"));
        scene.click(QStringLiteral("addColorSheetConfirm"));
        QCOMPARE(scene.routes(), kSheet);
        QVERIFY(scene.colors().isEmpty());
        // An unset property reads as false, so this passes once the sheet has marked the field
        // itself.
        QCOMPARE(scene.find(QStringLiteral("addColorSheetCode"))->property("error").toBool(), true);
        QCOMPARE(
            scene.find(QStringLiteral("addColorSheet"))->findChildren<QLabel *>(), labelsBefore);
        // Cancelling after a refused save must close the sheet and still store nothing.
        scene.click(QStringLiteral("addColorSheetCancel"));
        QTRY_COMPARE(scene.routes(), kHome);
        QVERIFY(scene.colors().isEmpty());
    }
};

MOSALO_TEST(CustomColorEditorsTest)

namespace {

// Saves four pictures in one window over one account: the dialog with its error, the dialog
// editing a colour, the palette above it, and the phone sheet. Routes are closed between editors
// so that one picture does not show the last one's editor.
void showEditorScenes(test::ScreenshotScene &shot)
{
    test::ProjectColorsAccount account;
    // A closed account leaves nothing to show, so the scene ends here without pictures.
    if (!account.start({}))
        return;
    QWidget *window = shot.screen().window();
    [[maybe_unused]] auto desktop
        = showDesktopCustomColorDialog(window, account.customColors(), std::nullopt);
    QTest::qWait(50);
    // Return with an empty code brings up the error that the first picture shows.
    QTest::keyClick(
        window->findChild<QLineEdit *>(QStringLiteral("customColorName")), Qt::Key_Return);
    QTest::qWait(100);
    shot.save(window, QStringLiteral("custom_color_dialog_error"));
    shot.screen().navigator().popUntilFirst();

    // Added after the first picture and then used by both the desktop edit and the phone sheet, so
    // their pictures show the same item.
    const ColorCodeItem existing = account.customColors().addNewCustomColor(
        QColor(90, 120, 60), QStringLiteral("M12"), QStringLiteral("Moss"));
    [[maybe_unused]] auto editing
        = showDesktopCustomColorDialog(window, account.customColors(), existing);
    QTest::qWait(100);
    shot.save(window, QStringLiteral("custom_color_dialog_edit"));
    QTest::mouseClick(
        window->findChild<QAbstractButton *>(QStringLiteral("customColorSwatch")), Qt::LeftButton);
    QTest::qWait(100);
    shot.save(window, QStringLiteral("custom_color_palette"));
    // Closes the palette and the dialog beneath it in one call.
    shot.screen().navigator().popUntilFirst();

    [[maybe_unused]] auto phone = showAddColorBottomSheet(window, account.customColors(), existing);
    QTest::qWait(700);
    shot.save(window, QStringLiteral("add_color_sheet"));
    shot.screen().navigator().popUntilFirst();
    // Events left by the last close run here, while the account still exists; it is destroyed when
    // the function returns.
    QTest::qWait(50);
}

} // namespace

MOSALO_SCREENSHOT_SCENE(CustomColorEditors, showEditorScenes)

#include "custom_color_editors_test.moc"
