// The rigid-body namespace's hand-written half: collision handlers and post-step callbacks that keep script
// functions across steps, user data kept beside the library's objects, point lists passed as the library's
// count and pointer pair, and the physics node classes that take library handles. No table form holds script
// state across calls; the HAND table gives each function here its prologue and its place.
#include "scripting/js-bindings/manual/chipmunk/js_bindings_chipmunk_manual.h"

#include <js/Array.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <unordered_map>

#include "chipmunk_functions.hpp"
#include "extensions/physics-nodes/PhysicsDebugNode.h"
#include "extensions/physics-nodes/PhysicsSprite.h"
#include "runtime/CallWatchdog.h"
#include "runtime/Director.h"
#include "runtime/DirectorPresence.h"
#include "runtime/EventDispatcher.h"
#include "runtime/EventListenerCustom.h"
#include "runtime/KeptListener.h"
#include "runtime/Log.h"
#include "scene/graph/SpriteFrame.h"
#include "scripting/js-bindings/manual/core/JSBCoreAdditions.h"
#include "scripting/js-bindings/manual/objects/JSBHeldValues.h"
#include "scripting/js-bindings/manual/host/ScriptErrorReport.h"
#include "scripting/js-bindings/manual/host/ScriptingCore.h"
#include "scripting/js-bindings/manual/chipmunk/JSBChipmunkConversions.h"
#include "scripting/js-bindings/manual/chipmunk/JSBChipmunkObjects.h"
#include "scripting/js-bindings/manual/chipmunk/jsb_cp_runtime.hpp"
#include "scripting/js-bindings/manual/conversions/js_manual_conversions.h"
#include "scripting/js-bindings/manual/host/jsb_runtime.hpp"

