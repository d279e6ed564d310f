#include "FinalizeCounter.h"

namespace scripttest {

namespace {

int s_finalized = 0;

void finalize(JS::GCContext*, JSObject*) { ++s_finalized; }

const JSClassOps kOps = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &finalize, nullptr, nullptr, nullptr};
const JSClass kSentinelClass = {"Sentinel",         JSCLASS_FOREGROUND_FINALIZE, &kOps,
                                JS_NULL_CLASS_SPEC, JS_NULL_CLASS_EXT,           JS_NULL_OBJECT_OPS};

bool makeSentinel(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JSObject* obj = JS_NewObject(cx, &kSentinelClass);
    if (!obj) return false;
    args.rval().setObject(*obj);
    return true;
}

} // namespace

void FinalizeCounter::install(JSContext* cx, JS::HandleObject global) {
    s_finalized = 0;
    JS_DefineFunction(cx, global, "makeSentinel", makeSentinel, 0, 0);
}

int FinalizeCounter::finalized() { return s_finalized; }

} // namespace scripttest
