/*
 * Draws the inspector's row of tabs and reports clicks on it. The strip makes its buttons in enum
 * order and passes a click to the owner's chooser; the mark moves when the owner answers with
 * setCurrent(). setKit() refreshes the counts and hides or shows the time tab. The time count is
 * pulled: the button asks a callback whenever it measures or paints itself, while the strip
 * decides on timer changes and ticks whether there is a time to show.
 */
#include "desktop/projects/inspector/desktop_inspector_tab_strip.h"

#include "blocs/running_timer/running_timer_cubit.h"
#include "l10n/texts/desktop_projects_texts.h"
#include "styles/app_theme.h"
#include "styles/roles_of.h"
#include "utils/second_tick.h"
#include "widgets/elapsed_time.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>

namespace mosalo {

namespace {

// sizeHint() and paintEvent() both count on these widths; if one of them used others, the count
// would be cut off or leave a gap.
constexpr int kTabSide = 14;
constexpr int kCountGap = 6;
constexpr int kLineHeight = 2;
constexpr int kStripSide = 12;

// The order must be that of the enum, because button() uses a tab's enum value as an index into
// the buttons made from this list.
const QList<InspectorTab> &allTabs()
{
    static const QList<InspectorTab> tabs {
        InspectorTab::overview, InspectorTab::photos, InspectorTab::colors, InspectorTab::time
    };
    return tabs;
}

// Fixed names for object names and toString(), separate from the translated labels. A value
// outside the enum gets an empty name.
QString tabName(InspectorTab tab)
{
    switch (tab) {
    case InspectorTab::overview:
        return QStringLiteral("overview");
    case InspectorTab::photos:
        return QStringLiteral("photos");
    case InspectorTab::colors:
        return QStringLiteral("colors");
    case InspectorTab::time:
        return QStringLiteral("time");
    }
    return {};
}

} // namespace

QString toString(InspectorTab tab)
{
    return QStringLiteral("InspectorTab.") + tabName(tab);
}

DesktopInspectorTabButton::DesktopInspectorTabButton(InspectorTab tab, QWidget *parent)
    : QAbstractButton(parent)
    , tab_(tab)
{
    setObjectName(QStringLiteral("inspectorTab_") + tabName(tab));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // The width is held to sizeHint(), so whatever changes the label, the count or their fonts has
    // to call updateGeometry().
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
}

void DesktopInspectorTabButton::setLabel(const QString &label)
{
    if (label == label_)
        return;
    label_ = label;
    // paintEvent() draws label_ itself; the base class's text is what accessibility tools read as
    // the button's name.
    setText(label);
    updateGeometry();
    update();
}

void DesktopInspectorTabButton::setCount(const std::optional<QString> &count)
{
    // While a live count is set this value is stored but not shown, as count() prefers the
    // callback.
    if (count == count_)
        return;
    count_ = count;
    updateGeometry();
    update();
}

void DesktopInspectorTabButton::setLiveCount(std::function<std::optional<QString>()> count)
{
    // Functions cannot be compared, so the tab is measured again each time. An empty function
    // brings back setCount's value.
    liveCount_ = std::move(count);
    updateGeometry();
    update();
}

std::optional<QString> DesktopInspectorTabButton::count() const
{
    // A callback that returns none means no count; there is no fallback to count_.
    return liveCount_ ? liveCount_() : count_;
}

void DesktopInspectorTabButton::setSelected(bool selected)
{
    if (selected == selected_)
        return;
    selected_ = selected;
    // Selection changes colours and the bottom line but not the width, so a repaint is enough.
    update();
}

QFont DesktopInspectorTabButton::labelFont() const
{
    return rolesOf(this).text.bodyMedium.withWeight(QFont::Medium).font();
}

QFont DesktopInspectorTabButton::countFont() const
{
    return rolesOf(this).text.bodySmall.withWeight(QFont::Medium).font();
}

QSize DesktopInspectorTabButton::sizeHint() const
{
    // A label 50 wide gives 14 + 50 + 14 = 78; a count 20 wide adds 6 + 20, which makes 104.
    int width = kTabSide + QFontMetrics(labelFont()).horizontalAdvance(label_) + kTabSide;
    if (const std::optional<QString> shown = count())
        width += kCountGap + QFontMetrics(countFont()).horizontalAdvance(*shown);
    return { width, DesktopInspectorTabStrip::kHeight };
}

void DesktopInspectorTabButton::paintEvent(QPaintEvent *)
{
    const ThemeData &theme = rolesOf(this);
    const ColorScheme &s = theme.scheme;
    QPainter painter(this);
    // Keyboard focus gets the same tint as the pointer; it is the one sign of focus drawn here.
    if (underMouse() || hasFocus()) {
        QColor hover = s.onSurface;
        hover.setAlphaF(0.04f);
        painter.fillRect(rect(), hover);
    }
    const QFont label = labelFont();
    painter.setFont(label);
    painter.setPen(selected_ ? s.onSurface : s.onSurfaceVariant);
    const int labelWidth = QFontMetrics(label).horizontalAdvance(label_);
    painter.drawText(
        QRect(kTabSide, 0, labelWidth, height()), Qt::AlignVCenter | Qt::AlignLeft, label_);
    if (const std::optional<QString> shown = count()) {
        painter.setFont(countFont());
        painter.setPen(selected_ ? s.primary : s.outline);
        // After a label 50 wide the count starts at 14 + 50 + 6 = 70. The rectangle reaches past
        // the button's right edge, where the widget clips it.
        painter.drawText(QRect(kTabSide + labelWidth + kCountGap, 0, width(), height()),
            Qt::AlignVCenter | Qt::AlignLeft,
            *shown);
    }
    // Drawn last, over the tint. In the strip a button is 44 - 1 = 43 high, so the line takes rows
    // 41 and 42 and the divider keeps row 43.
    if (selected_)
        painter.fillRect(QRect(0, height() - kLineHeight, width(), kLineHeight), s.primary);
}

void DesktopInspectorTabButton::changeEvent(QEvent *event)
{
    // Another theme can bring other fonts, and the width is measured with them.
    if (isThemeChange(event))
        updateGeometry();
    QAbstractButton::changeEvent(event);
}

DesktopInspectorTabStrip::DesktopInspectorTabStrip(RunningTimerCubit &timer,
    SecondTick &tick,
    const Project &kit,
    std::function<void(InspectorTab)> choose,
    QWidget *parent)
    : QWidget(parent)
    , timer_(timer)
    , kit_(kit)
{
    setObjectName(QStringLiteral("inspectorTabStrip"));
    setFixedHeight(kHeight);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kStripSide, 0, kStripSide, 1); // the divider stays clear
    row->setSpacing(0);
    for (const InspectorTab tab : allTabs()) {
        auto *button = new DesktopInspectorTabButton(tab, this);
        connect(button, &QAbstractButton::clicked, this, [choose, tab] { choose(tab); });
        row->addWidget(button);
        buttons_ << button;
    }
    row->addStretch(1);
    // The kit's live logged time, read by the time tab when it paints.
    loggedTime_ = new LiveLoggedTime(timer, tick, this);
    loggedTime_->setObjectName(QStringLiteral("inspectorTimeCount"));
    // Stays hidden, as it serves as the source of the text that the time tab draws.
    loggedTime_->hide();
    // Returning none instead of an empty text keeps sizeHint() from adding the gap before a count.
    button(InspectorTab::time)->setLiveCount([this]() -> std::optional<QString> {
        if (!timeCountShown_)
            return std::nullopt;
        return loggedTime_->text();
    });
    connect(
        &timer_, &RunningTimerCubit::stateChanged, this, &DesktopInspectorTabStrip::showTimeCount);
    connect(&tick, &SecondTick::ticked, this, &DesktopInspectorTabStrip::tick);
    button(InspectorTab::overview)->setSelected(true);
    retranslate();
    // Comes after the buttons and loggedTime_ are made, since it uses them unchecked.
    setKit(kit);
}

