#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <queue>
#include <thread>
#include <vector>

namespace talvik2d {
namespace experimental {

// A fixed set of worker threads with one first-in first-out task queue. Destruction drops the tasks
// still queued, lets running ones finish and joins the threads.
class AudioWorkerPool {
public:
    explicit AudioWorkerPool(int threads, bool detach = false);
    ~AudioWorkerPool();
    AudioWorkerPool(const AudioWorkerPool&) = delete;
    AudioWorkerPool& operator=(const AudioWorkerPool&) = delete;

    void submit(const std::function<void()>& task);

private:
    void work();

    std::vector<std::thread> _threads;
    std::queue<std::function<void()>> _tasks;
    std::mutex _mutex;
    std::condition_variable _condition;
    bool _detach;
    bool _stop = false;
};

} // namespace experimental
} // namespace talvik2d
