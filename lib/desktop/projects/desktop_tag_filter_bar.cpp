/*
 * Keeps a row of removable chips in step with the tag filter in force and ends it with a count.
 * setFilters() stores the selections and the count, and render() brings the chips into line with
 * them, so a tagsChanged signal can redraw from what was stored last. Removing a chip does not
 * touch the row directly: it hands changeFilters_ an edit of the selections, and chips are added
 * or dropped only in render().
 */
#include "desktop/projects/desktop_tag_filter_bar.h"

#include "desktop/widgets/desktop_text_line.h"
#include "desktop/widgets/desktop_wrap_layout.h"
#include "l10n/texts/desktop_projects_texts.h"
#include "pages/projects/projects_filter_selections.h"
#include "pages/tags/tags_api.h"
#include "styles/app_theme.h"

#include <QEvent>

namespace mosalo {

namespace {
constexpr int kFilterChipSpacing = 6;
constexpr int kLineSpacing = 4;

// Takes a chip out of the bar. It goes later: the click that removes it may still be running
// inside its remove button.
void dropChip(TagChip *chip)
{
    // Without a parent the bar no longer deletes the chip, so deleteLater() has to free it once
    // control is back in the event loop.
    chip->hide();
    chip->setParent(nullptr);
    chip->deleteLater();
}

// The number of kits after the chips, in the small label style and the on-surface-variant
// colour.
const DesktopTextLine::Look kCountLook {
    [](const ThemeData &roles) { return roles.text.labelSmall.font(); },
    &ColorScheme::onSurfaceVariant,
};
} // namespace

DesktopTagFilterBar::DesktopTagFilterBar(
    PersonTagsScope &tags, ChangeFilters changeFilters, QMargins space, QWidget *parent)
    : QWidget(parent)
    , tags_(&tags)
    , changeFilters_(std::move(changeFilters))
{
    setObjectName(QStringLiteral("desktopTagFilterBar"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    flow_ = new DesktopWrapLayout(kFilterChipSpacing, kLineSpacing, this);
    flow_->setContentsMargins(space);
    count_ = new DesktopTextLine(kCountLook, this);
    count_->setObjectName(QStringLiteral("tagFilterCount"));
    // Added first, yet it stays last: render() inserts each chip at an index before it.
    flow_->addWidget(count_);
    connect(&tags, &PersonTagsScope::tagsChanged, this, &DesktopTagFilterBar::render);
    retranslate();
    // Comes last, as render() needs both flow_ and count_.
    render();
}

DesktopTagFilterBar::~DesktopTagFilterBar() = default;

void DesktopTagFilterBar::setFilters(AppliedFilters selections, int kitCount)
{
    selections_ = std::move(selections);
    kitCount_ = kitCount;
    render();
}

void DesktopTagFilterBar::setSpace(QMargins space)
{
    flow_->setContentsMargins(space);
}

// Read from the chips, not from the filter, so an id in the filter that has no chip is missing
// here; removeTag() builds on that.
QStringList DesktopTagFilterBar::shownTagIds() const
{
    QStringList ids;
    for (const TagChip *chip : tagChips_)
        ids.append(chip->tag().id);
    return ids;
}

bool DesktopTagFilterBar::showsUntaggedChip() const
{
    return untaggedChip_ != nullptr;
}

QString DesktopTagFilterBar::countText() const
{
    return count_->text();
}

void DesktopTagFilterBar::render()
{
    // Without selections, or once the tags scope is gone, the list is empty and the tag chips are
    // dropped below.
    const QList<Tag> shown = selections_ && tags_
        ? kitTagsInOrder(tags_->tags(), selections_->tagIds())
        : QList<Tag>();
    const bool untaggedOnly = selections_ && selections_->isUntaggedOnly();

    // Chips are reused in place, so a renamed or recoloured tag only repaints.
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (i < tagChips_.size()) {
            tagChips_[i]->setTag(shown[i]);
        } else {
            auto *chip = new TagChip(
                shown[i],
                TagChipSize::desktop,
                [this](const Tag &tag) { removeTag(tag.id); },
                this);
            chip->setObjectName(QStringLiteral("tagFilterChip"));
            // Tag chips fill the first places of the layout, so the list index is also the layout
            // index, and the "No tags" chip and the count move along.
            flow_->insertWidget(static_cast<int>(i), chip);
            chip->show();
            tagChips_.append(chip);
        }
    }
    // Surplus chips go from the end, whichever tag was removed: with chips A, B, C and the tags A,
    // C, the second chip becomes C and the third is dropped.
    while (tagChips_.size() > shown.size())
        dropChip(tagChips_.takeLast());

    if (untaggedOnly && !untaggedChip_) {
        Tag noTags;
        noTags.label = DesktopProjectsTexts::of(this).tagsFilterNoTags();
        noTags.color = TagColor::gray;
        untaggedChip_ = new TagChip(
            noTags, TagChipSize::desktop, [this](const Tag &) { removeUntagged(); }, this);
        untaggedChip_->setObjectName(QStringLiteral("untaggedFilterChip"));
        flow_->insertWidget(static_cast<int>(tagChips_.size()), untaggedChip_);
        untaggedChip_->show();
    } else if (!untaggedOnly && untaggedChip_) {
        dropChip(untaggedChip_);
        untaggedChip_ = nullptr;
    }

    count_->setText(DesktopProjectsTexts::of(this).tagKitsCount(kitCount_));
    // Chips decide, not the filter: if no id of the filter yields a tag and untagged kits are not
    // asked for, the bar hides as well.
    setVisible(!shown.isEmpty() || untaggedOnly);
    // New labels or chips can change how the lines wrap, so the cached layout is dropped and the
    // parent is told to ask for the size again.
    flow_->invalidate();
    updateGeometry();
}

void DesktopTagFilterBar::retranslate()
{
    if (untaggedChip_) {
        // Only the label of a copy is replaced, so the chip keeps its colour.
        Tag tag = untaggedChip_->tag();
        tag.label = DesktopProjectsTexts::of(this).tagsFilterNoTags();
        untaggedChip_->setTag(tag);
    }
    count_->setText(DesktopProjectsTexts::of(this).tagKitsCount(kitCount_));
}

void DesktopTagFilterBar::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    else if (isThemeChange(event))
        count_->refreshFont();
    QWidget::changeEvent(event);
}

void DesktopTagFilterBar::removeTag(const QString &tagId)
{
    // The other chips, in bar order: ids of tags deleted since the filter was set go too.
    QStringList rest = shownTagIds();
    rest.removeAll(tagId);
    // The list is captured by value, so the edit does not depend on the chips, which may be
    // redrawn in the meantime. From A, B, C, removing B passes on A, C; removing a sole chip
    // passes on an empty list.
    changeFilters_(
        [rest](ProjectsFilterSelections &selections) { selections.showKitsWithTags(rest); });
}

void DesktopTagFilterBar::removeUntagged()
{
    changeFilters_(
        [](ProjectsFilterSelections &selections) { selections.showUntaggedKits(false); });
}

} // namespace mosalo
