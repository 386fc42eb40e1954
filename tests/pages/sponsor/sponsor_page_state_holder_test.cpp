/*
 * Drives a sponsor page state holder through a settable tier source and checks the tier it keeps
 * and the stateChanged signals it sends. A tier set on the source reaches the holder through
 * tierChanged, and the spy counts what the holder passes on. The source is built before the
 * holder, which takes a plain pointer to it.
 */
#include "pages/sponsor/sponsor_page_state_holder.h"
#include "pages/sponsor/tier_source.h"
#include "support/test_registry.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace mosalo;

class SponsorPageStateHolderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startsWithTheCurrentTierAndFollowsRealChangesOnly()
    {
        test::SettableTierSource tiers(SponsorTier::ruby);
        SponsorPageStateHolder holder(&tiers);
        QCOMPARE(holder.state().tier, SponsorTier::ruby);
        QSignalSpy changed(&holder, &StateHolderBase::stateChanged);
        tiers.set(SponsorTier::diamond);
        QCOMPARE(holder.state().tier, SponsorTier::diamond);
        QCOMPARE(changed.count(), 1);
        tiers.set(SponsorTier::diamond); // announced again, but the same tier
        QCOMPARE(changed.count(), 1);
        tiers.set(SponsorTier::none);
        QCOMPARE(holder.state().tier, SponsorTier::none);
        QCOMPARE(changed.count(), 2);
    }

    void stopsFollowingWhenClosed()
    {
        test::SettableTierSource tiers(SponsorTier::sapphire);
        SponsorPageStateHolder holder(&tiers);
        QSignalSpy changed(&holder, &StateHolderBase::stateChanged);
        holder.close();
        // The source still announces this change, so a count of 0 shows that close() ended the
        // following.
        tiers.set(SponsorTier::ruby);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(holder.state().tier, SponsorTier::sapphire);
    }

    void keepsTheLastTierWhenItsSourceGoesOrIsMissing()
    {
        auto tiers = std::make_unique<test::SettableTierSource>(SponsorTier::diamond);
        SponsorPageStateHolder holder(tiers.get());
        QSignalSpy changed(&holder, &StateHolderBase::stateChanged);
        // The source dies before the holder here, so the state read below must come from the
        // holder's own copy, not through the old pointer.
        tiers.reset();
        QCOMPARE(holder.state().tier, SponsorTier::diamond);
        QCOMPARE(changed.count(), 0);

        SponsorPageStateHolder without(nullptr);
        QCOMPARE(without.state().tier, SponsorTier::none);
    }
};

MOSALO_TEST(SponsorPageStateHolderTest)
#include "sponsor_page_state_holder_test.moc"
