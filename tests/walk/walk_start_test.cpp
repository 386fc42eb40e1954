// Starting the program: the first start's theme, a link it was started with, signing up, quitting
// and coming back signed in, a damaged account database, an account without early access, and
// an update the maker requires.
#include "walk_fixture.h"

class WalkStartTest : public WalkFixture {
    Q_OBJECT
private Q_SLOTS:
    // A first start follows the system's appearance; an installation that ran before the theme
    // setting existed starts light; a chosen theme is kept.
    void startUpStoresTheDefaultTheme_data()
    {
        QTest::addColumn<bool>("ranBefore");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<ThemeMode>("shown");
        QTest::newRow("first start") << false << QString() << "system" << ThemeMode::system;
        QTest::newRow("ran before, no theme") << true << QString() << "light" << ThemeMode::light;
        QTest::newRow("dark chosen") << true << "dark"
                                     << "dark" << ThemeMode::dark;
    }

    void startUpStoresTheDefaultTheme()
    {
        QFETCH(bool, ranBefore);
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        QFETCH(ThemeMode, shown);
        Installation installation;
        {
            MosaSharedPreferences before(installation.preferencesFile());
            test::awaitTask(before.initialize());
            if (ranBefore)
                before.setFirstLaunchTimestamp(1'700'000'000'000);
            if (!stored.isEmpty())
                before.setThemeMode(stored);
            QVERIFY(before.sync());
        }
        auto root = installation.launch();
        QCOMPARE(root->theme()->state(), shown);
        QCOMPARE(locator().get<AppTheme>().mode(), shown);
        test::awaitTask(root->shutDown());
        root.reset();
        MosaSharedPreferences after(installation.preferencesFile());
        test::awaitTask(after.initialize());
        QVERIFY(after.contains(QStringLiteral("theme_mode")));
        QCOMPARE(after.themeMode(), expected);
    }

