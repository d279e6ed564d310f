// Compiled scripts. Each input goes four ways:
// - as the body behind the header of a real stored-form ".jsc", and as the deflated bytes behind the
//   header of a real deflated ".jsc" (digests unchanged): anything but the bytes the digest covers must be
//   refused before the script engine's decoder sees it; only the unchanged bytes decode;
// - as a deflate stream re-signed for this build (the first four bytes give the inflated length): it must
//   be refused or inflate to exactly that length. Never decoded: a signed body is trusted like our tool's;
// - as a whole container, through the same checks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <jsapi.h>

#include "scripting/js-bindings/manual/host/JSEngineSetup.h"
#include "scripting/js-bindings/manual/host/ScriptBytecode.h"

namespace {

using talvik2d::ScriptBytecode;

struct JscFuzzEngine {
    JSContext* cx = nullptr;
    JS::PersistentRooted<JSObject*>* global = nullptr;
    std::vector<unsigned char> deflated; // valid containers of both versions
    std::vector<unsigned char> stored;
    std::string buildId;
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
        if (!ScriptBytecode::encodeSource(e.cx, source, sizeof source - 1, "seed.js", e.deflated)) __builtin_trap();
        ScriptBytecode::Encoding encoding;
        if (!ScriptBytecode::open(e.deflated.data(), e.deflated.size(), encoding)) __builtin_trap();
        e.stored = ScriptBytecode::wrapStored(encoding.data(), encoding.size());
        e.buildId = talvik2d::JSEngineSetup::buildIdText();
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

void putU64(unsigned char* p, uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// The input behind the original's header, its length field set to the input's.
void behindHeader(JscFuzzEngine& engine, const std::vector<unsigned char>& original, size_t header,
                  const uint8_t* data, size_t size) {
    std::vector<unsigned char> container(original.begin(), original.begin() + long(header));
    container.insert(container.end(), data, data + size);
    putU64(container.data() + 8, size);
    const bool same = size == original.size() - header && std::memcmp(data, original.data() + header, size) == 0;
    JSScript* script = ScriptBytecode::decode(engine.cx, container.data(), container.size());
    if (!same && script) __builtin_trap(); // bytes their digest does not cover were taken
    JS_ClearPendingException(engine.cx);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    JscFuzzEngine& engine = jscEngine();
    JSAutoRealm realm(engine.cx, *engine.global);

    behindHeader(engine, engine.stored, ScriptBytecode::kStoredHeaderSize, data, size);
    behindHeader(engine, engine.deflated, ScriptBytecode::kHeaderSize, data, size);

    if (size >= 4) {
        const uint64_t inflated = uint64_t(data[0]) | uint64_t(data[1]) << 8 | uint64_t(data[2]) << 16 |
                                  uint64_t(data[3]) << 24;
        std::vector<unsigned char> container(engine.deflated.begin(),
                                             engine.deflated.begin() + long(ScriptBytecode::kHeaderSize));
        container.insert(container.end(), data + 4, data + size);
        putU64(container.data() + 8, size - 4);
        putU64(container.data() + 16, inflated);
        if (!ScriptBytecode::digest(engine.buildId, data + 4, size - 4, container.data() + 24)) __builtin_trap();
        ScriptBytecode::Encoding encoding;
        if (ScriptBytecode::open(container.data(), container.size(), encoding) &&
            (encoding.size() != inflated || reinterpret_cast<uintptr_t>(encoding.data()) % 8 != 0))
            __builtin_trap(); // an encoding of another length than declared, or misaligned
    }

    ScriptBytecode::decode(engine.cx, data, size);
    JS_ClearPendingException(engine.cx);
    return 0;
}
