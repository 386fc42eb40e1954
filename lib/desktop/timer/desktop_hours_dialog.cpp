/*
 * Shows a modal editor for one time entry and turns the way it was closed into a callback. The
 * entry being edited lives in the dialog's content widget: each change the editor reports is
 * stored there, handed back to the editor and used to enable or disable the save button. Closing
 * resolves the awaited route to a confirmed entry, an empty choice for Discard, or nothing at all,
 * and the coroutine at the end calls the matching callback once the route has finished. The day
 * calendar is a nested popover awaited in the same way.
 */
#include "desktop/timer/desktop_hours_dialog.h"

#include "desktop/widgets/desktop_page_routes.h"
#include "desktop/widgets/desktop_popover.h"
#include "l10n/date_labels.h"
#include "l10n/texts/desktop_timer_texts.h"
#include "styles/app_theme.h"
#include "styles/theme_style_sheet.h"
#include "utils/clock.h"
#include "widgets/navigator.h"
#include "widgets/time_entry/session_editor.h"

#include <QCalendarWidget>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace mosalo {

namespace {

// The calendar under the editor's day button: the days from 1 January 2015 to today, opened on
// the given day (today when it is later); a click on a day picks it, a click outside or Escape
// picks none.
QCoro::Task<std::optional<QDate>> pickDayUnder(QPointer<QWidget> anchor, QDate day)
{
    // A null anchor, as when the editor has no day button to be found, counts as picking no day.
    if (!anchor)
        co_return std::nullopt;
    const QDate today = appClock().now().date();
    auto *calendar = new QCalendarWidget;
    calendar->setObjectName(QStringLiteral("hoursDialogCalendar"));
    calendar->setLocale(catalogueLocale(DesktopTimerTexts::of(anchor)));
    calendar->setDateRange(QDate(2015, 1, 1), today);
    // A later day is clamped to the end of the range: with today on 10 May, a draft dated 12 May
    // opens on 10 May.
    calendar->setSelectedDate(std::min(day, today));
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // The picked date travels back as the result of the popover's route, which the co_await below
    // returns.
    QObject::connect(calendar, &QCalendarWidget::clicked, calendar, [calendar](QDate picked) {
        RouteHandle<QDate>::of(calendar).close(picked);
    });
    co_return co_await showDesktopPopover<QDate>(anchor, calendar);
}

constexpr int kWidth = 480;
constexpr int kPadding = 24;

// What the dialog closed with: the confirmed session, or none for Discard.
struct HoursDialogChoice {
    // Cancelling produces no HoursDialogChoice at all, so an empty value here can only mean
    // Discard.
    std::optional<TimeEntryDraft> saved;
};

// The dialog's content: title, optional message, the session editor and the buttons. It owns
// the draft being edited; the editor only shows it and reports the user's changes.
class HoursDialogContent final : public QWidget {
public:
    explicit HoursDialogContent(const DesktopHoursDialogOptions &options)
        : options_(options)
        , draft_(options.initial.value_or(TimeEntryDraft::endingAt(appClock().now())))
    {
        setObjectName(QStringLiteral("hoursDialog"));
        setFixedWidth(kWidth);
        // Must run first: the calls below dereference the widgets it creates.
        buildLayout();
        retranslate();
        applyTheme();
        editor_->setAllowBreaks(options_.allowBreaks);
        editor_->setNew(!options_.initial.has_value());
        // The day button is looked up by name at each request, and the weak pointer turns a
        // destroyed editor into a null anchor.
        editor_->setDayPicker([editor = QPointer<QWidget>(editor_)](QDate day) {
            return pickDayUnder(
                editor ? editor->findChild<QWidget *>(QStringLiteral("sessionEditorDay")) : nullptr,
                day);
        });
        editor_->setDraft(draft_);
        // Connected after the first setDraft, so filling the editor does not come back here as a
        // user change. The draft is stored before it is shown again, which keeps draft_ the one
        // copy that confirm() reads.
        connect(editor_, &SessionEditor::draftChanged, this, [this](const TimeEntryDraft &draft) {
            draft_ = draft;
            editor_->setDraft(draft_);
            updateSaveButton();
        });
        updateSaveButton();
    }

protected:
    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::LanguageChange)
            retranslate();
        if (isThemeChange(event))
            applyTheme();
        QWidget::changeEvent(event);
    }

