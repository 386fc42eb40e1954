#pragma once

#include "models/sponsor_tier.h"

namespace mosalo {

// What the sponsor page shows: the account's sponsor tier (none: no tier card).
struct SponsorPageState {
    SponsorTier tier = SponsorTier::none;
    bool operator==(const SponsorPageState &) const = default;
};

} // namespace mosalo
