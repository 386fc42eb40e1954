/*
 * Builds the band at the top of the kit inspector and turns clicks on it into calls of the owner's
 * actions. The hero stacks a cover, a gradient and a layout of painted texts and buttons, and
 * setKit pushes one kit's values into them. The timer button gets its kit id from the hero but
 * listens to the timer cubit and the second tick itself, so a timer change redraws it without a
 * new setKit. Fonts are read from the theme whenever they are measured or painted, while the cover
 * keeps the fill colour it was made with and has to be replaced when that colour changes.
 */
#include "desktop/projects/inspector/desktop_inspector_hero.h"

#include "blocs/running_timer/running_timer_cubit.h"
#include "desktop/library/library_api.h"
#include "l10n/texts/desktop_projects_texts.h"
#include "styles/app_theme.h"
#include "styles/roles_of.h"
#include "styles/status_colors.h"
#include "utils/second_tick.h"
#include "widgets/blurred_fill_image.h"
#include "widgets/elapsed_time.h"
#include "widgets/icon.h"
#include "widgets/localized_texts.h"
#include "widgets/retire_widget.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace mosalo {

namespace {

constexpr char16_t kPlayIcon = 0xE037;
constexpr char16_t kPauseIcon = 0xE034;

constexpr int kSide = 20;
constexpr int kBottom = 18;
constexpr int kButtonHeight = 32;
constexpr int kButtonRadius = 8;
constexpr int kButtonPadding = 12;
constexpr int kButtonIconSize = 16;
constexpr int kButtonIconGap = 6;
constexpr int kCloseSide = 32;
constexpr int kCloseIconSize = 20;
constexpr int kBadgeHeight = 20;
constexpr int kBadgePadding = 8;
constexpr int kBadgeGap = 8;
constexpr int kSubtitleGap = 2;
constexpr int kNameSize = 22;

QColor white(qreal alpha)
{
    QColor colour(Qt::white);
    colour.setAlphaF(static_cast<float>(alpha));
    return colour;
}

QFont badgeFont(const ThemeData &theme)
{
    return theme.text.labelSmall.withWeight(QFont::DemiBold).font();
}

QFont nameFont(const ThemeData &theme)
{
    return theme.text.titleLarge.withSize(kNameSize).withWeight(QFont::Bold).font();
}

QFont subtitleFont(const ThemeData &theme)
{
    return theme.text.bodySmall.font();
}

QFont buttonFont(const ThemeData &theme)
{
    return theme.text.bodySmall.withWeight(QFont::DemiBold).font();
}

} // namespace

// Each part is optional, so an absent value and an empty one are dropped by the same test. With
// the artist "Ann", no size and the titles "Round" and "Full" the result is "Ann · Round · Full";
// with nothing to show it is empty, which HeroText treats as having no subtitle line.
QString inspectorSubtitle(const DesktopProjectsTexts &l10n, const Project &kit)
{
    const std::optional<QString> parts[] = { kit->artistName,
        projectDimensionsLabel(l10n, kit->dimensions),
        FilterLocalizations::drillTypeTitle(l10n, kit->drillType),
        FilterLocalizations::coverageTitle(l10n, kit->fullOrPartialDrillType) };
    QStringList shown;
    for (const std::optional<QString> &part : parts) {
        if (part && !part->isEmpty())
            shown << *part;
    }
    return shown.join(QStringLiteral(" · "));
}

// The whole state is handed back rather than a flag, so the caller can tell running from paused
// and read the moment of the pause from the same value.
std::optional<RunningTimerState> timerStateOfKit(
    const RunningTimerState &state, const QString &kitId)
{
    const std::optional<QString> on = projectIdOf(state);
    if (!on || *on != kitId)
        return std::nullopt;
    return state;
}

