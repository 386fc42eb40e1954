#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace mosalo {

// Writes a download to its file on a thread of its own, so that a slow disk (or the kernel holding
// back a fast writer) never stalls the thread that receives the data. The receiver watches
// pending() to stop reading while much is queued, and hears from `drained` (called on the
// writer's thread) when the queue has emptied.
class ArchiveWriter final {
public:
    explicit ArchiveWriter(std::function<void()> drained);
    // Stops after the write in progress; the file stays as it is.
    ~ArchiveWriter();
    ArchiveWriter(const ArchiveWriter &) = delete;
    ArchiveWriter &operator=(const ArchiveWriter &) = delete;

    // Creates (or empties) the file and starts the writer's thread; the reason on failure.
    std::optional<QString> open(const QString &path);
    [[nodiscard]] QString path() const { return file_.fileName(); }
    void write(QByteArray chunk);
    // The bytes queued and not yet written.
    [[nodiscard]] qint64 pending() const;
    // Why a write failed, once one has (later chunks are dropped).
    [[nodiscard]] std::optional<QString> error() const;
    // Forgets the drained callback (before the receiver goes).
    void forgetReceiver();
    // Waits until everything queued is written and closes the file; the reason a write failed.
    // Blocks: call it off the UI thread.
    std::optional<QString> finish();

private:
    void run();

    QFile file_;
    std::function<void()> drained_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<QByteArray> queue_;
    qint64 pending_ = 0;
    bool writing_ = false;
    bool stop_ = false;
    std::optional<QString> error_;
    std::thread thread_;
};

} // namespace mosalo
