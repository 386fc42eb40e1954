/*
 * Lists a kit's colours by section, collects how many bags of each are left over, and hands the
 * amounts to the controller, offering an undo afterwards. The controller's state decides which
 * rows exist, while amounts_ and typed_, both keyed by colour id, hold what was entered. Row
 * signals and the set-all chips change those maps and then run showEntries, which brings rows,
 * summary and button back in step. The write and its undo are coroutines that may outlast the
 * page, so they reach it through a QPointer and test it after waiting.
 */
#include "pages/projects/project_colors/project_leftovers_page.h"

#include "l10n/colour_labels.h"
#include "l10n/texts/projects_texts.h"
#include "pages/projects/project_colors/project_colors_notices.h"
#include "pages/projects/project_colors/project_leftovers_row.h"
#include "pages/projects/project_colors_controller.h"
#include "repos/projects_repository.h"
#include "styles/app_theme.h"
#include "styles/icon_codes.h"
#include "styles/theme_style_sheet.h"
#include "utils/logger.h"
#include "utils/number_format.h"
#include "utils/rounding.h"
#include "widgets/icon.h"
#include "widgets/localized_texts.h"
#include "widgets/navigator.h"
#include "widgets/project_colors_palette.h"
#include "widgets/snack_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace mosalo {

namespace {

// The amounts the set-all row offers.
const QList<double> kSetAllAmounts { 0.0, 0.5, 1.0 };

// Used for the success message, which carries the undo action; the failure message keeps the
// default duration.
constexpr std::chrono::seconds kLeftoversUndoDuration { 6 };

} // namespace

// The prompt case breaks out to the final return, so a value outside the enumeration also yields
// "prompt" and no path ends without a result.
QString leftoversEntryName(LeftoversEntry entry)
{
    switch (entry) {
    case LeftoversEntry::menu:
        return QStringLiteral("menu");
    case LeftoversEntry::card:
        return QStringLiteral("card");
    case LeftoversEntry::prompt:
        break;
    }
    return QStringLiteral("prompt");
}

// buildLayout has to run first, because the calls after it use the widgets it creates. The
// controller is held by reference and must outlive the page.
ProjectLeftoversPage::ProjectLeftoversPage(
    ProjectColorsController &controller, LeftoversEntry entry, QWidget *parent)
    : QWidget(parent)
    , controller_(controller)
    , entry_(entry)
{
    setObjectName(QStringLiteral("projectLeftoversPage"));
    buildLayout();
    retranslate();
    restyle();
    showState();
    // The page is the connection's context object, so a state change after its destruction no
    // longer reaches the lambda.
    connect(&controller_, &StateHolderBase::stateChanged, this, [this] { showState(); });
}

ProjectLeftoversPage::~ProjectLeftoversPage() = default;

// Builds a page that brings its own controller. The stored project is preferred to the one passed
// in, which serves when it has no document id or the lookup finds nothing. The lookup must come
// before services is moved into the controller.
ProjectLeftoversPage *ProjectLeftoversPage::withOwnController(
    ProjectColorsServices services, const Project &kit, LeftoversEntry entry, QWidget *parent)
{
    std::optional<Project> stored;
    if (kit->documentID)
        stored = services.projects.projectByDocumentId(*kit->documentID);
    auto *controller = new ProjectColorsController(std::move(services), stored.value_or(kit));
    controller->watchAll();
    auto *page = new ProjectLeftoversPage(*controller, entry, parent);
    // The page needs the controller in its constructor, so ownership is settled afterwards: as a
    // child, the controller is deleted along with the page.
    controller->setParent(page);
    return page;
}

// A colour without an entry counts as 0, so untouched colours need no place in the map.
double ProjectLeftoversPage::amountOf(const QString &colorId) const
{
    return amounts_.value(colorId, 0.0);
}

// Zero amounts can stay in the map after a pick or a set-all, so its size would overcount: amounts
// 0, 0.5 and 1 give 2.
int ProjectLeftoversPage::pickedCount() const
{
    int count = 0;
    for (const double amount : amounts_)
        if (amount > 0)
            ++count;
    return count;
}

