#pragma once

#include "models/color_code_item.h"
#include "models/colour_issue.h"
#include "models/project.h"
#include "models/project_enums.h"
#include "services/preference.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace mosalo {

class MosaSharedPreferences;

// The spares reviews the person chose to keep, one "<kit id> <drill type>" each.
inline const Preference<QStringList> kSparesReviewKept { QStringLiteral("spares_review_kept") };

// The catalogue name the kit colour screens group custom colours under. Not the picker's
// "Custom Colors" section: the two stay distinct.
inline const QString kCustomColorCatalogue = QStringLiteral("Custom Color");

// The bags of a colour in stock under one drill type.
struct SparesOfType {
    DrillType drillType = DrillType::Square;
    double bags = 0;

    bool operator==(const SparesOfType &) const = default;
};

// How another kit that uses a colour stands, in the order the groups are listed.
enum class OtherKitsGroup { finished, abandoned, notStarted, inProgress };

// "OtherKitsGroup.finished" and so on.
[[nodiscard]] QString toTextForm(OtherKitsGroup group);
// The group of a kit of that status; none for wishlist and not-received kits.
[[nodiscard]] std::optional<OtherKitsGroup> otherKitsGroupOf(ProjectStatusTypes status);

// Another kit of the same drill type that needs the colour.
struct OtherKit {
    Project project;
    OtherKitsGroup group = OtherKitsGroup::inProgress;
    // The bags of the colour in the other kit's leftovers, 0 when it recorded none.
    double leftoverBags = 0;

    bool operator==(const OtherKit &) const = default;
};

// One colour of a kit with its stock, need, open issue and the other kits that use it.
struct ProjectColor {
    ColorCodeItem item;
    // The catalogue's name, kCustomColorCatalogue for a custom colour.
    QString catalogue;
    // Bags in stock under the kit's drill type.
    double spares = 0;
    // Stock under each other drill type that holds more than 0 bags, in drill type order.
    QList<SparesOfType> otherTypeSpares;
    double bagsRequired = 0;
    // The colour's open issue.
    std::optional<ColourIssue> issue;
    QList<OtherKit> otherKits;

    // Where else spares of the colour could come from, when the kit's own type does not cover
    // the need (the open issue's amount short, else any bag at all): the other type with the
    // most bags, the earlier type on a tie.
    [[nodiscard]] std::optional<SparesOfType> sparesHint() const;
    // An open issue that the stock of the kit's type covers (its amount short, else 1 bag).
    [[nodiscard]] bool sparesCoverIssue() const;
    // The bags a take from spares would use: the need of the open issue (its amount short,
    // else 1) as far as the stock goes; 0 without an open issue.
    [[nodiscard]] double bagsToTake() const;

    bool operator==(const ProjectColor &) const = default;
};

struct ProjectColorsSection {
    QString catalogue;
    // In the order of the kit's colour list.
    QList<ProjectColor> colors;

    bool operator==(const ProjectColorsSection &) const = default;
};

// A suggestion to file again the spares of several colours that the stock holds under another
// drill type than the kit's.
struct SparesReview {
    DrillType drillType = DrillType::Square;
    QList<ProjectColor> colors;

    // The colour's bags under the review's drill type, 0 when it has none there.
    [[nodiscard]] double bagsOf(const ProjectColor &color) const;

    bool operator==(const SparesReview &) const = default;
};

// The read-only picture of one kit's colours that every view of them shows.
struct ProjectColorsState {
    Project project;
    // Colours with an open issue, the oldest flag first.
    QList<ProjectColor> flagged;
    // Colours without an open issue, by catalogue: "Custom Color" first, then by name.
    QList<ProjectColorsSection> sections;
    // Every shown colour by catalogue, flagged ones included.
    QList<ProjectColorsSection> allSections;
    std::optional<SparesReview> sparesReview;

    // The flagged colours followed by those of the sections, in section order.
    [[nodiscard]] QList<ProjectColor> colors() const;
    // The first of colors() with that id.
    [[nodiscard]] std::optional<ProjectColor> colorById(const QString &colorId) const;

    bool operator==(const ProjectColorsState &) const = default;
};

// Remembers the spares reviews a person chose to keep as they are, per kit and drill type, in
// the preferences. Without preferences nothing is remembered and nothing counts as kept.
class SparesReviewMemory final {
public:
    explicit SparesReviewMemory(MosaSharedPreferences *preferences)
        : preferences_(preferences)
    {
    }

    [[nodiscard]] bool isKept(const QString &kitId, DrillType drillType) const;
    void keep(const QString &kitId, DrillType drillType);

private:
    MosaSharedPreferences *preferences_;
};

// A bag amount as typed: blanks around it ignored, "," read as "."; none for a text that is not
// a finite number of at least 0, else the amount rounded to one decimal.
[[nodiscard]] std::optional<double> parseTypedBags(const QString &text);

} // namespace mosalo
