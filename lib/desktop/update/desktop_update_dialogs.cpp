/*
 * Builds the two update dialogs and pushes them onto a navigator as centred dialog routes. Both
 * bodies derive from UpdateDialogBody, which lays out title, content and buttons and sets the
 * button texts again when the language changes. The forced-update body creates all its parts once;
 * after that each state change of the cubit runs through showState(), which shows or hides parts
 * and then refreshes the progress text. Such changes alter the size the body wants, so a
 * RouteRefit on each route places it anew. The restart question keeps no state: its buttons are
 * connected to the route once that has been pushed.
 */
#include "desktop/update/desktop_update_dialogs.h"

#include "desktop/update/desktop_update_cubit.h"
#include "l10n/texts/desktop_update_texts.h"
#include "repos/background_write.h"
#include "styles/app_theme.h"
#include "styles/theme_style_sheet.h"
#include "widgets/localized_label.h"
#include "widgets/message_dialog.h"
#include "widgets/navigator.h"
#include "widgets/route.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace mosalo {

namespace {

constexpr int kBodyWidth = 400;
constexpr QSize kForceDialogMaxSize { 480, 640 };
constexpr QSize kPromptMaxSize { 480, 360 };
constexpr int kPartSpace = 16;
constexpr int kBarHeight = 4;
constexpr int kRunMs = 1600;
// The running segment's share of the bar while the progress is unknown.
constexpr double kRunLength = 0.35;
constexpr double kTrackOpacity = 0.24;

// Keeps the dialog centred at its own size when what it shows changes: a route places its
// content only when the window changes size.
class RouteRefit final : public QObject {
public:
    // A child of the route, so it is deleted with it and needs no other owner. It watches the
    // route as well as its content, because it acts on a layout request that reaches either of
    // them.
    explicit RouteRefit(Route *route)
        : QObject(route)
        , route_(route)
    {
        route->installEventFilter(this);
        route->content()->installEventFilter(this);
    }

protected:
    // Qt posts LayoutRequest after a layout became invalid, for example when a child was shown or
    // hidden or a text changed its size. The event is passed on, not swallowed, so the widget's
    // own layout work still takes place. A popped route is left where it is.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::LayoutRequest && !route_->isPopped())
            route_->content()->setGeometry(route_->contentGeometry(route_->size()));
        return QObject::eventFilter(watched, event);
    }

private:
    Route *route_;
};

Route *showDialog(
    Navigator &navigator, QWidget *body, const QString &name, QSize maxSize, bool dismissible)
{
    // The body must be in the route before the RouteRefit is made, since that reads
    // route->content() in its constructor.
    CenteredRoute *route = makeDialogRoute(navigator.host(), body, name, maxSize, dismissible);
    new RouteRefit(route);
    // The result of the push is dropped: callers follow the dialog through the route returned
    // below.
    [[maybe_unused]] auto shown = navigator.push(RouteHandle<>(route));
    return route;
}

// The question whether to restart into the downloaded update.
class DesktopRestartPrompt final : public UpdateDialogBody {
public:
    // Knows neither the route nor the updater. showDesktopRestartPrompt() reaches the buttons
    // through later() and restart() and connects them there.
    DesktopRestartPrompt()
        : UpdateDialogBody(QStringLiteral("desktopRestartPrompt"),
            LocalizedText(&DesktopUpdateTexts::desktopUpdateReadyTitle))
    {
        addText(QStringLiteral("desktopRestartPromptText"),
            LocalizedText(&DesktopUpdateTexts::desktopUpdateReadyMessage));
        later_ = addButton(QStringLiteral("desktopRestartPromptLater"),
            LocalizedText(&DesktopUpdateTexts::later),
            false);
        restart_ = addButton(QStringLiteral("desktopRestartPromptRestart"),
            LocalizedText(&DesktopUpdateTexts::desktopUpdateRestartNow),
            true);
    }

    [[nodiscard]] QPushButton *later() const { return later_; }
    [[nodiscard]] QPushButton *restart() const { return restart_; }

private:
    QPushButton *later_ = nullptr;
    QPushButton *restart_ = nullptr;
};

} // namespace

// UpdateProgressBar

