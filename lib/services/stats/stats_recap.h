#pragma once

#include "models/project.h"
#include "services/stats/stats_money.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <chrono>
#include <optional>

namespace mosalo {

// The year in review that the statistics offer around the turn of the year: what was finished,
// placed and logged, the favourite shop and artist, and the newest covers. It never holds money.

// At most this many covers are kept and drawn.
inline constexpr int kRecapMaxCovers = 9;

struct StatsRecap final {
    int year = 0;
    int finished = 0;
    double drills = 0.0;
    // Every counted session started in the year, on any kit.
    std::chrono::milliseconds hours { 0 };
    std::optional<QString> favouriteShop;
    std::optional<QString> favouriteArtist;
    // The newest finished kits of the year that have a photo, newest first.
    QList<Project> covers;

    bool operator==(const StatsRecap &) const = default;
};

// The year a recap looks back on at `now` (local time): the current year in December, the
// previous one in January, none in any other month.
[[nodiscard]] std::optional<int> recapYearAt(const QDateTime &now);

// The recap of `year` over the repository's kits (wishlist entries are skipped). Favourites are
// the groups of names (shops with their known short forms folded) with the most kits finished
// in the year; a tie goes to the group with more kits in the whole collection, then to the name
// that sorts first.
[[nodiscard]] StatsRecap recapFor(const QList<Project> &kits, int year);
// The same with the collection's figures of the same kits (computeStats' `collection`), whose
// groups of shops and artists break the ties without counting the names again.
[[nodiscard]] StatsRecap recapFor(
    const QList<Project> &kits, int year, const StatsCollection &collection);

} // namespace mosalo
