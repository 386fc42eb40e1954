/*
 * Shows one date of the project being edited and lets the user pick it from a calendar or clear
 * it. Both writers, pick() and clearDate(), change a copy of the working project and hand it to
 * updateEditedProject(). They leave shown_ alone: render() sets it from the editor's value
 * whenever editedProject() reports a change, and paintEvent() draws from it.
 */
#include "desktop/projects/editor/desktop_editor_date_field.h"

#include "desktop/widgets/desktop_clear_button.h"
#include "desktop/widgets/desktop_popover.h"
#include "l10n/date_labels.h"
#include "l10n/texts/desktop_projects_texts.h"
#include "pages/projects/project_editor_controller.h"
#include "styles/app_theme.h"
#include "styles/icon_codes.h"
#include "styles/roles_of.h"
#include "utils/clock.h"
#include "widgets/icon.h"

#include <QCalendarWidget>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>

#include <algorithm>

namespace mosalo {

namespace {

constexpr int kDateFieldSideSpace = 12;
constexpr int kArrowSize = 18;
constexpr int kClearIconSize = 14;
constexpr int kClearSide = 22;
constexpr qreal kDateFieldRadius = 7.0;
// Material "arrow_drop_down".
constexpr char16_t kArrowDropDown = 0xE5C5;

QDate firstPickableDate()
{
    return { 2015, 8, 1 };
}

QDate lastPickableDate()
{
    return { 2101, 1, 1 };
}

} // namespace

// `date` is a pointer to a member of the project's fields, so one class serves any date field of
// that type.
DesktopEditorDateField::DesktopEditorDateField(
    ProjectEditorController &editor, DateOfKit date, const QString &name, QWidget *parent)
    : QAbstractButton(parent)
    , editor_(&editor)
    , date_(date)
{
    setObjectName(QStringLiteral("projectEditorDate_") + name);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kDateFieldSideSpace, 0, 8, 0);
    row->addStretch(1);
    clear_ = new DesktopClearButton(kClearSide, kClearIconSize, this);
    clear_->setObjectName(QStringLiteral("projectEditorDateClear_") + name);
    row->addWidget(clear_, 0, Qt::AlignVCenter);

    // The lambda drops the task that pick() returns; the coroutine carries on by itself after the
    // click has been handled.
    connect(this, &QAbstractButton::clicked, this, [this] { pick(); });
    connect(clear_, &QAbstractButton::clicked, this, &DesktopEditorDateField::clearDate);
    connect(&editor.editedProject(),
        &ReplayingValueBase::changed,
        this,
        &DesktopEditorDateField::render);
    render();
    retranslate();
}

// Falls back to today without a valid date, then clamps to the range the calendar accepts: a kit
// dated 5 March 2010 opens on 1 August 2015.
QDate DesktopEditorDateField::pickerStartDate(const std::optional<QDate> &shown, QDate today)
{
    const QDate start = shown && shown->isValid() ? *shown : today;
    return std::clamp(start, firstPickableDate(), lastPickableDate());
}

QString DesktopEditorDateField::shownText() const
{
    return shown_ ? longDateLabel(DesktopProjectsTexts::of(this), *shown_)
                  : DesktopProjectsTexts::of(this).addDate();
}

QSize DesktopEditorDateField::sizeHint() const
{
    return { 160, kHeight };
}

QSize DesktopEditorDateField::minimumSizeHint() const
{
    return { kDateFieldSideSpace * 2 + kClearSide, kHeight };
}

void DesktopEditorDateField::render()
{
    if (!editor_ || editor_->isClosed())
        return;
    const std::optional<QDateTime> &value = editor_->edited().fields().*date_;
    std::optional<QDate> next;
    // An unset and an invalid date both count as no date. The day is taken in local time: 22:30
    // UTC on 4 May shows as 5 May where the clock is two hours ahead.
    if (value && value->isValid())
        next = value->toLocalTime().date();
    // With no date the button gives its place to the arrow drawn in paintEvent().
    clear_->setVisible(next.has_value());
    shown_ = next;
    showText();
}

void DesktopEditorDateField::retranslate()
{
    clear_->setToolTip(DesktopProjectsTexts::of(this).clear());
    showText();
}

void DesktopEditorDateField::showText()
{
    setAccessibleName(shownText());
    // A long date is cut in a narrow field: the whole of it shows on hover.
    setToolTip(shown_ ? shownText() : QString());
    update();
}