UpdateProgressBar::UpdateProgressBar(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    run_ = new QVariantAnimation(this);
    run_->setStartValue(0.0);
    run_->setEndValue(1.0);
    run_->setDuration(kRunMs);
    // -1 repeats the run until stop() is called. Each step only asks for a repaint; paintEvent()
    // reads the current value itself.
    run_->setLoopCount(-1);
    connect(run_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

// Values outside the range are pulled to its ends, so 1.3 fills the bar and -0.2 empties it. No
// value stays no value and selects the running segment.
void UpdateProgressBar::setValue(std::optional<double> value)
{
    if (value)
        value = std::clamp(*value, 0.0, 1.0);
    value_ = value;
    runWhileShownAndUnknown();
    update();
}

// Both the value and the visibility decide, so setValue() and the show and hide events all end up
// here. isVisible() is also false while a parent is hidden, so a bar inside a hidden progress part
// does not animate.
void UpdateProgressBar::runWhileShownAndUnknown()
{
    const bool run = !value_ && isVisible();
    if (!run)
        run_->stop();
    else if (run_->state() != QAbstractAnimation::Running)
        run_->start();
}

void UpdateProgressBar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    runWhileShownAndUnknown();
}

void UpdateProgressBar::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    runWhileShownAndUnknown();
}

QSize UpdateProgressBar::sizeHint() const
{
    // The height is binding, as the vertical policy is Fixed. The width of 200 is only a wish:
    // Expanding lets the layout stretch the bar further.
    return { kBodyWidth / 2, kBarHeight };
}

void UpdateProgressBar::paintEvent(QPaintEvent *)
{
    const ThemeData &t = AppTheme::of(this).rolesFor(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track(0, (height() - kBarHeight) / 2.0, width(), kBarHeight);
    const qreal radius = kBarHeight / 2.0;
    // Track and fill are plain rectangles cut by this path, so the bar keeps round ends while the
    // inner edge of the fill stays straight.
    QPainterPath clip;
    clip.addRoundedRect(track, radius, radius);
    painter.setClipPath(clip);
    painter.fillRect(track, withOpacity(t.scheme.primary, kTrackOpacity));
    double from = 0.0;
    double to = value_.value_or(0.0);
    // Halfway through a run `at` is 0.5 * 1.35 = 0.675, so the segment covers 0.325 to 0.675 of
    // the track. At 0 both ends are 0 and at 1 both are 1, so nothing is drawn there and the jump
    // back to the start is not seen.
    if (!value_) {
        // The segment enters at the start and leaves at the end.
        const double at = run_->currentValue().toDouble() * (1.0 + kRunLength);
        from = std::max(0.0, at - kRunLength);
        to = std::min(1.0, at);
    }
    if (to > from)
        painter.fillRect(QRectF(track.left() + from * track.width(),
                             track.top(),
                             (to - from) * track.width(),
                             track.height()),
            t.scheme.primary);
}

// UpdateDialogBody

UpdateDialogBody::UpdateDialogBody(const QString &name, const LocalizedText &title, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(name + QStringLiteral("Dialog"));
    setMinimumWidth(kBodyWidth);
    const ThemeData &t = AppTheme::of(this).app();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 20);
    column->setSpacing(16);
    column->addWidget(makeDialogTitle(title, name + QStringLiteral("Title"), t));
    // This inner column has no spacing of its own. Each part brings its distance as a top margin,
    // so a hidden part leaves no gap behind.
    content_ = new QVBoxLayout;
    content_->setContentsMargins(0, 0, 0, 0);
    content_->setSpacing(0);
    column->addLayout(content_);
    buttonRow_ = new QWidget(this);
    auto *row = new QHBoxLayout(buttonRow_);
    row->setContentsMargins(0, 8, 0, 0);
    row->setSpacing(8);
    // The stretch comes first and takes up the free width, which pushes the buttons to the end of
    // the row in the order they are added.
    row->addStretch(1);
    column->addWidget(buttonRow_);
}