// Both the button's state and the check in addToSpares rest on this sum, so they agree on whether
// there is something to add.
double ProjectLeftoversPage::pickedTotal() const
{
    double total = 0;
    for (const double amount : amounts_)
        if (amount > 0)
            total += amount;
    return truncatedDouble(total);
}

// Returns null for an id without a row. The pointer holds until showState next rebuilds the rows.
LeftoversColorRow *ProjectLeftoversPage::rowOf(const QString &colorId) const
{
    for (LeftoversColorRow *row : rows_)
        if (row->colorId() == colorId)
            return row;
    return nullptr;
}

void ProjectLeftoversPage::buildLayout()
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *appBar = new QHBoxLayout;
    appBar->setContentsMargins(8, 8, 16, 8);
    appBar->setSpacing(8);
    close_ = new QToolButton(this);
    close_->setObjectName(QStringLiteral("leftoversClose"));
    close_->setAutoRaise(true);
    close_->setFixedSize(40, 40);
    close_->setIconSize(QSize(24, 24));
    // The route is looked up at the click, because the page is built before it is pushed. Without
    // a route the click does nothing.
    connect(close_, &QToolButton::clicked, this, [this] {
        if (Route *route = Route::of(this))
            route->dismiss();
    });
    title_ = new ProjectColorsAppBarTitle(QString(), controller_.project(), this);
    appBar->addWidget(close_);
    appBar->addWidget(title_, 1);
    column->addLayout(appBar);
    topDivider_ = new QWidget(this);
    topDivider_->setFixedHeight(1);
    column->addWidget(topDivider_);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("leftoversList"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    body_ = new QWidget;
    body_->setObjectName(QStringLiteral("leftoversBody"));
    // A click beside the fields takes the keyboard focus away from them.
    body_->setFocusPolicy(Qt::ClickFocus);
    auto *bodyColumn = new QVBoxLayout(body_);
    bodyColumn->setContentsMargins(0, 12, 0, 16);
    bodyColumn->setSpacing(12);
    intro_ = new QLabel(body_);
    intro_->setObjectName(QStringLiteral("leftoversIntro"));
    intro_->setWordWrap(true);
    intro_->setContentsMargins(16, 0, 16, 0);
    bodyColumn->addWidget(intro_);

    setAllRow_ = new QWidget(body_);
    auto *setAllLine = new QHBoxLayout(setAllRow_);
    setAllLine->setContentsMargins(16, 0, 16, 0);
    setAllLine->setSpacing(8);
    setAllLabel_ = new QLabel(setAllRow_);
    setAllLabel_->setWordWrap(true);
    setAllLine->addWidget(setAllLabel_, 1);
    for (const double amount : kSetAllAmounts) {
        auto *chip = new LeftoversAmountChip(formattedBags(amount), setAllRow_);
        chip->setObjectName(QStringLiteral("leftoversSetAll_") + formattedBags(amount));
        setAllLine->addWidget(chip);
        setAllChips_.append(chip);
        // The amount is captured by value, since the loop variable is gone by the time the chip is
        // clicked.
        connect(chip, &QAbstractButton::clicked, this, [this, amount] { setAll(amount); });
    }
    bodyColumn->addWidget(setAllRow_);

    sections_ = new QWidget(body_);
    sectionsLayout_ = new QVBoxLayout(sections_);
    sectionsLayout_->setContentsMargins(0, 0, 0, 0);
    sectionsLayout_->setSpacing(0);
    bodyColumn->addWidget(sections_);
    // Takes up the spare height, so a short list stays at the top.
    bodyColumn->addStretch(1);
    // body_ was created without a parent; the scroll area takes ownership here, once the layout is
    // in place.
    scroll_->setWidget(body_);
    column->addWidget(scroll_, 1);

    bottomDivider_ = new QWidget(this);
    bottomDivider_->setFixedHeight(1);
    column->addWidget(bottomDivider_);
    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(16, 10, 16, 12);
    bottom->setSpacing(12);
    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("leftoversSummary"));
    summary_->setWordWrap(true);
    addButton_ = new QPushButton(this);
    addButton_->setObjectName(QStringLiteral("leftoversAddToSpares"));
    addButton_->setMinimumHeight(40);
    connect(addButton_, &QPushButton::clicked, this, [this] { addToSpares(); });
    bottom->addWidget(summary_, 1);
    bottom->addWidget(addButton_);
    column->addLayout(bottom);
}

