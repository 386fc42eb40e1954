/*
 * Puts the kit inspector together: a hero, the tab strip and one body below them, all in a scroll
 * area. A controller holds the kit, and each change it reports runs render(), which hands the
 * latest kit to the hero, the strip and, when it is the body, the overview. Tab clicks and the
 * overview's links go through showTab(), and showBody() replaces the body when the tab to show
 * differs from the one in place. Editing, adding time and starting or resuming the timer first
 * check that the kit is still stored.
 */
#include "desktop/projects/inspector/desktop_project_inspector.h"

#include "blocs/running_timer/running_timer_cubit.h"
#include "desktop/projects/inspector/desktop_inspector_hero.h"
#include "desktop/projects/inspector/desktop_inspector_overview.h"
#include "desktop/projects/panes/desktop_colors_pane.h"
#include "desktop/projects/panes/desktop_photos_pane.h"
#include "desktop/projects/panes/desktop_time_log_pane.h"
#include "desktop/timer/timer_api.h"
#include "desktop/workspace/workspace_feature.h"
#include "l10n/app_localizations.h"
#include "pages/projects/project_viewer_controller.h"
#include "pages/projects/projects_flow.h"
#include "repos/background_write.h"
#include "repos/projects_repository.h"
#include "services/analytics_manager.h"
#include "styles/app_theme.h"
#include "styles/roles_of.h"
#include "utils/logger.h"
#include "widgets/full_screen_image.h"
#include "widgets/snack_bar.h"

#include <QEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

namespace mosalo {

namespace {

// The tab every new inspector opens on: the one last chosen in this run.
InspectorTab rememberedTab = InspectorTab::overview;

// Waits for a session added by hand; a write the store refused is logged and shown.
QCoro::Task<> finishAddingSession(QPointer<QWidget> view, QCoro::Task<> adding)
{
    try {
        // Awaited inside the try because the caller drops this task: an exception leaving it would
        // reach nobody.
        co_await std::move(adding);
    } catch (const std::exception &error) {
        logger().e(QStringLiteral("The session could not be added to the kit: ")
            + QString::fromUtf8(error.what()));
        // The view may have been deleted during the wait, which makes the pointer null; the
        // failure is then logged without a message.
        if (SnackBarHost *host = view ? SnackBarHost::of(view) : nullptr) {
            SnackBarMessage message;
            message.text = AppLocalizations::of(view).projectSaveFailed();
            host->showMessage(std::move(message));
        }
    }
}

} // namespace

DesktopProjectInspector::DesktopProjectInspector(
    DesktopInspectorServices services, Project kit, std::function<void()> onClose, QWidget *parent)
    : QWidget(parent)
    , services_(std::move(services))
    , onClose_(std::move(onClose))
    , tab_(rememberedTab)
{
    setObjectName(QStringLiteral("desktopProjectInspector"));
    // Made before the widgets, since showBody() below reads the kit through it.
    controller_ = new ProjectViewerController(kit, services_.projects, services_.analytics, this);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("inspectorScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    // The content is fitted to the viewport's width, so there is normally nothing to scroll
    // sideways; a body with a larger minimum width would be cut off.
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll_);

    content_ = new QWidget(scroll_);
    content_->setObjectName(QStringLiteral("inspectorContent"));
    column_ = new QVBoxLayout(content_);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);

    DesktopInspectorHero::Actions actions;
    // The timer has the inspector as its context, so the call is dropped if the inspector is
    // deleted before it runs.
    actions.close = [this] {
        // The owner may delete the inspector, which must not happen inside the button's click.
        QTimer::singleShot(0, this, [this] {
            if (onClose_)
                onClose_();
        });
    };
    if (services_.flow)
        actions.edit = [this] { edit(); };
    actions.pressTimer = [this] { pressTimer(); };
    actions.openCover = [this] { openCover(); };
    hero_ = new DesktopInspectorHero(
        services_.photos, services_.timer, services_.tick, kit, std::move(actions), content_);
    column_->addWidget(hero_);
    strip_ = new DesktopInspectorTabStrip(
        services_.timer, services_.tick, kit, [this](Tab tab) { showTab(tab); }, content_);
    column_->addWidget(strip_);
    showBody();
    // Set once the column holds its parts, since a scroll area does not show a widget that gets
    // its layout later.
    scroll_->setWidget(content_);

    // Connected after the hero and the strip exist, because render() uses both unchecked.
    connect(&controller_->projectValue(),
        &ReplayingValueBase::changed,
        this,
        &DesktopProjectInspector::render);
}

