#include "sound/AudioWorkerPool.h"

#include <cstdio>
#include <exception>

namespace talvik2d {
namespace experimental {

AudioWorkerPool::AudioWorkerPool(int threads, bool detach) : _detach(detach) {
    for (int i = 0; i < threads; ++i) _threads.emplace_back(&AudioWorkerPool::work, this);
}

AudioWorkerPool::~AudioWorkerPool() {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _stop = true;
    }
    _condition.notify_all();
    for (std::thread& thread : _threads) {
        if (_detach)
            thread.detach();
        else
            thread.join();
    }
}

void AudioWorkerPool::submit(const std::function<void()>& task) {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _tasks.push(task);
    }
    _condition.notify_one();
}

void AudioWorkerPool::work() {
    std::unique_lock<std::mutex> lock(_mutex);
    while (!_stop) {
        if (_tasks.empty()) {
            _condition.wait(lock);
            continue;
        }
        std::function<void()> task = std::move(_tasks.front());
        _tasks.pop();
        lock.unlock();
        // An exception must not end the process from a worker: the task is over, the pool goes on.
        try {
            task();
        } catch (const std::exception& error) {
            std::printf("AudioWorkerPool: a task failed: %s\n", error.what());
        } catch (...) {
            std::printf("AudioWorkerPool: a task failed\n");
        }
        lock.lock();
    }
}

} // namespace experimental
} // namespace talvik2d
