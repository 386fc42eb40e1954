#include "platform/sync/sql_worker_pool.h"

#include "platform/sync/sqlite_connection.h"
#include "utils/logger.h"

namespace mosalo {

SqlWorkerPool::SqlWorkerPool(int threads, Opener open)
    : open_(std::move(open))
{
    for (int i = 0; i < threads; ++i)
        threads_.emplace_back([this] { run(); });
}

SqlWorkerPool::~SqlWorkerPool()
{
    stop();
}

void SqlWorkerPool::post(Job job)
{
    {
        std::lock_guard lock(mutex_);
        if (!stopping_) {
            jobs_.push_back(std::move(job));
            wake_.notify_one();
            return;
        }
    }
    job(nullptr);
}

void SqlWorkerPool::stop()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto &thread : threads_) {
        if (thread.joinable())
            thread.join();
    }
    threads_.clear();
}

void SqlWorkerPool::run()
{
    std::unique_ptr<SqliteConnection> connection;
    try {
        connection = open_();
    } catch (const std::exception &error) {
        logger().e(std::string("Could not open a database connection: ") + error.what());
    }
    while (true) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (jobs_.empty())
                break;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job(connection.get());
    }
    // One after another: a connection folds the write-ahead log back into the file and removes
    // it only when it is the last one open, and two closing at once each see the other.
    std::lock_guard lock(closing_);
    connection.reset();
}

} // namespace mosalo
