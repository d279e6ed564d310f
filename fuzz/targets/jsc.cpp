// Compiled scripts: bodies mutated behind the header of a real ".jsc" (its digest fixed). A body that is
// not the one its digest covers must be refused before the script engine's decoder sees it; only the
// unchanged body decodes. Mutated whole containers go through the same check.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jsapi.h>

#include "scripting/js-bindings/manual/JSEngineSetup.h"
#include "scripting/js-bindings/manual/ScriptBytecode.h"

namespace {

struct JscFuzzEngine {
    JSContext* cx = nullptr;
    JS::PersistentRooted<JSObject*>* global = nullptr;
    std::vector<unsigned char> original; // a valid container
};

JscFuzzEngine& jscEngine() {
    static JscFuzzEngine engine = [] {
        JscFuzzEngine e;
        if (!talvik2d::JSEngineSetup::initProcess()) __builtin_trap();
        e.cx = talvik2d::JSEngineSetup::createContext();
        if (!e.cx) __builtin_trap();
        e.global = new JS::PersistentRooted<JSObject*>(e.cx, talvik2d::JSEngineSetup::newGlobalObject(e.cx, false));
        if (!*e.global) __builtin_trap();
        JSAutoRealm realm(e.cx, *e.global);
        static const char source[] = "function add(a, b) { return a + b; } var total = add(1, 2);";
        if (!talvik2d::ScriptBytecode::encodeSource(e.cx, source, sizeof source - 1, "seed.js", e.original))
            __builtin_trap();
        // The engine's static state must be shut down before the process's own destructors run.
        std::atexit([] {
            JscFuzzEngine& engine = jscEngine();
            delete engine.global;
            JS_DestroyContext(engine.cx);
            talvik2d::JSEngineSetup::shutDownProcess();
        });
        return e;
    }();
    return engine;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    JscFuzzEngine& engine = jscEngine();
    JSAutoRealm realm(engine.cx, *engine.global);
    const size_t header = talvik2d::ScriptBytecode::kHeaderSize;
    const std::vector<unsigned char>& original = engine.original;

    // The input as a body behind the original header (its length field set to the input's).
    std::vector<unsigned char> container(original.begin(), original.begin() + header);
    container.insert(container.end(), data, data + size);
    for (int i = 0; i < 8; ++i) container[8 + size_t(i)] = static_cast<unsigned char>(uint64_t(size) >> (8 * i));
    const bool same = size == original.size() - header && std::memcmp(data, original.data() + header, size) == 0;
    JSScript* script = talvik2d::ScriptBytecode::decode(engine.cx, container.data(), container.size());
    if (!same && script) __builtin_trap(); // a body its digest does not cover was taken
    JS_ClearPendingException(engine.cx);

    // The input as a whole container.
    talvik2d::ScriptBytecode::decode(engine.cx, data, size);
    JS_ClearPendingException(engine.cx);
    return 0;
}
