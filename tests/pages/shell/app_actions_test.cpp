/*
 * Exercises the shell's actions: picking a language, confirming a logout, writing to support,
 * naming platforms and opening the Facebook page. Before each data row init() builds a new screen,
 * preferences and recorded analytics, then an AppActions on top of them. Its URL opener is a
 * lambda that stores the address in opened_ and answers with openSucceeds_, so addresses are
 * recorded instead of launched. A test sets openSucceeds_ first, runs the action, and then
 * compares opened_, the analytics calls and the labels found by object name in the window.
 */
#include "pages/app_actions/app_actions.h"

#include "build_settings.h"

#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "services/mosa_shared_preferences.h"
#include "shell_test_support.h"
#include "support/screen_fixture.h"
#include "support/temp_preferences.h"
#include "support/test_registry.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>

#include <stdexcept>

using namespace mosalo;

class AppActionsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        screen_ = std::make_unique<test::ScreenFixture>();
        preferences_ = std::make_unique<test::TempPreferences>();
        analytics_ = std::make_unique<test::RecordedAnalytics>();
        opened_.clear();
        openSucceeds_ = true;
        // Fixed values, so the tests below can spell out the exact addresses they expect in
        // opened_.
        AppActionAddresses addresses { QStringLiteral("help@mosalo.test"),
            QStringLiteral("fb://page/maker"),
            QStringLiteral("https://www.facebook.com/maker") };
        // The lambda captures this and reads openSucceeds_ when it is called, so a test can still
        // change the answer after init() has run.
        actions_ = std::make_unique<AppActions>(*analytics_->manager,
            preferences_->preferences(),
            screen_->localization(),
            addresses,
            [this](const QUrl &url) {
                opened_ << url;
                return openSucceeds_;
            });
    }
    void cleanup()
    {
        // Taken down in the reverse order of init(): AppActions was built from the other three
        // objects, so it goes before them.
        actions_.reset();
        analytics_.reset();
        preferences_.reset();
        screen_.reset();
    }

    void selectLanguageStoresAndApplies_data()
    {
        // QFETCH must name the same type as the column, so the optional is used in both places; an
        // empty optional means that no language was picked.
        QTest::addColumn<std::optional<QString>>("picked");
        QTest::addColumn<QString>("shown");
        QTest::newRow("German") << std::optional<QString>("de") << "de";
        QTest::newRow("none follows the device") << std::optional<QString>() << "fr";
        QTest::newRow("unsupported follows the device") << std::optional<QString>("xx") << "fr";
    }
    void selectLanguageStoresAndApplies()
    {
        QFETCH(std::optional<QString>, picked);
        QFETCH(QString, shown);
        // Starting from a stored "nl" makes the empty row meaningful: the old choice has to be
        // cleared, not merely never written.
        preferences_->preferences().setSelectedLanguage(QStringLiteral("nl"));
        // The device reports a language with a region, yet the rows expect "fr": fr-CA is matched
        // to the plain French catalogue.
        actions_->setDeviceLanguages({ QStringLiteral("fr-CA") });
        actions_->selectLanguage(picked);
        // The pick is stored as given even when it is not supported: "xx" is read back as "xx"
        // while the catalogue shown is "fr".
        QCOMPARE(preferences_->preferences().selectedLanguage(), picked);
        QVERIFY(preferences_->preferences().sync());
        QCOMPARE(screen_->localization().catalogue()->localeName(), shown);
    }

    void applySelectedLanguageReadsTheStoredChoice()
    {
        // Written straight to the preferences, without selectLanguage(), so the test covers a
        // choice that was stored earlier.
        preferences_->preferences().setSelectedLanguage(QStringLiteral("uk"));
        actions_->applySelectedLanguage();
        QCOMPARE(screen_->localization().catalogue()->localeName(), QStringLiteral("uk"));
    }

    void confirmLogoutSignsOutOnlyOnYes_data()
    {
        // The object name of the button to press.
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("logouts");
        QTest::newRow("yes") << "confirmLogoutYes" << 1;
        QTest::newRow("cancel") << "confirmLogoutCancel" << 0;
    }
    void confirmLogoutSignsOutOnlyOnYes()
    {
        QFETCH(QString, button);
        QFETCH(int, logouts);
        int started = 0;
        // The sign-out is passed in as a coroutine, and the counter shows how often it was
        // started.
        confirmLogout(screen_->window(), [&started]() -> QCoro::Task<> {
            ++started;
            co_return;
        });
        auto *title = screen_->window()->findChild<QLabel *>(QStringLiteral("confirmLogoutTitle"));
        QVERIFY(title);
        QCOMPARE(title->text(), QStringLiteral("Are you sure you want to logout?"));
        // Opening the dialog also counts as a screen view, and it must be the latest one.
        QCOMPARE(screen_->screenViews().last(), QStringLiteral("Confirm Logout Dialog"));
        auto *pressed = screen_->window()->findChild<QPushButton *>(button);
        QVERIFY(pressed);
        QTest::mouseClick(pressed, Qt::LeftButton);
        // Waits until the dialog has left the overlay stack before counting, so the 0 of the
        // cancel row is not read too early.
        QTRY_COMPARE(screen_->navigator().overlayCount(), 0);
        QCOMPARE(started, logouts);
    }

    void confirmLogoutShowsAFailedSignOut()
    {
        confirmLogout(screen_->window(), []() -> QCoro::Task<> {
            // The co_return after the throw is never reached, but it makes the lambda a coroutine.
            // The exception is therefore kept in the task and appears when the task is awaited,
            // instead of escaping from the call itself.
            throw std::runtime_error("The database is still busy");
            co_return;
        });
        QTest::mouseClick(
            screen_->window()->findChild<QPushButton *>(QStringLiteral("confirmLogoutYes")),
            Qt::LeftButton);
        // The assignment inside QTRY_VERIFY is repeated until the label exists, so message is set
        // once the wait succeeds.
        QLabel *message = nullptr;
        QTRY_VERIFY((
            message = screen_->window()->findChild<QLabel *>(QStringLiteral("messageDialogText"))));
        // The exception's own text is shown unchanged; the dialog title tells that it came from
        // the logout.
        QCOMPARE(message->text(), QStringLiteral("The database is still busy"));
        auto *title = screen_->window()->findChild<QLabel *>(QStringLiteral("messageDialogTitle"));
        QVERIFY(title);
        QCOMPARE(title->text(), QStringLiteral("Logout Error"));
    }

    void contactSupportOpensTheMail_data()
    {
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QStringList>("events");
        // The tap is recorded in both rows, the sent event only when the opener answered true.
        QTest::newRow("mail application opens it")
            << true << QStringList { "support_tapped()", "support_email_sent()" };
        QTest::newRow("nothing opens it") << false << QStringList { "support_tapped()" };
    }
    void contactSupportOpensTheMail()
    {
        QFETCH(bool, opens);
        QFETCH(QStringList, events);
        openSucceeds_ = opens;
        actions_->contactSupport(
            screen_->window(), QStringLiteral("1.4.2.57"), { QStringLiteral("14.5"), "Mac15,3" });
        QCOMPARE(opened_.size(), 1);
        const QUrl mail = opened_.first();
        QCOMPARE(mail.scheme(), QStringLiteral("mailto"));
        QCOMPARE(mail.path(), QStringLiteral("help@mosalo.test"));
        // The subject and body are percent-encoded in the address; FullyDecoded turns them back
        // into plain text with real line breaks.
        const QUrlQuery query(mail);
        // The system this build is for, never another one.
        const QString system = QString::fromUtf8(build::kPlatform) == QLatin1String("macos")
            ? QStringLiteral("macOS")
            : QStringLiteral("Linux");
        QCOMPARE(query.queryItemValue("subject", QUrl::FullyDecoded),
            QStringLiteral("Mosalo %1 Support").arg(system));
        // Three line breaks come before the version block. On macOS the filled line reads "macOS
        // version: 14.5".
        QCOMPARE(query.queryItemValue("body", QUrl::FullyDecoded),
            QStringLiteral("\n\n\nMosalo\nVersion: 1.4.2.57\n%1 version: 14.5\nDevice: Mac15,3")
                .arg(system));
        QCOMPARE(analytics_->sink->calls, events);
        auto *message = screen_->window()->findChild<QLabel *>(QStringLiteral("messageDialogText"));
        // The message dialog must appear exactly when opening failed, so the successful row ends
        // at the return below.
        QCOMPARE(message != nullptr, !opens);
        if (!message)
            return;
        const QString email = QString::fromUtf8(build::kSupportEmail);
        QCOMPARE(message->text(),
            QStringLiteral("Could not open email app. Please email us directly at ") + email);
        // Changing the language while the dialog is open must translate its text in place; the
        // address after it stays the same.
        screen_->localization().applyLanguage(QStringLiteral("de"), {});
        QTRY_COMPARE(message->text(),
            QStringLiteral("E-Mail-App konnte nicht geöffnet werden. Bitte schreiben Sie uns "
                           "direkt an ")
                + email);
    }

    void platformWordsReadAsTheirSystemsAreKnown_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("name");
        QTest::newRow("linux") << "linux"
                               << "Linux";
        QTest::newRow("macos") << "macos"
                               << "macOS";
        QTest::newRow("windows") << "windows"
                                 << "Windows";
        // A word without a known display name is returned unchanged.
        QTest::newRow("unknown word as it stands") << "haiku"
                                                   << "haiku";
    }
    void platformWordsReadAsTheirSystemsAreKnown()
    {
        QFETCH(QString, word);
        QFETCH(QString, name);
        QCOMPARE(platformDisplayName(word), name);
    }

    void facebookPageFallsBackToTheBrowser_data()
    {
        QTest::addColumn<bool>("appOpens");
        QTest::addColumn<QStringList>("opened");
        // The lists are in order of attempt: the application's address first, the web address only
        // after a refusal.
        QTest::newRow("application opens it") << true << QStringList { "fb://page/maker" };
        QTest::newRow("browser when the application does not")
            << false << QStringList { "fb://page/maker", "https://www.facebook.com/maker" };
    }
    void facebookPageFallsBackToTheBrowser()
    {
        QFETCH(bool, appOpens);
        QFETCH(QStringList, opened);
        // One answer serves both attempts, so in the second row the browser address is refused
        // too; it must still be tried just once.
        openSucceeds_ = appOpens;
        actions_->openFacebookPage();
        QStringList urls;
        for (const QUrl &url : opened_)
            urls << url.toString();
        QCOMPARE(urls, opened);
        // One event is recorded however many addresses were tried.
        QCOMPARE(analytics_->sink->calls, QStringList { "open_facebook_page()" });
    }

private:
    std::unique_ptr<test::ScreenFixture> screen_;
    std::unique_ptr<test::TempPreferences> preferences_;
    std::unique_ptr<test::RecordedAnalytics> analytics_;
    std::unique_ptr<AppActions> actions_;
    QList<QUrl> opened_;
    bool openSucceeds_ = true;
};

MOSALO_TEST(AppActionsTest)
#include "app_actions_test.moc"
