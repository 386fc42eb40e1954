/*
 * Hands chunks from the receiving thread to one writer thread through a queue guarded by a mutex.
 * write() queues a chunk and wakes run(), which takes one at a time and writes it with the mutex
 * released. The first failed write is kept in error_; it empties the queue, and later chunks are
 * dropped. Chunks reach the disk once open() has succeeded, and finish() or the destructor ends
 * the thread through stop_.
 */
#include "archive_writer.h"

namespace mosalo {

ArchiveWriter::ArchiveWriter(std::function<void()> drained)
    : drained_(std::move(drained))
{
}

ArchiveWriter::~ArchiveWriter()
{
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
    file_.close();
}

std::optional<QString> ArchiveWriter::open(const QString &path)
{
    file_.setFileName(path);
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return file_.errorString();
    thread_ = std::thread([this] { run(); });
    return std::nullopt;
}

void ArchiveWriter::write(QByteArray chunk)
{
    {
        const std::lock_guard lock(mutex_);
        if (error_ || stop_)
            return;
        pending_ += chunk.size();
        queue_.push_back(std::move(chunk));
    }
    wake_.notify_one();
}

qint64 ArchiveWriter::pending() const
{
    const std::lock_guard lock(mutex_);
    return pending_;
}

std::optional<QString> ArchiveWriter::error() const
{
    const std::lock_guard lock(mutex_);
    return error_;
}

void ArchiveWriter::forgetReceiver()
{
    const std::lock_guard lock(mutex_);
    drained_ = nullptr;
}

std::optional<QString> ArchiveWriter::finish()
{
    std::unique_lock lock(mutex_);
    // An empty queue is not enough, since the last chunk may still be on its way to the file;
    // writing_ covers that gap.
    idle_.wait(lock, [this] { return (queue_.empty() && !writing_) || stop_; });
    stop_ = true;
    lock.unlock();
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
    file_.close();
    if (!error_ && file_.error() != QFileDevice::NoError)
        error_ = file_.errorString();
    return error_;
}

void ArchiveWriter::run()
{
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
        if (queue_.empty() && stop_)
            return;
        QByteArray chunk = std::move(queue_.front());
        queue_.pop_front();
        writing_ = true;
        lock.unlock();
        const qint64 written = file_.write(chunk);
        lock.lock();
        writing_ = false;
        pending_ -= chunk.size();
        if (written != chunk.size() && !error_) {
            error_ = file_.errorString();
            queue_.clear();
            pending_ = 0;
        }
        if (queue_.empty()) {
            idle_.notify_all();
            // Runs with the mutex held, so no call is under way once forgetReceiver() returns. The
            // callback must not call back into the writer, which would lock the mutex again.
            if (drained_)
                drained_();
        }
    }
}

} // namespace mosalo
