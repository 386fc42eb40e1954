#pragma once

#include "repos/sponsor_tier_source.h"

namespace mosalo::test {

// A sponsor tier that a test sets; every set announces a change, as the service does.
class SettableTierSource final : public SponsorTierSource {
public:
    explicit SettableTierSource(SponsorTier initial = SponsorTier::none)
        : tier(initial)
    {
    }
    [[nodiscard]] SponsorTier currentTier() const override { return tier; }
    void set(SponsorTier next)
    {
        tier = next;
        Q_EMIT tierChanged();
    }
    SponsorTier tier;
};

} // namespace mosalo::test