namespace inspector_hero {

// The dark gradient over the cover; clicks go through it to the cover.
class HeroShade final : public QWidget {
public:
    explicit HeroShade(QWidget *parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The end point is the current height, so the gradient spans the widget at any size. Alpha
        // runs from 13 at the top (0.05 * 255 = 12.75, rounded) to 224 at the bottom (224.4,
        // rounded), which leaves the cover visible above and gives the white texts a dark ground.
        QLinearGradient shade(0, 0, 0, height());
        shade.setColorAt(0, QColor(0, 0, 0, qRound(0.05 * 255)));
        shade.setColorAt(1, QColor(0, 0, 0, qRound(0.88 * 255)));
        painter.fillRect(rect(), shade);
    }
};

// The status badge, the name and the subtitle, painted in white; clicks go through them to the
// cover.
class HeroText final : public QWidget {
public:
    explicit HeroText(QWidget *parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // With Ignored the layout disregards the hinted width, so a long name cannot push the
        // buttons aside; it is elided at paint time instead. The height stays fixed to the size
        // hint.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }

    void setTexts(QString status, QColor statusColour, QString name, QString subtitle)
    {
        // Taken before subtitle_ is overwritten. Of the four values only the presence of a
        // subtitle affects the height, so the layout is redone only when a subtitle appears or
        // goes away.
        const bool lines = subtitle.isEmpty() != subtitle_.isEmpty();
        status_ = std::move(status);
        statusColour_ = std::move(statusColour);
        name_ = std::move(name);
        subtitle_ = std::move(subtitle);
        if (lines)
            updateGeometry();
        update();
    }
    [[nodiscard]] const QString &status() const { return status_; }
    [[nodiscard]] const QString &name() const { return name_; }
    [[nodiscard]] const QString &subtitle() const { return subtitle_; }

    [[nodiscard]] QSize sizeHint() const override
    {
        const ThemeData &theme = rolesOf(this);
        // The sum mirrors the vertical steps of paintEvent: 20 for the badge, 8 for the gap, the
        // name's line, then 2 and the subtitle's line if there is one. A change to one of the two
        // must be made in the other, or the last line is cut off or leaves a gap.
        int height = kBadgeHeight + kBadgeGap + QFontMetrics(nameFont(theme)).height();
        if (!subtitle_.isEmpty())
            height += kSubtitleGap + QFontMetrics(subtitleFont(theme)).height();
        return { 100, height };
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ThemeData &theme = rolesOf(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The badge.
        const QFont badge = badgeFont(theme);
        const QFontMetrics badgeMetrics(badge);
        // A pixel to spare: a text measured to its exact width may be cut when drawn.
        const int textWidth
            = std::min(width() - 2 * kBadgePadding, badgeMetrics.horizontalAdvance(status_) + 1);
        // A status measuring 60 gives a textWidth of 61 and a box 61 + 16 = 77 wide. In a widget
        // only 50 wide the text is held to 34 and elided, and the box fills the 50.
        const QRectF badgeBox(0, 0, textWidth + 2 * kBadgePadding, kBadgeHeight);
        painter.setPen(Qt::NoPen);
        painter.setBrush(statusColour_);
        // A radius of half the height, 10, makes the short ends full half circles.
        painter.drawRoundedRect(badgeBox, kBadgeHeight / 2.0, kBadgeHeight / 2.0);
        painter.setFont(badge);
        painter.setPen(Qt::white);
        painter.drawText(badgeBox.adjusted(kBadgePadding, 0, -kBadgePadding, 0),
            Qt::AlignCenter,
            badgeMetrics.elidedText(status_, Qt::ElideRight, textWidth));
        // The name and the subtitle, one line each.
        int top = kBadgeHeight + kBadgeGap;
        const QFont name = nameFont(theme);
        const QFontMetrics nameMetrics(name);
        painter.setFont(name);
        painter.drawText(QRect(0, top, width(), nameMetrics.height()),
            Qt::AlignLeft | Qt::AlignVCenter,
            nameMetrics.elidedText(name_, Qt::ElideRight, width()));
        // The gap is added even without a subtitle, which does no harm because nothing is drawn
        // after the return below.
        top += nameMetrics.height() + kSubtitleGap;
        if (subtitle_.isEmpty())
            return;
        const QFont subtitle = subtitleFont(theme);
        const QFontMetrics subtitleMetrics(subtitle);
        painter.setFont(subtitle);
        painter.setPen(white(0.7));
        painter.drawText(QRect(0, top, width(), subtitleMetrics.height()),
            Qt::AlignLeft | Qt::AlignVCenter,
            subtitleMetrics.elidedText(subtitle_, Qt::ElideRight, width()));
    }

private:
    QString status_;
    QColor statusColour_;
    QString name_;
    QString subtitle_;
};

// A small translucent white button with a white label (Edit).
class HeroButton final : public QAbstractButton {
public:
    explicit HeroButton(QWidget *parent)
        : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        // Tab can reach the button but a click does not give it the focus, so the highlighted look
        // that paintEvent ties to the focus does not linger after a mouse click.
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    [[nodiscard]] QSize sizeHint() const override
    {
        const QFontMetrics metrics(buttonFont(rolesOf(this)));
        // The width is 24 plus the label's, so it depends on both the language and the theme's
        // font; the Fixed policy makes the layout keep to it.
        return { 2 * kButtonPadding + metrics.horizontalAdvance(text()), kButtonHeight };
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(white(0.16), 1));
        painter.setBrush(white(underMouse() || hasFocus() || isDown() ? 0.2 : 0.1));
        // The pen is 1 wide and centred on the outline, so half a pixel of inset on each side puts
        // the whole stroke inside the widget and on the pixel grid.
        painter.drawRoundedRect(
            QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kButtonRadius, kButtonRadius);
        painter.setFont(buttonFont(rolesOf(this)));
        painter.setPen(Qt::white);
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
    void changeEvent(QEvent *event) override
    {
        // A new theme may bring another label font, and the cached size hint in the layout would
        // then be out of date.
        if (isThemeChange(event))
            updateGeometry();
        QAbstractButton::changeEvent(event);
    }
};

// The white close icon at the top right, a faint circle under the pointer.
class CloseButton final : public QAbstractButton {
public:
    explicit CloseButton(QWidget *parent)
        : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::TabFocus);
        setFixedSize(kCloseSide, kCloseSide);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (underMouse() || hasFocus() || isDown()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(white(0.16));
            painter.drawEllipse(QRectF(rect()));
        }
        // (32 - 20) / 2 = 6 on each side, which centres the icon in the round highlight.
        const qreal inset = (kCloseSide - kCloseIconSize) / 2.0;
        Icon::paint(painter,
            QRectF(rect()).adjusted(inset, inset, -inset, -inset),
            Icons::close,
            Qt::white);
    }
};

} // namespace inspector_hero

