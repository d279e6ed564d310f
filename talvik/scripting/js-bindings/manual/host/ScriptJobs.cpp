// The script engine's job queue and its checkpoint: the runtime the host needs, not a binding of its own: no
// table form describes it.
#include "scripting/js-bindings/manual/host/ScriptJobs.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

#include <jsapi.h>
#include <js/Promise.h>

#include "runtime/CallWatchdog.h"
#include "runtime/Log.h"
#include "scripting/js-bindings/manual/host/ScriptErrorReport.h"

namespace talvik2d {

namespace {

using Held = std::unique_ptr<JS::PersistentRootedObject>;

class Queue final : public JS::JobQueue {
public:
    explicit Queue(JSContext* cx) : _cx(cx) {}

    JSObject* getIncumbentGlobal(JSContext* cx) override { return JS::CurrentGlobalOrNull(cx); }

    bool enqueuePromiseJob(JSContext* cx, JS::HandleObject, JS::HandleObject job, JS::HandleObject,
                           JS::HandleObject) override {
        // After the end nothing runs: the job is let go.
        if (_closed) return true;
        _jobs.push_back(std::make_unique<JS::PersistentRootedObject>(cx, job));
        return true;
    }

    void runJobs(JSContext*) override { checkpoint(); }
    bool empty() const override { return _jobs.empty(); }

    // Constant time each way: a loop may reject (and then handle) a great many promises in one call. Promises
    // are known by their engine id, which stays when the collector moves them.
    void track(JS::HandleObject promise, JS::PromiseRejectionHandlingState state) {
        const uint64_t id = JS::GetPromiseID(promise);
        auto found = _unhandledIndex.find(id);
        if (state == JS::PromiseRejectionHandlingState::Handled) {
            if (found == _unhandledIndex.end()) return;
            _unhandled[found->second].reset();
            _unhandledIndex.erase(found);
            // The handled ones' places go once they are most of the list, so it stays within twice the live.
            if (_unhandled.size() >= 64 && _unhandledIndex.size() * 2 < _unhandled.size()) compactUnhandled();
        } else if (!_closed && found == _unhandledIndex.end()) {
            _unhandledIndex.emplace(id, _unhandled.size());
            _unhandled.push_back(std::make_unique<JS::PersistentRootedObject>(_cx, promise));
        }
    }

    void checkpoint() {
        if (_running) return;
        _running = true;
        for (;;) {
            // The run ends (a call was ended): no more script code, the reports' included.
            if (CallWatchdog* watch = CallWatchdog::current(); watch && watch->ending()) {
                drop();
                _running = false;
                return;
            }
            if (_jobs.empty()) break;
            JS::RootedObject job(_cx, _jobs.front()->get());
            _jobs.pop_front();
            JSAutoRealm realm(_cx, job);
            JS::RootedValue ignored(_cx);
            if (!JS::Call(_cx, JS::UndefinedHandleValue, job, JS::HandleValueArray::empty(), &ignored))
                jsb_report_pending_exception(_cx);
        }
        // Reported once: the list is taken first, and telling of a reason may run script code. The first ones
        // in full, the rest counted: a loop of failed loads would otherwise write two lines a promise.
        std::vector<Held> unhandled;
        unhandled.swap(_unhandled);
        _unhandledIndex.clear();
        size_t told = 0, untold = 0;
        for (const Held& held : unhandled) {
            if (!held) continue;
            if (told == kRejectionsToldInFull) {
                ++untold;
                continue;
            }
            ++told;
            JS::RootedObject promise(_cx, held->get());
            JSAutoRealm realm(_cx, promise);
            jsb_report_unhandled_rejection(_cx, promise);
        }
        if (untold)
            log("Uncaught (in promise): %zu more promises were rejected with no handler (the first %zu are above)",
                untold, kRejectionsToldInFull);
        _running = false;
    }

    void drop() {
        _jobs.clear();
        _unhandled.clear();
        _unhandledIndex.clear();
    }
    void close() {
        drop();
        _closed = true;
    }
    size_t size() const { return _jobs.size(); }

private:
    // What the debugger's own evaluations set aside (the engine's protocol for it).
    class Saved final : public SavedJobQueue {
    public:
        explicit Saved(Queue& queue) : _queue(queue) { _jobs.swap(queue._jobs); }
        ~Saved() override { _queue._jobs.swap(_jobs); }

    private:
        Queue& _queue;
        std::deque<Held> _jobs;
    };
    js::UniquePtr<SavedJobQueue> saveJobQueue(JSContext* cx) override {
        auto saved = js::MakeUnique<Saved>(*this);
        if (!saved) JS_ReportOutOfMemory(cx);
        return saved;
    }

    void compactUnhandled() {
        std::vector<Held> live;
        live.reserve(_unhandledIndex.size());
        for (Held& held : _unhandled) {
            if (!held) continue;
            _unhandledIndex[JS::GetPromiseID(*held)] = live.size();
            live.push_back(std::move(held));
        }
        _unhandled.swap(live);
    }

    static constexpr size_t kRejectionsToldInFull = 100;

    JSContext* _cx;
    std::deque<Held> _jobs;
    // In the order they were rejected; a handled one leaves an empty place until the list is compacted.
    std::vector<Held> _unhandled;
    std::unordered_map<uint64_t, size_t> _unhandledIndex; // promise id -> place in _unhandled
    bool _running = false;
    bool _closed = false;
};

Queue* s_queue = nullptr;

void trackRejection(JSContext*, bool, JS::HandleObject promise, JS::PromiseRejectionHandlingState state, void*) {
    if (s_queue) s_queue->track(promise, state);
}

} // namespace

void ScriptJobs::attach(JSContext* cx) {
    if (!cx) return;
    delete s_queue;
    s_queue = new Queue(cx);
    JS::SetJobQueue(cx, s_queue);
    JS::SetPromiseRejectionTrackerCallback(cx, &trackRejection);
    CallWatchdog::setCheckpoint(&ScriptJobs::checkpoint);
}

void ScriptJobs::close(JSContext*) {
    if (s_queue) s_queue->close();
}

void ScriptJobs::detach(JSContext* cx) {
    if (!s_queue) return;
    CallWatchdog::setCheckpoint(nullptr);
    s_queue->close();
    if (cx) JS::SetPromiseRejectionTrackerCallback(cx, nullptr);
    // The context keeps the queue's address until it goes: the queue stays, empty and closed, until the next.
}

void ScriptJobs::checkpoint() {
    if (s_queue) s_queue->checkpoint();
}

size_t ScriptJobs::queued() { return s_queue ? s_queue->size() : 0; }

} // namespace talvik2d
