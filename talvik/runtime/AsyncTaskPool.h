#pragma once

#include <array>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <queue>
#include <thread>
#include <utility>

namespace talvik2d {

class Scheduler;

// Runs tasks on one worker thread per kind and calls each task's completion on the engine thread through
// Scheduler::performFunctionInTalvikThread. Tasks of one kind run one at a time in the order given.
class AsyncTaskPool {
public:
    enum class TaskKind {
        LOADING = 0,
        GENERAL = 1,
        UNPACKING = 2,
    };
    static constexpr int KIND_COUNT = 3;

    // The scheduler that receives completions, looked up when a task finishes (from the worker thread).
    using SchedulerProvider = std::function<Scheduler*()>;
    // Kept across destroyInstance. Without a provider, or when it gives null, completions are dropped.
    static void setSchedulerProvider(SchedulerProvider provider);

    // Created on first use, its three workers start at once; null when the pool cannot be allocated.
    static AsyncTaskPool* getInstance();
    // Stops and joins the workers (kinds 2, 1, 0); a running task finishes and its completion is still posted.
    static void destroyInstance();

    // Drops the kind's queued tasks and their completions; a running task finishes.
    void stopTasks(TaskKind kind);

    // The task runs on the kind's worker; afterwards callback(argument) runs on the engine thread.
    // False when the kind is unknown or its worker stopped accepting tasks (nothing is queued).
    template <class F>
    bool enqueue(TaskKind kind, const std::function<void(void*)>& callback, void* argument, F&& task) {
        ThreadTasks* tasks = tasksFor(kind, "enqueue");
        return tasks && tasks->enqueue(callback, argument, std::forward<F>(task));
    }

    class ThreadTasks {
    public:
        struct Completion {
            std::function<void(void*)> callback;
            void* argument = nullptr;
        };

        ThreadTasks();
        ~ThreadTasks();
        ThreadTasks(const ThreadTasks&) = delete;
        ThreadTasks& operator=(const ThreadTasks&) = delete;

        template <class F> bool enqueue(const std::function<void(void*)>& callback, void* argument, F task) {
            {
                std::lock_guard<std::mutex> lock(_queueMutex);
                if (_stop) return false;
                _tasks.emplace([task]() mutable { task(); });
                _completions.push(Completion{callback, argument});
            }
            _condition.notify_one();
            return true;
        }
        void clear();
        // Sets the stop flag, drops what is queued and joins the worker.
        void stop();

    private:
        void run();

        std::thread _worker;
        std::queue<std::function<void()>> _tasks;
        std::queue<Completion> _completions;
        std::mutex _queueMutex;
        std::condition_variable _condition;
        bool _stop = false;
    };

private:
    AsyncTaskPool() = default;
    ~AsyncTaskPool();
    AsyncTaskPool(const AsyncTaskPool&) = delete;
    AsyncTaskPool& operator=(const AsyncTaskPool&) = delete;

    // Null, with a log line, for a kind outside the three (scripts pass the number).
    ThreadTasks* tasksFor(TaskKind kind, const char* operation);
    static void postCompletion(ThreadTasks::Completion completion);

    std::array<ThreadTasks, KIND_COUNT> _threadTasks;
};

} // namespace talvik2d