DesktopProjectInspector::~DesktopProjectInspector()
{
    // The controller is a child and would be deleted later, by the base class; closing it here
    // happens while the inspector's own members still exist.
    controller_->close();
}

DesktopProjectInspector::Tab DesktopProjectInspector::lastTab()
{
    return rememberedTab;
}

// Affects inspectors made from now on; one that is already open keeps its own tab_.
void DesktopProjectInspector::setLastTab(Tab tab)
{
    rememberedTab = tab;
}

const Project &DesktopProjectInspector::kit() const
{
    return controller_->project();
}

// tab_ keeps the user's choice even when it cannot be shown. With tab_ at time, a kit that becomes
// a wishlist item shows the overview, and once it leaves the wishlist the next render() brings the
// time log back.
DesktopProjectInspector::Tab DesktopProjectInspector::shownTab() const
{
    if (tab_ == Tab::time && kit()->isWishList)
        return Tab::overview;
    return tab_;
}

void DesktopProjectInspector::showTab(Tab tab)
{
    // Stored as asked, before shownTab() has its say, so the next inspector opens on the time tab
    // even if this kit could not show it.
    rememberedTab = tab;
    tab_ = tab;
    showBody();
}

void DesktopProjectInspector::render()
{
    const Project &latest = kit();
    hero_->setKit(latest);
    strip_->setKit(latest);
    // The cast gives null when a pane is in place. Panes get the kit from this class once, when
    // makeBody() creates them.
    if (auto *overview = qobject_cast<DesktopInspectorOverview *>(body_))
        overview->setKit(latest);
    // A kit that became a wishlist item loses its time tab.
    showBody();
}

void DesktopProjectInspector::showBody()
{
    const Tab shown = shownTab();
    // Done before the early return: the strip does not move its mark on a click, so it has to be
    // told even when the body stays.
    strip_->setCurrent(shown);
    // Keeping a body whose tab is unchanged preserves its state, since every stored change of the
    // kit comes through here.
    if (body_ && bodyTab_ == shown)
        return;
    if (body_) {
        // The old body may be the sender of this change (the overview's "View log"): it goes
        // once its event is over.
        column_->removeWidget(body_);
        // Until the event loop deletes it, the old body is still a child and would be painted
        // along with the new one.
        body_->hide();
        body_->deleteLater();
    }
    bodyTab_ = shown;
    body_ = makeBody(shown);
    // Joining the layout also gets the body shown, as a child made under a visible parent starts
    // hidden. The stretch gives it the height left below the strip.
    column_->addWidget(body_, 1);
}

// Makes the body as a child of content_, from the kit as it is now. The caller places it in the
// column and owns the switch from the old one.
QWidget *DesktopProjectInspector::makeBody(Tab tab)
{
    QWidget *content = content_;
    const Project &shown = kit();
    switch (tab) {
    case Tab::overview: {
        DesktopInspectorOverviewActions actions;
        actions.addPastTime = [this] { addPastTime(); };
        actions.viewLog = [this] { showTab(Tab::time); };
        actions.showColors = [this] { showTab(Tab::colors); };
        return new DesktopInspectorOverview(services_, shown, std::move(actions), content);
    }
    case Tab::photos:
        // Filled by position; the two empty braces hold places so that the picture folders land in
        // their own field.
        return new DesktopPhotosPane(DesktopPhotosPaneServices { services_.projects,
                                         services_.images,
                                         services_.analytics,
                                         services_.photos,
                                         {},
                                         {},
                                         services_.pictureFolders },
            shown,
            content);
    case Tab::colors:
        return new DesktopColorsPane(DesktopColorsPaneServices { services_.projects,
                                         services_.stock,
                                         services_.customColors,
                                         services_.colors,
                                         services_.analytics,
                                         services_.preferences,
                                         services_.symbols,
                                         &services_.photos,
                                         services_.legendScanEnabled,
                                         services_.legendSymbolsEnabled,
                                         services_.legendScanApi },
            shown,
            content);
    case Tab::time: {
        auto *pane = new DesktopTimeLogPane(shown,
            services_.projects,
            services_.analytics,
            services_.timer,
            services_.tick,
            content);
        pane->setStatsEnabled(services_.statsEnabled);
        return pane;
    }
    }
    // Reached for a value outside the enum; an empty widget still gives showBody() something to
    // put in the column.
    return new QWidget(content);
}

bool DesktopProjectInspector::isStored() const
{
    // Asks the repository instead of the controller, which can still hold a kit that has been
    // deleted. A kit without a document ID is looked up under an empty one.
    return services_.projects.projectByDocumentId(kit()->documentID.value_or(QString()))
        .has_value();
}

