/*
 * Shows a modal dialog in which a kit's colours are ticked, and writes the choice when it is
 * applied. Typing and clicks go from the search field and the grid straight to the state holder;
 * its stateChanged signal comes back to render(), which passes the new state to the grid and
 * refreshes the count in the title. The route around the dialog decides what Escape and outside
 * clicks do, and asks the dialog whether a write is running. The flag applying_ is what keeps a
 * cancel, a second apply or an outside click from interfering with that write.
 */
#include "desktop/projects/desktop_colors_picker.h"

#include "desktop/projects/desktop_colors_picker_grid.h"
#include "desktop/widgets/desktop_page_routes.h"
#include "desktop/widgets/desktop_search_field.h"
#include "l10n/texts/desktop_projects_texts.h"
#include "services/analytics_events.h"
#include "styles/app_theme.h"
#include "styles/theme_style_sheet.h"
#include "utils/crash_reporter.h"
#include "widgets/navigator.h"
#include "widgets/rounded_frame.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include <exception>
#include <functional>

namespace mosalo {

namespace {

// With the margin on both sides, a window needs 900 by 840 to give the dialog its full size.
constexpr QSize kMaxSize { 820, 760 };
constexpr int kMargin = 40;
constexpr int kSearchWidth = 240;

// The picker's content: the top row (title, search, Cancel, Apply), a divider and the grid of
// colours. It owns the picker's state holder for as long as it is shown.
class ColorsPickerDialog final : public QWidget {
public:
    // The state holder is made before buildLayout(), which connects the widgets to it. The closing
    // render() shows the state the holder starts with, as no change signal has announced that one
    // here.
    ColorsPickerDialog(ColorsPickerServices services, QString kitId, QStringList selectedColorIds)
        : services_(services)
        , bloc_(new ColorsPickerBloc(services, std::move(kitId), std::move(selectedColorIds), this))
    {
        setObjectName(QStringLiteral("colorsPickerDialog"));
        buildLayout();
        retranslate();
        restyle();
        connect(bloc_, &StateHolderBase::stateChanged, this, [this] { render(); });
        render();
    }

    // The holder is a child object and is deleted only after this body, so it is still alive when
    // it is closed.
    ~ColorsPickerDialog() override { bloc_->close(); }

    [[nodiscard]] bool isApplying() const { return applying_; }

    // Records the cancel and closes; nothing is written. Ignored while the choice is written.
    void cancel()
    {
        if (applying_)
            return;
        services_.analytics.pickColorsCancel();
        RouteHandle<void>::of(this).close();
    }

    // Writes the choice, records it and closes; a failed write leaves the dialog open. A second
    // Apply while the first one writes is ignored, so the kit is written once.
    QCoro::Task<> apply()
    {
        // The shortcuts call this directly and do not look at whether the button is enabled, so
        // the flag has to stop a second run.
        if (applying_)
            co_return;
        applying_ = true;
        apply_->setEnabled(false);
        cancel_->setEnabled(false);
        // The dialog can be destroyed while the write is awaited. What is needed afterwards is
        // therefore put in locals first, and members are touched again only once self is found to
        // be set.
        QPointer<ColorsPickerDialog> self(this);
        AnalyticsEvents &analytics = services_.analytics;
        // Counted before the write starts, so a later change of the state does not alter the
        // number that is recorded.
        const auto amount = static_cast<qint64>(bloc_->state().selectedColorIds.size());
        try {
            auto writing = bloc_->persistProjectColorsPresence();
            co_await std::move(writing);
        } catch (const std::exception &error) {
            // The kit went meanwhile or its write was refused: the choice stays on screen, and
            // the failure goes where every unexpected one goes.
            CrashReporter::instance().recordError(
                QString::fromUtf8(error.what()), {}, QStringLiteral("writing the picked colours"));
            // Clearing the flag along with enabling the buttons lets the person try again or
            // cancel; with the flag left set, both would be ignored.
            if (self) {
                applying_ = false;
                apply_->setEnabled(true);
                cancel_->setEnabled(true);
            }
            co_return;
        }
        // The kit is written even when the dialog went meanwhile.
        analytics.pickColorsApply(amount);
        // Closing comes last, because it may take the dialog and its members away.
        if (self)
            RouteHandle<void>::of(self.data()).close();
    }

protected:
    void changeEvent(QEvent *event) override
    {
        // Texts and colours are set by hand on the child widgets, so each kind of change has to
        // run its own refresh before the base class handles the event.
        if (event->type() == QEvent::LanguageChange)
            retranslate();
        if (isThemeChange(event))
            restyle();
        QWidget::changeEvent(event);
    }

private:
    void buildLayout()
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);

