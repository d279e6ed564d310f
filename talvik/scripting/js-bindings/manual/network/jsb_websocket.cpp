// The script class WebSocket on the global object: a connection whose events call the script object's
// handlers across frames, which no table form keeps.
#include "scripting/js-bindings/manual/network/jsb_websocket.h"

#include <js/Array.h>
#include <js/Object.h>

#include <string>
#include <vector>

#include "net/WebSocket.h"
#include "runtime/CallWatchdog.h"
#include "runtime/Log.h"
#include "scripting/js-bindings/manual/core/JSBCoreAdditions.h"
#include "scripting/js-bindings/manual/objects/JSBProxy.h"
#include "scripting/js-bindings/manual/host/ScriptErrorReport.h"
#include "scripting/js-bindings/manual/host/ScriptingCore.h"
#include "scripting/js-bindings/manual/conversions/js_manual_conversions.h"
#include "scripting/js-bindings/manual/network/jsb_network_bytes.h"

namespace talvik2d {

using network::WebSocket;

static const char* const kWebSocketSource = "talvik/scripting/js-bindings/manual/network/jsb_websocket.cpp";

static const char* const kWebSocketTypeName = "network::WebSocket";

// The registered class of script WebSocket objects; WebSocket natives are not reference counted.
static JSBindingType* jsbWebSocketType() { return jsb_find_type(kWebSocketTypeName); }

// Turns the client's events into calls of the script object's handlers; deleted in its own onClose.
class JSB_WebSocketDelegate : public WebSocket::Delegate {
public:
    JSB_WebSocketDelegate(JSContext* cx, JS::HandleObject obj) : _jsObj(cx, obj) {}

    void onOpen(WebSocket* ws) override { call(ws, "open", "onopen", JS::UndefinedHandleValue); }

    void onMessage(WebSocket* ws, const WebSocket::Data& data) override {
        JSContext* cx = ScriptingCore::getInstance()->getContext();
        if (!jsb_proxy_for_native(ws)) return;
        JSAutoRealm realm(cx, ScriptingCore::getInstance()->getGlobalObject());
        JS::RootedValue payload(cx);
        if (data.isBinary) {
            JSObject* buffer = jsb_network_new_array_buffer(cx, data.bytes, static_cast<size_t>(data.len));
            payload = buffer ? JS::ObjectValue(*buffer) : JS::NullValue();
        } else if (data.len == 0 || data.bytes[0] != '\0') {
            payload = c_string_to_jsval(cx, data.bytes);
        } else {
            // A text that starts with a zero byte: one character per byte.
            std::u16string chars(data.bytes, data.bytes + data.len);
            for (size_t i = 0; i < chars.size(); ++i) chars[i] = static_cast<unsigned char>(data.bytes[i]);
            JSString* text = JS_NewUCStringCopyN(cx, chars.data(), chars.size());
            payload = text ? JS::StringValue(text) : JS::NullValue();
        }
        if (!data.isBinary && (payload.isNull() || payload.isUndefined())) {
            ws->requestClose();
            return;
        }
        call(ws, "message", "onmessage", payload);
    }

    void onClose(WebSocket* ws) override {
        call(ws, "close", "onclose", JS::UndefinedHandleValue);
        if (JSBProxy* proxy = jsb_proxy_for_native(ws)) {
            jsb_proxy_unroot(proxy);
            jsb_proxy_remove(proxy);
        }
        ws->destroy(); // after this notification returns
        delete this;
    }

    void onError(WebSocket* ws, const WebSocket::ErrorCode&) override {
        call(ws, "error", "onerror", JS::UndefinedHandleValue);
    }

private:
    void call(WebSocket* ws, const char* type, const char* handler, JS::HandleValue data) {
        if (!jsb_proxy_for_native(ws)) return;
        JSContext* cx = ScriptingCore::getInstance()->getContext();
        // Setting the event's fields may run a setter the script put on Object.prototype.
        CallWatchdog::Call call;
        JSAutoRealm realm(cx, ScriptingCore::getInstance()->getGlobalObject());
        JS::RootedObject event(cx, JS_NewPlainObject(cx));
        if (!event) return;
        JS::RootedValue typeValue(cx, c_string_to_jsval(cx, type));
        JS_SetProperty(cx, event, "type", typeValue);
        if (!data.isUndefined()) JS_SetProperty(cx, event, "data", data);
        JS::RootedValue owner(cx, JS::ObjectValue(*_jsObj));
        JS::RootedValue arg(cx, JS::ObjectValue(*event));
        ScriptingCore::getInstance()->callOwnerFunction(owner, handler, JS::HandleValueArray(arg));
    }

