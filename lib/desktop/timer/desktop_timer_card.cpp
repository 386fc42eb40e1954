/*
 * Draws the sidebar card for the running timer and turns clicks on it into timer actions. The
 * timer's stateChanged signal drives render(), which hides the card or refreshes its mark, time,
 * button and texts, while a change in the projects refreshes the name through renderKit(). The
 * buttons do not alter the card themselves: they call the timer or its flows, and the resulting
 * state change comes back through render(). The card holds references to the account's timer and
 * projects, so makeDesktopTimerCard ties its life to the account scope.
 */
#include "desktop/timer/desktop_timer_card.h"

#include "account/account_scope.h"
#include "blocs/running_timer/running_timer_cubit.h"
#include "desktop/shell/shell_api.h"
#include "l10n/texts/desktop_timer_texts.h"
#include "repos/background_write.h"
#include "repos/projects_repository.h"
#include "styles/app_theme.h"
#include "styles/roles_of.h"
#include "utils/second_tick.h"
#include "widgets/elapsed_time.h"
#include "widgets/icon.h"
#include "widgets/pulsing.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace mosalo {

namespace {

// Material icons the card draws.
constexpr char16_t kPauseIcon = 0xE034;
// Swapped with kPauseIcon on the same button, depending on whether the timer is paused.
constexpr char16_t kPlayIcon = 0xE037;
constexpr char16_t kStopIcon = 0xE047;

constexpr int kRadius = 12;
// The gap between the card's painted edge and its contents, which buildLayout trims on the right
// and at the bottom.
constexpr int kCardPadding = 10;
constexpr int kButtonSide = 28;
constexpr int kPictureSide = 22;
constexpr int kDotSide = 8;

} // namespace

namespace timer_card {

// A round icon button of the card: filled in the primary colour, tonal (a faint primary with a
// primary icon) or plain (only its icon, a faint circle under the pointer).
class CardButton final : public QAbstractButton {
public:
    enum class Look { filled, tonal, plain };

    CardButton(char16_t icon, Look look, QWidget *parent)
        : QAbstractButton(parent)
        , icon_(icon)
        , look_(look)
    {
        setCursor(Qt::PointingHandCursor);
        // Repainted when the pointer comes and goes.
        setAttribute(Qt::WA_Hover);
        // Keyboard focus is painted like hovering, so taking focus on a click would leave the
        // button lit after the pointer has moved away. Tab still reaches it.
        setFocusPolicy(Qt::TabFocus);
    }

