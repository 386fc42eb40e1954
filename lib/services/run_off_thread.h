#pragma once

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <functional>

namespace mosalo {

// Runs `work` on a worker thread and hands back its result or rethrows its own exception
// (QtConcurrent would otherwise wrap anything but a QException). One callable, no parameter
// pack: GCC 12 mishandles the copies of packed coroutine parameters.
template <class Result>
QCoro::Task<Result> runOffThread(std::function<Result()> work)
{
    struct Outcome {
        Result value {};
        std::exception_ptr failure;
    };
    // Built before the co_await: GCC 12 destroys temporaries of an awaited expression twice.
    auto job = [work = std::move(work)]() -> Outcome {
        try {
            return { work(), nullptr };
        } catch (...) {
            return { Result {}, std::current_exception() };
        }
    };
    QFuture<Outcome> future = QtConcurrent::run(std::move(job));
    const Outcome outcome = co_await future;
    if (outcome.failure)
        std::rethrow_exception(outcome.failure);
    co_return outcome.value;
}

} // namespace mosalo
