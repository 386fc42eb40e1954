/*
 * Builds a kit's colours tab from one shared ProjectColorsController and keeps it in step with
 * that controller. The constructor makes the fixed widgets once; render() then fills in texts,
 * visibility and sections from the controller's state, and runs again on each stateChanged, theme
 * change and language change. Presses open dialogs and pages, and what those change comes back as
 * a new state rather than being drawn by the code that opened them. The controller is held by
 * shared_ptr, so an open dialog may outlive the pane. For the same reason the pane's coroutines
 * check a QPointer to it after waiting, before they touch a member.
 */
#include "desktop/projects/panes/desktop_colors_pane.h"

#include "desktop/legend_scan/desktop_add_colors.h"
#include "desktop/legend_scan/desktop_legend_scan_dialog.h"
#include "desktop/projects/desktop_colors_picker.h"
#include "desktop/projects/panes/desktop_colors_pane_dialogs.h"
#include "desktop/projects/panes/desktop_colors_pane_grid.h"
#include "desktop/widgets/desktop_page_routes.h"
#include "desktop/widgets/desktop_toolbar.h"
#include "l10n/colour_labels.h"
#include "l10n/texts/desktop_projects_texts.h"
#include "l10n/texts/legend_scan_texts.h"
#include "pages/legend_scan/legend_scan_switches.h"
#include "pages/projects/project_colors/project_colors_notices.h"
#include "pages/projects/project_colors/project_spares_review_page.h"
#include "pages/projects/project_colors_controller.h"
#include "repos/background_write.h"
#include "services/legend_scan/legend_scan_api.h"
#include "styles/app_theme.h"
#include "styles/roles_of.h"
#include "styles/theme_style_sheet.h"
#include "widgets/icon.h"
#include "widgets/localized_texts.h"
#include "widgets/navigator.h"
#include "widgets/project_colors_palette.h"
#include "widgets/snack_bar.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

#include <chrono>

namespace mosalo {

namespace colors_pane {

// A fully rounded label: the text in its colour on the same colour at 14 % opacity.
class Pill final : public QWidget {
public:
    explicit Pill(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("desktopColorsAttention"));
    }

    // Only stores the text and colour; it hides QWidget::show() by name and makes nothing visible,
    // which render() does with setVisible().
    void show(const QString &text, const QColor &color)
    {
        text_ = text;
        color_ = color;
        // The width follows the text, so the layout has to ask sizeHint() again; a repaint alone
        // would draw a longer text in the old box.
        updateGeometry();
        update();
    }
    [[nodiscard]] const QString &text() const { return text_; }

    [[nodiscard]] QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        return { metrics.horizontalAdvance(text_) + 2 * kPadding, metrics.height() + 6 };
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(color_, 0.14));
        // Half a pixel in on each side keeps the smoothed edge inside the widget: 100 by 20
        // becomes 99 by 19, and the radius of 9.5 makes both ends half circles.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        painter.setPen(color_);
        painter.drawText(rect(), Qt::AlignCenter, text_);
    }

private:
    static constexpr int kPadding = 10;
    QString text_;
    QColor color_;
};

} // namespace colors_pane

namespace {

constexpr int kTopMargin = 16;
constexpr int kSectionGap = 4;
constexpr QMargins kPaneHeadingInsets { 0, 20, 0, 8 };
constexpr std::chrono::milliseconds kUndoDuration { 6000 };

// The controller of one pane: closed and deleted when the pane and the dialogs that share it
// have all let go.
std::shared_ptr<ProjectColorsController> makeController(
    const DesktopColorsPaneServices &services, const Project &kit)
{
    auto *controller = new ProjectColorsController(ProjectColorsServices { services.projects,
                                                       services.stock,
                                                       services.customColors,
                                                       services.colors,
                                                       services.analytics,
                                                       services.preferences },
        kit);
    controller->watchAll();
    // The deleter runs when the last share goes, whether the pane or a dialog still open held it,
    // and closes the controller before deleting it.
    return { controller, [](ProjectColorsController *made) {
                made->close();
                delete made;
            } };
}

using LegendUndo = std::function<QCoro::Task<>()>;

// Runs an undo held by the coroutine itself: the undo may be a coroutine lambda whose captures
// must live until it ends, longer than the snack bar that offered it.
QCoro::Task<> runKeptUndo(std::shared_ptr<LegendUndo> undo)
{
    // The parameter lives in the coroutine's frame, so the function object it points to outlasts
    // the task awaited here.
    co_await (*undo)();
}

} // namespace