void ProjectLeftoversPage::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    if (isThemeChange(event))
        restyle();
    QWidget::changeEvent(event);
}

// Ends with showEntries because the intro and the summary mix translated text with current values
// and are set there.
void ProjectLeftoversPage::retranslate()
{
    const ProjectsTexts &l10n = ProjectsTexts::of(this);
    close_->setToolTip(l10n.close());
    close_->setAccessibleName(l10n.close());
    title_->setTitle(l10n.addLeftovers());
    setAllLabel_->setText(l10n.setEveryColorTo());
    // The amount alone would tell a screen reader nothing about what the chip does, so the row's
    // label goes before it.
    for (LeftoversAmountChip *chip : std::as_const(setAllChips_))
        chip->setAccessibleName(l10n.setEveryColorTo() + QLatin1Char(' ') + chip->text());
    addButton_->setText(l10n.addToSpares());
    showEntries();
}

void ProjectLeftoversPage::restyle()
{
    const ThemeData &theme = AppTheme::of(this).rolesFor(this);
    const ProjectColorsPalette &palette = ProjectColorsPalette::of(this);
    const QString muted = QStringLiteral("color: %1;").arg(cssColor(palette.mutedText));
    // The colour is fixed when the icon is made, so a theme change needs a new icon.
    close_->setIcon(Icon::icon(Icons::close, palette.text, 24));
    intro_->setStyleSheet(muted);
    summary_->setStyleSheet(muted);
    setAllLabel_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(palette.text)));
    const QString divider = QStringLiteral("background: %1;").arg(cssColor(palette.divider));
    topDivider_->setStyleSheet(divider);
    bottomDivider_->setStyleSheet(divider);
    // The id selector keeps the rule on body_ itself; a bare declaration would also apply to its
    // child widgets.
    body_->setStyleSheet(QStringLiteral("#leftoversBody { background: transparent; }"));
    scroll_->viewport()->setAutoFillBackground(false);
    const QFont chipFont = theme.text.labelLarge.font();
    for (LeftoversAmountChip *chip : std::as_const(setAllChips_))
        chip->setFont(chipFont);
    // The 20px radius is half the button's minimum height of 40, which gives it fully rounded
    // ends.
    addButton_->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border-radius: 20px;"
                       " padding: 0 20px; font-weight: 600; }"
                       "QPushButton:disabled { background: %3; color: %4; }")
            .arg(cssColor(theme.scheme.primary),
                cssColor(theme.scheme.onPrimary),
                cssColor(withOpacity(theme.scheme.onSurface, 0.12)),
                cssColor(withOpacity(theme.scheme.onSurface, 0.38))));
}

// Compares the catalogues and colour ids, in order, with those last shown. A colour added, removed
// or moved rebuilds the headers and rows; a change within a colour only updates its row, which
// keeps keyboard focus and the widgets intact.
void ProjectLeftoversPage::showState()
{
    const ProjectColorsState &state = controller_.state();
    title_->setProject(state.project);
    QList<QPair<QString, QStringList>> layout;
    for (const ProjectColorsSection &section : state.allSections) {
        QStringList ids;
        for (const ProjectColor &color : section.colors)
            ids << color.item.colorId;
        layout.append({ section.catalogue, ids });
    }
    // Headers need no update in the other branch: their name and count derive from the compared
    // layout.
    if (layout != shownSections_) {
        for (QWidget *view : std::as_const(headers_))
            delete view;
        for (QWidget *view : std::as_const(rows_))
            delete view;
        // The lists still hold pointers to the deleted widgets, so they are emptied before new
        // ones are added.
        headers_.clear();
        rows_.clear();
        for (const ProjectColorsSection &section : state.allSections) {
            auto *header = new ProjectColorsSectionHeader(
                section.catalogue + QStringLiteral(" · ") + QString::number(section.colors.size()),
                std::nullopt,
                std::nullopt,
                sections_);
            sectionsLayout_->addWidget(header);
            headers_.append(header);
            for (const ProjectColor &color : section.colors) {
                auto *row = new LeftoversColorRow(color, sections_);
                // Copied for the lambdas below, because color belongs to a state that a later
                // change may replace.
                const QString id = color.item.colorId;
                connect(row, &LeftoversColorRow::picked, this, [this, id](double amount) {
                    pick(id, amount);
                });
                connect(row, &LeftoversColorRow::otherTapped, this, [this, id] { typeAmount(id); });
                connect(row, &LeftoversColorRow::typed, this, [this, id](const QString &text) {
                    typed(id, text);
                });
                sectionsLayout_->addWidget(row);
                rows_.append(row);
            }
        }
        shownSections_ = layout;
    } else {
        // Equal layouts mean one row per colour in the same order, so a running index pairs them
        // and stays in range. Sections of 2 and 3 colours use rows 0 to 4.
        qsizetype index = 0;
        for (const ProjectColorsSection &section : state.allSections)
            for (const ProjectColor &color : section.colors)
                rows_.at(index++)->setColor(color);
    }
    // Needed after either branch: new rows take their entries from the maps, which a rebuild
    // leaves untouched, so picks survive it.
    showEntries();
}

