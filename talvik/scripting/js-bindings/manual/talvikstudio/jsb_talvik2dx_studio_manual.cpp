// The scene-editor module's hand-written half: named frame ranges as records, maps of texts and of bones
// as arguments and results, which no table kind converts.
#include "scripting/js-bindings/manual/talvikstudio/jsb_talvik2dx_studio_manual.h"

#include <cmath>
#include <limits>
#include <map>
#include <string>

#include <js/Conversions.h>
#include <js/PropertyAndElement.h>

#include "editor-support/scene-editor/timeline/SkeletonNode.h"
#include "scripting/js-bindings/manual/conversions/js_manual_conversions.h"
#include "scripting/js-bindings/manual/host/jsb_fields.hpp"
#include "scripting/js-bindings/manual/host/jsb_runtime.hpp"
#include "studio_auto.hpp"

namespace talvik2d {

namespace studio_manual {

bool defineFixed(JSContext* cx, JS::HandleObject obj, const char* name, JS::HandleValue value) {
    return JS_DefineProperty(cx, obj, name, value, JSPROP_ENUMERATE | JSPROP_PERMANENT);
}

} // namespace studio_manual

using studio_manual::defineFixed;

JS::Value animationInfo_to_jsval(JSContext* cx, const timeline::AnimationInfo& info) {
    JS::RootedObject obj(cx, JS_NewPlainObject(cx));
    if (!obj) return JS::NullValue();
    JS::RootedValue name(cx, std_string_to_jsval(cx, info.name));
    JS::RootedValue start(cx, JS::Int32Value(info.startIndex));
    JS::RootedValue end(cx, JS::Int32Value(info.endIndex));
    if (!defineFixed(cx, obj, "name", name) || !defineFixed(cx, obj, "startIndex", start) ||
        !defineFixed(cx, obj, "endIndex", end))
        return JS::NullValue();
    return JS::ObjectValue(*obj);
}

bool jsval_to_animationInfo(JSContext* cx, JS::HandleValue v, timeline::AnimationInfo* info) {
    if (!v.isObject()) return false;
    JS::RootedObject obj(cx, &v.toObject());
    JS::RootedValue name(cx), start(cx), end(cx);
    if (!JS_GetProperty(cx, obj, "name", &name) || !JS_GetProperty(cx, obj, "startIndex", &start) ||
        !JS_GetProperty(cx, obj, "endIndex", &end))
        return false;
    double startNumber = 0, endNumber = 0;
    if (!JS::ToNumber(cx, start, &startNumber) || !JS::ToNumber(cx, end, &endNumber)) return false;
    std::string text;
    if (!jsval_to_std_string(cx, name, &text) || std::isnan(startNumber) || std::isnan(endNumber)) return false;
    info->name = text;
    info->startIndex = jsb::saturatedInt(startNumber);
    info->endIndex = jsb::saturatedInt(endNumber);
    return true;
}

bool timeline::fromScript(JSContext* cx, JS::HandleValue v, AnimationInfo* info) {
    return jsval_to_animationInfo(cx, v, info);
}

} // namespace talvik2d

using talvik2d::timeline::SkeletonNode;

// A skin-group name (a string or a number as its text) first, else a map of bone name to skin name; undefined
// and null are an empty map. Anything else fits neither form.
// By hand: a map of texts is no argument kind, and a value that fits neither form is a wrong count.
bool js_talvik2dx_studio_SkeletonNode_changeSkins(JSContext* cx, unsigned argc, JS::Value* vp) {
    talvik2d::jsb::Call c(cx, argc, vp, "js_talvik2dx_studio_SkeletonNode_changeSkins", js_talvik2dx_studio_log_source);
    auto* self = c.self<SkeletonNode>(__LINE__);
    if (!self) return false;
    if (argc != 1) return c.wrongCount();
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    std::string group;
    if (talvik2d::jsval_to_std_string(cx, args[0], &group)) {
        self->changeSkins(group);
        return c.done();
    }
    if (JS_IsExceptionPending(cx)) return false;
    std::map<std::string, std::string> skins;
    if (!talvik2d::jsval_to_std_map_string_string(cx, args[0], &skins)) {
        if (JS_IsExceptionPending(cx)) return false;
        return c.wrongCount();
    }
    self->changeSkins(skins);
    return c.done();
}

// By hand: the skins are a map of bone to skin names, no argument kind.
bool js_talvik2dx_studio_SkeletonNode_addSkinGroup(JSContext* cx, unsigned argc, JS::Value* vp) {
    talvik2d::jsb::Call c(cx, argc, vp, "js_talvik2dx_studio_SkeletonNode_addSkinGroup",
                          js_talvik2dx_studio_log_source);
    auto* self = c.self<SkeletonNode>(__LINE__);
    if (!self) return false;
    if (argc != 2) return c.wrongCount(2);
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    std::string group;
    std::map<std::string, std::string> skins;
    const bool named = talvik2d::jsval_to_std_string(cx, args[0], &group);
    if (JS_IsExceptionPending(cx)) return false;
    const bool mapped = talvik2d::jsval_to_std_map_string_string(cx, args[1], &skins);
    if (!named || !mapped) return c.refuse(__LINE__);
    self->addSkinGroup(group, skins);
    return c.done();
}

// One property per bone, named by the bone; a bone under the empty name is left out.
// By hand: the result is a record of the bones by name, a map no result kind makes.
bool js_talvik2dx_studio_SkeletonNode_getAllSubBonesMap(JSContext* cx, unsigned argc, JS::Value* vp) {
    talvik2d::jsb::Call c(cx, argc, vp, "js_talvik2dx_studio_SkeletonNode_getAllSubBonesMap",
                          js_talvik2dx_studio_log_source);
    auto* self = c.self<SkeletonNode>(__LINE__);
    if (!self) return false;
    if (argc != 0) return c.wrongCount(0);
    JS::RootedObject obj(cx, JS_NewPlainObject(cx));
    if (!obj) {
        c.rval().setNull();
        return true;
    }
    JS::RootedValue bone(cx);
    JS::RootedValue key(cx);
    JS::RootedId id(cx);
    for (const auto& entry : self->getAllSubBonesMap()) {
        if (entry.first.empty()) continue;
        // Names are UTF-8 text, as the bones were given them.
        key = talvik2d::std_string_to_jsval(cx, entry.first);
        if (!key.isString()) return c.notUtf8(__LINE__);
        if (!JS_ValueToId(cx, key, &id)) return false;
        bone = talvik2d::jsb::objectValue(cx, entry.second);
        if (bone.isNull()) bone.setUndefined();
        if (!JS_SetPropertyById(cx, obj, id, bone)) return false;
    }
    c.rval().setObject(*obj);
    return true;
}
