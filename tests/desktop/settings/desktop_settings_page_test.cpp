// The settings tab's page as a user drives it: the theme segments, the language menu, the
// default currency, the account card with its export row, the help card with its sponsor row,
// the version line, and every text fitting its place in each language.
#include "desktop/settings/desktop_settings_page.h"

#include "account/account_scope.h"
#include "blocs/theme_cubit.h"
#include "l10n/app_localizations.h"
#include "pages/initial/initial_cubit.h"
#include "pages/settings/default_currency_change.h"
#include "pages/shell/shell_test_support.h"
#include "pages/sponsor/tier_source.h"
#include "platform/sync/sqlite_sync_database.h"
#include "platform/sync/sync_types.h"
#include "repos/account_preferences.h"
#include "repos/user_repository.h"
#include "services/color_codes_service.h"
#include "services/default_currency.h"
#include "services/desktop_access_service.h"
#include "services/feature_flags.h"
#include "services/mosa_shared_preferences.h"
#include "styles/app_theme.h"
#include "support/await_task.h"
#include "support/fake_auth_client.h"
#include "support/feature_flags_fixture.h"
#include "support/offline_connector.h"
#include "support/screen_fixture.h"
#include "support/screenshots.h"
#include "support/signed_in_account.h"
#include "support/temp_preferences.h"
#include "support/test_registry.h"
#include "support/widget_finders.h"
#include "sync/sync_database_service.h"
#include "utils/locator.h"
#include "widgets/navigator.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <functional>
#include <memory>

using namespace mosalo;
using test::child;

namespace {

// The size makePage gives the page, and also the window size init() asks for, so the page covers
// the window exactly until a test resizes one of them.
constexpr QSize kPageSize { 864, 760 };
// What the shell leaves the page in the narrowest window (1024 wide, less the 236 sidebar).
constexpr int kNarrowestPageWidth = 1024 - 236;

// The signed-in account of the tests, with the program-wide objects the settings page reads.
struct SettingsAccount : test::SignedInAccount {
    // The base class takes the starting preferences through a callback, and the tests count on
    // both: with USD the currency control reads "$ US Dollar", and with light the light segment is
    // the checked one before any click.
    SettingsAccount()
        : test::SignedInAccount([](MosaSharedPreferences &preferences) {
            preferences.set(kSelectedCurrency, QStringLiteral("USD"));
            preferences.setThemeMode(QStringLiteral("light"));
        })
    {
        // The base class is complete when this body runs, so its preferences, users and databases
        // can be handed on here. The members with initialisers of their own, such as the colours,
        // are ready as well.
        theme = std::make_unique<ThemeCubit>(preferences.preferences());
        access = std::make_unique<DesktopAccessService>(auth);
        session = std::make_unique<InitialCubit>(*users,
            *databases,
            preferences.preferences(),
            *analytics.manager,
            *access,
            colors,
            BundleVersion { QStringLiteral("2.3.0"), QStringLiteral("41") });
    }
    // Runs before any member is destroyed, so both cubits are closed while the objects they were
    // built from still exist. If a test has put another ThemeCubit into `theme`, that one is
    // closed here, and the test must have closed the earlier one itself.
    ~SettingsAccount()
    {
        session->close();
        theme->close();
    }

    // Writes a kit straight into the account's database, past the repositories. A missing cost is
    // bound as an empty Json value, and no currency is named. Two kits made here differ just in
    // id, name and cost, which lets a test tell what the cost alone changes.
    void insertKit(const QString &id, std::optional<double> cost)
    {
        // The insert is a task. It is awaited here, so a page made after this call starts with the
        // row in place.
        test::awaitTask(databases->database()->execute(
            QStringLiteral("INSERT INTO projects (id, projectName, status, drillType, "
                           "fullOrPartialDrillType, cost, isWishList) "
                           "VALUES (?, ?, ?, 'Round', 'Full', ?, 0)"),
            { id.toStdString(),
                "Kit " + id.toStdString(),
                "started",
                cost ? Json(*cost) : Json() }));
    }

