/*
 * Works out which rows a list model can leave in place during a reorder, and logs the two warnings
 * about lists or change sets that do not fit.
 */
#include "blocs/keyed_list_model.h"

#include "utils/logger.h"

#include <algorithm>

namespace mosalo::detail {

std::vector<char> longestIncreasingRun(const std::vector<int> &values)
{
    // Patience sorting: tails[k] is the index of the smallest value ending a run of length k+1.
    std::vector<std::size_t> tails;
    // values.size() is no valid index, so it stands for "no predecessor" and ends the walk back
    // from the last tail.
    std::vector<std::size_t> previous(values.size(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        // An equal value replaces a tail instead of extending the run, which keeps the run
        // strictly increasing. For {2, 0, 1, 3} the tails end as indexes {1, 2, 3}, and walking
        // back from 3 marks {0, 1, 1, 1}: only the first row has to move.
        const auto place = std::lower_bound(
            tails.begin(), tails.end(), values[i], [&values](std::size_t tail, int value) {
                return values[tail] < value;
            });
        if (place != tails.begin())
            previous[i] = *(place - 1);
        if (place == tails.end())
            tails.push_back(i);
        else
            *place = i;
    }
    std::vector<char> marks(values.size(), 0);
    if (tails.empty())
        return marks;
    for (std::size_t i = tails.back(); i < values.size(); i = previous[i])
        marks[i] = 1;
    return marks;
}

void logDuplicateListKeys(qsizetype count)
{
    logger().w(
        QStringLiteral("A list model dropped items whose key was already listed: %1").arg(count));
}

void logChangesDisagree(qsizetype shownRows, qsizetype listedRows, const KeyedChanges &changes)
{
    logger().w(QStringLiteral("A list model compared every row because the changes it was handed "
                              "do not match the list: %1 rows shown, %2 listed, %3 inserted, "
                              "%4 changed, %5 removed%6")
                   .arg(shownRows)
                   .arg(listedRows)
                   .arg(changes.inserted.size())
                   .arg(changes.changed.size())
                   .arg(changes.removed.size())
                   .arg(changes.reordered ? QStringLiteral(", reordered") : QString()));
}

} // namespace mosalo::detail