// On false the user has already been told, so callers simply return.
bool DesktopProjectInspector::isStoredElseSay()
{
    if (isStored())
        return true;
    showMessage(AppLocalizations::of(this).projectDeleted());
    return false;
}

void DesktopProjectInspector::showMessage(const QString &text)
{
    SnackBarHost *host = SnackBarHost::of(this);
    if (!host)
        return;
    SnackBarMessage message;
    message.text = text;
    // A message still on show is taken down first, so that pressing again does not leave the old
    // one in front.
    host->hideMessage();
    host->showMessage(std::move(message));
}

void DesktopProjectInspector::addPastTime()
{
    // A kit deleted meanwhile takes no time: its sessions could not be stored.
    if (!isStoredElseSay())
        return;
    DesktopHoursDialogOptions options;
    options.routeName = QStringLiteral("Add Past Time");
    options.title = LocalizedText(&AppLocalizations::addWorkHours);
    QPointer<DesktopProjectInspector> self(this);
    finishInBackground(showDesktopHoursDialog(
                           this,
                           [self](const TimeEntryDraft &draft) {
                               // The dialog stays open while other things go on: the inspector may
                               // have been closed or the kit deleted before the user confirms, so
                               // both are checked again.
                               if (!self || !self->isStoredElseSay())
                                   return;
                               WorkLogRecord session = draft.asSession(newWorkLogRecordId());
                               // The task is dropped when this callback returns; the coroutine
                               // runs on by itself and reports its own failure.
                               [[maybe_unused]] auto adding = finishAddingSession(self.data(),
                                   self->controller_->addProjectWorkInterval(std::move(session)));
                           },
                           std::move(options)),
        QStringLiteral("The hours dialog failed: "));
}

void DesktopProjectInspector::pressTimer()
{
    RunningTimerCubit &timer = services_.timer;
    const QString id = kit()->documentID.value_or(QString());
    // Empty when the timer is not on this kit, which sets apart this kit's paused timer from one
    // that belongs to another kit.
    const std::optional<RunningTimerState> own = timerStateOfKit(timer.state(), id);
    // Pausing comes before the check that the kit is stored, so a timer running on a deleted kit
    // can still be stopped.
    if (own && std::holds_alternative<RunningTimerRunning>(*own)) {
        finishInBackground(pauseDesktopTimer(this, timer), QStringLiteral("Pausing the timer: "));
        return;
    }
    // A kit deleted meanwhile gets no new sitting: its time could not be stored.
    if (!isStoredElseSay())
        return;
    if (own) {
        timer.resumeTimer();
        return;
    }
    // own is empty here, so a running timer belongs to another kit; it is left alone and the user
    // is told.
    if (std::holds_alternative<RunningTimerRunning>(timer.state())) {
        showMessage(AppLocalizations::of(this).anotherTimerRunning());
        return;
    }
    // Also reached when the timer is on another kit but not running. With it paused on kit A, a
    // press on kit B finds own empty and nothing running, and starts B.
    timer.startTimer(id);
}

void DesktopProjectInspector::edit()
{
    // A kit deleted meanwhile is not opened: saving it would bring it back.
    if (!services_.flow || !isStoredElseSay())
        return;
    // Passes the controller's current kit, which may be newer than the one the inspector was
    // opened with.
    services_.flow->editProject(this, kit());
}

void DesktopProjectInspector::openCover()
{
    const QString url = kit()->imageUrl.value_or(QString());
    // A missing cover and an empty address both end here, so the full-screen view is not opened
    // without a picture.
    if (url.isEmpty())
        return;
    finishInBackground(
        showFullScreenImage(this, services_.photos, url, kit()->projectName.value_or(QString())),
        QStringLiteral("The cover could not be shown: "));
}

void DesktopProjectInspector::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The colour is read from the theme at every paint, so a new theme needs no more than a
    // repaint.
    painter.fillRect(rect(), rolesOf(this).scheme.surface);
}

DesktopInspectorFactory desktopInspectorFactoryOf(const WorkspaceContext &context)
{
    // The context is captured by copy, so the factory can outlive the caller's own; the account
    // objects it refers to still have to exist when an inspector is made. Services are gathered
    // anew for each inspector, and the parent owns the widget returned.
    return
        [context](const Project &kit, std::function<void()> close, QWidget *parent) -> QWidget * {
            return new DesktopProjectInspector(
                desktopInspectorServicesOf(context), kit, std::move(close), parent);
        };
}

} // namespace mosalo