// The kit is handed to the controller and not kept here, so later code reads it from the
// controller's state. The services are copied, not moved, into the member because makeController()
// reads the parameter after that.
DesktopColorsPane::DesktopColorsPane(
    DesktopColorsPaneServices services, Project kit, QWidget *parent)
    : QWidget(parent)
    , services_(services)
    , controller_(makeController(services, kit))
{
    setObjectName(QStringLiteral("desktopColorsPane"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kSideMargin, kTopMargin, kSideMargin, kSideMargin);
    column->setSpacing(12);

    auto *header = new QHBoxLayout();
    header->setSpacing(10);
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("desktopColorsCount"));
    header->addWidget(count_);
    pill_ = new colors_pane::Pill(this);
    header->addWidget(pill_);
    header->addStretch(1);
    add_ = new QPushButton(this);
    add_->setObjectName(QStringLiteral("desktopColorsAdd"));
    add_->setCursor(Qt::PointingHandCursor);
    connect(add_, &QPushButton::clicked, this, &DesktopColorsPane::addPressed);
    header->addWidget(add_);
    menuButton_ = new QToolButton(this);
    menuButton_->setObjectName(QStringLiteral("desktopColorsMenu"));
    menuButton_->setPopupMode(QToolButton::InstantPopup);
    menuButton_->setAutoRaise(true);
    menuButton_->setCursor(Qt::PointingHandCursor);
    menu_ = new QMenu(menuButton_);
    addLeftovers_ = menu_->addAction(QString());
    connect(
        addLeftovers_, &QAction::triggered, this, [this] { addLeftovers(LeftoversEntry::menu); });
    menuButton_->setMenu(menu_);
    header->addWidget(menuButton_);
    column->addLayout(header);

    finished_ = new FinishedKitCard(this);
    connect(finished_, &FinishedKitCard::addLeftoversRequested, this, [this] {
        addLeftovers(LeftoversEntry::card);
    });
    column->addWidget(finished_);
    banner_ = new SparesReviewBanner(this);
    connect(banner_, &SparesReviewBanner::reviewRequested, this, [this] {
        [[maybe_unused]] auto reviewing = reviewSpares(banner_->review());
    });
    column->addWidget(banner_);
    empty_ = new QLabel(this);
    empty_->setObjectName(QStringLiteral("desktopColorsEmpty"));
    empty_->setWordWrap(true);
    column->addWidget(empty_);
    emptyKit_ = new LegendScanEmptyKit(this);
    connect(emptyKit_, &LegendScanEmptyKit::scanRequested, this, [this] {
        [[maybe_unused]] auto scanning = scanLegend();
    });
    connect(emptyKit_, &LegendScanEmptyKit::pickRequested, this, &DesktopColorsPane::addColors);
    column->addWidget(emptyKit_);

    sections_ = new QVBoxLayout();
    sections_->setContentsMargins(0, 0, 0, 0);
    sections_->setSpacing(kSectionGap);
    column->addLayout(sections_);
    column->addStretch(1);

    restyle();
    render();
    // Connected last: the first render() has already read whatever watchAll() set before this, and
    // no signal can reach half-built widgets. With the pane as receiver the connection ends with
    // it, which matters because an open dialog may keep the controller alive longer.
    connect(controller_.get(), &StateHolderBase::stateChanged, this, &DesktopColorsPane::render);
}

DesktopColorsPane::~DesktopColorsPane() = default;

// The width is that of the tiles, without the side margins: a pane 632 wide has 632 - 2 * 16 = 600
// for them.
int DesktopColorsPane::columnsFor(int width)
{
    return DesktopColorTilesGrid::columnsFor(width);
}

