/*
 * Gives a sponsor tier its fixed name, colours and icon through one stateless switch. The colours
 * are opaque, and each tier's shadow repeats the start of its gradient.
 */
#include "styles/sponsor_tier_look.h"

#include "styles/icon_codes.h"

namespace mosalo {

SponsorTierLook sponsorTierLook(SponsorTier tier)
{
    switch (tier) {
    case SponsorTier::ruby:
        return { QStringLiteral("Ruby Sponsor"),
            QColor::fromRgba(0xFFE31C5F),
            QColor::fromRgba(0xFFFF6B6B),
            QColor::fromRgba(0xFFE31C5F),
            Icons::favorite };
    case SponsorTier::sapphire:
        return { QStringLiteral("Sapphire Sponsor"),
            QColor::fromRgba(0xFF0F52BA),
            QColor::fromRgba(0xFF4169E1),
            QColor::fromRgba(0xFF0F52BA),
            Icons::gem };
    case SponsorTier::diamond:
        return { QStringLiteral("Diamond Sponsor"),
            QColor::fromRgba(0xFF8E44AD),
            QColor::fromRgba(0xFFAB59C1),
            QColor::fromRgba(0xFF8E44AD),
            Icons::diamond };
    case SponsorTier::none:
        break;
    }
    // Reached by none and by a value outside the enum: the name is empty, the colours are invalid
    // and the icon is 0.
    return {};
}

} // namespace mosalo
