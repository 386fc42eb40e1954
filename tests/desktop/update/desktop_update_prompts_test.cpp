// The update prompts over the window: the forced-update dialog while the running version is
// required to update, the restart question when an update is recommended and downloaded, and
// the sidebar's restart item; each over a real update state machine whose host updater is
// scripted by the test, and a real policy holder answered by the stand-in server.
#include "build_settings.h"
#include "desktop/shell/desktop_shell.h"
#include "desktop/update/desktop_update_cubit.h"
#include "desktop/update/desktop_update_dialogs.h"
#include "desktop/update/desktop_update_policy.h"
#include "desktop/update/desktop_update_prompts.h"
#include "desktop/update/desktop_updater.h"
#include "desktop_update_routes.h"
#include "dev_server.h"
#include "l10n/app_localizations.h"
#include "platform/channel_registry.h"
#include "repos/background_write.h"
#include "scripted_updater_host.h"
#include "services/analytics_manager.h"
#include "services/mosa_shared_preferences.h"
#include "styles/app_theme.h"
#include "styles/icon_codes.h"
#include "support/await_task.h"
#include "support/recording_analytics_sink.h"
#include "support/screen_fixture.h"
#include "support/screenshots.h"
#include "support/temp_preferences.h"
#include "support/test_registry.h"
#include "utils/clock.h"
#include "utils/locator.h"
#include "utils/timer_source.h"
#include "widgets/navigator.h"

#include <QCoro/QCoroSignal>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <chrono>
#include <memory>

using namespace mosalo;
using namespace std::chrono_literals;

namespace mosalo {
// How QCOMPARE names an update state.
[[maybe_unused]] static char *toString(const DesktopUpdateState &state)
{
    return qstrdup(qPrintable(state.toString()));
}
} // namespace mosalo

namespace {

const QString kRunning = QStringLiteral("1.0.0");
const QString kRelease = QStringLiteral("2.0.0");
const QDateTime kStart(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);

using Answer = test::ScriptedUpdaterHost::Answer;

// The policy address of the stand-in listening at `baseUrl`.
QString policyUrlOf(const QString &baseUrl)
{
    return baseUrl + QStringLiteral("/api/desktop-updates/") + QString::fromUtf8(build::kPlatform)
        + QStringLiteral("/policy");
}

// Everything the prompts stand on, over the window's root navigator: the stand-in server for
// the policy, a scripted host updater, fake time (the prompts' timers move the clock; the
// state holders' timers never fire) and the prompts themselves.
struct Harness {
    // `cached`: the urgency stored for the running version before the policy holder starts.
    explicit Harness(Navigator &navigator, bool installed = true, const QString &cached = {})
    {
        setAppClock(clock);
        host.answerAlways(QStringLiteral("status"),
            Answer { QVariantMap { { QStringLiteral("installed"), installed } }, {}, {}, false });
        // Every check finds the release, and a download lasts until finishDownload().
        host.answerAlways(QStringLiteral("check"), Answer::found(kRelease));
        host.answerAlways(QStringLiteral("download"), Answer { {}, {}, {}, true });
        // The service answers at start what was cached.
        server.desktopUpdates().setPolicy(cached.isEmpty() ? QStringLiteral("none") : cached);
        if (!cached.isEmpty())
            cacheUpdateUrgency(preferences.preferences(), kRunning, cached);
        DesktopUpdatePolicyCubit::Sources sources;
        sources.appVersion = []() -> QCoro::Task<std::optional<QString>> { co_return kRunning; };
        sources.installationId
            = []() -> QCoro::Task<QString> { co_return QStringLiteral("did-prompts"); };
        sources.userId = [] { return std::nullopt; };
        policy = std::make_unique<DesktopUpdatePolicyCubit>(
            policyClient, preferences.preferences(), std::move(sources), stillTimers);
        prompts = std::make_unique<DesktopUpdatePrompts>(DesktopUpdatePromptsServices { updates,
                                                             *policy,
                                                             timers,
                                                             [this](const QUrl &url) {
                                                                 opened << url;
                                                                 return true;
                                                             },
                                                             QString::fromUtf8(build::kWebsite) },
            navigator);
        test::awaitTask(updates.start());
        test::awaitTask(policy->start());
        // The prompts read the urgency held at start on the next turn.
        QCoreApplication::processEvents();
    }

