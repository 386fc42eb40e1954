#pragma once

#include "blocs/keyed_list_model.h"
#include "blocs/list_roles.h"
#include "models/project.h"
#include "models/project_enums.h"
#include "pages/projects/projects_api.h"

#include <QString>

#include <optional>

namespace mosalo {

// One row of the sections list: a section's header (its status or fixed title and how many kits
// it holds) or one of its kits. Headers carry no section pointer, so a republished section whose
// title and count stayed the same is an unchanged row.
struct ProjectSectionsRow {
    enum class Kind { header, kit };
    Kind kind = Kind::kit;
    // Headers: the section's status, else its fixed title.
    std::optional<ProjectStatusTypes> status;
    std::optional<QString> title;
    int count = 0;
    // How many headers of the same status or title come before this one: sections are told
    // apart even when two share a title.
    int repeat = 0;
    // Kits.
    Project kit;

    [[nodiscard]] bool isHeader() const { return kind == Kind::header; }
    bool operator==(const ProjectSectionsRow &) const = default;
};

// The kit sections as one flat list of headers and kits for the sections view: each section's
// header followed by its kits. A new set of sections becomes row inserts, removes, moves and
// dataChanged for the rows that differ, never a reset, so the view repaints only what changed.
// Kits are keyed by their document id; a kit listed twice is shown once (the first time).
class ProjectSectionsModel final : public KeyedListModel<ProjectSectionsRow, QString> {
    Q_OBJECT
public:
    // The kit of a kit row, for views that want the record rather than its texts.
    static constexpr int kitRole = ListRole::firstFeatureRole;

    explicit ProjectSectionsModel(QObject *parent = nullptr);

    void setSections(const Sections &sections);

    // The rows `sections` are shown as, in order.
    [[nodiscard]] static QList<ProjectSectionsRow> rowsOf(const Sections &sections);
    // The key of a row: "kit:<id>" for a kit, "section:<status or title>" for a header (with
    // "#<repeat>" after it for a repeated one).
    [[nodiscard]] static QString keyOf(const ProjectSectionsRow &row);
};

} // namespace mosalo
