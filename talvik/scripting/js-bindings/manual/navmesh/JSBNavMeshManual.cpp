// The navigation agent's move: `this` of its per-frame callback and reports under the registration's own
// name, which no table form gives (auto/navmesh/navmesh.places defines it on the agent's prototype).
#include "scripting/js-bindings/manual/navmesh/JSBNavMeshManual.h"
#include "scripting/js-bindings/manual/navmesh/JSBNavMeshRecords.h"

#include <cmath>
#include <memory>
#include <string>

#include <js/Conversions.h>

#include "physics3d-navigation/navmesh/NavMeshAgent.h"
#include "scripting/js-bindings/manual/callbacks/JSFunctionWrapper.h"
#include "scripting/js-bindings/manual/host/ScriptErrorReport.h"
#include "scripting/js-bindings/manual/conversions/js_manual_conversions.h"
#include "scripting/js-bindings/manual/host/jsb_runtime.hpp"
#include "runtime/SaturatedInt.h"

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
    return saturatedByte(cut);
}

// By hand: its messages carry the hand-written registration's own name and "1 or 2" counts, and `this` is
// the callback's receiver, which no table form gives.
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
    // Null or undefined moves as without a callback.
    if (argc == 1 || args[1].isNullOrUndefined()) {
        agent->move(destination, nullptr);
        return c.done();
    }
    if (!c.callbackArgument(__LINE__, 1, false)) return false;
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

bool fromScript(JSContext* cx, JS::HandleValue value, NavMeshAgentSettings* out) {
    using manualnavmesh::lowByte;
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

JS::Value offMeshLinkToScript(JSContext* cx, const OffMeshLinkData& link) {
    JS::RootedObject result(cx, JS_NewPlainObject(cx));
    if (!result) return JS::NullValue();
    JS::RootedValue start(cx, Vec3_to_jsval(cx, link.startPosition));
    JS::RootedValue end(cx, Vec3_to_jsval(cx, link.endPosition));
    if (start.isNull() || end.isNull() ||
        !JS_DefineProperty(cx, result, "startPosition", start, manualnavmesh::kFlags) ||
        !JS_DefineProperty(cx, result, "endPosition", end, manualnavmesh::kFlags))
        return JS::NullValue();
    return JS::ObjectValue(*result);
}

} // namespace talvik2d
