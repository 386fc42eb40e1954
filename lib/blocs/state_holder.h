#pragma once

#include "utils/subscription.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <functional>
#include <utility>
#include <vector>

namespace mosalo {

class StateHolderBase : public QObject {
    Q_OBJECT
public:
    explicit StateHolderBase(QObject *parent = nullptr);
    ~StateHolderBase() override;

    [[nodiscard]] bool isClosed() const { return closed_; }

    // Releases the holder for good: cancels every tracked connection and subscription, drops a
    // pending recomputation and stops every further emission; a LifeGuard taken before says so
    // afterwards. Subclasses release what else they own, then call this. A second call does
    // nothing.
    virtual void close();

    // Queues one call of recompute() for the next turn of the event loop, however often it is
    // asked for before then, so a burst of store notifications costs one recomputation.
    // Nothing is queued or run once the holder is closed.
    void scheduleRecompute();
    [[nodiscard]] bool isRecomputeScheduled() const { return recomputeScheduled_; }

Q_SIGNALS:
    void stateChanged();

protected:
    // Derives the state from the inputs again; what scheduleRecompute() runs.
    virtual void recompute() { }

    // Ends `connection` with close(). A connection handed to a closed holder ends at once.
    QMetaObject::Connection track(QMetaObject::Connection connection);
    void track(Subscription subscription);

    // Connects `signal` of `sender` to `functor` run in this holder's context and tracks it:
    // the functor stops running at close() as well as when either object is destroyed.
    template <class Sender, class Signal, class Functor>
    QMetaObject::Connection connectTo(const Sender *sender, Signal signal, Functor &&functor)
    {
        return track(QObject::connect(sender, signal, this, std::forward<Functor>(functor)));
    }

private:
    void runScheduledRecompute();

    bool closed_ = false;
    bool recomputeScheduled_ = false;
    std::vector<Subscription> subscriptions_;
};

// Taken before a co_await and read after it: whether the object the coroutine works for is
// still there and, for a state holder, not closed. A coroutine returns without touching
// anything of its object when alive() is false:
//
//     LifeGuard guard(this);
//     const auto kits = co_await repository_->load();
//     if (!guard.alive())
//         co_return; // closed or gone while loading
class LifeGuard final {
public:
    explicit LifeGuard(const QObject *object)
        : object_(object)
    {
    }
    explicit LifeGuard(const StateHolderBase *holder)
        : object_(holder)
        , holder_(holder)
    {
    }

    [[nodiscard]] bool alive() const { return object_ && !(holder_ && holder_->isClosed()); }
    explicit operator bool() const { return alive(); }

private:
    QPointer<const QObject> object_;
    // Read only while object_ says the holder still exists.
    const StateHolderBase *holder_ = nullptr;
};

// Base of the screens' state holders: a current state, announced by stateChanged() only when
// it really changes, and never after close().
template <class State>
class StateHolder : public StateHolderBase {
public:
    [[nodiscard]] const State &state() const { return state_; }

protected:
    explicit StateHolder(State initial, QObject *parent = nullptr)
        : StateHolderBase(parent)
        , state_(std::move(initial))
    {
    }

    void emitState(State next)
    {
        if (isClosed() || next == state_)
            return;
        state_ = std::move(next);
        Q_EMIT stateChanged();
    }

private:
    State state_;
};

} // namespace mosalo
