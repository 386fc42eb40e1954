// The real program against the stand-in started in this test: a person signs up through the
// sign-in page's fields, arrives in the workspace, quits, starts the program again and is still
// signed in; an account without early access waits on the access page and signs out there.
// Every screen reached is written as a picture into the walk's folder.
#include "app_root.h"
#include "blocs/running_timer/running_timer_cubit.h"
#include "blocs/running_timer/running_timer_state.h"
#include "blocs/theme_cubit.h"
#include "build_settings.h"
#include "desktop/auth/desktop_access_page.h"
#include "desktop/auth/desktop_sign_in_page.h"
#include "desktop/colors/desktop_colors_page.h"
#include "desktop/colors/desktop_colors_wall.h"
#include "desktop/projects/desktop_colors_picker_grid.h"
#include "desktop/projects/desktop_project_sections_view.h"
#include "desktop/projects/desktop_projects_flow.h"
#include "desktop/projects/desktop_projects_page.h"
#include "desktop/projects/desktop_timer_actions.h"
#include "desktop/projects/editor/desktop_project_editor.h"
#include "desktop/projects/inspector/desktop_project_inspector.h"
#include "desktop/projects/panes/desktop_colors_pane.h"
#include "desktop/projects/panes/desktop_colors_pane_grid.h"
#include "desktop/projects/panes/desktop_photos_pane.h"
#include "desktop/shell/account_window.h"
#include "desktop/shell/desktop_selection_cubit.h"
#include "desktop/shell/desktop_shell.h"
#include "desktop/stats/desktop_stats_page.h"
#include "desktop/tags/tags_popover.h"
#include "desktop/widgets/desktop_search_field.h"
#include "desktop/wishlist/desktop_wishlist_page.h"
#include "desktop_access_routes.h"
#include "desktop_update_routes.h"
#include "dev_server.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "main_window.h"
#include "models/project.h"
#include "pages/initial/account_scope.h"
#include "pages/initial/initial_cubit.h"
#include "pages/initial/initial_state.h"
#include "pages/projects/progress_photos/gallery_photo_view_wrapper.h"
#include "pages/projects/project_editor_controller.h"
#include "platform/auth/secret_store.h"
#include "repos/power_sync_custom_colors_repository.h"
#include "repos/power_sync_drills_stock_repository.h"
#include "repos/power_sync_projects_repository.h"
#include "repos/projects_repository.h"
#include "repos/tags/power_sync_tags_repository.h"
#include "services/mosa_shared_preferences.h"
#include "styles/app_theme.h"
#include "support/await_task.h"
#include "support/sync_test_device.h"
#include "support/test_registry.h"
#include "sync/sync_database_service.h"
#include "utils/clock.h"
#include "utils/locator.h"
#include "utils/service_addresses.h"
#include "utils/timer_source.h"
#include "widgets/image_drop_target.h"
#include "widgets/snack_bar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <memory>

using namespace mosalo;
using namespace std::chrono_literals;

// The theme test carries this enum in its `shown` column, and Qt Test keeps column values in a
// QVariant, so the type is made known to Qt's meta-type system here. The macro specialises a Qt
// template, which is why it stands outside any namespace and takes the qualified name.
Q_DECLARE_METATYPE(mosalo::ThemeMode)

namespace {

// The upper bound for waits that go through the test server, sign-in or sync. Such a wait ends as
// soon as its condition holds, so the length costs time only in a failing run. Waits written
// without this limit use Qt's own default of five seconds and are meant for changes inside the
// window.
constexpr int kScreenLimitMs = 20'000;

// One installation of the program: its data folder, its preferences and the place the
// sign-in is kept, which outlive every launch of the walk.
struct Installation {
    // The folder is deleted with its contents when the Installation goes. Tests declare the
    // Installation before the AppRoot, so at the end of a test the program is destroyed first and
    // the folder under it afterwards.
    QTemporaryDir folder;
    // The same store is handed to every launch, which is what lets a second AppRoot find the
    // sign-in left by the first. It lives in memory, so nothing of the walk ends up in the
    // machine's own key store.
    std::shared_ptr<SecretStore> secrets = std::make_shared<MemorySecretStore>();

    // Both launch() and the theme test take the path from here: the test writes the preferences
    // before a run and reads them after it, and would look at a different file if the two paths
    // drifted apart.
    [[nodiscard]] QString preferencesFile() const
    {
        return folder.filePath(QStringLiteral("config/preferences.json"));
    }

    // The outside links the program opened.
    std::shared_ptr<QList<QUrl>> opened = std::make_shared<QList<QUrl>>();

    // Gives a running program over this installation's folder and secrets; calling it again after
    // a shutdown is how the tests restart. It returns once the task of start() is done, but the
    // screens may come later, so callers still wait for the account window or a page. The method
    // can be const because what changes sits behind shared pointers and in the folder on disk.
    [[nodiscard]] std::unique_ptr<AppRoot> launch(
        std::optional<QString> initialLink = std::nullopt, TimerSource *timers = nullptr) const
    {
        AppRootSettings settings;
        settings.dataFolder = folder.filePath(QStringLiteral("data"));
        settings.preferencesFile = preferencesFile();
        settings.secrets = secrets;
        // Nothing leaves the machine: an outside link is only noted.
        settings.openUrl = [opened = opened](const QUrl &url) {
            // The callback holds its own copy of the shared pointer, so the list stays valid for
            // as long as the program keeps the callback. Returning true reports the link as
            // opened, so the program goes on as if a browser had taken it.
            opened->append(url);
            return true;
        };
        settings.initialLink = std::move(initialLink);
        // The appearance of the system is fixed here so that a run gives the same pictures
        // whatever the machine is set to. A theme of "system" therefore starts from a light system
        // in every launch.
        settings.systemIsDark = false;
        // Null leaves the choice of timers to the program. The update test passes a manual source
        // instead, so that it can move half an hour ahead without waiting for it.
        settings.timers = timers;
        auto root = std::make_unique<AppRoot>(std::move(settings));
        test::awaitTask(root->start());
        return root;
    }
};

// Runs `action` at the first change of style, palette or language that reaches a widget after
// the event loop last ran, as a state published by then would.
class LookChangeHook final : public QObject {
public:
    // The hook does nothing until it is installed as an event filter on the application object,
    // where it sees the events of every widget. It must be taken off again before whatever
    // `action` refers to is destroyed.
    explicit LookChangeHook(std::function<void()> action)
        : action_(std::move(action))
    {
    }

    // Lets the test prove that the hook really fired; without that check a run in which no change
    // event arrived would look just like a good one.
    [[nodiscard]] int calls() const { return calls_; }

protected:
    // A filter on the application runs before the watched object gets the event, so the action
    // happens while Qt is still delivering the change: some widgets already have the new look,
    // others not yet. The base class's answer is passed on, so the event still reaches its widget.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const bool change = event->type() == QEvent::StyleChange
            || event->type() == QEvent::PaletteChange || event->type() == QEvent::LanguageChange;
        // One change of theme sends an event to a great many widgets, and the action should run
        // for the first of them alone. The application object receives such events too, hence the
        // test for a widget.
        if (change && !armed_ && watched->isWidgetType()) {
            // Set before the action runs, because the action may itself cause style changes; those
            // come back through this filter and would otherwise start the action again from inside
            // itself.
            armed_ = true;
            ++calls_;
            action_();
            // A timer of zero fires when the event loop next runs, which is after the current
            // round of change events has been handed out. Giving `this` as context drops the call
            // if the hook is gone by then.
            QTimer::singleShot(0, this, [this] { armed_ = false; });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> action_;
    // True from the moment the action runs until the event loop has turned once; while it is true,
    // further changes are let through without running the action.
    bool armed_ = false;
    // Counts runs of the action, not change events: a hundred widgets restyled in one go add one.
    int calls_ = 0;
};

// A second device of the account (a phone) over the same stand-in, with the kits repository
// over its database; the caller connects it once its own repositories stand.
struct Phone {
    // The members are built in the order of their declaration, so `device` exists when `database`
    // points into it, and `database` exists when `kits` takes it. The shared pointer is made from
    // an empty one plus an address: it owns nothing and never deletes the database, which belongs
    // to the device.
    Phone(devserver::DevServer &server, const QString &uid)
        : device(server.baseUrl(), server.auth(), uid)
        , database(std::shared_ptr<SyncDatabase>(), &device.database())
        , kits(database)
    {
    }

