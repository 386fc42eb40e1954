/*
 * Asks whether spares held under another drill type should be moved to the kit's type, colour by
 * colour. Rows start ticked and report clicks to toggle(), which updates the set of ticked ids;
 * render() then derives the button's total, the enabled states and the ticks from that set.
 * change() hands the ticked ids to the controller and closes the route with the result, while
 * keep() and dismiss() leave without one. While a move runs, changing_ blocks toggling, keeping,
 * closing and a second move.
 */
#include "pages/projects/project_colors/project_spares_review_page.h"

#include "l10n/colour_labels.h"
#include "l10n/texts/projects_texts.h"
#include "pages/projects/project_colors/project_colors_notices.h"
#include "pages/projects/project_colors/project_colors_text.h"
#include "pages/projects/project_colors_controller.h"
#include "styles/app_theme.h"
#include "styles/icon_codes.h"
#include "styles/roles_of.h"
#include "utils/crash_reporter.h"
#include "utils/logger.h"
#include "utils/number_format.h"
#include "utils/rounding.h"
#include "widgets/icon.h"
#include "widgets/localized_texts.h"
#include "widgets/project_color_swatch.h"
#include "widgets/project_colors_palette.h"
#include "widgets/route.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace mosalo {

namespace {

constexpr int kReviewSwatchSize = 36;
constexpr int kReviewBarIconSize = 24;
constexpr int kRowIconSize = 22;
// The part of the page's width that the types and arrow of a row may take; the rest is left to
// tick, swatch and names.
constexpr double kTradeShare = 0.45;
constexpr int kArrowSize = 16;
constexpr int kTradeSpacing = 4;
// Also gives the rows their first width share, before any resize event has arrived.
constexpr QSize kPageSize { 480, 680 };
constexpr int kCodeMinWidth = 56;

// A one-pixel line in the palette's divider colour.
class DividerLine final : public QWidget {
public:
    DividerLine()
    {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The palette is read at each paint, so no colour is stored that a theme change could
        // leave stale.
        QPainter(this).fillRect(rect(), ProjectColorsPalette::of(this).divider);
    }
};

} // namespace

// One colour of the review: its tick, swatch, code and name, and "Square 2 → Round". A click
// anywhere on it, Space or Return toggles the tick.
class ProjectSparesReviewPage::Row final : public QWidget {
public:
    Row(const ProjectColor &color, double bags, QWidget *parent = nullptr)
        : QWidget(parent)
        , colorId_(color.item.colorId)
        , bags_(bags)
    {
        setObjectName(QStringLiteral("sparesReviewRow"));
        setProperty("colorId", colorId_);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        // Created without a colour, like the arrow below; restyle() at the end of the constructor
        // supplies both.
        tick_ = new Icon(Icons::checkBox, QColor(), kRowIconSize);
        // The row tells its state; the box itself is only a picture of it.
        tick_->setAttribute(Qt::WA_TransparentForMouseEvents);
        tick_->setAccessibleName(QString());
        auto *swatch = new ProjectColorSwatch(color.item, kReviewSwatchSize);
        code_ = new ProjectColorsText(ProjectColorsText::role(&ProjectColorsPalette::text),
            ProjectColorsText::fontOf(15, QFont::DemiBold),
            false);
        code_->setObjectName(QStringLiteral("sparesReviewRowCode"));
        code_->setMinimumWidth(kCodeMinWidth);
        const QString code = color.item.colorCode.value_or(QString());
        // A missing code and an empty one are treated alike: the id stands in, so the row and its
        // spoken name have something to identify the colour by.
        code_->setText(code.isEmpty() ? color.item.colorId : code);
        auto *names = new QVBoxLayout;
        names->setSpacing(2);
        names->addWidget(code_);
        const QString name = color.item.colorName.value_or(QString());
        // Without a name no second line is created, so the code stands alone, centred beside the
        // swatch.
        if (!name.isEmpty()) {
            auto *nameLine
                = new ProjectColorsText(ProjectColorsText::role(&ProjectColorsPalette::mutedText),
                    ProjectColorsText::fontOf(13, QFont::Normal),
                    false);
            nameLine->setText(name);
            names->addWidget(nameLine);
        }
        // As wide as its text, cut with an ellipsis when the part would pass its share.
        from_ = new ProjectColorsText(ProjectColorsText::role(&ProjectColorsPalette::mutedText),
            ProjectColorsText::fontOf(13, QFont::Normal),
            false);
        from_->setObjectName(QStringLiteral("sparesReviewRowFrom"));
        from_->setAlignment(Qt::AlignRight);
        arrow_ = new Icon(Icons::arrowForward, QColor(), kArrowSize);
        to_ = new ProjectColorsText(ProjectColorsText::role(&ProjectColorsPalette::accent),
            ProjectColorsText::fontOf(13, QFont::Bold),
            false);
        to_->setObjectName(QStringLiteral("sparesReviewRowTo"));
        auto *row = new QHBoxLayout(this);
        // The bottom margin is one pixel larger than the top one, to make room for the divider
        // that paintEvent() draws on the last pixel line.
        row->setContentsMargins(12, 10, 16, 11);
        row->setSpacing(12);
        row->addWidget(tick_, 0, Qt::AlignVCenter);
        row->addWidget(swatch, 0, Qt::AlignVCenter);
        row->addLayout(names, 1);
        auto *trade = new QHBoxLayout;
        trade->setSpacing(kTradeSpacing);
        trade->addWidget(from_, 0, Qt::AlignVCenter);
        trade->addWidget(arrow_, 0, Qt::AlignVCenter);
        trade->addWidget(to_, 0, Qt::AlignVCenter);
        row->addLayout(trade);
        restyle();
    }

