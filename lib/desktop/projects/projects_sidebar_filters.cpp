/*
 * Builds the library sidebar's filter panel and keeps its status rows, tag rows and drill chips in
 * step with the kits and the applied filter. A click changes no widget directly: its action works
 * out the new selection and hands it to the projects bloc through changeFilters. When the bloc,
 * repository, tags or feature flags signal a change, render reads the kits and the applied filter
 * afresh and updates counts, visibility and selection from them. The filter therefore lives in the
 * bloc alone, and the widgets merely mirror it. The rows and chips must be built before the first
 * render, which uses them without checking that they exist.
 */
#include "desktop/projects/projects_sidebar_filters.h"

#include "account/account_scope.h"
#include "desktop/library/library_api.h"
#include "desktop/widgets/desktop_filter_row.h"
#include "desktop/widgets/desktop_toolbar.h"
#include "desktop/widgets/desktop_wrap_layout.h"
#include "l10n/texts/desktop_projects_texts.h"
#include "pages/projects/projects_bloc.h"
#include "pages/projects/projects_filter_selections.h"
#include "pages/tags/tags_api.h"
#include "repos/projects_repository.h"
#include "services/feature_flags.h"
#include "services/status_options.h"
#include "styles/app_theme.h"
#include "styles/theme_style_sheet.h"
#include "widgets/localized_texts.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QSet>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace mosalo {

namespace {
// Headings line up with the rows' labels: the rows' outer and inner margins are 10 each.
constexpr QMargins kSidebarHeadingInsets { 20, 18, 20, 6 };
// The left and right 20 match the heading insets, so the first chip of a line starts under the
// heading's text.
constexpr QMargins kChipsInsets { 20, 2, 20, 8 };
constexpr int kSidebarChipSpacing = 6;
// Shared by the "No tags" square and the tags' colour marks, so the labels after them line up.
constexpr int kTagMarkSide = 8;
constexpr int kFadeMs = 200;

// The order here must be that of the enum values, from 0 to 5. renderDrillChips uses a type's
// value as an index into arrays and counts the chips at lower indices to place a new one. The size
// of this array also sizes its table of present types, where at() throws for a larger value.
constexpr std::array kSidebarDrillTypes { DrillType::Round,
    DrillType::Square,
    DrillType::Special,
    DrillType::CrystalRound,
    DrillType::CrystalSquare,
    DrillType::CrystalSpecial };
constexpr std::array kCoverages { FullOrPartialDrillType::Full, FullOrPartialDrillType::Partial };

// The row label of each status entry, by entry key.
QString statusEntryLabel(const QString &key, const DesktopProjectsTexts &l10n)
{
    if (key == QLatin1String("notReceived"))
        return l10n.statusNotReceived();
    if (key == QLatin1String("receivedNotStarted"))
        return l10n.statusReceivedNotStarted();
    if (key == QLatin1String("started"))
        return l10n.statusStarted();
    if (key == QLatin1String("onHold"))
        return l10n.statusOnHold();
    if (key == QLatin1String("finished"))
        return l10n.finished();
    // Any key not matched above ends up here, so a new entry in statusEntries needs its own test
    // before this line or it is labelled as abandoned.
    return l10n.statusAbandoned();
}

// A null filter means that nothing is applied and gives an empty set. Being a set, the result
// ignores order and repeats, which lets renderStatuses compare it with a row's statuses by plain
// equality.
QSet<ProjectStatusTypes> selectedStatuses(const ProjectsFilterSelections *applied)
{
    QSet<ProjectStatusTypes> statuses;
    if (!applied)
        return statuses;
    for (const FilterOption &option : applied->projectStatusTypes) {
        // The options are held by their base type, so the kind has to be tested before the
        // static_cast; options of another kind are passed over.
        if (option->kind() == BaseFilterOption::Kind::projectStatus)
            statuses.insert(static_cast<const ProjectStatusFilterOption &>(*option).status);
    }
    return statuses;
}

// The drill types of the applied drill type group, once each, in group order.
QList<DrillType> selectedDrillTypes(const ProjectsFilterSelections *applied)
{
    QList<DrillType> types;
    if (!applied)
        return types;
    for (const FilterOption &option : applied->drillTypeOptions) {
        if (option->kind() != BaseFilterOption::Kind::drillType)
            continue;
        const DrillType type = static_cast<const DrillTypeFilterOption &>(*option).drillType;
        if (!types.contains(type))
            types.append(type);
    }
    return types;
}

QSet<FullOrPartialDrillType> selectedCoverages(const ProjectsFilterSelections *applied)
{
    QSet<FullOrPartialDrillType> coverages;
    if (!applied)
        return coverages;
    for (const FilterOption &option : applied->fullPartialOptions) {
        if (option->kind() == BaseFilterOption::Kind::fullPartial)
            coverages.insert(static_cast<const FullPartialFilterOption &>(*option).fullOrPartial);
    }
    return coverages;
}

// Blends each channel in a straight line, alpha included: amount 0 gives the first colour and 1
// the second. Going from opacity 0 to 0.14, an amount of 0.5 gives 0.07. The amount must stay
// within 0 to 1, as the fade's does, to keep the channels in the range QColor accepts.
QColor mix(const QColor &from, const QColor &to, double amount)
{
    const auto blend
        = [amount](float a, float b) { return a + (b - a) * static_cast<float>(amount); };
    return QColor::fromRgbF(blend(from.redF(), to.redF()),
        blend(from.greenF(), to.greenF()),
        blend(from.blueF(), to.blueF()),
        blend(from.alphaF(), to.alphaF()));
}

// Without flags the check comes back empty instead of answering false, so whoever receives it has
// to allow for an empty check. The returned function holds the bare pointer and must not outlive
// the flags; renderStatuses uses it at once.
FeatureFlagCheck flagCheckOf(const FeatureFlags *flags)
{
    if (!flags)
        return {};
    return [flags](const QString &flag) { return flags->isOn(flag); };
}
} // namespace

