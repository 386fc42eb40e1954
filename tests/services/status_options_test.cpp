/*
 * Checks when the abandoned status is offered for picking and when its filter is shown. Both
 * depend on a feature flag or on a kit that is already abandoned; either is enough, and an empty
 * flag check counts as off.
 */
#include "models/project.h"
#include "services/status_options.h"
#include "support/test_registry.h"

#include <QTest>

using namespace mosalo;

class StatusOptionsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void offersAbandonedOnlyForAbandonedKitsOrWithTheFlag()
    {
        const FeatureFlagCheck off = [](const QString &) { return false; };
        // Answers true for this one flag, so asking for another name would leave eight statuses.
        const FeatureFlagCheck on
            = [](const QString &flag) { return flag == kAbandonedStatusFlag; };
        const QList<ProjectStatusTypes> eight = pickableStatuses(off, false);
        QCOMPARE(eight.size(), 8);
        QVERIFY(!eight.contains(ProjectStatusTypes::abandoned));
        QCOMPARE(eight.first(), ProjectStatusTypes::wishList);
        QCOMPARE(eight.last(), ProjectStatusTypes::completedGifted);
        // The second argument alone brings back the ninth status, in the order of the enum.
        QCOMPARE(pickableStatuses(off, true), enumValues<ProjectStatusTypes>());
        QCOMPARE(pickableStatuses(on, false).size(), 9);
        QCOMPARE(pickableStatuses({}, false).size(), 8); // no flag service: off
        QCOMPARE(pickableStatuses({}, true).size(), 9);
        QVERIFY(abandonedStatusOffered(on));
        QVERIFY(!abandonedStatusOffered({}));
    }

    void showsTheAbandonedFilterWhenAKitIsAbandoned()
    {
        QList<Project> kits { Project::createEmptyProject(ProjectStatusTypes::started) };
        QVERIFY(!abandonedFilterShown({}, kits));
        QVERIFY(abandonedFilterShown([](const QString &) { return true; }, kits));
        // The flag is still off here, so the added kit alone turns the filter on.
        kits << Project::createEmptyProject(ProjectStatusTypes::abandoned);
        QVERIFY(abandonedFilterShown({}, kits));
        QVERIFY(!abandonedFilterShown({}, {}));
    }
};

MOSALO_TEST(StatusOptionsTest)
#include "status_options_test.moc"