    // Lets one button serve as both Pause and Resume. Only the picture changes here; the tooltip
    // and accessible name are set in retranslate().
    void setIconCode(char16_t icon)
    {
        icon_ = icon;
        update();
    }
    [[nodiscard]] char16_t iconCode() const { return icon_; }
    [[nodiscard]] QSize sizeHint() const override { return { kButtonSide, kButtonSide }; }

protected:
    // Reads the colours from the theme at each paint, so a theme change needs no stored colour to
    // be updated, unlike the icons and the dot that changeEvent recolours.
    void paintEvent(QPaintEvent *) override
    {
        const ColorScheme &s = rolesOf(this).scheme;
        QColor fill = Qt::transparent;
        QColor ink = s.onSurfaceVariant;
        if (look_ == Look::filled) {
            fill = s.primary;
            ink = s.onPrimary;
        } else if (look_ == Look::tonal) {
            fill = s.primary;
            // Sixteen percent opacity turns the primary colour into the faint tonal ground, while
            // the icon keeps it at full strength.
            fill.setAlphaF(0.16f);
            ink = s.primary;
        }
        if (underMouse() || hasFocus()) {
            // A plain button's fill is transparent, and lightening that would show nothing, so it
            // gets a faint onSurface instead. The other looks become 15 percent brighter.
            fill = look_ == Look::plain ? s.onSurface : fill.lighter(115);
            if (look_ == Look::plain)
                fill.setAlphaF(0.08f);
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        // Half a pixel is taken off each side so that the smoothed edge is not clipped by the
        // widget. At the hinted side of 28 the circle is 27 wide, and the 6 pixel inset below
        // leaves 15 for the icon.
        const QRectF circle = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.drawEllipse(circle);
        Icon::paint(painter, circle.adjusted(6, 6, -6, -6), icon_, ink);
    }

private:
    char16_t icon_ = 0;
    Look look_ = Look::plain;
};

// The kit's name on one line, cut with an ellipsis at the width it gets.
class KitName final : public QWidget {
public:
    explicit KitName(QWidget *parent)
        : QWidget(parent)
    {
        // The layout disregards the hinted width, so a long name cannot widen the sidebar; it is
        // cut to the space left over instead. The height stays at one line of the font.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }

    void setText(const QString &text)
    {
        text_ = text;
        // The full name stays readable here when the painted one is cut.
        setToolTip(text);
        update();
    }
    [[nodiscard]] const QString &text() const { return text_; }
    [[nodiscard]] QSize sizeHint() const override { return { 80, fontMetrics().height() }; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ThemeData &t = rolesOf(this);
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(t.scheme.onSurface);
        // The ellipsis is worked out at paint time from the current width, so resizing needs no
        // extra handling.
        painter.drawText(rect(),
            Qt::AlignVCenter | Qt::AlignLeft,
            fontMetrics().elidedText(text_, Qt::ElideRight, width()));
    }

private:
    QString text_;
};

} // namespace timer_card

using timer_card::CardButton;

// The order matters: retranslate() and render() use the child widgets that buildLayout() creates.
// The closing render() shows the timer as it already is, since stateChanged reports only later
// changes.
DesktopRunningTimerCard::DesktopRunningTimerCard(
    DesktopTimerServices services, SecondTick &tick, QWidget *parent)
    : QWidget(parent)
    , services_(std::move(services))
{
    setObjectName(QStringLiteral("desktopTimerCard"));
    setCursor(Qt::PointingHandCursor);
    buildLayout(tick);
    retranslate();
    connect(
        &services_.timer, &RunningTimerCubit::stateChanged, this, &DesktopRunningTimerCard::render);
    // The kit may arrive, be renamed or vanish while the timer's state stays the same, so the name
    // follows the repository separately.
    connect(&services_.projects,
        &ProjectsRepository::combinedProjectsChanged,
        this,
        &DesktopRunningTimerCard::renderKit);
    render();
}

void DesktopRunningTimerCard::buildLayout(SecondTick &tick)
{
    const ThemeData &t = rolesOf(this);
    auto *outer = new QHBoxLayout(this);
    // These margins are the empty band around the card, and paintEvent insets its rectangle by the
    // same 12 and 6. Change both together, or the contents drift from the painted frame.
    outer->setContentsMargins(12, 6, 12, 6);
    auto *frame = new QVBoxLayout();
    // The right inset is 10 - 4 = 6 and the bottom one 10 - 2 = 8. The buttons paint their circle
    // inside their own square, so they can sit closer to the edge than text.
    frame->setContentsMargins(kCardPadding, kCardPadding, kCardPadding - 4, kCardPadding - 2);
    frame->setSpacing(6);
    outer->addLayout(frame);

    auto *first = new QHBoxLayout();
    first->setSpacing(8);
    dot_ = new PulsingDot(t.scheme.primary, kDotSide, this);
    dot_->setObjectName(QStringLiteral("timerCardLiveDot"));
    pauseMark_ = new Icon(kPauseIcon, t.scheme.primary, 16, this);
    pauseMark_->setObjectName(QStringLiteral("timerCardPausedMark"));
    time_ = new ElapsedTimerDisplay(tick, this);
    time_->setObjectName(QStringLiteral("timerCardTime"));
    time_->setFormatter(stopwatchLabel);
    QFont timeFont = t.text.titleMedium.font();
    timeFont.setWeight(QFont::DemiBold);
    time_->setFont(timeFont);
    pauseResume_ = new CardButton(kPauseIcon, CardButton::Look::filled, this);
    pauseResume_->setObjectName(QStringLiteral("timerCardPauseResume"));
    stop_ = new CardButton(kStopIcon, CardButton::Look::tonal, this);
    stop_->setObjectName(QStringLiteral("timerCardStop"));
    first->addWidget(dot_);
    first->addWidget(pauseMark_);
    // The stretch gives the time all spare width, which keeps the two buttons at the right edge.
    first->addWidget(time_, 1);
    first->addWidget(pauseResume_);
    first->addWidget(stop_);
    frame->addLayout(first);

    auto *second = new QHBoxLayout();
    second->setSpacing(8);
    picture_ = new Icon(Icons::image, t.scheme.onSurfaceVariant, kPictureSide, this);
    picture_->setObjectName(QStringLiteral("timerCardPicture"));
    name_ = new timer_card::KitName(this);
    name_->setObjectName(QStringLiteral("timerCardKitName"));
    name_->setFont(t.text.bodyMedium.font());
    discard_ = new CardButton(Icons::close, CardButton::Look::plain, this);
    discard_->setObjectName(QStringLiteral("timerCardDiscard"));
    second->addWidget(picture_);
    second->addWidget(name_, 1);
    second->addWidget(discard_);
    frame->addLayout(second);

    connect(pauseResume_, &QAbstractButton::clicked, this, &DesktopRunningTimerCard::pauseOrResume);
    // A click handler cannot wait for a coroutine, so the stop is finished in the background,
    // where the text is for errors the flow did not handle itself.
    connect(stop_, &QAbstractButton::clicked, this, [this] {
        finishInBackground(
            stopDesktopTimer(this, services_), QStringLiteral("Stopping the timer failed: "));
    });
    connect(discard_, &QAbstractButton::clicked, this, [this] {
        discardDesktopTimer(this, services_);
    });
}

// Empty while the card is not visible, which is also the case when a parent is hidden or the
// window has not been shown yet.
QString DesktopRunningTimerCard::shownTime() const
{
    return isVisible() ? time_->text() : QString();
}

QString DesktopRunningTimerCard::shownKitName() const
{
    return isVisible() ? name_->text() : QString();
}

void DesktopRunningTimerCard::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    // Only the children that were given a colour when built need it again. The buttons, the name
    // and the card's own ground look theirs up when painted.
    if (isThemeChange(event)) {
        const ThemeData &t = rolesOf(this);
        dot_->setColor(t.scheme.primary);
        pauseMark_->setColor(t.scheme.primary);
        picture_->setColor(t.scheme.onSurfaceVariant);
    }
    QWidget::changeEvent(event);
}

// Sets every text that depends on the language or on whether the timer is paused. It therefore
// runs from render() as well as on a language change.
void DesktopRunningTimerCard::retranslate()
{
    const DesktopTimerTexts &l10n = DesktopTimerTexts::of(this);
    const bool paused = std::holds_alternative<RunningTimerPaused>(services_.timer.state());
    pauseResume_->setToolTip(paused ? l10n.resumeTimer() : l10n.pauseTimer());
    // The buttons carry no text, so a screen reader depends on this name.
    pauseResume_->setAccessibleName(pauseResume_->toolTip());
    stop_->setToolTip(l10n.stopTimer());
    stop_->setAccessibleName(l10n.stopTimer());
    discard_->setToolTip(l10n.discardTimer());
    discard_->setAccessibleName(l10n.discardTimer());
    setAccessibleName(paused ? l10n.timerPaused() : l10n.timerRunning());
}

void DesktopRunningTimerCard::render()
{
    const RunningTimerState &state = services_.timer.state();
    const std::optional<QDateTime> from = countingFrom(state);
    // Without a starting point no timer exists. The children keep their old contents, which the
    // next render() replaces before the card is shown again.
    if (!from) {
        hide();
        return;
    }
    const auto *paused = std::get_if<RunningTimerPaused>(&state);
    dot_->setVisible(!paused);
    pauseMark_->setVisible(paused);
    // A paused timer passes the moment of the pause as its end, so the shown time stands still; a
    // running one passes no end and moves with the tick.
    time_->setCounting(*from, paused ? std::optional(paused->pausedAt) : std::nullopt);
    pauseResume_->setIconCode(paused ? kPlayIcon : kPauseIcon);
    retranslate();
    renderKit();
    // Comes last, so the card does not appear with the previous timer's name or icon.
    show();
}

void DesktopRunningTimerCard::renderKit()
{
    const std::optional<QString> kitId = projectIdOf(services_.timer.state());
    if (!kitId)
        return;
    const std::optional<Project> kit = services_.projects.projectByDocumentId(*kitId);
    // A kit that cannot be found shows the ellipsis, whereas a kit that is found but has no name
    // shows an empty line.
    name_->setText(kit ? (*kit)->projectName.value_or(QString()) : QStringLiteral("…"));
}

// The state is read at the click and not taken from the icon. Pausing goes through
// pauseDesktopTimer, which reports a failed write over this card; resuming is a direct call.
void DesktopRunningTimerCard::pauseOrResume()
{
    if (std::holds_alternative<RunningTimerPaused>(services_.timer.state()))
        services_.timer.resumeTimer();
    else
        finishInBackground(
            pauseDesktopTimer(this, services_.timer), QStringLiteral("Pausing the timer: "));
}

void DesktopRunningTimerCard::paintEvent(QPaintEvent *)
{
    const ColorScheme &s = rolesOf(this).scheme;
    QColor fill = s.primary;
    fill.setAlphaF(0.10f);
    QColor edge = s.primary;
    edge.setAlphaF(0.22f);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(edge, 1));
    painter.setBrush(fill);
    // Follows the outer margins of buildLayout plus half a pixel, so that the 1 pixel outline
    // fills whole pixels. In a widget 240 wide it runs from 12.5 to 227.5.
    const QRectF card = QRectF(contentsRect()).adjusted(12.5, 6.5, -12.5, -6.5);
    painter.drawRoundedRect(card, kRadius, kRadius);
}