// A small pill that toggles one drill type or coverage: in the primary colour on a faint
// primary fill while selected, else in the on-surface-variant colour with an outline-variant
// border; the change fades over 200 ms. It is a checkable button for the keyboard and assistive
// technology, but its checked state is only what the panel sets: a click runs the action and
// the panel marks the chip when the applied filter comes back.
class ProjectsSidebarFilters::FilterChip final : public QAbstractButton {
public:
    FilterChip(LocalizedText label, std::function<void()> onTap, QWidget *parent)
        : QAbstractButton(parent)
        , label_(std::move(label))
        , onTap_(std::move(onTap))
        , fade_(new QVariantAnimation(this))
    {
        setCheckable(true);
        // A click does not take the focus. paintEvent tints a focused chip, so with click focus
        // the tint would stay after the pointer had left.
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
        // Repaints the chip when the pointer enters or leaves, which the underMouse test in
        // paintEvent depends on.
        setAttribute(Qt::WA_Hover);
        // The chip may shrink below its size hint, down to minimumSizeHint with its label elided,
        // but does not grow to fill a line.
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        fade_->setDuration(kFadeMs);
        connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            selectedness_ = value.toReal();
            update();
        });
        connect(this, &QAbstractButton::clicked, this, [this] {
            // The action may change what the panel shows; it runs from a copy.
            if (const auto onTap = onTap_)
                onTap();
        });
        refreshFont();
        retranslate();
    }

    void setSelected(bool selected)
    {
        // render calls this after every change, mostly with an unchanged value. Returning here
        // keeps a running fade from starting over.
        if (selected == isChecked())
            return;
        setChecked(selected);
        fade_->stop();
        // Starting from the value now on screen avoids a jump when the selection turns back
        // midway: a chip deselected at 0.6 fades from 0.6 to 0, again over the full duration.
        fade_->setStartValue(selectedness_);
        fade_->setEndValue(selected ? 1.0 : 0.0);
        fade_->start();
    }

    [[nodiscard]] QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        // The spare pixel makes the text box one pixel wider than the measured label, so the label
        // is not elided at this size. A label 40 wide gives 61. The height is 26 unless the font
        // needs more: a font 24 high gives 28.
        return { metrics.horizontalAdvance(text()) + 2 * kPadding + 1,
            std::max(kHeight, metrics.height() + 4) };
    }
    [[nodiscard]] QSize minimumSizeHint() const override
    {
        return { 2 * kPadding + 1, sizeHint().height() };
    }

