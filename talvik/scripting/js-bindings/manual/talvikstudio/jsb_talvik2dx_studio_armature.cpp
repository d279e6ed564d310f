// The armature half of the scene-editor module written by hand: name maps of bones and data records, the
// handles of data records that have no script class, and the movement, frame and loading callbacks.
#include "scripting/js-bindings/manual/talvikstudio/jsb_talvik2dx_studio_armature.h"

#include <memory>
#include <string>

#include <js/PropertyAndElement.h>

#include "editor-support/scene-editor/armature/Armature.h"
#include "editor-support/scene-editor/armature/ArmatureAnimation.h"
#include "editor-support/scene-editor/armature/ArmatureDataManager.h"
#include "editor-support/scene-editor/armature/Bone.h"
#include "runtime/CallWatchdog.h"
#include "scripting/js-bindings/manual/callbacks/JSCallbackWrapper.h"
#include "scripting/js-bindings/manual/host/ScriptingCore.h"
#include "scripting/js-bindings/manual/conversions/js_manual_conversions.h"
#include "scripting/js-bindings/manual/host/ScriptErrorReport.h"
#include "scripting/js-bindings/manual/host/jsb_runtime.hpp"
#include "studio_auto.hpp"

using talvikstudio::AnimationData;
using talvikstudio::Armature;
using talvikstudio::ArmatureAnimation;
using talvikstudio::ArmatureData;
using talvikstudio::ArmatureDataManager;
using talvikstudio::Bone;
using talvikstudio::MovementEventType;

namespace talvik2d {
namespace {

const char* const kInvalidNative = "Invalid Native Object";
const char* const kInvalidCount = "Invalid number of arguments";

// One property per entry, named by its key (an entry under the empty name is left out); null when the object
// cannot be made.
template <class T> bool nameMapResult(jsb::Call& c, const Map<std::string, T*>& entries) {
    JSContext* cx = c.cx();
    JS::RootedObject obj(cx, JS_NewPlainObject(cx));
    if (!obj) {
        c.rval().setNull();
        return true;
    }
    // A copy: the map may change while script objects are made (a collection finalising an old one).
    const Map<std::string, T*> copy = entries;
    JS::RootedValue value(cx);
    JS::RootedValue key(cx);
    JS::RootedId id(cx);
    for (const auto& entry : copy) {
        if (entry.first.empty()) continue;
        key = std_string_to_jsval(cx, entry.first);
        if (!key.isString() || !JS_ValueToId(cx, key, &id)) return false;
        value = jsb::objectValue(cx, entry.second);
        if (value.isNull()) value.setUndefined();
        // A failed store leaves the entry out.
        if (!JS_SetPropertyById(cx, obj, id, value)) JS_ClearPendingException(cx);
    }
    c.rval().setObject(*obj);
    return true;
}

// Holds the script function of one armature callback under its owner (the animation's or the registry's
// script object): the owner keeps the function alive while the wrapper lives, and the native callback
// that calls out keeps the wrapper.
class JSArmatureWrapper : public JSCallbackWrapper {
public:
    explicit JSArmatureWrapper(JS::HandleValue owner) : JSCallbackWrapper(owner) {}

    void movementCallbackFunc(Armature* armature, MovementEventType type, const std::string& movementID) {
        JSContext* cx = nullptr;
        if (!enter(&cx)) return;
        JSAutoRealm realm(cx, ScriptingCore::getInstance()->getGlobalObject());
        JS::RootedValueArray<3> args(cx);
        // Made even when no function is set: the armature's script object exists from its first event on.
        args[0].set(jsb::objectValue(cx, armature));
        args[1].setInt32(static_cast<int>(type));
        args[2].set(std_string_to_jsval(cx, movementID));
        call(cx, args);
    }

    void frameCallbackFunc(Bone* bone, const std::string& eventName, int originFrameIndex, int currentFrameIndex) {
        JSContext* cx = nullptr;
        if (!enter(&cx)) return;
        JSAutoRealm realm(cx, ScriptingCore::getInstance()->getGlobalObject());
        JS::RootedValueArray<4> args(cx);
        args[0].set(jsb::objectValue(cx, bone));
        args[1].set(std_string_to_jsval(cx, eventName));
        args[2].setInt32(originFrameIndex);
        args[3].setInt32(currentFrameIndex);
        call(cx, args);
    }

    void addArmatureFileInfoAsyncCallbackFunc(float percent) {
        JSContext* cx = nullptr;
        if (!enter(&cx)) return;
        JSAutoRealm realm(cx, ScriptingCore::getInstance()->getGlobalObject());
        JS::RootedValueArray<1> args(cx);
        args[0].setNumber(static_cast<double>(percent));
        call(cx, args);
    }

private:
    static bool enter(JSContext** cx) {
        ScriptingCore* core = ScriptingCore::getInstance();
        *cx = core->getContext();
        return *cx && core->getGlobalObject();
    }

