// The script class XMLHttpRequest on the global object: its properties and events live on the script
// object across frames, which no table form keeps.
#include <js/Conversions.h>
#include <js/Array.h>
#include <js/JSON.h>
#include <js/Object.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "scripting/js-bindings/manual/objects/JSBProxy.h"
#include "scripting/js-bindings/manual/host/ScriptErrorReport.h"
#include "scripting/js-bindings/manual/conversions/js_manual_conversions.h"
#include "scripting/js-bindings/manual/network/MinXmlHttpRequest.h"
#include "scripting/js-bindings/manual/network/jsb_network_bytes.h"

namespace talvik2d {

void js_talvik2dx_XMLHttpRequest_register(JSContext* cx, JS::Handle<JSObject*> global);

static JSBindingType* xhrType() { return jsb_find_type(typeid(MinXmlHttpRequest).name()); }

static MinXmlHttpRequest* xhrNative(const JS::CallArgs& args) {
    if (!args.thisv().isObject()) return nullptr;
    return static_cast<MinXmlHttpRequest*>(
        jsb_native_of_type(&args.thisv().toObject(), typeid(MinXmlHttpRequest).name()));
}

// Any value as text through ToString, to its whole length (a NUL stays, for the request's check).
static bool xhrToString(JSContext* cx, JS::HandleValue value, std::string* out) {
    return jsb_network_request_text(cx, value, out, true);
}

// The request of `this`, else the report (naming the function or property) and false.
#define XHR_NATIVE(report, name)                                                                                       \
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);                                                                  \
    MinXmlHttpRequest* xhr = xhrNative(args);                                                                          \
    if (!xhr) {                                                                                                        \
        JS_ReportErrorUTF8(cx, report, name);                                                                          \
        return false;                                                                                                  \
    }
#define XHR_METHOD_NATIVE(name) XHR_NATIVE("Invalid object call for function %s", name)

// By hand: the request roots its own script object until it is done, which no constructor form does.
static bool xhrConstructor(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JSBindingType* type = xhrType();
    if (!type) {
        JS_ReportErrorUTF8(cx, "XMLHttpRequest is not registered");
        return false;
    }
    JS::RootedObject proto(cx, type->proto);
    JS::RootedObject obj(cx, JS_NewObjectWithGivenProto(cx, type->jsclass, proto));
    if (!obj) return false;
    auto* xhr = new MinXmlHttpRequest(cx);
    JSBProxy* proxy = jsb_proxy_new(xhr, obj, type);
    xhr->autorelease();
    jsb_proxy_root(proxy, "XMLHttpRequest");
    args.rval().setObject(*obj);
    return true;
}

// By hand: its reports ("invalid call: open") are its own and any value is taken as text through ToString.
static bool xhrOpen(JSContext* cx, unsigned argc, JS::Value* vp) {
    XHR_METHOD_NATIVE("open");
    if (argc < 2) {
        JS_ReportErrorUTF8(cx, "invalid call: %s", "open");
        return false;
    }
    std::string method, url;
    if (!xhrToString(cx, args[0], &method) || !xhrToString(cx, args[1], &url)) return false;
    const bool async = argc > 2 ? JS::ToBoolean(args[2]) : true;
    std::string refused;
    if (!xhr->open(method, url, async, &refused)) {
        JS_ReportErrorUTF8(cx, "XMLHttpRequest.open: %s", refused.c_str());
        return false;
    }
    args.rval().setUndefined();
    return true;
}

// By hand: the body is a text or a byte view; any other value is refused as an argument of the wrong kind.
static bool xhrSend(JSContext* cx, unsigned argc, JS::Value* vp) {
    XHR_METHOD_NATIVE("send");
    std::vector<char> body;
    bool hasBody = false;
    if (argc == 1) {
        if (args[0].isString()) {
            std::string text;
            if (!jsb_network_request_text(cx, args[0], &text)) return false;
            body.assign(text.begin(), text.end());
        } else {
            std::vector<unsigned char> bytes;
            JS::RootedObject obj(cx, args[0].isObject() ? &args[0].toObject() : nullptr);
            if (!obj || !jsb_network_bytes_of(cx, obj, &bytes))
                return jsb_report_bad_argument(cx, "XMLHttpRequest.send", 1, "a text or a byte view");
            body.assign(bytes.begin(), bytes.end());
        }
        hasBody = true;
    }
    xhr->send(hasBody ? &body : nullptr);
    args.rval().setUndefined();
    return true;
}

// By hand: its invalid-object report names the function, a message no table form writes.
static bool xhrAbort(JSContext* cx, unsigned argc, JS::Value* vp) {
    XHR_METHOD_NATIVE("abort");
    xhr->abort();
    args.rval().setUndefined();
    return true;
}