    // A web address the program was started with opens in the browser; any other address that
    // is not one of the program's own links is dropped.
    void aStartingLinkOpensOnlyWhenItIsAWebAddress_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("opened");
        QTest::newRow("web") << "https://mosalo.app/help" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("other scheme") << "ssh://example.org" << false;
    }

    void aStartingLinkOpensOnlyWhenItIsAWebAddress()
    {
        QFETCH(QString, link);
        QFETCH(bool, opened);
        Installation installation;
        auto root = installation.launch(link);
        QCOMPARE(*installation.opened, opened ? QList<QUrl> { QUrl(link) } : QList<QUrl> {});
        test::awaitTask(root->shutDown());
    }

    void signUpQuitAndComeBackSignedIn()
    {
        Installation installation;
        auto root = installation.launch();
        signUp(*root, QStringLiteral("walker@example.org"), true);

        QTRY_VERIFY_WITH_TIMEOUT(root->accountWindow(), kScreenLimitMs);
        QVERIFY(root->accountWindow()->isVisible());
        QCOMPARE(root->session()->state(),
            InitialState(InitialInitializationComplete { userIdOf(*root) }));
        picture(*root, QStringLiteral("04_workspace"));
        const QString userId = userIdOf(*root);

        // Quit: the window goes, then the account's database is closed.
        test::awaitTask(root->shutDown());
        root.reset();

        auto again = installation.launch();
        QStringList states;
        QObject::connect(again->session(),
            &StateHolderBase::stateChanged,
            this,
            [&states, session = again->session()] { states << textForm(session->state()); });
        QTRY_VERIFY_WITH_TIMEOUT(again->accountWindow(), kScreenLimitMs);
        QCOMPARE(userIdOf(*again), userId);
        // Straight into the workspace: the sign-in page was never shown.
        QVERIFY(!again->window()->findChild<DesktopSignInPage *>());
        for (const QString &state : states)
            QVERIFY2(!state.contains(QStringLiteral("signInRequired")), qPrintable(state));
        picture(*again, QStringLiteral("05_workspace_after_restart"));

        // Signing out lets go of the account's window and objects while the database is still
        // open, then closes it and shows the sign-in page.
        auto &databases = locator().get<SyncDatabaseService>();
        QStringList order;
        connect(&again->accountWindow()->scope(), &QObject::destroyed, this, [&] {
            order << (databases.uid() ? QStringLiteral("scope gone, database open")
                                      : QStringLiteral("scope gone, database closed"));
        });
        test::awaitTask(again->session()->logout());
        QCOMPARE(order, QStringList { QStringLiteral("scope gone, database open") });
        QVERIFY(!databases.uid());
        QVERIFY(waitFor<DesktopSignInPage>(*again));
        QVERIFY(!again->accountWindow());
        test::awaitTask(again->shutDown());
    }

    // An account database that is not a database shows the error screen with Retry, not an
    // endless loading screen, and Retry tries again.
    void aBrokenDatabaseShowsTheErrorScreen()
    {
        Installation installation;
        QString userId;
        {
            auto root = installation.launch();
            signUp(*root, QStringLiteral("broken@example.org"));
            QTRY_VERIFY_WITH_TIMEOUT(root->accountWindow(), kScreenLimitMs);
            userId = userIdOf(*root);
            test::awaitTask(root->shutDown());
        }
        const QString file
            = installation.folder.filePath(QStringLiteral("data/powersync-%1.db").arg(userId));
        QVERIFY(QFile::exists(file));
        QFile broken(file);
        QVERIFY(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
        broken.write(QByteArray(8192, 'x'));
        broken.close();

        auto root = installation.launch();
        QTRY_VERIFY_WITH_TIMEOUT(
            std::holds_alternative<InitialError>(root->session()->state()), kScreenLimitMs);
        auto *retry = root->window()->findChild<QPushButton *>(QStringLiteral("retryButton"));
        QVERIFY(retry);
        QTRY_VERIFY(retry->isVisible());
        picture(*root, QStringLiteral("08_database_error"));
        QTest::mouseClick(retry, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(
            std::holds_alternative<InitialError>(root->session()->state()), kScreenLimitMs);
        QVERIFY(!root->accountWindow());
        test::awaitTask(root->shutDown());
    }

    void anAccountWithoutAccessAsksAndSignsOut()
    {
        server_->desktopAccess().setNewAccountsAllowed(false);
        Installation installation;
        auto root = installation.launch();
        signUp(*root, QStringLiteral("early@example.org"));

        auto *access = waitFor<DesktopAccessPage>(*root);
        QVERIFY(access);
        picture(*root, QStringLiteral("06_access_needed"));
        click(*access, "requestAccessButton");
        QTRY_VERIFY_WITH_TIMEOUT(
            textForm(root->session()->state()).contains(QStringLiteral("requested")),
            kScreenLimitMs);
        access = waitFor<DesktopAccessPage>(*root);
        QVERIFY(access);
        picture(*root, QStringLiteral("07_access_requested"));

        click(*access, "logoutButton");
        auto *signIn = waitFor<DesktopSignInPage>(*root);
        QVERIFY(signIn);
        // The e-mail is not remembered after a sign-out.
        QVERIFY(signIn->findChild<QLineEdit *>(QStringLiteral("emailField"))->text().isEmpty());
        QVERIFY(!root->accountWindow());
        test::awaitTask(root->shutDown());
        server_->desktopAccess().setNewAccountsAllowed(true);
    }

    // A collection synced in from the phone, seen in the statistics tab in mid-December: the
    // year at a glance with its recap, a year back, the amounts hidden, and the recap saved as an
    // image whose name the save dialog completes.
    // The maker marks this version as required. A dialog that cannot be closed blocks the
    // window from the start, before sign-in; run from its build folder the program cannot update
    // itself, so the dialog only shows the way to the website. The next start shows it before
    // the maker's service answers; once the maker lifts it, the next policy check removes it.
    void theMakerRequiresAnUpdateAndTheWindowWaitsForIt()
    {
        devserver::DesktopUpdateRoutes &updates = server_->desktopUpdates();
        updates.setPolicy(QStringLiteral("required"));
        Installation installation;
        auto root = installation.launch();
        QWidget *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (dialog = visibleNamed(*root, "desktopForceUpdateDialog")), kScreenLimitMs);
        QVERIFY(updates.lastPolicyRequest());
        QCOMPARE(updates.lastPolicyRequest()->query.queryItemValue(QStringLiteral("version")),
            QString::fromUtf8(build::kAppVersion));
        QVERIFY(!updates.lastPolicyRequest()
                     ->headers.value(QStringLiteral("X-Mosalo-Install"))
                     .isEmpty());
        QVERIFY(visibleNamed(*root, "desktopForceUpdateWebsite"));
        QVERIFY(!visibleNamed(*root, "desktopForceUpdateRetry"));
        QVERIFY(!visibleNamed(*root, "desktopForceUpdateRestart"));
        picture(*root, QStringLiteral("65_update_required"));
        clickWidget(*root, "desktopForceUpdateWebsite");
        QCOMPARE(installation.opened->last(), QUrl(QString::fromUtf8(build::kWebsite)));
        // Neither Escape nor a click beside it closes it.
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTest::mouseClick(root->window(), Qt::LeftButton, {}, QPoint(5, 5));
        QCoreApplication::processEvents();
        QVERIFY(visibleNamed(*root, "desktopForceUpdateDialog"));
        test::awaitTask(root->shutDown());
        root.reset();

        // The maker's service cannot be reached at the next start: the stored answer holds.
        updates.setPolicyAnswer(503, QByteArray());
        ManualTimerSource timers;
        root = installation.launch(std::nullopt, &timers);
        QTRY_VERIFY_WITH_TIMEOUT(visibleNamed(*root, "desktopForceUpdateDialog"), kScreenLimitMs);

        updates.setPolicy(QStringLiteral("none"));
        timers.advance(std::chrono::minutes(30));
        QTRY_VERIFY_WITH_TIMEOUT(!visibleNamed(*root, "desktopForceUpdateDialog"), kScreenLimitMs);
        auto *signIn = waitFor<DesktopSignInPage>(*root);
        QVERIFY(signIn);
        picture(*root, QStringLiteral("66_update_lifted"));
        // No update can be installed from here, so the sidebar never offers a restart.
        signUp(*root, QStringLiteral("updates@example.org"));
        QTRY_VERIFY_WITH_TIMEOUT(root->accountWindow(), kScreenLimitMs);
        QVERIFY(!visibleNamed(*root, "sidebarRestartToUpdate"));
        test::awaitTask(root->shutDown());
    }
};

MOSALO_TEST(WalkStartTest)
#include "walk_start_test.moc"