protected:
    // QAbstractButton calls this on a click before it emits clicked, and its own version would
    // flip the checked state. Left empty, it makes setSelected the one place where that state
    // changes.
    void nextCheckState() override { }

    void paintEvent(QPaintEvent *) override
    {
        const ThemeData &t = AppTheme::of(this).rolesFor(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset puts the centre of the 1 wide border on pixel centres, so its
        // straight edges stay sharp and are not clipped. A chip 26 high gets a box of 25 and a
        // radius of 12.5, which makes its ends half circles.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const qreal radius = box.height() / 2.0;
        // The fade begins at the primary colour with no opacity, not at Qt::transparent. That one
        // is transparent black and would darken the colours in between.
        const QColor fill = mix(withOpacity(t.scheme.primary, 0.0),
            withOpacity(t.scheme.primary, kSelectedFill),
            selectedness_);
        const QColor border = mix(
            t.scheme.outlineVariant, withOpacity(t.scheme.primary, kSelectedBorder), selectedness_);
        painter.setPen(QPen(border, 1.0));
        painter.setBrush(fill);
        painter.drawRoundedRect(box, radius, radius);
        // The tint lies over the fill and under the label, so it shows on selected and unselected
        // chips alike. Pressing counts before hover and focus and doubles the strength.
        if (isDown() || underMouse() || hasFocus()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(withOpacity(t.scheme.onSurface, isDown() ? 0.08 : 0.04));
            painter.drawRoundedRect(box, radius, radius);
        }
        painter.setPen(mix(t.scheme.onSurfaceVariant, t.scheme.primary, selectedness_));
        const QRect textBox = rect().adjusted(kPadding, 0, -kPadding, 0);
        painter.drawText(textBox,
            Qt::AlignCenter | Qt::TextSingleLine,
            fontMetrics().elidedText(text(), Qt::ElideRight, textBox.width()));
    }

    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::LanguageChange)
            retranslate();
        else if (isThemeChange(event))
            refreshFont();
        QAbstractButton::changeEvent(event);
    }

private:
    static constexpr int kPadding = 10;
    static constexpr int kHeight = 26;
    static constexpr qreal kSelectedFill = 0.14;
    static constexpr qreal kSelectedBorder = 0.5;

    void retranslate()
    {
        setText(label_.text(this));
        // The new text has another width, so the wrap layout must ask for the size hint again and
        // may break its lines elsewhere.
        updateGeometry();
    }

    void refreshFont()
    {
        setFont(AppTheme::of(this).rolesFor(this).text.labelSmall.withWeight(QFont::Medium).font());
        updateGeometry();
        update();
    }

    LocalizedText label_;
    std::function<void()> onTap_;
    QVariantAnimation *fade_ = nullptr;
    double selectedness_ = 0.0;
};

// The mark of the "No tags" row: an empty 8 by 8 square outlined 1.5 wide in the outline
// colour, its corners rounded by 2.
class ProjectsSidebarFilters::NoTagsMark final : public QWidget {
public:
    explicit NoTagsMark(QWidget *parent = nullptr)
        : QWidget(parent)
    {
        setFixedSize(sizeHint());
    }

    [[nodiscard]] QSize sizeHint() const override { return { kTagMarkSide, kTagMarkSide }; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(AppTheme::of(this).rolesFor(this).scheme.outline, 1.5));
        painter.setBrush(Qt::NoBrush);
        // The inset is half the pen width, so the stroke stays inside the widget: the path runs
        // from 0.75 to 7.25 and the 1.5 wide line covers 0 to 8.
        painter.drawRoundedRect(QRectF(0.75, 0.75, kTagMarkSide - 1.5, kTagMarkSide - 1.5), 2, 2);
    }

    void changeEvent(QEvent *event) override
    {
        if (isThemeChange(event))
            update();
        QWidget::changeEvent(event);
    }
};