void ProjectLeftoversPage::showEntries()
{
    // Without the summary label the layout is not built yet, and there is nothing to fill.
    if (!summary_)
        return;
    const ProjectsTexts &l10n = ProjectsTexts::of(this);
    const ProjectColorsState &state = controller_.state();
    const bool hasColors = !state.allSections.isEmpty();
    const QString drillType = FilterLocalizations::drillTypeTitle(l10n, state.project->drillType);
    intro_->setText(hasColors ? l10n.leftoversIntro(drillType) : l10n.noColorsYet());
    setAllRow_->setVisible(hasColors);
    for (LeftoversColorRow *row : std::as_const(rows_)) {
        const QString &id = row->colorId();
        // The second argument separates two cases: no value means that the colour has no typed
        // entry, while an empty string means that it has one with nothing in it yet.
        row->setEntry(
            amountOf(id), typed_.contains(id) ? std::optional(typed_.value(id)) : std::nullopt);
    }
    // With amounts 0.5, 1 and 0 the summary reports 2 colours and 1.5 bags.
    const double total = pickedTotal();
    summary_->setText(total > 0 ? l10n.leftoversSummary(pickedCount(), bagsAmountLabel(l10n, total))
                                : l10n.nothingToAddYet());
    // While a write is running the button stays disabled, even though the picks are still there.
    addButton_->setEnabled(total > 0 && !adding_);
}

// Dropping the typed text lets the picked amount replace it; otherwise the row would still be
// given the old text.
void ProjectLeftoversPage::pick(const QString &colorId, double value)
{
    typed_.remove(colorId);
    amounts_.insert(colorId, value);
    showEntries();
}

void ProjectLeftoversPage::typeAmount(const QString &colorId)
{
    // Tapping again must not overwrite text already being typed.
    if (typed_.contains(colorId))
        return;
    const double amount = amountOf(colorId);
    // Typing starts from the present amount, so 0.5 is offered for editing, whereas 0 starts
    // empty. The amount itself does not change until text arrives.
    typed_.insert(colorId, amount > 0 ? formattedDouble(amount).value_or(QString()) : QString());
    showEntries();
}

// Keeps the text exactly as typed beside its parsed amount, so unfinished input is not rewritten.
// Text that gives no number counts as 0.
void ProjectLeftoversPage::typed(const QString &colorId, const QString &text)
{
    typed_.insert(colorId, text);
    amounts_.insert(colorId, parseTypedBags(text).value_or(0.0));
    showEntries();
}

// Replaces both maps together, so no typed text is left beside an amount it does not belong to.
void ProjectLeftoversPage::show(const Picks &picks)
{
    amounts_ = picks.amounts;
    typed_ = picks.typed;
    showEntries();
}

// Starts from empty picks, which also discards typed texts. With four colours, 0.5 gives a total
// of 2; 0 leaves nothing to add and disables the button.
void ProjectLeftoversPage::setAll(double value)
{
    Picks picks;
    for (const ProjectColor &color : controller_.state().colors())
        picks.amounts.insert(color.item.colorId, value);
    show(picks);
}

