#pragma once

#include <QObject>

#include <utility>

namespace mosalo {

class ReplayingValueBase : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    [[nodiscard]] bool isClosed() const { return closed_; }
    void close() { closed_ = true; }

Q_SIGNALS:
    void changed();

protected:
    bool closed_ = false;
};

// A value that a new listener can always read: connect to changed(), then read value().
// Every set value is announced, equal or not; after close() nothing more is.
template <class T>
class ReplayingValue final : public ReplayingValueBase {
public:
    explicit ReplayingValue(T initial = T {}, QObject *parent = nullptr)
        : ReplayingValueBase(parent)
        , value_(std::move(initial))
    {
    }

    [[nodiscard]] const T &value() const { return value_; }

    void setValue(T next)
    {
        if (closed_)
            return;
        value_ = std::move(next);
        Q_EMIT changed();
    }

private:
    T value_;
};

} // namespace mosalo
