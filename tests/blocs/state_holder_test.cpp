#include "blocs/state_holder.h"
#include "support/test_registry.h"

#include <QSignalSpy>
#include <QTest>

using namespace mosalo;

namespace {
struct CounterState {
    int count = 0;
    bool operator==(const CounterState &) const = default;
};

class CounterHolder final : public StateHolder<CounterState> {
public:
    CounterHolder() : StateHolder(CounterState{}) {}
    void set(int count) { emitState(CounterState{count}); }
};
} // namespace

class StateHolderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void emitsOnlyWhenTheStateChanges()
    {
        CounterHolder holder;
        QSignalSpy spy(&holder, &StateHolderBase::stateChanged);
        holder.set(0);
        QCOMPARE(spy.count(), 0);
        holder.set(3);
        holder.set(3);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(holder.state().count, 3);
    }

    void emitsNothingAfterClose()
    {
        CounterHolder holder;
        QSignalSpy spy(&holder, &StateHolderBase::stateChanged);
        holder.close();
        holder.set(5);
        QCOMPARE(spy.count(), 0);
        QCOMPARE(holder.state().count, 0);
        QVERIFY(holder.isClosed());
    }
};

MOSALO_TEST(StateHolderTest)
#include "state_holder_test.moc"
