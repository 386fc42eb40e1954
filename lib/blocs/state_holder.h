#pragma once

#include <QObject>

#include <utility>

namespace mosalo {

class StateHolderBase : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    [[nodiscard]] bool isClosed() const { return closed_; }

    // Stops every further emission. Subclasses release their subscriptions, then call this.
    virtual void close() { closed_ = true; }

Q_SIGNALS:
    void stateChanged();

private:
    bool closed_ = false;
};

// Base of the screens' state holders: a current state, announced by stateChanged() only when
// it really changes, and never after close().
template <class State>
class StateHolder : public StateHolderBase {
public:
    [[nodiscard]] const State &state() const { return state_; }

protected:
    explicit StateHolder(State initial, QObject *parent = nullptr)
        : StateHolderBase(parent), state_(std::move(initial))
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
