#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace mosalo {

class SqliteConnection;

// Threads that each own one SQLite connection and take jobs from one queue in the order they
// were posted. With one thread the jobs also run one after the other; with several, a job
// goes to whichever thread is free. A job gets its thread's connection, or null when the
// connection could not be opened (openError() says why). Jobs never touch QObjects.
class SqlWorkerPool final {
public:
    using Job = std::function<void(SqliteConnection *)>;
    using Opener = std::function<std::unique_ptr<SqliteConnection>()>;

    SqlWorkerPool(int threads, Opener open);
    // Runs the jobs still queued, then closes the connections and joins the threads.
    ~SqlWorkerPool();
    SqlWorkerPool(const SqlWorkerPool &) = delete;
    SqlWorkerPool &operator=(const SqlWorkerPool &) = delete;

    void post(Job job);
    // Lets the queued jobs finish, closes the connections and joins the threads; later posts
    // run with a null connection.
    void stop();

private:
    void run();

    Opener open_;
    std::mutex mutex_;
    std::mutex closing_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

} // namespace mosalo
