// The script engine's start and its context's configuration: the runtime the generated bindings call, not a binding
// of its own: no table form describes it.
#include "scripting/js-bindings/manual/host/JSEngineSetup.h"

#include <js/ContextOptions.h>
#include <js/Debug.h>
#include <js/GlobalObject.h>
#include <js/Initialization.h>
#include <js/Modules.h>
#include <js/Realm.h>
#include <js/Warnings.h>

#include "scripting/js-bindings/manual/host/ScriptErrorReport.h"

namespace talvik2d {

namespace {

bool s_initialised = false;
bool s_shutDown = false;

constexpr uint32_t kHeapLimitBytes = 0x800000;
constexpr uint32_t kMaxHeapBytes = 0xFFFFFFFF;
constexpr uint32_t kNurseryBytes = 0x1000000;
// A zone is not collected while its heap is under this many megabytes (the engine's default is tens of them). A
// game keeps little, but the few objects each minor collection promotes (those alive at that moment) are garbage
// soon after; under the default they stayed resident for the hours it took to reach the threshold.
constexpr uint32_t kCollectZoneFromMegabytes = 1;
// How far a zone's heap grows past what its last collection kept before the next, while collections are rare
// (a second or more apart; closer ones grow it by the engine's larger factors): a fifth, where the default half
// let a small game's heap grow by half its size in promoted garbage before it was collected.
constexpr uint32_t kRareCollectionGrowthPercent = 120;
constexpr size_t kNativeStackQuota = 500000;

const JSClass kGlobalClass = {"global", JSCLASS_GLOBAL_FLAGS, &JS::DefaultGlobalClassOps, nullptr, nullptr, nullptr};

// Scripts are classic scripts loaded by require: import() settles its promise as rejected with why (the
// engine rejects it with the error pending when the hook fails).
bool refuseDynamicImport(JSContext* cx, JS::HandleValue, JS::HandleObject, JS::HandleObject) {
    JS_ReportErrorASCII(cx, "import() is not supported: scripts are classic scripts, loaded with require(path)");
    return false;
}

// Math.random under a seed: xorshift128+, its state spread from the seed by splitmix64, doubles of 53 bits
// in [0, 1). One state for the one context; each new global starts it again.
long long s_randomSeed = -1;
uint64_t s_randomState[2] = {0, 0};

uint64_t splitMix64(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double nextSeededRandom() {
    uint64_t s1 = s_randomState[0];
    const uint64_t s0 = s_randomState[1];
    const uint64_t sum = s0 + s1;
    s_randomState[0] = s0;
    s1 ^= s1 << 23;
    s_randomState[1] = s1 ^ s0 ^ (s1 >> 17) ^ (s0 >> 26);
    return static_cast<double>(sum >> 11) * (1.0 / 9007199254740992.0);
}

bool seededMathRandom(JSContext*, unsigned argc, JS::Value* vp) {
    JS::CallArgsFromVp(argc, vp).rval().setDouble(nextSeededRandom());
    return true;
}

bool seedMathRandom(JSContext* cx, JS::HandleObject global) {
    uint64_t x = static_cast<uint64_t>(s_randomSeed);
    s_randomState[0] = splitMix64(x);
    s_randomState[1] = splitMix64(x);
    JS::RootedValue math(cx);
    if (!JS_GetProperty(cx, global, "Math", &math) || !math.isObject()) return false;
    JS::RootedObject mathObject(cx, &math.toObject());
    // The standard attributes of a built-in method: writable and configurable, not enumerable.
    return JS_DefineFunction(cx, mathObject, "random", &seededMathRandom, 0, 0) != nullptr;
}

} // namespace

void JSEngineSetup::setRandomSeed(long long seed) { s_randomSeed = seed; }

bool JSEngineSetup::buildId(JS::BuildIdCharVector* out) {
    std::string id = buildIdText();
    return out->append(id.data(), id.size());
}

std::string JSEngineSetup::buildIdText() {
    return std::string("talvik-jsc/") + JS_GetImplementationVersion() + "/" + std::to_string(sizeof(void*) * 8);
}

bool JSEngineSetup::initProcess() {
    if (s_initialised) return true;
    if (s_shutDown) return false;
    // The stencil coder asks for the build id on first use and crashes without a hook.
    JS::SetProcessBuildIdOp(&JSEngineSetup::buildId);
    if (!JS_Init()) return false;
    s_initialised = true;
    return true;
}

bool JSEngineSetup::isProcessInitialised() { return s_initialised; }

void JSEngineSetup::shutDownProcess() {
    if (!s_initialised) return;
    JS_ShutDown();
    s_initialised = false;
    s_shutDown = true;
}

JSContext* JSEngineSetup::createContext() {
    if (!s_initialised) return nullptr;
    JSContext* cx = JS_NewContext(kHeapLimitBytes);
    if (!cx) return nullptr;
    // Compiled code without the speculation guards. They keep script from reading memory it could not reach
    // otherwise, but this host's scripts are the game's own and reach everything the process can through
    // their bindings, and the guards cost a fifth of a typed-array loop's instructions (every object's type
    // check and every index masked again, a fence after calls into the script engine's own C++). Set before
    // anything is compiled: the engine's own stubs are made with the first code.
    for (JSJitCompilerOption option : {JSJITCOMPILER_SPECTRE_INDEX_MASKING, JSJITCOMPILER_SPECTRE_OBJECT_MITIGATIONS,
                                       JSJITCOMPILER_SPECTRE_STRING_MITIGATIONS, JSJITCOMPILER_SPECTRE_VALUE_MASKING,
                                       JSJITCOMPILER_SPECTRE_JIT_TO_CXX_CALLS})
        JS_SetGlobalJitCompilerOption(cx, option, 0);
    JS_SetGCParameter(cx, JSGC_MAX_BYTES, kMaxHeapBytes);
    JS_SetGCParameter(cx, JSGC_MAX_NURSERY_BYTES, kNurseryBytes);
    JS_SetGCParameter(cx, JSGC_ALLOCATION_THRESHOLD, kCollectZoneFromMegabytes);
    JS_SetGCParameter(cx, JSGC_LOW_FREQUENCY_HEAP_GROWTH, kRareCollectionGrowthPercent);
    JS_SetNativeStackQuota(cx, kNativeStackQuota);
    // Async stacks stay on, though they are most of what a promise costs (a reaction's 10,800 instructions are
    // 4,900 without them: two stack captures and two clock reads a reaction, for the promises' creation and
    // settling records): an error thrown after an `await` names the calls that led to the wait only through them, and a
    // rejection's report finds its line in the promise's settling record.
    JS::ContextOptionsRef(cx).setAsyncStack(true).setAsyncStackCaptureDebuggeeOnly(false);
    if (!JS::InitSelfHostedCode(cx)) {
        JS_DestroyContext(cx);
        return nullptr;
    }
    // The optimising compiler first, then the baseline compiler.
    JS_SetGlobalJitCompilerOption(cx, JSJITCOMPILER_ION_ENABLE, 1);
    JS_SetGlobalJitCompilerOption(cx, JSJITCOMPILER_BASELINE_ENABLE, 1);
    JS::SetWarningReporter(cx, &jsb_report_warning);
    JS::SetModuleDynamicImportHook(JS_GetRuntime(cx), &refuseDynamicImport);
    return cx;
}

JSObject* JSEngineSetup::newGlobalObject(JSContext* cx, bool debug) {
    JS::RealmOptions options;
    JS::RootedObject global(cx, JS_NewGlobalObject(cx, &kGlobalClass, nullptr, JS::DontFireOnNewGlobalHook, options));
    if (!global) return nullptr;
    {
        JSAutoRealm realm(cx, global);
        if (!JS::InitRealmStandardClasses(cx)) return nullptr;
        if (s_randomSeed >= 0 && !seedMathRandom(cx, global)) return nullptr;
        if (!JS_InitReflectParse(cx, global)) JS_ClearPendingException(cx);
        if (debug && !JS_DefineDebuggerObject(cx, global)) return nullptr;
    }
    JS_FireOnNewGlobalObject(cx, global);
    return global;
}

} // namespace talvik2d
