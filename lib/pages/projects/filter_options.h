#pragma once

#include "models/project_enums.h"
#include "models/tag.h"
#include "utils/json_fwd.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>

namespace mosalo {

class ProjectsTexts;
class Project;

// Which date of a kit a date filter looks at. The names are stored in the filter's map form,
// misspelling included; changing them breaks copies of selections made by older code.
enum class DatesFilterOptionType {
    DatesFilerOptionOrdered,
    DatesFilerOptionReceived,
    DatesFilerOptionStarted,
    DatesFilerOptionFinished,
};

namespace DatesFilterOptionTypeBuilder {
// The value's name ("DatesFilerOptionStarted").
[[nodiscard]] QString rawStringValue(DatesFilterOptionType value);
// The value of that name; any other text is logged at error level and gives
// DatesFilerOptionOrdered.
[[nodiscard]] DatesFilterOptionType fromString(const QString &text);
} // namespace DatesFilterOptionTypeBuilder

// What the titles of filter options are asked with: the view's catalogue, the symbol of the
// account's default currency and the account's tags in their order.
struct FilterTextContext {
    const ProjectsTexts &l10n;
    QString currencySymbol;
    QList<Tag> tags;
};

// One condition on a kit, chosen on the filter screens and combined in a
// ProjectsFilterSelections. Options are mutable and shared: one object may sit in a preset list
// and in a selection at once, and its count and bounds are changed in place. isPass runs for
// every kit on every change of the list, so it allocates nothing.
class BaseFilterOption {
public:
    // The concrete class, so that callers can tell options apart without a chain of casts.
    enum class Kind {
        any,
        projectStatus,
        drillType,
        fullPartial,
        rating,
        obtainedFrom,
        artistName,
        tags,
        untagged,
        dates,
        size,
        price,
        numberOfDrills,
    };

    virtual ~BaseFilterOption();
    BaseFilterOption(const BaseFilterOption &) = delete;
    BaseFilterOption &operator=(const BaseFilterOption &) = delete;

    [[nodiscard]] Kind kind() const { return kind_; }

    // How many of the kits offered on the filters page pass this preset by itself; 0 otherwise.
    int numberOfResults = 0;
    // Names the choice inside its group: two options with the same id are the same choice.
    QString optionId;
    // An English fallback title.
    std::optional<QString> title;

    [[nodiscard]] virtual bool isPass(const Project &kit) const = 0;
    // The map form, with "classType" naming the class. In memory only (copying selections).
    [[nodiscard]] virtual Json toJson() const = 0;
    // The title on a filter screen; by default the fallback title or the empty text.
    [[nodiscard]] virtual QString localizedTitle(const FilterTextContext &context) const;
    // The title of the option as an active-filter chip; none when it has nothing to show.
    [[nodiscard]] virtual std::optional<QString> localizedTitleForChip(
        const FilterTextContext &context) const = 0;

    // Reads a map written by toJson, choosing the class by "classType"; an unknown class gives
    // an OptionAny. Unknown enum names fall back leniently (logged). A key of the wrong type
    // (only a programming fault can cause one) throws std::invalid_argument naming the key.
    [[nodiscard]] static std::shared_ptr<BaseFilterOption> fromJson(const Json &json);

protected:
    BaseFilterOption(
        Kind kind, QString optionId, std::optional<QString> title, int numberOfResults = 0);

private:
    Kind kind_;
};

using FilterOption = std::shared_ptr<BaseFilterOption>;
using FilterOptionList = QList<FilterOption>;

// An option over a range of values: numbers or date-times. Both bounds are inclusive and each
// applies only when given. `editable` is true only for the custom range of a group, whose
// bounds the user types.
template <class T>
class FilterRangeOption : public BaseFilterOption {
public:
    std::optional<T> min;
    std::optional<T> max;
    bool editable = false;

