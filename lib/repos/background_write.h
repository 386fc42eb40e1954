#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <exception>

namespace mosalo {

namespace detail {
void logBackgroundFailure(const QString &failurePrefix, const std::exception_ptr &failure);

template <class T>
QCoro::Task<> awaitAndLog(QCoro::Task<T> write, QString failurePrefix)
{
    try {
        co_await std::move(write);
    } catch (...) {
        logBackgroundFailure(failurePrefix, std::current_exception());
    }
}
} // namespace detail

// Lets a write that nobody waits for run to its end, and logs its failure at error level as
// `failurePrefix` followed by the error. Nothing reaches the caller, which has moved on already.
template <class T>
void finishInBackground(QCoro::Task<T> write, QString failurePrefix)
{
    // Not awaited: the task keeps running after its handle goes.
    [[maybe_unused]] auto running = detail::awaitAndLog(std::move(write), std::move(failurePrefix));
}

} // namespace mosalo
