// Screenshot scenes of the shared UI kit over a small stand-in workspace: a page sheet, a page
// dialog, a snack bar, the currency popover, the picker sheets and the hint bubble. Written by
// scripts/screenshots in every variant (light, dark, German).

#include "desktop/widgets/currency_popover.h"
#include "desktop/widgets/desktop_page_routes.h"
#include "desktop/widgets/desktop_toolbar.h"
#include "l10n/app_localizations.h"
#include "styles/app_theme.h"
#include "support/screen_fixture.h"
#include "support/screenshots.h"
#include "widgets/hint_bubble.h"
#include "widgets/navigator.h"
#include "widgets/option_picker_sheets.h"
#include "widgets/picker_sheet.h"
#include "widgets/snack_bar.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace mosalo;
using mosalo::test::ScreenshotScene;

namespace {

// A stand-in workspace page in the fixture's window: a toolbar with a currency button and some
// content under it. Gives the currency button.
QPushButton *buildWorkspace(ScreenshotScene &scene)
{
    QWidget *window = scene.screen().window();
    // A plain widget does not paint its background by itself in every place, so the window is told
    // to fill it from its palette.
    window->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(window);
    // No outer margins, so the toolbar reaches the window's edges; the text below brings its own
    // 18 pixels at each side.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Kept in a variable because it is also the return value: the popover scene opens its popover
    // from this button.
    auto *currencyButton = new QPushButton(QStringLiteral("EUR"));
    currencyButton->setObjectName(QStringLiteral("currencyButton"));
    layout->addWidget(new DesktopToolbar(
        QStringLiteral("Projects"), QStringLiteral("24 kits"), { currencyButton }));
    layout->addWidget(
        new DesktopSectionHeading(QStringLiteral("Overview"), DesktopSectionHeading::kPaneInsets));
    auto *text = new QLabel(QStringLiteral("Your kits, wishlist and drill stock live here."));
    text->setContentsMargins(18, 0, 18, 0);
    layout->addWidget(text);
    // Takes up the height left over, so that the rows stay together at the top.
    layout->addStretch(1);
    // Lets pending layout work run, so that the button has its place before something is opened
    // over it.
    QApplication::processEvents();
    return currencyButton;
}

// Builds a page without a parent, which the scene passes on to the sheet's route. Its controls are
// connected to nothing, since they are there to be pictured.
QWidget *settingsPage()
{
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 18);
    column->setSpacing(8);
    auto *close = new QPushButton(QStringLiteral("Done"));
    column->addWidget(new DesktopToolbar(QStringLiteral("Settings"), {}, { close }));
    column->addWidget(
        new DesktopSectionHeading(QStringLiteral("Account"), DesktopSectionHeading::kPaneInsets));
    auto *name = new QLineEdit;
    name->setPlaceholderText(QStringLiteral("Display name"));
    // An inner layout insets the fields by 18 pixels, while the toolbar and the headings keep the
    // full width of the column.
    auto *fields = new QVBoxLayout;
    fields->setContentsMargins(18, 0, 18, 0);
    fields->addWidget(name);
    fields->addWidget(new QCheckBox(QStringLiteral("Show the wishlist in the sidebar")));
    column->addLayout(fields);
    column->addWidget(new DesktopSectionHeading(
        QStringLiteral("Appearance"), DesktopSectionHeading::kPaneInsets));
    auto *hint = new QLabel(QStringLiteral("The theme follows the system unless you choose one."));
    // Lets the sentence break into lines instead of asking for the width of the whole text.
    hint->setWordWrap(true);
    hint->setContentsMargins(18, 0, 18, 0);
    column->addWidget(hint);
    // Keeps the content at the top when the sheet is taller than it needs.
    column->addStretch(1);
    return page;
}

// Builds the dialog's content without a parent or a window frame of its own; the route that
// receives it provides the rest.
QWidget *dialogBody()
{
    auto *body = new QWidget;
    // At this smallest width, the side margins of 24 pixels each leave 392 for the content.
    body->setMinimumWidth(440);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(24, 24, 24, 20);
    column->setSpacing(12);
    auto *title = new QLabel(QStringLiteral("Add leftovers"));
    // Works on a copy of the label's font, so the family stays as it was and only size and weight
    // change.
    QFont font = title->font();
    font.setPixelSize(18);
    font.setWeight(QFont::DemiBold);
    title->setFont(font);
    column->addWidget(title);
    auto *text = new QLabel(QStringLiteral("Keep the drills this kit did not use, so that the "
                                           "colours view can count them."));
    text->setWordWrap(true);
    column->addWidget(text);
    auto *field = new QLineEdit;
    field->setPlaceholderText(QStringLiteral("Bags left"));
    column->addWidget(field);
    auto *buttons = new QHBoxLayout;
    // The stretch comes before the buttons and pushes both to the end of the row.
    buttons->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setFlat(true);
    buttons->addWidget(cancel);
    buttons->addWidget(new QPushButton(QStringLiteral("Save")));
    column->addLayout(buttons);
    return body;
}

} // namespace