private:
    void buildLayout()
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(kPadding, kPadding - 4, kPadding, kPadding - 4);
        column->setSpacing(12);
        title_ = new QLabel(this);
        title_->setObjectName(QStringLiteral("hoursDialogTitle"));
        title_->setWordWrap(true);
        column->addWidget(title_);
        // Without a message the label is never created, so message_ stays null and retranslate()
        // and applyTheme() have to test it. The same holds for discard_ below.
        if (options_.message) {
            message_ = new QLabel(this);
            message_->setObjectName(QStringLiteral("hoursDialogMessage"));
            message_->setWordWrap(true);
            column->addWidget(message_);
        }
        editor_ = new SessionEditor(this);
        editor_->setObjectName(QStringLiteral("hoursDialogEditor"));
        column->addWidget(editor_);

        auto *buttons = new QHBoxLayout;
        buttons->setSpacing(8);
        if (options_.onDiscard) {
            discard_ = new QPushButton(this);
            discard_->setObjectName(QStringLiteral("hoursDialogDiscard"));
            discard_->setFlat(true);
            buttons->addWidget(discard_);
            connect(discard_, &QPushButton::clicked, this, [this] {
                // Closes with an empty choice rather than dismissing; that difference is what
                // leads to onDiscard being called.
                RouteHandle<HoursDialogChoice>::of(this).close(HoursDialogChoice {});
            });
        }
        buttons->addStretch(1);
        cancel_ = new QPushButton(this);
        cancel_->setObjectName(QStringLiteral("hoursDialogCancel"));
        save_ = new QPushButton(this);
        save_->setObjectName(QStringLiteral("hoursDialogSave"));
        buttons->addWidget(cancel_);
        buttons->addWidget(save_);
        column->addSpacing(4);
        column->addLayout(buttons);
        connect(cancel_, &QPushButton::clicked, this, [this] {
            RouteHandle<HoursDialogChoice>::of(this).dismiss();
        });
        connect(save_, &QPushButton::clicked, this, [this] { confirm(); });
        // Qt reports the main Return key and the keypad's Enter as different keys, so each needs
        // its own shortcut. They bypass the save button and its disabled state, which is why
        // confirm() checks the draft itself.
        for (const QKeySequence &keys :
            { QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter) }) {
            auto *shortcut = new QShortcut(keys, this);
            // Lets the shortcut work while the focus is in a child, such as a field of the editor.
            shortcut->setContext(Qt::WidgetWithChildrenShortcut);
            connect(shortcut, &QShortcut::activated, this, [this] { confirm(); });
        }
    }

    void retranslate()
    {
        // The texts are fetched anew on each call and the options hold functions of them, so the
        // caller's own labels follow a language change too.
        const DesktopTimerTexts &l10n = DesktopTimerTexts::of(this);
        title_->setText(options_.title(l10n));
        if (message_)
            message_->setText((*options_.message)(l10n));
        if (discard_)
            discard_->setText(l10n.discard());
        cancel_->setText(options_.cancelLabel ? (*options_.cancelLabel)(l10n) : l10n.cancel());
        save_->setText(options_.initial ? l10n.save() : l10n.add());
    }

    void applyTheme()
    {
        const ThemeData &t = AppTheme::of(this).rolesFor(this);
        const ColorScheme &s = t.scheme;
        title_->setFont(t.text.titleMedium.withWeight(QFont::DemiBold).font());
        if (message_) {
            message_->setFont(t.text.bodySmall.font());
            message_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(s.onSurfaceVariant)));
        }
        cancel_->setStyleSheet(desktopOutlinedButtonStyle(s));
        save_->setStyleSheet(desktopFilledButtonStyle(s));
        if (discard_)
            discard_->setStyleSheet(
                QStringLiteral("QPushButton { color: %1; padding: 6px 10px; }"
                               "QPushButton:hover { background: %2; }")
                    .arg(cssColor(s.error), cssColor(withOpacity(s.error, 0.08))));
    }

    // Whether the session may be saved now: it must not end after the current time.
    [[nodiscard]] bool canSave() const { return !draft_.endsAfter(appClock().now()); }

    void updateSaveButton() { save_->setEnabled(canSave()); }

    void confirm()
    {
        // A time still being typed counts: taking the focus from its box commits it.
        setFocus(Qt::OtherFocusReason);
        // Checked after the focus has moved, so that draft_ already holds a time committed by that
        // move. The clock is read again here: an entry ending at 14:05 is refused at 14:00 but
        // accepted at 14:06.
        if (!canSave())
            return;
        RouteHandle<HoursDialogChoice>::of(this).close(HoursDialogChoice { draft_ });
    }

    DesktopHoursDialogOptions options_;
    TimeEntryDraft draft_;
    QLabel *title_ = nullptr;
    QLabel *message_ = nullptr;
    SessionEditor *editor_ = nullptr;
    QPushButton *discard_ = nullptr;
    QPushButton *cancel_ = nullptr;
    QPushButton *save_ = nullptr;
};

} // namespace

// The callbacks and options are taken by value because they are used after the coroutine has been
// suspended; `context` is used only before that.
QCoro::Task<> showDesktopHoursDialog(QWidget *context,
    std::function<void(const TimeEntryDraft &)> onSave,
    DesktopHoursDialogOptions options)
{
    Navigator *navigator = context ? Navigator::of(context) : nullptr;
    if (!navigator)
        co_return;
    // Created only once a navigator is found, as the widget has no parent until it is pushed.
    auto *content = new HoursDialogContent(options);
    const std::optional<HoursDialogChoice> choice = co_await navigator->push(
        desktopPageDialogRoute<HoursDialogChoice>(content, options.routeName));
    // Dismissed without a choice: neither callback runs.
    if (!choice)
        co_return;
    // The dialog is closed by now, so what the callbacks open is not closed with it.
    if (choice->saved) {
        if (onSave)
            onSave(*choice->saved);
    } else if (options.onDiscard) {
        options.onDiscard();
    }
}

} // namespace mosalo