        auto *top = new QHBoxLayout;
        top->setContentsMargins(20, 14, 20, 14);
        top->setSpacing(10);
        title_ = new QLabel(this);
        title_->setObjectName(QStringLiteral("colorsPickerTitle"));
        // The stretch gives the title the spare width, which pushes the search field and the
        // buttons to the right end.
        top->addWidget(title_, 1);
        search_ = new DesktopSearchField(
            LocalizedText(&DesktopProjectsTexts::search), kSearchWidth, this);
        search_->setObjectName(QStringLiteral("colorsPickerSearch"));
        search_->setClearButtonEnabled(false);
        top->addWidget(search_);
        cancel_ = new QPushButton(this);
        cancel_->setObjectName(QStringLiteral("colorsPickerCancel"));
        cancel_->setCursor(Qt::PointingHandCursor);
        top->addWidget(cancel_);
        apply_ = new QPushButton(this);
        apply_->setObjectName(QStringLiteral("colorsPickerApply"));
        apply_->setCursor(Qt::PointingHandCursor);
        top->addWidget(apply_);
        column->addLayout(top);

        divider_ = new QWidget(this);
        divider_->setObjectName(QStringLiteral("colorsPickerDivider"));
        divider_->setFixedHeight(1);
        // Makes this plain widget paint the background that restyle() gives it through a style
        // sheet.
        divider_->setAttribute(Qt::WA_StyledBackground);
        column->addWidget(divider_);

        grid_ = new DesktopColorsPickerGrid(this);
        column->addWidget(grid_, 1);

        // The holder is the receiver in these three connections, so they end with it. Nothing is
        // changed in the widgets here: the outcome arrives through render().
        connect(search_,
            &DesktopSearchField::textEdited,
            bloc_,
            &ColorsPickerBloc::onFilterTextChanged);
        connect(grid_,
            &DesktopColorsPickerGrid::colorClicked,
            bloc_,
            &ColorsPickerBloc::onToggleColorPresence);
        connect(grid_,
            &DesktopColorsPickerGrid::sectionClicked,
            bloc_,
            &ColorsPickerBloc::onToggleSectionVisibility);
        connect(cancel_, &QPushButton::clicked, this, [this] { cancel(); });
        connect(apply_, &QPushButton::clicked, this, [this] {
            [[maybe_unused]] auto running = apply();
        });
        // Return is the main key and Enter the one on the number pad; Qt tells them apart, so each
        // needs a shortcut.
        for (const QKeySequence &keys :
            { QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter) }) {
            auto *shortcut = new QShortcut(keys, this);
            // The shortcut works while the focus is on the dialog or a widget inside it, such as
            // the search field.
            shortcut->setContext(Qt::WidgetWithChildrenShortcut);
            // Holding the keys down fires once, not over and over.
            shortcut->setAutoRepeat(false);
            connect(shortcut, &QShortcut::activated, this, [this] {
                [[maybe_unused]] auto running = apply();
            });
        }
        // Covers Escape while the focus is inside the dialog; the route's escapePressed() leads to
        // the same cancel().
        auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
        escape->setContext(Qt::WidgetWithChildrenShortcut);
        escape->setAutoRepeat(false);
        connect(escape, &QShortcut::activated, this, [this] { cancel(); });
    }

    void render()
    {
        const ProjectColorsPickerState &state = bloc_->state();
        // Called for every state change, as the grid compares the state with its own and returns
        // early when nothing it shows differs.
        grid_->setState(state);
        const auto picked = static_cast<qint64>(state.selectedColorIds.size());
        // The title depends on the count alone, so a search or a folded section does not set its
        // text again.
        if (picked != shownPicked_) {
            shownPicked_ = picked;
            retranslateTitle();
        }
    }

    void retranslateTitle()
    {
        title_->setText(DesktopProjectsTexts::of(this).pickColorsTitle(shownPicked_));
    }

    void retranslate()
    {
        const DesktopProjectsTexts &l10n = DesktopProjectsTexts::of(this);
        retranslateTitle();
        cancel_->setText(l10n.cancel());
        apply_->setText(l10n.apply());
    }

    void restyle()
    {
        // Fonts and colours are copied into the widgets as fixed values, so this must run again
        // after each theme change.
        const ThemeData &t = AppTheme::of(this).rolesFor(this);
        const ColorScheme &s = t.scheme;
        title_->setFont(t.text.titleMedium.withWeight(QFont::DemiBold).font());
        title_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(s.onSurface)));
        divider_->setStyleSheet(QStringLiteral("background: %1;").arg(cssColor(t.divider)));
        cancel_->setStyleSheet(desktopOutlinedButtonStyle(s));
        apply_->setStyleSheet(desktopFilledButtonStyle(s));
    }

    ColorsPickerServices services_;
    ColorsPickerBloc *bloc_ = nullptr;
    QLabel *title_ = nullptr;
    DesktopSearchField *search_ = nullptr;
    QPushButton *cancel_ = nullptr;
    QPushButton *apply_ = nullptr;
    QWidget *divider_ = nullptr;
    DesktopColorsPickerGrid *grid_ = nullptr;
    // No count equals -1, so the first render() writes the title even when nothing is ticked.
    qint64 shownPicked_ = -1;
    bool applying_ = false;
};

