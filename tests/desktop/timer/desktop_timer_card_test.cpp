// The running timer's card in the desktop sidebar: what it shows while running and paused, its
// buttons, a timer whose kit is gone, and its pictures.
#include "account/account_scope.h"
#include "desktop/shell/desktop_selection_cubit.h"
#include "desktop/timer/desktop_timer_card.h"
#include "desktop/timer/timer_screen.h"
#include "l10n/app_localizations.h"
#include "platform/sync/sqlite_sync_database.h"
#include "repos/user_repository.h"
#include "support/fake_auth_client.h"
#include "support/offline_connector.h"
#include "support/screenshots.h"
#include "support/test_registry.h"
#include "sync/sync_database_service.h"
#include "utils/second_tick.h"
#include "widgets/pulsing.h"

#include <QAbstractButton>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

using namespace mosalo;
using namespace std::chrono_literals;
using test::timerDay;

namespace {

const QString kKit = QStringLiteral("kit");

// Looks among all the card's descendants by object name and yields null when none matches. The
// callers use the result unchecked, so these names must stay the same as those the card gives its
// buttons.
QAbstractButton *buttonOf(QWidget *card, const char *name)
{
    return card->findChild<QAbstractButton *>(QLatin1String(name));
}

// A column as wide as the sidebar, the card at its foot as the shell places it.
struct SidebarColumn {
    // The column is a child of the screen's window, which therefore deletes it together with the
    // card. The struct holds plain pointers and frees nothing, so they are good only as long as
    // that window.
    SidebarColumn(test::TimerScreen &screen, SecondTick &tick)
        : column(new QWidget(screen.screen->window()))
    {
        column->setObjectName(QStringLiteral("timerCardColumn"));
        column->setAutoFillBackground(true);
        column->setGeometry(0, 0, 236, 132);
        auto *layout = new QVBoxLayout(column);
        layout->setContentsMargins(0, 8, 0, 8);
        layout->addStretch(1);
        // services() dereferences the account's timer, so makeTimer() has to run before a column
        // is built.
        card = new DesktopRunningTimerCard(screen.services(), tick, column);
        layout->addWidget(card);
        // isVisible() is true only when every ancestor is shown too, so without this the tests
        // could not tell a hidden card from a shown one.
        column->show();
    }

    QWidget *column = nullptr;
    DesktopRunningTimerCard *card = nullptr;
};

} // namespace

