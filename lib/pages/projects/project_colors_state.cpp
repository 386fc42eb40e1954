#include "pages/projects/project_colors_state.h"

#include "services/mosa_shared_preferences.h"
#include "utils/rounding.h"

#include <QLocale>

#include <cmath>

namespace mosalo {

QString toTextForm(OtherKitsGroup group)
{
    switch (group) {
    case OtherKitsGroup::finished:
        return QStringLiteral("OtherKitsGroup.finished");
    case OtherKitsGroup::abandoned:
        return QStringLiteral("OtherKitsGroup.abandoned");
    case OtherKitsGroup::notStarted:
        return QStringLiteral("OtherKitsGroup.notStarted");
    case OtherKitsGroup::inProgress:
        return QStringLiteral("OtherKitsGroup.inProgress");
    }
    return {};
}

std::optional<OtherKitsGroup> otherKitsGroupOf(ProjectStatusTypes status)
{
    switch (status) {
    case ProjectStatusTypes::completedKept:
    case ProjectStatusTypes::completedSold:
    case ProjectStatusTypes::completedGifted:
        return OtherKitsGroup::finished;
    case ProjectStatusTypes::abandoned:
        return OtherKitsGroup::abandoned;
    case ProjectStatusTypes::receivedNotStarted:
        return OtherKitsGroup::notStarted;
    case ProjectStatusTypes::started:
    case ProjectStatusTypes::onHold:
        return OtherKitsGroup::inProgress;
    case ProjectStatusTypes::wishList:
    case ProjectStatusTypes::notReceived:
        return std::nullopt;
    }
    return std::nullopt;
}

// An issue without an amount is treated like no issue here: 0.5 bags in stock already rule out a
// hint, though sparesCoverIssue() would ask for 1. With 2 short, 1 in stock and two other types
// holding 3 each, the earlier of those two is returned.
std::optional<SparesOfType> ProjectColor::sparesHint() const
{
    if (issue && issue->bagsShort) {
        if (spares >= *issue->bagsShort)
            return std::nullopt;
    } else if (spares > 0) {
        return std::nullopt;
    }
    std::optional<SparesOfType> best;
    // The list is in drill type order, so keeping the first of the most bags breaks ties.
    for (const SparesOfType &other : otherTypeSpares) {
        if (!best || other.bags > best->bags)
            best = other;
    }
    return best;
}

bool ProjectColor::sparesCoverIssue() const
{
    return issue && spares >= issue->bagsShort.value_or(1.0);
}

double ProjectColor::bagsToTake() const
{
    if (!issue)
        return 0;
    // With 2 bags short and 1.5 in stock this gives 1.5; with no amount and 4 in stock it gives 1.
    return std::min(issue->bagsShort.value_or(1.0), spares);
}

double SparesReview::bagsOf(const ProjectColor &color) const
{
    for (const SparesOfType &other : color.otherTypeSpares) {
        if (other.drillType == drillType)
            return other.bags;
    }
    return 0;
}

QList<ProjectColor> ProjectColorsState::colors() const
{
    // allSections is left out because it repeats the flagged colours.
    QList<ProjectColor> all = flagged;
    for (const ProjectColorsSection &section : sections)
        all.append(section.colors);
    return all;
}

std::optional<ProjectColor> ProjectColorsState::colorById(const QString &colorId) const
{
    // The same order as colors(), without copying them all.
    for (const ProjectColor &color : flagged) {
        if (color.item.colorId == colorId)
            return color;
    }
    for (const ProjectColorsSection &section : sections) {
        for (const ProjectColor &color : section.colors) {
            if (color.item.colorId == colorId)
                return color;
        }
    }
    return std::nullopt;
}

bool SparesReviewMemory::isKept(const QString &kitId, DrillType drillType) const
{
    return preferences_
        && preferences_->get(kSparesReviewKept).contains(kitId + u' ' + toStoredName(drillType));
}

void SparesReviewMemory::keep(const QString &kitId, DrillType drillType)
{
    if (!preferences_)
        return;
    QStringList kept = preferences_->get(kSparesReviewKept);
    // The entry must be put together exactly as in isKept(), which compares whole strings.
    kept.append(kitId + u' ' + toStoredName(drillType));
    preferences_->set(kSparesReviewKept, kept);
}

std::optional<double> parseTypedBags(const QString &text)
{
    QString number = text.trimmed();
    number.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    // The C locale keeps the result independent of the person's settings: " 2,5 " gives 2.5, while
    // "1,234.5" turns into "1.234.5" and is refused.
    const double value = QLocale::c().toDouble(number, &ok);
    if (!ok || !std::isfinite(value) || value < 0)
        return std::nullopt;
    return truncatedDouble(value);
}

} // namespace mosalo