    // Members are destroyed from the last to the first, so the session goes before the access
    // service and the colours it was given. Keep `session` below them when adding members.
    std::unique_ptr<ThemeCubit> theme;
    ColorCodesService colors { QList<ColorCatalogueSource> {} };
    std::unique_ptr<DesktopAccessService> access;
    std::unique_ptr<InitialCubit> session;
    // The page gets a pointer to this source, so a test can change the tier while the page is on
    // show.
    test::SettableTierSource tiers;
    // One record for both kinds of opening: addresses from the page's actions and the word
    // "export" from notingExport, in the order they happened.
    QStringList opened;
};

// The export opener of the tests: notes each opening in `account.opened`.
std::function<void(QWidget *)> notingExport(SettingsAccount &account)
{
    // The account is captured by reference, so it must outlive the page that holds this function.
    // cleanup() and the screenshot scene both delete the page first.
    return [&account](QWidget *) { account.opened << QStringLiteral("export"); };
}

// Builds a shown page over the account's objects. The page becomes a child of the screen's window,
// and it keeps using the account, so it has to be deleted before the account is. With the default
// `openExport`, which is empty, the export row stays hidden even when its flag is on.
DesktopSettingsPage *makePage(SettingsAccount &account,
    test::ScreenFixture &screen,
    FeatureFlags *flags = nullptr,
    const QString &version = QStringLiteral("2.3.0.41"),
    QStringList deviceLanguages = { QStringLiteral("en-US") },
    std::function<void(QWidget *)> openExport = {})
{
    AppActions actions(*account.analytics.manager,
        account.preferences.preferences(),
        screen.localization(),
        { QStringLiteral("help@mosalo.test"),
            QStringLiteral("fb://page/maker"),
            QStringLiteral("https://www.facebook.com/maker") },
        [&account](const QUrl &url) {
            account.opened << url.toString();
            return true;
        });
    // Has to come before the actions are moved into the page's services below. The list stands for
    // the system's languages, the preferred one first.
    actions.setDeviceLanguages(std::move(deviceLanguages));
    // The services are filled in by position, so the order here must match the order of the
    // struct's fields.
    auto *page = new DesktopSettingsPage(DesktopSettingsServices { *account.theme,
                                             account.preferences.preferences(),
                                             *account.analytics.manager,
                                             std::move(actions),
                                             *account.users,
                                             account.scope->projects(),
                                             account.scope->drillsStock(),
                                             account.session.get(),
                                             &account.scope->accountPreferences(),
                                             flags,
                                             &account.tiers,
                                             std::move(openExport),
                                             version },
        screen.window());
    // The page is placed by hand at the window's corner, and a later resize of the window does not
    // resize it through this call. Tests that need another size resize the page itself.
    page->setGeometry(QRect(QPoint(0, 0), kPageSize));
    // The visibility checks below depend on this: isVisible() is true only when the widget and its
    // ancestors are shown.
    page->show();
    return page;
}

QString rowTitle(const QWidget *page, const QString &row)
{
    // Rows share the object name "rowTitle" for their titles, so the row is looked up first and
    // the label inside it. The row may be hidden but must exist.
    return child<QLabel>(child(page, row), QStringLiteral("rowTitle"))->text();
}

QString rowSubtitle(const QWidget *page, const QString &row)
{
    return child<QLabel>(child(page, row), QStringLiteral("rowSubtitle"))->text();
}

// The object names of the rows a card shows, in order, and the dividers between them.
QStringList shownRows(const QWidget *page, const QStringList &rows)
{
    // The result follows the order of `rows`, not the places on the page, so a comparison proves
    // which rows show and not how they are arranged.
    QStringList shown;
    for (const QString &row : rows) {
        // A hidden row is still found by its name. Switching a row off hides it and does not
        // remove it, and the tests rely on that.
        if (child(page, row)->isVisible())
            shown << row;
    }
    return shown;
}

int shownDividers(const QWidget *card)
{
    int count = 0;
    // Hidden dividers are found too and must be left out. The tests expect one divider fewer than
    // rows: three visible account rows give 2, two give 1.
    for (QWidget *divider : card->findChildren<QWidget *>(QStringLiteral("cardDivider")))
        count += divider->isVisible() ? 1 : 0;
    return count;
}

// Whether `widget` lies wholly inside its parent and inside `page`, so none of it is cut off.
bool liesInside(const QWidget *widget, const QWidget *page)
{
    // The widget may sit several levels deep, so its corner is mapped to the page before it is
    // compared with the page's own rectangle.
    const QRect onPage(widget->mapTo(page, QPoint(0, 0)), widget->size());
    // geometry() is in the parent's coordinates, hence the comparison with the parent's rect().
    // For example, a widget 100 wide at x = 700 covers 700 to 799 and fails on a page 788 wide,
    // whose last column is 787, even if its parent is wide enough.
    return widget->parentWidget()->rect().contains(widget->geometry())
        && page->rect().contains(onPage);
}

// The visible texts of `page` that do not fit the space they were given.
QStringList overflowingTexts(const QWidget *page)
{
    QStringList overflowing;
    // The search goes through all levels, so labels inside rows and cards are measured as well as
    // the page's direct children.
    for (QLabel *label : page->findChildren<QLabel *>()) {
        // A hidden label may never have been laid out, and an empty one has nothing to cut off, so
        // neither says anything about fit.
        if (!label->isVisible() || label->text().isEmpty())
            continue;
        // A wrapping label grows downwards, so it is judged by the height its text needs at the
        // present width. A single-line label is judged by its text's width against the room inside
        // its margins.
        const bool fits = label->wordWrap()
            ? label->heightForWidth(label->width()) <= label->height()
            : label->fontMetrics().horizontalAdvance(label->text())
                <= label->contentsRect().width();
        if (!fits || !liesInside(label, page))
            overflowing << label->text();
    }
    // Buttons are checked separately because they are not labels. Their size hint is used, which
    // takes in what the button draws around its text.
    for (QAbstractButton *button : page->findChildren<QAbstractButton *>()) {
        if (!button->isVisible())
            continue;
        // A button without a text adds an empty string. The list is then still not empty, so the
        // comparison in the test fails as it should.
        if (button->sizeHint().width() > button->width() || !liesInside(button, page))
            overflowing << button->text();
    }
    return overflowing;
}

} // namespace