    [[nodiscard]] const QString &colorId() const { return colorId_; }

    // Takes the type the spares lie under now first and the kit's type second. The bag count goes
    // with the first, as in "Square 2".
    void setTexts(const QString &fromType, const QString &toType)
    {
        from_->setText(fromType + QLatin1Char(' ') + formattedBags(bags_));
        to_->setText(toType);
        // Must come before fitFrom(), which subtracts the current width of to_. The kit's type is
        // therefore shown in full and only the first text is shortened.
        to_->setFixedWidth(to_->sizeHint().width());
        fitFrom();
        // Gives the row one spoken name for all its parts, such as "310, Square 2 → Round".
        setAccessibleName(
            code_->text() + QStringLiteral(", ") + from_->text() + QStringLiteral(" → ") + toType);
    }

    void setTicked(bool ticked)
    {
        ticked_ = ticked;
        // The tick is only drawn, so its state has to be put into words for assistive technology.
        setAccessibleDescription(ticked ? QStringLiteral("checked") : QStringLiteral("unchecked"));
        restyle();
    }

    // The width the "Square 2 → Round" part may take; the first text gives way.
    void setTradeWidth(int width)
    {
        tradeWidth_ = width;
        fitFrom();
    }

    std::function<void()> onToggle;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(
            QRect(0, height() - 1, width(), 1), ProjectColorsPalette::of(this).divider);
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // A release outside the row does nothing, so a press can be called off by dragging away
        // before letting go.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())
            && onToggle)
            onToggle();
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Return) && onToggle)
            onToggle();
        else
            QWidget::keyPressEvent(event);
    }

    void changeEvent(QEvent *event) override
    {
        QWidget::changeEvent(event);
        // restyle() uses tick_, so a change event that comes before the icon exists must not get
        // there.
        if (isThemeChange(event) && tick_)
            restyle();
    }

