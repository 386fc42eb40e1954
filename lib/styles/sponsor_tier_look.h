#pragma once

#include "models/sponsor_tier.h"

#include <QColor>
#include <QString>

namespace mosalo {

// How a sponsor tier is shown: its name (the same in every language), its badge gradient from
// top left to bottom right, the colour of the badge's shadow and its icon.
struct SponsorTierLook {
    QString name;
    QColor gradientStart;
    QColor gradientEnd;
    QColor shadow;
    char16_t icon = 0;
};

// The look of ruby, sapphire and diamond; none has no look and gives an empty name.
[[nodiscard]] SponsorTierLook sponsorTierLook(SponsorTier tier);

} // namespace mosalo
