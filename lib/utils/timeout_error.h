#pragma once

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

namespace mosalo {

// A bounded wait ran out before the awaited work finished.
class TimeoutError final : public std::runtime_error {
public:
    explicit TimeoutError(const QString &what);
};

namespace detail {
// Tells a waiter that the raced task has finished.
class TaskFinished final : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void finished();
};

template <class T>
struct RaceState {
    std::optional<T> value;
    std::exception_ptr failure;
    bool done = false;
    TaskFinished notifier;
};
} // namespace detail

// Waits for `task` at most `limit`. Absent when the time ran out; the task then goes on
// unobserved and its result is dropped. A failure of the task is rethrown.
template <class T>
QCoro::Task<std::optional<T>> awaitWithin(QCoro::Task<T> task, std::chrono::milliseconds limit)
{
    auto state = std::make_shared<detail::RaceState<T>>();
    auto runner
        = [](QCoro::Task<T> inner, std::shared_ptr<detail::RaceState<T>> shared) -> QCoro::Task<> {
        try {
            shared->value.emplace(co_await std::move(inner));
        } catch (...) {
            shared->failure = std::current_exception();
        }
        shared->done = true;
        Q_EMIT shared->notifier.finished();
    };
    // When the time runs out the runner's frame outlives this wait: QCoro frees it once the
    // raced task ends, and the shared state lives as long as the frame.
    [[maybe_unused]] auto running = runner(std::move(task), state);
    if (!state->done)
        co_await qCoro(&state->notifier, &detail::TaskFinished::finished, limit);
    if (!state->done)
        co_return std::nullopt;
    if (state->failure)
        std::rethrow_exception(state->failure);
    co_return std::move(state->value);
}

} // namespace mosalo