    // A preset has a fixed title; the custom range has none and is editable.
    [[nodiscard]] bool isPreset() const { return !editable && title.has_value(); }

protected:
    FilterRangeOption(Kind kind,
        QString optionId,
        std::optional<QString> title,
        std::optional<T> min,
        std::optional<T> max,
        bool editable)
        : BaseFilterOption(kind, std::move(optionId), std::move(title))
        , min(std::move(min))
        , max(std::move(max))
        , editable(editable)
    {
    }
};

// The any option of a choice group: imposes nothing.
class OptionAny final : public BaseFilterOption {
public:
    OptionAny(QString optionId, std::optional<QString> title);
    [[nodiscard]] bool isPass(const Project &kit) const override;
    [[nodiscard]] Json toJson() const override;
    [[nodiscard]] QString localizedTitle(const FilterTextContext &context) const override;
    // Never shown as an active filter: always none.
    [[nodiscard]] std::optional<QString> localizedTitleForChip(
        const FilterTextContext &context) const override;
};

class ProjectStatusFilterOption final : public BaseFilterOption {
public:
    // The id is the status's stored name, the title its English title.
    explicit ProjectStatusFilterOption(ProjectStatusTypes status, int numberOfResults = 0);
    ProjectStatusTypes status;
    [[nodiscard]] bool isPass(const Project &kit) const override;
    [[nodiscard]] Json toJson() const override;
    [[nodiscard]] QString localizedTitle(const FilterTextContext &context) const override;
    [[nodiscard]] std::optional<QString> localizedTitleForChip(
        const FilterTextContext &context) const override;
    // "Wish List", "Not Received", "Received, Not Started", …
    [[nodiscard]] static QString englishTitle(ProjectStatusTypes status);
};

class DrillTypeFilterOption final : public BaseFilterOption {
public:
    // Id and title are the drill type's stored name.
    explicit DrillTypeFilterOption(DrillType drillType, int numberOfResults = 0);
    DrillType drillType;
    [[nodiscard]] bool isPass(const Project &kit) const override;
    [[nodiscard]] Json toJson() const override;
    [[nodiscard]] QString localizedTitle(const FilterTextContext &context) const override;
    [[nodiscard]] std::optional<QString> localizedTitleForChip(
        const FilterTextContext &context) const override;
};

class FullPartialFilterOption final : public BaseFilterOption {
public:
    // Id and title are "Full" or "Partial".
    explicit FullPartialFilterOption(FullOrPartialDrillType fullOrPartial, int numberOfResults = 0);
    FullOrPartialDrillType fullOrPartial;
    [[nodiscard]] bool isPass(const Project &kit) const override;
    [[nodiscard]] Json toJson() const override;
    [[nodiscard]] QString localizedTitle(const FilterTextContext &context) const override;
    [[nodiscard]] std::optional<QString> localizedTitleForChip(
        const FilterTextContext &context) const override;
};

// Rating 0 stands for an unrated kit; the kit's rating must equal it numerically.
class RatingFilterOption final : public BaseFilterOption {
public:
    RatingFilterOption(
        double rating, QString optionId, std::optional<QString> title, int numberOfResults = 0);
    double rating = 0.0;
    [[nodiscard]] bool isPass(const Project &kit) const override;
    [[nodiscard]] Json toJson() const override;
    [[nodiscard]] QString localizedTitle(const FilterTextContext &context) const override;
    [[nodiscard]] std::optional<QString> localizedTitleForChip(
        const FilterTextContext &context) const override;
};

// Kits bought from one of these shops (exact, case-sensitive). Id "filter_obtained_from".
class ObtainedFromOption final : public BaseFilterOption {
public:
    explicit ObtainedFromOption(QStringList obtainSources);
    QStringList obtainSources;
    [[nodiscard]] bool isPass(const Project &kit) const override;
    [[nodiscard]] Json toJson() const override;
    [[nodiscard]] std::optional<QString> localizedTitleForChip(
        const FilterTextContext &context) const override;
};

// Kits by one of these artists (exact, case-sensitive). Id "filter_artist_name".
class ArtistNameOption final : public BaseFilterOption {
public:
    explicit ArtistNameOption(QStringList artistNames);
    QStringList artistNames;
    [[nodiscard]] bool isPass(const Project &kit) const override;
    [[nodiscard]] Json toJson() const override;
    [[nodiscard]] std::optional<QString> localizedTitleForChip(
        const FilterTextContext &context) const override;
};

// Kits carrying at least one of these tags. Id "filter_tags".
class TagsFilterOption final : public BaseFilterOption {
public:
    explicit TagsFilterOption(QStringList tagIds);
    QStringList tagIds;
    // Tests the kit's own tag ids, deleted tags included.
    [[nodiscard]] bool isPass(const Project &kit) const override;
    // Whether a kit carrying `kitTagIds` passes.
    [[nodiscard]] bool passesTagIds(const QStringList &kitTagIds) const;
    // The same for the kit's ids reduced to those in `knownTagIds` (the account's existing
    // tags), without building the reduced list.
    [[nodiscard]] bool passesKnownTagIds(
        const QStringList &kitTagIds, const QSet<QString> &knownTagIds) const;
    [[nodiscard]] Json toJson() const override;
    // "Tags: A, B +2": the labels of the account's tags named here, in the account's order.
    [[nodiscard]] std::optional<QString> localizedTitleForChip(
        const FilterTextContext &context) const override;
};

// Kits without tags. Id "filter_untagged".
class UntaggedOption final : public BaseFilterOption {
public:
    UntaggedOption();
    [[nodiscard]] bool isPass(const Project &kit) const override;
    [[nodiscard]] bool passesTagIds(const QStringList &kitTagIds) const;
    // True when none of the kit's ids names an existing tag.
    [[nodiscard]] bool passesKnownTagIds(
        const QStringList &kitTagIds, const QSet<QString> &knownTagIds) const;
    [[nodiscard]] Json toJson() const override;
    [[nodiscard]] std::optional<QString> localizedTitleForChip(
        const FilterTextContext &context) const override;
};

// The kit's date of one kind lies within the bounds; the full date-times are compared. In the
// map form a bound is an ISO text with milliseconds: "…Z" for a UTC date-time, the local offset
// ("…+01:00") for any other, which reads back as local time of the same instant.
class DatesFilterOption final : public FilterRangeOption<QDateTime> {
public:
    DatesFilterOption(DatesFilterOptionType dateFilterType,
        QString optionId,
        std::optional<QString> title,
        std::optional<QDateTime> min = std::nullopt,
        std::optional<QDateTime> max = std::nullopt,
        bool editable = false);
    DatesFilterOptionType dateFilterType;
    [[nodiscard]] bool isPass(const Project &kit) const override;
    [[nodiscard]] Json toJson() const override;
    [[nodiscard]] QString localizedTitle(const FilterTextContext &context) const override;
    [[nodiscard]] std::optional<QString> localizedTitleForChip(
        const FilterTextContext &context) const override;
};

// The kit's canvas within the bounds: one side reaching the minimum and one side (maybe the
// other) staying under the maximum. Bounds in the other unit are converted with 2.5 and 0.4.
class SizeFilterOption final : public FilterRangeOption<double> {
public:
    SizeFilterOption(SizeMeasureUnit measureUnit,
        QString optionId,
        std::optional<QString> title,
        std::optional<double> min = std::nullopt,
        std::optional<double> max = std::nullopt,
        bool editable = false);
    SizeMeasureUnit measureUnit;
    [[nodiscard]] bool isPass(const Project &kit) const override;
    [[nodiscard]] Json toJson() const override;
    [[nodiscard]] QString localizedTitle(const FilterTextContext &context) const override;
    [[nodiscard]] std::optional<QString> localizedTitleForChip(
        const FilterTextContext &context) const override;
};

// The kit's cost (alone, in its own currency) within the bounds.
class PriceFilterOption final : public FilterRangeOption<double> {
public:
    PriceFilterOption(QString optionId,
        std::optional<QString> title,
        std::optional<double> min = std::nullopt,
        std::optional<double> max = std::nullopt,
        bool editable = false);
    [[nodiscard]] bool isPass(const Project &kit) const override;
    [[nodiscard]] Json toJson() const override;
    [[nodiscard]] QString localizedTitle(const FilterTextContext &context) const override;
    [[nodiscard]] std::optional<QString> localizedTitleForChip(
        const FilterTextContext &context) const override;
};

// The kit's number of drills within the bounds.
class NumberOfDrillsFilterOption final : public FilterRangeOption<double> {
public:
    NumberOfDrillsFilterOption(QString optionId,
        std::optional<QString> title,
        std::optional<double> min = std::nullopt,
        std::optional<double> max = std::nullopt,
        bool editable = false);
    [[nodiscard]] bool isPass(const Project &kit) const override;
    [[nodiscard]] Json toJson() const override;
    [[nodiscard]] QString localizedTitle(const FilterTextContext &context) const override;
    [[nodiscard]] std::optional<QString> localizedTitleForChip(
        const FilterTextContext &context) const override;
};

} // namespace mosalo
