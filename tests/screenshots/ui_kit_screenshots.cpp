// Writes PNG screenshots of the shared views in the light and dark themes, for a person to look
// at: the sponsor page for each tier, a page sheet, a page dialog, the currency popover and the
// currency sheet over a small workspace. Run headless:
//   QT_QPA_PLATFORM=offscreen build/debug/tests/screenshots/ui_kit_screenshots [folder]
// The folder defaults to screenshots/ in the build folder.

#include "desktop/widgets/currency_popover.h"
#include "l10n/app_localizations.h"
#include "desktop/widgets/desktop_page_routes.h"
#include "desktop/widgets/desktop_toolbar.h"
#include "services/sponsor_tier_source.h"
#include "styles/app_theme.h"
#include "styles/theme_style_sheet.h"
#include "widgets/hint_bubble.h"
#include "widgets/icon.h"
#include "widgets/localized_texts.h"
#include "widgets/navigator.h"
#include "widgets/option_picker_sheets.h"
#include "widgets/picker_sheet.h"
#include "widgets/snack_bar.h"
#include "widgets/sponsor_page.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

using namespace mosalo;

namespace {

// Gives SponsorPage a tier chosen at construction, so the loop in main() can draw the page once
// per tier without any account behind it.
class FixedTier final : public SponsorTierSource {
public:
    explicit FixedTier(SponsorTier tier) : tier_(tier) {}
    [[nodiscard]] SponsorTier currentTier() const override { return tier_; }

private:
    SponsorTier tier_;
};

// A stand-in workspace page: a toolbar with an action and some content under it.
struct Workspace {
    // Members are destroyed in reverse order, so the navigator, which was built on this window,
    // goes before the window does.
    std::unique_ptr<QWidget> window;
    std::unique_ptr<Navigator> navigator;
    // Not owned here. It is kept so that the popover picture has a widget to anchor to, and it is
    // valid only while the window lives.
    QPushButton *currencyButton = nullptr;
};

// Builds the window and shows it before returning, so whatever the caller opens next is placed
// over a window that already measures 1100 by 760. The caller has to keep the returned value until
// its last save(), because the window dies with it.
Workspace makeWorkspace(const AppTheme &theme)
{
    Workspace w;
    w.window = std::make_unique<QWidget>();
    w.window->resize(1100, 760);
    applyTheme(w.window.get(), theme.desktop());
    w.window->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(w.window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    w.currencyButton = new QPushButton(QStringLiteral("EUR"));
    w.currencyButton->setObjectName(QStringLiteral("currencyButton"));
    layout->addWidget(new DesktopToolbar(QStringLiteral("Projects"), QStringLiteral("24 kits"),
                                         {w.currencyButton}, theme));
    layout->addWidget(new DesktopSectionHeading(QStringLiteral("Overview"),
                                                DesktopSectionHeading::kPaneInsets, theme));
    auto *text = new QLabel(QStringLiteral("Your kits, wishlist and drill stock live here."));
    text->setContentsMargins(18, 0, 18, 0);
    layout->addWidget(text);
    layout->addStretch(1);
    w.navigator = std::make_unique<Navigator>(w.window.get(), QStringLiteral("Desktop Shell"));
    w.window->show();
    return w;
}

// Runs the event loop for a moment, then renders the widget to a PNG and reports the path on
// standard output. Returns false when the image cannot be written, for example because the folder
// is missing.
bool save(QWidget *widget, const QDir &folder, const QString &name)
{
    // Let entry animations (the popover's fade) finish before the picture is taken.
    QEventLoop settle;
    // The timer can fire only once exec() is running, so the quit cannot be lost by arriving
    // early. Every picture pays this wait: 12 pictures in each of 2 themes at 250 ms come to about
    // 6 seconds.
    QTimer::singleShot(250, &settle, &QEventLoop::quit);
    settle.exec();
    const QString path = folder.filePath(name + QStringLiteral(".png"));
    // grab() paints the widget together with its children, but not other top-level windows. An
    // overlay is therefore in the picture only if it lives inside the widget passed in. The .png
    // suffix selects the image format.
    const bool saved = widget->grab().save(path);
    QTextStream(stdout) << (saved ? "wrote " : "FAILED ") << path << '\n';
    return saved;
}

// Returns a widget without a parent, which main() passes straight on to the page sheet. The column
// has no side margins, so the toolbar and headings span the full width, and the rows that need an
// inset set their own 18 pixels.
QWidget *settingsPage(const AppTheme &theme)
{
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 18);
    column->setSpacing(8);
    auto *close = new QPushButton(QStringLiteral("Done"));
    column->addWidget(new DesktopToolbar(QStringLiteral("Settings"), {}, {close}, theme));
    column->addWidget(new DesktopSectionHeading(QStringLiteral("Account"),
                                                DesktopSectionHeading::kPaneInsets, theme));
    auto *name = new QLineEdit;
    name->setPlaceholderText(QStringLiteral("Display name"));
    // A nested layout gives the field and the checkbox one shared inset without narrowing the
    // toolbar and headings around them.
    auto *fields = new QVBoxLayout;
    fields->setContentsMargins(18, 0, 18, 0);
    fields->addWidget(name);
    fields->addWidget(new QCheckBox(QStringLiteral("Show the wishlist in the sidebar")));
    column->addLayout(fields);
    column->addWidget(new DesktopSectionHeading(QStringLiteral("Appearance"),
                                                DesktopSectionHeading::kPaneInsets, theme));
    auto *hint = new QLabel(QStringLiteral("The theme follows the system unless you choose one."));
    hint->setWordWrap(true);
    hint->setContentsMargins(18, 0, 18, 0);
    column->addWidget(hint);
    column->addStretch(1);
    return page;
}

// Takes no theme: its controls get their colours and font from the application palette and font
// that main() sets, or from the parent they are put in. Like the settings page, it is returned
// without a parent.
QWidget *dialogBody()
{
    auto *body = new QWidget;
    // The wrapped text below can shrink to a narrow column, so this minimum keeps the dialog at a
    // readable width.
    body->setMinimumWidth(440);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(24, 24, 24, 20);
    column->setSpacing(12);
    auto *title = new QLabel(QStringLiteral("Add leftovers"));
    // Changes a copy of the label's own font, so the family stays the one set for the application
    // and only size and weight differ.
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
    // The stretch takes the spare width and pushes both buttons to the end of the row.
    buttons->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setFlat(true);
    buttons->addWidget(cancel);
    buttons->addWidget(new QPushButton(QStringLiteral("Save")));
    column->addLayout(buttons);
    return body;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Has to come before the first AppLocalizations::of() below. The fixed language keeps the
    // pictures independent of the system's locale.
    installAppLocalizations(lookupAppLocalizations(QStringLiteral("en")));
    const QDir folder(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(MOSALO_SCREENSHOT_DIR));
    // Creates missing parent folders too and accepts a folder that already exists. If it cannot be
    // created, the saves fail and the exit status becomes 1.
    QDir().mkpath(folder.path());
    bool ok = true;

    // Each pass writes the same set of pictures, with the mode at the end of the name so that the
    // dark ones do not overwrite the light ones.
    for (const bool dark : {false, true}) {
        const QString mode = dark ? QStringLiteral("dark") : QStringLiteral("light");
        AppTheme theme(dark ? ThemeMode::dark : ThemeMode::light);
        // Palette and font are set before this pass creates its widgets, so that they start out
        // with the right theme.
        QApplication::setPalette(paletteFor(theme.desktop()));
        QApplication::setFont(theme.desktop().text.bodyMedium.font());

        for (SponsorTier tier : {SponsorTier::none, SponsorTier::ruby, SponsorTier::sapphire,
                                 SponsorTier::diamond}) {
            FixedTier source(tier);
            // The page gets a pointer to the tier source, so the source is declared first and
            // outlives it.
            SponsorPage page(&source, theme, sponsorPageTexts(AppLocalizations::of()), {});
            page.resize(480, 640);
            page.show();
            // &= does not short-circuit, so one failed picture is remembered but the rest are
            // still taken. A tier without a text is named "none", and passing both values to one
            // arg() call fills the two places in a single pass.
            ok &= save(&page, folder,
                       QStringLiteral("sponsor_%1_%2")
                           .arg(sponsorTierText(tier).value_or(QStringLiteral("none")), mode));
        }

        {
            // Each block has a workspace of its own, so nothing opened for one picture is left
            // over in the next. What the show function returns is kept in a local declared after
            // the workspace, and so is destroyed before it.
            Workspace w = makeWorkspace(theme);
            auto sheet = showDesktopPageSheet<int>(w.window.get(), settingsPage(theme), theme, 520,
                                                   QStringLiteral("Settings"));
            ok &= save(w.window.get(), folder, QStringLiteral("page_sheet_") + mode);
        }
        {
            Workspace w = makeWorkspace(theme);
            auto *body = dialogBody();
            auto dialog = showDesktopPageDialog<int>(w.window.get(), body, theme,
                                                     QStringLiteral("Add Leftovers"));
            ok &= save(w.window.get(), folder, QStringLiteral("page_dialog_") + mode);
            // The window's own snack bar, as a deletion with its undo shows it.
            SnackBarHost host(w.window.get(), theme);
            // This window is used for a second picture, so the dialog is closed through the
            // navigator first; otherwise it would still cover the workspace.
            w.navigator->popUntilFirst();
            // One minute is far longer than the 250 ms that save() waits, so the bar is still up
            // when the picture is taken. Undo has an empty callback because nobody presses it.
            host.showMessage({QStringLiteral("Kit deleted"), std::chrono::milliseconds(60000),
                              SnackBarAction{QStringLiteral("Undo"), {}}});
            ok &= save(w.window.get(), folder, QStringLiteral("snack_bar_") + mode);
        }
        {
            Workspace w = makeWorkspace(theme);
            // Handles the pending show and layout events, so the popover is positioned against a
            // button that already has its place.
            QApplication::processEvents();
            auto popover = showCurrencyPopover(w.currencyButton, theme, currencyPickerTexts(AppLocalizations::of()),
                                               Currency::fromCode(QStringLiteral("EUR")),
                                               Currency::fromCode(QStringLiteral("EUR")),
                                               {Currency::fromCode(QStringLiteral("JPY"))}, false);
            ok &= save(w.window.get(), folder, QStringLiteral("currency_popover_") + mode);
        }
        {
            Workspace w = makeWorkspace(theme);
            auto sheet = CurrencyPickerBottomSheet::show(
                w.window.get(), theme, currencyPickerTexts(AppLocalizations::of()), Currency::fromCode(QStringLiteral("EUR")),
                Currency::fromCode(QStringLiteral("USD")), QStringLiteral("Currency of this kit"), {});
            ok &= save(w.window.get(), folder, QStringLiteral("currency_sheet_") + mode);
        }
        {
            Workspace w = makeWorkspace(theme);
            // The mode passed in is system in both passes; the light or dark look comes from the
            // theme argument alone.
            auto sheet = ThemePickerBottomSheet::show(w.window.get(), theme,
                                                      themePickerTexts(AppLocalizations::of()),
                                                      ThemeMode::system);
            ok &= save(w.window.get(), folder, QStringLiteral("theme_sheet_") + mode);
        }
        {
            Workspace w = makeWorkspace(theme);
            auto sheet = LanguagePickerBottomSheet::show(w.window.get(), theme, QStringLiteral("de"));
            ok &= save(w.window.get(), folder, QStringLiteral("language_sheet_") + mode);
        }
        {
            // The backdrop is on the stack and owns the layout and the bubble, which are deleted
            // with it at the end of the block. Unlike the workspaces, it uses theme.app() instead
            // of theme.desktop().
            QWidget backdrop;
            applyTheme(&backdrop, theme.app());
            backdrop.setAutoFillBackground(true);
            auto *column = new QVBoxLayout(&backdrop);
            column->setContentsMargins(40, 40, 40, 40);
            column->addWidget(new HintBubble(QStringLiteral("Check a kit before you start"),
                                             QStringLiteral("Count the bags and mark missing "
                                                            "colours, so nothing surprises you."),
                                             AppLocalizations::of().kitCheckHintGotIt(), 19, theme,
                                             {}));
            backdrop.resize(380, 260);
            backdrop.show();
            ok &= save(&backdrop, folder, QStringLiteral("hint_bubble_") + mode);
        }
    }
    // A script can rely on the exit status: 0 means that every picture was written.
    return ok ? 0 : 1;
}