using inspector_hero::CloseButton;
using inspector_hero::HeroButton;
using inspector_hero::HeroShade;
using inspector_hero::HeroText;

// No render happens here: the button starts with the play icon and an empty text, and the first
// setKitId fills it. The timer and the tick are held or connected by reference and are not owned.
DesktopInspectorTimerButton::DesktopInspectorTimerButton(
    RunningTimerCubit &timer, SecondTick &tick, QWidget *parent)
    : QAbstractButton(parent)
    , timer_(timer)
    , icon_(kPlayIcon)
{
    setObjectName(QStringLiteral("inspectorTimerButton"));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    stopwatch_ = new ElapsedTimerDisplay(tick, this);
    stopwatch_->setFormatter(stopwatchLabel);
    // Hidden explicitly, because a child that was never hidden is shown together with its parent
    // and would paint over the button's own drawing.
    stopwatch_->hide();
    connect(&timer_, &RunningTimerCubit::stateChanged, this, &DesktopInspectorTimerButton::render);
    connect(&tick, &SecondTick::ticked, this, &DesktopInspectorTimerButton::tick);
}

void DesktopInspectorTimerButton::setKitId(const QString &kitId)
{
    // The id alone is not enough to skip the work: a kit without a document id arrives as an empty
    // string, equal to the initial kitId_, and the button would never get its first label.
    if (kitId == kitId_ && !shownText().isEmpty())
        return;
    kitId_ = kitId;
    render();
}

QString DesktopInspectorTimerButton::shownText() const
{
    return stopwatch_->text();
}

char16_t DesktopInspectorTimerButton::iconCode() const
{
    return icon_;
}

QSize DesktopInspectorTimerButton::sizeHint() const
{
    const QFontMetrics metrics(buttonFont(rolesOf(this)));
    // The icon side is 2 tighter than the text side: 10 + 16 + 6 before the text and 12 after it,
    // so 44 plus the width of the text. paintEvent places the icon and the text by the same sums.
    return { kButtonPadding - 2 + kButtonIconSize + kButtonIconGap
            + metrics.horizontalAdvance(shownText()) + kButtonPadding,
        kButtonHeight };
}

