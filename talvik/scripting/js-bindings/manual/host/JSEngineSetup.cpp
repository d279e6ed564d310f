// The script engine's start and its context's configuration: the runtime the generated bindings call, not a binding
// of its own: no table form describes it.
#include "scripting/js-bindings/manual/host/JSEngineSetup.h"

#include <js/Debug.h>
#include <js/GlobalObject.h>
#include <js/Initialization.h>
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

} // namespace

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
    if (!JS::InitSelfHostedCode(cx)) {
        JS_DestroyContext(cx);
        return nullptr;
    }
    // The optimising compiler first, then the baseline compiler.
    JS_SetGlobalJitCompilerOption(cx, JSJITCOMPILER_ION_ENABLE, 1);
    JS_SetGlobalJitCompilerOption(cx, JSJITCOMPILER_BASELINE_ENABLE, 1);
    JS::SetWarningReporter(cx, &jsb_report_warning);
    return cx;
}

JSObject* JSEngineSetup::newGlobalObject(JSContext* cx, bool debug) {
    JS::RealmOptions options;
    JS::RootedObject global(cx, JS_NewGlobalObject(cx, &kGlobalClass, nullptr, JS::DontFireOnNewGlobalHook, options));
    if (!global) return nullptr;
    {
        JSAutoRealm realm(cx, global);
        if (!JS::InitRealmStandardClasses(cx)) return nullptr;
        if (!JS_InitReflectParse(cx, global)) JS_ClearPendingException(cx);
        if (debug && !JS_DefineDebuggerObject(cx, global)) return nullptr;
    }
    JS_FireOnNewGlobalObject(cx, global);
    return global;
}

} // namespace talvik2d