    // Declared first so that it is destroyed last. The two members below refer to the database
    // inside it and must be gone before it is.
    test::SyncTestDevice device;
    // The device's database, held by the device, for repositories over it.
    std::shared_ptr<SyncDatabase> database;
    // The phone's view of the kits. Tests write through it to see a change arrive on the desktop,
    // and read from it to see that a change made on the desktop has come through the sync.
    PowerSyncProjectsRepository kits;
};

} // namespace

// One server runs for the whole class, while each test makes its own Installation and, where it
// signs up, uses an e-mail address of its own, so accounts and kits of one test do not show up in
// another. Switches on the server, such as the access rule or the update policy, are shared and
// stay as a test leaves them. A new test needs a new address.
class WalkTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // The interactive hashing cost would make every sign-up slow.
        qputenv("MOSALO_DEVSERVER_FAST_PASSWORD_HASHING", "1");
        // The server keeps its data in a subfolder of the temporary folder. The tests rely on that
        // layout: storeCover() writes into data/photos below it, and the checks for deleted
        // pictures look there.
        server_ = std::make_unique<devserver::DevServer>(standIn_.filePath(QStringLiteral("data")));
        QVERIFY(server_->listen() != 0);
        const QString base = server_->baseUrl();
        // Read once by the program, on its first request.
        for (const auto &[name, value] : server_->serviceEnvironment())
            qputenv(name.constData(), value.toUtf8());
        // This reads the program's addresses right after the variables were set and compares them
        // with the server just started. Had something read them earlier, the walk would stop here
        // and not go on to talk to another host.
        QCOMPARE(serviceAddresses().apiHost, base);
        // The pictures go to the folder named in the environment or, when the variable is not set,
        // to "walk" beside the test binary. They are not put into a temporary folder, so they can
        // be looked at after the run.
        pictures_ = qEnvironmentVariable("MOSALO_WALK_DIR",
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("walk")));
        // Creates missing parents as well and also succeeds when the folder is already there from
        // an earlier run.
        QVERIFY(QDir().mkpath(pictures_));
    }

    // The server is stopped while its data folder still exists; the folder goes later, with the
    // test object.
    void cleanupTestCase() { server_.reset(); }

    // A first start follows the system's appearance; an installation that ran before the theme
    // setting existed starts light; a chosen theme is kept.
    void startUpStoresTheDefaultTheme_data()
    {
        // `ranBefore` and `stored` describe the preferences written before the start. `expected`
        // is the text found in the file after the run, and `shown` is the mode the running program
        // uses, so each row checks both the decision and its storage.
        QTest::addColumn<bool>("ranBefore");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<ThemeMode>("shown");
        // Neither a launch time nor a theme is stored, so "system" is expected on screen and in
        // the file. The next row differs from this one only in the launch time, and that alone
        // turns the result into "light".
        QTest::newRow("first start") << false << QString() << "system" << ThemeMode::system;
        QTest::newRow("ran before, no theme") << true << QString() << "light" << ThemeMode::light;
        QTest::newRow("dark chosen") << true << "dark"
                                     << "dark" << ThemeMode::dark;
    }

    // The test writes preferences, runs the program over them once, and opens the file again with
    // a fresh object. The last step matters: it reads what was put on disk, not what the program
    // held in memory.
    void startUpStoresTheDefaultTheme()
    {
        QFETCH(bool, ranBefore);
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        QFETCH(ThemeMode, shown);
        Installation installation;
        {
            // The block ends this object before the program starts, so the two do not hold the
            // same file at once.
            MosaSharedPreferences before(installation.preferencesFile());
            test::awaitTask(before.initialize());
            // A stored time of the first launch is what marks an installation as having run
            // before; no other trace of an earlier run is written here.
            if (ranBefore)
                before.setFirstLaunchTimestamp(1'700'000'000'000);
            // An empty `stored` means that the key is left out entirely. Writing an empty string
            // would be a different case, since the key would then exist.
            if (!stored.isEmpty())
                before.setThemeMode(stored);
            // The values have to be on disk before the launch, because the program reads the file
            // and knows nothing of this object.
            QVERIFY(before.sync());
        }
        auto root = installation.launch();
        // The mode is read in two places, the cubit the settings work with and the AppTheme that
        // styles the widgets, so a start that sets one without the other fails.
        QCOMPARE(root->theme()->state(), shown);
        QCOMPARE(locator().get<AppTheme>().mode(), shown);
        test::awaitTask(root->shutDown());
        root.reset();
        MosaSharedPreferences after(installation.preferencesFile());
        test::awaitTask(after.initialize());
        // The key itself is checked first, so that a value themeMode() might supply for an absent
        // key cannot pass for a stored one.
        QVERIFY(after.contains(QStringLiteral("theme_mode")));
        QCOMPARE(after.themeMode(), expected);
    }

    // A web address the program was started with opens in the browser; any other address that
    // is not one of the program's own links is dropped.
    void aStartingLinkOpensOnlyWhenItIsAWebAddress_data()
    {
        // The file and ssh rows are well-formed addresses with a scheme other than the web's. They
        // show that being a proper URL is not enough to be handed to the browser.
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
        // The whole list is compared, so a link opened twice fails as well as one not opened.
        // There is no wait before it: the link has to be dealt with by the time start() is done.
        QCOMPARE(*installation.opened, opened ? QList<QUrl> { QUrl(link) } : QList<QUrl> {});
        test::awaitTask(root->shutDown());
    }

    // Covers one account over its whole way: signed up in the first start, found signed in by the
    // second, signed out at the end. Both starts share the Installation, and with it the secrets
    // and the data folder.
    void signUpQuitAndComeBackSignedIn()
    {
        Installation installation;
        auto root = installation.launch();
        // This is the one sign-up that asks for pictures, so 01 to 03 are taken here; the other
        // tests pass through the same pages without saving them.
        signUp(*root, QStringLiteral("walker@example.org"), true);

        QTRY_VERIFY_WITH_TIMEOUT(root->accountWindow(), kScreenLimitMs);
        QVERIFY(root->accountWindow()->isVisible());
        // Checks that the session has come to its complete state. userIdOf() reads the id from
        // that same state; it is kept below to compare with the second start.
        QCOMPARE(root->session()->state(),
            InitialState(InitialInitializationComplete { userIdOf(*root) }));
        picture(*root, QStringLiteral("04_workspace"));
        const QString userId = userIdOf(*root);

        // Quit: the window goes, then the account's database is closed.
        test::awaitTask(root->shutDown());
        // The first program has to be gone before the second is launched over the same folder and
        // secrets.
        root.reset();

        auto again = installation.launch();
        // Collects the text form of each state published from here on, so that a brief detour
        // through the sign-in state shows up even if the workspace is on screen in the end.
        QStringList states;
        QObject::connect(again->session(),
            &StateHolderBase::stateChanged,
            this,
            [&states, session = again->session()] { states << textForm(session->state()); });
        QTRY_VERIFY_WITH_TIMEOUT(again->accountWindow(), kScreenLimitMs);
        QCOMPARE(userIdOf(*again), userId);
        // Straight into the workspace: the sign-in page was never shown.
        QVERIFY(!again->window()->findChild<DesktopSignInPage *>());
        // The state's text is passed as the failure message, so a failing run names the state that
        // should not have come.
        for (const QString &state : states)
            QVERIFY2(!state.contains(QStringLiteral("signInRequired")), qPrintable(state));
        picture(*again, QStringLiteral("05_workspace_after_restart"));

        // Signing out lets go of the account's window and objects while the database is still
        // open, then closes it and shows the sign-in page.
        auto &databases = locator().get<SyncDatabaseService>();
        // A log of what happened when, filled by the signal handler below. A plain flag would not
        // show the order or a second call.
        QStringList order;
        // The `destroyed` signal comes while the scope is being torn down, and at that moment the
        // handler asks whether the database service still has a user. The objects in the scope may
        // still use the database as they go, so it must not be closed before them.
        connect(&again->accountWindow()->scope(), &QObject::destroyed, this, [&] {
            order << (databases.uid() ? QStringLiteral("scope gone, database open")
                                      : QStringLiteral("scope gone, database closed"));
        });
        test::awaitTask(again->session()->logout());
        // One entry exactly: the scope was destroyed once, and the database still had its user at
        // that moment. The check after it shows that the user is gone once the logout is done.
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
        // Declared outside the block because the database file is named after the user, and the id
        // can be read only while the program is signed in.
        QString userId;
        {
            // The first run exists to create a real account and its database. It ends inside the
            // block, so the file is closed before it is overwritten.
            auto root = installation.launch();
            signUp(*root, QStringLiteral("broken@example.org"));
            QTRY_VERIFY_WITH_TIMEOUT(root->accountWindow(), kScreenLimitMs);
            userId = userIdOf(*root);
            test::awaitTask(root->shutDown());
        }
        const QString file
            = installation.folder.filePath(QStringLiteral("data/powersync-%1.db").arg(userId));
        // Opening a file for writing creates it when missing, so a wrong path would quietly leave
        // the real database untouched. This check rules that out.
        QVERIFY(QFile::exists(file));
        QFile broken(file);
        QVERIFY(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The file must be filled, not emptied: SQLite takes a file of zero length for a new
        // database, whereas 8192 times "x" has no valid header and cannot be opened as one.
        broken.write(QByteArray(8192, 'x'));
        // Closing writes the buffered bytes out, so the next launch meets the full damaged
        // content.
        broken.close();

        auto root = installation.launch();
        QTRY_VERIFY_WITH_TIMEOUT(
            std::holds_alternative<InitialError>(root->session()->state()), kScreenLimitMs);
        auto *retry = root->window()->findChild<QPushButton *>(QStringLiteral("retryButton"));
        QVERIFY(retry);
        // The state changes before the page has been laid out and shown, so the button gets time
        // to appear; a click on a hidden button would not count as a person's click.
        QTRY_VERIFY(retry->isVisible());
        picture(*root, QStringLiteral("08_database_error"));
        QTest::mouseClick(retry, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(
            std::holds_alternative<InitialError>(root->session()->state()), kScreenLimitMs);
        // The file is still unreadable when Retry is pressed, so the program must come to rest in
        // the error state again and must not open a workspace without its data.
        QVERIFY(!root->accountWindow());
        test::awaitTask(root->shutDown());
    }

    // A person times a sitting on a kit with the sidebar's timer card: pause, resume and stop
    // land as one sitting in the kit's work log; a timer still running when the program quits
    // is running again after the next start.
    void aTimerRunsAcrossARestart()
    {
        Installation installation;
        auto root = installation.launch();
        signUp(*root, QStringLiteral("timer@example.org"));
        QTRY_VERIFY_WITH_TIMEOUT(root->accountWindow(), kScreenLimitMs);
        const QDateTime start = QDateTime::currentDateTime();
        // The clock starts at the real present and from then on moves only when told to, so the
        // length of the sitting does not depend on how fast the test runs. It is registered before
        // the timer is started, because the sitting's start is read from it too.
        auto clock = std::make_shared<ManualClock>(start);
        locator().registerSingleton<Clock>(clock);

        // The kit arrives as if added on another device; the library that starts timers comes
        // later, so the sitting is started through the account's timer.
        AccountScope &scope = root->accountWindow()->scope();
        Project kit = Project::createEmptyProject(ProjectStatusTypes::started);
        kit.edit().projectName = QStringLiteral("Ocean");
        // The result is a variant that holds a Project when the insert worked. The id is taken
        // from that returned kit, since the one built above was made before it was stored.
        const auto inserted = test::awaitTask(scope.projects().insertProject(kit));
        QVERIFY(std::holds_alternative<Project>(inserted));
        const QString kitId = *std::get<Project>(inserted)->documentID;
        runningTimerOf(scope).startTimer(kitId);

        auto *card = root->window()->findChild<QWidget *>(QStringLiteral("desktopTimerCard"));
        QVERIFY(card);
        QTRY_VERIFY(card->isVisible());
        // The three steps of the clock are 30 minutes running, 30 paused and 15 running. Of the 75
        // minutes that pass, 30 + 15 = 45 count as active, which is the duration compared below.
        clock->advanceMs(30 * 60'000);
        clickNamed(*card, "timerCardPauseResume");
        // The click returns before the change has gone through, so each step waits for the timer's
        // new state. Moving the clock earlier would count the next stretch under the old state.
        QTRY_VERIFY(std::holds_alternative<RunningTimerPaused>(runningTimerOf(scope).state()));
        picture(*root, QStringLiteral("09_timer_paused"));
        clock->advanceMs(30 * 60'000);
        clickNamed(*card, "timerCardPauseResume");
        QTRY_VERIFY(std::holds_alternative<RunningTimerRunning>(runningTimerOf(scope).state()));
        clock->advanceMs(15 * 60'000);
        clickNamed(*card, "timerCardStop");
        QTRY_VERIFY(std::holds_alternative<RunningTimerIdle>(runningTimerOf(scope).state()));
        QList<WorkLogRecord> log;
        // The lambda reads the kits afresh on each try and leaves the records in `log` for the
        // comparison after it. Exactly one record is wanted: a pause must not split the sitting in
        // two.
        QTRY_VERIFY([&] {
            for (const Project &each : scope.projects().currentProjects()) {
                if (each->documentID == kitId)
                    log = each->workLogRecords;
            }
            return log.size() == 1;
        }());
        QCOMPARE(log.first().activeDuration,
            std::optional<std::chrono::microseconds>(std::chrono::minutes(45)));
        picture(*root, QStringLiteral("10_timer_stopped"));

        // A second run of the timer is started and never stopped, so the program quits with it
        // running; the first one is finished and must not be what comes back.
        runningTimerOf(scope).startTimer(kitId);
        test::awaitTask(root->shutDown());
        root.reset();

        auto again = installation.launch();
        QTRY_VERIFY_WITH_TIMEOUT(again->accountWindow(), kScreenLimitMs);
        // The state is read without waiting: by the time the account window is there, the timer
        // has to be restored already. The text form in the check below tells which state was found
        // if not.
        const RunningTimerState restored = runningTimerOf(again->accountWindow()->scope()).state();
        QVERIFY2(
            std::holds_alternative<RunningTimerRunning>(restored), qPrintable(toString(restored)));
        QCOMPARE(projectIdOf(restored), std::optional<QString>(kitId));
        auto *shownAgain
            = again->window()->findChild<QWidget *>(QStringLiteral("desktopTimerCard"));
        QVERIFY(shownAgain);
        QTRY_VERIFY(shownAgain->isVisible());
        picture(*again, QStringLiteral("11_timer_after_restart"));
        test::awaitTask(again->shutDown());
    }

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

        // The pages of the settings are reached by object name, not by their texts, because the
        // language changes in the middle of the test.
        openSettings(*root);
        picture(*root, QStringLiteral("12_settings"));
        clickWidget(*root, "themeSegment_dark");
        QTRY_COMPARE(locator().get<AppTheme>().mode(), ThemeMode::dark);
        clickWidget(*root, "languageMenu");
        clickWidget(*root, "settingsMenuItem_2"); // Deutsch
        QTRY_COMPARE(AppLocalizations::of().localeName(), QStringLiteral("de"));
        picture(*root, QStringLiteral("13_settings_dark_german"));

        clickWidget(*root, "changePasswordButton");
        // The current password is the one signUp() types; if that changes, this line has to change
        // with it.
        typeInto(*root, "currentPasswordEdit", QStringLiteral("diamonds-42"));
        // The spaces at both ends are deliberate. The same text is typed for the sign-in and for
        // the deletion below, so a place that trimmed the password while another did not would
        // make one of those steps fail.
        typeInto(*root, "newPasswordEdit", QStringLiteral(" rubies 7 "));
        typeInto(*root, "confirmNewPasswordEdit", QStringLiteral(" rubies 7 "));
        picture(*root, QStringLiteral("14_change_password"));
        clickWidget(*root, "savePasswordButton");
        // Waits until the page object no longer exists, not merely until it is hidden. It goes
        // away once the change has been accepted, and signing out earlier would race with the
        // request.
        QTRY_VERIFY_WITH_TIMEOUT(
            !root->window()->findChild<QWidget *>(QStringLiteral("changePasswordPage")),
            kScreenLimitMs);

        clickWidget(*root, "logoutButton");
        clickWidget(*root, "confirmLogoutYes");
        auto *signIn = waitFor<DesktopSignInPage>(*root);
        QVERIFY(signIn);
        // The e-mail is typed again because the sign-in page comes up empty after a sign-out.
        type(*signIn, "emailField", email);
        type(*signIn, "passwordField", QStringLiteral(" rubies 7 "));
        click(*signIn, "primaryButton");
        QTRY_VERIFY_WITH_TIMEOUT(root->accountWindow(), kScreenLimitMs);

        openSettings(*root);
        clickWidget(*root, "deleteAccountRow");
        typeInto(*root, "deleteAccountPasswordEdit", QStringLiteral(" rubies 7 "));
        // The word asked for follows the language of the program, which has been German since the
        // menu above. Its "ö" has no ASCII key, so it also takes the second branch of typeInto().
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

        // Each tab is visited once so that its page has been shown and takes part in the changes
        // below. The projects tab comes last because the next steps work on it.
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
        // The statistics page is looked up although it is not the tab on screen: the hook below
        // drives its cubit, and a hidden page has to follow the changes as well.
        auto *stats = root->window()->findChild<DesktopStatsPage *>();
        QVERIFY(stats);

        clickWidget(*root, "newProjectButton");
        DesktopProjectEditor *editor = nullptr;
        // The assignment sits inside the condition, so the lookup is repeated on each try until
        // the dialog exists. The inner parentheses mark it as an assignment made on purpose. The
        // same form is used throughout for widgets that come up after a click.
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
        // Installed only now, with the pages, the editor and the popover in place, so that nothing
        // during their creation counts as a change.
        qApp->installEventFilter(&republish);
        const QStringList languageCodes {
            QStringLiteral("de"), QStringLiteral("fr"), QStringLiteral("en")
        };
        // Two themes alternate while three languages take turns, and as 2 and 3 share no factor,
        // six rounds give every pair once: dark/de, light/fr, dark/en, light/de, dark/fr,
        // light/en. Both values differ from the round before, so each round changes the look and
        // the language.
        for (int round = 0; round < 6; ++round) {
            theme.setMode(round % 2 == 0 ? ThemeMode::dark : ThemeMode::light);
            const QString code = languageCodes.at(round % languageCodes.size());
            languages.applyLanguage(code, { code });
            QTRY_COMPARE(AppLocalizations::of().localeName(), code);
            // Lets queued work run: deferred layouts and repaints, and also the zero timer of the
            // hook, which makes it ready for the next round.
            QCoreApplication::processEvents();
            // Grabbing paints the whole window, so a view that kept something stale from before
            // the change is made to use it here and not at some later time.
            QVERIFY(!root->window()->grab().isNull());
        }
        // The action uses the statistics page, which goes away at the shutdown, so the filter
        // comes off first. The changes made after this line run without it.
        qApp->removeEventFilter(&republish);
        // At least one run for each of the six rounds. The number may be higher, as the event loop
        // can turn between the theme and the language of a round.
        QVERIFY(republish.calls() >= 6);
        // The pointers are compared, not just tested for null: the popover and the editor have to
        // be the same objects as before, neither closed nor built anew, or a person's unsaved
        // input would be lost.
        QVERIFY(root->window()->findChild<TagsPopover *>() == popover);
        QVERIFY(root->window()->findChild<DesktopProjectEditor *>() == editor);
        theme.setMode(ThemeMode::dark);
        picture(*root, QStringLiteral("16b_look_changed_with_editor_and_popover"));
        theme.setMode(ThemeMode::light);
        // The popover is closed before the editor under it, and the wait for its object to go
        // keeps the shutdown from overlapping with its closing.
        QTest::keyClick(popover, Qt::Key_Escape);
        QTRY_VERIFY(!root->window()->findChild<TagsPopover *>());
        test::awaitTask(root->shutDown());
    }

    void anAccountWithoutAccessAsksAndSignsOut()
    {
        // The rule applies to accounts made after it is set, so it has to come before the sign-up.
        // It belongs to the shared server and is put back at the end, or later tests would end up
        // on the access page.
        server_->desktopAccess().setNewAccountsAllowed(false);
        Installation installation;
        auto root = installation.launch();
        signUp(*root, QStringLiteral("early@example.org"));

        auto *access = waitFor<DesktopAccessPage>(*root);
        QVERIFY(access);
        picture(*root, QStringLiteral("06_access_needed"));
        click(*access, "requestAccessButton");
        // The page class is the same before and after the request, so waiting for a page would
        // prove nothing. The session's state is watched instead, by its text form.
        QTRY_VERIFY_WITH_TIMEOUT(
            textForm(root->session()->state()).contains(QStringLiteral("requested")),
            kScreenLimitMs);
        // Looked up again because the new state may have brought a new page object; the click on
        // the log-out button below must not go to the earlier one.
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

    // Kits added on a phone of the same account arrive in the library through the sync service;
    // a person searches them, narrows them with a sidebar filter, switches to the grid, opens one
    // beside the list and goes back with Escape; a search without matches is cleared at once.
    void theLibraryShowsKitsSyncedFromAnotherDevice()
    {
        Installation installation;
        auto root = installation.launch();
        signUp(*root, QStringLiteral("library@example.org"));
        QTRY_VERIFY_WITH_TIMEOUT(root->accountWindow(), kScreenLimitMs);
        auto *page = root->window()->findChild<DesktopProjectsPage *>();
        QVERIFY(page);
        QTRY_VERIFY(page->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(visibleNamed(*root, "emptyLibrary"), kScreenLimitMs);
        picture(*root, QStringLiteral("17_library_empty"));

        const QString uid = userIdOf(*root);
        QVERIFY(!uid.isEmpty());
        // The phone signs on as the same user, so it needs the id of a finished sign-up. That is
        // why the id is checked for being empty first.
        Phone phone(*server_, uid);
        PowerSyncTagsRepository phoneTags(phone.database);
        // Connected after the kits and tags repositories have been built over its database, so
        // both are in place when the first synced rows arrive.
        phone.device.connect();
        const auto gift
            = test::awaitTask(phoneTags.createTag(QStringLiteral("Gift"), TagColor::pink));
        const auto travel
            = test::awaitTask(phoneTags.createTag(QStringLiteral("Travel"), TagColor::blue));
        // The ids of both tags go into the kits below, so a failed creation has to stop the test
        // before they are read.
        QVERIFY(gift && travel);
        // One kit to be added. `tags` holds tag ids, not labels, and a `cover` left as {} is an
        // invalid colour that stands for a kit without a picture.
        struct Planned {
            const char *name;
            ProjectStatusTypes status;
            double width;
            double height;
            QStringList tags;
            QColor cover;
        };
        // The counts checked below come from this list: eight kits in all, two started, three
        // finished (kept, sold and gifted), and one with "ocean" in its name. Changing a row means
        // going through those numbers again.
        const QList<Planned> planned {
            { "Ocean Sunset", ProjectStatusTypes::started, 40, 50, { gift->id }, QColor(0x2a6f97) },
            { "Midnight Owl", ProjectStatusTypes::started, 30, 40, {}, QColor(0x3d405b) },
            { "Cherry Blossom",
                ProjectStatusTypes::onHold,
                60,
                80,
                { travel->id },
                QColor(0xe5989b) },
            { "Mountain Lake",
                ProjectStatusTypes::receivedNotStarted,
                50,
                70,
                {},
                QColor(0x52796f) },
            { "Lavender Field",
                ProjectStatusTypes::notReceived,
                45,
                45,
                { gift->id, travel->id },
                {} },
            { "Golden Fox", ProjectStatusTypes::completedKept, 35, 45, {}, QColor(0xdda15e) },
            { "Venice Canal",
                ProjectStatusTypes::completedSold,
                70,
                50,
                { travel->id },
                QColor(0x8ecae6) },
            { "Rose Garden", ProjectStatusTypes::completedGifted, 40, 40, { gift->id }, {} },
        };
        int number = 0;
        for (const Planned &each : planned) {
            Project kit = Project::createEmptyProject(each.status);
            auto &fields = kit.edit();
            fields.projectName = QString::fromUtf8(each.name);
            fields.dimensions = PictureDimensions { each.width, each.height, SizeMeasureUnit::cm };
            // Gives each kit a different number: 20 for the first, 24 for the second, up to 20 + 4
            // * 7 = 48 for the eighth.
            fields.numberOfColors = 20 + 4 * number;
            fields.tags = each.tags;
            // Two of the kits have no colour and so get no address, which brings the tile without
            // a picture into the screenshots.
            if (each.cover.isValid())
                fields.imageUrl = storeCover(uid, each.cover);
            ++number;
            QVERIFY(
                std::holds_alternative<Project>(test::awaitTask(phone.kits.insertProject(kit))));
        }
        // The kits were written to the phone's database alone, so all eight have to travel through
        // the server before the count is reached.
        QTRY_COMPARE_WITH_TIMEOUT(page->shownKitCount(), 8, kScreenLimitMs);
        QCOMPARE(page->isGridView(), false);
        picture(*root, QStringLiteral("18_library_list"));

        // Typed in lower case while the kit is called "Ocean Sunset", so the search has to ignore
        // case to find it.
        typeIntoSearch(*root, "librarySearch", QStringLiteral("ocean"));
        QTRY_COMPARE(page->shownKitCount(), 1);
        picture(*root, QStringLiteral("19_library_search"));
        clickWidget(*root, "searchClear");
        QTRY_COMPARE(page->shownKitCount(), 8);

        // "Finished" gathers three statuses in one row: Golden Fox was kept, Venice Canal sold and
        // Rose Garden gifted.
        clickWidget(*root, "statusRow_finished");
        QTRY_COMPARE(page->shownKitCount(), 3);
        picture(*root, QStringLiteral("20_library_finished"));
        clickWidget(*root, "allProjectsRow");
        QTRY_COMPARE(page->shownKitCount(), 8);

        clickWidget(*root, "gridSegment");
        QTRY_VERIFY(page->isGridView());
        auto *sections = page->findChild<DesktopProjectSectionsView *>();
        QVERIFY(sections);
        // The page holds the choice and the sections view draws it, so both are waited for; tile
        // positions asked for in between would belong to the list.
        QTRY_VERIFY(sections->isGridView());
        // Let the covers arrive from the stand-in's photo storage.
        QTest::qWait(500);
        picture(*root, QStringLiteral("21_library_grid"));
        locator().get<AppTheme>().setMode(ThemeMode::dark);
        picture(*root, QStringLiteral("22_library_grid_dark"));
        locator().get<LocalizationScope>().applyLanguage(
            QStringLiteral("de"), { QStringLiteral("de") });
        QTRY_COMPARE(AppLocalizations::of().localeName(), QStringLiteral("de"));
        picture(*root, QStringLiteral("23_library_grid_dark_german"));
        clickWidget(*root, "listSegment");
        QTRY_VERIFY(!page->isGridView());
        picture(*root, QStringLiteral("24_library_list_dark_german"));
        // Light and English again, so that the pictures from here on match those before the
        // detour.
        locator().get<AppTheme>().setMode(ThemeMode::light);
        locator().get<LocalizationScope>().applyLanguage(
            QStringLiteral("en"), { QStringLiteral("en") });
        // Back to the grid, which the tile click below works with and which the last part of the
        // test expects to find after a restart.
        clickWidget(*root, "gridSegment");
        QTRY_VERIFY(sections->isGridView());

        // A kit opens beside the list; Escape goes back to the library.
        QString oceanId;
        for (const Project &kit : root->accountWindow()->scope().projects().currentProjects()) {
            if (kit->projectName == QStringLiteral("Ocean Sunset"))
                oceanId = kit->documentID.value_or(QString());
        }
        QVERIFY(!oceanId.isEmpty());
        QRect tile;
        // A tile has a valid rectangle only once the view has laid it out, so the lookup is
        // repeated until then. The rectangle is in the coordinates of the viewport, and that is
        // why the click goes there and not to the view itself.
        QTRY_VERIFY((tile = sections->tileRect(oceanId)).isValid());
        QTest::mouseClick(sections->viewport(), Qt::LeftButton, {}, tile.center() - QPoint(0, 30));
        QTRY_VERIFY(page->showsWorkspace());
        const auto selected = desktopSelectionOf(root->accountWindow()->scope()).state();
        QVERIFY(selected);
        QCOMPARE(selected->projectId, oceanId);
        picture(*root, QStringLiteral("25_library_selected"));

        // The kit's tags: a new tag typed and put on with Return, then renamed in its edit card;
        // the sidebar filters the library by it.
        AccountScope &scope = root->accountWindow()->scope();
        clickWidget(*root, "overviewTagsRow");
        TagsPopover *popover = nullptr;
        QTRY_VERIFY((popover = root->window()->findChild<TagsPopover *>()));
        auto *query = popover->findChild<QLineEdit *>(QStringLiteral("tagsQuery"));
        QVERIFY(query);
        // The popover gives its field the focus by itself. Keys sent before that would not show
        // whether a person could start typing at once.
        QTRY_VERIFY(query->hasFocus());
        QTest::keyClicks(query, QStringLiteral("Favorite"));
        // The row for creating a tag is offered for a text that is not yet a tag; Return before it
        // appears would have nothing to create.
        QTRY_VERIFY(popover->hasCreateRow());
        picture(*root, QStringLiteral("27_tags_popover_create"));
        QTest::keyClick(query, Qt::Key_Return);
        std::optional<Tag> favourite;
        QTRY_VERIFY_WITH_TIMEOUT(
            (favourite = scope.tags().tagByLabel(QStringLiteral("Favorite"))), kScreenLimitMs);
        // Creating the tag and putting it on the kit are separate results, so both are checked;
        // the kit stores the tag's id.
        QTRY_VERIFY(
            scope.projects().projectByDocumentId(oceanId).value()->tags.contains(favourite->id));
        // Its row in the popover, in the account's tag order.
        int favouriteRow = -1;
        // The popover may lag behind the repository for a moment, so the loop stops at the shorter
        // of the two. Until the new tag's row exists the index stays -1, and the lambda is tried
        // again.
        QTRY_VERIFY([&] {
            const QList<Tag> tags = scope.tags().currentTags();
            for (int row = 0; row < tags.size() && row < popover->rowCount(); ++row) {
                if (tags.at(row).id == favourite->id)
                    favouriteRow = row;
            }
            return favouriteRow >= 0;
        }());
        const QRect row = popover->rowRect(favouriteRow);
        // Two moves: a move to where the pointer already is is dropped.
        QTest::mouseMove(popover->rowsView(), row.center() - QPoint(30, 0));
        QTest::mouseMove(popover->rowsView(), row.center());
        QTRY_COMPARE(popover->highlightedRow(), favouriteRow);
        // The edit button at the row's end.
        QTest::mouseClick(
            popover->rowsView(), Qt::LeftButton, {}, QPoint(row.right() - 15, row.center().y()));
        QTRY_VERIFY(popover->editCard());
        auto *name = popover->editCard()->findChild<QLineEdit *>(QStringLiteral("tagNameField"));
        QVERIFY(name);
        name->selectAll();
        QTest::keyClicks(name, QStringLiteral("Favourites"));
        picture(*root, QStringLiteral("28_tags_popover_edit"));
        QTest::keyClick(name, Qt::Key_Return);
        QTRY_VERIFY(!popover->editCard());
        QTest::keyClick(query, Qt::Key_Escape);
        QTRY_VERIFY(!root->window()->findChild<TagsPopover *>());
        // Found by its id, with the label changed: the tag was renamed in place, not replaced by a
        // new one that the kit would not know.
        QTRY_COMPARE_WITH_TIMEOUT(scope.tags().tagById(favourite->id).value().label,
            QStringLiteral("Favourites"),
            kScreenLimitMs);

        // Escape goes to whichever widget has the focus after the popover closed, as a real key
        // would. When nothing has it, the page gets the key.
        QTest::keyClick(
            QApplication::focusWidget() ? QApplication::focusWidget() : page, Qt::Key_Escape);
        QTRY_VERIFY(!page->showsWorkspace());
        QVERIFY(!desktopSelectionOf(scope).state());
        // The sidebar row is named after the tag's id. The bytes are kept in a variable because
        // clickWidget() takes a plain pointer, which has to stay valid during the call.
        const QByteArray favouriteRowName = QStringLiteral("tagRow_%1").arg(favourite->id).toUtf8();
        clickWidget(*root, favouriteRowName.constData());
        QTRY_COMPARE(page->shownKitCount(), 1);
        picture(*root, QStringLiteral("29_library_by_tag"));
        clickWidget(*root, "allProjectsRow");
        QTRY_COMPARE(page->shownKitCount(), 8);

        // Nothing matches a search and a filter together; "Clear All" removes both.
        clickWidget(*root, "statusRow_started");
        // Two kits are started, Ocean Sunset and Midnight Owl. The search for "venice" that
        // follows matches a kit that was sold, so the two conditions together leave nothing.
        QTRY_COMPARE(page->shownKitCount(), 2);
        typeIntoSearch(*root, "librarySearch", QStringLiteral("venice"));
        QTRY_VERIFY(visibleNamed(*root, "noMatches"));
        picture(*root, QStringLiteral("26_library_no_matches"));
        clickWidget(*root, "clearAllButton");
        QTRY_COMPARE(page->shownKitCount(), 8);
        // The count alone would come back if the filter and the search were merely ignored; the
        // empty text shows that the search itself was cleared.
        QCOMPARE(page->searchText(), QString());

        test::awaitTask(root->shutDown());
        root.reset();
        // The grid is remembered for the next start.
        auto again = installation.launch();
        QTRY_VERIFY_WITH_TIMEOUT(again->accountWindow(), kScreenLimitMs);
        auto *shownAgain = again->window()->findChild<DesktopProjectsPage *>();
        QVERIFY(shownAgain);
        // Read without waiting: the stored choice has to be in use when the workspace appears, not
        // switched on a moment later.
        QVERIFY(shownAgain->isGridView());
        test::awaitTask(again->shutDown());
    }

    // A kit added through the editor dialog with a dropped cover, seen in the library and on a
    // second device, edited, moved to the wishlist and deleted.
    void aKitIsAddedEditedMovedAndDeleted()
    {
        Installation installation;
        auto root = installation.launch();
        signUp(*root, QStringLiteral("editor@example.org"));
        QTRY_VERIFY_WITH_TIMEOUT(root->accountWindow(), kScreenLimitMs);
        auto *page = root->window()->findChild<DesktopProjectsPage *>();
        QVERIFY(page);
        // The empty library's own button opens the editor below, so the page has to have come to
        // that state first.
        QTRY_VERIFY_WITH_TIMEOUT(visibleNamed(*root, "emptyLibrary"), kScreenLimitMs);
        AccountScope &scope = root->accountWindow()->scope();
        const QString uid = userIdOf(*root);
        Phone phone(*server_, uid);
        phone.device.connect();

        // Save with an empty name: the field and the header say what is wrong.
        clickWidget(*root, "emptyLibraryAdd");
        DesktopProjectEditor *editor = nullptr;
        QTRY_VERIFY((editor = root->window()->findChild<DesktopProjectEditor *>()));
        QTRY_VERIFY(editor->isVisible());
        picture(*root, QStringLiteral("30_editor_new"));
        clickWidget(*root, "projectEditorSave");
        QTRY_VERIFY(visibleNamed(*root, "projectEditorHeaderError"));
        auto *nameError
            = qobject_cast<QLabel *>(visibleNamed(*root, "projectEditorError_projectName"));
        QVERIFY(nameError);
        QCOMPARE(nameError->text(), QStringLiteral("Please enter the project name"));
        picture(*root, QStringLiteral("31_editor_errors"));

        typeInto(*root, "projectEditorField_projectName", QStringLiteral("Starry Night"));
        typeInto(*root, "projectEditorField_width", QStringLiteral("40"));
        typeInto(*root, "projectEditorField_height", QStringLiteral("50"));
        // The price is typed with a decimal comma. It has to be read as 24.5, which is checked on
        // the stored kit, and not as 245 or as an error.
        typeInto(*root, "projectEditorField_cost", QStringLiteral("24,5"));
        // A picture dragged from the file manager onto the image slot.
        const QString cover = standIn_.filePath(QStringLiteral("starry-night.jpg"));
        // This local variable hides the method of the same name, which is why the screenshots
        // below are taken with `this->picture`.
        QImage picture(1600, 1200, QImage::Format_RGB32);
        picture.fill(QColor(0x1d3557));
        QPainter painter(&picture);
        painter.setBrush(QColor(0xf1c453));
        painter.drawEllipse(QPoint(1100, 350), 180, 180);
        // The painter has to let go of the image before it is saved.
        painter.end();
        QVERIFY(picture.save(cover));
        auto *drop = editor->findChild<ImageDropTarget *>();
        QVERIFY(drop);
        dropFiles(drop, { cover });
        // Dropping the file starts work that goes on after the event, so the save below waits
        // until the editor reports the image as set; otherwise the kit could be stored without its
        // cover.
        QTRY_VERIFY_WITH_TIMEOUT(
            editor->editor().imageEditState().value() == ProjectImageEditState::imageSet,
            kScreenLimitMs);
        QTest::qWait(500);
        this->picture(*root, QStringLiteral("32_editor_filled"));
        locator().get<AppTheme>().setMode(ThemeMode::dark);
        this->picture(*root, QStringLiteral("33_editor_filled_dark"));
        locator().get<AppTheme>().setMode(ThemeMode::light);

        clickWidget(*root, "projectEditorSave");
        QTRY_VERIFY(!root->window()->findChild<DesktopProjectEditor *>());
        QTRY_COMPARE(scope.projects().currentProjects().size(), 1);
        // A copy of the kit as first stored. Its image address is needed again at the end, when
        // the kit itself is gone.
        const Project added = scope.projects().currentProjects().first();
        QCOMPARE(added->projectName, QStringLiteral("Starry Night"));
        QCOMPARE(added->cost, 24.5);
        // The address is optional, so it is checked for being there before it is checked for being
        // empty.
        QVERIFY(added->imageUrl && !added->imageUrl->isEmpty());
        const QString id = *added->documentID;
        // The new kit is selected and shown beside the list.
        QTRY_VERIFY(page->showsWorkspace());
        QCOMPARE(desktopSelectionOf(scope).state()->projectId, id);
        QTest::qWait(500);
        this->picture(*root, QStringLiteral("34_kit_added"));
        QTRY_VERIFY_WITH_TIMEOUT(phone.kits.projectByDocumentId(id).has_value(), kScreenLimitMs);
        // The same address on both devices, so the phone shows the uploaded picture and not a path
        // that means something on this machine only.
        QCOMPARE(phone.kits.projectByDocumentId(id).value()->imageUrl, added->imageUrl);

        // Edit: a new name reaches the other device.
        clickWidget(*root, "inspectorEdit");
        // Each opening of the editor makes a new dialog. The pointer from the previous one is dead
        // by now and has to be replaced before it is used.
        QTRY_VERIFY((editor = root->window()->findChild<DesktopProjectEditor *>()));
        auto *name
            = qobject_cast<QLineEdit *>(visibleNamed(*root, "projectEditorField_projectName"));
        QVERIFY(name);
        // Selecting the old name makes the first typed letter replace it; typeInto() by itself
        // adds to what the field holds.
        name->selectAll();
        typeInto(*root, "projectEditorField_projectName", QStringLiteral("Starry Night II"));
        this->picture(*root, QStringLiteral("35_editor_edit"));
        // The shortcut is sent to the name field, so saving has to work while a person is still
        // typing there.
        QTest::keyClick(name, Qt::Key_S, Qt::ControlModifier);
        QTRY_VERIFY(!root->window()->findChild<DesktopProjectEditor *>());
        QTRY_COMPARE_WITH_TIMEOUT(phone.kits.projectByDocumentId(id).value()->projectName,
            QStringLiteral("Starry Night II"),
            kScreenLimitMs);

        // Moved to the wishlist: the selection follows it to the wishlist tab.
        clickWidget(*root, "inspectorEdit");
        QTRY_VERIFY((editor = root->window()->findChild<DesktopProjectEditor *>()));
        auto *status = qobject_cast<QComboBox *>(visibleNamed(*root, "projectEditorStatus"));
        QVERIFY(status);
        // The Home key below picks the first entry, so the test first makes sure that this entry
        // is the wishlist. If the order of the list changes, this check fails and names the cause.
        QCOMPARE(status->itemData(0).toInt(), static_cast<int>(ProjectStatusTypes::wishList));
        status->setFocus();
        QTest::keyClick(status, Qt::Key_Home);
        // The key changes the drop-down, but it is the edited kit that gets saved, so the wait is
        // on that.
        QTRY_COMPARE(editor->editor().edited()->status, ProjectStatusTypes::wishList);
        clickWidget(*root, "projectEditorSave");
        QTRY_VERIFY(!root->window()->findChild<DesktopProjectEditor *>());
        QTRY_COMPARE(scope.projects().currentWishlist().size(), 1);
        QVERIFY(scope.projects().currentProjects().isEmpty());
        QTRY_VERIFY(desktopSelectionOf(scope).state()->isWishList);
        // The program changes tabs by itself: the kit has left the projects, and the page it was
        // shown on is hidden without a click in the sidebar.
        QTRY_VERIFY(!page->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(
            phone.kits.projectByDocumentId(id).value()->isWishList, kScreenLimitMs);

        // Deleted from its editor, opened from the wishlist page's inspector.
        auto *wishlist = root->window()->findChild<DesktopWishlistPage *>();
        QVERIFY(wishlist);
        QTRY_VERIFY(wishlist->isVisible());
        clickWidget(*root, "inspectorEdit");
        QTRY_VERIFY((editor = root->window()->findChild<DesktopProjectEditor *>()));
        clickWidget(*root, "projectEditorDelete");
        clickWidget(*root, "projectDeleteYes");
        QTRY_VERIFY(!root->window()->findChild<DesktopProjectEditor *>());
        QTRY_VERIFY(scope.projects().currentWishlist().isEmpty());
        QVERIFY(!desktopSelectionOf(scope).state());
        // The phone must lose the kit altogether; being moved out of one of its lists would still
        // leave it findable by its id.
        QTRY_VERIFY_WITH_TIMEOUT(!phone.kits.projectByDocumentId(id).has_value(), kScreenLimitMs);
        // Its cover is gone from the photo storage.
        const QString coverFile = added->imageUrl->section(QLatin1Char('/'), -1);
        // The last part of the address is the file's name, and the server keeps it under
        // data/photos and the user's id. The file goes after the kit does, so it is waited for.
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(standIn_.filePath(
                                     QStringLiteral("data/photos/") + uid + '/' + coverFile)),
            kScreenLimitMs);

        test::awaitTask(root->shutDown());
    }

    // The keys of the window as a person presses them: Ctrl+N right after switching tabs opens
    // the editor, Ctrl+S saves from the status drop-down, Escape then leaves the new kit; three
    // tags picked from the popover by the arrow keys and Return, the last row in sight.
    void keysWorkAfterATabSwitchAndTagsArePickedByKeys()
    {
        Installation installation;
        auto root = installation.launch();
        signUp(*root, QStringLiteral("keys@example.org"));
        QTRY_VERIFY_WITH_TIMEOUT(root->accountWindow(), kScreenLimitMs);
        auto *page = root->window()->findChild<DesktopProjectsPage *>();
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(visibleNamed(*root, "emptyLibrary"), kScreenLimitMs);
        AccountScope &scope = root->accountWindow()->scope();

        // Going to another tab and back leaves the focus wherever the switch puts it. The next key
        // must work from there, without a click into the page first.
        clickWidget(*root, "sidebarItem_colors");
        clickWidget(*root, "sidebarItem_projects");
        QTRY_VERIFY(page->isVisible());
        // A key press needs a widget to go to. If the switch left the window without a focus
        // widget, a person's shortcut would go nowhere, so this is a check of its own and not just
        // a guard.
        QVERIFY(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::ControlModifier);
        DesktopProjectEditor *editor = nullptr;
        QTRY_VERIFY((editor = root->window()->findChild<DesktopProjectEditor *>()));
        QTRY_VERIFY(editor->isVisible());
        typeInto(*root, "projectEditorField_projectName", QStringLiteral("Harbour Lights"));
        auto *status = qobject_cast<QComboBox *>(visibleNamed(*root, "projectEditorStatus"));
        QVERIFY(status);
        status->setFocus();
        // A drop-down handles letter keys itself to jump to an entry, so Ctrl+S is sent to it to
        // see that the shortcut still gets through.
        QTest::keyClick(status, Qt::Key_S, Qt::ControlModifier);
        QTRY_VERIFY(!root->window()->findChild<DesktopProjectEditor *>());
        QTRY_COMPARE(scope.projects().currentProjects().size(), 1);
        const QString id = *scope.projects().currentProjects().first()->documentID;
        QTRY_VERIFY(page->showsWorkspace());
        QVERIFY(QApplication::focusWidget());
        // After the editor has closed, the focus has to be somewhere in the window again, or
        // Escape could not leave the kit.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!page->showsWorkspace());
        QVERIFY(!desktopSelectionOf(scope).state());

        // Three tags made in the popover, then taken off and picked again by the keys alone.
        desktopSelectionOf(scope).select(id, false);
        // The kit is selected through the cubit and not by a click, as this part is about the keys
        // in the popover.
        QTRY_VERIFY(page->showsWorkspace());
        clickWidget(*root, "overviewTagsRow");
        TagsPopover *popover = nullptr;
        QTRY_VERIFY((popover = root->window()->findChild<TagsPopover *>()));
        auto *query = popover->findChild<QLineEdit *>(QStringLiteral("tagsQuery"));
        QTRY_VERIFY(query->hasFocus());
        const QStringList labels { "Gift for Mum", "Winter evenings", "Frame it later" };
        for (const QString &label : labels) {
            QTest::keyClicks(query, label);
            QTRY_VERIFY(popover->hasCreateRow());
            QTest::keyClick(query, Qt::Key_Return);
            QTRY_VERIFY_WITH_TIMEOUT(scope.tags().tagByLabel(label), kScreenLimitMs);
            // The field empties after the tag has been made. Typing the next label before that
            // would join two labels into one.
            QTRY_VERIFY(query->text().isEmpty());
        }
        // Reads the kit again at each call, so the waits below follow the stored kit and not an
        // old copy.
        const auto storedTags = [&scope, &id] {
            return scope.projects().projectByDocumentId(id).value()->tags.size();
        };
        QTRY_COMPARE_WITH_TIMEOUT(storedTags(), 3, kScreenLimitMs);
        QTRY_COMPARE(popover->rowCount(), 3);
        // Each row in turn comes off with Return, the highlight moved by the arrows.
        for (int row = 0; row < 3; ++row) {
            // Takes the tag of the highlighted row off, and the number stored goes 2, 1, 0 as
            // `row` goes 0, 1, 2. The wait keeps the next key from arriving while the previous
            // change is still being written.
            QTest::keyClick(query, Qt::Key_Return);
            QTRY_COMPARE_WITH_TIMEOUT(storedTags(), 2 - row, kScreenLimitMs);
            QTest::keyClick(query, Qt::Key_Down);
        }
        // Down was pressed three times over three rows, so the last press found nowhere to go and
        // the highlight stays on row 2. The two presses of Up that follow bring it back to row 0.
        QCOMPARE(popover->highlightedRow(), 2);
        QTest::keyClick(query, Qt::Key_Up);
        QTest::keyClick(query, Qt::Key_Up);
        for (int row = 0; row < 3; ++row) {
            QCOMPARE(popover->highlightedRow(), row);
            // The highlighted row is in sight: inside the list and above the key hints.
            const QRect shown(popover->rowsView()->mapTo(popover, popover->rowRect(row).topLeft()),
                popover->rowRect(row).size());
            auto *list = popover->findChild<QWidget *>(QStringLiteral("tagsList"));
            // Both rectangles are brought into the popover's own coordinates; without that, rows
            // measured in the scrolled view could not be compared with the list around them.
            const QRect listBox(list->mapTo(popover, QPoint(0, 0)), list->size());
            auto *hints = popover->findChild<QWidget *>(QStringLiteral("tagsKeyHints"));
            // The whole row has to be inside, not just a part of it. The row's number is the
            // failure message, as the last row is the one most easily cut off.
            QVERIFY2(listBox.contains(shown), qPrintable(QString::number(row)));
            // bottom() of a QRect is its last line of pixels, so strictly less means that the row
            // and the hints do not share a single line.
            QVERIFY2(shown.bottom() < hints->mapTo(popover, QPoint(0, 0)).y(),
                qPrintable(QString::number(row)));
            QTest::keyClick(query, Qt::Key_Return);
            QTRY_COMPARE_WITH_TIMEOUT(storedTags(), row + 1, kScreenLimitMs);
            QTest::keyClick(query, Qt::Key_Down);
        }
        picture(*root, QStringLiteral("80_tags_picked_by_keys"));
        QTest::keyClick(query, Qt::Key_Escape);
        QTRY_VERIFY(!root->window()->findChild<TagsPopover *>());

        test::awaitTask(root->shutDown());
    }

    void aKitGetsProgressPhotosAndAWishlistItemBecomesAKit()
    {
        Installation installation;
        auto root = installation.launch();
        signUp(*root, QStringLiteral("photos@example.org"));
        QTRY_VERIFY_WITH_TIMEOUT(root->accountWindow(), kScreenLimitMs);
        auto *page = root->window()->findChild<DesktopProjectsPage *>();
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(visibleNamed(*root, "emptyLibrary"), kScreenLimitMs);
        AccountScope &scope = root->accountWindow()->scope();
        const QString uid = userIdOf(*root);
        Phone phone(*server_, uid);
        phone.device.connect();

        // A kit started on the phone: cover, details, three sittings and five colours.
        Project ocean = Project::createEmptyProject(ProjectStatusTypes::started);
        {
            // The fields are filled in as widely as they are so that the inspector's overview has
            // a value to show in its rows when the picture is taken.
            auto &fields = ocean.edit();
            fields.projectName = QStringLiteral("Ocean Sunset");
            fields.artistName = QStringLiteral("Mara Lind");
            fields.dimensions = PictureDimensions { 40, 50, SizeMeasureUnit::cm };
            fields.drillType = DrillType::Round;
            fields.imageUrl = storeCover(uid, QColor(0x2a6f97));
            fields.cost = 29.9;
            fields.currency = QStringLiteral("EUR");
            fields.rating = 4.5;
            fields.obtainedFrom = QStringLiteral("Sparkle Shop");
            fields.obtainedFromUrl = QStringLiteral("example.com/ocean");
            fields.notes = QStringLiteral("Started on the train; the sky needs two more bags.");
            const QDateTime ordered(QDate(2026, 10, 2), QTime(10, 0));
            fields.dateOrdered = ordered;
            fields.dateReceived = ordered.addDays(9);
            fields.dateStarted = ordered.addDays(12);
            // The sittings begin 12, 15 and 18 days after the order, the first on the day the kit
            // was started. Their lengths are 1800 s times 2, 3 and 4, that is 60, 90 and 120
            // minutes, so the time tab shows bars of different size.
            for (int sitting = 0; sitting < 3; ++sitting) {
                WorkLogRecord record;
                record.recordId = QStringLiteral("sitting%1").arg(sitting);
                const QDateTime began = ordered.addDays(12 + 3 * sitting);
                record.timeStarted = began;
                record.timeEnded = began.addSecs(1800 * (sitting + 2));
                fields.workLogRecords.append(record);
            }
            for (const char *colour : { "310", "321", "3865", "517", "729" }) {
                BagsRequiredRecord bags;
                bags.drillType = DrillType::Round;
                bags.colorId = QString::fromLatin1(colour);
                bags.bagsRequired = 2;
                fields.bagsRequired.append(bags);
            }
        }
        const auto inserted = test::awaitTask(phone.kits.insertProject(ocean));
        QVERIFY(std::holds_alternative<Project>(inserted));
        const QString id = *std::get<Project>(inserted)->documentID;
        QTRY_COMPARE_WITH_TIMEOUT(page->shownKitCount(), 1, kScreenLimitMs);

        // Selecting it opens the inspector beside the list.
        auto *sections = page->findChild<DesktopProjectSectionsView *>();
        QVERIFY(sections);
        QRect tile;
        QTRY_VERIFY((tile = sections->tileRect(id)).isValid());
        // Away from the timer chip, in a card or a row.
        QTest::mouseClick(sections->viewport(),
            Qt::LeftButton,
            {},
            tile.topLeft() + QPoint(tile.width() / 3, tile.height() / 3));
        QTRY_VERIFY(page->showsWorkspace());
        DesktopProjectInspector *inspector = nullptr;
        QTRY_VERIFY((inspector = page->findChild<DesktopProjectInspector *>()));
        clickWidget(*root, "inspectorTab_overview");
        // The overview is chosen by a click and then confirmed, so the test does not depend on
        // which tab the inspector opens with.
        QTRY_VERIFY(inspector->shownTab() == DesktopProjectInspector::Tab::overview);
        QTest::qWait(500);
        picture(*root, QStringLiteral("36_inspector_overview"));
        locator().get<AppTheme>().setMode(ThemeMode::dark);
        picture(*root, QStringLiteral("37_inspector_overview_dark"));
        locator().get<AppTheme>().setMode(ThemeMode::light);

        // Two progress photos dragged from the file manager onto the photos tab: no question,
        // each titled with its file's date, in the order dropped.
        clickWidget(*root, "inspectorTab_photos");
        DesktopPhotosPane *pane = nullptr;
        QTRY_VERIFY((pane = inspector->findChild<DesktopPhotosPane *>()));
        QStringList files;
        // The dates are far from today and differ from each other, so a title made from the
        // present or from the wrong file would be noticed.
        const QList<QPair<QDate, QColor>> photos { { QDate(2026, 11, 3), QColor(0x8ecae6) },
            { QDate(2026, 11, 20), QColor(0xffb703) } };
        for (const auto &[date, colour] : photos) {
            const QString path = standIn_.filePath(date.toString(Qt::ISODate) + ".png");
            QImage image(1200, 900, QImage::Format_RGB32);
            image.fill(colour);
            QVERIFY(image.save(path));
            QFile file(path);
            // Qt can set a file's time only while the file is open, so the saved picture is opened
            // again. The time has to be set after saving, as saving puts it to the present.
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(
                file.setFileTime(QDateTime(date, QTime(18, 0)), QFileDevice::FileModificationTime));
            files << path;
        }
        auto *drop = pane->findChild<ImageDropTarget *>();
        QVERIFY(drop);
        dropFiles(drop, files);
        // A fresh read at each call. It returns the list by value, so the calls below can take one
        // photo from it without holding on to the kit.
        const auto storedPhotos
            = [&] { return scope.projects().projectByDocumentId(id).value()->progressImages; };
        QTRY_COMPARE_WITH_TIMEOUT(storedPhotos().size(), 2, kScreenLimitMs);
        // The title comes from the file's modification time, 3 November 2026, with a day of two
        // digits. The order of the two titles shows that the photos were kept as dropped.
        QCOMPARE(storedPhotos().at(0).title, QStringLiteral("November 03, 2026"));
        QCOMPARE(storedPhotos().at(1).title, QStringLiteral("November 20, 2026"));
        QTRY_VERIFY_WITH_TIMEOUT(
            phone.kits.projectByDocumentId(id).value()->progressImages.size() == 2, kScreenLimitMs);
        QTest::qWait(800);
        picture(*root, QStringLiteral("38_inspector_photos"));
        locator().get<AppTheme>().setMode(ThemeMode::dark);
        picture(*root, QStringLiteral("39_inspector_photos_dark"));
        locator().get<AppTheme>().setMode(ThemeMode::light);

        // The newest photo, full screen in the gallery; renamed there.
        QRect newest;
        // The index counts the photos as they are stored, so 1 is the second one dropped, the
        // photo of 20 November. The gallery has to open at the same index.
        QTRY_VERIFY((newest = pane->tileRect(1)).isValid());
        QTest::mouseClick(pane->gridViewport(), Qt::LeftButton, {}, newest.center());
        GalleryPhotoViewWrapper *gallery = nullptr;
        QTRY_VERIFY((gallery = root->window()->findChild<GalleryPhotoViewWrapper *>()));
        QTRY_VERIFY(gallery->isVisible());
        QCOMPARE(gallery->currentIndex(), 1);
        QTest::qWait(800);
        picture(*root, QStringLiteral("40_gallery"));
        clickWidget(*root, "galleryEdit");
        clickWidget(*root, "galleryEditTitle");
        QLineEdit *title = nullptr;
        QTRY_VERIFY((title = qobject_cast<QLineEdit *>(visibleNamed(*root, "imageTitleField"))));
        title->selectAll();
        // The field was filled with the present title and selected above, so this replaces it.
        typeInto(*root, "imageTitleField", QStringLiteral("Sky done"));
        picture(*root, QStringLiteral("41_gallery_rename"));
        clickWidget(*root, "imageTitleOk");
        QTRY_COMPARE_WITH_TIMEOUT(
            storedPhotos().at(1).title, QStringLiteral("Sky done"), kScreenLimitMs);

        // The other photo deleted: it leaves the kit and the photo storage.
        QTRY_VERIFY_WITH_TIMEOUT(!gallery->isBusy(), kScreenLimitMs);
        clickWidget(*root, "galleryPrevious");
        // The arrow has to bring the gallery to the other photo before Delete is used, since that
        // acts on the photo in view.
        QTRY_COMPARE(gallery->currentIndex(), 0);
        // The address is read before the deletion. Afterwards index 0 is the remaining photo, and
        // the test would look for the wrong file.
        const QString first = storedPhotos().at(0).imageUrl;
        clickWidget(*root, "galleryEdit");
        clickWidget(*root, "galleryDelete");
        clickWidget(*root, "galleryDeleteQuestionYes");
        QTRY_COMPARE_WITH_TIMEOUT(storedPhotos().size(), 1, kScreenLimitMs);
        // The renamed photo has moved up from index 1 to 0: the right one was deleted, and the new
        // title stayed with its picture.
        QCOMPARE(storedPhotos().at(0).title, QStringLiteral("Sky done"));
        const QString firstFile = first.section(QLatin1Char('/'), -1);
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(standIn_.filePath(
                                     QStringLiteral("data/photos/") + uid + '/' + firstFile)),
            kScreenLimitMs);
        QTRY_VERIFY_WITH_TIMEOUT(
            phone.kits.projectByDocumentId(id).value()->progressImages.size() == 1, kScreenLimitMs);
        // The gallery covers the window, so it is closed and waited for before the tabs under it
        // are clicked.
        QTest::keyClick(gallery, Qt::Key_Escape);
        QTRY_VERIFY(!root->window()->findChild<GalleryPhotoViewWrapper *>());
        clickWidget(*root, "inspectorTab_colors");
        picture(*root, QStringLiteral("42_inspector_colors"));
        clickWidget(*root, "inspectorTab_time");
        picture(*root, QStringLiteral("43_inspector_time"));

        // A wishlist item added on its page, then moved to the kits: the projects tab shows it
        // selected.
        clickWidget(*root, "sidebarItem_wishlist");
        auto *wishlist = root->window()->findChild<DesktopWishlistPage *>();
        QVERIFY(wishlist);
        QTRY_VERIFY(wishlist->isVisible());
        QTRY_VERIFY(visibleNamed(*root, "emptyWishlist"));
        picture(*root, QStringLiteral("44_wishlist_empty"));
        clickWidget(*root, "emptyWishlistAdd");
        DesktopProjectEditor *editor = nullptr;
        QTRY_VERIFY((editor = root->window()->findChild<DesktopProjectEditor *>()));
        typeInto(*root, "projectEditorField_projectName", QStringLiteral("Northern Lights"));
        clickWidget(*root, "projectEditorSave");
        QTRY_VERIFY(!root->window()->findChild<DesktopProjectEditor *>());
        QTRY_COMPARE(scope.projects().currentWishlist().size(), 1);
        // The id is kept because the item is to be recognised after the move: it has to be the
        // same record in another list, not a new kit with the same name.
        const QString itemId = *scope.projects().currentWishlist().first()->documentID;
        QTRY_VERIFY(wishlist->findChild<DesktopProjectInspector *>());
        QTest::qWait(500);
        picture(*root, QStringLiteral("45_wishlist_item"));
        locator().get<AppTheme>().setMode(ThemeMode::dark);
        picture(*root, QStringLiteral("46_wishlist_item_dark"));
        locator().get<AppTheme>().setMode(ThemeMode::light);

        clickWidget(*root, "inspectorEdit");
        QTRY_VERIFY((editor = root->window()->findChild<DesktopProjectEditor *>()));
        auto *status = qobject_cast<QComboBox *>(visibleNamed(*root, "projectEditorStatus"));
        QVERIFY(status);
        status->setFocus();
        QTest::keyClick(status, Qt::Key_Down);
        // One press of Down leaves the wishlist entry for the next status. Which one that is does
        // not matter here, as anything but the wishlist makes it a kit.
        QTRY_VERIFY(editor->editor().edited()->status != ProjectStatusTypes::wishList);
        clickWidget(*root, "projectEditorSave");
        QTRY_VERIFY(!root->window()->findChild<DesktopProjectEditor *>());
        QTRY_VERIFY(scope.projects().currentWishlist().isEmpty());
        QTRY_VERIFY(page->isVisible());
        QTRY_VERIFY(page->showsWorkspace());
        QCOMPARE(desktopSelectionOf(scope).state()->projectId, itemId);
        QVERIFY(!desktopSelectionOf(scope).state()->isWishList);
        // The inspector is searched for inside the projects page. The wishlist page has one of its
        // own, and finding that one would prove nothing about the move.
        QTRY_VERIFY(page->findChild<DesktopProjectInspector *>());
        QCOMPARE(page->findChild<DesktopProjectInspector *>()->kit()->documentID, itemId);
        picture(*root, QStringLiteral("47_moved_to_kits"));
        QTRY_VERIFY_WITH_TIMEOUT(
            !phone.kits.projectByDocumentId(itemId).value()->isWishList, kScreenLimitMs);

        test::awaitTask(root->shutDown());
    }

    // A person adds colours to a kit with the picker, flags one missing and takes it from the
    // spares, finishes the kit and puts its leftovers back, finds the stock changed in the
    // colours tab and adds a custom colour there. The other device sees the stock and the colour.
    void aKitsColoursAreWorkedThroughAndTheStockFollows()
    {
        Installation installation;
        auto root = installation.launch();
        signUp(*root, QStringLiteral("colours@example.org"));
        QTRY_VERIFY_WITH_TIMEOUT(root->accountWindow(), kScreenLimitMs);
        auto *page = root->window()->findChild<DesktopProjectsPage *>();
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(visibleNamed(*root, "emptyLibrary"), kScreenLimitMs);
        AccountScope &scope = root->accountWindow()->scope();
        const QString uid = userIdOf(*root);
        Phone phone(*server_, uid);
        // The stock and the custom colours get repositories over the phone's database too, both
        // built before the device connects.
        PowerSyncDrillsStockRepository phoneStock(phone.database);
        PowerSyncCustomColorsRepository phoneColours(uid, phone.database);
        phone.device.connect();

        // A Round kit without colours yet and three bags of 310 in the spares, from the phone.
        Project meadow = Project::createEmptyProject(ProjectStatusTypes::started);
        {
            // The kit starts without colours, and its drill type is Round like the spares below.
            // The stock is counted per type, so the wrong type would find no bags.
            auto &fields = meadow.edit();
            fields.projectName = QStringLiteral("Meadow");
            fields.drillType = DrillType::Round;
            fields.dimensions = PictureDimensions { 30, 40, SizeMeasureUnit::cm };
        }
        const auto inserted = test::awaitTask(phone.kits.insertProject(meadow));
        QVERIFY(std::holds_alternative<Project>(inserted));
        const QString id = *std::get<Project>(inserted)->documentID;
        (void)test::awaitTask(
            phoneStock.changeBags({ StockChange { QStringLiteral("310"), DrillType::Round, 3 } }));
        // The number of Round bags of a colour in the desktop's stock. A colour without a record
        // gives -1, so "not there yet" differs from "none left", and a wait for 3 simply goes on
        // until the record arrives.
        const auto spares = [&scope](const char *colorId) {
            const auto record
                = scope.drillsStock().getStockRecordOrNull(QString::fromLatin1(colorId));
            return record ? record->bagsLeftFor(DrillType::Round) : -1.0;
        };
        QTRY_COMPARE_WITH_TIMEOUT(page->shownKitCount(), 1, kScreenLimitMs);
        QTRY_COMPARE_WITH_TIMEOUT(spares("310"), 3.0, kScreenLimitMs);

        // The kit's colours tab in the inspector.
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
        QTRY_VERIFY(visibleNamed(*root, "desktopColorsEmpty"));

        // Two colours picked by hand, found through the picker's search.
        clickWidget(*root, "desktopColorsAdd");
        DesktopColorsPickerGrid *picker = nullptr;
        QTRY_VERIFY((picker = root->window()->findChild<DesktopColorsPickerGrid *>()));
        // The picker holds far more colours than fit on screen, so each one is brought into view
        // by searching for its code and then clicked.
        for (const char *colour : { "310", "321" }) {
            auto *search
                = qobject_cast<DesktopSearchField *>(visibleNamed(*root, "colorsPickerSearch"));
            QVERIFY(search);
            // The text of the previous round is removed first, as typing adds to it and would give
            // "310321".
            search->input()->clear();
            typeIntoSearch(*root, "colorsPickerSearch", QString::fromLatin1(colour));
            QRect tile;
            // A tile can have a place in the layout and still be scrolled out of sight, where a
            // click would miss it. So its centre has to be inside the visible area as well.
            QTRY_VERIFY((tile = picker->tileRect(QString::fromLatin1(colour))).isValid()
                && picker->viewport()->rect().contains(tile.center()));
            QTest::mouseClick(picker->viewport(), Qt::LeftButton, {}, tile.center());
        }
        picture(*root, QStringLiteral("48_colors_picker"));
        clickWidget(*root, "colorsPickerApply");
        QTRY_VERIFY(!root->window()->findChild<DesktopColorsPickerGrid *>());
        const auto kitColours = [&scope, &id] {
            QStringList colours;
            for (const BagsRequiredRecord &bags :
                scope.projects().projectByDocumentId(id).value()->bagsRequired)
                colours.append(bags.colorId);
            return colours;
        };
        // The list is wrapped in parentheses because the preprocessor would take the comma between
        // the braces for the end of the macro's argument.
        QTRY_COMPARE(kitColours(), (QStringList { QStringLiteral("310"), QStringLiteral("321") }));
        auto *count = qobject_cast<QLabel *>(visibleNamed(*root, "desktopColorsCount"));
        QVERIFY(count);
        QTRY_COMPARE(count->text(), QStringLiteral("2 colors"));

        // 310 is missing from the kit: flagged in its dialog and taken from the spares.
        const auto clickPaneTile = [&pane](const QString &colorId) {
            // The pane shows its colours in several grids, so the tile is looked for in each of
            // them. Grids that are hidden are passed over, and the method returns at the first hit
            // so that the colour is clicked once.
            for (DesktopColorTilesGrid *grid : pane->findChildren<DesktopColorTilesGrid *>()) {
                for (qsizetype i = 0; i < grid->colors().size(); ++i) {
                    if (grid->colors().at(i).item.colorId == colorId && grid->isVisible()) {
                        QTest::mouseClick(
                            grid, Qt::LeftButton, {}, grid->tileRect(static_cast<int>(i)).center());
                        return true;
                    }
                }
            }
            return false;
        };
        // Used as the condition of a wait, the lambda is called until it has made its click and
        // then not again, so a grid that is still being built does no harm.
        QTRY_VERIFY(clickPaneTile(QStringLiteral("310")));
        QTRY_VERIFY(visibleNamed(*root, "projectColorDialog"));
        clickWidget(*root, "projectColorSheetMissing");
        QTRY_COMPARE(scope.projects().projectByDocumentId(id).value()->colourIssues.size(), 1);
        // The dialog draws itself again as the flag is stored and read back: a click that lands
        // on a view about to be replaced is made again, as a person would.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&root] {
                // On each try the lambda first looks for the button it wants and presses the one
                // before it only while that button is missing. A press that came too early is thus
                // made good on the next try.
                if (visibleNamed(*root, "projectColorSheetTakeFromSpares"))
                    return true;
                if (QWidget *more = visibleNamed(*root, "projectColorSheetFindMore");
                    more && more->isEnabled())
                    QTest::mouseClick(more, Qt::LeftButton);
                return false;
            }(),
            kScreenLimitMs);
        picture(*root, QStringLiteral("49_color_dialog_missing"));
        locator().get<AppTheme>().setMode(ThemeMode::dark);
        picture(*root, QStringLiteral("50_color_dialog_missing_dark"));
        locator().get<AppTheme>().setMode(ThemeMode::light);
        clickWidget(*root, "projectColorSheetTakeFromSpares");
        // The dialog closes once the stock is written, which a loaded machine can take a while.
        QTRY_VERIFY_WITH_TIMEOUT(!visibleNamed(*root, "projectColorDialog"), kScreenLimitMs);
        // Three bags came from the phone and one was taken, which leaves two.
        QTRY_COMPARE_WITH_TIMEOUT(spares("310"), 2.0, kScreenLimitMs);
        SnackBarHost *messages = SnackBarHost::of(pane);
        QVERIFY(messages);
        QTRY_COMPARE(messages->currentText(), QStringLiteral("Took 1 bag from spares"));
        // Taking a bag from the spares does not settle the matter by itself: the colour stays
        // flagged on the kit.
        QVERIFY(scope.projects().projectByDocumentId(id).value()->colourIssues.size() == 1);
        picture(*root, QStringLiteral("51_colors_pane"));
        locator().get<AppTheme>().setMode(ThemeMode::dark);
        picture(*root, QStringLiteral("52_colors_pane_dark"));
        locator().get<AppTheme>().setMode(ThemeMode::light);

        // Finished in the editor: the prompt offers the leftovers, one bag of each goes back.
        clickWidget(*root, "inspectorEdit");
        DesktopProjectEditor *editor = nullptr;
        QTRY_VERIFY((editor = root->window()->findChild<DesktopProjectEditor *>()));
        auto *status = qobject_cast<QComboBox *>(visibleNamed(*root, "projectEditorStatus"));
        QVERIFY(status);
        const int kept = status->findData(static_cast<int>(ProjectStatusTypes::completedKept));
        // The keys below only go down, so the wanted entry has to lie after the present one;
        // otherwise the loop would not press anything.
        QVERIFY(kept > status->currentIndex());
        status->setFocus();
        // The start of the loop is read once, before the first key, so the number of presses is
        // fixed although each press moves the drop-down's index.
        for (int step = status->currentIndex(); step < kept; ++step)
            QTest::keyClick(status, Qt::Key_Down);
        QTRY_COMPARE(editor->editor().edited()->status, ProjectStatusTypes::completedKept);
        clickWidget(*root, "projectEditorSave");
        QTRY_VERIFY_WITH_TIMEOUT(visibleNamed(*root, "finishLeftoversPrompt"), kScreenLimitMs);
        picture(*root, QStringLiteral("53_finish_prompt"));
        clickWidget(*root, "finishLeftoversPromptAdd");
        QTRY_VERIFY(visibleNamed(*root, "projectLeftoversPage"));
        // Sets one bag for both colours at once. With two bags of 310 in the stock and none of
        // 321, the stock becomes 3 and 1, as the two waits below expect.
        clickWidget(*root, "leftoversSetAll_1");
        clickWidget(*root, "leftoversAddToSpares");
        QTRY_COMPARE(spares("310"), 3.0);
        QTRY_COMPARE(spares("321"), 1.0);
        picture(*root, QStringLiteral("54_leftovers_added"));
        locator().get<AppTheme>().setMode(ThemeMode::dark);
        picture(*root, QStringLiteral("55_leftovers_added_dark"));
        locator().get<AppTheme>().setMode(ThemeMode::light);
        clickWidget(*root, "leftoversClose");
        QTRY_VERIFY(!visibleNamed(*root, "projectLeftoversPage"));
        // The leftovers are recorded on the kit as well as in the stock; that record is what the
        // inspector's card for a finished kit is checked with next.
        QTRY_VERIFY(scope.projects().projectByDocumentId(id).value()->leftovers.has_value());
        QTRY_VERIFY(visibleNamed(*root, "finishedKitCard"));

        // The colours tab: 310 found by its code, with its three bags in the inspector.
        clickWidget(*root, "sidebarItem_colors");
        auto *colours = qobject_cast<DesktopColorsPage *>(visibleNamed(*root, "desktopColorsPage"));
        QTRY_VERIFY((
            colours = qobject_cast<DesktopColorsPage *>(visibleNamed(*root, "desktopColorsPage"))));
        QTRY_VERIFY(visibleNamed(*root, "colorsSidebarFilters"));
        typeIntoSearch(*root, "colorsSearch", QStringLiteral("310"));
        auto *wall = colours->findChild<DesktopColorsWall *>();
        QVERIFY(wall);
        QRect wallTile;
        // As in the picker, the tile has to be laid out and in sight before it is clicked; the
        // search above brings it there.
        QTRY_VERIFY((wallTile = wall->tileRect(QStringLiteral("310"))).isValid()
            && wall->viewport()->rect().contains(wallTile.center()));
        QTest::mouseClick(wall->viewport(), Qt::LeftButton, {}, wallTile.center());
        QTRY_VERIFY(visibleNamed(*root, "colorInspector"));
        auto *stock = qobject_cast<QLineEdit *>(visibleNamed(*root, "stockCountField"));
        QVERIFY(stock);
        // The 3 shows that the colours tab reads the same stock that the kit's pages have just
        // changed.
        QTRY_COMPARE(stock->text(), QStringLiteral("3"));
        picture(*root, QStringLiteral("56_colors_tab"));
        locator().get<AppTheme>().setMode(ThemeMode::dark);
        picture(*root, QStringLiteral("57_colors_tab_dark"));
        locator().get<AppTheme>().setMode(ThemeMode::light);

        // A custom colour, added with Ctrl+N and seen at once and on the phone.
        QTest::keyClick(colours, Qt::Key_N, Qt::ControlModifier);
        QTRY_VERIFY(visibleNamed(*root, "customColorDialog"));
        typeInto(*root, "customColorCode", QStringLiteral("MY1"));
        typeInto(*root, "customColorName", QStringLiteral("Moss"));
        picture(*root, QStringLiteral("58_custom_color"));
        clickWidget(*root, "customColorSave");
        QTRY_VERIFY(!visibleNamed(*root, "customColorDialog"));
        // The code typed by the person and the id are separate things: the id gets a prefix, so a
        // custom colour cannot be mistaken for one of the built-in codes.
        QTRY_COMPARE(scope.customColors().customColors().size(), 1);
        QCOMPARE(scope.customColors().customColors().first().colorCode, QStringLiteral("MY1"));
        QVERIFY(scope.customColors().customColors().first().colorId.startsWith(
            QStringLiteral("custom_")));

        // The phone sees the stock and the colour.
        QTRY_COMPARE_WITH_TIMEOUT(
            phoneStock.getStockRecordOrNull(QStringLiteral("310"))->bagsLeftFor(DrillType::Round),
            3.0,
            kScreenLimitMs);
        QTRY_COMPARE_WITH_TIMEOUT(phoneColours.customColors().size(), 1, kScreenLimitMs);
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
        // The policy is set on the server before the launch, so the very first answer the program
        // gets is already "required".
        updates.setPolicy(QStringLiteral("required"));
        Installation installation;
        auto root = installation.launch();
        QWidget *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (dialog = visibleNamed(*root, "desktopForceUpdateDialog")), kScreenLimitMs);
        // The server remembers the last request it got. It is checked for existing before its
        // parts are read below.
        QVERIFY(updates.lastPolicyRequest());
        QCOMPARE(updates.lastPolicyRequest()->query.queryItemValue(QStringLiteral("version")),
            QString::fromUtf8(build::kAppVersion));
        QVERIFY(!updates.lastPolicyRequest()
                     ->headers.value(QStringLiteral("X-Mosalo-Install"))
                     .isEmpty());
        QVERIFY(visibleNamed(*root, "desktopForceUpdateWebsite"));
        // The website is offered here and neither a retry nor a restart, since those two belong to
        // an update the program would install itself.
        QVERIFY(!visibleNamed(*root, "desktopForceUpdateRetry"));
        QVERIFY(!visibleNamed(*root, "desktopForceUpdateRestart"));
        picture(*root, QStringLiteral("65_update_required"));
        clickWidget(*root, "desktopForceUpdateWebsite");
        // The link went into the Installation's list and not to a browser. last() is enough, as
        // the button has just been pressed.
        QCOMPARE(installation.opened->last(), QUrl(QString::fromUtf8(build::kWebsite)));
        // Neither Escape nor a click beside it closes it.
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTest::mouseClick(root->window(), Qt::LeftButton, {}, QPoint(5, 5));
        // A dialog may close through a queued event, so those are handled first; the check below
        // would otherwise pass simply because it came too early.
        QCoreApplication::processEvents();
        QVERIFY(visibleNamed(*root, "desktopForceUpdateDialog"));
        test::awaitTask(root->shutDown());
        root.reset();

        // The maker's service cannot be reached at the next start: the stored answer holds.
        updates.setPolicyAnswer(503, QByteArray());
        // Time now moves by hand. The program gets this source at the second launch, so its
        // repeated policy check runs only when the test says so.
        ManualTimerSource timers;
        root = installation.launch(std::nullopt, &timers);
        // The server answers 503 with an empty body this time, so the dialog can come only from
        // what the first run stored. The Installation, and with it the preferences, is the same.
        QTRY_VERIFY_WITH_TIMEOUT(visibleNamed(*root, "desktopForceUpdateDialog"), kScreenLimitMs);

        updates.setPolicy(QStringLiteral("none"));
        // Half an hour passes at once, which makes the next policy check due. The server was set
        // to "none" just before, so that check is the one that lifts the requirement. The shared
        // server also stays on "none" for the tests that follow.
        timers.advance(std::chrono::minutes(30));
        QTRY_VERIFY_WITH_TIMEOUT(!visibleNamed(*root, "desktopForceUpdateDialog"), kScreenLimitMs);
        // The sign-in page had been under the dialog all along; now it can be used, and the
        // sign-up below shows that the window takes input again.
        auto *signIn = waitFor<DesktopSignInPage>(*root);
        QVERIFY(signIn);
        picture(*root, QStringLiteral("66_update_lifted"));
        // No update can be installed from here, so the sidebar never offers a restart.
        signUp(*root, QStringLiteral("updates@example.org"));
        QTRY_VERIFY_WITH_TIMEOUT(root->accountWindow(), kScreenLimitMs);
        QVERIFY(!visibleNamed(*root, "sidebarRestartToUpdate"));
        test::awaitTask(root->shutDown());
    }

    void theStatisticsShowTheYearAndSaveItsRecap()
    {
        Installation installation;
        auto root = installation.launch();
        signUp(*root, QStringLiteral("stats@example.org"));
        QTRY_VERIFY_WITH_TIMEOUT(root->accountWindow(), kScreenLimitMs);
        const QDateTime now(QDate(2026, 12, 15), QTime(12, 0));
        // The day is fixed in mid-December 2026, so "this year" and the recap do not depend on
        // when the test runs. The system clock is put back at the end, as the locator is shared by
        // all the tests.
        locator().registerSingleton<Clock>(std::make_shared<ManualClock>(now));
        AccountScope &scope = root->accountWindow()->scope();
        const QString uid = userIdOf(*root);
        Phone phone(*server_, uid);
        phone.device.connect();

        // Five kits finished this year and two last year, with sittings, prices and shops; one
        // waiting in the stash.
        struct Fixture {
            // One kit of the collection. An invalid `finished` date means that the kit was never
            // started, and the loop below then leaves out its start, its finish and its sittings.
            const char *name;
            ProjectStatusTypes status;
            QDate finished;
            const char *shop;
            const char *artist;
            QColor cover;
        };
        // Of the five kits finished in 2026, three name the Sparkle Shop, one of them in small
        // letters, and two the Gem Corner. Compared letter by letter it would be two against two.
        // The recap is expected to name "Sparkle Shop".
        const QList<Fixture> collection {
            { "Lavender Field",
                ProjectStatusTypes::completedKept,
                QDate(2026, 2, 14),
                "Sparkle Shop",
                "Mara Lind",
                QColor(0x9d8df1) },
            { "Harbour Lights",
                ProjectStatusTypes::completedGifted,
                QDate(2026, 4, 3),
                "sparkle shop",
                "Mara Lind",
                QColor(0x2a6f97) },
            { "Fox at Dawn",
                ProjectStatusTypes::completedKept,
                QDate(2026, 6, 21),
                "Gem Corner",
                "Ivo Brand",
                QColor(0xe76f51) },
            { "Winter Owl",
                ProjectStatusTypes::completedSold,
                QDate(2026, 9, 9),
                "Sparkle Shop",
                "Mara Lind",
                QColor(0x8ecae6) },
            { "Poppies",
                ProjectStatusTypes::completedKept,
                QDate(2026, 11, 30),
                "Gem Corner",
                "Ivo Brand",
                QColor(0xd62828) },
            { "Old Mill",
                ProjectStatusTypes::completedKept,
                QDate(2025, 5, 2),
                "Gem Corner",
                "Ivo Brand",
                QColor(0x6a994e) },
            { "Sea Glass",
                ProjectStatusTypes::completedKept,
                QDate(2025, 10, 12),
                "Sparkle Shop",
                "Mara Lind",
                QColor(0x90e0ef) },
            { "Night Garden",
                ProjectStatusTypes::receivedNotStarted,
                QDate(),
                "Gem Corner",
                "Mara Lind",
                QColor(0x3a0ca3) },
        };
        for (const Fixture &each : collection) {
            Project kit = Project::createEmptyProject(each.status);
            auto &fields = kit.edit();
            fields.projectName = QString::fromLatin1(each.name);
            fields.obtainedFrom = QString::fromLatin1(each.shop);
            fields.artistName = QString::fromLatin1(each.artist);
            fields.dimensions = PictureDimensions { 40, 50, SizeMeasureUnit::cm };
            fields.drillType = DrillType::Square;
            fields.cost = 24.5;
            fields.currency = QStringLiteral("USD");
            fields.imageUrl = storeCover(uid, each.cover);
            // The dates are worked out backwards from the finish. Lavender Field, finished on 14
            // February 2026, was started on 5 January, received on 26 December 2025 and ordered on
            // 16 December. The waiting kit has no finish, so it takes a fixed day as its base
            // instead.
            const QDate started
                = each.finished.isValid() ? each.finished.addDays(-40) : QDate(2026, 11, 2);
            fields.dateOrdered = QDateTime(started.addDays(-20), QTime(9, 0));
            fields.dateReceived = QDateTime(started.addDays(-10), QTime(9, 0));
            if (each.finished.isValid()) {
                fields.dateStarted = QDateTime(started, QTime(9, 0));
                fields.dateFinished = QDateTime(each.finished, QTime(20, 0));
                // Four sittings of 5400 s, 0, 8, 16 and 24 days after the start, give each
                // finished kit six hours of work, all of it before the finish on day 40.
                for (int sitting = 0; sitting < 4; ++sitting) {
                    WorkLogRecord record;
                    record.recordId = QStringLiteral("sitting%1").arg(sitting);
                    const QDateTime began(started.addDays(8 * sitting), QTime(19, 0));
                    record.timeStarted = began;
                    record.timeEnded = began.addSecs(5400);
                    fields.workLogRecords.append(record);
                }
            }
            // A price is set for the one sold kit alone, so that the money shown has an income
            // beside the costs.
            if (each.status == ProjectStatusTypes::completedSold)
                fields.priceSold = 60;
            const auto inserted = test::awaitTask(phone.kits.insertProject(kit));
            QVERIFY(std::holds_alternative<Project>(inserted));
        }
        // The figures are worked out from the kits on the desktop, so all of them have to be there
        // before the counts mean anything.
        QTRY_COMPARE_WITH_TIMEOUT(
            scope.projects().currentProjects().size(), collection.size(), kScreenLimitMs);

        // The statistics tab: the flag is on in the stand-in.
        clickWidget(*root, "sidebarItem_stats");
        DesktopStatsPage *stats = nullptr;
        QTRY_VERIFY(
            (stats = qobject_cast<DesktopStatsPage *>(visibleNamed(*root, "desktopStatsPage"))));
        // The clock was replaced after the program had started, so the statistics are asked to
        // work themselves out again with the new date.
        stats->cubit().refresh();
        QTRY_COMPARE(stats->cubit().state().stats.overview.finished, 5);
        QVERIFY(stats->cubit().state().recap.has_value());
        QCOMPARE(stats->cubit().state().recap->year, 2026);
        QCOMPARE(stats->cubit().state().recap->favouriteShop, QStringLiteral("Sparkle Shop"));
        // The card may not exist yet, so the pointer is tested before it is asked whether it is
        // visible.
        QTRY_VERIFY(stats->recapCard() && stats->recapCard()->isVisible());
        QTest::qWait(800);
        picture(*root, QStringLiteral("59_stats"));
        locator().get<AppTheme>().setMode(ThemeMode::dark);
        picture(*root, QStringLiteral("60_stats_dark"));
        locator().get<LocalizationScope>().applyLanguage(
            QStringLiteral("uk"), { QStringLiteral("uk") });
        QTRY_COMPARE(AppLocalizations::of().localeName(), QStringLiteral("uk"));
        picture(*root, QStringLiteral("61_stats_dark_ukrainian"));
        locator().get<AppTheme>().setMode(ThemeMode::light);
        picture(*root, QStringLiteral("62_stats_ukrainian"));
        locator().get<LocalizationScope>().applyLanguage(
            QStringLiteral("en"), { QStringLiteral("en") });
        // English has to be back before the rest of the test goes on, so the change is waited for
        // and not only asked for.
        QTRY_COMPARE(AppLocalizations::of().localeName(), QStringLiteral("en"));

        // A year back, then the amounts hidden.
        QAbstractButton *back = stats->periodControl()->backButton();
        QVERIFY(back && back->isEnabled());
        QTest::mouseClick(back, Qt::LeftButton);
        QTRY_VERIFY(stats->cubit().state().period == StatsPeriod(StatsYear { .year = 2025 }));
        // Old Mill and Sea Glass are the two kits finished in 2025.
        QTRY_COMPARE(stats->cubit().state().stats.overview.finished, 2);
        clickWidget(*root, "statsMoneyButton");
        QTRY_VERIFY(stats->cubit().state().moneyHidden);
        picture(*root, QStringLiteral("63_stats_last_year_hidden"));
        QAbstractButton *forward = stats->periodControl()->forwardButton();
        QTest::mouseClick(forward, Qt::LeftButton);
        // The period is put forward again because the recap to be saved belongs to 2026.
        QTRY_VERIFY(stats->cubit().state().period == StatsPeriod(StatsYear { .year = 2026 }));

        // The recap saved as "card": the dialog completes the name.
        QTemporaryDir saved;
        // The save button opens a modal dialog and the click does not return until that is closed,
        // so the answer has to be queued before the click. The timer fires inside the dialog's own
        // event loop, when it is the active modal widget.
        QTimer::singleShot(0, [&saved] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            dialog->setDirectory(saved.path());
            dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))
                ->setText(QStringLiteral("card"));
            // Accepting is queued too, so it runs after this function has returned and the dialog
            // has taken in the folder and the name.
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        });
        clickWidget(*root, "statsRecapSave");
        const QString card = saved.filePath(QStringLiteral("card.png"));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(card), kScreenLimitMs);
        QImage image;
        // A file can be seen on disk before all of it is written, so loading is tried until it
        // succeeds.
        QTRY_VERIFY(image.load(card));
        QCOMPARE(image.size(), QSize(1080, 1350));
        const QString recap = QDir(pictures_).filePath(QStringLiteral("64_recap.png"));
        // QFile::copy() does not overwrite, so the picture of an earlier run has to be removed
        // first. On the first run there is nothing to remove, and the result is not looked at.
        QFile::remove(recap);
        QVERIFY(QFile::copy(card, recap));
        QTRY_VERIFY(visibleNamed(*root, "snackBarText"));

        locator().registerSingleton<Clock>(std::make_shared<SystemClock>());
        test::awaitTask(root->shutDown());
    }

    // The account's database refuses the work log's write, as a full disk would: stopping the
    // timer keeps it running and says so; once writes succeed again the stop logs the sitting.
    // In December the recap saved as "recap.2025" becomes "recap.2025.png", and the dialog asks
    // before replacing the file of that name: refused, the file stays; accepted, it is replaced.
    void aFailedTimerStopIsToldAndTheRecapAsksBeforeReplacingAFile()
    {
        Installation installation;
        auto root = installation.launch();
        signUp(*root, QStringLiteral("refused@example.org"));
        QTRY_VERIFY_WITH_TIMEOUT(root->accountWindow(), kScreenLimitMs);
        // The pointer is kept because this test moves the clock; a fixed December date also brings
        // the recap out in the second half.
        auto clock = std::make_shared<ManualClock>(QDateTime(QDate(2026, 12, 15), QTime(19, 0)));
        locator().registerSingleton<Clock>(clock);
        AccountScope &scope = root->accountWindow()->scope();

        // A kit finished this year, which the recap shows, and one being worked on.
        Project lavender = Project::createEmptyProject(ProjectStatusTypes::completedKept);
        lavender.edit().projectName = QStringLiteral("Lavender Field");
        // Start, finish and one sitting of 90 minutes, all in 2026, give the recap something to
        // show for the year.
        lavender.edit().dateStarted = QDateTime(QDate(2026, 10, 1), QTime(9, 0));
        lavender.edit().dateFinished = QDateTime(QDate(2026, 11, 30), QTime(20, 0));
        WorkLogRecord sitting;
        sitting.recordId = QStringLiteral("sitting");
        const QDateTime began(QDate(2026, 11, 2), QTime(19, 0));
        sitting.timeStarted = began;
        sitting.timeEnded = began.addSecs(5400);
        lavender.edit().workLogRecords = { sitting };
        QVERIFY(std::holds_alternative<Project>(
            test::awaitTask(scope.projects().insertProject(lavender))));
        Project ocean = Project::createEmptyProject(ProjectStatusTypes::started);
        ocean.edit().projectName = QStringLiteral("Ocean");
        const auto inserted = test::awaitTask(scope.projects().insertProject(ocean));
        QVERIFY(std::holds_alternative<Project>(inserted));
        const QString kitId = *std::get<Project>(inserted)->documentID;

        RunningTimerCubit &timer = runningTimerOf(scope);
        timer.startTimer(kitId);
        auto *card = root->window()->findChild<QWidget *>(QStringLiteral("desktopTimerCard"));
        QVERIFY(card);
        QTRY_VERIFY(card->isVisible());
        clock->advanceMs(30 * 60'000);
        const std::shared_ptr<SyncDatabase> database
            = locator().get<SyncDatabaseService>().database();
        // The trigger makes SQLite fail every UPDATE of the kits table, while reading and the
        // other tables go on as usual. Logging a sitting updates the kit's row, so it is that
        // write which fails. The kits were inserted before, so the trigger does not get in their
        // way.
        test::awaitTask(database->execute(
            QStringLiteral("CREATE TRIGGER walk_refuse_kit_updates BEFORE UPDATE ON "
                           "ps_data__projects BEGIN SELECT RAISE(ABORT, 'disk full'); END")));
        clickNamed(*card, "timerCardStop");
        SnackBarHost *messages = SnackBarHost::of(card);
        QVERIFY(messages);
        QTRY_COMPARE_WITH_TIMEOUT(
            messages->currentText(), AppLocalizations::of().timerStopFailed(), kScreenLimitMs);
        // The time must not be lost: the timer goes on running and its card stays, so the person
        // can stop it again.
        QVERIFY(std::holds_alternative<RunningTimerRunning>(timer.state()));
        QVERIFY(card->isVisible());
        picture(*root, QStringLiteral("70_timer_stop_refused"));

        test::awaitTask(database->execute(QStringLiteral("DROP TRIGGER walk_refuse_kit_updates")));
        clickNamed(*card, "timerCardStop");
        QTRY_VERIFY(std::holds_alternative<RunningTimerIdle>(timer.state()));
        // The clock has not moved since the failed attempt, so the second stop logs the same 30
        // minutes.
        QTRY_COMPARE(messages->currentText(), QStringLiteral("Added 30m to Ocean"));
        // One record and not two: the failed stop left nothing behind. The number is given as
        // qsizetype because QCOMPARE wants both sides to be of one type.
        QTRY_COMPARE(scope.projects().projectByDocumentId(kitId).value()->workLogRecords.size(),
            qsizetype(1));

        // The statistics tab, with the recap of 2026.
        clickWidget(*root, "sidebarItem_stats");
        DesktopStatsPage *stats = nullptr;
        QTRY_VERIFY(
            (stats = qobject_cast<DesktopStatsPage *>(visibleNamed(*root, "desktopStatsPage"))));
        stats->cubit().refresh();
        QTRY_VERIFY_WITH_TIMEOUT(
            stats->recapCard() && stats->recapCard()->isVisible(), kScreenLimitMs);
        QTemporaryDir saved;
        // The typed name "recap.2025" has a dot in it, and ".2025" could be taken for a file
        // ending. The picture's own ending has to be added after it all the same, which leads to
        // this file.
        const QString target = saved.filePath(QStringLiteral("recap.2025.png"));
        {
            // The older file is closed at the end of the block, so its text is on disk when the
            // dialog looks for the name. Its content is text and not a picture, which is used
            // further down.
            QFile older(target);
            QVERIFY(older.open(QIODevice::WriteOnly));
            older.write("an older picture");
        }
        QStringList questions;
        // Saves the recap as "recap.2025" and answers the question about replacing.
        const auto saveAnswering = [&](QMessageBox::StandardButton answer) {
            // Two modal dialogs follow each other here, and both block the code that opens them.
            // This first timer runs inside the file dialog, and the second, set from within it,
            // runs inside the question.
            QTimer::singleShot(0, [&, answer] {
                auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
                QVERIFY(dialog);
                dialog->setDirectory(saved.path());
                dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))
                    ->setText(QStringLiteral("recap.2025"));
                // Queued before accept() is called below, because that call opens the question and
                // waits for it. By the time this timer fires, the active modal widget is the
                // message box.
                QTimer::singleShot(0, [&, answer] {
                    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                    QVERIFY(box);
                    questions << box->text();
                    QVERIFY(box->grab().save(
                        QDir(pictures_).filePath(QStringLiteral("71_recap_replace_question.png"))));
                    // The click ends the question and lets the accept() below come back, so the
                    // text and the picture of the box are taken before it.
                    box->button(answer)->click();
                });
                // Called directly in the same thread, accept() returns only once the question has
                // been answered. Whether the dialog is still visible then tells a refusal from an
                // acceptance.
                QMetaObject::invokeMethod(dialog, "accept");
                // Refused, the dialog stays for another name; here it is cancelled.
                if (dialog->isVisible())
                    dialog->reject();
            });
            clickWidget(*root, "statsRecapSave");
        };

        saveAnswering(QMessageBox::No);
        QCOMPARE(questions.size(), 1);
        QVERIFY2(questions.first().contains(QStringLiteral("recap.2025.png")),
            qPrintable(questions.first()));
        // The folder is compared as a whole, so a file saved under "recap.2025" without the ending
        // would be noticed too.
        QCOMPARE(QDir(saved.path()).entryList(QDir::Files),
            QStringList { QStringLiteral("recap.2025.png") });
        {
            QFile kept(target);
            QVERIFY(kept.open(QIODevice::ReadOnly));
            // The bytes are compared because a file replaced by a new picture would still have the
            // same name.
            QCOMPARE(kept.readAll(), QByteArray("an older picture"));
        }

        saveAnswering(QMessageBox::Yes);
        QCOMPARE(questions.size(), 2);
        QImage image;
        // The older file holds text that cannot be loaded as an image, so loading succeeds only
        // after the new picture has taken its place.
        QTRY_VERIFY_WITH_TIMEOUT(image.load(target), kScreenLimitMs);
        QCOMPARE(image.size(), QSize(1080, 1350));
        QCOMPARE(QDir(saved.path()).entryList(QDir::Files),
            QStringList { QStringLiteral("recap.2025.png") });
        QTRY_COMPARE(messages->currentText(), QStringLiteral("Image saved"));
        picture(*root, QStringLiteral("72_recap_replaced"));

        locator().registerSingleton<Clock>(std::make_shared<SystemClock>());
        test::awaitTask(root->shutDown());
    }