    JS::PersistentRootedObject _jsObj;
};

// The connection of `this`, null after the report that names the function.
static WebSocket* jsbWebSocketNative(JSContext* cx, const JS::CallArgs& args, const char* function) {
    WebSocket* ws = args.thisv().isObject()
                        ? static_cast<WebSocket*>(jsb_native_of_type(&args.thisv().toObject(), kWebSocketTypeName))
                        : nullptr;
    if (!ws) jsb_report_binding_error(cx, kWebSocketSource, __LINE__, function, "Invalid Native Object");
    return ws;
}

static bool wrongCount(JSContext* cx, unsigned argc, int expected) {
    JS_ReportErrorUTF8(cx, "wrong number of arguments: %d, was expecting %d", argc, expected);
    return false;
}

// By hand: a text or a byte view sends its own kind of message; other values fail with their own report.
static bool js_talvik2dx_extension_WebSocket_send(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    WebSocket* ws = jsbWebSocketNative(cx, args, "js_talvik2dx_extension_WebSocket_send");
    if (!ws) return false;
    if (argc != 1) return wrongCount(cx, argc, 1);
    if (args[0].isString()) {
        std::string text;
        jsb_network_request_text(cx, args[0], &text); // whole: a NUL inside is sent, not a cut message
        ws->send(text);
    } else if (args[0].isObject()) {
        JS::RootedObject obj(cx, &args[0].toObject());
        std::vector<unsigned char> bytes;
        jsb_network_bytes_of(cx, obj, &bytes); // any other object sends an empty message
        ws->send(bytes.data(), static_cast<unsigned int>(bytes.size()));
    } else {
        JS_ReportErrorUTF8(cx, "data type to be sent is unsupported.");
        return false;
    }
    args.rval().setUndefined();
    return true;
}

// By hand: the class is made by hand (not a table class, no reference counting) with its own reports.
static bool js_talvik2dx_extension_WebSocket_close(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    WebSocket* ws = jsbWebSocketNative(cx, args, "js_talvik2dx_extension_WebSocket_close");
    if (!ws) return false;
    if (argc != 0) return wrongCount(cx, argc, 0);
    ws->requestClose();
    args.rval().setUndefined();
    return true;
}

// By hand: a getter of a class made by hand, whose report is not a field line's.
static bool js_talvik2dx_extension_WebSocket_get_readyState(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    WebSocket* ws = jsbWebSocketNative(cx, args, "js_talvik2dx_extension_WebSocket_get_readyState");
    if (!ws) return false;
    args.rval().setInt32(static_cast<int>(ws->getReadyState()));
    return true;
}

// By hand: the protocols are a text or a list, and it defines URL and protocol on the new object.
static bool js_talvik2dx_extension_WebSocket_constructor(JSContext* cx, unsigned argc, JS::Value* vp) {
    static const char* const function = "js_talvik2dx_extension_WebSocket_constructor";
    static const char* const kProtocols = "a protocol's name or a list of them";
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (argc != 1 && argc != 2) return wrongCount(cx, argc, 1);
    std::string url;
    if (!jsb_network_request_text(cx, args[0], &url)) return jsb_report_bad_argument(cx, function, 1, "a text");
    std::vector<std::string> protocols;
    if (argc == 2) {
        if (args[1].isString()) {
            std::string protocol;
            if (!jsb_network_request_text(cx, args[1], &protocol))
                return jsb_report_bad_argument(cx, function, 2, kProtocols);
            protocols.push_back(protocol);
        } else if (args[1].isObject()) {
            JS::RootedObject list(cx, &args[1].toObject());
            bool isArray = false;
            if (!JS::IsArrayObject(cx, list, &isArray) || !isArray)
                return jsb_report_argument_text(cx, "Object must be an array");
            uint32_t length = 0;
            jsb_array_length(cx, list, &length);
            for (uint32_t i = 0; i < length; ++i) {
                JS::RootedValue item(cx);
                std::string protocol;
                if (!JS_GetElement(cx, list, i, &item) || !jsb_network_request_text(cx, item, &protocol))
                    return jsb_report_bad_argument(cx, function, 2, kProtocols);
                protocols.push_back(protocol);
            }
        }
    }
    // Arguments are checked before anything is made, so a failure leaves nothing behind.
    JSBindingType* type = jsbWebSocketType();
    if (!type) return false;
    JS::RootedObject proto(cx, type->proto);
    JS::RootedObject obj(cx, JS_NewObjectWithGivenProto(cx, type->jsclass, proto));
    if (!obj) return false;
    auto* ws = new WebSocket();
    auto* delegate = new JSB_WebSocketDelegate(cx, obj);
    std::string refused;
    if (!ws->init(*delegate, url, argc == 2 ? &protocols : nullptr, &refused)) {
        // A URL or protocol a request cannot carry whole: thrown, as a browser throws it, before anything is sent.
        delete ws;
        delete delegate;
        JS_ReportErrorUTF8(cx, "WebSocket: %s", refused.c_str());
        return false;
    }
    JS::RootedValue urlValue(cx, args[0]);
    JS::RootedValue empty(cx, c_string_to_jsval(cx, ""));
    JS_DefineProperty(cx, obj, "URL", urlValue, JSPROP_ENUMERATE | JSPROP_READONLY | JSPROP_PERMANENT);
    JS_DefineProperty(cx, obj, "protocol", empty, JSPROP_ENUMERATE | JSPROP_READONLY | JSPROP_PERMANENT);
    JSBProxy* proxy = jsb_proxy_new(ws, obj, type);
    jsb_proxy_root(proxy, "WebSocket");
    args.rval().setObject(*obj);
    return true;
}

void js_talvik2dx_extension_WebSocket_register(JSContext* cx, JS::Handle<JSObject*> global) {
    static const JSPropertySpec properties[] = {
        JS_PSG("readyState", js_talvik2dx_extension_WebSocket_get_readyState, JSPROP_ENUMERATE | JSPROP_PERMANENT),
        JS_PS_END,
    };
    static const JSFunctionSpec functions[] = {
        JS_FN("send", js_talvik2dx_extension_WebSocket_send, 1, JSPROP_ENUMERATE | JSPROP_PERMANENT),
        JS_FN("close", js_talvik2dx_extension_WebSocket_close, 0, JSPROP_ENUMERATE | JSPROP_PERMANENT),
        JS_FS_END,
    };
    JSBindingType* type =
        jsb_define_bound_class(cx, global, jsb_new_bound_class("WebSocket"), kWebSocketTypeName, nullptr,
                               &js_talvik2dx_extension_WebSocket_constructor, properties, functions, nullptr);
    if (!type) return;
    type->isRef = false;
    JS::RootedValue ctor(cx, jsb_eval_string(cx, global, "(function () { return WebSocket; })()"));
    if (!ctor.isObject()) return;
    JS::RootedObject ctorObj(cx, &ctor.toObject());
    const unsigned flags = JSPROP_ENUMERATE | JSPROP_READONLY | JSPROP_PERMANENT;
    JS_DefineProperty(cx, ctorObj, "CONNECTING", static_cast<int32_t>(WebSocket::State::CONNECTING), flags);
    JS_DefineProperty(cx, ctorObj, "OPEN", static_cast<int32_t>(WebSocket::State::OPEN), flags);
    JS_DefineProperty(cx, ctorObj, "CLOSING", static_cast<int32_t>(WebSocket::State::CLOSING), flags);
    JS_DefineProperty(cx, ctorObj, "CLOSED", static_cast<int32_t>(WebSocket::State::CLOSED), flags);
}

} // namespace talvik2d