QStringList DesktopColorsPane::sectionHeadings() const
{
    QStringList texts;
    for (const DesktopSectionHeading *heading : sectionHeadings_)
        texts << heading->text();
    return texts;
}

QList<DesktopColorTilesGrid *> DesktopColorsPane::sectionGrids() const
{
    return sectionGrids_;
}

QString DesktopColorsPane::attentionText() const
{
    // Asks for the pill's own visibility within the pane, so the answer holds while the pane
    // itself is not on screen. The text alone would not do, as render() sets it for a count of
    // zero too.
    return pill_->isVisibleTo(this) ? pill_->text() : QString();
}

void DesktopColorsPane::render()
{
    const ProjectColorsState &state = controller_->state();
    const DesktopProjectsTexts &l10n = DesktopProjectsTexts::of(this);
    const auto colors = state.colors().size();
    count_->setText(l10n.colorsCountShort(colors));
    pill_->setVisible(!state.flagged.isEmpty());
    pill_->show(
        l10n.needAttentionCount(state.flagged.size()), ProjectColorsPalette::of(this).attention);
    add_->setText(l10n.addColors());
    addLeftovers_->setText(l10n.addLeftovers());
    addLeftovers_->setEnabled(colors > 0);
    menuButton_->setToolTip(l10n.addLeftovers());

    finished_->setVisible(colors > 0 && ProjectStatusTypeBuilder::isEnded(state.project->status));
    finished_->setProject(state.project);
    banner_->setVisible(state.sparesReview.has_value());
    if (state.sparesReview)
        banner_->setReview(*state.sparesReview);
    empty_->setText(l10n.noColorsYet());
    // Asked anew on each render, and again by addPressed() at the press, because the answer comes
    // from a function and can change while the pane is open.
    const bool scanOn = isLegendScanOn();
    empty_->setVisible(colors == 0 && !scanOn);
    emptyKit_->setVisible(colors == 0 && scanOn);
    add_->setIcon(
        Icon::icon(scanOn ? Icons::expandMore : Icons::add, rolesOf(this).scheme.onSurface, 18));
    // Mirroring the button puts the arrow after the text while a press opens a menu; the plus sign
    // stands before it.
    add_->setLayoutDirection(scanOn ? Qt::RightToLeft : Qt::LeftToRight);
    renderSections(state);
}

// Gathers the wanted sections first and then matches them to the views by position, not by title.
// When flagged colours appear above two catalogues, the first two pairs of views are refilled with
// the flagged colours and the first catalogue, and a third pair is made for the second catalogue.
void DesktopColorsPane::renderSections(const ProjectColorsState &state)
{
    struct Shown {
        LocalizedText title;
        QList<ProjectColor> colors;
    };
    QList<Shown> shown;
    if (!state.flagged.isEmpty()) {
        const auto count = state.flagged.size();
        // The count is captured by value, so the text can be made in another language without the
        // state it came from.
        shown.append({ LocalizedText([count](const DesktopProjectsTexts &l10n) {
                          return l10n.needsAttention() + QStringLiteral(" · ")
                              + QString::number(count);
                      }),
            state.flagged });
    }
    for (const ProjectColorsSection &section : state.sections)
        shown.append({ LocalizedText(section.catalogue + QStringLiteral(" · ")
                           + QString::number(section.colors.size())),
            section.colors });

    // The views of sections already shown are kept and refilled; only the number of sections
    // adds or removes views.
    while (sectionGrids_.size() > shown.size()) {
        // Headings and grids are added and removed in pairs, so that one index fits both lists.
        // Deleting a widget also takes it out of its layout.
        delete sectionHeadings_.takeLast();
        delete sectionGrids_.takeLast();
    }
    for (qsizetype i = 0; i < shown.size(); ++i) {
        // Each pass appends at most one pair, so past the kept views i equals the list's size
        // again: with one pair kept and three wanted, at 1 and then at 2.
        if (i == sectionGrids_.size()) {
            auto *heading = new DesktopSectionHeading(shown.at(i).title, kPaneHeadingInsets, this);
            auto *grid = new DesktopColorTilesGrid(this);
            grid->setObjectName(QStringLiteral("desktopColorsTiles"));
            // Connected only when the grid is made; connecting on each refill would open a colour
            // several times for one click.
            connect(grid, &DesktopColorTilesGrid::tileClicked, this, &DesktopColorsPane::openColor);
            sections_->addWidget(heading);
            sections_->addWidget(grid);
            sectionHeadings_.append(heading);
            sectionGrids_.append(grid);
        } else {
            sectionHeadings_.at(i)->setText(shown.at(i).title);
        }
        sectionGrids_.at(i)->setColors(shown.at(i).colors);
    }
}

