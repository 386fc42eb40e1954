#pragma once

#include "models/sponsor_tier.h"

#include <QObject>

namespace mosalo {

// What the views need of an account's sponsor tier: the current tier and a signal when it
// changes. The account's sponsor service implements it; a view connects, then reads.
class SponsorTierSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    [[nodiscard]] virtual SponsorTier currentTier() const = 0;

Q_SIGNALS:
    void tierChanged();
};

} // namespace mosalo
