// The script engine's job queue and its checkpoint: the runtime the host needs, not a binding of its own: no
// table form describes it.
#include "scripting/js-bindings/manual/host/ScriptJobs.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <vector>

#include <jsapi.h>
#include <js/Promise.h>

#include "runtime/CallWatchdog.h"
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

    void track(JS::HandleObject promise, JS::PromiseRejectionHandlingState state) {
        auto same = [&](const Held& held) { return held->get() == promise; };
        auto found = std::find_if(_unhandled.begin(), _unhandled.end(), same);
        if (state == JS::PromiseRejectionHandlingState::Handled) {
            if (found != _unhandled.end()) _unhandled.erase(found);
        } else if (!_closed && found == _unhandled.end()) {
            _unhandled.push_back(std::make_unique<JS::PersistentRootedObject>(_cx, promise));
        }
    }

    void checkpoint() {
        if (_running) return;
        _running = true;
        while (!_jobs.empty()) {
            // The run ends (a call was ended): what is left would be refused one by one.
            if (CallWatchdog* watch = CallWatchdog::current(); watch && watch->ending()) {
                drop();
                break;
            }
            JS::RootedObject job(_cx, _jobs.front()->get());
            _jobs.pop_front();
            JSAutoRealm realm(_cx, job);
            JS::RootedValue ignored(_cx);
            if (!JS::Call(_cx, JS::UndefinedHandleValue, job, JS::HandleValueArray::empty(), &ignored))
                jsb_report_pending_exception(_cx);
        }
        // Reported once: the list is taken first, and telling of a reason may run script code.
        std::vector<Held> unhandled;
        unhandled.swap(_unhandled);
        for (const Held& held : unhandled) {
            JS::RootedObject promise(_cx, held->get());
            JSAutoRealm realm(_cx, promise);
            jsb_report_unhandled_rejection(_cx, promise);
        }
        _running = false;
    }

    void drop() {
        _jobs.clear();
        _unhandled.clear();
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

    JSContext* _cx;
    std::deque<Held> _jobs;
    std::vector<Held> _unhandled;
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