private:
    void fitFrom()
    {
        // With a share of 216 and a to_ 50 wide, 216 - 16 - 2 * 4 - 50 leaves 142. A first text
        // that wants 60 gets 60, one that wants 200 gets 142.
        const int room = tradeWidth_ - kArrowSize - 2 * kTradeSpacing - to_->width();
        // The inner qMax keeps the upper bound from falling below the lower one, which qBound does
        // not allow, when the kit's type alone fills the share.
        from_->setFixedWidth(qBound(0, from_->sizeHint().width(), qMax(0, room)));
    }

    void restyle()
    {
        const ProjectColorsPalette &palette = ProjectColorsPalette::of(this);
        tick_->setCodePoint(ticked_ ? Icons::checkBox : Icons::checkBoxBlank);
        tick_->setColor(ticked_ ? palette.accent : palette.mutedText);
        arrow_->setColor(palette.accent);
    }

    QString colorId_;
    double bags_ = 0;
    bool ticked_ = true;
    Icon *tick_ = nullptr;
    ProjectColorsText *code_ = nullptr;
    ProjectColorsText *from_ = nullptr;
    Icon *arrow_ = nullptr;
    ProjectColorsText *to_ = nullptr;
    int tradeWidth_ = 0;
};

ProjectSparesReviewPage::ProjectSparesReviewPage(
    ProjectColorsController &controller, SparesReview review, QWidget *parent)
    : QWidget(parent)
    , controller_(controller)
    , review_(std::move(review))
{
    setObjectName(QStringLiteral("projectSparesReviewPage"));
    // Everything starts ticked, so pressing the change button straight away moves the whole
    // review.
    for (const ProjectColor &color : std::as_const(review_.colors))
        ticked_.insert(color.item.colorId);

    close_ = new QToolButton;
    close_->setObjectName(QStringLiteral("sparesReviewClose"));
    close_->setAutoRaise(true);
    close_->setIconSize(QSize(kReviewBarIconSize, kReviewBarIconSize));
    title_ = new ProjectColorsAppBarTitle(QString(), controller_.state().project);
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(4, 4, 16, 4);
    bar->setSpacing(8);
    bar->addWidget(close_, 0, Qt::AlignVCenter);
    bar->addWidget(title_, 1);

    question_ = new ProjectColorsText(ProjectColorsText::role(&ProjectColorsPalette::text),
        ProjectColorsText::fontOf(18, QFont::Bold),
        true);
    question_->setObjectName(QStringLiteral("sparesReviewQuestion"));
    intro_ = new ProjectColorsText(ProjectColorsText::role(&ProjectColorsPalette::mutedText),
        ProjectColorsText::fontOf(14, QFont::Normal),
        true);
    intro_->setObjectName(QStringLiteral("sparesReviewIntro"));
    note_ = new ProjectColorsText(ProjectColorsText::role(&ProjectColorsPalette::mutedText),
        ProjectColorsText::fontOf(13, QFont::Normal),
        true);
    note_->setObjectName(QStringLiteral("sparesReviewNote"));

    auto *content = new QWidget;
    auto *list = new QVBoxLayout(content);
    list->setContentsMargins(0, 8, 0, 16);
    list->setSpacing(0);
    auto *heading = new QVBoxLayout;
    heading->setContentsMargins(16, 8, 16, 12);
    heading->setSpacing(6);
    heading->addWidget(question_);
    heading->addWidget(intro_);
    list->addLayout(heading);
    for (const ProjectColor &color : std::as_const(review_.colors)) {
        auto *row = new Row(color, review_.bagsOf(color));
        const QString id = color.item.colorId;
        // The id is captured by value because the lambda outlives the loop's variables.
        row->onToggle = [this, id] { toggle(id); };
        // A first estimate, 480 * 0.45 = 216, made while the row's texts are still empty.
        // retranslate() fits the row again once they are set, and resizeEvent() replaces the share
        // with one of the real width.
        row->setTradeWidth(static_cast<int>(kPageSize.width() * kTradeShare));
        rows_.append(row);
        list->addWidget(row);
    }
    auto *noteBox = new QVBoxLayout;
    noteBox->setContentsMargins(16, 12, 16, 0);
    noteBox->addWidget(note_);
    list->addLayout(noteBox);
    list->addStretch(1);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("sparesReviewScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // With no sideways scrolling a row has to fit the page's width, which is why its first text
    // gives way.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);

    change_ = new QPushButton;
    change_->setObjectName(QStringLiteral("sparesReviewChange"));
    change_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    keep_ = new QPushButton;
    keep_->setObjectName(QStringLiteral("sparesReviewKeep"));
    keep_->setFlat(true);
    auto *bottom = new QVBoxLayout;
    bottom->setContentsMargins(16, 12, 16, 12);
    bottom->setSpacing(6);
    bottom->addWidget(change_);
    bottom->addWidget(keep_, 0, Qt::AlignHCenter);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(bar);
    column->addWidget(scroll, 1);
    column->addWidget(new DividerLine);
    column->addLayout(bottom);

    connect(close_, &QToolButton::clicked, this, &ProjectSparesReviewPage::dismiss);
    connect(keep_, &QPushButton::clicked, this, &ProjectSparesReviewPage::keep);
    connect(change_, &QPushButton::clicked, this, [this] {
        // The task is dropped on purpose: a QCoro coroutine runs on without its Task object.
        // Nobody awaits it, so change() has to deal with failures itself.
        [[maybe_unused]] auto changing = change();
    });
    restyle();
    // Sets the texts of title, buttons and rows, which were created empty, and ends in render(),
    // which brings the rows' ticks in line with ticked_.
    retranslate();
}

ProjectSparesReviewPage::~ProjectSparesReviewPage() = default;

QStringList ProjectSparesReviewPage::tickedIds() const
{
    QStringList ids;
    // Walks the review instead of the set, so the ids come out in the order of the rows.
    for (const ProjectColor &color : review_.colors) {
        if (ticked_.contains(color.item.colorId))
            ids << color.item.colorId;
    }
    return ids;
}

double ProjectSparesReviewPage::tickedTotal() const
{
    double total = 0;
    for (const ProjectColor &color : review_.colors) {
        if (ticked_.contains(color.item.colorId))
            total += review_.bagsOf(color);
    }
    // Applied once to the finished sum, not to each colour. The same value feeds the button's
    // label and the test for zero.
    return truncatedDouble(total);
}

QWidget *ProjectSparesReviewPage::rowOf(const QString &colorId) const
{
    // A linear search through the rows; an id that is not part of the review gives null.
    for (Row *row : rows_) {
        if (row->colorId() == colorId)
            return row;
    }
    return nullptr;
}

void ProjectSparesReviewPage::toggle(const QString &colorId)
{
    // The ids were already handed over when the move began, so a tick changed now would no longer
    // match what is being moved.
    if (changing_)
        return;
    // remove() tells whether the id was in the set, so a ticked colour is unticked in one step and
    // any other is added.
    if (!ticked_.remove(colorId))
        ticked_.insert(colorId);
    render();
}

QSize ProjectSparesReviewPage::sizeHint() const
{
    return kPageSize;
}

void ProjectSparesReviewPage::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), rolesOf(this).scheme.surface);
}

void ProjectSparesReviewPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    for (Row *row : std::as_const(rows_))
        row->setTradeWidth(static_cast<int>(width() * kTradeShare));
}

void ProjectSparesReviewPage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    else if (isThemeChange(event))
        restyle();
}

void ProjectSparesReviewPage::retranslate()
{
    const ProjectsTexts &l10n = ProjectsTexts::of(this);
    // Both types are named on this page: this one is where the spares would go, otherType is where
    // they are now. The controller's state must hold a project, since it is dereferenced here.
    const QString kitType
        = FilterLocalizations::drillTypeTitle(l10n, controller_.state().project->drillType);
    const QString otherType = FilterLocalizations::drillTypeTitle(l10n, review_.drillType);
    title_->setTitle(l10n.sparesUnderTypeTitle(otherType));
    close_->setToolTip(l10n.close());
    close_->setAccessibleName(l10n.close());
    question_->setText(l10n.sparesReviewQuestion(kitType));
    intro_->setText(l10n.sparesOnlyUnderType(review_.colors.size(), otherType) + QLatin1Char(' ')
        + l10n.sparesReviewAdvice(kitType));
    note_->setText(l10n.sparesReviewNote(otherType));
    keep_->setText(l10n.keepUnderType(otherType));
    // otherType is the "from" side and kitType the "to" side; swapping them would make the rows
    // state the opposite move.
    for (Row *row : std::as_const(rows_))
        row->setTexts(otherType, kitType);
    // The change button's label holds both a total and a type name, so it is built in render() and
    // has to be refreshed for a new language too.
    render();
}

