#pragma once

#include "models/bags_left_record.h"
#include "models/bags_required_record.h"
#include "models/colour_issue.h"
#include "models/picture_dimensions.h"
#include "models/progress_image_record.h"
#include "models/project_enums.h"
#include "models/project_leftovers.h"
#include "models/work_log_record.h"
#include "utils/json_fwd.h"

#include <QDateTime>
#include <QList>
#include <QSharedDataPointer>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>

namespace mosalo {

// The fields of a kit, in the order of the JSON keys, of equality and of the hash; changing a
// field's name breaks stored documents and rows. A Project holds them in one implicitly shared
// payload.
struct ProjectFields {
    std::optional<QString> documentID;
    std::optional<QString> imageUrl;
    std::optional<QString> projectName;
    bool isWishList = false;
    std::optional<PictureDimensions> dimensions;
    std::optional<QString> obtainedFrom;
    std::optional<QString> obtainedFromUrl;
    std::optional<QString> artistName;
    std::optional<double> cost;
    std::optional<double> shippingCost;
    std::optional<double> taxCost;
    std::optional<double> numberOfColors;
    std::optional<double> numberOfDrills;
    // The three enums have no default in the stored form (a kit without them does not read);
    // the initial values only keep a default-constructed kit defined.
    DrillType drillType = DrillType::Square;
    FullOrPartialDrillType fullOrPartialDrillType = FullOrPartialDrillType::Full;
    ProjectStatusTypes status = ProjectStatusTypes::notReceived;
    std::optional<QDateTime> dateOrdered;
    std::optional<QDateTime> dateReceived;
    std::optional<QDateTime> dateStarted;
    std::optional<QDateTime> dateFinished;
    std::optional<QDateTime> dateAbandoned;
    std::optional<double> priceSold;
    std::optional<QString> notes;
    double rating = 0.0;
    QList<WorkLogRecord> workLogRecords;
    QList<BagsRequiredRecord> bagsRequired;
    QList<BagsLeftRecord> bagsLeft;
    QList<ProgressImageRecord> progressImages;
    QList<ColourIssue> colourIssues;
    std::optional<ProjectLeftovers> leftovers;
    // Ids of the kit's tags.
    QStringList tags;
    // ISO 4217 code of every amount of the kit; none means the account's default currency.
    // Three capital letters when read; a value assigned in code is not checked.
    std::optional<QString> currency;

    // Every field in order: reals numerically, date-times by sameDateTime, records by value,
    // lists element by element in order.
    bool operator==(const ProjectFields &other) const;
};

// One kit of the collection, wishlist items included. A value whose fields live in one
// implicitly shared payload: copying a kit, or a list of kits, copies pointers, and a change
// detaches only the kit it is made on:
//     auto next = kit;
//     next.edit().currency.reset();
// Fields are read through `->` (`kit->projectName`), which never copies.
class Project final {
public:
    Project();
    // Implicit, so that `Project kit = ProjectFields { .status = … };` reads as it says.
    Project(ProjectFields fields); // NOLINT(google-explicit-constructor)

    [[nodiscard]] const ProjectFields &fields() const { return d_->fields; }
    [[nodiscard]] const ProjectFields *operator->() const { return &d_->fields; }
    [[nodiscard]] const ProjectFields &operator*() const { return d_->fields; }
    // The fields to change: the payload is copied first when another kit shares it.
    [[nodiscard]] ProjectFields &edit();
    // Whether both kits read the very same payload (a copy nobody changed since).
    [[nodiscard]] bool sharesPayloadWith(const Project &other) const { return d_ == other.d_; }

    // Reads the JSON form. A malformed kit fails as a whole with std::invalid_argument whose
    // message names the key and the value: a wrongly typed field, a missing or unrecognised
    // drillType, fullOrPartialDrillType or status, an unsupported date, a bad element of
    // workLogRecords, bagsRequired, bagsLeft or progressImages. Colour issues, leftovers, tags
    // and currency never fail the read: bad parts are dropped (see their readers below).
    [[nodiscard]] static Project fromJson(const Json &json);
    // All 32 keys in field order; null fields are written as null. The five dates become
    // document timestamps.
    [[nodiscard]] Json toJson() const;
    // "Project(documentID: …, imageUrl: …, …)".
    [[nodiscard]] QString toString() const;

    // Reads `json` and gives the kit `id` as its documentID: the id of the document or row
    // always wins over a documentID stored inside it.
    [[nodiscard]] static Project fromJsonAndDocumentID(const Json &json, const QString &id);
    // A new kit of the given status: square drills, full coverage, no id, everything else empty.
    [[nodiscard]] static Project createEmptyProject(ProjectStatusTypes status);

    // cost + shippingCost + taxCost (missing ones count 0), rounded to two decimals with halves
    // away from zero, so 0.1 + 0.2 is exactly 0.3.
    [[nodiscard]] double totalCost() const;
    // The sum of the work sessions' durations, each cut to whole seconds (toward zero) first.
    [[nodiscard]] std::chrono::seconds totalDurationSpentOnProject() const;
    // The first colour issue of this colour that is still open, if any.
    [[nodiscard]] std::optional<ColourIssue> openIssueOf(const QString &colorId) const;
    // Called on the stored kit with the version about to be saved: true when the save ends a
    // kit that was not ended, is not on the wishlist, needs at least one colour's bags and has
    // no leftovers recorded yet, so the editor offers to record them.
    [[nodiscard]] bool offersLeftoversWhenSavedAs(const Project &saved) const;

    // The fields compared (ProjectFields::operator==); a shared payload is equal at once.
    bool operator==(const Project &other) const;

private:
    struct Data final : QSharedData {
        Data() = default;
        explicit Data(ProjectFields value)
            : fields(std::move(value))
        {
        }
        ProjectFields fields;
    };
    QSharedDataPointer<Data> d_;
};

[[nodiscard]] size_t qHash(const Project &value, size_t seed = 0);

// The tolerant readers of the optional parts of a kit. The SQL store also uses the first three
// on single columns.

// A list gives its elements that read as colour issues, in order; an element that is not a map
// or fails to read is left out and logged at error level ("Error parsing the colour flag ...").
// Any other value gives an empty list.
[[nodiscard]] QList<ColourIssue> colourIssuesFromJson(const Json &value);
// A map that reads as leftovers gives them; a map that fails is logged at error level ("Error
// parsing the leftovers record ...") and gives none; any other value gives none silently.
[[nodiscard]] std::optional<ProjectLeftovers> projectLeftoversFromJson(const Json &value);
// A list gives its text elements in order, dropping the rest silently; any other value gives an
// empty list.
[[nodiscard]] QStringList projectTagsFromJson(const Json &value);
// A text that Currency::isCode accepts (three capital letters) stays; anything else is none.
[[nodiscard]] std::optional<QString> projectCurrencyFromJson(const Json &value);

} // namespace mosalo

template <>
struct std::hash<mosalo::Project> {
    size_t operator()(const mosalo::Project &value) const { return mosalo::qHash(value); }
};
