// A tile layer's tiles as a Uint32Array and one tile's flags through an out-parameter: results no table
// kind makes.
#include "core_places.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <js/experimental/TypedData.h>

#include "core_auto.hpp"
#include "scene/extras/TMXLayer.h"
#include "scene/extras/TMXMapInfo.h"
#include "scripting/js-bindings/manual/host/jsb_runtime.hpp"
#include "runtime/SaturatedInt.h"

namespace talvik2d {

namespace {

// Width times height as the layer records them, multiplied in single precision; -1 when that is no count
// a typed array can have.
int64_t tmxLayerTilesCount(const Size& size) {
    const float cells = std::trunc(size.width * size.height);
    if (!(cells >= 0.0f)) return 0;
    if (cells >= 2147483648.0f) return -1;
    return saturated<int64_t>(cells);
}

} // namespace

// By hand: the tiles come back as a Uint32Array of the layer's size, short ones read as empty.
bool js_talvik2dx_ZQTMXLayer_getTiles(JSContext* cx, unsigned argc, JS::Value* vp) {
    jsb::Call c(cx, argc, vp, "js_talvik2dx_ZQTMXLayer_getTiles", "scripting/js-bindings/manual/talvik2d_specifics");
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    TMXLayer* self = c.selfOrNull<TMXLayer>();
    if (!self) return c.report(__LINE__, "Invalid Native Object");
    if (argc != 0) {
        JS_ReportErrorUTF8(cx, "wrong number of arguments: %u, was expecting %d", argc, 0);
        return false;
    }
    const int64_t count = tmxLayerTilesCount(self->getLayerSize());
    JS::RootedObject array(cx, count >= 0 ? JS_NewUint32Array(cx, static_cast<size_t>(count)) : nullptr);
    if (!array) {
        JS_ClearPendingException(cx);
        JS_ReportErrorUTF8(cx, "Can't allocate enough memory.");
        return false;
    }
    // A layer size changed after loading can ask for more words than the layer holds: those read as empty.
    const size_t held = self->getTiles() ? self->getTileCount() : 0;
    const size_t copied = std::min(static_cast<size_t>(count), held);
    if (copied) {
        JS::AutoCheckCannotGC nogc;
        bool shared = false;
        uint32_t* data = JS_GetUint32ArrayData(array, &shared, nogc);
        if (data) std::memcpy(data, self->getTiles(), copied * sizeof(uint32_t));
    }
    args.rval().setObject(*array);
    return true;
}

// By hand: defined after `ctor`, and the flags come through the tile lookup's out-parameter, masked.
bool js_talvik2dx_ZQTMXLayer_getTileFlagsAt(JSContext* cx, unsigned argc, JS::Value* vp) {
    jsb::Call c(cx, argc, vp, "js_talvik2dx_ZQTMXLayer_getTileFlagsAt",
                "scripting/js-bindings/manual/talvik2d_specifics");
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    TMXLayer* self = c.selfOrNull<TMXLayer>();
    if (!self) {
        JS_ReportErrorUTF8(cx, "Invalid Native Object");
        return false;
    }
    if (argc != 1) {
        JS_ReportErrorUTF8(cx, "wrong number of arguments: %u, was expecting %d", argc, 1);
        return false;
    }
    Vec2 position;
    if (!jsval_to_point(cx, args[0], &position)) return c.report(__LINE__, "Error processing arguments");
    // Positions outside the layer's tiles give no flags.
    uint32_t flags = 0;
    self->getTileGIDAt(position, &flags);
    args.rval().set(uint32_to_jsval(cx, flags & kTMXFlipedAll));
    return true;
}

} // namespace talvik2d