// Each test gets a new window, account, timer and card. Time moves by hand: a test sets the
// account's clock and then emits ticked(), upon which the card must show the new time.
class DesktopTimerCardTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        screen_ = std::make_unique<test::TimerScreen>();
        timer_ = &screen_->account->makeTimer();
        tick_ = std::make_unique<SecondTick>();
        sidebar_ = std::make_unique<SidebarColumn>(*screen_, *tick_);
    }
    void cleanup()
    {
        sidebar_.reset();
        tick_.reset();
        timer_ = nullptr;
        screen_.reset();
    }

    // Follows one sitting from idle through running, paused and resumed to stopped. The clock
    // stands at 10:00 when the timer starts, so the expected times below are counted from there.
    void showsTheRunningAndPausedTimerAndNothingWhileIdle()
    {
        DesktopRunningTimerCard *card = sidebar_->card;
        QVERIFY(!card->isVisible());

        timer_->startTimer(kKit);
        QVERIFY(card->isVisible());
        QCOMPARE(card->shownTime(), QStringLiteral("0:00:00"));
        QCOMPARE(card->shownKitName(), QStringLiteral("Ocean"));
        QVERIFY(card->findChild<PulsingDot *>()->isVisible());
        QCOMPARE(card->accessibleName(), QStringLiteral("Timer Running"));

        // From 10:00:00 to 12:04:07 is 2:04:07. The signal is emitted by hand so that no real
        // second has to pass.
        screen_->account->clock->set(timerDay(12, 4, 7));
        Q_EMIT tick_->ticked();
        QCOMPARE(card->shownTime(), QStringLiteral("2:04:07"));

        QTest::mouseClick(buttonOf(card, "timerCardPauseResume"), Qt::LeftButton);
        // Pausing finishes later than the click, hence the wait; resuming further down is checked
        // at once.
        QTRY_VERIFY(std::holds_alternative<RunningTimerPaused>(timer_->state()));
        QVERIFY(!card->findChild<PulsingDot *>()->isVisible());
        QCOMPARE(card->accessibleName(), QStringLiteral("Paused"));
        QCOMPARE(buttonOf(card, "timerCardPauseResume")->toolTip(), QStringLiteral("Resume"));
        // 55 minutes and 53 seconds pass while paused; none of them may be counted.
        screen_->account->clock->set(timerDay(13, 0));
        Q_EMIT tick_->ticked();
        QCOMPARE(card->shownTime(), QStringLiteral("2:04:07")); // stands still

        // Resumed, it goes on from the work so far.
        QTest::mouseClick(buttonOf(card, "timerCardPauseResume"), Qt::LeftButton);
        QVERIFY(std::holds_alternative<RunningTimerRunning>(timer_->state()));
        // Three seconds after resuming at 13:00:00, so 2:04:07 becomes 2:04:10. Counting from the
        // first start would give 3:00:03.
        screen_->account->clock->set(timerDay(13, 0, 3));
        Q_EMIT tick_->ticked();
        QCOMPARE(card->shownTime(), QStringLiteral("2:04:10"));

        QTest::mouseClick(buttonOf(card, "timerCardStop"), Qt::LeftButton);
        // The 2:04:10 of work is told in hours and minutes, the 10 seconds left out.
        QTRY_COMPARE(screen_->message(), QStringLiteral("Added 2h 04m to Ocean"));
        QVERIFY(!card->isVisible());
    }

    void aClickShowsTheKitAndDiscardAsksFirst()
    {
        DesktopRunningTimerCard *card = sidebar_->card;
        timer_->startTimer(kKit);
        // The position is in the card's own coordinates, 40 pixels in and 16 above its bottom
        // edge. Without one the click would land on the centre.
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(40, card->height() - 16));
        QCOMPARE(screen_->opened, QStringList { kKit });

        QTest::mouseClick(buttonOf(card, "timerCardDiscard"), Qt::LeftButton);
        auto *confirm = screen_->screen->window()->findChild<QPushButton *>(
            QStringLiteral("discardTimerYes"));
        QVERIFY(confirm);
        // Asking alone changes nothing: the timer runs on until the answer is yes.
        QVERIFY(std::holds_alternative<RunningTimerRunning>(timer_->state()));
        QTest::mouseClick(confirm, Qt::LeftButton);
        QTRY_VERIFY(isIdle(timer_->state()));
        QCOMPARE(screen_->opened, QStringList { kKit }); // the buttons open nothing
    }

    void aTimerWhoseKitIsGoneStillStops()
    {
        DesktopRunningTimerCard *card = sidebar_->card;
        // No kit with this id is in the account, yet the timer starts. The card shows an ellipsis
        // for the name, and a click on it has no kit to open.
        timer_->startTimer(QStringLiteral("gone"));
        QCOMPARE(card->shownKitName(), QStringLiteral("…"));
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(40, card->height() - 16));
        QVERIFY(screen_->opened.isEmpty());

        // Five minutes after the 10:00 start. With no kit to name, the message gives just the
        // time.
        screen_->account->clock->set(timerDay(10, 5));
        QTest::mouseClick(buttonOf(card, "timerCardStop"), Qt::LeftButton);
        QTRY_VERIFY(isIdle(timer_->state()));
        QTRY_COMPARE(screen_->message(), QStringLiteral("Timer stopped: 5m"));
    }

    void followsTheKitsNameAndTheLanguage()
    {
        DesktopRunningTimerCard *card = sidebar_->card;
        timer_->startTimer(kKit);
        Project kit = *screen_->account->repository->projectByDocumentId(kKit);
        kit.edit().projectName = QStringLiteral("Ocean at night");
        // The rename goes through the repository alone, so the card must pick it up by itself
        // while the timer runs.
        test::awaitTask(screen_->account->repository->modifyProjectData(kit));
        QTRY_COMPARE(card->shownKitName(), QStringLiteral("Ocean at night"));

        screen_->screen->setLanguage(QStringLiteral("de"));
        QTRY_COMPARE(
            buttonOf(card, "timerCardStop")->toolTip(), AppLocalizations::of(card).stopTimer());
        // The comparison above would also hold if both sides had stayed English; this rules that
        // out.
        QVERIFY(buttonOf(card, "timerCardStop")->toolTip() != QStringLiteral("Stop Timer"));
    }

private:
    std::unique_ptr<test::TimerScreen> screen_;
    RunningTimerCubit *timer_ = nullptr;
    std::unique_ptr<SecondTick> tick_;
    std::unique_ptr<SidebarColumn> sidebar_;
};

MOSALO_TEST(DesktopTimerCardTest)

