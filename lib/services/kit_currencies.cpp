#include "services/kit_currencies.h"

#include "models/project.h"
#include "services/default_currency.h"

#include <QHash>

#include <algorithm>
#include <utility>
#include <vector>

namespace mosalo {

Currency currencyOf(const Project &project, const MosaSharedPreferences &preferences)
{
    return currencyOf(project, defaultCurrency(preferences));
}

Currency currencyOf(const Project &project, const Currency &fallback)
{
    if (project->currency)
        return Currency::fromCode(project->currency);
    return fallback;
}

QList<Currency> currenciesUsedOn(const QList<Project> &projects)
{
    QHash<QString, int> counts;
    for (const Project &project : projects) {
        if (project->currency)
            ++counts[*project->currency];
    }
    std::vector<std::pair<QString, int>> ranked(counts.keyValueBegin(), counts.keyValueEnd());
    std::sort(ranked.begin(), ranked.end(), [](const auto &a, const auto &b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    QList<Currency> result;
    result.reserve(static_cast<qsizetype>(ranked.size()));
    for (const auto &[code, count] : ranked)
        result.append(Currency::fromCode(code));
    return result;
}

} // namespace mosalo
