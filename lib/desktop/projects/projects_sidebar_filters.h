#pragma once

#include "models/project_enums.h"
#include "pages/projects/projects_state.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>

class QVBoxLayout;

namespace mosalo {
class AccountScope;
class DesktopFilterRow;
class DesktopSectionHeading;
class DesktopWrapLayout;
class FeatureFlags;
class ProjectsBloc;
class ProjectsFilterSelections;
class ProjectsRepository;
class PersonTagsScope;

// The projects tab's quick filters in the sidebar: one row per status group (one choice), one
// row per tag and "No tags" (several tags, or kits without tags), and toggle chips for the
// drill types the kits have and for the coverage. Every click changes the filter applied to
// the kit list at once, through ProjectsBloc::changeFilters; what is selected is read back from
// the applied filter whenever the list publishes, so the panel keeps no choice of its own. The
// counts are of all kits, whatever filter or search is applied.
//
// Rows and chips are made once and updated in place: tag rows come and go with the account's
// tags, and a drill type's chip is made when a kit first has the type and hidden while none has.
class ProjectsSidebarFilters final : public QWidget {
    Q_OBJECT
public:
    // `flags` may be null: every flag counts as off.
    ProjectsSidebarFilters(ProjectsBloc &projects,
        ProjectsRepository &repository,
        PersonTagsScope &tags,
        const FeatureFlags *flags,
        QWidget *parent = nullptr);
    ~ProjectsSidebarFilters() override;

    // The status groups the rows offer, in row order; the finished row holds the three
    // completed statuses.
    struct StatusEntry {
        QList<ProjectStatusTypes> statuses;
        // Names the row's object: "statusRow_" + key.
        QString key;
    };
    [[nodiscard]] static const QList<StatusEntry> &statusEntries();

private:
    class FilterChip;
    class NoTagsMark;

    void buildLayout();
    void render();
    void renderStatuses(const QList<Project> &kits, const ProjectsFilterSelections *applied);
    void renderTags(const QList<Project> &kits, const ProjectsFilterSelections *applied);
    void renderDrillChips(const QList<Project> &kits, const ProjectsFilterSelections *applied);

    void selectAllProjects();
    void selectStatuses(const QList<ProjectStatusTypes> &statuses);
    void flipTag(const QString &tagId);
    void flipUntagged();
    void flipDrillType(DrillType type);
    void flipCoverage(FullOrPartialDrillType coverage);

    ProjectsBloc &projects_;
    QPointer<ProjectsRepository> repository_;
    QPointer<PersonTagsScope> tags_;
    QPointer<const FeatureFlags> flags_;

    QVBoxLayout *layout_ = nullptr;
    DesktopFilterRow *allRow_ = nullptr;
    QList<DesktopFilterRow *> statusRows_;
    DesktopSectionHeading *tagsHeading_ = nullptr;
    QWidget *tagsBox_ = nullptr;
    QVBoxLayout *tagsLayout_ = nullptr;
    // The tag rows by tag id, in the order of the account's tags.
    QHash<QString, DesktopFilterRow *> tagRows_;
    QStringList tagRowOrder_;
    DesktopFilterRow *noTagsRow_ = nullptr;
    QWidget *chipsBox_ = nullptr;
    DesktopWrapLayout *chipsFlow_ = nullptr;
    // By DrillType and FullOrPartialDrillType; a drill type's chip is made when a kit first has
    // that type.
    std::array<FilterChip *, 6> drillChips_ {};
    std::array<FilterChip *, 2> coverageChips_ {};
};

// The projects tab's sidebar panel for the account's scope (made as a child of parent).
[[nodiscard]] QWidget *makeProjectsSidebarFilters(AccountScope &scope, QWidget *parent);

} // namespace mosalo
