/*
 * Runs the closing and recomputing of a state holder: connections and subscriptions collected by
 * track() last until close(), and scheduleRecompute() posts one queued call that ends in the
 * virtual recompute(). closed_ gates every path, so a call that arrives late, even one already
 * queued, recomputes nothing and keeps nothing it was handed.
 */
#include "blocs/state_holder.h"

namespace mosalo {

StateHolderBase::StateHolderBase(QObject *parent)
    : QObject(parent)
{
}

StateHolderBase::~StateHolderBase()
{
    // Set before ~QObject clears the QPointers, so a LifeGuard on this holder already reads as
    // dead while the members go.
    closed_ = true;
}

void StateHolderBase::close()
{
    if (closed_)
        return;
    closed_ = true;
    recomputeScheduled_ = false;
    // Moved out first: a cancel callback may call back into the holder.
    auto subscriptions = std::move(subscriptions_);
    subscriptions_.clear();
    for (auto &subscription : subscriptions)
        subscription.cancel();
}

void StateHolderBase::scheduleRecompute()
{
    if (closed_ || recomputeScheduled_)
        return;
    recomputeScheduled_ = true;
    // Posted to this object, so it is dropped with it.
    QMetaObject::invokeMethod(this, &StateHolderBase::runScheduledRecompute, Qt::QueuedConnection);
}

void StateHolderBase::runScheduledRecompute()
{
    if (closed_ || !recomputeScheduled_)
        return;
    recomputeScheduled_ = false;
    recompute();
}

QMetaObject::Connection StateHolderBase::track(QMetaObject::Connection connection)
{
    if (closed_) {
        QObject::disconnect(connection);
        return {};
    }
    subscriptions_.emplace_back(connection);
    return connection;
}

void StateHolderBase::track(Subscription subscription)
{
    if (closed_) {
        subscription.cancel();
        return;
    }
    subscriptions_.push_back(std::move(subscription));
}

} // namespace mosalo
