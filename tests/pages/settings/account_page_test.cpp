// The phone layout's account screen over the real account repository: what a registered user
// and a guest see, what each tile opens, and that it follows the signed-in user and the language.
#include "l10n/texts/settings_texts.h"
#include "pages/settings/account_page.h"
#include "pages/settings/views/settings_colors.h"
#include "platform/auth/auth_client.h"
#include "repos/user_repository.h"
#include "services/analytics_collector.h"
#include "services/analytics_manager.h"
#include "styles/app_theme.h"
#include "styles/theme_data.h"
#include "support/fake_auth_client.h"
#include "support/recording_analytics_sink.h"
#include "support/screen_fixture.h"
#include "support/screenshots.h"
#include "support/temp_preferences.h"
#include "support/test_registry.h"

#include <QTest>

#include <memory>

using namespace mosalo;

// Lets an optional user be stored in a test data column. The macro has to stand outside any
// namespace.
Q_DECLARE_METATYPE(std::optional<mosalo::AuthUser>)

namespace {

// The account repository over a sign-in client the test drives.
struct AccountOf {
    // The repository is built from the three members before it, so the initialisers depend on the
    // order in which the members are declared.
    AccountOf()
        : preferences(std::make_unique<test::TempPreferences>())
        , analytics(
              std::make_unique<AnalyticsManager>(std::make_shared<test::RecordingAnalyticsSink>(),
                  std::make_unique<AnalyticsCollectorClient>(
                      test::quietCollectorSettings(), test::offlineCollectorSources())))
        , users(std::make_unique<UserRepository>(
              auth, preferences->preferences(), *analytics, UserRepositorySettings {}))
    {
    }

    // Keep this order: members are built from top to bottom and destroyed in reverse, so the
    // repository, declared last, goes away before the objects it was given.
    test::FakeAuthClient auth;
    std::unique_ptr<test::TempPreferences> preferences;
    std::unique_ptr<AnalyticsManager> analytics;
    std::unique_ptr<UserRepository> users;
};

// Searches the whole widget tree by object name and returns null if there is no such tile. A tile
// that is merely hidden is still found.
QWidget *tile(const QWidget &page, const char *name)
{
    return page.findChild<QWidget *>(QString::fromLatin1(name));
}

// Titles follow the order of the names listed here, not the position on screen, and absent tiles
// are skipped. The account tile therefore comes first and the delete tile last.
QStringList tileTitles(const QWidget &page)
{
    QStringList titles;
    for (const char *name :
        { "accountTile", "signUpTile", "changePasswordTile", "deleteAccountTile" })
        if (QWidget *row = tile(page, name))
            titles << row->accessibleName();
    return titles;
}

} // namespace

class AccountPageTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<test::ScreenFixture> screen_;
    std::unique_ptr<AccountOf> account_;
    QStringList opened_;

    // The page works on the repository inside account_, so it must be gone before cleanup() resets
    // that. Tests ensure this by keeping the page in a local variable. The three actions only log
    // their name in opened_.
    std::unique_ptr<AccountPage> makePage()
    {
        auto page = std::make_unique<AccountPage>(*account_->users,
            AccountPageActions { [this] { opened_ << "sign up"; },
                [this] { opened_ << "change password"; },
                [this] { opened_ << "delete account"; } });
        page->resize(390, 700);
        page->show();
        return page;
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row, so no sign-in, language or
    // logged action carries over.
    void init()
    {
        screen_ = std::make_unique<test::ScreenFixture>();
        account_ = std::make_unique<AccountOf>();
        opened_.clear();
    }
    void cleanup()
    {
        // Taken down in the reverse order of init().
        account_.reset();
        screen_.reset();
    }

    void guestIsNobodyOrAGuestAccount_data()
    {
        QTest::addColumn<std::optional<AuthUser>>("user");
        QTest::addColumn<bool>("guest");
        QTest::newRow("nobody signed in") << std::optional<AuthUser>() << true;
        QTest::newRow("anonymous")
            << std::optional<AuthUser>(AuthUser { "g1", std::nullopt, true }) << true;
        // Not flagged as anonymous, yet still a guest: lacking an e-mail address is enough.
        QTest::newRow("no e-mail address")
            << std::optional<AuthUser>(AuthUser { "g2", std::nullopt, false }) << true;
        QTest::newRow("e-mail account")
            << std::optional<AuthUser>(AuthUser { "ann", QStringLiteral("ann@example.org"), false })
            << false;
    }
    void guestIsNobodyOrAGuestAccount()
    {
        QFETCH(std::optional<AuthUser>, user);
        QFETCH(bool, guest);
        QCOMPARE(isGuestOrSignedOut(user), guest);
    }

    void registeredUserSeesTheAddressChangePasswordAndDelete()
    {
        // The fake client gives the user an e-mail address built from this name, and the account
        // row shows it as its title.
        account_->auth.signIn(QStringLiteral("ann"));
        auto page = makePage();
        QCOMPARE(page->findChild<AccountPageFrame *>()->title(), QStringLiteral("Account"));
        QCOMPARE(tileTitles(*page),
            QStringList({ "ann@example.org", "Change password", "Delete account" }));
        QCOMPARE(tile(*page, "accountTile")->accessibleDescription(), QString());
        QCOMPARE(tile(*page, "accountTile")->property("iconCodePoint").toInt(), 0xE7FD);
        QCOMPARE(tile(*page, "deleteAccountTile")->accessibleDescription(),
            QStringLiteral("Permanently remove your account and all its data"));
        QVERIFY(tile(*page, "deleteAccountTile")->property("danger").toBool());
        QVERIFY(!tile(*page, "changePasswordTile")->property("danger").toBool());

        // The account row opens nothing; the others open their pages.
        QTest::mouseClick(tile(*page, "accountTile"), Qt::LeftButton);
        QTest::mouseClick(tile(*page, "changePasswordTile"), Qt::LeftButton);
        QTest::mouseClick(tile(*page, "deleteAccountTile"), Qt::LeftButton);
        // The log keeps click order, and the click on the account row left no entry in it.
        QCOMPARE(opened_, QStringList({ "change password", "delete account" }));
    }

    void guestSeesTheSignUpOffer()
    {
        // Nobody has signed in at this point, and the page treats that as a guest account.
        auto page = makePage();
        QCOMPARE(tileTitles(*page),
            QStringList({ "Guest account", "Sign up to keep your data", "Delete account" }));
        QCOMPARE(tile(*page, "accountTile")->accessibleDescription(),
            QStringLiteral("Not signed up: your data is tied to this device only"));
        // A registered user gets a different code point, so the icon has to follow the kind of
        // account.
        QCOMPARE(tile(*page, "accountTile")->property("iconCodePoint").toInt(), 0xE7FF);
        QCOMPARE(tile(*page, "signUpTile")->accessibleDescription(),
            QStringLiteral("A free account lets you restore everything on a new device"));
        QTest::mouseClick(tile(*page, "signUpTile"), Qt::LeftButton);
        QCOMPARE(opened_, QStringList { "sign up" });
    }

    void followsTheSignedInUserAndTheLanguage()
    {
        // The same page is kept throughout, so each change below has to reach a page that is
        // already open.
        auto page = makePage();
        QVERIFY(tile(*page, "signUpTile"));
        account_->auth.signIn(QStringLiteral("bea"));
        // Checked without returning to the event loop: the row must have left the page's children
        // by the time signIn() returns. Hiding it or calling deleteLater() would not be enough.
        QVERIFY(!tile(*page, "signUpTile"));
        QCOMPARE(tileTitles(*page).first(), QStringLiteral("bea@example.org"));
        account_->auth.signOut();
        QCOMPARE(tileTitles(*page).first(), QStringLiteral("Guest account"));

        screen_->setLanguage(QStringLiteral("de"));
        // QTRY_COMPARE runs the event loop until the title matches or time runs out, so the new
        // language may arrive a little later.
        QTRY_COMPARE(page->findChild<AccountPageFrame *>()->title(), SettingsTexts::of().account());
        QCOMPARE(tileTitles(*page).last(), SettingsTexts::of().deleteAccount());
        // If the language had not changed at all, both sides of the checks above would be in
        // English and still agree. This line rules that out.
        QVERIFY(tileTitles(*page).last() != QStringLiteral("Delete account"));
    }

    void paintsOnTheSettingsBackground()
    {
        account_->auth.signIn(QStringLiteral("ann"));
        auto page = makePage();
        const QImage picture = page->grab().toImage();
        // Below the app bar and the tiles, the page's own background shows.
        QCOMPARE(picture.pixelColor(5, picture.height() - 5), settingsPageBackground(page.get()));
        // A point 5 pixels from the top left corner lies within the app bar, so its colour comes
        // from the theme's roles.
        QCOMPARE(picture.pixelColor(5, 5),
            AppTheme::of(page.get()).rolesFor(page.get()).appBarBackground);
    }
};

MOSALO_TEST(AccountPageTest)

MOSALO_SCREENSHOT_SCENE(AccountPage, [](test::ScreenshotScene &scene) {
    // Declared before both pages, so it outlives them.
    AccountOf account;
    {
        // The inner block destroys the guest page before the sign-in, so the second picture shows
        // a page built with the user already present. The actions can stay empty because nothing
        // is clicked.
        AccountPage page(*account.users, {});
        page.resize(390, 560);
        page.show();
        scene.save(&page, QStringLiteral("account_page_guest"));
    }
    account.auth.signIn(QStringLiteral("ann"));
    AccountPage page(*account.users, {});
    page.resize(390, 560);
    page.show();
    scene.save(&page, QStringLiteral("account_page_registered"));
})

#include "account_page_test.moc"
