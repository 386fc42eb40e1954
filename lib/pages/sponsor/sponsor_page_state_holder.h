#pragma once

#include "blocs/state_holder.h"
#include "pages/sponsor/sponsor_page_state.h"

#include <QPointer>

namespace mosalo {

class SponsorTierSource;

// Follows the account's sponsor tier for the sponsor page: the state holds the source's current
// tier from the start and changes with it. Without a source (or once it is gone) the tier stays
// as it was last seen.
class SponsorPageStateHolder final : public StateHolder<SponsorPageState> {
    Q_OBJECT
public:
    explicit SponsorPageStateHolder(SponsorTierSource *tiers, QObject *parent = nullptr);

private:
    void follow();

    QPointer<SponsorTierSource> tiers_;
};

} // namespace mosalo