    ~Harness()
    {
        host.stop();
        QCoreApplication::processEvents();
        prompts.reset();
        policy->close();
        updates.close();
    }

    // The stand-in answers `urgency` from now on, and the policy holder asks it.
    void answer(const QString &urgency)
    {
        server.desktopUpdates().setPolicy(urgency);
        test::awaitTask(policy->refresh());
        QCoreApplication::processEvents();
    }

    // Starts a check that finds the release; it downloads until finishDownload().
    void startDownload()
    {
        finishInBackground(updates.checkNow(), QStringLiteral("The check failed: "));
        QTRY_VERIFY(updates.state() == DesktopUpdateState::downloading(kRelease, 0));
    }
    // Runs a check that finds the release and downloads it.
    void downloadRelease()
    {
        startDownload();
        finishDownload();
        QTRY_VERIFY(updates.state() == DesktopUpdateState::readyToRestart(kRelease));
    }
    void finishDownload()
    {
        host.release();
        QCoreApplication::processEvents();
    }

    void reportProgress(int percent)
    {
        test::awaitTask(channels.invokeApp(
            kUpdaterChannel, QStringLiteral("downloadProgress"), QVariant(percent)));
    }

    void advance(std::chrono::milliseconds step) { timers.advance(step); }
    [[nodiscard]] QDateTime now() const { return clock->now(); }

    [[nodiscard]] QStringList restartEvents() const
    {
        return sink->calls.filter(QStringLiteral("desktop_update_restart("));
    }

    QTemporaryDir folder;
    devserver::DevServer server { folder.filePath(QStringLiteral("data")) };
    quint16 port = server.listen();
    test::TempPreferences preferences;
    QNetworkAccessManager network;
    DesktopUpdatePolicyClient policyClient { &network, policyUrlOf(server.baseUrl()) };
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(kStart);
    ManualTimerSource stillTimers;
    ManualTimerSource timers { clock.get() };
    ChannelRegistry channels;
    test::ScriptedUpdaterHost host { channels };
    DesktopUpdater updater { QStringLiteral("http://127.0.0.1:9/appcast.xml"), &channels };
    std::shared_ptr<test::RecordingAnalyticsSink> sink
        = std::make_shared<test::RecordingAnalyticsSink>();
    AnalyticsManager analytics { sink,
        std::make_unique<AnalyticsCollectorClient>(
            test::quietCollectorSettings(), test::offlineCollectorSources()) };
    DesktopUpdateCubit updates { updater, analytics, [] { return std::nullopt; }, stillTimers };
    std::unique_ptr<DesktopUpdatePolicyCubit> policy;
    QList<QUrl> opened;
    std::unique_ptr<DesktopUpdatePrompts> prompts;
};

// The visible widget named `name` inside the top route of `navigator`.
template <class W = QWidget>
W *shown(Navigator &navigator, const QString &name)
{
    Route *top = navigator.topRoute();
    if (!top)
        return nullptr;
    W *widget = top->findChild<W *>(name);
    return widget && widget->isVisibleTo(top) ? widget : nullptr;
}

QStringList visibleButtons(Navigator &navigator)
{
    QStringList names;
    if (Route *top = navigator.topRoute())
        for (const QPushButton *button : top->findChildren<QPushButton *>())
            if (button->isVisibleTo(top))
                names << button->objectName();
    return names;
}

void clickOutside(Route *route)
{
    QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(4, 4));
    QCoreApplication::processEvents();
}

} // namespace

class DesktopUpdatePromptsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ScreenFixture> screen_;

    Navigator &navigator() { return screen_->navigator(); }
    int forceDialogs() { return navigator().routeNames().count(kForceUpdateRouteName); }
    int questions() { return navigator().routeNames().count(kRestartPromptRouteName); }