// Derives everything the button shows from the cubit's current state and kitId_, so it can be
// called at any time and in any order: on a new kit, on a timer change and on a language change.
void DesktopInspectorTimerButton::render()
{
    const std::optional<RunningTimerState> state = timerStateOfKit(timer_.state(), kitId_);
    // Points into the local state above, so it must not be kept beyond this call.
    const auto *paused = state ? std::get_if<RunningTimerPaused>(&*state) : nullptr;
    running_ = state && std::holds_alternative<RunningTimerRunning>(*state);
    icon_ = running_ ? kPauseIcon : kPlayIcon;
    const DesktopProjectsTexts &l10n = DesktopProjectsTexts::of(this);
    if (!state) {
        stopwatch_->setCounting(std::nullopt);
        stopwatch_->setText(l10n.startTimer());
        setToolTip(QString());
    } else {
        // A paused sitting passes the moment of the pause as the end, which makes the stopwatch
        // stand still there; a running one passes no end.
        stopwatch_->setCounting(countingFrom(*state),
            paused ? std::optional<QDateTime>(paused->pausedAt) : std::nullopt);
        setToolTip(paused ? l10n.resumeTimer() : l10n.pauseTimer());
    }
    // The label and the elapsed time differ in width, so the layout has to ask for the size hint
    // again as well as repaint.
    updateGeometry();
    update();
}

void DesktopInspectorTimerButton::tick()
{
    // The stopwatch has taken the new second already or takes it in the same turn; the paint
    // comes after both.
    if (running_) {
        updateGeometry();
        update();
    }
}

void DesktopInspectorTimerButton::paintEvent(QPaintEvent *)
{
    const ThemeData &theme = rolesOf(this);
    const ColorScheme &s = theme.scheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(underMouse() || hasFocus() || isDown() ? s.primary.lighter(112) : s.primary);
    painter.drawRoundedRect(QRectF(rect()), kButtonRadius, kButtonRadius);
    const int iconLeft = kButtonPadding - 2;
    Icon::paint(painter,
        QRectF(iconLeft, (height() - kButtonIconSize) / 2.0, kButtonIconSize, kButtonIconSize),
        icon_,
        s.onPrimary);
    const int textLeft = iconLeft + kButtonIconSize + kButtonIconGap;
    painter.setFont(buttonFont(theme));
    painter.setPen(s.onPrimary);
    painter.drawText(QRect(textLeft, 0, width() - textLeft, height()),
        Qt::AlignVCenter | Qt::AlignLeft,
        shownText());
}

void DesktopInspectorTimerButton::changeEvent(QEvent *event)
{
    // The label and the tooltip are stored strings, so render has to fetch them again; a theme
    // change alters only the measurements.
    if (event->type() == QEvent::LanguageChange)
        render();
    else if (isThemeChange(event))
        updateGeometry();
    QAbstractButton::changeEvent(event);
}

DesktopInspectorHero::DesktopInspectorHero(PhotoThumbnails &photos,
    RunningTimerCubit &timer,
    SecondTick &tick,
    const Project &kit,
    Actions actions,
    QWidget *parent)
    : QWidget(parent)
    , photos_(photos)
    , kit_(kit)
    , actions_(std::move(actions))
{
    setObjectName(QStringLiteral("inspectorHero"));
    setFixedHeight(kHeight);
    // The cover and the shade lie under the rest: made first, placed by resizeEvent.
    showCover();
    shade_ = new HeroShade(this);

    auto *column = new QVBoxLayout(this);
    // The right margin is 10 so that the close button sits nearer the corner; the bottom row adds
    // kSide - 10 = 10 of its own and so ends 20 from the edge, like the left side.
    column->setContentsMargins(kSide, 10, 10, kBottom);
    column->setSpacing(0);
    auto *top = new QHBoxLayout;
    top->addStretch(1);
    close_ = new CloseButton(this);
    close_->setObjectName(QStringLiteral("inspectorClose"));
    connect(close_, &QAbstractButton::clicked, this, [this] { actions_.close(); });
    top->addWidget(close_);
    column->addLayout(top);
    column->addStretch(1);

    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(0, 0, kSide - 10, 0);
    bottom->setSpacing(8);
    text_ = new HeroText(this);
    text_->setObjectName(QStringLiteral("inspectorHeroText"));
    bottom->addWidget(text_, 1, Qt::AlignBottom);
    bottom->addSpacing(8);
    timerButton_ = new DesktopInspectorTimerButton(timer, tick, this);
    connect(timerButton_, &QAbstractButton::clicked, this, [this] { actions_.pressTimer(); });
    bottom->addWidget(timerButton_, 0, Qt::AlignBottom);
    // Decided once, at construction. Without an edit action edit_ stays null, which retranslate
    // checks.
    if (actions_.edit) {
        edit_ = new HeroButton(this);
        edit_->setObjectName(QStringLiteral("inspectorEdit"));
        connect(edit_, &QAbstractButton::clicked, this, [this] { actions_.edit(); });
        bottom->addWidget(edit_, 0, Qt::AlignBottom);
    }
    column->addLayout(bottom);

    retranslate();
    // Has to come last, since it writes into text_ and timerButton_. The cover is not made a
    // second time, because kit_ already holds the same image URL.
    setKit(kit);
}

