#include "runtime/Log.h"
#include "runtime/AsyncTaskPool.h"

#include <cstdio>
#include <new>

#include "runtime/Scheduler.h"

namespace talvik2d {

namespace {

AsyncTaskPool* g_instance = nullptr;

std::mutex g_providerMutex;
AsyncTaskPool::SchedulerProvider g_schedulerProvider;

} // namespace

void AsyncTaskPool::setSchedulerProvider(SchedulerProvider provider) {
    std::lock_guard<std::mutex> lock(g_providerMutex);
    g_schedulerProvider = std::move(provider);
}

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

void AsyncTaskPool::postCompletion(ThreadTasks::Completion completion) {
    Scheduler* scheduler = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_providerMutex);
        if (g_schedulerProvider) scheduler = g_schedulerProvider();
    }
    if (!scheduler) {
        log("%s", "AsyncTaskPool: no scheduler, completion dropped");
        return;
    }
    scheduler->performFunctionInTalvikThread([completion]() {
        if (completion.callback) completion.callback(completion.argument);
    });
}

// Started in the body: the worker must not see the queues and the mutex before they are built.
AsyncTaskPool::ThreadTasks::ThreadTasks() {
    _worker = std::thread([this] { run(); });
}

AsyncTaskPool::ThreadTasks::~ThreadTasks() { stop(); }

void AsyncTaskPool::ThreadTasks::run() {
    for (;;) {
        std::function<void()> task;
        Completion completion;
        {
            std::unique_lock<std::mutex> lock(_queueMutex);
            _condition.wait(lock, [this] { return _stop || !_tasks.empty(); });
            if (_tasks.empty()) return;
            task = std::move(_tasks.front());
            _tasks.pop();
            completion = std::move(_completions.front());
            _completions.pop();
        }
        task();
        postCompletion(std::move(completion));
    }
}

void AsyncTaskPool::ThreadTasks::clear() {
    std::lock_guard<std::mutex> lock(_queueMutex);
    _tasks = {};
    _completions = {};
}

void AsyncTaskPool::ThreadTasks::stop() {
    {
        std::lock_guard<std::mutex> lock(_queueMutex);
        _stop = true;
        _tasks = {};
        _completions = {};
    }
    _condition.notify_all();
    if (_worker.joinable()) _worker.join();
}

} // namespace talvik2d