DesktopInspectorTabButton *DesktopInspectorTabStrip::button(InspectorTab tab) const
{
    return buttons_.at(static_cast<int>(tab));
}

QList<InspectorTab> DesktopInspectorTabStrip::shownTabs() const
{
    QList<InspectorTab> shown;
    for (const DesktopInspectorTabButton *tab : buttons_) {
        // isHidden() is about the tab itself; isVisible() would also be false while the strip is
        // not on screen.
        if (!tab->isHidden())
            shown << tab->tab();
    }
    return shown;
}

void DesktopInspectorTabStrip::setKit(const Project &kit)
{
    kit_ = kit;
    button(InspectorTab::photos)->setCount(QString::number(kit->progressImages.size()));
    button(InspectorTab::colors)->setCount(QString::number(kit->bagsRequired.size()));
    // Hiding instead of removing keeps the indexes that button() relies on.
    button(InspectorTab::time)->setHidden(kit->isWishList);
    loggedTime_->setKit(kit);
    // Comes after kit_ is replaced, because the test for logged time reads it.
    showTimeCount();
}

// Does not call the chooser, so the owner can call this while handling a click without starting a
// loop.
void DesktopInspectorTabStrip::setCurrent(InspectorTab tab)
{
    current_ = tab;
    for (DesktopInspectorTabButton *button : buttons_)
        button->setSelected(button->tab() == tab);
}

void DesktopInspectorTabStrip::showTimeCount()
{
    timeCountShown_ = hasLoggedTime(timer_.state(), kit_);
    DesktopInspectorTabButton *time = button(InspectorTab::time);
    // The text's width can change with its digits, so the tab is measured again as well as
    // repainted.
    time->updateGeometry();
    time->update();
}

// While no count is shown ticks do nothing; a first count appears through setKit() or a change of
// the timer's state.
void DesktopInspectorTabStrip::tick()
{
    // Only a time counting on this kit changes with the clock.
    if (timeCountShown_ && runningOnKit(timer_.state(), kit_->documentID.value_or(QString())))
        showTimeCount();
}

void DesktopInspectorTabStrip::retranslate()
{
    // The photo and colour counts are plain digits that do not depend on the language, so the
    // labels are all that is set.
    const DesktopProjectsTexts &l10n = DesktopProjectsTexts::of(this);
    button(InspectorTab::overview)->setLabel(l10n.overview());
    button(InspectorTab::photos)->setLabel(l10n.photos());
    button(InspectorTab::colors)->setLabel(l10n.colors());
    button(InspectorTab::time)->setLabel(l10n.timeLog());
}

void DesktopInspectorTabStrip::paintEvent(QPaintEvent *)
{
    const ThemeData &theme = rolesOf(this);
    QPainter painter(this);
    painter.fillRect(QRect(0, height() - 1, width(), 1), theme.divider);
}

void DesktopInspectorTabStrip::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

} // namespace mosalo