    template <size_t N> void call(JSContext* cx, JS::RootedValueArray<N>& args) {
        JS::RootedValue function(cx, getJSCallbackFunc());
        if (function.isNullOrUndefined()) return;
        JS::RootedValue thisValue(cx, getJSCallbackThis());
        JS::RootedObject thisObject(cx, thisValue.isObject() ? &thisValue.toObject() : nullptr);
        JS::RootedValue ignored(cx);
        // Nothing of the wrapper is read after the call: the script may have replaced it.
        CallWatchdog::Call call;
        jsb_call_reporting(cx, thisObject, function, args, &ignored);
    }
};

// The native callback's hold on its wrapper: copies of the callback share one reference.
std::shared_ptr<JSArmatureWrapper> heldWrapper(JSArmatureWrapper* wrapper) {
    wrapper->retain();
    return std::shared_ptr<JSArmatureWrapper>(wrapper, [](JSArmatureWrapper* w) { w->release(); });
}

// A wrapper for the call's this-value with the function and its this-object; null when it cannot be made.
JSArmatureWrapper* newWrapper(const JS::CallArgs& args, JS::HandleValue function, JS::HandleValue thisValue) {
    auto* wrapper = new (std::nothrow) JSArmatureWrapper(args.thisv());
    if (!wrapper) return nullptr;
    wrapper->autorelease();
    wrapper->setCallbackFunction(function);
    wrapper->setCallbackThis(thisValue);
    return wrapper;
}

enum class EventKind { Movement, Frame };

bool setEventCallFunc(JSContext* cx, unsigned argc, JS::Value* vp, const char* name, EventKind kind) {
    jsb::Call c(cx, argc, vp, name, js_talvik2dx_studio_log_source);
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    ArmatureAnimation* self = c.selfOrNull<ArmatureAnimation>();
    if (!self) return c.report(__LINE__, kInvalidNative);
    if (argc == 0) {
        JS_ReportErrorUTF8(cx, "%s", kInvalidCount);
        return false;
    }
    // Null clears the callback whatever follows it.
    if (args[0].isNull()) {
        if (kind == EventKind::Movement)
            self->setMovementEventCallFunc(nullptr);
        else
            self->setFrameEventCallFunc(nullptr);
        return c.done();
    }
    if (argc > 2) {
        JS_ReportErrorUTF8(cx, "%s", kInvalidCount);
        return false;
    }
    // Undefined installs a callback that calls nothing.
    if (!c.callbackArgument(__LINE__, 0, true)) return false;
    JS::RootedValue function(cx, args[0]);
    JS::RootedValue thisValue(cx, argc > 1 ? args[1] : JS::NullValue());
    JSArmatureWrapper* wrapper = newWrapper(args, function, thisValue);
    if (!wrapper) {
        JS_ReportOutOfMemory(cx);
        return false;
    }
    // The callback installed last holds its wrapper; the one it replaces lets go of the old one.
    std::shared_ptr<JSArmatureWrapper> held = heldWrapper(wrapper);
    if (kind == EventKind::Movement) {
        self->setMovementEventCallFunc(
            [held](Armature* armature, MovementEventType type, const std::string& movementID) {
                held->movementCallbackFunc(armature, type, movementID);
            });
    } else {
        self->setFrameEventCallFunc([held](Bone* bone, const std::string& eventName, int origin, int current) {
            held->frameCallbackFunc(bone, eventName, origin, current);
        });
    }
    return c.done();
}

// The registry records of the data classes that have no script class: their script objects are plain
// handles (no functions), which these bindings take back as the records they stand for.
struct HandleClass {
    const char* name;
    const char* typeName;
};

void registerHandleType(JSContext* cx, const HandleClass& handle) {
    if (jsb_find_type(handle.typeName)) return;
    JSClass* jsclass = jsb_new_bound_class(handle.name);
    if (!jsclass) return;
    JS::RootedObject proto(cx, JS_NewPlainObject(cx));
    if (!proto) {
        jsb_free_bound_class(jsclass);
        JS_ClearPendingException(cx);
        return;
    }
    JS::RootedValue value(cx, std_string_to_jsval(cx, handle.name));
    JS_DefineProperty(cx, proto, "_className", value, JSPROP_PERMANENT | JSPROP_READONLY);
    JS_ClearPendingException(cx);
    JSBindingType* type = jsb_register_type(handle.typeName, jsclass, proto, nullptr);
    if (!type || type->jsclass != jsclass) jsb_retire_bound_class(jsclass);
}

} // namespace

void js_talvik2dx_studio_register_armature_handles(JSContext* cx) {
    const HandleClass handles[] = {
        {"ArmatureData", typeid(talvikstudio::ArmatureData).name()},
        {"BoneData", typeid(talvikstudio::BoneData).name()},
        {"DisplayData", typeid(talvikstudio::DisplayData).name()},
        {"MovementBoneData", typeid(talvikstudio::MovementBoneData).name()},
    };
    for (const HandleClass& handle : handles) registerHandleType(cx, handle);
}

namespace studioarmature {
#define JSB_PLACES_STUDIOARMATURE
#include "studio_places.inc"
} // namespace studioarmature

} // namespace talvik2d