void ProjectLeftoversPage::addToSpares()
{
    // Repeats the button's own condition, so a call arriving by another way cannot start a second
    // write or an empty one.
    if (adding_ || pickedTotal() <= 0)
        return;
    addPicksToSpares(this);
}

QCoro::Task<> ProjectLeftoversPage::addPicksToSpares(QPointer<ProjectLeftoversPage> page)
{
    // A copy, because the page's picks can change during the wait and the undo has to restore the
    // ones that were written.
    const Picks snapshot = page->picks();
    // The messenger of the place the page is shown in, taken before the wait.
    QPointer<SnackBarHost> host = SnackBarHost::of(page);
    // Read before the wait, so the message names the drill type in effect when the write began.
    const DrillType drillType = page->controller_.project()->drillType;
    // Set before the coroutine suspends, so that a second click finds the write already under way.
    page->adding_ = true;
    page->showEntries();
    std::optional<LeftoversAdded> added;
    // The await sits inside the try as well, so a failure during the wait is caught like one in
    // the call itself. Either leaves added empty, which marks the failure below.
    try {
        auto adding
            = page->controller_.addLeftovers(snapshot.amounts, leftoversEntryName(page->entry_));
        added = co_await std::move(adding);
    } catch (const std::exception &error) {
        logger().e(
            QStringLiteral("Adding the leftovers failed: ") + QString::fromUtf8(error.what()));
    }
    // The page may have been closed during the wait; the QPointer is then null and no member may
    // be touched.
    if (!page)
        co_return;
    // The page takes picks again however the write ended.
    page->adding_ = false;
    if (!added) {
        // The picks stay, so that the person can try again.
        page->showEntries();
        // The host is checked on its own, since its lifetime is separate from the page's.
        if (host) {
            SnackBarMessage message;
            message.text = ProjectsTexts::of(page).leftoversAddFailed();
            host->hideMessage();
            host->showMessage(std::move(message));
        }
        co_return;
    }
    // Takes the keyboard away from a field before the picks behind it are cleared.
    if (QWidget *focused = page->focusWidget())
        focused->clearFocus();
    // With the picks gone the total is 0, so the button stays disabled until something new is
    // entered.
    page->show(Picks {});
    if (!host)
        co_return;
    const ProjectsTexts &l10n = ProjectsTexts::of(page);
    SnackBarMessage message;
    message.text = l10n.leftoversAddedMessage(added->colours,
        bagsAmountLabel(l10n, added->bags),
        FilterLocalizations::drillTypeTitle(l10n, drillType));
    message.duration = kLeftoversUndoDuration;
    // The action holds its own copies of the snapshot and the undo function, so it still works
    // after this coroutine has ended or the page has closed.
    message.action = undoAction(
        l10n, [page, snapshot, undo = added->undo] { undoAndRestore(page, snapshot, undo); });
    host->hideMessage();
    host->showMessage(std::move(message));
}

// The parameters are taken by value so that they live in the coroutine's frame: the message's
// action, which supplied them, may be gone before the undo finishes.
QCoro::Task<> ProjectLeftoversPage::undoAndRestore(
    QPointer<ProjectLeftoversPage> page, Picks snapshot, std::function<QCoro::Task<>()> undo)
{
    auto undoing = undo();
    // The picks come back only once the undo has succeeded; an exception leaves here and skips the
    // restore.
    co_await std::move(undoing);
    // A closed page does not stop the undo, only the restoring of picks, which replaces whatever
    // was entered since.
    if (page)
        page->show(snapshot);
}

// Takes over the page: without a context or navigator it is deleted and the task ends at once,
// otherwise it goes to the pushed route. Callers should not use the pointer afterwards.
QCoro::Task<> showProjectLeftoversPage(QWidget *context, ProjectLeftoversPage *page)
{
    Navigator *navigator = context ? Navigator::of(context) : nullptr;
    if (!navigator) {
        delete page;
        co_return;
    }
    // A plain child widget does not paint its own background, so the screen below would show
    // through.
    page->setAutoFillBackground(true);
    auto showing = navigator->push(RouteHandle<>(new FullWindowRoute(page, kLeftoversRouteName)));
    // The task ends when the pushed route's does, so a caller can wait for the page to close.
    co_await std::move(showing);
}

} // namespace mosalo
