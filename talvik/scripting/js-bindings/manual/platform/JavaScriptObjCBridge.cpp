// The native-module bridge class of the global object: calls by class and method name, which no table
// form binds.
#include "scripting/js-bindings/manual/platform/JavaScriptObjCBridge.h"

#include <algorithm>
#include <exception>
#include <map>
#include <new>
#include <utility>

#include <jsapi.h>
#include <js/Object.h>

#include "runtime/Log.h"
#include "runtime/StringUtils.h"
#include "scripting/js-bindings/manual/objects/JSBProxy.h"
#include "scripting/js-bindings/manual/conversions/JSUtf8String.h"
#include "scripting/js-bindings/manual/conversions/js_manual_conversions.h"

namespace talvik2d {

bool js_talvik2dx_JSObjCBridge_constructor(JSContext* cx, unsigned argc, JS::Value* vp);
void js_talvik2dx_JSObjCBridge_finalize(JS::GCContext* gcx, JSObject* obj);
bool js_talvik2dx_JSObjCBridge_nativeObj(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_talvik2dx_JSObjCBridge_callStaticMethod(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_talvik2dx_JSObjCBridge(JSContext* cx, unsigned argc, JS::Value* vp);

namespace {

// Slot 0 holds the proxy; slot 1 the native bridge object, which marks a script object as a bridge.
constexpr uint32_t kNativeSlot = 1;

// The native half of a bridge object; it carries nothing.
struct BridgeNative {};

const JSClassOps kBridgeOps = {
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &js_talvik2dx_JSObjCBridge_finalize,
    nullptr, nullptr, nullptr};

const JSClass kBridgeClass = {"JavaScriptObjCBridge",
                              JSCLASS_HAS_RESERVED_SLOTS(2) | JSCLASS_FOREGROUND_FINALIZE | JSB_CLASS_HAS_PROXY_SLOT,
                              &kBridgeOps,
                              JS_NULL_CLASS_SPEC,
                              JS_NULL_CLASS_EXT,
                              JS_NULL_OBJECT_OPS};

// Bridge natives are plain objects: nothing may retain or release them.
JSBindingType* bridgeType() {
    static JSBindingType* type = [] {
        auto* t = new JSBindingType();
        t->isRef = false;
        return t;
    }();
    return type;
}

using MethodTable = std::map<std::string, std::map<std::string, JavaScriptObjCBridge::ClassMethod>>;

MethodTable& methods() {
    static auto* table = new MethodTable();
    return *table;
}

bool isUtf8(const std::string& text) {
    std::u16string scratch;
    return StringUtils::convertUtf8ToUtf16(text, scratch);
}

BridgeNative* bridgeNativeOf(JSObject* obj) {
    if (!obj || JS::GetClass(obj) != &kBridgeClass) return nullptr;
    return JS::GetMaybePtrFromReservedSlot<BridgeNative>(obj, kNativeSlot);
}

} // namespace

void JavaScriptObjCBridge::registerClassMethod(const std::string& className, const std::string& methodName,
                                               ClassMethod method) {
    if (!method) return;
    methods()[className][methodName] = std::move(method);
}

void JavaScriptObjCBridge::unregisterClassMethod(const std::string& className, const std::string& methodName) {
    auto it = methods().find(className);
    if (it == methods().end()) return;
    it->second.erase(methodName);
    if (it->second.empty()) methods().erase(it);
}

JavaScriptObjCBridge::CallInfo::CallInfo(const char* className, const char* methodName)
    : _className(className ? className : ""), _methodName(methodName ? methodName : "") {}

bool JavaScriptObjCBridge::CallInfo::execute(JSContext* cx, const JS::Value* argv, unsigned argc) {
    // Each argument keeps its position; null and undefined stand as Null.
    Arguments arguments;
    for (unsigned i = 2; i < argc; ++i) {
        JS::RootedValue arg(cx, argv[i]);
        if (arg.isObject()) {
            _errorCode = UnsupportedArgument;
            return false;
        }
        if (arg.isString()) {
            JSUtf8String text(arg, cx);
            arguments.push_back(Value::string(text.get()));
        } else if (arg.isNumber()) {
            arguments.push_back(Value::number(arg.toNumber()));
        } else if (arg.isBoolean()) {
            arguments.push_back(Value::boolean(arg.toBoolean()));
        } else {
            arguments.push_back(Value());
        }
    }
    if (!isUtf8(_className) || !isUtf8(_methodName)) {
        _errorCode = InvalidName;
        return false;
    }
    auto cls = methods().find(_className);
    if (cls == methods().end()) {
        _errorCode = ClassNotFound;
        return false;
    }
    auto entry = cls->second.find(_methodName);
    if (entry == cls->second.end()) {
        _errorCode = MethodNotFound;
        return false;
    }
    const auto parameters = static_cast<size_t>(std::count(_methodName.begin(), _methodName.end(), ':'));
    if (arguments.size() > parameters) {
        log("EXCEPTION THROW: %s takes %zu arguments, %zu given", _methodName.c_str(), parameters, arguments.size());
        _errorCode = ExceptionRaised;
        return false;
    }
    arguments.resize(parameters);
    // A copy: the method may register or unregister methods while it runs.
    ClassMethod method = entry->second;
    try {
        _returnValue = method(arguments);
    } catch (const std::exception& e) {
        log("EXCEPTION THROW: %s", e.what());
        _errorCode = ExceptionRaised;
        return false;
    } catch (...) {
        log("EXCEPTION THROW: %s", "unknown exception");
        _errorCode = ExceptionRaised;
        return false;
    }
    return true;
}

JS::Value JavaScriptObjCBridge::CallInfo::getReturnValue(JSContext* cx) const {
    switch (_returnValue.getType()) {
    case Value::Type::Boolean:
        return JS::BooleanValue(_returnValue.asBool());
    case Value::Type::Integer:
        return JS::Int32Value(_returnValue.asInt());
    case Value::Type::Number:
        return JS::CanonicalizedDoubleValue(_returnValue.asNumber());
    case Value::Type::String:
        return c_string_to_jsval(cx, _returnValue.asString().c_str(),
                                 static_cast<ssize_t>(_returnValue.asString().size()));
    case Value::Type::Null:
        break;
    }
    return JS::NullValue();
}

// By hand: the bridge's class is made by hand with its own slot for the native, and needs new.
bool js_talvik2dx_JSObjCBridge_constructor(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    // The object's prototype comes from new.target, which a plain call does not have.
    if (!args.isConstructing()) {
        JS_ReportErrorUTF8(cx, "%s", "JavaScriptObjCBridge: the constructor needs 'new'");
        return false;
    }
    auto* native = new (std::nothrow) BridgeNative();
    if (!native) {
        JS_ReportOutOfMemory(cx);
        return false;
    }
    JS::RootedObject obj(cx, JS_NewObjectForConstructor(cx, &kBridgeClass, args));
    if (!obj) {
        delete native;
        if (JS_IsExceptionPending(cx)) return false;
        args.rval().setNull();
        return true;
    }
    JS::SetReservedSlot(obj, kNativeSlot, JS::PrivateValue(native));
    JSBProxy* proxy = jsb_proxy_new(native, obj, bridgeType());
    jsb_proxy_root(proxy, "JavaScriptObjCBridge");
    args.rval().setObject(*obj);
    return true;
}

void js_talvik2dx_JSObjCBridge_finalize(JS::GCContext* gcx, JSObject* obj) {
    delete JS::GetMaybePtrFromReservedSlot<BridgeNative>(obj, kNativeSlot);
    jsb_proxy_finalize(gcx, obj);
}

// By hand: a getter that answers true for any this: no field line does that.
bool js_talvik2dx_JSObjCBridge_nativeObj(JSContext* cx, unsigned argc, JS::Value* vp) {
    (void)cx;
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    args.rval().setBoolean(true);
    return true;
}

// By hand: any number of arguments passes on to a registered platform method by name.
bool js_talvik2dx_JSObjCBridge_callStaticMethod(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (!args.thisv().isObject() || !bridgeNativeOf(&args.thisv().toObject())) {
        JS_ReportErrorUTF8(cx, "Invalid object call for function %s", "callStaticMethod");
        return false;
    }
    return js_talvik2dx_JSObjCBridge(cx, argc, vp);
}

// By hand: the class and method are names looked up at the call, each argument a typed value of its own.
bool js_talvik2dx_JSObjCBridge(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (argc < 2) {
        JS_ReportErrorUTF8(cx, "js_talvik2dx_JSObjCBridge : wrong number of arguments: %u, was expecting %d", argc, 2);
        return false;
    }
    JSUtf8String className(args[0], cx);
    JSUtf8String methodName(args[1], cx);
    JavaScriptObjCBridge::CallInfo call(className.get(), methodName.get());
    if (!call.execute(cx, args.array(), argc)) {
        JS_ReportErrorUTF8(cx, "js_talvik2dx_JSObjCBridge : call result code: %d", call.getErrorCode());
        return false;
    }
    args.rval().set(call.getReturnValue(cx));
    return !JS_IsExceptionPending(cx);
}

void js_talvik2dx_JSObjCBridge_register(JSContext* cx, JS::HandleObject global) {
    static const JSPropertySpec properties[] = {
        JS_PSG("__nativeObj", js_talvik2dx_JSObjCBridge_nativeObj, JSPROP_ENUMERATE | JSPROP_PERMANENT),
        JS_PS_END,
    };
    static const JSFunctionSpec functions[] = {
        JS_FN("callStaticMethod", js_talvik2dx_JSObjCBridge_callStaticMethod, 0, JSPROP_ENUMERATE | JSPROP_PERMANENT),
        JS_FS_END,
    };
    JS_InitClass(cx, global, nullptr, &kBridgeClass, &js_talvik2dx_JSObjCBridge_constructor, 0, properties, functions,
                 nullptr, nullptr);
}

} // namespace talvik2d