void DesktopRunningTimerCard::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    // A press that is dragged off the card before the release does not count as a click, nor does
    // another mouse button.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    const std::optional<QString> kitId = projectIdOf(services_.timer.state());
    if (!kitId || !services_.openKit)
        return;
    // While the kit cannot be found the click does nothing.
    if (const std::optional<Project> kit = services_.projects.projectByDocumentId(*kitId))
        services_.openKit(this, *kit);
}

QWidget *makeDesktopTimerCard(AccountScope &scope, SecondTick &tick, QWidget *parent)
{
    DesktopSelectionCubit &selection = desktopSelectionOf(scope);
    // The selection is captured by reference and belongs to the scope. A stop's View message may
    // hold a copy of this callback after the card is deleted, but it checks the card's guarded
    // pointer before calling. The empty last member leaves the long-sitting question to the hours
    // dialog.
    DesktopTimerServices services { runningTimerOf(scope),
        scope.projects(),
        [&selection](QWidget *, const Project &kit) {
            selection.select(kit->documentID.value_or(QString()), kit->isWishList);
        },
        {} };
    auto *card = new DesktopRunningTimerCard(std::move(services), tick, parent);
    // The card reads the account's timer and kits, which close after this signal.
    QObject::connect(&scope, &AccountScope::closing, card, [card] { delete card; });
    return card;
}

} // namespace mosalo