void DesktopInspectorHero::setKit(const Project &kit)
{
    // Compared before kit_ is replaced, and showCover runs after it because it reads the URL from
    // kit_. A change between an absent and an empty URL counts as a change here, but showCover
    // treats both as no cover.
    const bool coverChanged = kit->imageUrl != kit_->imageUrl;
    kit_ = kit;
    if (coverChanged)
        showCover();
    timerButton_->setHidden(kit->isWishList);
    timerButton_->setKitId(kit->documentID.value_or(QString()));
    const DesktopProjectsTexts &l10n = DesktopProjectsTexts::of(this);
    text_->setTexts(LocalizedProjectStatus::localizedTitle(kit->status, l10n),
        getStatusColor(kit->status),
        kit->projectName.value_or(QString()),
        inspectorSubtitle(l10n, kit));
}

// Brings cover_ in line with the URL in kit_. cover_ is non-null exactly while a cover is shown,
// and the mouse handlers and the pointing hand cursor rely on that.
void DesktopInspectorHero::showCover()
{
    const QString url = kit_->imageUrl.value_or(QString());
    if (url.isEmpty()) {
        delete cover_;
        cover_ = nullptr;
        unsetCursor();
        update();
        return;
    }
    if (cover_ && cover_->imageUrl() == url)
        return;
    delete cover_;
    // Remembered so that changeEvent can tell whether a theme change really altered the fill.
    coverFill_ = rolesOf(this).scheme.surfaceContainerHighest;
    cover_ = new BlurredFillImage(photos_, url, coverFill_, this);
    cover_->setObjectName(QStringLiteral("inspectorCover"));
    cover_->setGeometry(rect());
    // A cover made after construction is the newest child and would otherwise lie on top of the
    // shade, the texts and the buttons.
    cover_->lower();
    // A child added to a parent that is already visible stays hidden until it is shown explicitly.
    cover_->show();
    setCursor(Qt::PointingHandCursor);
}

QString DesktopInspectorHero::name() const
{
    return text_->name();
}

QString DesktopInspectorHero::subtitle() const
{
    return text_->subtitle();
}

QString DesktopInspectorHero::statusText() const
{
    return text_->status();
}

void DesktopInspectorHero::retranslate()
{
    const DesktopProjectsTexts &l10n = DesktopProjectsTexts::of(this);
    close_->setToolTip(l10n.close());
    if (edit_) {
        edit_->setText(l10n.edit());
        edit_->updateGeometry();
    }
}

void DesktopInspectorHero::paintEvent(QPaintEvent *)
{
    // The band without a cover (or under one still loading).
    QPainter painter(this);
    painter.fillRect(rect(), rolesOf(this).scheme.surfaceContainerHighest);
}

void DesktopInspectorHero::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (cover_)
        cover_->setGeometry(rect());
    // Neither the cover nor the shade is in the layout, so both must be stretched by hand to the
    // whole band.
    shade_->setGeometry(rect());
}

void DesktopInspectorHero::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
        // Passing the kit already held rebuilds the localized status and subtitle; its image URL
        // equals itself, so the cover is left alone.
        setKit(kit_);
    } else if (isThemeChange(event) && cover_
        && coverFill_ != rolesOf(this).scheme.surfaceContainerHighest) {
        // The cover's fill follows the theme.
        retireWidget(cover_);
        // Cleared first so that showCover neither returns early on the unchanged URL nor deletes
        // the widget just handed to retireWidget.
        cover_ = nullptr;
        showCover();
    }
    QWidget::changeEvent(event);
}

void DesktopInspectorHero::mousePressEvent(QMouseEvent *event)
{
    // QWidget's own handler ignores the press, which would pass it to the parent. Accepting it
    // makes the hero receive the matching release.
    if (cover_ && event->button() == Qt::LeftButton)
        event->accept();
    else
        QWidget::mousePressEvent(event);
}

void DesktopInspectorHero::mouseReleaseEvent(QMouseEvent *event)
{
    // A release outside the band cancels the click, as with an ordinary button.
    if (cover_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        actions_.openCover();
    else
        QWidget::mouseReleaseEvent(event);
}

} // namespace mosalo
