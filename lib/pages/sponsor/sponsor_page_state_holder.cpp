/*
 * Feeds the page's state from the tier source. One helper gives both the first state and later
 * ones, with none for a null source; the signal handler reads the tier afresh.
 */
#include "pages/sponsor/sponsor_page_state_holder.h"

#include "repos/sponsor_tier_source.h"

namespace mosalo {

namespace {
SponsorPageState stateOf(const SponsorTierSource *tiers)
{
    return { tiers ? tiers->currentTier() : SponsorTier::none };
}
} // namespace

SponsorPageStateHolder::SponsorPageStateHolder(SponsorTierSource *tiers, QObject *parent)
    : StateHolder(stateOf(tiers), parent)
    , tiers_(tiers)
{
    if (tiers_)
        connectTo(tiers_.data(), &SponsorTierSource::tierChanged, [this] { follow(); });
}

void SponsorPageStateHolder::follow()
{
    if (tiers_)
        emitState(stateOf(tiers_));
}

} // namespace mosalo