// The status rows from top to bottom. buildLayout makes one row for each entry and renderStatuses
// pairs rows and entries by index, so both must walk this list in the same order. An entry may
// stand for several statuses, as "finished" does; its first status gives the row's dot.
const QList<ProjectsSidebarFilters::StatusEntry> &ProjectsSidebarFilters::statusEntries()
{
    static const QList<StatusEntry> entries {
        { { ProjectStatusTypes::notReceived }, QStringLiteral("notReceived") },
        { { ProjectStatusTypes::receivedNotStarted }, QStringLiteral("receivedNotStarted") },
        { { ProjectStatusTypes::started }, QStringLiteral("started") },
        { { ProjectStatusTypes::onHold }, QStringLiteral("onHold") },
        { { ProjectStatusTypes::completedKept,
              ProjectStatusTypes::completedSold,
              ProjectStatusTypes::completedGifted },
            QStringLiteral("finished") },
        { { ProjectStatusTypes::abandoned }, QStringLiteral("abandoned") },
    };
    return entries;
}

ProjectsSidebarFilters::ProjectsSidebarFilters(ProjectsBloc &projects,
    ProjectsRepository &repository,
    PersonTagsScope &tags,
    const FeatureFlags *flags,
    QWidget *parent)
    : QWidget(parent)
    , projects_(projects)
    , repository_(&repository)
    , tags_(&tags)
    , flags_(flags)
{
    setObjectName(QStringLiteral("projectsSidebarFilters"));
    buildLayout();
    connect(&projects, &ProjectsBloc::stateChanged, this, &ProjectsSidebarFilters::render);
    // The counts are of all kits: a change the filtered list does not show still counts.
    connect(
        &repository, &ProjectsRepository::projectsChanged, this, &ProjectsSidebarFilters::render);
    connect(&tags, &PersonTagsScope::tagsChanged, this, &ProjectsSidebarFilters::render);
    if (flags)
        connect(flags, &FeatureFlags::changed, this, &ProjectsSidebarFilters::render);
    // The signals report later changes only, so the present kits and filter have to be drawn once
    // here.
    render();
}

ProjectsSidebarFilters::~ProjectsSidebarFilters() = default;

void ProjectsSidebarFilters::buildLayout()
{
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);

    layout_->addWidget(
        new DesktopSectionHeading(&DesktopProjectsTexts::status, kSidebarHeadingInsets, this));
    allRow_ = new DesktopFilterRow(
        nullptr,
        &DesktopProjectsTexts::allProjects,
        0,
        false,
        [this] { selectAllProjects(); },
        this);
    allRow_->setObjectName(QStringLiteral("allProjectsRow"));
    layout_->addWidget(allRow_);
    for (const StatusEntry &entry : statusEntries()) {
        const QString key = entry.key;
        auto *row = new DesktopFilterRow(
            new ProjectStatusDot(entry.statuses.first()),
            [key](const DesktopProjectsTexts &l10n) { return statusEntryLabel(key, l10n); },
            0,
            false,
            [this, statuses = entry.statuses] { selectStatuses(statuses); },
            this);
        row->setObjectName(QStringLiteral("statusRow_") + key);
        layout_->addWidget(row);
        // Appended in entry order, because renderStatuses finds an entry's row by its index.
        statusRows_.append(row);
    }

    tagsHeading_
        = new DesktopSectionHeading(&DesktopProjectsTexts::tagsTitle, kSidebarHeadingInsets, this);
    tagsHeading_->setObjectName(QStringLiteral("tagsHeading"));
    layout_->addWidget(tagsHeading_);
    tagsBox_ = new QWidget(this);
    tagsBox_->setObjectName(QStringLiteral("tagFilterRows"));
    tagsLayout_ = new QVBoxLayout(tagsBox_);
    tagsLayout_->setContentsMargins(0, 0, 0, 0);
    tagsLayout_->setSpacing(0);
    noTagsRow_ = new DesktopFilterRow(
        new NoTagsMark,
        &DesktopProjectsTexts::tagsFilterNoTags,
        0,
        false,
        [this] { flipUntagged(); },
        tagsBox_);
    noTagsRow_->setObjectName(QStringLiteral("noTagsRow"));
    // This row is added first but ends up last: renderTags inserts the tag rows from index 0 and
    // pushes it down.
    tagsLayout_->addWidget(noTagsRow_);
    layout_->addWidget(tagsBox_);

    layout_->addWidget(
        new DesktopSectionHeading(&DesktopProjectsTexts::drillType, kSidebarHeadingInsets, this));
    chipsBox_ = new QWidget(this);
    chipsBox_->setObjectName(QStringLiteral("drillChips"));
    chipsFlow_ = new DesktopWrapLayout(kSidebarChipSpacing, kSidebarChipSpacing, chipsBox_);
    chipsFlow_->setContentsMargins(kChipsInsets);
    // The coverage chips are made once and stay visible. Drill type chips are made by
    // renderDrillChips when first needed and go in front of these.
    for (const FullOrPartialDrillType coverage : kCoverages) {
        auto *chip = new FilterChip(
            [coverage](const DesktopProjectsTexts &l10n) {
                return FilterLocalizations::coverageTitle(l10n, coverage);
            },
            [this, coverage] { flipCoverage(coverage); },
            chipsBox_);
        chip->setObjectName(QStringLiteral("coverageChip_") + toStoredName(coverage));
        chipsFlow_->addWidget(chip);
        coverageChips_[static_cast<std::size_t>(coverage)] = chip;
    }
    layout_->addWidget(chipsBox_);
    // Takes up the spare height, so the rows keep to the top of a tall sidebar.
    layout_->addStretch(1);
}