void DesktopEditorDateField::clearDate()
{
    if (!editor_ || editor_->isClosed())
        return;
    // The edit is made on a copy, so the working project changes only through the editor.
    Project next = editor_->edited();
    (next.edit().*date_).reset();
    editor_->updateEditedProject(std::move(next));
}

QCoro::Task<> DesktopEditorDateField::pick()
{
    // One calendar at a time: a second click while it opens does nothing.
    if (picking_)
        co_return;
    picking_ = true;
    // The field may be destroyed while the coroutine is suspended, so after the co_await no member
    // may be touched before this pointer is checked.
    QPointer<DesktopEditorDateField> self(this);
    auto *calendar = new QCalendarWidget;
    calendar->setObjectName(QStringLiteral("projectEditorDatePicker"));
    calendar->setLocale(catalogueLocale(DesktopProjectsTexts::of(this)));
    calendar->setDateRange(firstPickableDate(), lastPickableDate());
    // QCalendarWidget would clamp the day silently; this picks the day it opens on on purpose,
    // and nothing is written until a day is picked.
    calendar->setSelectedDate(pickerStartDate(shown_, appClock().now().date()));
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // Closing the calendar's route with the day is what ends the co_await below. Both signals lead
    // here: clicked for the mouse, activated also for the Return key.
    const auto choose
        = [calendar](QDate picked) { RouteHandle<QDate>::of(calendar).close(picked); };
    connect(calendar, &QCalendarWidget::clicked, calendar, choose);
    connect(calendar, &QCalendarWidget::activated, calendar, choose);
    const std::optional<QDate> picked
        = co_await showDesktopPopover<QDate>(this, calendar, /*alignLeft=*/true);
    if (!self)
        co_return; // the form went while the calendar was open
    // Reset before the result is looked at, so that closing the calendar without a day still lets
    // the next click open it again.
    picking_ = false;
    if (!picked || !picked->isValid() || !editor_ || editor_->isClosed())
        co_return;
    // The working copy as it is now: changes made while the calendar was open stay.
    Project next = editor_->edited();
    // Midnight in local time, matching the toLocalTime() in render(), so the day picked is the day
    // shown.
    next.edit().*date_ = QDateTime(*picked, QTime(0, 0));
    editor_->updateEditedProject(std::move(next));
}

void DesktopEditorDateField::paintEvent(QPaintEvent *)
{
    const ThemeData &theme = rolesOf(this);
    const ColorScheme &scheme = theme.scheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(hasFocus() ? scheme.primary : scheme.outlineVariant, 1));
    painter.setBrush(scheme.surfaceContainer);
    painter.drawRoundedRect(
        QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kDateFieldRadius, kDateFieldRadius);
    painter.setFont(theme.text.bodySmall.font());
    if (shown_) {
        // The text ends 4 pixels before the clear button, whose place comes from the row layout.
        const QRect textBox(
            kDateFieldSideSpace, 0, clear_->geometry().left() - 4 - kDateFieldSideSpace, height());
        painter.setPen(scheme.onSurface);
        painter.drawText(textBox,
            Qt::AlignVCenter | Qt::AlignLeft,
            painter.fontMetrics().elidedText(shownText(), Qt::ElideRight, textBox.width()));
        // The arrow is left out here, as the clear button already stands at that end.
        return;
    }
    // Keeps the row layout's right margin of 8. In a field 200 wide the arrow starts at 174 and
    // the text gets 174 - 4 - 12 = 158 pixels.
    const QRectF arrow(
        width() - 8 - kArrowSize, (height() - kArrowSize) / 2.0, kArrowSize, kArrowSize);
    const QRect textBox(
        kDateFieldSideSpace, 0, qRound(arrow.left()) - 4 - kDateFieldSideSpace, height());
    painter.setPen(scheme.outline);
    painter.drawText(textBox,
        Qt::AlignVCenter | Qt::AlignLeft,
        painter.fontMetrics().elidedText(shownText(), Qt::ElideRight, textBox.width()));
    Icon::paint(painter, arrow, kArrowDropDown, scheme.onSurfaceVariant);
}

void DesktopEditorDateField::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate(); // the date's month names and "Add date"
    QAbstractButton::changeEvent(event);
}

} // namespace mosalo