namespace talvik2d {

namespace {

namespace cpo = jsb::cp;

bool cpManualFail(JSContext* cx, int line, const char* function, const char* message) {
    return jsb_report_binding_error(cx, kChipmunkManualSource, line, function, "%s", message);
}

// ---- collision handlers -------------------------------------------------------------------------------

enum Phase { kBegin, kPreSolve, kPostSolve, kSeparate, kPhaseCount };

// The functions a new handler of each kind starts with, read once from a handler the library makes.
struct HandlerFunctions {
    cpCollisionBeginFunc beginFunc = nullptr;
    cpCollisionPreSolveFunc preSolveFunc = nullptr;
    cpCollisionPostSolveFunc postSolveFunc = nullptr;
    cpCollisionSeparateFunc separateFunc = nullptr;
    cpDataPointer userData = nullptr;
};

HandlerFunctions handlerFunctionsOf(const cpCollisionHandler* h) {
    return HandlerFunctions{h->beginFunc, h->preSolveFunc, h->postSolveFunc, h->separateFunc, h->userData};
}

struct FreshHandlers {
    HandlerFunctions pair;
    HandlerFunctions wildcard;
};

const FreshHandlers& freshHandlers() {
    static FreshHandlers fresh = [] {
        FreshHandlers f{};
        cpSpace* probe = cpSpaceNew();
        f.pair = handlerFunctionsOf(cpSpaceAddCollisionHandler(probe, 1, 2));
        f.wildcard = handlerFunctionsOf(cpSpaceAddDefaultCollisionHandler(probe));
        cpSpaceFree(probe);
        return f;
    }();
    return fresh;
}

struct HandlerRecord {
    cpSpace* space = nullptr;
    cpCollisionHandler* handler = nullptr;
    bool isDefault = false;
    bool isOO = false;
    bool present[kPhaseCount] = {false, false, false, false};
    // THIS: the this-object of the calls; EXTRA: an array of the four functions. Rooted for the record's life.
    std::unique_ptr<JSBHeldValues> held;
};

std::unordered_map<cpCollisionHandler*, std::unique_ptr<HandlerRecord>>& handlerRecords() {
    static std::unordered_map<cpCollisionHandler*, std::unique_ptr<HandlerRecord>> records;
    return records;
}

void restoreHandler(cpCollisionHandler* handler, bool isDefault) {
    const HandlerFunctions& fresh = isDefault ? freshHandlers().wildcard : freshHandlers().pair;
    handler->beginFunc = fresh.beginFunc;
    handler->preSolveFunc = fresh.preSolveFunc;
    handler->postSolveFunc = fresh.postSolveFunc;
    handler->separateFunc = fresh.separateFunc;
    handler->userData = fresh.userData;
}

void dropHandlerRecord(cpCollisionHandler* handler) {
    auto it = handlerRecords().find(handler);
    if (it == handlerRecords().end()) return;
    restoreHandler(handler, it->second->isDefault);
    handlerRecords().erase(it);
}

// Post-step callbacks of the class form: the function lives as long as the space object (a native
// reference), the record until the library runs it or the space goes.
struct PostStepRecord {
    cpSpace* space = nullptr;
    std::unique_ptr<JSBHeldValues> held;
};

std::unordered_map<PostStepRecord*, std::unique_ptr<PostStepRecord>>& postSteps() {
    static std::unordered_map<PostStepRecord*, std::unique_ptr<PostStepRecord>> records;
    return records;
}

void runPostStep(cpSpace* space, void* key, void*) {
    auto it = postSteps().find(static_cast<PostStepRecord*>(key));
    if (it == postSteps().end()) return;
    std::unique_ptr<PostStepRecord> record = std::move(it->second);
    postSteps().erase(it);
    ScriptingCore* core = ScriptingCore::getInstance();
    JSContext* cx = core ? core->getContext() : nullptr;
    if (!cx || !core->getGlobalObject()) return;
    JS::RootedObject global(cx, core->getGlobalObject());
    JSAutoRealm realm(cx, global);
    JS::RootedValue fn(cx, record->held->get(JSBHeldValues::FUNCTION));
    JS::RootedValue ignored(cx);
    cpo::setRunningPostStep(space, true);
    CallWatchdog::Call call;
    if (fn.isObject()) jsb_call_reporting(cx, JS::NullHandleValue, fn, JS::HandleValueArray::empty(), &ignored);
    cpo::setRunningPostStep(space, false);
}

void addPostStep(cpSpace* space, JS::HandleValue owner, JS::HandleValue fn) {
    auto record = std::make_unique<PostStepRecord>();
    record->space = space;
    record->held = std::make_unique<JSBHeldValues>(owner);
    record->held->set(JSBHeldValues::FUNCTION, fn);
    PostStepRecord* key = record.get();
    postSteps()[key] = std::move(record);
    cpSpaceAddPostStepCallback(space, runPostStep, key, nullptr);
}

void dropSpaceHandlers(cpSpace* space) {
    std::vector<PostStepRecord*> pending;
    for (auto& [key, record] : postSteps())
        if (record->space == space) pending.push_back(key);
    for (PostStepRecord* key : pending) postSteps().erase(key);
    std::vector<cpCollisionHandler*> handlers;
    for (auto& [handler, record] : handlerRecords())
        if (record->space == space) handlers.push_back(handler);
    for (cpCollisionHandler* handler : handlers) dropHandlerRecord(handler);
}

const char* const kPhaseNames[kPhaseCount] = {"myCollisionBegin", "myCollisionPre", "myCollisionPost",
                                              "myCollisionSeparate"};
const char* const kPhaseErrors[kPhaseCount] = {
    "Error calling collision callback: begin", "Error calling collision callback: pre",
    "Error calling collision callback: Post", "Error calling collision callback: Separate"};

// Calls the phase's script function with (arbiter, space); false when it threw (logged, and the exception
// reported: a step must not return to the script with one pending) or returned the boolean false.
bool callPhase(HandlerRecord* record, Phase phase, cpArbiter* arbiter, cpSpace* space) {
    ScriptingCore* core = ScriptingCore::getInstance();
    JSContext* cx = core ? core->getContext() : nullptr;
    if (!cx || !record->held) return true;
    JS::RootedObject global(cx, core->getGlobalObject());
    if (!global) return true;
    JSAutoRealm realm(cx, global);
    JS::RootedValue functions(cx, record->held->get(JSBHeldValues::EXTRA));
    if (!functions.isObject()) return true;
    JS::RootedObject list(cx, &functions.toObject());
    JS::RootedValue fn(cx);
    if (!JS_GetElement(cx, list, phase, &fn) || !jsb_is_function(fn)) return true;
    JS::RootedValue thisv(cx, record->held->get(JSBHeldValues::THIS));
    JS::RootedValueArray<2> args(cx);
    if (record->isOO) {
        args[0].set(jsb::cp::objectFor(cx, arbiter, jsb::cp::kArbiterClass));
        JSObject* spaceObject = jsb::cp::registered(space);
        args[1].set(spaceObject ? JS::ObjectValue(*spaceObject) : jsb::cp::objectFor(cx, space, jsb::cp::kSpaceClass));
    } else {
        args[0].set(opaque_to_jsval(cx, arbiter));
        args[1].set(opaque_to_jsval(cx, space));
    }
    JS::RootedObject thisObj(cx, thisv.isObject() ? &thisv.toObject() : nullptr);
    JS::RootedValue rval(cx);
    CallWatchdog::Call call;
    if (!JS_CallFunctionValue(cx, thisObj, fn, args, &rval)) {
        jsb_report_binding_error(cx, kChipmunkManualSource, __LINE__, kPhaseNames[phase], "%s", kPhaseErrors[phase]);
        jsb_report_pending_exception(cx, fn);
        return false;
    }
    return !(rval.isBoolean() && !rval.toBoolean());
}

const HandlerFunctions& freshOf(const HandlerRecord* record) {
    return record->isDefault ? freshHandlers().wildcard : freshHandlers().pair;
}

// Begin, pre-solve and post-solve: a phase the script gave no function runs the library's own.
template <Phase P, class R, R (*HandlerFunctions::*Fresh)(cpArbiter*, cpSpace*, cpDataPointer)>
R handlerPhase(cpArbiter* arbiter, cpSpace* space, cpDataPointer data) {
    auto* record = static_cast<HandlerRecord*>(data);
    cpo::arbiterSeen(arbiter, space);
    if (!record->present[P]) return (freshOf(record).*Fresh)(arbiter, space, freshOf(record).userData);
    return R(callPhase(record, P, arbiter, space));
}

// Always installed: the arbiter handles scripts hold go stale here.
void handlerSeparate(cpArbiter* arbiter, cpSpace* space, cpDataPointer data) {
    auto* record = static_cast<HandlerRecord*>(data);
    if (!record->present[kSeparate])
        freshOf(record).separateFunc(arbiter, space, freshOf(record).userData);
    else if (record->space)
        callPhase(record, kSeparate, arbiter, space);
    cpo::arbiterGone(arbiter);
}

// Sets the record for the handler: the functions present, the this-object, and the natives.
bool installHandler(JSContext* cx, cpSpace* space, cpCollisionHandler* handler, bool isDefault, bool isOO,
                    JS::CallArgs& args, unsigned first, JS::HandleValue jsthis) {
    auto record = std::make_unique<HandlerRecord>();
    record->space = space;
    record->handler = handler;
    record->isDefault = isDefault;
    record->isOO = isOO;
    // The method form's functions live as long as the space object they were set on (no cycle through a
    // root); the function form's as long as the record.
    record->held = isOO ? std::make_unique<JSBHeldValues>(jsthis) : std::make_unique<JSBHeldValues>();
    JS::RootedObject list(cx, JS::NewArrayObject(cx, kPhaseCount));
    if (!list) return false;
    for (unsigned i = 0; i < kPhaseCount; ++i) {
        JS::HandleValue fn = args[first + i];
        // An object is the phase's function; anything else (null, undefined, a number) leaves the phase out.
        record->present[i] = fn.isObject();
        if (record->present[i] && !JS_SetElement(cx, list, i, fn)) return false;
    }
    JS::RootedValue listValue(cx, JS::ObjectValue(*list));
    record->held->set(JSBHeldValues::EXTRA, listValue);
    if (!jsthis.isNullOrUndefined()) record->held->set(JSBHeldValues::THIS, jsthis);
    dropHandlerRecord(handler);
    handler->beginFunc = handlerPhase<kBegin, cpBool, &HandlerFunctions::beginFunc>;
    handler->preSolveFunc = handlerPhase<kPreSolve, cpBool, &HandlerFunctions::preSolveFunc>;
    handler->postSolveFunc = handlerPhase<kPostSolve, void, &HandlerFunctions::postSolveFunc>;
    handler->separateFunc = handlerSeparate;
    handler->userData = record.get();
    handlerRecords()[handler] = std::move(record);
    args.rval().setUndefined();
    return true;
}

// A live space's handle, the value refused with `refusal` when it is none; `nullable` also takes zero.
bool spaceHandle(JSContext* cx, JS::HandleValue v, const char* name, const char* refusal, bool nullable,
                 cpSpace** space) {
    void* pointer = nullptr;
    if (!jsval_to_opaque(cx, v, &pointer)) return cpManualFail(cx, __LINE__, name, refusal);
    if ((pointer || !nullable) && !cpo::lookup(pointer, cpo::kSpace))
        return cpManualFail(cx, __LINE__, name, "Invalid handle");
    *space = static_cast<cpSpace*>(pointer);
    return true;
}

// The function form's space: the first argument.
bool spaceArgument(JSContext* cx, const JS::CallArgs& args, const char* name, cpSpace** space) {
    return spaceHandle(cx, args[0], name, "Error parsing arguments", false, space);
}

// The handler of the pair of collision types at args[first], once the space is unlocked (both forms).
bool pairHandler(JSContext* cx, const JS::CallArgs& args, const char* name, cpSpace* space, unsigned first,
                 cpCollisionHandler** handler) {
    int32_t a = 0;
    int32_t b = 0;
    bool ok = jsval_to_int32(cx, args[first], &a);
    ok = jsval_to_int32(cx, args[first + 1], &b) && ok;
    if (!ok) return cpManualFail(cx, __LINE__, name, "Error parsing arguments");
    if (const char* why = cpo::unlocked(space)) return cpManualFail(cx, __LINE__, name, why);
    *handler = cpSpaceAddCollisionHandler(space, static_cast<uint32_t>(a), static_cast<uint32_t>(b));
    return true;
}

// Gives the pair's handler the library's own functions back (both forms).
bool removeHandler(JSContext* cx, JS::CallArgs& args, const char* name, cpSpace* space, unsigned first) {
    cpCollisionHandler* handler = nullptr;
    if (!pairHandler(cx, args, name, space, first, &handler)) return false;
    dropHandlerRecord(handler);
    restoreHandler(handler, false);
    args.rval().setUndefined();
    return true;
}

// A body's user data: held weakly (the keeper is owned by the value itself), so the script keeps it alive.
std::unordered_map<const cpBody*, std::unique_ptr<JSBHeldValues>>& bodyUserData() {
    static std::unordered_map<const cpBody*, std::unique_ptr<JSBHeldValues>> table;
    return table;
}

// Vertices, and an optional radius when the count allows it.
struct CpVertices {
    cpVect* data = nullptr;
    int count = 0;
    ~CpVertices() { std::free(data); }
};

bool cpFiniteVertices(const CpVertices& v) {
    for (int i = 0; i < v.count; ++i)
        if (!std::isfinite(v.data[i].x) || !std::isfinite(v.data[i].y)) return false;
    return true;
}

} // namespace

// The bodies of the HAND table's functions on `cp`, after their generated prologue.
namespace jsb::cp::hand {

// By hand: four optional script phases installed over the library's handler record, no table form.
bool JSB_cpSpaceAddCollisionHandler(JSContext* cx, JS::CallArgs& args, const char* name) {
    cpSpace* space = nullptr;
    cpCollisionHandler* handler = nullptr;
    return spaceArgument(cx, args, name, &space) && pairHandler(cx, args, name, space, 1, &handler) &&
           installHandler(cx, space, handler, false, false, args, 3, args[0]);
}

// By hand: brings back the library's own handler functions, which no table form knows.
bool JSB_cpSpaceRemoveCollisionHandler(JSContext* cx, JS::CallArgs& args, const char* name) {
    cpSpace* space = nullptr;
    return spaceArgument(cx, args, name, &space) && removeHandler(cx, args, name, space, 1);
}

// ---- user data, polygons --------------------------------------------------------------------------------

// By hand: the script value is kept beside the library object, not in it.
bool JSB_cpBodyGetUserData(JSContext*, JS::CallArgs& args, const char*, cpBody* body) {
    auto it = bodyUserData().find(body);
    JS::Value value = it != bodyUserData().end() ? it->second->get(JSBHeldValues::TARGET) : JS::NullValue();
    args.rval().set(value.isObject() ? value : JS::NullValue());
    return true;
}

// By hand: the script value is kept beside the library object, not in it.
bool JSB_cpBodySetUserData(JSContext* cx, JS::CallArgs& args, const char* name) {
    void* pointer = nullptr;
    JS::RootedObject obj(cx);
    bool ok = jsval_to_opaque(cx, args[0], &pointer);
    if (ok && !args[1].isNullOrUndefined()) ok = JS_ValueToObject(cx, args[1], &obj);
    if (!ok) return cpManualFail(cx, __LINE__, name, "Error parsing arguments");
    if (!cpo::lookup(pointer, cpo::kBody)) return cpManualFail(cx, __LINE__, name, "Invalid handle");
    auto* body = static_cast<cpBody*>(pointer);
    bodyUserData().erase(body);
    if (obj) {
        JS::RootedValue value(cx, JS::ObjectValue(*obj));
        auto held = std::make_unique<JSBHeldValues>(value);
        held->set(JSBHeldValues::TARGET, value);
        bodyUserData()[body] = std::move(held);
    }
    // The library's own field keeps the plain pointer, as scripts that read it through the library expect.
    cpBodySetUserData(body, obj.get());
    args.rval().setUndefined();
    return true;
}

// By hand: the point list is the library's count and pointer pair, with its own message.
bool JSB_cpAreaForPoly(JSContext* cx, JS::CallArgs& args, const char* name) {
    CpVertices vertices;
    double radius = 0.0;
    bool ok = jsval_to_array_of_cpvect(cx, args[0], &vertices.data, &vertices.count);
    if (args.length() == 2) ok = jsval_to_cpFloat(cx, args[1], &radius) && ok;
    if (!ok) return cpManualFail(cx, __LINE__, name, "Error parsing array");
    args.rval().set(cpFloat_to_jsval(cpAreaForPoly(vertices.count, vertices.data, radius)));
    return true;
}

// By hand: the point list is the library's count and pointer pair, with its own message.
bool JSB_cpMomentForPoly(JSContext* cx, JS::CallArgs& args, const char* name) {
    CpVertices vertices;
    double mass = 0.0;
    double radius = 0.0;
    cpVect offset = cpvzero;
    bool ok = jsval_to_cpFloat(cx, args[0], &mass);
    ok = jsval_to_array_of_cpvect(cx, args[1], &vertices.data, &vertices.count) && ok;
    ok = jsval_to_cpVect(cx, args[2], &offset) && ok;
    if (args.length() == 4) ok = jsval_to_cpFloat(cx, args[3], &radius) && ok;
    if (!ok) return cpManualFail(cx, __LINE__, name, "Error parsing args");
    args.rval().set(cpFloat_to_jsval(cpMomentForPoly(mass, vertices.count, vertices.data, offset, radius)));
    return true;
}

// By hand: the point list is the library's count and pointer pair, with its own message.
bool JSB_cpCentroidForPoly(JSContext* cx, JS::CallArgs& args, const char* name) {
    CpVertices vertices;
    if (!jsval_to_array_of_cpvect(cx, args[0], &vertices.data, &vertices.count))
        return cpManualFail(cx, __LINE__, name, "Error parsing args");
    // The library divides by the polygon's area and asserts it is not zero.
    if (vertices.count < 3 || !cpFiniteVertices(vertices) || cpAreaForPoly(vertices.count, vertices.data, 0.0) == 0.0)
        return cpManualFail(cx, __LINE__, name, "Polygon has no area");
    args.rval().set(cpVect_to_jsval(cx, cpCentroidForPoly(vertices.count, vertices.data)));
    return true;
}

// By hand: the mass converts as an integer and the radius is optional, unlike the library's prototype.
// By hand: a library function scripts can name but not call; the call is refused.
bool JSB_cpRecenterPoly(JSContext* cx, JS::CallArgs&, const char* name) {
    return cpManualFail(cx, __LINE__, name, "cp.recenterPoly is not available");
}

bool JSB_cpMomentForSegment(JSContext* cx, JS::CallArgs& args, const char* name) {
    int32_t mass = 0;
    cpVect a = cpvzero;
    cpVect b = cpvzero;
    double radius = 0.0;
    bool ok = jsval_to_int32(cx, args[0], &mass);
    ok = jsval_to_cpVect(cx, args[1], &a) && ok;
    ok = jsval_to_cpVect(cx, args[2], &b) && ok;
    if (args.length() == 4) ok = jsval_to_cpFloat(cx, args[3], &radius) && ok;
    if (!ok) return cpManualFail(cx, __LINE__, name, "Error processing arguments");
    args.rval().set(cpFloat_to_jsval(cpMomentForSegment(static_cast<float>(mass), a, b, radius)));
    return true;
}

// ---- the class form: hand-written members --------------------------------------------------------------

// By hand: wraps any handle without owning it; no library function makes it.
bool JSB_cpBase_constructor(JSContext* cx, JS::CallArgs& args, const char* name) {
    void* handle = nullptr;
    if (!jsval_to_opaque(cx, args[0], &handle))
        return cpManualFail(cx, __LINE__, name, "Error converting arguments for JSB_cpBase_constructor");
    JS::RootedObject obj(cx, newObject(cx, kBaseClass));
    if (!obj) return false;
    attach(obj, handle, 1);
    args.rval().setObject(*obj);
    return true;
}

// By hand: answers the record's handle itself, live or not.
bool JSB_cpBase_getHandle(JSContext* cx, JS::CallArgs& args, const char* name) {
    Record* record = recordOf(&args.thisv().toObject());
    if (!record || !record->handle) return cpManualFail(cx, __LINE__, name, "Invalid handle");
    args.rval().set(opaque_to_jsval(cx, record->handle));
    return true;
}

// By hand: rewrites the record, letting go of what it owned.
bool JSB_cpBase_setHandle(JSContext* cx, JS::CallArgs& args, const char* name) {
    void* handle = nullptr;
    if (!jsval_to_opaque(cx, args[0], &handle)) return cpManualFail(cx, __LINE__, name, "Invalid parsing arguments");
    JS::RootedObject obj(cx, &args.thisv().toObject());
    Record* old = recordOf(obj);
    if (!old) return cpManualFail(cx, __LINE__, name, "Invalid private object");
    // What the object owned is let go of, not lost.
    if (old->flags == 0 && old->handle && old->handle != handle) cpo::release(old->handle);
    attach(obj, handle, 1);
    args.rval().setUndefined();
    return true;
}

// By hand: two infinities make a static body through another library function.
bool JSB_cpBody_constructor(JSContext* cx, JS::CallArgs& args, const char* name) {
    JS::RootedObject obj(cx, newObject(cx, kBodyClass));
    if (!obj) return false;
    double mass = 0.0;
    double moment = 0.0;
    bool ok = jsval_to_cpFloat(cx, args[0], &mass);
    ok = jsval_to_cpFloat(cx, args[1], &moment) && ok;
    if (!ok || std::isnan(mass) || std::isnan(moment))
        return cpManualFail(cx, __LINE__, name, "Error processing arguments");
    if (mass == INFINITY && moment == INFINITY) {
        attach(obj, cpo::adoptBody(cpBodyNewStatic()), 1);
    } else {
        if (const char* why = cpo::newBody(mass, moment)) return cpManualFail(cx, __LINE__, name, why);
        attach(obj, cpo::adoptBody(cpBodyNew(mass, moment)), 0);
    }
    args.rval().setObject(*obj);
    return true;
}

// By hand: an offset or a transform and radius form, over the library's count and pointer pair.
bool JSB_cpPolyShape_constructor(JSContext* cx, JS::CallArgs& args, const char* name) {
    JS::RootedObject obj(cx, newObject(cx, kPolyShapeClass));
    if (!obj) return false;
    Record* bodyRecord = args[0].isObject() ? recordOf(&args[0].toObject()) : nullptr;
    CpVertices vertices;
    cpTransform transform = cpTransformIdentity;
    double radius = 0.0;
    bool ok = bodyRecord != nullptr;
    ok = jsval_to_array_of_cpvect(cx, args[1], &vertices.data, &vertices.count) && ok;
    if (args.length() == 3) {
        cpVect offset = cpvzero;
        ok = jsval_to_cpVect(cx, args[2], &offset) && ok;
        transform = cpTransformTranslate(offset);
    } else {
        ok = jsval_to_cpTransform(cx, args[2], &transform) && ok;
        ok = jsval_to_cpFloat(cx, args[3], &radius) && ok;
    }
    if (!ok) return cpManualFail(cx, __LINE__, name, "Error processing arguments");
    if (!cpo::lookup(bodyRecord->handle, cpo::kBody)) return cpManualFail(cx, __LINE__, name, "Invalid handle");
    if (!cpFiniteVertices(vertices) || !cpo::usable(transform, false) || !std::isfinite(radius) || radius < 0.0)
        return cpManualFail(cx, __LINE__, name, "Error processing arguments");
    // The library's hull reads the first vertex whatever the count.
    if (vertices.count < 3) return cpManualFail(cx, __LINE__, name, "A polygon needs 3 vertices");
    auto* body = static_cast<cpBody*>(bodyRecord->handle);
    attach(obj, cpo::adoptShape(cpPolyShapeNew(body, vertices.count, vertices.data, transform, radius)), 0);
    args.rval().setObject(*obj);
    return true;
}

// By hand: a flat list of coordinates gathered from the library's per-vertex getter.
bool JSB_cpPolyShape_getVerts(JSContext* cx, JS::CallArgs& args, const char*, cpShape* shape) {
    const int count = cpPolyShapeGetCount(shape);
    JS::RootedObject list(cx, JS::NewArrayObject(cx, 2 * count));
    if (!list) return false;
    for (int i = 0; i < count; ++i) {
        const cpVect v = cpPolyShapeGetVert(shape, i);
        JS::RootedValue x(cx, cpFloat_to_jsval(v.x));
        JS::RootedValue y(cx, cpFloat_to_jsval(v.y));
        if (!JS_SetElement(cx, list, 2 * i, x) || !JS_SetElement(cx, list, 2 * i + 1, y)) return false;
    }
    args.rval().setObject(*list);
    return true;
}

// ---- queries ----

// By hand: the filter's group is the shape's own handle, not a script argument.
bool JSB_cpShape_filterNew(JSContext* cx, JS::CallArgs& args, const char* name, cpShape* shape) {
    uint32_t categories = 0;
    uint32_t mask = 0;
    bool ok = jsval_to_uint32(cx, args[0], &categories);
    ok = jsval_to_uint32(cx, args[1], &mask) && ok;
    if (!ok) return cpManualFail(cx, __LINE__, name, "Error processing arguments");
    // The group is the shape's own (its handle), so shapes of one filter never collide with themselves.
    const cpShapeFilter filter{reinterpret_cast<cpGroup>(shape), categories, mask};
    args.rval().set(cpShapeFilter_to_jsval(cx, filter));
    return true;
}

// ---- post-step callbacks ----

// By hand: the script function outlives the call until the library runs it.
bool JSB_cpSpace_addPostStepCallback(JSContext* cx, JS::CallArgs& args, const char* name, cpSpace* space) {
    if (!jsb_is_function(args[0])) return jsb_report_not_a_function(cx, kChipmunkManualSource, __LINE__, name, 1);
    addPostStep(space, args.thisv(), args[0]);
    args.rval().setUndefined();
    return true;
}

// ---- collision handlers, method form ----

// By hand: four optional script phases installed over the library's handler record, no table form.
bool JSB_cpSpace_addCollisionHandler(JSContext* cx, JS::CallArgs& args, const char* name, cpSpace* space) {
    cpCollisionHandler* handler = nullptr;
    return pairHandler(cx, args, name, space, 0, &handler) &&
           installHandler(cx, space, handler, false, true, args, 2, args.thisv());
}

// By hand: four optional script phases installed over the library's handler record, no table form.
bool JSB_cpSpace_setDefaultCollisionHandler(JSContext* cx, JS::CallArgs& args, const char* name, cpSpace* space) {
    if (const char* why = cpo::unlocked(space)) return cpManualFail(cx, __LINE__, name, why);
    // The space's default handler exists from its creation, so this adds none while contacts exist.
    return installHandler(cx, space, cpSpaceAddDefaultCollisionHandler(space), true, true, args, 0, args.thisv());
}

// By hand: brings back the library's own handler functions, which no table form knows.
bool JSB_cpSpace_removeCollisionHandler(JSContext* cx, JS::CallArgs& args, const char* name, cpSpace* space) {
    return removeHandler(cx, args, name, space, 0);
}

} // namespace jsb::cp::hand

namespace {

// ---- zq.PhysicsSprite and zq.PhysicsDebugNode -----------------------------------------------------------

using extension::PhysicsDebugNode;
using extension::PhysicsSprite;

const char* const kSpriteRoot = "talvik2d::extension::PhysicsSprite";
const char* const kDebugNodeRoot = "talvik2d::extension::PhysicsDebugNode";

// Made by a constructor or a subclass: initialised before "_ctor" sees it.
template <class T> T* newNode() {
    auto* node = jsb::make<T>();
    if (node) node->init();
    return node;
}

} // namespace

// The bodies of the physics nodes' HAND lines, after their generated prologue.
namespace jsb::cp::hand {

// By hand: the class is registered by the rigid-body namespace, which has no engine class table.
bool js_PhysicsSprite_constructor(JSContext*, jsb::Call& c, JS::CallArgs&, const char*) {
    return c.construct(newNode<PhysicsSprite>(), kSpriteRoot);
}

// By hand: the class is registered by the rigid-body namespace, which has no engine class table.
bool js_PhysicsSprite_ctor(JSContext*, jsb::Call& c, JS::CallArgs&, const char*) {
    return c.adopt(newNode<PhysicsSprite>(), kSpriteRoot);
}

// By hand: takes or answers a rigid-body handle, a kind the engine's class tables do not have.
bool js_PhysicsSprite_setCPBody(JSContext* cx, jsb::Call& c, JS::CallArgs& args, const char* name,
                                PhysicsSprite* sprite) {
    void* pointer = nullptr;
    if (!jsval_to_opaque(cx, args.get(0), &pointer)) return false;
    // Only a live body: the sprite reads it every frame.
    if (pointer && !cpo::lookup(pointer, cpo::kBody)) return cpManualFail(cx, __LINE__, name, "Invalid handle");
    sprite->setCPBody(static_cast<cpBody*>(pointer));
    return c.done();
}

// By hand: the class is registered by the rigid-body namespace, which has no engine class table.
bool js_PhysicsSprite_create(JSContext* cx, jsb::Call& c, JS::CallArgs& args, const char* name) {
    std::string file;
    if (args.length() == 1) {
        if (!jsval_to_std_string(cx, args[0], &file))
            return cpManualFail(cx, __LINE__, name, "Error processing arguments");
        return c.ret(PhysicsSprite::create(file));
    }
    if (args.length() == 2) {
        Rect rect;
        bool ok = jsval_to_std_string(cx, args[0], &file);
        ok = jsval_to_Rect(cx, args[1], &rect) && ok;
        if (!ok) return cpManualFail(cx, __LINE__, name, "Error processing arguments");
        return c.ret(PhysicsSprite::create(file, rect));
    }
    return c.wrongCount();
}

// By hand: the class is registered by the rigid-body namespace, which has no engine class table.
bool js_PhysicsSprite_createWithSpriteFrame(JSContext* cx, jsb::Call& c, JS::CallArgs& args, const char*) {
    SpriteFrame* frame = nullptr;
    if (args.length() >= 1) {
        JSBProxy* proxy = args[0].isObject() ? jsb_proxy_for_js(&args[0].toObject()) : nullptr;
        frame = jsb::nativeAs<SpriteFrame>(proxy);
        if (!frame) {
            JS_ReportErrorUTF8(cx, "Invalid Native Object");
            return false;
        }
    }
    return c.ret(PhysicsSprite::createWithSpriteFrame(frame));
}

// By hand: the class is registered by the rigid-body namespace, which has no engine class table.
bool js_PhysicsSprite_createWithSpriteFrameName(JSContext* cx, jsb::Call& c, JS::CallArgs& args, const char*) {
    if (args.length() != 1) {
        JS_ReportErrorUTF8(cx, "wrong number of arguments: %u, was expecting %d", args.length(), 1);
        return false;
    }
    std::string frameName;
    if (!jsval_to_std_string(cx, args[0], &frameName))
        return cpManualFail(cx, __LINE__, "js_talvik2dx_PhysicsSprite_createWithSpriteFrameName",
                            "Error processing arguments");
    return c.ret(PhysicsSprite::createWithSpriteFrameName(frameName));
}

// By hand: the class is registered by the rigid-body namespace, which has no engine class table.
bool js_PhysicsDebugNode_constructor(JSContext*, jsb::Call& c, JS::CallArgs&, const char*) {
    return c.construct(newNode<PhysicsDebugNode>(), kDebugNodeRoot);
}

// By hand: takes or answers a rigid-body handle, a kind the engine's class tables do not have.
bool js_PhysicsDebugNode_create(JSContext* cx, jsb::Call& c, JS::CallArgs& args, const char* name) {
    cpSpace* space = nullptr;
    if (!spaceHandle(cx, args[0], name, "Error processing arguments", true, &space)) return false;
    PhysicsDebugNode* node = PhysicsDebugNode::debugNodeForCPSpace(space);
    if (!node) {
        args.rval().setNull();
        return true;
    }
    return c.ret(node);
}

// By hand: takes or answers a rigid-body handle, a kind the engine's class tables do not have.
bool js_PhysicsDebugNode_setSpace(JSContext* cx, jsb::Call& c, JS::CallArgs& args, const char* name,
                                  PhysicsDebugNode* node) {
    cpSpace* space = nullptr;
    if (!spaceHandle(cx, args[0], name, "Error processing arguments", true, &space)) return false;
    node->setSpace(space);
    return c.done();
}

} // namespace jsb::cp::hand

namespace {

// What script objects let go of during a frame is freed at its end, out of every step. Never destroyed: at exit
// the dispatcher's release would come after what it needs is gone.
KeptListener<EventListenerCustom>& frameWatch() {
    static auto* watch = new KeptListener<EventListenerCustom>();
    return *watch;
}

void unwatchFrames() { frameWatch().reset(); }

// Watches again after the dispatcher let go of the watch: at a reset, or when a script removed every listener.
void watchFrames() {
    if (!directorExists()) return;
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    if (frameWatch().isRegistered() && frameWatch().dispatcher() == dispatcher) return;
    frameWatch().keep(dispatcher, dispatcher->addCustomEventListener(Director::EVENT_AFTER_DRAW,
                                                                     [](EventCustom*) { cpo::drainReleased(); }));
}

// What the records keep of scripts goes before the context does.
void cpDetach(JSContext* cx) {
    unwatchFrames();
    // The game's handles die with its host: what it never freed would outlive it (and a restart).
    cpo::freeAll();
    postSteps().clear();
    jsb::cp::classesDetach(cx);
    std::vector<cpCollisionHandler*> handlers;
    for (auto& [handler, record] : handlerRecords()) handlers.push_back(handler);
    for (cpCollisionHandler* handler : handlers) dropHandlerRecord(handler);
    bodyUserData().clear();
}

} // namespace

size_t jsb_cp_handler_record_count() { return handlerRecords().size(); }

size_t jsb_cp_post_step_count() { return postSteps().size(); }

void jsb_cp_register_namespace(JSContext* cx, JS::Handle<JSObject*> global) {
    static bool hooked = false;
    if (!hooked) {
        hooked = true;
        // freshHandlers() waits for the first handler: its probe space would print the library's banner
        // into every game's output.
        cpo::setSpaceFreedHook(dropSpaceHandlers);
        cpo::setObjectFreedHook([](void* object) { bodyUserData().erase(static_cast<cpBody*>(object)); });
        ScriptingCore::onContextDetach(cpDetach);
    }
    JS::RootedObject cp(cx, JS_NewPlainObject(cx));
    if (!cp) return;
    JS::RootedValue cpValue(cx, JS::ObjectValue(*cp));
    if (!JS_SetProperty(cx, global, "cp", cpValue)) return;
    jsb::cp::classesAttach(cx);
    if (!jsb_chipmunk_define_classes(cx, cp)) return;
    if (!jsb_cp_define_functions(cx, cp)) return;
    if (!jsb::cp::defineHandFunctions(cx, cp)) return;
    watchFrames();
    jsb::cp::setNewObjectHook(watchFrames);
    jsb::cp::defineNodeClasses(cx, global);
}

} // namespace talvik2d