void ProjectsSidebarFilters::render()
{
    const QList<Project> kits = repository_ ? repository_->currentProjects() : QList<Project>();
    // Kept in a local so that the bare pointer passed on below stays valid through all three
    // calls, and so that they all draw the same filter.
    const AppliedFilters applied = projects_.filtersApplied();
    renderStatuses(kits, applied.get());
    renderTags(kits, applied.get());
    renderDrillChips(kits, applied.get());
}

void ProjectsSidebarFilters::renderStatuses(
    const QList<Project> &kits, const ProjectsFilterSelections *applied)
{
    // One counter for each status, indexed by its enum value. Values must lie between 0 and 8,
    // since at() throws beyond that; more statuses need a larger array.
    std::array<int, 9> perStatus {};
    for (const Project &kit : kits)
        ++perStatus.at(static_cast<std::size_t>(kit->status));

    const QSet<ProjectStatusTypes> selected = selectedStatuses(applied);
    allRow_->setCount(static_cast<int>(kits.size()));
    // Drill types and coverage are left out on purpose of what "all" means here: selectAllProjects
    // does not clear them either, so this row can be selected while chips are.
    allRow_->setSelected(selected.isEmpty() && (!applied || applied->tagOptions.isEmpty()));

    const QList<StatusEntry> &entries = statusEntries();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const StatusEntry &entry = entries[i];
        DesktopFilterRow *row = statusRows_[i];
        // Adds up the statuses the row stands for: 2 kits kept, 1 sold and none gifted show as 3
        // finished.
        int count = 0;
        for (const ProjectStatusTypes status : entry.statuses)
            count += perStatus.at(static_cast<std::size_t>(status));
        row->setCount(count);
        const QSet<ProjectStatusTypes> statuses(entry.statuses.begin(), entry.statuses.end());
        // The sets must be equal. A filter on completedKept alone selects neither the "finished"
        // row nor, since it is not empty, the row for all projects.
        row->setSelected(selected == statuses);
        if (entry.statuses.contains(ProjectStatusTypes::abandoned))
            row->setVisible(abandonedFilterShown(flagCheckOf(flags_), kits));
    }
}

