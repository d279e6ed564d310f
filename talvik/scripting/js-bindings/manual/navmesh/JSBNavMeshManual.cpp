#include "scripting/js-bindings/manual/navmesh/JSBNavMeshManual.h"

#include <cmath>
#include <memory>
#include <string>

#include <js/Conversions.h>

#include "navmesh_auto.hpp"
#include "physics3d-navigation/navmesh/NavMeshAgent.h"
#include "scripting/js-bindings/manual/callbacks/JSFunctionWrapper.h"
#include "scripting/js-bindings/manual/host/ScriptErrorReport.h"
#include "scripting/js-bindings/manual/conversions/js_manual_conversions.h"
#include "scripting/js-bindings/manual/host/jsb_runtime.hpp"

namespace talvik2d {

// Named rather than anonymous: the scripting sources are compiled in unity batches.
namespace manualnavmesh {

const char* const kSource = "scripting/js-bindings/manual/navmesh/jsb_talvik2dx_navmesh_manual";
constexpr unsigned kFlags = JSPROP_ENUMERATE | JSPROP_PERMANENT;

// The low 8 bits of the number cut toward zero; NaN and the infinities give 0.
unsigned char lowByte(double number) {
    if (!std::isfinite(number)) return 0;
    double cut = std::fmod(std::trunc(number), 256.0);
    if (cut < 0) cut += 256.0;
    return static_cast<unsigned char>(cut);
}

// All ten properties are read first, then converted; a read or a conversion that throws fails with nothing
// written. Absent ones give NaN (the floats) and 0 (the bytes).
bool readAgentSettings(JSContext* cx, JS::HandleValue value, NavMeshAgentSettings* out) {
    if (!value.isObject()) return false;
    static const char* const keys[] = {"radius",
                                       "height",
                                       "maxAcceleration",
                                       "maxSpeed",
                                       "collisionQueryRange",
                                       "pathOptimizationRange",
                                       "separationWeight",
                                       "updateFlags",
                                       "obstacleAvoidanceType",
                                       "queryFilterType"};
    JS::RootedObject object(cx, &value.toObject());
    JS::RootedValueArray<10> read(cx);
    for (size_t i = 0; i < 10; ++i)
        if (!JS_GetProperty(cx, object, keys[i], read[i])) return false;
    double numbers[10];
    for (size_t i = 0; i < 10; ++i)
        if (!JS::ToNumber(cx, read[i], &numbers[i])) return false;
    NavMeshAgentSettings settings;
    float* floats[] = {&settings.radius,
                       &settings.height,
                       &settings.maxAcceleration,
                       &settings.maxSpeed,
                       &settings.collisionQueryRange,
                       &settings.pathOptimizationRange,
                       &settings.separationWeight};
    for (size_t i = 0; i < 7; ++i) *floats[i] = static_cast<float>(numbers[i]);
    settings.updateFlags = lowByte(numbers[7]);
    settings.obstacleAvoidanceType = lowByte(numbers[8]);
    settings.queryFilterType = lowByte(numbers[9]);
    *out = settings;
    return true;
}

bool jsb_talvik2dx_navmesh_NavMeshAgent_move(JSContext* cx, unsigned argc, JS::Value* vp) {
    const char* const name = "jsb_talvik2dx_navmesh_NavMeshAgent_move";
    jsb::Call c(cx, argc, vp, name, kSource);
    auto* agent = c.selfOrNull<NavMeshAgent>();
    if (!agent) return c.report(__LINE__, "Invalid Native Object");
    if (argc != 1 && argc != 2) {
        JS_ReportErrorUTF8(cx, "%s : wrong number of arguments: %u, was expecting %d or %d", name, argc, 1, 2);
        return false;
    }
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    Vec3 destination;
    if (!jsval_to_Vec3(cx, args[0], &destination))
        return c.report(__LINE__, std::string(name) + " : Error processing arguments");
    if (argc == 1) {
        agent->move(destination, nullptr);
        return c.done();
    }
    JS::RootedObject self(cx, &args.thisv().toObject());
    auto wrapper = std::make_shared<JSFunctionWrapper>(cx, self, args[1]);
    agent->move(destination, [wrapper](NavMeshAgent* moved, float totalTimeAfterMove) {
        ScriptingCore* core = ScriptingCore::getInstance();
        JSContext* context = core ? core->getContext() : nullptr;
        if (!context || !core->getGlobalObject()) return;
        JSAutoRealm realm(context, core->getGlobalObject());
        // The call may drop the last other reference to the agent.
        jsb::Hold keep;
        if (!keep.take(moved)) return;
        JS::RootedValueArray<2> callArgs(context);
        callArgs[0].set(jsb::objectValue(context, moved));
        callArgs[1].set(JS::CanonicalizedDoubleValue(static_cast<double>(totalTimeAfterMove)));
        JS::RootedValue ignored(context);
        // The wrapper reports what the function throws; the agent walks on.
        wrapper->callWithArgs(2, callArgs.begin(), &ignored);
    });
    return c.done();
}

} // namespace manualnavmesh

void js_talvik2dx_navmesh_register_manual(JSContext* cx, JS::HandleObject global) {
    using namespace manualnavmesh;
    JSObject* prototype = jsb::prototypeOf<NavMeshAgent>();
    if (!prototype) return;
    JS::RootedObject proto(cx, prototype);
    (void)global;
    if (!JS_DefineFunction(cx, proto, "move", jsb_talvik2dx_navmesh_NavMeshAgent_move, 2, kFlags) &&
        JS_IsExceptionPending(cx))
        jsb_report_pending_exception(cx);
}

} // namespace talvik2d