private Q_SLOTS:
    void init() { screen_ = std::make_unique<test::ScreenFixture>(); }
    void cleanup()
    {
        navigator().popUntilFirst();
        screen_.reset();
    }

    // Required from the cached answer and again from the service opens one dialog that neither
    // Escape nor a click outside closes; none takes it away, and required again brings a new one.
    void requiredShowsOneDialogUntilAnotherUrgencyArrives()
    {
        Harness harness(navigator(), true, QStringLiteral("required"));
        QVERIFY(harness.policy->state() == DesktopUpdateUrgency::required);
        harness.answer(QStringLiteral("required"));
        QVERIFY(harness.prompts->forceDialogShown());
        QCOMPARE(forceDialogs(), 1);
        QCOMPARE(screen_->screenViews().count(kForceUpdateRouteName), 1);

        QPointer<Route> first = navigator().topRoute();
        QTest::keyClick(first, Qt::Key_Escape);
        clickOutside(first);
        QVERIFY(first && !first->isPopped());
        QCOMPARE(forceDialogs(), 1);

        harness.answer(QStringLiteral("none"));
        QVERIFY(!harness.prompts->forceDialogShown());
        QCOMPARE(forceDialogs(), 0);
        QCOMPARE(navigator().overlayCount(), 0);

        harness.answer(QStringLiteral("required"));
        QVERIFY(harness.prompts->forceDialogShown());
        QCOMPARE(forceDialogs(), 1);
        QVERIFY(navigator().topRoute() != first.data());
    }

    // Something else that takes the dialog off (routes popped under it) does not end it while
    // the version is still required.
    void theDialogComesBackWhenTakenOffWhileRequired()
    {
        Harness harness(navigator());
        harness.answer(QStringLiteral("required"));
        navigator().popUntilFirst();
        QTRY_COMPARE(forceDialogs(), 1);
        QVERIFY(harness.prompts->forceDialogShown());
    }

    // Without the host's updater only the website helps: the dialog says where to get the new
    // version and opens the maker's website.
    void requiredWithoutTheUpdaterOffersOnlyTheWebsite()
    {
        Harness harness(navigator(), false);
        harness.answer(QStringLiteral("required"));
        QVERIFY(harness.prompts->forceDialogShown());
        QCOMPARE(harness.updates.state(), DesktopUpdateState::unavailable());
        QCOMPARE(visibleButtons(navigator()), QStringList { "desktopForceUpdateWebsite" });
        auto *manual = shown<QLabel>(navigator(), QStringLiteral("desktopForceUpdateManual"));
        QVERIFY(manual);
        const QString domain = QUrl(QString::fromUtf8(build::kWebsite)).host();
        QCOMPARE(manual->text(), "Download the latest version of Mosalo from " + domain + ".");
        auto *website
            = shown<QPushButton>(navigator(), QStringLiteral("desktopForceUpdateWebsite"));
        QCOMPARE(website->text(), "Open " + domain);
        QTest::mouseClick(website, Qt::LeftButton);
        QCOMPARE(harness.opened, QList<QUrl> { QUrl(QString::fromUtf8(build::kWebsite)) });
        QVERIFY(!harness.host.calls.contains(QStringLiteral("check")));
        QVERIFY(harness.prompts->forceDialogShown());
    }

    // The dialog asks for a check when it opens and follows it: looking, downloading with the
    // percent, then "Restart now", which restarts into the update as forced.
    void theDialogFollowsTheUpdateToTheRestart()
    {
        Harness harness(navigator());
        harness.host.script(QStringLiteral("check"), Answer::found(kRelease, true));
        QCOMPARE(harness.host.calls.count(QStringLiteral("check")), 0);
        harness.answer(QStringLiteral("required"));
        QCOMPARE(harness.host.calls.count(QStringLiteral("check")), 1);
        QCOMPARE(harness.updates.state(), DesktopUpdateState::checking());
        auto *text = shown<QLabel>(navigator(), QStringLiteral("desktopForceUpdateProgressText"));
        QVERIFY(text);
        QCOMPARE(text->text(), QStringLiteral("Looking for the update…"));
        auto *bar = shown<UpdateProgressBar>(navigator(), "desktopForceUpdateProgressBar");
        QVERIFY(bar && !bar->value());
        QCOMPARE(visibleButtons(navigator()), QStringList());

        harness.host.release();
        QTRY_COMPARE(harness.updates.state(), DesktopUpdateState::downloading(kRelease, 0));
        harness.reportProgress(55);
        QCOMPARE(harness.updates.state(), DesktopUpdateState::downloading(kRelease, 55));
        QCOMPARE(text->text(), QStringLiteral("Downloading the update… 55%"));
        QCOMPARE(bar->value(), std::optional<double>(0.55));
        QCOMPARE(visibleButtons(navigator()), QStringList());

        harness.finishDownload();
        QTRY_COMPARE(harness.updates.state(), DesktopUpdateState::readyToRestart(kRelease));
        QVERIFY(!shown(navigator(), QStringLiteral("desktopForceUpdateProgress")));
        QCOMPARE(visibleButtons(navigator()), QStringList { "desktopForceUpdateRestart" });
        QTest::mouseClick(
            shown<QPushButton>(navigator(), QStringLiteral("desktopForceUpdateRestart")),
            Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(harness.host.calls.contains(QStringLiteral("restart")), 10000);
        QCOMPARE(harness.restartEvents().size(), 1);
        QVERIFY(harness.restartEvents().constFirst().contains(QStringLiteral("forced=true")));
        // Required keeps the window blocked until the program restarts.
        QVERIFY(harness.prompts->forceDialogShown());
    }

    // A failed download offers the website and "Retry", which checks again.
    void aFailureOffersTheWebsiteAndRetry()
    {
        Harness harness(navigator());
        harness.host.answerAlways(QStringLiteral("check"), Answer {});
        harness.answer(QStringLiteral("required"));
        QTRY_COMPARE(harness.updates.state(), DesktopUpdateState::upToDate());
        QCOMPARE(visibleButtons(navigator()),
            (QStringList { "desktopForceUpdateWebsite", "desktopForceUpdateRetry" }));
        QVERIFY(shown(navigator(), QStringLiteral("desktopForceUpdateManual")));
        const int checks = harness.host.calls.count(QStringLiteral("check"));
        QTest::mouseClick(
            shown<QPushButton>(navigator(), QStringLiteral("desktopForceUpdateRetry")),
            Qt::LeftButton);
        QTRY_COMPARE(harness.host.calls.count(QStringLiteral("check")), checks + 1);
    }

    // Recommended with a downloaded update asks once; "Later" keeps it quiet for a day, and the
    // first 30-minute tick at least 24 hours after the question asks again.
    void laterKeepsTheQuestionAwayForADay()
    {
        Harness harness(navigator());
        harness.advance(10min);
        harness.downloadRelease();
        QTRY_COMPARE(harness.updates.state(), DesktopUpdateState::readyToRestart(kRelease));
        QCOMPARE(questions(), 0);
        harness.answer(QStringLiteral("recommended"));
        QVERIFY(harness.prompts->restartQuestionShown());
        QCOMPARE(questions(), 1);
        const QDateTime asked = harness.now();

        QTest::mouseClick(
            shown<QPushButton>(navigator(), QStringLiteral("desktopRestartPromptLater")),
            Qt::LeftButton);
        QVERIFY(!harness.prompts->restartQuestionShown());
        QCOMPARE(questions(), 0);

        harness.advance(23h + 59min);
        QCOMPARE(asked.secsTo(harness.now()), (23 * 60 + 59) * 60);
        QCOMPARE(questions(), 0);
        // The ticks fall at whole half hours of the run: 24 h 30 min is the first one past a day.
        harness.advance(25min);
        QCOMPARE(questions(), 1);
        QVERIFY(asked.secsTo(harness.now()) >= 24 * 3600);
        QVERIFY(asked.secsTo(harness.now()) < 24 * 3600 + 30 * 60);
        QVERIFY(harness.restartEvents().isEmpty());
    }

    // While the update still downloads nothing is asked; it is asked as soon as it is ready.
    // "Restart now" closes the question and restarts, not forced.
    void recommendedWhileDownloadingAsksWhenReady()
    {
        Harness harness(navigator());
        harness.startDownload();
        harness.answer(QStringLiteral("recommended"));
        harness.advance(30min);
        QCOMPARE(questions(), 0);
        harness.finishDownload();
        QTRY_COMPARE(questions(), 1);
        QTest::mouseClick(
            shown<QPushButton>(navigator(), QStringLiteral("desktopRestartPromptRestart")),
            Qt::LeftButton);
        QCOMPARE(questions(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(harness.host.calls.contains(QStringLiteral("restart")), 10000);
        QCOMPARE(harness.restartEvents().size(), 1);
        QVERIFY(harness.restartEvents().constFirst().contains(QStringLiteral("forced=false")));
    }

    // A click outside the question closes it like "Later": not asked again within the day.
    void anOutsideClickCountsAsLater()
    {
        Harness harness(navigator());
        harness.downloadRelease();
        harness.answer(QStringLiteral("recommended"));
        QCOMPARE(questions(), 1);
        clickOutside(navigator().topRoute());
        QCOMPARE(questions(), 0);
        QVERIFY(!harness.prompts->restartQuestionShown());
        harness.advance(23h + 30min);
        QCOMPARE(questions(), 0);
        harness.advance(30min);
        QCOMPARE(questions(), 1);
        QVERIFY(!harness.host.calls.contains(QStringLiteral("restart")));
    }

    // Without a recommendation nothing is asked, however long the window stays open; the
    // sidebar's item offers the restart instead, while the update is ready and only then.
    void noneNeverAsksButTheSidebarItemRestarts()
    {
        Harness harness(navigator());
        QWidget sidebar;
        auto *column = new QVBoxLayout(&sidebar);
        QWidget *item = makeDesktopRestartItem(harness.updates, &sidebar);
        column->addWidget(item);
        sidebar.show();
        QVERIFY(!item->isVisible());
        QCOMPARE(item->objectName(), QStringLiteral("sidebarRestartToUpdate"));

        harness.downloadRelease();
        QTRY_COMPARE(harness.updates.state(), DesktopUpdateState::readyToRestart(kRelease));
        harness.advance(48h);
        QCOMPARE(questions(), 0);
        QCOMPARE(navigator().overlayCount(), 0);

        QVERIFY(item->isVisible());
        auto *row = qobject_cast<DesktopSidebarItem *>(item);
        QVERIFY(row && row->isEmphasised() && !row->isSelected());
        QCOMPARE(row->label(), QStringLiteral("Restart to update"));
        // A refused restart leaves the ready state, and the item goes with it.
        harness.host.script(
            QStringLiteral("restart"), Answer::failing(QStringLiteral("Disk full")));
        QTest::mouseClick(item, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(harness.host.calls.contains(QStringLiteral("restart")), 10000);
        QCOMPARE(harness.restartEvents().size(), 1);
        QVERIFY(harness.restartEvents().constFirst().contains(QStringLiteral("forced=false")));
        QTRY_COMPARE(
            harness.updates.state(), DesktopUpdateState::failed(QStringLiteral("restart")));
        QVERIFY(!item->isVisible());
    }

    // A recommendation looks for the update at once; with nothing downloaded nothing is asked.
    void recommendedLooksForTheUpdateAtOnce()
    {
        Harness harness(navigator());
        harness.host.answerAlways(QStringLiteral("check"), Answer {});
        QCOMPARE(harness.host.calls.count(QStringLiteral("check")), 0);
        harness.answer(QStringLiteral("recommended"));
        QTRY_COMPARE(harness.host.calls.count(QStringLiteral("check")), 1);
        QTRY_COMPARE(harness.updates.state(), DesktopUpdateState::upToDate());
        harness.advance(24h);
        QCOMPARE(navigator().overlayCount(), 0);
    }

    // The texts follow a change of language while the dialog is open.
    void theDialogFollowsTheLanguage()
    {
        Harness harness(navigator(), false);
        harness.answer(QStringLiteral("required"));
        screen_->setLanguage(QStringLiteral("de"));
        QTRY_COMPARE(shown<QLabel>(navigator(), QStringLiteral("desktopForceUpdateTitle"))->text(),
            QStringLiteral("Update erforderlich"));
        const QString domain = QUrl(QString::fromUtf8(build::kWebsite)).host();
        QCOMPARE(
            shown<QPushButton>(navigator(), QStringLiteral("desktopForceUpdateWebsite"))->text(),
            domain + QStringLiteral(" öffnen"));
    }
};

MOSALO_TEST(DesktopUpdatePromptsTest)

namespace {

// A strip of the sidebar, 236 wide on its own background: a tab, the restart item and the
// account footer.
QWidget *sidebarStrip(DesktopUpdateCubit &updates)
{
    auto *strip = new QWidget;
    strip->setObjectName(QStringLiteral("sidebarStrip"));
    strip->setFixedWidth(DesktopShell::kSidebarWidth);
    const ThemeData &t = AppTheme::of(strip).desktop();
    QPalette palette = strip->palette();
    palette.setColor(QPalette::Window,
        t.scheme.surfaceContainerLow.isValid() ? t.scheme.surfaceContainerLow : t.scheme.surface);
    strip->setPalette(palette);
    strip->setAutoFillBackground(true);
    auto *column = new QVBoxLayout(strip);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(0);
    auto *tab = new DesktopSidebarItem(
        Icons::settings, LocalizedText(&AppLocalizations::settings), strip);
    tab->setSelected(true);
    column->addWidget(tab);
    column->addStretch(1);
    column->addWidget(makeDesktopRestartItem(updates, strip));
    column->addWidget(new DesktopSidebarItem(0xE7FD, QStringLiteral("ann@example.com"), strip));
    strip->resize(DesktopShell::kSidebarWidth, 200);
    return strip;
}

} // namespace

MOSALO_SCREENSHOT_SCENE(DesktopUpdatePrompts, [](test::ScreenshotScene &scene) {
    Navigator &navigator = scene.screen().navigator();
    {
        Harness harness(navigator, false);
        harness.answer(QStringLiteral("required"));
        scene.save(scene.screen().window(), QStringLiteral("update_required_unavailable"));
    }
    navigator.popUntilFirst();
    {
        Harness harness(navigator);
        harness.host.script(QStringLiteral("check"), Answer::found(kRelease, true));
        harness.answer(QStringLiteral("required"));
        harness.host.release();
        QTRY_COMPARE(harness.updates.state(), DesktopUpdateState::downloading(kRelease, 0));
        harness.reportProgress(55);
        scene.save(scene.screen().window(), QStringLiteral("update_required_downloading"));
        harness.finishDownload();
        QTRY_COMPARE(harness.updates.state(), DesktopUpdateState::readyToRestart(kRelease));
        scene.save(scene.screen().window(), QStringLiteral("update_required_ready"));
    }
    navigator.popUntilFirst();
    {
        Harness harness(navigator);
        harness.downloadRelease();
        harness.answer(QStringLiteral("recommended"));
        scene.save(scene.screen().window(), QStringLiteral("update_restart_question"));
        navigator.popUntilFirst();

        std::unique_ptr<QWidget> strip(sidebarStrip(harness.updates));
        strip->show();
        scene.save(strip.get(), QStringLiteral("update_sidebar_restart_item"));
    }
    navigator.popUntilFirst();
})

#include "desktop_update_prompts_test.moc"