// By hand: a header whose name is no token, or whose value holds a control byte, is refused with a message
// naming it.
static bool xhrSetRequestHeader(JSContext* cx, unsigned argc, JS::Value* vp) {
    XHR_METHOD_NATIVE("setRequestHeader");
    if (argc < 2) {
        JS_ReportErrorUTF8(cx, "invalid call: %s", "setRequestHeader");
        return false;
    }
    std::string name, value;
    if (!xhrToString(cx, args[0], &name) || !xhrToString(cx, args[1], &value)) return false;
    std::string refused;
    if (!xhr->addRequestHeader(name, value, &refused)) {
        JS_ReportErrorUTF8(cx, "XMLHttpRequest.setRequestHeader: %s", refused.c_str());
        return false;
    }
    args.rval().setUndefined();
    return true;
}

// By hand: the headers are joined into one text of lines.
static bool xhrGetAllResponseHeaders(JSContext* cx, unsigned argc, JS::Value* vp) {
    XHR_METHOD_NATIVE("getAllResponseHeaders");
    std::string all;
    for (const auto& header : xhr->responseHeaders()) all += header.first + ": " + header.second + "\n";
    JSString* text = JS_NewStringCopyUTF8N(cx, JS::UTF8Chars(all.data(), all.size()));
    if (!text) {
        JS_ReportErrorUTF8(cx, "Error trying to create JSString from data");
        return false;
    }
    args.rval().setString(text);
    return true;
}

// By hand: the name is lower-cased to find the header; a missing one is undefined.
static bool xhrGetResponseHeader(JSContext* cx, unsigned argc, JS::Value* vp) {
    XHR_METHOD_NATIVE("getResponseHeader");
    if (argc < 1) {
        JS_ReportErrorUTF8(cx, "invalid call: %s", "getResponseHeader");
        return false;
    }
    if (!args[0].isString()) return jsb_report_bad_argument(cx, "XMLHttpRequest.getResponseHeader", 1, "a text");
    std::string name;
    if (!jsval_to_std_string(cx, args[0], &name)) return false;
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto found = xhr->responseHeaders().find(name);
    if (found == xhr->responseHeaders().end())
        args.rval().setUndefined();
    else
        args.rval().set(std_string_to_jsval(cx, found->second));
    return true;
}

// By hand: kept for scripts as a call that does nothing, whatever its this.
static bool xhrOverrideMimeType(JSContext*, unsigned argc, JS::Value* vp) {
    JS::CallArgsFromVp(argc, vp).rval().setUndefined();
    return true;
}

// By hand: the properties' reports name them ("Invalid getter call for property ..."), no field kind's.
#define XHR_PROPERTY_NATIVE(kind, name) XHR_NATIVE("Invalid " kind " call for property %s", name)

static const char* const kXhrCallbackNames[] = {"onloadstart", "onabort",   "onerror",           "onload",
                                                "onloadend",   "ontimeout", "onreadystatechange"};

// By hand: the callbacks live in the script object's own slots, not in the native.
template <int Which> static bool xhrGetCallback(JSContext* cx, unsigned argc, JS::Value* vp) {
    XHR_PROPERTY_NATIVE("getter", kXhrCallbackNames[Which]);
    (void)xhr;
    JS::Value stored = JS::GetReservedSlot(&args.thisv().toObject(), JSB_FIRST_OWN_SLOT + Which);
    args.rval().set(stored.isObject() ? stored : JS::NullValue());
    return true;
}

// By hand: a null or undefined keeps the stored callback; any other value is held.
template <int Which> static bool xhrSetCallback(JSContext* cx, unsigned argc, JS::Value* vp) {
    XHR_PROPERTY_NATIVE("setter", kXhrCallbackNames[Which]);
    (void)xhr;
    // The script object holds its callbacks, so they live exactly as long as it does. Another value than an
    // object replaces the callback and is never called.
    if (argc > 0 && !args[0].isNullOrUndefined())
        JS::SetReservedSlot(&args.thisv().toObject(), JSB_FIRST_OWN_SLOT + Which, args[0]);
    args.rval().setUndefined();
    return true;
}

// A getter whose value `get` makes of the request; its report names the property (XHR_PROPERTY_NATIVE).
template <class Get> static bool xhrGetter(JSContext* cx, unsigned argc, JS::Value* vp, const char* name, Get get) {
    XHR_PROPERTY_NATIVE("getter", name);
    args.rval().set(get(cx, xhr));
    return true;
}