void ProjectsSidebarFilters::renderTags(
    const QList<Project> &kits, const ProjectsFilterSelections *applied)
{
    const QList<Tag> tags = tags_ ? tags_->tags() : QList<Tag>();
    tagsHeading_->setVisible(!tags.isEmpty());
    tagsBox_->setVisible(!tags.isEmpty());

    // Rows follow the account's tags: a row per tag, in the account's order, reused by id.
    QStringList order;
    order.reserve(tags.size());
    for (const Tag &tag : tags)
        order.append(tag.id);
    // Rows of vanished tags go first. Deleting the widget also takes it out of the layout, and
    // erase returns the next position, so the loop must not advance again.
    for (auto it = tagRows_.begin(); it != tagRows_.end();) {
        if (!order.contains(it.key())) {
            delete it.value();
            it = tagRows_.erase(it);
        } else {
            ++it;
        }
    }
    for (const Tag &tag : tags) {
        DesktopFilterRow *row = tagRows_.value(tag.id);
        if (!row) {
            row = new DesktopFilterRow(
                new TagColorMark(tag.color, kTagMarkSide),
                tag.label,
                0,
                false,
                [this, id = tag.id] { flipTag(id); },
                tagsBox_);
            row->setObjectName(QStringLiteral("tagRow_") + tag.id);
            tagRows_.insert(tag.id, row);
            // A child added to a parent that is already visible stays hidden until it is shown.
            // The row joins the layout below, where a new id always makes the order differ from
            // the stored one.
            row->show();
        } else {
            row->setLabel(tag.label);
            // The cast relies on each row in tagRows_ having been made above with a TagColorMark
            // as its leading widget.
            static_cast<TagColorMark *>(row->leading())->setColor(tag.color);
        }
    }
    // The layout is touched only when the tags or their order changed. Each row is then taken out
    // and put back at its index, so with tags A and B the layout reads A, B, "No tags".
    if (order != tagRowOrder_) {
        for (qsizetype i = 0; i < order.size(); ++i) {
            DesktopFilterRow *row = tagRows_.value(order[i]);
            tagsLayout_->removeWidget(row);
            tagsLayout_->insertWidget(static_cast<int>(i), row);
        }
        tagRowOrder_ = order;
    }

    // A kit's ids of deleted tags do not count; a kit left without one counts as untagged.
    QHash<QString, int> perTag;
    perTag.reserve(tags.size());
    // Seeding a zero for each existing tag lets find tell a deleted tag, which is missing here,
    // from one no kit uses.
    for (const QString &id : order)
        perTag.insert(id, 0);
    int untagged = 0;
    for (const Project &kit : kits) {
        bool tagged = false;
        for (qsizetype i = 0; i < kit->tags.size(); ++i) {
            const QString &id = kit->tags[i];
            auto it = perTag.find(id);
            // An id listed twice on one kit still counts the kit once.
            if (it == perTag.end() || kit->tags.indexOf(id) != i)
                continue;
            ++it.value();
            tagged = true;
        }
        if (!tagged)
            ++untagged;
    }

    const QStringList selectedIds = applied ? applied->tagIds() : QStringList();
    for (const QString &id : order) {
        DesktopFilterRow *row = tagRows_.value(id);
        row->setCount(perTag.value(id));
        row->setSelected(selectedIds.contains(id));
    }
    noTagsRow_->setCount(untagged);
    noTagsRow_->setSelected(applied && applied->isUntaggedOnly());
}

void ProjectsSidebarFilters::renderDrillChips(
    const QList<Project> &kits, const ProjectsFilterSelections *applied)
{
    std::array<bool, kSidebarDrillTypes.size()> present {};
    for (const Project &kit : kits)
        present.at(static_cast<std::size_t>(kit->drillType)) = true;
    const QList<DrillType> selectedTypes = selectedDrillTypes(applied);
    for (const DrillType type : kSidebarDrillTypes) {
        const auto index = static_cast<std::size_t>(type);
        // A reference, so that a chip made below is stored in the array. Once made, a chip is
        // hidden and not deleted when its type is no longer needed.
        FilterChip *&chip = drillChips_.at(index);
        // A selected type keeps its chip while no kit has it, so that its filter can be undone.
        const bool selected = selectedTypes.contains(type);
        const bool shown = present.at(index) || selected;
        if (shown && !chip) {
            chip = new FilterChip(
                [type](const DesktopProjectsTexts &l10n) {
                    return FilterLocalizations::drillTypeTitle(l10n, type);
                },
                [this, type] { flipDrillType(type); },
                chipsBox_);
            chip->setObjectName(QStringLiteral("drillChip_") + toStoredName(type));
            // Drill types keep their order, before the two coverage chips.
            int position = 0;
            for (std::size_t before = 0; before < index; ++before)
                position += drillChips_.at(before) != nullptr ? 1 : 0;
            chipsFlow_->insertWidget(position, chip);
        }
        if (chip) {
            chip->setVisible(shown);
            chip->setSelected(selected);
        }
    }
    const QSet<FullOrPartialDrillType> coverages = selectedCoverages(applied);
    for (const FullOrPartialDrillType coverage : kCoverages)
        coverageChips_.at(static_cast<std::size_t>(coverage))
            ->setSelected(coverages.contains(coverage));
}