// By hand: the result is a record of the bones by name, a map no result kind makes.
bool js_talvik2dx_studio_Armature_getBoneDic(JSContext* cx, unsigned argc, JS::Value* vp) {
    talvik2d::jsb::Call c(cx, argc, vp, "js_talvik2dx_studio_Armature_getBoneDic", js_talvik2dx_studio_log_source);
    auto* self = c.self<Armature>(__LINE__);
    if (!self) return false;
    if (argc != 0) return c.wrongCount(0);
    return talvik2d::nameMapResult(c, self->getBoneDic());
}

// By hand: a record of the data by name, read under the registry's lock a background load takes.
bool js_talvik2dx_studio_ArmatureDataManager_getAnimationDatas(JSContext* cx, unsigned argc, JS::Value* vp) {
    talvik2d::jsb::Call c(cx, argc, vp, "js_talvik2dx_studio_ArmatureDataManager_getAnimationDatas",
                          js_talvik2dx_studio_log_source);
    auto* self = c.self<ArmatureDataManager>(__LINE__);
    if (!self) return false;
    if (argc != 0) return c.wrongCount(0);
    // Under the registry's lock: a background load registers into the same maps.
    std::lock_guard<std::recursive_mutex> lock(ArmatureDataManager::registryMutex());
    return talvik2d::nameMapResult(c, self->getAnimationDatas());
}

// By hand: a record of the data by name, read under the registry's lock a background load takes.
bool js_talvik2dx_studio_ArmatureDataManager_getArmatureDatas(JSContext* cx, unsigned argc, JS::Value* vp) {
    talvik2d::jsb::Call c(cx, argc, vp, "js_talvik2dx_studio_ArmatureDataManager_getArmatureDatas",
                          js_talvik2dx_studio_log_source);
    auto* self = c.self<ArmatureDataManager>(__LINE__);
    if (!self) return false;
    if (argc != 0) return c.wrongCount(0);
    std::lock_guard<std::recursive_mutex> lock(ArmatureDataManager::registryMutex());
    return talvik2d::nameMapResult(c, self->getArmatureDatas());
}

// By hand: one or three paths, then a function and its this, called back as the load goes on.
bool jsb_Animation_addArmatureFileInfoAsyncCallFunc(JSContext* cx, unsigned argc, JS::Value* vp) {
    talvik2d::jsb::Call c(cx, argc, vp, "jsb_Animation_addArmatureFileInfoAsyncCallFunc",
                          js_talvik2dx_studio_log_source);
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    ArmatureDataManager* self = c.selfOrNull<ArmatureDataManager>();
    if (!self) return c.report(__LINE__, talvik2d::kInvalidNative);
    if (argc != 3 && argc != 5) {
        JS_ReportErrorUTF8(cx, "%s", talvik2d::kInvalidCount);
        return false;
    }
    const unsigned fnIndex = argc - 2;
    // Null or undefined: the files load and nobody is told.
    if (!c.callbackArgument(__LINE__, fnIndex, true)) return false;
    JS::RootedValue function(cx, args[fnIndex]);
    JS::RootedValue thisValue(cx, args[fnIndex + 1]);
    talvik2d::JSArmatureWrapper* wrapper = talvik2d::newWrapper(args, function, thisValue);
    if (!wrapper) {
        JS_ReportOutOfMemory(cx);
        return false;
    }
    // A value that does not convert is an empty path.
    std::string paths[3];
    for (unsigned i = 0; i + 2 < argc; ++i) {
        if (!talvik2d::jsval_to_std_string(cx, args[i], &paths[i])) paths[i].clear();
        if (JS_IsExceptionPending(cx)) return false;
    }
    const auto selector =
        static_cast<talvik2d::SchedulerSelector>(&talvik2d::JSArmatureWrapper::addArmatureFileInfoAsyncCallbackFunc);
    if (argc == 3)
        self->addArmatureFileInfoAsync(paths[0], wrapper, selector);
    else
        self->addArmatureFileInfoAsync(paths[0], paths[1], paths[2], wrapper, selector);
    return c.done();
}