// By hand: always the empty text, whatever kind was set.
static bool xhrGetResponseType(JSContext* cx, unsigned argc, JS::Value* vp) {
    return xhrGetter(cx, argc, vp, "responseType",
                     [](JSContext* c, MinXmlHttpRequest*) { return c_string_to_jsval(c, ""); });
}

// By hand: an unknown kind is ignored, a value that is not a text fails with its own report.
static bool xhrSetResponseType(JSContext* cx, unsigned argc, JS::Value* vp) {
    XHR_PROPERTY_NATIVE("setter", "responseType");
    if (argc < 1 || !args[0].isString()) {
        JS_ReportErrorUTF8(cx, "Invalid response type");
        return false;
    }
    std::string kind;
    jsval_to_std_string(cx, args[0], &kind);
    if (kind == "text")
        xhr->setResponseKind(MinXmlHttpRequest::ResponseKind::TEXT);
    else if (kind == "arraybuffer")
        xhr->setResponseKind(MinXmlHttpRequest::ResponseKind::ARRAY_BUFFER);
    else if (kind == "json")
        xhr->setResponseKind(MinXmlHttpRequest::ResponseKind::JSON);
    args.rval().setUndefined();
    return true;
}

// By hand: a getter of the class made by hand; its report names the property (XHR_PROPERTY_NATIVE).
static bool xhrGetWithCredentials(JSContext* cx, unsigned argc, JS::Value* vp) {
    return xhrGetter(cx, argc, vp, "withCredentials",
                     [](JSContext*, MinXmlHttpRequest* x) { return JS::BooleanValue(x->withCredentials()); });
}

// By hand: a value that is not a boolean is ignored.
static bool xhrSetWithCredentials(JSContext* cx, unsigned argc, JS::Value* vp) {
    XHR_PROPERTY_NATIVE("setter", "withCredentials");
    if (argc > 0 && args[0].isBoolean()) xhr->setWithCredentials(args[0].toBoolean());
    args.rval().setUndefined();
    return true;
}

// By hand: a getter of the class made by hand; its report names the property (XHR_PROPERTY_NATIVE).
static bool xhrGetTimeout(JSContext* cx, unsigned argc, JS::Value* vp) {
    return xhrGetter(cx, argc, vp, "timeout", [](JSContext* c, MinXmlHttpRequest* x) {
        return long_long_to_jsval(c, static_cast<long long>(x->timeout()));
    });
}

// By hand: a negative or zero timeout is none, and the value converts as a long.
static bool xhrSetTimeout(JSContext* cx, unsigned argc, JS::Value* vp) {
    XHR_PROPERTY_NATIVE("setter", "timeout");
    long long milliseconds = 0;
    JS::RootedValue value(cx, argc > 0 ? args[0] : JS::UndefinedValue());
    if (!jsval_to_long_long(cx, value, &milliseconds)) return false;
    xhr->setTimeout(milliseconds > 0 ? static_cast<unsigned long long>(milliseconds) : 0);
    args.rval().setUndefined();
    return true;
}

// By hand: a getter of the class made by hand; its report names the property (XHR_PROPERTY_NATIVE).
static bool xhrGetReadyState(JSContext* cx, unsigned argc, JS::Value* vp) {
    return xhrGetter(cx, argc, vp, "readyState",
                     [](JSContext*, MinXmlHttpRequest* x) { return JS::Int32Value(x->readyState()); });
}

// By hand: a getter of the class made by hand; its report names the property (XHR_PROPERTY_NATIVE).
static bool xhrGetStatus(JSContext* cx, unsigned argc, JS::Value* vp) {
    return xhrGetter(cx, argc, vp, "status", [](JSContext*, MinXmlHttpRequest* x) {
        return JS::Int32Value(static_cast<int32_t>(x->status()));
    });
}

// By hand: a text that cannot be made fails with its own report.
static bool xhrGetStatusText(JSContext* cx, unsigned argc, JS::Value* vp) {
    XHR_PROPERTY_NATIVE("getter", "statusText");
    const std::string& text = xhr->statusText();
    JSString* str = JS_NewStringCopyUTF8N(cx, JS::UTF8Chars(text.data(), text.size()));
    if (!str) {
        JS_ReportErrorUTF8(cx, "Error trying to create JSString from data");
        return false;
    }
    args.rval().setString(str);
    return true;
}

static JS::Value xhrResponseText(JSContext* cx, MinXmlHttpRequest* xhr) {
    if (xhr->data().empty()) return c_string_to_jsval(cx, "");
    JS::Value text = c_string_to_jsval(cx, xhr->data().data());
    if (text.isNullOrUndefined()) {
        JS_ClearPendingException(cx);
        return c_string_to_jsval(cx, "");
    }
    return text;
}