// The picker takes all the room it may: 820 by 760 at most and 40 clear of the window's edges,
// centred. Escape cancels (recording it); a click outside closes without a word, except while
// the choice is being written.
class ColorsPickerRoute final : public Route {
public:
    // Escape is turned off as a plain dismissal so that it passes through the dialog's cancel()
    // and is recorded.
    ColorsPickerRoute(QWidget *frame, ColorsPickerDialog *dialog)
        : Route(frame,
            desktopDialogOptions(QStringLiteral("Colors Picker"),
                /*barrierDismissible=*/true,
                /*escapeDismisses=*/false))
        , dialog_(dialog)
    {
    }

    [[nodiscard]] QRect contentGeometry(const QSize &overlay) const override
    {
        return roomFillingGeometry(overlay, kMaxSize, kMargin);
    }

protected:
    void escapePressed() override
    {
        // cancel() itself ignores the call during a write, so no check is needed here.
        if (dialog_)
            dialog_->cancel();
    }

    void outsideClicked() override
    {
        // Closing now would take the dialog away before a failed write could be shown in it.
        if (dialog_ && dialog_->isApplying())
            return;
        Route::outsideClicked();
    }

private:
    // Becomes null when the dialog is destroyed, so a late key press or click does not reach a
    // dead object.
    QPointer<ColorsPickerDialog> dialog_;
};

} // namespace

QCoro::Task<> showDesktopColorsPicker(
    QWidget *caller, ColorsPickerServices services, QStringList selectedColorIds, QString kitId)
{
    Navigator *navigator = caller ? Navigator::of(caller) : nullptr;
    // Leaves before anything is built, so there is no widget to clean up.
    if (!navigator)
        co_return;
    auto *dialog = new ColorsPickerDialog(services, std::move(kitId), std::move(selectedColorIds));
    RoundedFrame *frame = desktopDialogPanel(dialog, QStringLiteral("colorsPickerFrame"));
    // The task is kept and awaited only at the end: the push starts at once, whereas awaiting it
    // here would put off the focus step until the dialog had closed.
    auto showing = navigator->push(RouteHandle<void>(new ColorsPickerRoute(frame, dialog)));
    // Found by the object name given in buildLayout(); if the two names differ, the dialog opens
    // without the keyboard in its search field.
    if (auto *search
        = dialog->findChild<DesktopSearchField *>(QStringLiteral("colorsPickerSearch")))
        search->input()->setFocus(Qt::OtherFocusReason);
    co_await std::move(showing);
}

} // namespace mosalo