private:
    // Signs up through the sign-in page's fields, as a person does.
    void signUp(const AppRoot &root, const QString &email, bool withPictures = false)
    {
        // The sign-in page has to be the screen in view. A failed check in here ends this method
        // and is recorded as a failure, but the calling test goes on to its next line. The method
        // also does not wait for the result: callers wait for the account window or the access
        // page themselves.
        auto *signIn = waitFor<DesktopSignInPage>(root);
        QVERIFY(signIn);
        if (withPictures)
            picture(root, QStringLiteral("01_sign_in"));
        click(*signIn, "signUpLink");
        if (withPictures)
            picture(root, QStringLiteral("02_sign_up_phone_question"));
        // The question about the phone comes between the link and the fields, so it is answered
        // before anything is typed.
        click(*signIn, "phoneNoButton");
        type(*signIn, "emailField", email);
        // The same password for every account; the settings test types it again as the current
        // one.
        type(*signIn, "passwordField", QStringLiteral("diamonds-42"));
        if (withPictures)
            picture(root, QStringLiteral("03_sign_up_filled"));
        click(*signIn, "primaryButton");
    }

    template <class Screen>
    Screen *waitFor(const AppRoot &root)
    {
        // Gives the first screen of this class once it is visible, or null when the limit passes,
        // so callers check the pointer before they use it. The event loop runs while waiting,
        // which is what lets the screen arrive at all.
        Screen *found = nullptr;
        const bool shown = QTest::qWaitFor(
            [&] {
                // Looked up anew on each try, as a page can be replaced by another of its class
                // during the wait.
                found = root.window()->findChild<Screen *>();
                return found && found->isVisible();
            },
            kScreenLimitMs);
        // A screen that exists but never became visible also counts as not found.
        return shown ? found : nullptr;
    }

    static void click(QWidget &screen, const char *name)
    {
        // Clicks a push button inside the given page at once. The button has to be there, visible
        // and enabled already, so this suits a page that waitFor() has just returned;
        // clickWidget() is the one that waits.
        auto *button = screen.findChild<QPushButton *>(QString::fromUtf8(name));
        QVERIFY2(button && button->isVisible() && button->isEnabled(), name);
        QTest::mouseClick(button, Qt::LeftButton);
        // Handles what the click has queued, so a following click or typed text meets the page as
        // it is after the change.
        QCoreApplication::processEvents();
    }

    // Shows the settings tab through the sidebar.
    void openSettings(const AppRoot &root)
    {
        auto *item = root.window()->findChild<QWidget *>(QStringLiteral("sidebarItem_settings"));
        QVERIFY(item);
        QTest::mouseClick(item, Qt::LeftButton);
        auto *page = root.window()->findChild<QWidget *>(QStringLiteral("desktopSettingsPage"));
        QVERIFY(page);
        // The page exists before it is shown, so the lookup above does not wait but this does.
        QTRY_VERIFY(page->isVisible());
    }

    // Clicks the shown widget of that name anywhere in the window, once it is there.
    static void clickWidget(const AppRoot &root, const char *name)
    {
        QWidget *widget = nullptr;
        // Repeats the lookup and the test for enabled until both hold, and gives the name as the
        // message if they never do. Because it waits, it can follow directly on a step that opens
        // a page or a dialog.
        QTRY_VERIFY2_WITH_TIMEOUT(
            (widget = visibleNamed(root, name)) && widget->isEnabled(), name, kScreenLimitMs);
        QTest::mouseClick(widget, Qt::LeftButton);
    }

    static void typeInto(const AppRoot &root, const char *name, const QString &text)
    {
        QWidget *widget = nullptr;
        QTRY_VERIFY2_WITH_TIMEOUT((widget = visibleNamed(root, name)), name, kScreenLimitMs);
        // The cast refuses a widget that has the right name but is not a line edit, which would
        // otherwise swallow the keys without a word.
        auto *field = qobject_cast<QLineEdit *>(widget);
        QVERIFY2(field, name);
        field->setFocus();
        // Key by key, as typed; a letter without a key of its own ("ö") arrives as its text.
        for (const QChar letter : text) {
            // keyClick() takes a plain character, which covers ASCII; above that the text is sent
            // along with an unknown key.
            if (letter.unicode() < 128)
                QTest::keyClick(field, letter.toLatin1());
            else
                QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(letter), {});
        }
    }

    // Types into a search field of the workspace, key by key.
    static void typeIntoSearch(const AppRoot &root, const char *name, const QString &text)
    {
        QWidget *widget = nullptr;
        QTRY_VERIFY2_WITH_TIMEOUT((widget = visibleNamed(root, name)), name, kScreenLimitMs);
        // The name belongs to the search field as a whole, and the keys go to the line edit inside
        // it. Text already there is kept and added to.
        auto *search = qobject_cast<DesktopSearchField *>(widget);
        QVERIFY2(search, name);
        search->input()->setFocus();
        QTest::keyClicks(search->input(), text);
    }

    // A cover photo and its thumbnail in the stand-in's photo storage, as an upload leaves them;
    // gives the photo's address.
    QString storeCover(const QString &uid, const QColor &colour)
    {
        // A new name for each call, so two kits never share a file and deleting the cover of one
        // leaves the others alone.
        const QString stem = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QDir folder(standIn_.filePath(QStringLiteral("data/photos/") + uid));
        if (!folder.exists())
            QDir().mkpath(folder.path());
        // Two files per cover: the photo at 1200 x 900 and the thumbnail, marked "_t", at 400 x
        // 300. Both are written straight into the server's folder, without an upload.
        for (const auto &[suffix, width] :
            { std::pair { QStringLiteral(""), 1200 }, std::pair { QStringLiteral("_t"), 400 } }) {
            QImage image(width, width * 3 / 4, QImage::Format_RGB32);
            image.fill(colour);
            QPainter painter(&image);
            painter.setPen(Qt::NoPen);
            painter.setBrush(colour.lighter(150));
            // The circle is centred: at a width of 1200 its middle is (600, 450) and its radius
            // 240, and at 400 the same sums give (200, 150) and 80. The thumbnail thus shows the
            // same picture.
            painter.drawEllipse(QPoint(width / 2, width * 3 / 8), width / 5, width / 5);
            painter.end();
            image.save(folder.filePath(stem + suffix + QStringLiteral(".jpg")));
        }
        // The address is that of the large photo; the server's base address is part of it, so it
        // holds only for this run.
        return server_->baseUrl() + QStringLiteral("/photos/") + uid + QLatin1Char('/') + stem
            + QStringLiteral(".jpg");
    }

    // Files dragged from outside and dropped on `target`.
    static void dropFiles(QWidget *target, const QStringList &paths)
    {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString &path : paths)
            urls << QUrl::fromLocalFile(path);
        data.setUrls(urls);
        // The middle of the widget is certain to lie inside it, whatever its size.
        const QPointF at = QRectF(target->rect()).center();
        // The enter event comes before the drop, as in a real drag: a target decides on entering
        // whether it takes the data. sendEvent() returns after the event has been handled, so the
        // mime data may live on the stack.
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(target, &enter);
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(target, &dropped);
    }

    static QWidget *visibleNamed(const AppRoot &root, const char *name)
    {
        // Several widgets can have one name, such as the Edit button in the inspectors of the
        // projects and the wishlist page, so the first visible one is taken. A widget on a hidden
        // page is not visible in Qt's sense. It looks once and gives null when there is none;
        // waiting is up to the caller.
        for (QWidget *each : root.window()->findChildren<QWidget *>(QString::fromUtf8(name))) {
            if (each->isVisible())
                return each;
        }
        return nullptr;
    }

    static void clickNamed(QWidget &screen, const char *name)
    {
        // Like click(), but for every kind of button and without running the event loop
        // afterwards, so callers wait for the effect themselves.
        auto *button = screen.findChild<QAbstractButton *>(QString::fromUtf8(name));
        QVERIFY2(button && button->isVisible() && button->isEnabled(), name);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    static void type(QWidget &screen, const char *name, const QString &text)
    {
        auto *field = screen.findChild<QLineEdit *>(QString::fromUtf8(name));
        QVERIFY2(field && field->isVisible(), name);
        // The focus is set first, as the keys are meant to arrive in a field a person has clicked
        // into. Text already in the field is kept.
        field->setFocus();
        QTest::keyClicks(field, text);
    }

    static QString userIdOf(const AppRoot &root)
    {
        // Gives an empty string in every state but the complete one, so a test that calls it too
        // early compares with an empty id and fails. The id is returned as a copy and stays valid
        // when the state moves on.
        const auto *complete = std::get_if<InitialInitializationComplete>(&root.session()->state());
        return complete ? complete->userId : QString();
    }

    void picture(const AppRoot &root, const QString &name)
    {
        // Let the screen settle (fonts, spinners, layouts) before it is taken.
        QTest::qWait(200);
        // A picture of the same name from an earlier run is overwritten, so the names have to
        // differ within the class.
        const QString path = QDir(pictures_).filePath(name + QStringLiteral(".png"));
        // Nothing is compared with an expected picture: the test fails only when the file cannot
        // be written, and what it shows is for a person to judge.
        QVERIFY2(root.window()->grab().save(path), qPrintable(path));
    }

    // Holds the server's data and the pictures the tests drop into the program. It is declared
    // before the server, so it is destroyed after it.
    QTemporaryDir standIn_;
    // Made once for all the tests in initTestCase(), so accounts and settings on it last from one
    // test to the next.
    std::unique_ptr<devserver::DevServer> server_;
    QString pictures_;
};

// The class is declared in a source file and not in a header, so the moc output its Q_OBJECT needs
// is included below, after the full definition.
MOSALO_TEST(WalkTest)
#include "walk_test.moc"
