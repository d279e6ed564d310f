#pragma once

#include <array>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <queue>
#include <thread>
#include <utility>

#include "runtime/EngineTask.h"

namespace talvik2d {

// Runs tasks on one worker thread per kind, and hands each task's completion to the engine thread as
// Director::performInEngineThread does: the current game's next frame runs it, or, while no director exists,
// it waits for the next one. Tasks of one kind run one at a time in the order given.
// A completion is an EngineTask: what it holds is let go on the engine thread, after it ran or when it is
// dropped unrun (stopTasks, the pool's destruction, the end of the game it was handed to, the application's
// end), never on a worker. A task itself runs and goes on its worker: it holds no engine object.
class AsyncTaskPool {
public:
    enum class TaskKind {
        LOADING = 0,
        GENERAL = 1,
        UNPACKING = 2,
    };
    static constexpr int KIND_COUNT = 3;

    // Created on first use, its three workers start at once; null when the pool cannot be allocated.
    static AsyncTaskPool* getInstance();
    // Engine thread. Stops and joins the workers (kinds 2, 1, 0): what is queued is dropped; a running task
    // finishes and its completion is still handed over.
    static void destroyInstance();

    // Engine thread: drops the kind's queued tasks and their completions; a running task finishes.
    void stopTasks(TaskKind kind);

    // Engine thread: the task runs on the kind's worker, then the completion on the engine thread.
    // False when the kind is unknown or its worker stopped accepting tasks: nothing is queued and the
    // completion is dropped here.
    template <class F> bool enqueue(TaskKind kind, EngineTask completion, F&& task) {
        ThreadTasks* tasks = tasksFor(kind, "enqueue");
        return tasks && tasks->enqueue(std::move(completion), std::function<void()>(std::forward<F>(task)));
    }
    // The same with callback(argument) as the completion; an empty callback gives none.
    template <class F> bool enqueue(TaskKind kind, std::function<void(void*)> callback, void* argument, F&& task) {
        EngineTask completion;
        if (callback) completion = [callback = std::move(callback), argument] { callback(argument); };
        return enqueue(kind, std::move(completion), std::forward<F>(task));
    }

private:
    class ThreadTasks {
    public:
        ThreadTasks();
        ~ThreadTasks();
        ThreadTasks(const ThreadTasks&) = delete;
        ThreadTasks& operator=(const ThreadTasks&) = delete;

        bool enqueue(EngineTask completion, std::function<void()> task);
        // Drops what is queued (on the calling thread, outside the lock).
        void clear();
        // Sets the stop flag, drops what is queued and joins the worker.
        void stop();

    private:
        struct Job {
            std::function<void()> task;
            EngineTask completion;
        };
        void run();

        std::thread _worker;
        std::queue<Job> _jobs;
        std::mutex _queueMutex;
        std::condition_variable _condition;
        bool _stop = false;
    };

    AsyncTaskPool() = default;
    ~AsyncTaskPool();
    AsyncTaskPool(const AsyncTaskPool&) = delete;
    AsyncTaskPool& operator=(const AsyncTaskPool&) = delete;

    // Null, with a log line, for a kind outside the three (scripts pass the number).
    ThreadTasks* tasksFor(TaskKind kind, const char* operation);

    std::array<ThreadTasks, KIND_COUNT> _threadTasks;
};

} // namespace talvik2d