void ProjectSparesReviewPage::restyle()
{
    // Guards against a theme change that arrives before the constructor has created the button.
    if (!close_)
        return;
    // The icon is made with a fixed colour, so it must be made anew for each theme. The background
    // is read while painting and needs only the update() below.
    close_->setIcon(
        Icon::icon(Icons::close, ProjectColorsPalette::of(this).text, kReviewBarIconSize));
    update();
}

void ProjectSparesReviewPage::render()
{
    const ProjectsTexts &l10n = ProjectsTexts::of(this);
    const double total = tickedTotal();
    title_->setProject(controller_.state().project);
    change_->setText(l10n.changeBagsToType(bagsAmountLabel(l10n, total),
        FilterLocalizations::drillTypeTitle(l10n, controller_.state().project->drillType)));
    // With 2 and 0.5 bags ticked the total is 2.5 and the button is active; once both are unticked
    // it is 0 and the button is disabled.
    change_->setEnabled(total > 0 && !changing_);
    // The close button is not disabled along with this one; dismiss() ignores its clicks while a
    // move runs.
    keep_->setEnabled(!changing_);
    for (Row *row : std::as_const(rows_))
        row->setTicked(ticked_.contains(row->colorId()));
}

QCoro::Task<> ProjectSparesReviewPage::change()
{
    // Checked here as well as through the disabled button, so that a direct call cannot start a
    // second move or an empty one.
    if (changing_ || tickedTotal() <= 0)
        co_return;
    // Set before the first suspension, so no click handled during the wait can get past the
    // guards.
    changing_ = true;
    render();
    // The page can be destroyed while the move is awaited. After the co_await no member may be
    // touched until self has been checked.
    QPointer<ProjectSparesReviewPage> self(this);
    auto moving = controller_.moveSparesOfColors(tickedIds(), review_.drillType);
    std::optional<SparesMoved> moved;
    try {
        moved = co_await std::move(moving);
    } catch (const std::exception &error) {
        // The page stays open with the ticks as they were; the failure goes to the reports.
        const QString text = QString::fromUtf8(error.what());
        logger().e(QStringLiteral("The reviewed spares were not moved: ") + text);
        CrashReporter::instance().recordError(text, QString(), QStringLiteral("spares review"));
        // The report above is made even when the page is gone; only the reset needs it. Clearing
        // changing_ and rendering makes the buttons usable again for another try.
        if (self) {
            changing_ = false;
            render();
        }
        co_return;
    }
    if (!self)
        co_return;
    // changing_ is still true here, so the page's own dismiss() would return without doing
    // anything. The route is ended directly instead.
    const RouteHandle<SparesMoved> route = RouteHandle<SparesMoved>::of(this);
    // An empty result means there is no SparesMoved to pass on, and the route then ends as if the
    // page had been dismissed.
    if (moved)
        route.close(*moved);
    else
        route.dismiss();
}

void ProjectSparesReviewPage::keep()
{
    if (changing_)
        return;
    // This call is all that separates keeping from closing: the route ends without a result both
    // ways, but only here does the controller learn of the decision.
    controller_.keepReviewedSpares();
    dismiss();
}

void ProjectSparesReviewPage::dismiss()
{
    // Leaving during a move would end the route before change() could pass its result through it.
    if (changing_)
        return;
    RouteHandle<SparesMoved>::of(this).dismiss();
}

} // namespace mosalo
