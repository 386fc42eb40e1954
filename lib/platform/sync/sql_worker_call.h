#pragma once

#include "platform/sync/sql_worker_pool.h"
#include "platform/sync/sync_types.h"

#include <QMetaObject>
#include <QObject>

#include <coroutine>
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>

namespace mosalo {

// Awaitable that runs a job on a worker pool and resumes the awaiting coroutine on the thread
// of `context`. The context must outlive the pool's threads (the database joins its workers
// before it is destroyed); a resumption still queued when the context goes is dropped.
template <class T>
class SqlWorkerCall {
public:
    using Job = std::function<T(SqliteConnection &)>;

    SqlWorkerCall(SqlWorkerPool &pool, QObject *context, Job job)
        : pool_(pool)
        , context_(context)
        , job_(std::move(job))
    {
    }

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> handle)
    {
        pool_.post([this, handle](SqliteConnection *connection) {
            try {
                if (!connection)
                    throw SqlError("The database is closed");
                if constexpr (std::is_void_v<T>)
                    job_(*connection);
                else
                    result_.emplace(job_(*connection));
            } catch (...) {
                error_ = std::current_exception();
            }
            QMetaObject::invokeMethod(
                context_, [handle] { handle.resume(); }, Qt::QueuedConnection);
        });
    }

    T await_resume()
    {
        if (error_)
            std::rethrow_exception(error_);
        if constexpr (!std::is_void_v<T>)
            return std::move(*result_);
    }

private:
    SqlWorkerPool &pool_;
    QObject *context_ = nullptr;
    Job job_;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> result_ {};
    std::exception_ptr error_;
};

} // namespace mosalo
