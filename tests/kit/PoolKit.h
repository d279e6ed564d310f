#pragma once

#include <chrono>
#include <thread>

#include "runtime/AsyncTaskPool.h"

namespace testkit {

// Waits, from a thread of the test's own, until the pool refuses work of the kind: from the moment its
// destruction stops the kind, before it joins the kind's worker. The probes it queues meanwhile are empty and
// are dropped with the rest. The caller keeps the pool alive until then with a task of that kind it holds
// (the join waits for it), and lets that task go only after this returns.
inline bool waitUntilThePoolRefuses(talvik2d::AsyncTaskPool* pool, talvik2d::AsyncTaskPool::TaskKind kind) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (pool->enqueue(kind, talvik2d::EngineTask(), [] {})) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace testkit