// Each test starts from a new screen and a new signed-in account, makes its page with makePage,
// acts on it with mouse and keys, and then compares preferences, recorded events, openings and
// visible texts. Widgets are found by object name, so renaming one in the page means changing it
// here.
class DesktopSettingsPageTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<test::ScreenFixture> screen_;
    std::unique_ptr<SettingsAccount> account_;

    // Returns the sink's own list and not a copy, so repeated calls see events recorded in
    // between. An entry reads like "theme_changed(theme=dark)".
    QStringList &events() { return account_->analytics.sink->calls; }

    // Opens the language menu and clicks one entry. Index 0 is the system default, and the entries
    // after it are languages; 3 is French, as the test below shows.
    void pickLanguage(QWidget *page, int index)
    {
        QTest::mouseClick(child(page, QStringLiteral("languageMenu")), Qt::LeftButton);
        // The menu is an overlay of the window and no child of the page, so its items are searched
        // for from the window.
        auto *item = child<QPushButton>(
            screen_->window(), QStringLiteral("settingsMenuItem_%1").arg(index));
        QVERIFY(item);
        QTest::mouseClick(item, Qt::LeftButton);
        // The overlay count falls to 0 when the menu has closed. Without this wait the next
        // opening could meet the old menu.
        QTRY_COMPARE(screen_->navigator().overlayCount(), 0);
        // The menu's answer reaches the page on a later turn of the event loop.
        QTest::qWait(50);
    }