// The card as the shell's timer slot makes it, over a signed-in account's objects.
class DesktopTimerCardSlotTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Builds the account's stored state first and the scope over it second, then checks that the
    // timer is restored from it and that the scope's end takes both timer and card away.
    void theAccountsTimerIsMadeOnceRestoredAndClosedWithTheAccount()
    {
        test::ScreenFixture screen;
        QTemporaryDir folder;
        QNetworkAccessManager network;
        test::TempPreferences preferences;
        test::RecordedAnalytics analytics;
        SecondTick tick;
        test::FakeAuthClient auth;
        auth.signIn(QStringLiteral("ann"));
        UserRepository users(auth, preferences.preferences(), *analytics.manager);
        SyncDatabaseService databases([&folder] { return folder.path(); },
            [](const QString &) { return std::make_shared<test::OfflineConnector>(); },
            [](const QString &path, const SyncSchema &schema) {
                return openSqliteSyncDatabase(path, schema);
            });
        const auto database = test::awaitTask(databases.open(QStringLiteral("ann")));
        Project kit = Project::createEmptyProject(ProjectStatusTypes::started);
        kit.edit().documentID = QStringLiteral("k1");
        kit.edit().projectName = QStringLiteral("Harbour");
        const SqlStatement insert = insertProjectStatement(QStringLiteral("k1"), kit);
        test::awaitTask(database->execute(insert.sql, insert.params));
        // Ann's paused timer, as the last session left it.
        const QStringList keys = runningTimerKeys(QStringLiteral("ann"));
        // Paused a minute ago after an hour's work. The start lies 3600 seconds before the pause
        // and the worked time is the same span, 3,600,000 ms. The minute since must not count: the
        // card shows 1:00:00, not 1:01:00.
        const QDateTime pausedAt = QDateTime::currentDateTime().addSecs(-60);
        preferences.preferences().setValue(keys[0], QStringLiteral("k1"));
        preferences.preferences().setValue(keys[1], pausedAt.addSecs(-3600).toMSecsSinceEpoch());
        preferences.preferences().setValue(keys[3], pausedAt.toMSecsSinceEpoch());
        preferences.preferences().setValue(keys[4], qint64(3'600'000));
        FeatureFlagsSettings flags;
        flags.network = &network;
        flags.apiHost = QStringLiteral("http://127.0.0.1:9");
        flags.cacheFolder = folder.filePath(QStringLiteral("flags"));
        // QPointer turns null when its object is deleted, which is how the end of both is seen
        // after the block.
        QPointer<RunningTimerCubit> timer;
        QPointer<QWidget> card;
        {
            AccountScope scope(QStringLiteral("ann"),
                MigrationMode::powersync,
                AccountScopeServices { users,
                    databases,
                    preferences.preferences(),
                    *analytics.manager,
                    flags,
                    nullptr });
            // The window passed here outlives the scope, so if the card is gone after the block,
            // it was the scope's end that removed it.
            card = makeDesktopTimerCard(scope, tick, screen.window());
            timer = &runningTimerOf(scope);
            QCOMPARE(&runningTimerOf(scope), timer.data());
            QVERIFY(std::holds_alternative<RunningTimerPaused>(timer->state()));
            card->show();
            auto *shown = qobject_cast<DesktopRunningTimerCard *>(card.data());
            QVERIFY(shown && shown->isVisible());
            QCOMPARE(shown->shownTime(), QStringLiteral("1:00:00"));
            QTRY_COMPARE(shown->shownKitName(), QStringLiteral("Harbour"));

            QTest::mouseClick(shown, Qt::LeftButton, {}, QPoint(40, shown->height() - 16));
            QCOMPARE(desktopSelectionOf(scope).state(),
                std::optional(DesktopSelection { QStringLiteral("k1"), false }));
        }
        QVERIFY(!card); // gone with the account's objects, before the timer
        QVERIFY(!timer);
        test::awaitTask(databases.close());
    }
};

MOSALO_TEST(DesktopTimerCardSlotTest)

MOSALO_SCREENSHOT_SCENE(DesktopTimerCard, [](test::ScreenshotScene &scene) {
    test::TimerTestAccount account;
    SnackBarHost *snackBars = SnackBarHost::of(scene.screen().window());
    if (!snackBars)
        snackBars = new SnackBarHost(scene.screen().window());
    account.storeKit(
        QStringLiteral("long"), QStringLiteral("Lighthouse at dusk over the northern sea"));
    // The stored kit reaches the repository with a delay. If it doesn't arrive in time, the scene
    // warns and goes on, so the pictures are still taken.
    if (!QTest::qWaitFor([&account] {
            return account.repository->projectByDocumentId(QStringLiteral("long")).has_value();
        }))
        qWarning("The scene's long-named kit did not arrive");
    RunningTimerCubit &timer = account.makeTimer();
    SecondTick tick;
    // Declared after the account and the tick, so it is destroyed before them, and the card inside
    // with it.
    QWidget column(scene.screen().window());
    column.setAutoFillBackground(true);
    column.setGeometry(0, 0, 236, 120);
    auto *layout = new QVBoxLayout(&column);
    layout->setContentsMargins(0, 8, 0, 8);
    layout->addStretch(1);
    layout->addWidget(new DesktopRunningTimerCard(
        DesktopTimerServices { timer, *account.repository, {}, {} }, tick, &column));
    column.show();

    scene.save(&column, QStringLiteral("timer_card_idle"));
    timer.startTimer(QStringLiteral("long"));
    account.clock->set(timerDay(12, 4, 7));
    Q_EMIT tick.ticked();
    scene.save(&column, QStringLiteral("timer_card_running"));
    test::awaitTask(timer.pauseTimer());
    scene.save(&column, QStringLiteral("timer_card_paused"));
    timer.close();
})

#include "desktop_timer_card_test.moc"