QPushButton *UpdateDialogBody::addButton(
    const QString &objectName, LocalizedText label, bool filled)
{
    auto *button = new QPushButton(buttonRow_);
    button->setObjectName(objectName);
    button->setFlat(!filled);
    // Read before the label is moved into the list below. The list is needed because a QPushButton
    // holds a plain string, which retranslateButtons() has to set again for a new language.
    button->setText(label.text(this));
    buttonRow_->layout()->addWidget(button);
    buttons_.append({ button, std::move(label) });
    return button;
}

LocalizedLabel *UpdateDialogBody::addText(
    const QString &objectName, LocalizedText text, int topSpace)
{
    auto *label = new LocalizedLabel(std::move(text), this);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    // The distance is a margin of the label itself, so it disappears together with the label when
    // that is hidden.
    label->setContentsMargins(0, topSpace, 0, 0);
    content_->addWidget(label);
    return label;
}

void UpdateDialogBody::changeEvent(QEvent *event)
{
    // Buttons are handled here for both dialogs; retranslate() is the hook for texts a subclass
    // composes itself, such as the progress text with its percentage.
    if (event->type() == QEvent::LanguageChange) {
        retranslateButtons();
        retranslate();
    }
    QWidget::changeEvent(event);
}

void UpdateDialogBody::retranslateButtons()
{
    const DesktopUpdateTexts &l10n = DesktopUpdateTexts::of(this);
    // std::as_const keeps the loop from detaching the list, which would copy it if it were shared.
    for (const auto &[button, label] : std::as_const(buttons_))
        button->setText(label(l10n));
}

// DesktopForceUpdateDialog

DesktopForceUpdateDialog::DesktopForceUpdateDialog(
    DesktopUpdateCubit &updates, UrlOpener openUrl, QString website, QWidget *parent)
    : UpdateDialogBody(QStringLiteral("desktopForceUpdate"),
        LocalizedText(&DesktopUpdateTexts::desktopUpdateRequiredTitle),
        parent)
    , updates_(&updates)
    , openUrl_(std::move(openUrl))
    , website_(std::move(website))
{
    addText(QStringLiteral("desktopForceUpdateText"),
        LocalizedText(&DesktopUpdateTexts::desktopUpdateRequiredMessage));

    // The part of the state stands 16 below the message; nothing at all when there is none.
    manual_ = addText(QStringLiteral("desktopForceUpdateManual"),
        LocalizedText(&DesktopUpdateTexts::desktopUpdateManual),
        kPartSpace);

    // Text and bar share one parent, so a single setVisible() on it shows or hides both along with
    // the space above them.
    progress_ = new QWidget(this);
    progress_->setObjectName(QStringLiteral("desktopForceUpdateProgress"));
    auto *progressColumn = new QVBoxLayout(progress_);
    progressColumn->setContentsMargins(0, kPartSpace, 0, 0);
    progressColumn->setSpacing(8);
    // A plain label, because its text depends on the state and the percentage; retranslate() fills
    // it.
    progressText_ = new QLabel(progress_);
    progressText_->setObjectName(QStringLiteral("desktopForceUpdateProgressText"));
    progressText_->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    progressText_->setWordWrap(true);
    progressColumn->addWidget(progressText_);
    progressBar_ = new UpdateProgressBar(progress_);
    progressBar_->setObjectName(QStringLiteral("desktopForceUpdateProgressBar"));
    progressColumn->addWidget(progressBar_);
    content()->addWidget(progress_);

    failed_ = addText(QStringLiteral("desktopForceUpdateFailed"),
        LocalizedText(&DesktopUpdateTexts::desktopUpdateFailed),
        kPartSpace);

    // All three buttons are made here and showState() picks the ones that fit. The two filled ones
    // belong to different states: Retry to up to date and failed, Restart to ready to restart.
    websiteButton_ = addButton(QStringLiteral("desktopForceUpdateWebsite"),
        LocalizedText(&DesktopUpdateTexts::desktopUpdateOpenWebsite),
        false);
    retry_ = addButton(
        QStringLiteral("desktopForceUpdateRetry"), LocalizedText(&DesktopUpdateTexts::retry), true);
    restart_ = addButton(QStringLiteral("desktopForceUpdateRestart"),
        LocalizedText(&DesktopUpdateTexts::desktopUpdateRestartNow),
        true);
    // Without an opener the click does nothing.
    connect(websiteButton_, &QPushButton::clicked, this, [this] {
        if (openUrl_)
            openUrl_(QUrl(website_));
    });
    connect(retry_, &QPushButton::clicked, this, &DesktopForceUpdateDialog::checkNow);
    connect(restart_, &QPushButton::clicked, this, [this] {
        if (updates_)
            finishInBackground(updates_->restartToUpdate(true),
                QStringLiteral("Restarting into the update failed: "));
    });

    // The signal reports changes only, so the present state is drawn once by hand. Both steps come
    // before the first check, so that whatever the check changes is followed.
    connect(
        &updates, &DesktopUpdateCubit::stateChanged, this, &DesktopForceUpdateDialog::showState);
    showState();
    // A check starts at once, unless one runs already or the update is downloaded.
    checkNow();
}

