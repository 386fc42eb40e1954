/*
 * Holds one way to end something, a Qt connection or a callback, and uses it at most once. active_
 * decides whether cancel() does anything, and a move takes it along with the rest, so the emptied
 * source does nothing when it is destroyed.
 */
#include "utils/subscription.h"

#include <utility>

namespace mosalo {

Subscription::Subscription(QMetaObject::Connection connection)
    : connection_(std::move(connection))
    , active_(static_cast<bool>(connection_))
{
}

Subscription::Subscription(std::function<void()> onCancel)
    : onCancel_(std::move(onCancel))
    , active_(static_cast<bool>(onCancel_))
{
}

Subscription::Subscription(Subscription &&other) noexcept
    : connection_(std::exchange(other.connection_, {}))
    , onCancel_(std::exchange(other.onCancel_, {}))
    , active_(std::exchange(other.active_, false))
{
}

Subscription &Subscription::operator=(Subscription &&other) noexcept
{
    if (this != &other) {
        // Ends what this object held before taking over the other's; a connection merely
        // overwritten would stay connected.
        cancel();
        connection_ = std::exchange(other.connection_, {});
        onCancel_ = std::exchange(other.onCancel_, {});
        active_ = std::exchange(other.active_, false);
    }
    return *this;
}

Subscription::~Subscription()
{
    cancel();
}

void Subscription::cancel()
{
    if (!active_)
        return;
    // Cleared before the callback runs, so that a cancel() from inside it returns at once.
    active_ = false;
    QObject::disconnect(connection_);
    connection_ = {};
    // Moved out first: the callback may drop the last reference to whatever owns it.
    if (auto onCancel = std::exchange(onCancel_, {}))
        onCancel();
}

} // namespace mosalo
