#include "runtime/Log.h"
#include "runtime/AsyncTaskPool.h"

#include <cstdio>
#include <new>

#include "runtime/Director.h"

namespace talvik2d {

namespace {

AsyncTaskPool* g_instance = nullptr;

} // namespace

AsyncTaskPool* AsyncTaskPool::getInstance() {
    if (!g_instance) g_instance = new (std::nothrow) AsyncTaskPool();
    return g_instance;
}

void AsyncTaskPool::destroyInstance() {
    delete g_instance;
    g_instance = nullptr;
}

AsyncTaskPool::~AsyncTaskPool() {
    for (int kind = KIND_COUNT - 1; kind >= 0; --kind) _threadTasks[kind].stop();
}

AsyncTaskPool::ThreadTasks* AsyncTaskPool::tasksFor(TaskKind kind, const char* operation) {
    const int index = static_cast<int>(kind);
    if (index < 0 || index >= KIND_COUNT) {
        char line[96];
        std::snprintf(line, sizeof(line), "AsyncTaskPool::%s: no task kind %d", operation, index);
        log("%s", line);
        return nullptr;
    }
    return &_threadTasks[index];
}

void AsyncTaskPool::stopTasks(TaskKind kind) {
    if (ThreadTasks* tasks = tasksFor(kind, "stopTasks")) tasks->clear();
}

// Started in the body: the worker must not see the queue and the mutex before they are built.
AsyncTaskPool::ThreadTasks::ThreadTasks() {
    _worker = std::thread([this] { run(); });
}

AsyncTaskPool::ThreadTasks::~ThreadTasks() { stop(); }

bool AsyncTaskPool::ThreadTasks::enqueue(EngineTask completion, std::function<void()> task) {
    {
        std::lock_guard<std::mutex> lock(_queueMutex);
        if (_stop) return false;
        _jobs.push(Job{std::move(task), std::move(completion)});
    }
    _condition.notify_one();
    return true;
}

void AsyncTaskPool::ThreadTasks::run() {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(_queueMutex);
            _condition.wait(lock, [this] { return _stop || !_jobs.empty(); });
            if (_jobs.empty()) return;
            job = std::move(_jobs.front());
            _jobs.pop();
        }
        if (job.task) job.task();
        // Handed over whatever happens to the game meanwhile: what the completion holds is the engine
        // thread's to let go, never this worker's.
        if (job.completion) Director::performInEngineThread(std::move(job.completion));
    }
}

void AsyncTaskPool::ThreadTasks::clear() {
    std::queue<Job> dropped;
    {
        std::lock_guard<std::mutex> lock(_queueMutex);
        dropped.swap(_jobs);
    }
    // Let go outside the lock: what a completion holds may queue again as it goes.
}

void AsyncTaskPool::ThreadTasks::stop() {
    std::queue<Job> dropped;
    {
        std::lock_guard<std::mutex> lock(_queueMutex);
        _stop = true;
        dropped.swap(_jobs);
    }
    _condition.notify_all();
    if (_worker.joinable()) _worker.join();
}

} // namespace talvik2d