// The workspace is built first, so that the sheet is pictured over a filled page.
MOSALO_SCREENSHOT_SCENE(PageSheet, [](ScreenshotScene &scene) {
    buildWorkspace(scene);
    // What push returns is held in a variable, so that it lives until the picture has been saved.
    auto sheet = scene.screen().navigator().push(
        desktopPageSheetRoute(settingsPage(), QStringLiteral("Settings"), 520));
    scene.save(scene.screen().window(), QStringLiteral("page_sheet"));
})

MOSALO_SCREENSHOT_SCENE(PageDialog, [](ScreenshotScene &scene) {
    buildWorkspace(scene);
    // Like the sheet, the dialog's result is kept while the scene goes on; this scene takes two
    // pictures from one workspace.
    auto dialog = scene.screen().navigator().push(
        desktopPageDialogRoute(dialogBody(), QStringLiteral("Add Leftovers")));
    scene.save(scene.screen().window(), QStringLiteral("page_dialog"));
    // The window's own snack bar, as a deletion with its undo shows it.
    SnackBarHost host(scene.screen().window());
    // Takes the dialog away after its picture, so that the second one shows the snack bar over the
    // plain workspace.
    scene.screen().navigator().popUntilFirst();
    // The message is given 60000 milliseconds, a full minute, so that it doesn't run out before
    // the picture is taken. The label of its action comes from the current catalogue and so
    // follows the language of the variant, unlike the fixed English text.
    host.showMessage({ QStringLiteral("Kit deleted"),
        std::chrono::milliseconds(60000),
        SnackBarAction { AppLocalizations::of().undo(), {} } });
    scene.save(scene.screen().window(), QStringLiteral("snack_bar"));
})

MOSALO_SCREENSHOT_SCENE(CurrencyPopover, [](ScreenshotScene &scene) {
    // This scene needs the button that buildWorkspace returns, because the popover is opened from
    // it.
    QPushButton *button = buildWorkspace(scene);
    // Both single currencies are EUR, matching the button's label, and JPY is the one entry in the
    // list. The result is held until after the save.
    auto popover = showCurrencyPopover(button,
        Currency::fromCode(QStringLiteral("EUR")),
        Currency::fromCode(QStringLiteral("EUR")),
        { Currency::fromCode(QStringLiteral("JPY")) },
        false);
    scene.save(scene.screen().window(), QStringLiteral("currency_popover"));
})

MOSALO_SCREENSHOT_SCENE(CurrencySheet, [](ScreenshotScene &scene) {
    buildWorkspace(scene);
    // Two different currencies are given here, EUR and USD, where the popover scene uses EUR for
    // both. The sheet is shown over the window, so no button is needed.
    auto sheet = CurrencyPickerBottomSheet::show(scene.screen().window(),
        Currency::fromCode(QStringLiteral("EUR")),
        Currency::fromCode(QStringLiteral("USD")),
        QStringLiteral("Currency of this kit"),
        {});
    scene.save(scene.screen().window(), QStringLiteral("currency_sheet"));
})

MOSALO_SCREENSHOT_SCENE(ThemeSheet, [](ScreenshotScene &scene) {
    buildWorkspace(scene);
    // The sheet is opened with the system setting, whichever theme the picture itself is drawn in.
    auto sheet = ThemePickerBottomSheet::show(scene.screen().window(), ThemeMode::system);
    scene.save(scene.screen().window(), QStringLiteral("theme_sheet"));
})

MOSALO_SCREENSHOT_SCENE(LanguageSheet, [](ScreenshotScene &scene) {
    buildWorkspace(scene);
    // German is passed in every variant, so this argument stays the same when the language of the
    // picture changes.
    auto sheet = LanguagePickerBottomSheet::show(scene.screen().window(), QStringLiteral("de"));
    scene.save(scene.screen().window(), QStringLiteral("language_sheet"));
})

MOSALO_SCREENSHOT_SCENE(HintBubble, [](ScreenshotScene &scene) {
    // The bubble is pictured by itself on a small widget of its own, without the workspace. The
    // widget lives on the stack and takes its children with it when the scene ends.
    QWidget backdrop;
    // The backdrop stands outside the fixture's window, so the app's roles are applied to it here.
    useAppRoles(&backdrop);
    backdrop.setAutoFillBackground(true);
    auto *column = new QVBoxLayout(&backdrop);
    column->setContentsMargins(40, 40, 40, 40);
    // The button's label is passed as a member of the catalogue and not as a finished text, so the
    // bubble can look it up in the language in use. The other two texts are fixed.
    column->addWidget(new mosalo::HintBubble(QStringLiteral("Check a kit before you start"),
        QStringLiteral("Count the bags and mark missing colours, so nothing surprises you."),
        &AppLocalizations::kitCheckHintGotIt,
        19,
        {}));
    // With margins of 40 pixels on each side, 380 by 260 leaves 300 by 180 for the bubble.
    backdrop.resize(380, 260);
    backdrop.show();
    // Saves the backdrop, where the other scenes save the fixture's window.
    scene.save(&backdrop, QStringLiteral("hint_bubble"));
})