// ---- the generated module's hand-written bodies ----

bool js_talvik2dx_navmesh_NavMeshAgent_create(JSContext* cx, unsigned argc, JS::Value* vp) {
    talvik2d::jsb::Call c(cx, argc, vp, "js_talvik2dx_navmesh_NavMeshAgent_create", js_talvik2dx_navmesh_log_source);
    if (argc != 1) return c.wrongCount();
    talvik2d::NavMeshAgentSettings settings;
    if (!talvik2d::manualnavmesh::readAgentSettings(cx, JS::CallArgsFromVp(argc, vp)[0], &settings))
        return c.refuse(__LINE__);
    return c.retNew(talvik2d::NavMeshAgent::create(settings), "talvik2d::NavMeshAgent");
}

bool js_talvik2dx_navmesh_NavMeshAgent_getCurrentOffMeshLinkData(JSContext* cx, unsigned argc, JS::Value* vp) {
    talvik2d::jsb::Call c(cx, argc, vp, "js_talvik2dx_navmesh_NavMeshAgent_getCurrentOffMeshLinkData",
                          js_talvik2dx_navmesh_log_source);
    auto* agent = c.self<talvik2d::NavMeshAgent>(__LINE__);
    if (!agent) return false;
    if (argc != 0) return c.wrongCount(0);
    const talvik2d::OffMeshLinkData link = agent->getCurrentOffMeshLinkData();
    JS::RootedObject result(cx, JS_NewPlainObject(cx));
    if (!result) return false;
    JS::RootedValue start(cx, talvik2d::Vec3_to_jsval(cx, link.startPosition));
    JS::RootedValue end(cx, talvik2d::Vec3_to_jsval(cx, link.endPosition));
    if (start.isNull() || end.isNull() ||
        !JS_DefineProperty(cx, result, "startPosition", start, talvik2d::manualnavmesh::kFlags) ||
        !JS_DefineProperty(cx, result, "endPosition", end, talvik2d::manualnavmesh::kFlags)) {
        c.rval().setNull();
        return true;
    }
    c.rval().setObject(*result);
    return true;
}