private Q_SLOTS:
    // Qt Test calls this before each test function, and for data-driven ones before each row, so
    // no row sees preferences or events left by another.
    void init()
    {
        test::ScreenOptions options;
        options.windowSize = kPageSize;
        screen_ = std::make_unique<test::ScreenFixture>(options);
        account_ = std::make_unique<SettingsAccount>();
    }
    void cleanup()
    {
        // The page goes before the account objects it shows.
        qDeleteAll(screen_->window()->findChildren<DesktopSettingsPage *>(
            QString(), Qt::FindDirectChildrenOnly));
        // The reverse of the order in init(): the account was made while the screen existed and
        // goes while it still does.
        account_.reset();
        screen_.reset();
    }

    // Light is missing from the rows because it is the starting mode, and clicking it would change
    // nothing.
    void themeSegmentStoresTheModeAndRecordsIt_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("dark") << "dark";
        QTest::newRow("system") << "system";
    }
    // One click has to reach four places: the stored preference, the cubit's state, the recorded
    // event and the checked segment. Clicking the same segment again must touch none of them.
    void themeSegmentStoresTheModeAndRecordsIt()
    {
        QFETCH(QString, mode);
        QWidget *page = makePage(*account_, *screen_);
        auto *chosen = child<QAbstractButton>(page, QStringLiteral("themeSegment_") + mode);
        auto *light = child<QAbstractButton>(page, QStringLiteral("themeSegment_light"));
        QVERIFY(light->isChecked());
        QTest::mouseClick(chosen, Qt::LeftButton);
        QCOMPARE(account_->preferences.preferences().themeMode(), mode);
        QCOMPARE(toStoredName(account_->theme->state()), mode);
        QCOMPARE(events(), QStringList { "theme_changed(theme=" + mode + ")" });
        QVERIFY(chosen->isChecked());
        QVERIFY(!light->isChecked());
        // The selected segment again: nothing is written or recorded, and it stays selected.
        account_->preferences.preferences().setThemeMode(QStringLiteral("unchanged"));
        QTest::mouseClick(chosen, Qt::LeftButton);
        // "unchanged" is no theme mode, so it works as a marker: had the second click written
        // anything, the marker would be gone.
        QCOMPARE(account_->preferences.preferences().themeMode(), QStringLiteral("unchanged"));
        QCOMPARE(events().size(), 1);
        QVERIFY(chosen->isChecked());
    }

    // A theme change while the page shows recolours every row's title.
    void rowTitlesFollowAThemeChange()
    {
        QWidget *page = makePage(*account_, *screen_);
        // This is the theme object from the locator, which draws the widgets. The account's
        // ThemeCubit is not involved here.
        AppTheme &theme = locator().get<AppTheme>();
        theme.setMode(ThemeMode::dark);
        QCoreApplication::processEvents();
        // Read after the switch, so this is the dark scheme's colour. Titles that kept their light
        // colour would differ from it.
        const QColor ink = theme.rolesFor(page).scheme.onSurface;
        for (const QString name : { "themeRow", "currencyRow", "accountRow" }) {
            auto *row = child<QWidget>(page, name);
            auto *title = row->findChild<QLabel *>(QStringLiteral("rowTitle"));
            QVERIFY(title);
            QCOMPARE(title->palette().color(QPalette::WindowText), ink);
        }
        // Back to light, because the theme comes from the locator and not from the account this
        // test made for itself.
        theme.setMode(ThemeMode::light);
    }

    // Starts in German on a system whose first language is Ukrainian, then goes to the system
    // default and on to French. Each step checks the stored value, the event and the text on the
    // menu's face.
    void systemDefaultLanguageFollowsTheSystemAtOnce()
    {
        // The stored choice and the language on screen are set separately, and both must say
        // German for the page to start in a consistent state.
        account_->preferences.preferences().setSelectedLanguage(QStringLiteral("de"));
        screen_->setLanguage(QStringLiteral("de"));
        // Ukrainian stands before English here, unlike makePage's default. The page must take the
        // first entry and find the "uk" texts from "uk-UA".
        QWidget *page = makePage(*account_,
            *screen_,
            nullptr,
            QStringLiteral("2.3.0.41"),
            { QStringLiteral("uk-UA"), QStringLiteral("en-US") });
        auto *face = child<QAbstractButton>(page, QStringLiteral("languageMenu"));
        QCOMPARE(face->text(), QStringLiteral("Deutsch"));
        pickLanguage(page, 0);
        QCOMPARE(account_->preferences.preferences().selectedLanguage(), std::nullopt);
        // Following the system is stored as the absence of the key, not as an empty or special
        // value.
        QVERIFY(!account_->preferences.preferences().contains(QStringLiteral("selected_language")));
        QCOMPARE(events(), QStringList { "language_changed(language=system)" });
        QCOMPARE(face->text(), QStringLiteral("System Default"));
        // The window follows the system's language (Ukrainian here) without a restart.
        const auto ukrainian = lookupAppLocalizations(QStringLiteral("uk"));
        QCOMPARE(AppLocalizations::of().localeName(), QStringLiteral("uk"));
        // The widgets get their new texts through the event loop, so this check waits. Once the
        // row has changed, the button's text below can be compared directly.
        QTRY_COMPARE(rowTitle(page, QStringLiteral("currencyRow")), ukrainian->defaultCurrency());
        QCOMPARE(child<QAbstractButton>(page, QStringLiteral("logoutButton"))->text(),
            ukrainian->logout());
        // The row title "Language" is the same in every language.
        QCOMPARE(rowTitle(page, QStringLiteral("languageRow")), QStringLiteral("Language"));

        // Choosing it again changes and records nothing.
        pickLanguage(page, 0);
        QCOMPARE(events().size(), 1);
        // Another language is stored by its code.
        pickLanguage(page, 3);
        QCOMPARE(account_->preferences.preferences().selectedLanguage(), QStringLiteral("fr"));
        QCOMPARE(events().last(), QStringLiteral("language_changed(language=fr)"));
        QCOMPARE(face->text(), QStringLiteral("Français"));
    }

    // Follows the currency control through both endings: closed without a choice, which must leave
    // no trace, and a choice that first asks what to do with the older kits.
    void defaultCurrencyControlChangesTheDefault()
    {
        // Two kits, of which only the first has a cost. The event at the end says count=1, so a
        // kit without a cost is not counted among the older kits.
        account_->insertKit(QStringLiteral("k1"), 12.0);
        account_->insertKit(QStringLiteral("k2"), std::nullopt);
        QWidget *page = makePage(*account_, *screen_);
        auto *face = child<QAbstractButton>(page, QStringLiteral("currencyControl"));
        QCOMPARE(face->text(), QStringLiteral("$ US Dollar"));
        QCOMPARE(rowSubtitle(page, QStringLiteral("currencyRow")),
            QStringLiteral("For new kits, and for kits without a currency of their own."));

        // Closing the popover without a choice does nothing.
        QTest::mouseClick(face, Qt::LeftButton);
        auto *search = child<QLineEdit>(screen_->window(), QStringLiteral("currencySearch"));
        QVERIFY(search);
        QTest::keyClick(search, Qt::Key_Escape);
        QTRY_COMPARE(screen_->navigator().overlayCount(), 0);
        // The checks after this expect something not to happen. The wait gives a dialog or an
        // event time to appear, so their absence means something.
        QTest::qWait(50);
        QVERIFY(!child(screen_->window(), QStringLiteral("olderKitsDialog")));
        QVERIFY(events().isEmpty());

        QTest::mouseClick(face, Qt::LeftButton);
        // The popover was opened anew, so its search field is looked up again. The earlier pointer
        // belonged to the closed popover.
        search = child<QLineEdit>(screen_->window(), QStringLiteral("currencySearch"));
        QTest::keyClicks(search, QStringLiteral("euro"));
        // Return takes the match for the typed text. The stored code is EUR, while the event
        // writes it in lower case as "eur".
        QTest::keyClick(search, Qt::Key_Return);
        QWidget *dialog = nullptr;
        // The dialog appears some time after the key press. The pointer is assigned again on each
        // try until the lookup finds it.
        QTRY_VERIFY((dialog = child(screen_->window(), QStringLiteral("olderKitsDialog"))));
        QTest::mouseClick(child(dialog, QStringLiteral("olderKitsKeep")), Qt::LeftButton);
        QTRY_COMPARE(face->text(), QStringLiteral("€ Euro"));
        QCOMPARE(
            account_->scope->accountPreferences().defaultCurrency().code, QStringLiteral("EUR"));
        // The whole list is compared, so the abandoned first opening is proved once more to have
        // recorded nothing. "kept" is the answer given with the dialog's keep button.
        QCOMPARE(events(),
            QStringList { "currency_changed(currency=eur,from=usd,older_kits=kept,count=1)" });
    }

    // Signing out while the page shows empties the address and leaves the rest of the account card
    // in place.
    void accountRowShowsTheSignedInAddress()
    {
        QWidget *page = makePage(*account_, *screen_);
        QCOMPARE(rowTitle(page, QStringLiteral("accountRow")), QStringLiteral("ann@example.org"));
        account_->auth.signOut();
        // The sign-out reaches the page through the event loop. The row remains, and its title
        // becomes an empty string.
        QTRY_COMPARE(rowTitle(page, QStringLiteral("accountRow")), QString());
        QVERIFY(child(page, QStringLiteral("changePasswordButton"))->isVisible());
        QVERIFY(child(page, QStringLiteral("logoutButton"))->isVisible());
        QCOMPARE(
            rowTitle(page, QStringLiteral("deleteAccountRow")), QStringLiteral("Delete account"));
        QCOMPARE(rowSubtitle(page, QStringLiteral("deleteAccountRow")),
            QStringLiteral("Permanently remove your account and all its data"));
    }

    void accountActionsOpenTheirRoutes_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QSize>("size"); // invalid: a dialog sized by its content
        QTest::newRow("change password") << "changePasswordButton"
                                         << "Change Password Page" << QSize(480, 340);
        QTest::newRow("delete account") << "deleteAccountRow"
                                        << "Delete Account Page" << QSize(480, 720);
        QTest::newRow("logout") << "logoutButton"
                                << "Confirm Logout Dialog" << QSize();
    }
    // Each control must open exactly one route, known by its name. The two pages also have a fixed
    // size, while the logout dialog's row carries an invalid QSize, and so its size is not
    // compared.
    void accountActionsOpenTheirRoutes()
    {
        QFETCH(QString, control);
        QFETCH(QString, route);
        QFETCH(QSize, size);
        QWidget *page = makePage(*account_, *screen_);
        QTest::mouseClick(child(page, control), Qt::LeftButton);
        QTRY_COMPARE(screen_->navigator().overlayCount(), 1);
        QCOMPARE(screen_->navigator().topRoute()->name(), route);
        if (size.isValid())
            QCOMPARE(screen_->navigator().topRoute()->content()->size(), size);
        // Asking is all a click does: the account is still signed in.
        QCOMPARE(account_->users->currentUser()->uid, QStringLiteral("ann"));
    }

    void exportRowComesAndGoesWithItsFlag_data()
    {
        QTest::addColumn<bool>("onAtFirst");
        QTest::newRow("turned on") << false;
        QTest::newRow("turned off") << true;
    }
    // The page has to follow the flag while it is on show, in both directions, and its dividers
    // must change together with the row.
    void exportRowComesAndGoesWithItsFlag()
    {
        QFETCH(bool, onAtFirst);
        const QStringList on { FeatureFlags::collectionExport };
        // The fixture begins with the first state, and that is what gets cached. The wait below
        // must pass before another state is served, or the page could start with the new one.
        test::FeatureFlagsFixture features(onAtFirst ? on : QStringList {});
        QTRY_VERIFY(features.isReady());
        features.serve(onAtFirst ? QStringList {} : on);
        // Starts with the cached document, then learns the flag changed.
        const std::unique_ptr<FeatureFlags> flags = features.startFlags();
        QWidget *page = makePage(*account_,
            *screen_,
            flags.get(),
            QStringLiteral("2.3.0.41"),
            { QStringLiteral("en-US") },
            notingExport(*account_));
        const QStringList rows { QStringLiteral("accountRow"),
            QStringLiteral("exportRow"),
            QStringLiteral("deleteAccountRow") };
        const QStringList withExport = rows;
        const QStringList withoutExport { rows.first(), rows.last() };
        QWidget *card = child(page, QStringLiteral("accountRow"))->parentWidget();
        // Compared at once, without waiting, so this sees the state from the cache. The same
        // comparison with QTRY_COMPARE further down then waits for the served change.
        QCOMPARE(shownRows(page, rows), onAtFirst ? withExport : withoutExport);
        QCOMPARE(shownDividers(card), onAtFirst ? 2 : 1);
        QTRY_COMPARE(shownRows(page, rows), onAtFirst ? withoutExport : withExport);
        QCOMPARE(shownDividers(card), onAtFirst ? 1 : 2);
        // Only the row "turned on" ends with the export row visible, so only there can it be
        // clicked.
        if (!onAtFirst) {
            QCOMPARE(
                rowTitle(page, QStringLiteral("exportRow")), QStringLiteral("Export collection"));
            QTest::mouseClick(child(page, QStringLiteral("exportRow")), Qt::LeftButton);
            QCOMPARE(account_->opened, QStringList { QStringLiteral("export") });
        }
    }

    // A row that would open nothing is not offered, whatever the flag says.
    void exportRowStaysHiddenWithoutTheExport()
    {
        test::FeatureFlagsFixture features({ FeatureFlags::collectionExport });
        QTRY_VERIFY(features.isReady());
        // No export opener is passed, which is the one difference from the tests where the row
        // shows.
        QWidget *page = makePage(*account_, *screen_, &features.flags());
        // Makes sure that the flag really is on. Otherwise the hidden row would prove nothing
        // about the missing opener.
        QVERIFY(features.flags().isOn(FeatureFlags::collectionExport));
        QVERIFY(!child(page, QStringLiteral("exportRow"))->isVisible());
        QCOMPARE(shownDividers(child(page, QStringLiteral("accountRow"))->parentWidget()), 1);
    }

    void sponsorRowFollowsTheTier()
    {
        QWidget *page = makePage(*account_, *screen_);
        const QStringList rows { QStringLiteral("contactSupportRow"),
            QStringLiteral("facebookRow"),
            QStringLiteral("sponsorRow") };
        QCOMPARE(shownRows(page, rows), rows.mid(0, 2));
        account_->tiers.set(SponsorTier::ruby);
        // Compared directly after set(): the page answers a tier change within the call, without a
        // turn of the event loop.
        QCOMPARE(shownRows(page, rows), rows);
        QCOMPARE(
            rowTitle(page, QStringLiteral("sponsorRow")), QStringLiteral("Support Development"));
        QCOMPARE(rowSubtitle(page, QStringLiteral("sponsorRow")), QStringLiteral("Ruby Sponsor"));
        QTest::mouseClick(child(page, QStringLiteral("sponsorRow")), Qt::LeftButton);
        QTRY_COMPARE(screen_->navigator().overlayCount(), 1);
        QCOMPARE(screen_->navigator().topRoute()->name(), QStringLiteral("Sponsor Page"));
        QCOMPARE(screen_->navigator().topRoute()->content()->size(), QSize(560, 760));
        // Looks for the event among the others, because opening the page may record further ones.
        QVERIFY(events().contains(QStringLiteral("sponsor_page_opened()")));
        // Closes the sponsor page before the tier drops, so the last check is about the settings
        // page alone.
        screen_->navigator().pop();
        account_->tiers.set(SponsorTier::none);
        QCOMPARE(shownRows(page, rows), rows.mid(0, 2));
    }

    void helpRowsOpenSupportAndTheSocialPage()
    {
        QWidget *page = makePage(*account_, *screen_);
        QTest::mouseClick(child(page, QStringLiteral("contactSupportRow")), Qt::LeftButton);
        QTest::mouseClick(child(page, QStringLiteral("facebookRow")), Qt::LeftButton);
        // Two clicks give two openings, so the social page is opened by one address and not by
        // both of those it was given.
        QCOMPARE(account_->opened.size(), 2);
        QVERIFY(account_->opened.first().startsWith(QStringLiteral("mailto:help@mosalo.test")));
        // The support e-mail names the version the page shows.
        QVERIFY(QUrl::fromPercentEncoding(account_->opened.first().toUtf8())
                    .contains(QStringLiteral("Version: 2.3.0.41")));
        QCOMPARE(account_->opened.last(), QStringLiteral("fb://page/maker"));
    }

    void versionLineShowsOnlyWithAVersion_data()
    {
        QTest::addColumn<QString>("version");
        QTest::newRow("version") << "2.3.0.41";
        QTest::newRow("none") << "";
    }
    void versionLineShowsOnlyWithAVersion()
    {
        QFETCH(QString, version);
        QWidget *page = makePage(*account_, *screen_, nullptr, version);
        auto *line = child<QLabel>(page, QStringLiteral("settingsVersion"));
        // The label exists in both cases. With an empty version it is hidden, so no bare
        // "Version:" shows.
        QCOMPARE(line->isVisible(), !version.isEmpty());
        if (!version.isEmpty())
            QCOMPARE(line->text(), QStringLiteral("Version: 2.3.0.41"));
    }

    void everyTextFitsItsPlace_data()
    {
        QTest::addColumn<QString>("language");
        for (const char *language : { "en", "de", "uk", "fr", "nl", "es" })
            QTest::newRow(language) << QString::fromLatin1(language);
    }
    // The optional rows are switched on first, through the export flag and a sponsor tier, so that
    // their texts are measured too.
    void everyTextFitsItsPlace()
    {
        QFETCH(QString, language);
        screen_->setLanguage(language);
        test::FeatureFlagsFixture features({ FeatureFlags::collectionExport });
        QTRY_VERIFY(features.isReady());
        account_->tiers.set(SponsorTier::sapphire);
        QWidget *page = makePage(*account_,
            *screen_,
            &features.flags(),
            QStringLiteral("2.3.0.41"),
            { QStringLiteral("en-US") },
            notingExport(*account_));
        QVERIFY(child(page, QStringLiteral("exportRow"))->isVisible());
        // The whole page without scrolling, in the narrowest window.
        page->resize(kNarrowestPageWidth, 1100);
        QTest::qWait(20);
        // Confirms that the texts measured below are in the language of this row and not in a
        // fallback.
        QCOMPARE(AppLocalizations::of().localeName(), language);
        // Comparing lists rather than a count makes a failure report the texts that do not fit.
        QCOMPARE(overflowingTexts(page), QStringList {});
    }
};

