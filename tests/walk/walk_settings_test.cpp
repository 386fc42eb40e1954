// The settings tab: the look, the password and the account's deletion, and a change of look
// while pages, dialogs and popovers are open.
#include "walk_fixture.h"

class WalkSettingsTest : public WalkFixture {
    Q_OBJECT
private Q_SLOTS:
    // The settings tab: dark theme and German chosen there show at once; the password is
    // changed and the next sign-in takes the new one; deleting the account ends at the sign-in
    // page.
    void settingsChangeTheLookThePasswordAndDeleteTheAccount()
    {
        Installation installation;
        auto root = installation.launch();
        const QString email = QStringLiteral("settings@example.org");
        signUp(*root, email);
        QTRY_VERIFY_WITH_TIMEOUT(root->accountWindow(), kScreenLimitMs);

        openSettings(*root);
        picture(*root, QStringLiteral("12_settings"));
        clickWidget(*root, "themeSegment_dark");
        QTRY_COMPARE(locator().get<AppTheme>().mode(), ThemeMode::dark);
        clickWidget(*root, "languageMenu");
        clickWidget(*root, "settingsMenuItem_2"); // Deutsch
        QTRY_COMPARE(AppLocalizations::of().localeName(), QStringLiteral("de"));
        picture(*root, QStringLiteral("13_settings_dark_german"));

        clickWidget(*root, "changePasswordButton");
        typeInto(*root, "currentPasswordEdit", QStringLiteral("diamonds-42"));
        typeInto(*root, "newPasswordEdit", QStringLiteral(" rubies 7 "));
        typeInto(*root, "confirmNewPasswordEdit", QStringLiteral(" rubies 7 "));
        picture(*root, QStringLiteral("14_change_password"));
        clickWidget(*root, "savePasswordButton");
        QTRY_VERIFY_WITH_TIMEOUT(
            !root->window()->findChild<QWidget *>(QStringLiteral("changePasswordPage")),
            kScreenLimitMs);

        clickWidget(*root, "logoutButton");
        clickWidget(*root, "confirmLogoutYes");
        auto *signIn = waitFor<DesktopSignInPage>(*root);
        QVERIFY(signIn);
        type(*signIn, "emailField", email);
        type(*signIn, "passwordField", QStringLiteral(" rubies 7 "));
        click(*signIn, "primaryButton");
        QTRY_VERIFY_WITH_TIMEOUT(root->accountWindow(), kScreenLimitMs);

        openSettings(*root);
        clickWidget(*root, "deleteAccountRow");
        typeInto(*root, "deleteAccountPasswordEdit", QStringLiteral(" rubies 7 "));
        typeInto(*root, "deleteAccountConfirmationEdit", QStringLiteral("löschen"));
        picture(*root, QStringLiteral("15_delete_account"));
        clickWidget(*root, "deleteAccountButton");
        QVERIFY(waitFor<DesktopSignInPage>(*root));
        QVERIFY(!root->accountWindow());
        picture(*root, QStringLiteral("16_signed_out_after_deletion"));
        test::awaitTask(root->shutDown());
    }

    // The theme and the language change back and forth while every page of the workspace has
    // been shown, the statistics are published again in the middle of each change, and the kit
    // editor and the tags popover over it are open: every view follows, and the program goes on.
    void theLookChangesWhileEveryPageADialogAndAPopoverAreOpen()
    {
        Installation installation;
        auto root = installation.launch();
        signUp(*root, QStringLiteral("look@example.org"));
        QTRY_VERIFY_WITH_TIMEOUT(root->accountWindow(), kScreenLimitMs);
        AccountScope &scope = root->accountWindow()->scope();
        Project kit = Project::createEmptyProject(ProjectStatusTypes::started);
        kit.edit().projectName = QStringLiteral("Harbour Lights");
        QVERIFY(
            std::holds_alternative<Project>(test::awaitTask(scope.projects().insertProject(kit))));

        for (const char *tab : { "sidebarItem_colors",
                 "sidebarItem_wishlist",
                 "sidebarItem_stats",
                 "sidebarItem_settings",
                 "sidebarItem_projects" })
            clickWidget(*root, tab);
        auto *page = root->window()->findChild<DesktopProjectsPage *>();
        QVERIFY(page);
        QTRY_VERIFY(page->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(page->shownKitCount(), 1, kScreenLimitMs);
        auto *stats = root->window()->findChild<DesktopStatsPage *>();
        QVERIFY(stats);

        clickWidget(*root, "newProjectButton");
        DesktopProjectEditor *editor = nullptr;
        QTRY_VERIFY((editor = root->window()->findChild<DesktopProjectEditor *>()));
        QTRY_VERIFY(editor->isVisible());
        clickWidget(*root, "projectEditorTags");
        TagsPopover *popover = nullptr;
        QTRY_VERIFY((popover = root->window()->findChild<TagsPopover *>()));
        QTRY_VERIFY(popover->isVisible());

        AppTheme &theme = locator().get<AppTheme>();
        LocalizationScope &languages = locator().get<LocalizationScope>();
        // Each state the statistics publish rebuilds their page; one arrives in the middle of
        // every change, while Qt is still handing it to the widgets.
        LookChangeHook republish(
            [stats] { stats->cubit().setMoneyHidden(!stats->cubit().state().moneyHidden); });
        qApp->installEventFilter(&republish);
        const QStringList languageCodes {
            QStringLiteral("de"), QStringLiteral("fr"), QStringLiteral("en")
        };
        for (int round = 0; round < 6; ++round) {
            theme.setMode(round % 2 == 0 ? ThemeMode::dark : ThemeMode::light);
            const QString code = languageCodes.at(round % languageCodes.size());
            languages.applyLanguage(code, { code });
            QTRY_COMPARE(AppLocalizations::of().localeName(), code);
            QCoreApplication::processEvents();
            QVERIFY(!root->window()->grab().isNull());
        }
        qApp->removeEventFilter(&republish);
        QVERIFY(republish.calls() >= 6);
        QVERIFY(root->window()->findChild<TagsPopover *>() == popover);
        QVERIFY(root->window()->findChild<DesktopProjectEditor *>() == editor);
        theme.setMode(ThemeMode::dark);
        picture(*root, QStringLiteral("16b_look_changed_with_editor_and_popover"));
        theme.setMode(ThemeMode::light);
        QTest::keyClick(popover, Qt::Key_Escape);
        QTRY_VERIFY(!root->window()->findChild<TagsPopover *>());
        test::awaitTask(root->shutDown());
    }
};

MOSALO_TEST(WalkSettingsTest)
#include "walk_settings_test.moc"
