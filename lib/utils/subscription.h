#pragma once

#include <QMetaObject>
#include <QObject>

#include <functional>

namespace mosalo {

// One subscription to something outside its owner: a signal connection, a watch, a stream.
// cancel() ends it for good and may be called again; dropping the object cancels it too, so a
// subscription lasts exactly as long as whoever keeps it.
class Subscription final {
public:
    Subscription() = default;
    explicit Subscription(QMetaObject::Connection connection);
    // `onCancel` runs once, on the first cancel() (or when the subscription is dropped).
    explicit Subscription(std::function<void()> onCancel);
    Subscription(Subscription &&other) noexcept;
    Subscription &operator=(Subscription &&other) noexcept;
    Subscription(const Subscription &) = delete;
    Subscription &operator=(const Subscription &) = delete;
    ~Subscription();

    void cancel();
    [[nodiscard]] bool isActive() const { return active_; }

private:
    QMetaObject::Connection connection_;
    std::function<void()> onCancel_;
    bool active_ = false;
};

} // namespace mosalo