// Sets the fonts, palette and style sheets that depend on the theme alone. The pill's colour and
// the add button's icon also come from the theme but are set in render(), which is why a theme
// change needs both calls and a language change only render().
void DesktopColorsPane::restyle()
{
    const ThemeData &theme = rolesOf(this);
    const ColorScheme &scheme = theme.scheme;
    count_->setFont(theme.text.titleSmall.withWeight(QFont::DemiBold).font());
    pill_->setFont(theme.text.labelMedium.withWeight(QFont::DemiBold).font());
    QPalette emptyPalette = empty_->palette();
    emptyPalette.setColor(QPalette::WindowText, ProjectColorsPalette::of(this).mutedText);
    empty_->setPalette(emptyPalette);
    empty_->setFont(theme.text.bodyMedium.font());
    add_->setStyleSheet(desktopOutlinedButtonStyle(scheme));
    menuButton_->setIcon(Icon::icon(Icons::moreHoriz, scheme.onSurfaceVariant, 20));
    menuButton_->setStyleSheet(
        QStringLiteral("QToolButton { border: none; border-radius: 6px; padding: 4px; }"
                       "QToolButton::menu-indicator { image: none; width: 0; }"
                       "QToolButton:hover { background: %1; }")
            .arg(cssColor(withOpacity(scheme.onSurface, 0.06))));
}

void DesktopColorsPane::changeEvent(QEvent *event)
{
    if (isThemeChange(event)) {
        restyle();
        render();
    } else if (event->type() == QEvent::LanguageChange) {
        render();
    }
    QWidget::changeEvent(event);
}

void DesktopColorsPane::openColor(const QString &colorId)
{
    showProjectColorDialog(
        this, controller_, services_.thumbnails, colorId, SnackBarHost::of(this));
}

void DesktopColorsPane::addColors()
{
    const Project &kit = controller_->state().project;
    QStringList ids;
    // Several records may name the same colour: records for A, B and A give the ids A and B, in
    // the order of first use.
    for (const BagsRequiredRecord &record : kit->bagsRequired)
        if (!ids.contains(record.colorId))
            ids << record.colorId;
    // The picker writes the kit's colours itself; the controller brings them here.
    [[maybe_unused]] auto picking = showDesktopColorsPicker(this,
        ColorsPickerServices { services_.projects,
            services_.customColors,
            services_.colors,
            services_.symbols,
            services_.analytics },
        ids,
        kit->documentID.value_or(QString()));
}

bool DesktopColorsPane::isLegendScanOn() const
{
    // Both functions are tested before the switch is called, since calling an empty std::function
    // throws. Without a way to make a client the scan is not offered, whatever the switch says.
    return services_.legendScanEnabled && services_.legendScanApi && services_.legendScanEnabled();
}

void DesktopColorsPane::addPressed()
{
    if (!isLegendScanOn()) {
        addColors();
        return;
    }
    // The pane comes in as a parameter and not a capture: parameters are copied into the
    // coroutine's frame, while captures would go with the lambda when addPressed() returns, with
    // the menu still open.
    auto choosing = [](QPointer<DesktopColorsPane> self) -> QCoro::Task<> {
        const std::optional<AddColorsWay> way = co_await showDesktopAddColorsMenu(
            self->add_, legendScanMark(LegendScanTexts::of(self), false));
        if (!self || !way)
            co_return;
        if (*way == AddColorsWay::pickByHand)
            self->addColors();
        else
            co_await self->scanLegend();
    };
    [[maybe_unused]] auto running = choosing(QPointer(this));
}

