#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "runtime/ScriptEngineProtocol.h"
#include "runtime/ScriptEngineRegistry.h"
#include "scene/graph/Component.h"
#include "scene/graph/Node.h"

namespace testkit {

// One script event as the engine saw it: the type, the native object, its name (node and component
// events) and the action or event code.
struct ScriptEventEntry {
    int type = 0;
    void* object = nullptr;
    std::string name;
    int code = 0;
    bool operator==(const ScriptEventEntry& other) const {
        return type == other.type && object == other.object && name == other.name && code == other.code;
    }
};

inline std::ostream& operator<<(std::ostream& out, const ScriptEventEntry& entry) {
    return out << "{type " << entry.type << ", " << (entry.name.empty() ? "?" : entry.name) << ", code " << entry.code
               << "}";
}

// A script engine for engine tests: reports the script kind, records the node (0), keypad (6),
// accelerometer (7), component (10) and action (12) events offered to it, and claims those a test asks for (handled:
// the native step is skipped). A claim may run a reaction, as a script override would (for instance call the native
// operation after marking the call as coming from the script side).
class FakeScriptEngine : public talvik2d::ScriptEngineProtocol {
public:
    using Reaction = std::function<void(const ScriptEventEntry&)>;

    talvik2d::ScriptKind getScriptKind() override { return talvik2d::ScriptKind::JAVASCRIPT; }

    int sendEvent(talvik2d::ScriptEvent* event) override {
        ScriptEventEntry entry;
        entry.type = event->type;
        if (event->type == talvik2d::kNodeEvent || event->type == talvik2d::kComponentEvent) {
            auto* data = static_cast<talvik2d::BasicScriptData*>(event->data);
            entry.object = data->nativeObject;
            entry.code = *static_cast<int*>(data->value);
            entry.name = event->type == talvik2d::kNodeEvent
                             ? static_cast<talvik2d::Node*>(data->nativeObject)->getName()
                             : static_cast<talvik2d::Component*>(data->nativeObject)->getName();
        } else if (event->type == talvik2d::kKeypadEvent) {
            auto* data = static_cast<talvik2d::KeypadScriptData*>(event->data);
            entry.object = data->nativeObject;
            entry.name = static_cast<talvik2d::Node*>(data->nativeObject)->getName();
            entry.code = data->keyCode;
        } else if (event->type == talvik2d::kAccelerometerEvent) {
            auto* data = static_cast<talvik2d::BasicScriptData*>(event->data);
            entry.object = data->nativeObject;
            entry.name = static_cast<talvik2d::Node*>(data->nativeObject)->getName();
        } else if (event->type == talvik2d::kActionEvent) {
            auto* data = static_cast<talvik2d::ActionObjectScriptData*>(event->data);
            entry.object = data->nativeObject;
            entry.code = *data->eventType;
        } else {
            return 0;
        }
        received.push_back(entry);
        for (const Claim& claim : _claims) {
            if (claim.type == entry.type && claim.name == entry.name && claim.code == entry.code) {
                if (claim.reaction) claim.reaction(entry);
                return 1;
            }
        }
        return 0;
    }

    void setCalledFromScript(bool called) override { calledFromScript = called; }
    bool isCalledFromScript() override { return calledFromScript; }

    // Claims the events of that type, object name and code from now on.
    void claim(int type, const std::string& name, int code, Reaction reaction = nullptr) {
        _claims.push_back(Claim{type, name, code, std::move(reaction)});
    }
    void claimNodeEvent(const std::string& node, int action, Reaction reaction = nullptr) {
        claim(talvik2d::kNodeEvent, node, action, std::move(reaction));
    }

    // The recorded events of one type as "name:code" texts, for readable comparisons.
    std::vector<std::string> texts(int type) const {
        std::vector<std::string> out;
        for (const ScriptEventEntry& entry : received)
            if (entry.type == type) out.push_back(entry.name + ":" + std::to_string(entry.code));
        return out;
    }

    std::vector<ScriptEventEntry> received;
    bool calledFromScript = false;

private:
    struct Claim {
        int type;
        std::string name;
        int code;
        Reaction reaction;
    };
    std::vector<Claim> _claims;
};

// Installs a fake engine in the registry for its lifetime (the registry owns and deletes it).
class ScopedFakeScriptEngine {
public:
    ScopedFakeScriptEngine() : engine(new FakeScriptEngine()) {
        talvik2d::ScriptEngineRegistry::getInstance()->setScriptEngine(engine);
    }
    ~ScopedFakeScriptEngine() { talvik2d::ScriptEngineRegistry::getInstance()->setScriptEngine(nullptr); }
    ScopedFakeScriptEngine(const ScopedFakeScriptEngine&) = delete;
    ScopedFakeScriptEngine& operator=(const ScopedFakeScriptEngine&) = delete;
    FakeScriptEngine* operator->() const { return engine; }

    FakeScriptEngine* engine;
};

// Where engine objects end: a JavaScript engine is told of every Ref's end, on the thread that ends it. The host's
// own tables are the main thread's and unguarded; so is `ends` here, which every end bumps, so that under
// ThreadSanitizer an end off the main thread races with the main thread's ends as it would in the host.
struct FreeThreads {
    std::thread::id mainThread = std::this_thread::get_id();
    std::atomic<int> onMain{0};
    std::atomic<int> offMain{0};
    int ends = 0;
};

class FreeWatchingEngine : public talvik2d::ScriptEngineProtocol {
public:
    explicit FreeWatchingEngine(FreeThreads* seen) : _seen(seen) {}
    talvik2d::ScriptKind getScriptKind() override { return talvik2d::ScriptKind::JAVASCRIPT; }
    void removeScriptObject(talvik2d::Ref*) override {
        ++_seen->ends;
        ++(std::this_thread::get_id() == _seen->mainThread ? _seen->onMain : _seen->offMain);
    }

private:
    FreeThreads* _seen;
};

// Installs a free-watching engine for its lifetime; what it saw is `seen`.
class ScopedFreeWatchingEngine {
public:
    ScopedFreeWatchingEngine() {
        talvik2d::ScriptEngineRegistry::getInstance()->setScriptEngine(new FreeWatchingEngine(&seen));
    }
    ~ScopedFreeWatchingEngine() { talvik2d::ScriptEngineRegistry::getInstance()->setScriptEngine(nullptr); }
    ScopedFreeWatchingEngine(const ScopedFreeWatchingEngine&) = delete;
    ScopedFreeWatchingEngine& operator=(const ScopedFreeWatchingEngine&) = delete;

    FreeThreads seen;
};

} // namespace testkit
