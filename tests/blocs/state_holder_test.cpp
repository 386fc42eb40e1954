/*
 * Checks how a state holder publishes its state, gathers bursts of input into one recomputation,
 * and lets go of its sources when closed or destroyed. A small source emits signals by hand; a
 * counter holder follows it and counts what reaches it, so the tests can tell an input that never
 * arrived from one that arrived but published nothing. Work that awaits a signal takes a life
 * guard before suspending and asks it on resuming, before touching its object. Recomputations run
 * from the event loop, so the tests turn it before checking their effects or their absence.
 */
#include "blocs/state_holder.h"
#include "support/test_registry.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace mosalo;

namespace {
// Compared by value: publishing the same count twice must count as no change.
struct CounterState {
    int count = 0;
    bool operator==(const CounterState &) const = default;
};

// Stands in for a repository: a list that changes, and a load that completes later.
class Source final : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void changed(int value);
    void other(int value);
    void loaded(int value);
};

// Follows a source the way a screen's holder follows its repositories: every change only
// schedules a recomputation, which publishes the latest value.
class CounterHolder final : public StateHolder<CounterState> {
public:
    CounterHolder()
        : StateHolder(CounterState {})
    {
    }
    void set(int count) { emitState(CounterState { count }); }

    void follow(Source *source)
    {
        // The two signals are bound in the two available ways, through connectTo here and through
        // track on a plain connection below, so that closing is tested against both. Only this one
        // schedules a recomputation.
        connectTo(source, &Source::changed, [this](int value) {
            ++inputs;
            latest = value;
            scheduleRecompute();
        });
        track(connect(source, &Source::other, this, [this](int) { ++inputs; }));
    }

    void keep(Subscription subscription) { track(std::move(subscription)); }

    // Publishes what the source loads, unless the holder was closed or destroyed meanwhile.
    // `resumedAlive` lives outside the holder, so a test can read it after the holder is gone.
    QCoro::Task<> load(Source *source, bool *resumedAlive)
    {
        // Taken before the await, while the holder surely exists. After the await the holder may
        // be gone, so no member may be read or written until the guard has been asked; the result
        // goes through a pointer for the same reason.
        LifeGuard guard(this);
        const int value = co_await qCoro(source, &Source::loaded);
        *resumedAlive = guard.alive();
        if (!guard.alive())
            co_return;
        ++inputs;
        set(value);
    }

    int inputs = 0;
    int latest = 0;
    int recomputations = 0;

protected:
    // Reads only the latest value, so the inputs in between are never published: after 1 to 100 in
    // one turn, the state goes from 0 straight to 100.
    void recompute() override
    {
        ++recomputations;
        set(latest);
    }
};

// A view that awaits something and then updates itself.
class View final : public QObject {
public:
    // The view is a plain QObject and not a state holder, which shows that the guard works for
    // either.
    QCoro::Task<> show(Source *source, bool *resumedAlive)
    {
        LifeGuard guard(this);
        const int value = co_await qCoro(source, &Source::loaded);
        *resumedAlive = guard.alive();
        if (guard.alive())
            shown = value;
    }
    int shown = 0;
};
} // namespace

class StateHolderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void emitsOnlyWhenTheStateChanges()
    {
        CounterHolder holder;
        QSignalSpy spy(&holder, &StateHolderBase::stateChanged);
        // The holder starts at 0, so this is already no change.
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
        // Closing keeps the last state readable; it is the 5 set afterwards that is refused.
        QCOMPARE(holder.state().count, 0);
        QVERIFY(holder.isClosed());
    }

    void aBurstOfInputsRecomputesOnceOnTheNextTurn()
    {
        Source source;
        CounterHolder holder;
        holder.follow(&source);
        QSignalSpy spy(&holder, &StateHolderBase::stateChanged);
        for (int i = 1; i <= 100; ++i)
            Q_EMIT source.changed(i);
        QCOMPARE(holder.inputs, 100);
        QCOMPARE(holder.recomputations, 0); // nothing before the event loop turns
        QVERIFY(holder.isRecomputeScheduled());

        QTRY_COMPARE(holder.recomputations, 1);
        // One more turn of the loop, to show that the burst left no second recomputation waiting.
        QCoreApplication::processEvents();
        QCOMPARE(holder.recomputations, 1);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(holder.state().count, 100);

        // The next input, in a later turn, is recomputed again.
        Q_EMIT source.changed(7);
        QTRY_COMPARE(holder.recomputations, 2);
        QCOMPARE(spy.count(), 2);
        QCOMPARE(holder.state().count, 7);
    }

    void noSlotRunsAfterClose()
    {
        Source source;
        CounterHolder holder;
        holder.follow(&source);
        int cancelled = 0;
        holder.keep(Subscription([&cancelled] { ++cancelled; }));
        QSignalSpy spy(&holder, &StateHolderBase::stateChanged);

        Q_EMIT source.changed(1); // schedules a recomputation that close() must drop
        QCOMPARE(holder.inputs, 1);
        holder.close();
        QCOMPARE(cancelled, 1);
        QVERIFY(!holder.isRecomputeScheduled());

        Q_EMIT source.changed(2);
        Q_EMIT source.other(3);
        // Gives a recomputation that had survived the close the time to run, so the zero counts
        // below mean something.
        QTest::qWait(20);
        QCOMPARE(holder.inputs, 1);
        QCOMPARE(holder.recomputations, 0);
        QCOMPARE(spy.count(), 0);
        QCOMPARE(holder.state().count, 0);

        // Closing again cancels nothing twice; what is tracked from now on ends at once.
        holder.close();
        QCOMPARE(cancelled, 1);
        holder.keep(Subscription([&cancelled] { ++cancelled; }));
        QCOMPARE(cancelled, 2);
        holder.follow(&source);
        Q_EMIT source.changed(4);
        QCOMPARE(holder.inputs, 1);
    }

    // Covers both kinds of subscription, one around a signal connection and one around a function
    // to call. The count reaches 1 through two cancels of the moved one, and 2 when the last one
    // is dropped at the end of the block; the emptied and the already cancelled ones add nothing
    // as they go.
    void aSubscriptionEndsOnceWithCancelOrWhenDropped()
    {
        Source source;
        int received = 0;
        int cancelled = 0;
        {
            Subscription connection(
                connect(&source, &Source::changed, this, [&received] { ++received; }));
            Subscription watch([&cancelled] { ++cancelled; });
            Q_EMIT source.changed(1);
            QCOMPARE(received, 1);

            Subscription moved = std::move(watch); // moving hands the subscription over whole
            QVERIFY(!watch.isActive());
            QVERIFY(moved.isActive());
            connection.cancel();
            moved.cancel();
            moved.cancel();
            QCOMPARE(cancelled, 1);
            Q_EMIT source.changed(2);
            QCOMPARE(received, 1);

            Subscription dropped([&cancelled] { ++cancelled; });
        }
        QCOMPARE(cancelled, 2);
    }

    void anAwaitThatEndsAfterTheHolderIsReleasedTouchesNothing_data()
    {
        QTest::addColumn<bool>("destroy");
        QTest::newRow("closed") << false;
        QTest::newRow("destroyed") << true; // under AddressSanitizer a touch would abort
    }

    void anAwaitThatEndsAfterTheHolderIsReleasedTouchesNothing()
    {
        QFETCH(bool, destroy);
        Source source;
        auto holder = std::make_unique<CounterHolder>();
        QSignalSpy spy(holder.get(), &StateHolderBase::stateChanged);
        // Starts as the opposite of the expected result, so the check at the end also proves that
        // the coroutine resumed and wrote to it.
        bool resumedAlive = true;
        auto task = holder->load(&source, &resumedAlive);
        QVERIFY(!task.isReady());

        if (destroy)
            holder.reset();
        else
            holder->close();
        // The source outlives the holder, so the signal still comes and the await can end; only
        // the guard keeps the rest of the coroutine from running.
        Q_EMIT source.loaded(9);

        QTRY_VERIFY(task.isReady());
        QVERIFY(!resumedAlive);
        // In the destroyed case there is no holder left to ask, so the finished task and the
        // guard's answer are all that can be checked.
        if (!destroy) {
            QCOMPARE(holder->inputs, 0);
            QCOMPARE(holder->state().count, 0);
            QCOMPARE(spy.count(), 0);
        }
    }

    void anAwaitThatEndsWhileTheHolderIsOpenPublishes()
    {
        Source source;
        CounterHolder holder;
        bool resumedAlive = false;
        auto task = holder.load(&source, &resumedAlive);
        Q_EMIT source.loaded(9);
        QTRY_VERIFY(task.isReady());
        QVERIFY(resumedAlive);
        QCOMPARE(holder.state().count, 9);
    }

    // Two views await the same signal and one is destroyed before it comes. The single emission
    // must update the survivor to 4 and leave the other coroutine to finish without touching its
    // view.
    void aViewsGuardEndsWithTheView()
    {
        Source source;
        auto shownView = std::make_unique<View>();
        auto goneView = std::make_unique<View>();
        bool shownAlive = false;
        bool goneAlive = true;
        auto shown = shownView->show(&source, &shownAlive);
        auto gone = goneView->show(&source, &goneAlive);
        goneView.reset();
        Q_EMIT source.loaded(4);
        QTRY_VERIFY(shown.isReady() && gone.isReady());
        QVERIFY(shownAlive);
        QCOMPARE(shownView->shown, 4);
        QVERIFY(!goneAlive);
    }
};

MOSALO_TEST(StateHolderTest)
#include "state_holder_test.moc"
