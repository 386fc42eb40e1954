/*
 * Maps sponsor tiers to their stored texts and back; reading searches the texts that writing
 * produces.
 */
#include "models/sponsor_tier.h"

namespace mosalo {

std::optional<QString> sponsorTierText(SponsorTier tier)
{
    switch (tier) {
    case SponsorTier::ruby:
        return QStringLiteral("ruby");
    case SponsorTier::sapphire:
        return QStringLiteral("sapphire");
    case SponsorTier::diamond:
        return QStringLiteral("diamond");
    case SponsorTier::none:
        break;
    }
    return std::nullopt;
}

SponsorTier sponsorTierFromText(const std::optional<QString> &text)
{
    if (!text)
        return SponsorTier::none;
    // The match is exact, so "Ruby" gives none. A new tier needs an entry here and a case in
    // sponsorTierText.
    for (SponsorTier tier : { SponsorTier::ruby, SponsorTier::sapphire, SponsorTier::diamond }) {
        if (sponsorTierText(tier) == *text)
            return tier;
    }
    return SponsorTier::none;
}

} // namespace mosalo