// Clears the status and tag groups together, the two that the selected state of the "all projects"
// row looks at; chosen drill types and coverage stay applied.
void ProjectsSidebarFilters::selectAllProjects()
{
    projects_.changeFilters([](ProjectsFilterSelections &selections) {
        selections.projectStatusTypes.clear();
        selections.tagOptions.clear();
    });
}

// Replaces the whole status group, so one row is chosen at a time. It does not toggle: clicking
// the selected row again asks for the same statuses, and the row for all projects is the way back.
void ProjectsSidebarFilters::selectStatuses(const QList<ProjectStatusTypes> &statuses)
{
    projects_.changeFilters([statuses](ProjectsFilterSelections &selections) {
        selections.projectStatusTypes.clear();
        for (const ProjectStatusTypes status : statuses)
            selections.projectStatusTypes.append(
                std::make_shared<ProjectStatusFilterOption>(status));
    });
}

// Turns one tag on or off and keeps the others. With account tags A, B, C and A and C selected,
// flipping B gives A, B, C, and flipping A gives C. Ids the account no longer has drop out,
// because the list is rebuilt from its tags.
void ProjectsSidebarFilters::flipTag(const QString &tagId)
{
    const AppliedFilters applied = projects_.filtersApplied();
    const QStringList selected = applied ? applied->tagIds() : QStringList();
    const bool turnOn = !selected.contains(tagId);
    // The new list is in the account's tag order, whatever order the ids were chosen in.
    QStringList ids;
    for (const Tag &tag : tags_ ? tags_->tags() : QList<Tag>()) {
        const bool on = tag.id == tagId ? turnOn : selected.contains(tag.id);
        if (on)
            ids.append(tag.id);
    }
    projects_.changeFilters(
        [ids](ProjectsFilterSelections &selections) { selections.showKitsWithTags(ids); });
}

// The new state is worked out from the applied filter before the change, so a second click turns
// the untagged filter off again.
void ProjectsSidebarFilters::flipUntagged()
{
    const AppliedFilters applied = projects_.filtersApplied();
    const bool on = !(applied && applied->isUntaggedOnly());
    projects_.changeFilters(
        [on](ProjectsFilterSelections &selections) { selections.showUntaggedKits(on); });
}

// Several types can be selected together: with Round and Square on, clicking Round leaves Square,
// and clicking Special adds it at the end. The group is then rebuilt from this list, which also
// drops repeats.
void ProjectsSidebarFilters::flipDrillType(DrillType type)
{
    QList<DrillType> types = selectedDrillTypes(projects_.filtersApplied().get());
    if (types.contains(type))
        types.removeAll(type);
    else
        types.append(type);
    projects_.changeFilters([types](ProjectsFilterSelections &selections) {
        selections.drillTypeOptions.clear();
        for (const DrillType chosen : types)
            selections.drillTypeOptions.append(std::make_shared<DrillTypeFilterOption>(chosen));
    });
}

// Coverage works as a choice of one or none, unlike the drill types. Clicking Partial while Full
// is on leaves only Partial; clicking Partial again leaves the group empty.
void ProjectsSidebarFilters::flipCoverage(FullOrPartialDrillType coverage)
{
    const bool wasSelected = selectedCoverages(projects_.filtersApplied().get()).contains(coverage);
    projects_.changeFilters([coverage, wasSelected](ProjectsFilterSelections &selections) {
        selections.fullPartialOptions.clear();
        if (!wasSelected)
            selections.fullPartialOptions.append(
                std::make_shared<FullPartialFilterOption>(coverage));
    });
}

// The panel belongs to its parent but is deleted earlier if the account scope closes first, so
// callers must not use the pointer after that signal.
QWidget *makeProjectsSidebarFilters(AccountScope &scope, QWidget *parent)
{
    auto *panel = new ProjectsSidebarFilters(projectsBlocOf(scope),
        scope.projects(),
        personTagsScopeOf(scope),
        &scope.featureFlags(),
        parent);
    // The panel reads the account's kit list and tags, which close after this signal.
    QObject::connect(&scope, &AccountScope::closing, panel, [panel] { delete panel; });
    return panel;
}

} // namespace mosalo
