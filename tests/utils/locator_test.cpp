/*
 * Checks the Locator, which owns one instance per type, and the clock that appClock() hands out.
 * The helper types write a number into a shared list when they are destroyed, which makes the
 * order of destruction visible.
 */
#include "support/test_registry.h"
#include "utils/clock.h"
#include "utils/locator.h"

#include <QTest>

using namespace mosalo;

namespace {
struct Service {
    explicit Service(int v, std::vector<int> *log = nullptr)
        : value(v)
        , destroyed(log)
    {
    }
    // Logging is optional: without a list the destructor does nothing.
    ~Service()
    {
        if (destroyed)
            destroyed->push_back(value);
    }
    int value = 0;
    std::vector<int> *destroyed = nullptr;
};
// A second type for the Locator to tell apart; its Service member does the logging when it is
// destroyed.
struct Other {
    explicit Other(int v, std::vector<int> *log)
        : service(v, log)
    {
    }
    Service service;
};
} // namespace

class LocatorTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void givesBackTheRegisteredInstance()
    {
        Locator locator;
        auto &registered = locator.emplace<Service>(7);
        // Comparing addresses shows that get() returns the stored object itself, not a copy.
        QCOMPARE(&locator.get<Service>(), &registered);
        QCOMPARE(locator.get<Service>().value, 7);
        QVERIFY(locator.isRegistered<Service>());
        QVERIFY(!locator.isRegistered<Other>());
    }

    void failsForATypeNobodyRegistered()
    {
        Locator locator;
        QVERIFY_THROWS_EXCEPTION(std::logic_error, (void)locator.get<Service>());
        // For a missing type find() gives null where get() throws.
        QCOMPARE(locator.find<Service>(), nullptr);
    }

    void replacesAnEarlierRegistration()
    {
        Locator locator;
        locator.emplace<Service>(1);
        locator.emplace<Service>(2);
        QCOMPARE(locator.get<Service>().value, 2);
    }

    void resetDestroysInReverseOrderOfRegistration()
    {
        // Declared before the locator so that it outlives it: the destructors write into this
        // list.
        std::vector<int> destroyed;
        Locator locator;
        locator.emplace<Service>(1, &destroyed);
        locator.emplace<Other>(2, &destroyed);
        locator.reset();
        // Other was registered last, so its 2 comes first.
        QCOMPARE(destroyed, (std::vector<int> { 2, 1 }));
        QVERIFY(!locator.isRegistered<Service>());
    }

    void appClockIsTheClockPutIn()
    {
        const QDateTime start(QDate(2024, 5, 1), QTime(9, 30), Qt::UTC);
        auto clock = std::make_shared<ManualClock>(start);
        setAppClock(clock);
        QCOMPARE(appClock().now(), start);
        clock->advanceMs(1500);
        QCOMPARE(appClock().nowMs(), start.toMSecsSinceEpoch() + 1500);
        // A null clock brings back system time, so the manual one doesn't stay on for later tests.
        setAppClock(nullptr);
        // The two readings happen at different moments, so a minute of difference is allowed.
        QVERIFY(qAbs(appClock().nowMs() - QDateTime::currentMSecsSinceEpoch()) < 60'000);
    }
};

MOSALO_TEST(LocatorTest)
#include "locator_test.moc"
