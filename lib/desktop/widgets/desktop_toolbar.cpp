/*
 * Lays out a page's title bar as one row of title, subtitle, a stretch and the action widgets, and
 * builds the small headings used within panes. Both widgets keep their texts as LocalizedText and
 * resolve them in retranslate, which runs at construction, after each setter and on a language
 * change. The toolbar also fits its actions to its width: fitActions runs when the shrink order is
 * set, on each resize and on each layout request, and gives the listed actions fixed widths.
 */
#include "desktop/widgets/desktop_toolbar.h"

#include "styles/app_theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPainter>

namespace mosalo {

namespace {
constexpr int kToolbarSideSpace = 18;
constexpr int kSpacing = 10;
constexpr qreal kToolbarLetterSpacing = 1.2;
} // namespace

DesktopToolbar::DesktopToolbar(
    LocalizedText title, LocalizedText subtitle, QList<QWidget *> actions, QWidget *parent)
    : QWidget(parent)
    , titleText_(std::move(title))
    , subtitleText_(std::move(subtitle))
{
    setObjectName(QStringLiteral("desktopToolbar"));
    setFixedHeight(kHeight);
    auto *row = new QHBoxLayout(this);
    // The bottom margin of 1 keeps the row clear of the divider that paintEvent draws along the
    // lower edge.
    row->setContentsMargins(kToolbarSideSpace, 0, kToolbarSideSpace, 1);
    row->setSpacing(0);
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("toolbarTitle"));
    // Colours come from the application style sheet (by object name), fonts from the roles.
    const TextTheme &text = AppTheme::of(this).rolesFor(this).text;
    title_->setFont(text.titleMedium.withWeight(QFont::DemiBold).font());
    row->addWidget(title_);
    row->addSpacing(kSpacing);
    subtitle_ = new QLabel(this);
    subtitle_->setObjectName(QStringLiteral("toolbarSubtitle"));
    subtitle_->setFont(text.bodySmall.font());
    row->addWidget(subtitle_);
    // The stretch takes up the spare width, which pushes the actions to the right end.
    row->addStretch(1);
    for (qsizetype i = 0; i < actions.size(); ++i) {
        if (i > 0)
            row->addSpacing(kSpacing);
        row->addWidget(actions[i]);
    }
    // Comes last because it writes to both labels, which must exist by then.
    retranslate();
}

void DesktopToolbar::setTitle(LocalizedText title)
{
    titleText_ = std::move(title);
    retranslate();
}

void DesktopToolbar::setSubtitle(LocalizedText subtitle)
{
    subtitleText_ = std::move(subtitle);
    retranslate();
}

void DesktopToolbar::setShrinkOrder(QList<QWidget *> actions)
{
    shrinkOrder_ = std::move(actions);
    fitActions();
}

// Starts from the natural widths on each run rather than from the last result, so actions grow
// back when the toolbar widens. With no shrink order it leaves the widths alone.
void DesktopToolbar::fitActions()
{
    if (shrinkOrder_.isEmpty())
        return;
    // What the row would take with every shrinking action at its natural width.
    int natural = layout()->sizeHint().width();
    for (QWidget *action : std::as_const(shrinkOrder_)) {
        // The layout's hint counts an action at the width fixed by an earlier run, so the
        // difference is added back: an action with a hint of 250 now fixed at 150 adds 100. Hidden
        // actions take no room in the row and are left out.
        if (action->isVisibleTo(this))
            natural += action->sizeHint().width() - QWidgetItem(action).sizeHint().width();
    }
    int excess = natural - width();
    for (QWidget *action : std::as_const(shrinkOrder_)) {
        const int full = action->sizeHint().width();
        const int least = qMin(full, action->minimumSizeHint().width());
        // With an excess of 100, an action of 250 that may go down to 120 gives 100 and is fixed
        // at 150, and the next one gives nothing. A negative excess means there is room to spare
        // and is bounded to 0. A hidden action gives nothing and keeps its full width.
        const int given = action->isVisibleTo(this) ? qBound(0, excess, full - least) : 0;
        action->setFixedWidth(full - given);
        excess -= given;
    }
}

bool DesktopToolbar::event(QEvent *event)
{
    // An action's natural width changed (a new count, a new sort, another language).
    if (event->type() == QEvent::LayoutRequest)
        fitActions();
    return QWidget::event(event);
}

void DesktopToolbar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitActions();
}

void DesktopToolbar::retranslate()
{
    title_->setText(titleText_.text(this));
    const QString subtitle = subtitleText_.text(this);
    subtitle_->setText(subtitle);
    // An empty subtitle is hidden, so its label takes no width in the row.
    subtitle_->setVisible(!subtitle.isEmpty());
}

void DesktopToolbar::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void DesktopToolbar::paintEvent(QPaintEvent *)
{
    const ThemeData &t = AppTheme::of(this).rolesFor(this);
    QPainter painter(this);
    painter.fillRect(rect(), t.scheme.surfaceContainerLow);
    painter.fillRect(
        QRect(0, height() - t.dividerThickness, width(), t.dividerThickness), t.divider);
}

DesktopSectionHeading::DesktopSectionHeading(LocalizedText text, QMargins insets, QWidget *parent)
    : QWidget(parent)
    , text_(std::move(text))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(insets);
    label_ = new QLabel(this);
    label_->setObjectName(QStringLiteral("sectionHeading"));
    // A copy, so that the wider letter spacing stays out of the theme's own role.
    TextStyle style = AppTheme::of(this).rolesFor(this).text.labelSmall;
    style.letterSpacing = kToolbarLetterSpacing;
    label_->setFont(style.font());
    layout->addWidget(label_);
    retranslate();
}

void DesktopSectionHeading::setText(LocalizedText text)
{
    text_ = std::move(text);
    retranslate();
}

// Gives the text as shown, in upper case and in the current language, not the text that was passed
// in.
QString DesktopSectionHeading::text() const
{
    return label_->text();
}

void DesktopSectionHeading::retranslate()
{
    label_->setText(text_.text(this).toUpper());
}

void DesktopSectionHeading::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

} // namespace mosalo
