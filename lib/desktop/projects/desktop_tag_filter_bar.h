#pragma once

#include "pages/projects/projects_state.h"

#include <QList>
#include <QMargins>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

namespace mosalo {
class PersonTagsScope;
class ProjectsFilterSelections;
class TagChip;
class DesktopTextLine;
class DesktopWrapLayout;

// Over the library's kit list, the tag filters in force as removable chips (the account's tags
// among the filter's ids, in the account's order; "No tags" for kits without tags), followed by
// the number of kits shown. Removing a chip filters by the other chips, in the bar's order;
// removing the last ends the tag filter. Without a tag filter the bar is hidden and takes no
// space. It counts nothing itself: the page hands it the number of kits it shows.
class DesktopTagFilterBar final : public QWidget {
    Q_OBJECT
public:
    using ChangeFilters
        = std::function<void(const std::function<void(ProjectsFilterSelections &)> &)>;

    // `space` is left around the chips while the bar shows.
    DesktopTagFilterBar(PersonTagsScope &tags,
        ChangeFilters changeFilters,
        QMargins space,
        QWidget *parent = nullptr);
    ~DesktopTagFilterBar() override;

    // The selections in force (none while the list shows no kits) and the number of kits shown.
    void setFilters(AppliedFilters selections, int kitCount);
    void setSpace(QMargins space);

    // The ids of the tag chips shown, in bar order.
    [[nodiscard]] QStringList shownTagIds() const;
    [[nodiscard]] bool showsUntaggedChip() const;
    [[nodiscard]] QString countText() const;

protected:
    void changeEvent(QEvent *event) override; // language and theme changes

private:
    void render();
    void retranslate();
    void removeTag(const QString &tagId);
    void removeUntagged();

    QPointer<PersonTagsScope> tags_;
    ChangeFilters changeFilters_;
    AppliedFilters selections_;
    int kitCount_ = 0;
    DesktopWrapLayout *flow_ = nullptr;
    QList<TagChip *> tagChips_;
    TagChip *untaggedChip_ = nullptr;
    DesktopTextLine *count_ = nullptr;
};

} // namespace mosalo