MOSALO_TEST(DesktopSettingsPageTest)

MOSALO_SCREENSHOT_SCENE(DesktopSettingsPage, [](test::ScreenshotScene &scene) {
    SettingsAccount account;
    // SettingsAccount stores the light mode, so the variant's mode is written over it before
    // anything reads it for the page.
    account.preferences.preferences().setThemeMode(toStoredName(scene.variant().mode));
    // The first ThemeCubit was built with the light mode. It is closed and replaced before
    // makePage, because the page takes a reference to the object held at that moment.
    account.theme->close();
    account.theme = std::make_unique<ThemeCubit>(account.preferences.preferences());
    account.tiers.set(SponsorTier::ruby);
    test::FeatureFlagsFixture features({ FeatureFlags::collectionExport });
    QTRY_VERIFY(features.isReady());
    // 1060 is taller than the 760 of makePage, so window and page are both enlarged for the
    // picture.
    scene.screen().window()->resize(kPageSize.width(), 1060);
    QWidget *page = makePage(account,
        scene.screen(),
        &features.flags(),
        QStringLiteral("2.3.0.41"),
        { QStringLiteral("en-US") },
        notingExport(account));
    page->resize(kPageSize.width(), 1060);
    scene.save(page, QStringLiteral("settings_page"));
    QTest::mouseClick(page->findChild<QWidget *>(QStringLiteral("languageMenu")), Qt::LeftButton);
    // The window is saved here and not the page, because the open menu lies over the page as a
    // part of the window.
    scene.save(scene.screen().window(), QStringLiteral("settings_language_menu"));
    scene.screen().navigator().pop();
    // Ukrainian, the language whose texts run longest, in this variant's theme.
    if (scene.variant().language == QStringLiteral("en")) {
        scene.screen().setLanguage(QStringLiteral("uk"));
        QTest::qWait(250);
        test::saveScreenshot(page, QStringLiteral("settings_page_uk_") + scene.variant().name);
    }
    // Nothing like cleanup() runs for a scene. The page belongs to the scene's window, which
    // outlives this function, so it is deleted before the account and the flags declared above go.
    delete page;
})

#include "desktop_settings_page_test.moc"