// By hand: a body that is no valid text reads as an empty text.
static bool xhrGetResponseText(JSContext* cx, unsigned argc, JS::Value* vp) {
    return xhrGetter(cx, argc, vp, "responseText", xhrResponseText);
}

// By hand: always null: no document is parsed.
static bool xhrGetResponseXML(JSContext* cx, unsigned argc, JS::Value* vp) {
    return xhrGetter(cx, argc, vp, "responseXML", [](JSContext*, MinXmlHttpRequest*) { return JS::NullValue(); });
}

// By hand: the result's kind (text, array buffer or parsed JSON) follows the response type.
static bool xhrGetResponse(JSContext* cx, unsigned argc, JS::Value* vp) {
    XHR_PROPERTY_NATIVE("getter", "response");
    const MinXmlHttpRequest::ResponseKind kind = xhr->responseKind();
    if (kind != MinXmlHttpRequest::ResponseKind::ARRAY_BUFFER && kind != MinXmlHttpRequest::ResponseKind::JSON) {
        args.rval().set(xhrResponseText(cx, xhr));
        return true;
    }
    if (xhr->readyState() != 4 || xhr->hasError()) {
        args.rval().setNull();
        return true;
    }
    const size_t size = xhr->data().empty() ? 0 : xhr->data().size() - 1;
    if (kind == MinXmlHttpRequest::ResponseKind::ARRAY_BUFFER) {
        JSObject* buffer = jsb_network_new_array_buffer(cx, xhr->data().data(), size);
        args.rval().set(buffer ? JS::ObjectValue(*buffer) : JS::NullValue());
        return true;
    }
    JS::RootedValue text(cx, xhrResponseText(cx, xhr));
    JS::RootedValue parsed(cx);
    JS::RootedString str(cx, text.toString());
    if (JS_ParseJSON(cx, str, &parsed)) {
        args.rval().set(parsed);
    } else {
        JS_ClearPendingException(cx);
        args.rval().set(text);
    }
    return true;
}

void js_talvik2dx_XMLHttpRequest_register(JSContext* cx, JS::Handle<JSObject*> global) {
    constexpr unsigned flags = JSPROP_ENUMERATE | JSPROP_PERMANENT;
    static const JSPropertySpec properties[] = {
        JS_PSGS("onloadstart", xhrGetCallback<0>, xhrSetCallback<0>, flags),
        JS_PSGS("onabort", xhrGetCallback<1>, xhrSetCallback<1>, flags),
        JS_PSGS("onerror", xhrGetCallback<2>, xhrSetCallback<2>, flags),
        JS_PSGS("onload", xhrGetCallback<3>, xhrSetCallback<3>, flags),
        JS_PSGS("onloadend", xhrGetCallback<4>, xhrSetCallback<4>, flags),
        JS_PSGS("ontimeout", xhrGetCallback<5>, xhrSetCallback<5>, flags),
        JS_PSGS("onreadystatechange", xhrGetCallback<6>, xhrSetCallback<6>, flags),
        JS_PSGS("responseType", xhrGetResponseType, xhrSetResponseType, flags),
        JS_PSGS("withCredentials", xhrGetWithCredentials, xhrSetWithCredentials, flags),
        JS_PSGS("timeout", xhrGetTimeout, xhrSetTimeout, flags),
        JS_PSG("readyState", xhrGetReadyState, flags),
        JS_PSG("status", xhrGetStatus, flags),
        JS_PSG("statusText", xhrGetStatusText, flags),
        JS_PSG("responseText", xhrGetResponseText, flags),
        JS_PSG("responseXML", xhrGetResponseXML, flags),
        JS_PSG("response", xhrGetResponse, flags),
        JS_PS_END,
    };
    static const JSFunctionSpec functions[] = {
        JS_FN("open", xhrOpen, 0, flags),
        JS_FN("send", xhrSend, 0, flags),
        JS_FN("abort", xhrAbort, 0, flags),
        JS_FN("setRequestHeader", xhrSetRequestHeader, 0, flags),
        JS_FN("getAllResponseHeaders", xhrGetAllResponseHeaders, 0, flags),
        JS_FN("getResponseHeader", xhrGetResponseHeader, 0, flags),
        JS_FN("overrideMimeType", xhrOverrideMimeType, 0, flags),
        JS_FS_END,
    };
    // The callbacks have the object's own slots.
    jsb_define_bound_class(cx, global, jsb_new_bound_class("XMLHttpRequest", MinXmlHttpRequest::CALLBACK_COUNT),
                           typeid(MinXmlHttpRequest).name(), nullptr, xhrConstructor, properties, functions, nullptr);
}

} // namespace talvik2d