QCoro::Task<> DesktopColorsPane::scanLegend()
{
    // Both pointers are taken before the wait, while the pane surely exists; after it either may
    // be null on its own.
    const QPointer<DesktopColorsPane> self(this);
    const QPointer<SnackBarHost> messenger(SnackBarHost::of(this));
    // With no switch given, or with it off, the dialog gets a null symbols store even if the pane
    // has one.
    const bool symbols = services_.legendSymbolsEnabled && services_.legendSymbolsEnabled();
    DesktopLegendScanServices scan { services_.customColors,
        services_.colors,
        services_.analytics,
        symbols ? services_.symbols : nullptr,
        services_.legendScanApi };
    const std::optional<LegendScanResult> result
        = co_await showDesktopLegendScan(this, controller_, std::move(scan));
    if (!self || !result)
        co_return;
    // Tested before std::get below, which would throw on this alternative.
    if (std::holds_alternative<LegendScanPickByHand>(*result)) {
        self->addColors();
        co_return;
    }
    const LegendColorsAdded added = std::get<LegendScanAdded>(*result).added;
    if (!messenger)
        co_return;
    const DesktopProjectsTexts &l10n = DesktopProjectsTexts::of(self);
    SnackBarMessage message;
    message.text = l10n.legendScanAdded(added.count);
    message.duration = kUndoDuration;
    // The action holds its own copy of the undo, as it can be pressed after this coroutine has
    // ended. With an empty undo the press does nothing.
    message.action = undoAction(l10n, [undo = added.undo] {
        if (undo)
            finishInBackground(runKeptUndo(std::make_shared<LegendUndo>(undo)),
                QStringLiteral("The colours from the legend could not be taken off: "));
    });
    messenger->hideMessage();
    messenger->showMessage(std::move(message));
}

void DesktopColorsPane::addLeftovers(LeftoversEntry entry)
{
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        return;
    // The page gets only a reference to the controller; the keeper around it holds a share, so the
    // page may outlive the pane.
    auto *content
        = new ColorsControllerKeeper(controller_, new ProjectLeftoversPage(*controller_, entry));
    // The page reports what it added itself.
    [[maybe_unused]] auto showing
        = navigator->push(desktopPageDialogRoute(content, QStringLiteral("Add Leftovers")));
}

// Takes the review by value: the copy stays in the coroutine's frame, while the banner may be
// given another review by a later render().
QCoro::Task<> DesktopColorsPane::reviewSpares(SparesReview review)
{
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        co_return;
    const QPointer<SnackBarHost> messenger(SnackBarHost::of(this));
    const QPointer<DesktopColorsPane> self(this);
    auto *content = new ColorsControllerKeeper(
        controller_, new ProjectSparesReviewPage(*controller_, std::move(review)));
    auto reviewing = navigator->push(
        desktopPageDialogRoute<SparesMoved>(content, QStringLiteral("Spares Review")));
    const std::optional<SparesMoved> moved = co_await std::move(reviewing);
    // A pane that went meanwhile drops the answer: the move stays made.
    if (!self || !moved || !messenger)
        co_return;
    const DesktopProjectsTexts &l10n = DesktopProjectsTexts::of(self);
    SnackBarMessage message;
    message.text = l10n.sparesMoved(bagsAmountLabel(l10n, moved->bags),
        FilterLocalizations::drillTypeTitle(l10n, self->controller_->state().project->drillType));
    message.duration = kUndoDuration;
    message.action = undoAction(l10n, [undo = moved->undo] {
        if (undo)
            finishInBackground(undo(), QStringLiteral("The spares move could not be undone: "));
    });
    messenger->hideMessage();
    messenger->showMessage(std::move(message));
}

} // namespace mosalo
