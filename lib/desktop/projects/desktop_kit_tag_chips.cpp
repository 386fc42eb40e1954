/*
 * Turns a kit's tag ids into a row of chips. setTagIds and the scope's tagsChanged both end in
 * render, which asks kitTagsInOrder for the tags to show, makes the chip list match them and
 * switches between the chips and the "Add tags" line. Chips are made and deleted only there.
 * Language and theme changes do not pass through render; they touch just the "Add tags" line.
 */
#include "desktop/projects/desktop_kit_tag_chips.h"

#include "desktop/widgets/desktop_text_line.h"
#include "desktop/widgets/desktop_wrap_layout.h"
#include "l10n/texts/desktop_projects_texts.h"
#include "pages/tags/tags_api.h"
#include "styles/app_theme.h"

#include <QEvent>
#include <QVBoxLayout>

namespace mosalo {

namespace {
constexpr int kChipSpacing = 5;

// "Add tags" in the small body style at medium weight, in the primary colour, cut with an
// ellipsis.
DesktopTextLine::Look addTagsLook(Qt::Alignment alignment)
{
    return { [](const ThemeData &roles) {
                return roles.text.bodySmall.withWeight(QFont::Medium).font();
            },
        &ColorScheme::primary,
        alignment,
        Qt::ElideRight };
}
} // namespace

// Only the AlignRight bit is looked at, so any other value, Qt::AlignHCenter for one, ends as
// AlignLeft.
DesktopKitTagChips::DesktopKitTagChips(
    PersonTagsScope &tags, Qt::Alignment alignment, QWidget *parent)
    : QWidget(parent)
    , tags_(&tags)
    , alignment_(alignment & Qt::AlignRight ? Qt::AlignRight : Qt::AlignLeft)
{
    setObjectName(QStringLiteral("desktopKitTagChips"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    chipsBox_ = new QWidget(this);
    flow_ = new DesktopWrapLayout(kChipSpacing, kChipSpacing, chipsBox_);
    flow_->setAlignment(alignment_);
    column->addWidget(chipsBox_);
    addTags_ = new DesktopTextLine(addTagsLook(alignment_), this);
    addTags_->setObjectName(QStringLiteral("addTagsText"));
    addTags_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    column->addWidget(addTags_);
    connect(&tags, &PersonTagsScope::tagsChanged, this, &DesktopKitTagChips::render);
    retranslate();
    render();
}

DesktopKitTagChips::~DesktopKitTagChips() = default;

void DesktopKitTagChips::setTagIds(QStringList ids)
{
    // The comparison minds order: "a, b" after "b, a" renders again.
    if (ids == ids_)
        return;
    ids_ = std::move(ids);
    render();
}

QStringList DesktopKitTagChips::shownTagIds() const
{
    QStringList ids;
    for (const TagChip *chip : chips_)
        ids.append(chip->tag().id);
    return ids;
}

QString DesktopKitTagChips::addTagsText() const
{
    // isHidden reads the line's own flag, so the answer holds even before the window is on screen.
    return addTags_->isHidden() ? QString() : addTags_->text();
}

void DesktopKitTagChips::render()
{
    // Once the scope is gone the list is empty, which removes every chip and brings up "Add tags".
    const QList<Tag> shown = tags_ ? kitTagsInOrder(tags_->tags(), ids_) : QList<Tag>();
    // Chips are reused in place: a renamed or recoloured tag repaints its chip.
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (i < chips_.size()) {
            chips_[i]->setTag(shown[i]);
        } else {
            auto *chip = new TagChip(shown[i], TagChipSize::desktop, {}, chipsBox_);
            flow_->addWidget(chip);
            // A child added to a parent already on screen stays hidden until it is shown.
            chip->show();
            chips_.append(chip);
        }
    }
    // Going from five tags to two rewrites the first two chips and deletes the last three.
    while (chips_.size() > shown.size())
        delete chips_.takeLast();
    chipsBox_->setVisible(!shown.isEmpty());
    addTags_->setVisible(shown.isEmpty());
    // setTag can change a chip's width without adding or removing an item, so the layout is told
    // to measure again.
    flow_->invalidate();
    updateGeometry();
}

void DesktopKitTagChips::retranslate()
{
    addTags_->setText(DesktopProjectsTexts::of(this).tagsAddTags());
}

void DesktopKitTagChips::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    else if (isThemeChange(event))
        addTags_->refreshFont();
    QWidget::changeEvent(event);
}

} // namespace mosalo