// Serves the first check and Retry alike. No state is tested here, because the cubit itself drops
// a call it cannot use.
void DesktopForceUpdateDialog::checkNow()
{
    if (updates_)
        finishInBackground(
            updates_->checkNow(), QStringLiteral("Checking for the update failed: "));
}

void DesktopForceUpdateDialog::showState()
{
    // Once the cubit is gone the dialog keeps showing what it showed last.
    if (!updates_)
        return;
    const DesktopUpdateState &state = updates_->state();
    const bool unavailable = state.is<DesktopUpdateState::Unavailable>();
    const bool upToDate = state.is<DesktopUpdateState::UpToDate>();
    const bool failed = state.is<DesktopUpdateState::Failed>();
    const auto *downloading = state.as<DesktopUpdateState::Downloading>();
    const bool busy = state.is<DesktopUpdateState::Checking>() || downloading;
    manual_->setVisible(unavailable || upToDate);
    failed_->setVisible(failed);
    progress_->setVisible(busy);
    // 42 percent becomes 0.42. While checking there is no percentage, and the empty value makes
    // the segment run.
    progressBar_->setValue(
        downloading ? std::optional<double>(downloading->percent / 100.0) : std::nullopt);
    websiteButton_->setVisible(unavailable || upToDate || failed);
    // Unavailable gets the website but no Retry, since checkNow() does nothing in that state.
    retry_->setVisible(upToDate || failed);
    restart_->setVisible(state.is<DesktopUpdateState::ReadyToRestart>());
    // The whole row goes while busy, so its top margin takes up no room either.
    buttonRow()->setVisible(!busy);
    // The percentage is part of the text, so the text has to be set at each state change and not
    // just for a new language.
    retranslate();
}

void DesktopForceUpdateDialog::retranslate()
{
    if (!updates_)
        return;
    const DesktopUpdateTexts &l10n = DesktopUpdateTexts::of(this);
    if (const auto *downloading = updates_->state().as<DesktopUpdateState::Downloading>())
        progressText_->setText(l10n.desktopUpdateDownloading(downloading->percent));
    else
        progressText_->setText(l10n.desktopUpdateChecking());
}

Route *showDesktopForceUpdateDialog(
    Navigator &navigator, DesktopUpdateCubit &updates, UrlOpener openUrl, QString website)
{
    // The constructor already asks for a check, so one may be under way before the dialog is
    // pushed.
    auto *body = new DesktopForceUpdateDialog(updates, std::move(openUrl), std::move(website));
    return showDialog(navigator, body, kForceUpdateRouteName, kForceDialogMaxSize, false);
}

Route *showDesktopRestartPrompt(Navigator &navigator, std::function<void()> onRestart)
{
    auto *body = new DesktopRestartPrompt;
    Route *route = showDialog(navigator, body, kRestartPromptRouteName, kPromptMaxSize, true);
    QObject::connect(body->later(), &QPushButton::clicked, route, [route] { route->dismiss(); });
    // The callback is stored in a connection whose context is the route. The handler copies it to
    // the stack before dismissing, so the call still works if the connection goes away with the
    // route.
    QObject::connect(
        body->restart(), &QPushButton::clicked, route, [route, onRestart = std::move(onRestart)] {
            // Closed first, so that nothing the restart shows is closed with the question.
            const std::function<void()> restart = onRestart;
            route->dismiss();
            if (restart)
                restart();
        });
    return route;
}

} // namespace mosalo
