// The script class SocketIO on the global object: connections whose events call script functions across
// frames, which no table form keeps.
#include <js/Object.h>

#include <map>
#include <set>
#include <memory>
#include <string>
#include <typeinfo>

#include "net/SIOClient.h"
#include "net/SocketIO.h"
#include "runtime/CallWatchdog.h"
#include "runtime/Director.h"
#include "runtime/Scheduler.h"
#include "scripting/js-bindings/manual/objects/JSBProxy.h"
#include "scripting/js-bindings/manual/host/ScriptErrorReport.h"
#include "scripting/js-bindings/manual/host/ScriptingCore.h"
#include "scripting/js-bindings/manual/conversions/js_manual_conversions.h"
#include "scripting/js-bindings/manual/network/jsb_network_bytes.h"

namespace talvik2d {

using network::SIOClient;
using network::SocketIO;

void js_talvik2dx_SocketIO_register(JSContext* cx, JS::Handle<JSObject*> global);

static const char* const kSocketIOSource = "talvik/scripting/js-bindings/manual/network/jsb_socketio.cpp";
static constexpr uint32_t kSocketIOLastCallbackSlot = JSB_FIRST_OWN_SLOT;
// What a text argument takes: a string or a number; a value is sent as its JSON.
static const char* const kSocketIOText = "a text (a string or a number; JSON.stringify a value)";

static JSBindingType* socketIOType() { return jsb_find_type(typeid(SIOClient).name()); }

// Turns a client's notifications into calls of the functions registered with on(). It holds the client and
// roots its script object until the client is done (closed, disconnected or never connected); then it lets
// both go, after the notification that ended the client has returned.
class JSB_SocketIODelegate : public SocketIO::SIODelegate {
public:
    explicit JSB_SocketIODelegate(JSContext* cx) : _cx(cx) { live().insert(this); }

    // Every delegate that is left when the script host goes: a client still connecting (or one whose end was
    // never heard) would otherwise keep its delegate, its script object and itself for ever.
    static void detachAll(JSContext*) {
        std::set<JSB_SocketIODelegate*> left;
        left.swap(live());
        for (JSB_SocketIODelegate* delegate : left) delete delegate;
    }

    void adopt(SIOClient* client) {
        _client = client;
        _client->retain();
    }
    void setScriptObject(JS::HandleObject obj) { _jsObj.reset(new JS::PersistentRootedObject(_cx, obj)); }
    void addScriptCallback(const std::string& name, JS::HandleValue callback) {
        _callbacks[name].reset(new JS::PersistentRootedValue(_cx, callback));
    }

    void clientConnected(SIOClient* client) override { eventReceived(client, "connect", ""); }
    void messageReceived(SIOClient* client, const std::string& data) override {
        eventReceived(client, "message", data);
    }
    void clientClosed(SIOClient* client) override {
        eventReceived(client, "disconnect", "");
        finish();
    }
    void errorReceived(SIOClient* client, const std::string& data) override {
        eventReceived(client, "error", data);
        if (!client->hasConnection()) finish(); // the handshake failed: nothing will ever come
    }
    void eventReceived(SIOClient* client, const std::string& name, const std::string& data) override {
        if (!jsb_proxy_for_native(client) || !_jsObj) return;
        auto found = _callbacks.find(name);
        if (found == _callbacks.end() || !found->second) return;
        JSAutoRealm realm(_cx, *_jsObj);
        JS::RootedValue arg(_cx, data.empty() ? JS::NullValue() : std_string_to_jsval(_cx, data));
        JS::RootedValue thisValue(_cx, JS::ObjectValue(**_jsObj));
        JS::RootedValue function(_cx, *found->second);
        JS::RootedValue result(_cx);
        CallWatchdog::Call call;
        jsb_call_reporting(_cx, thisValue, function, JS::HandleValueArray(arg), &result);
    }

    // The script disconnected the client itself.
    void finishAfterDisconnect() { finish(); }

private:
    void finish() {
        if (_finishing || !_client) return;
        _finishing = true;
        _client->setDelegate(nullptr);
        JSB_SocketIODelegate* self = this;
        Director::getInstance()->getScheduler()->performFunctionInTalvikThread([self] {
            if (live().count(self)) delete self;
        });
    }
    static std::set<JSB_SocketIODelegate*>& live() {
        static auto* delegates = new std::set<JSB_SocketIODelegate*>();
        return *delegates;
    }

public:
    ~JSB_SocketIODelegate() override {
        live().erase(this);
        if (!_client) return;
        _client->setDelegate(nullptr);
        if (JSBProxy* proxy = jsb_proxy_for_native(_client)) jsb_proxy_remove(proxy);
        // Gives up the owner reference: once the delegate goes (the client done, or the host going while it still
        // connects) no one else will, and a handshake refused after the host went would leave the client held.
        _client->disconnect();
        _client->release();
    }

private:
    JSContext* _cx;
    SIOClient* _client = nullptr;
    bool _finishing = false;
    std::unique_ptr<JS::PersistentRootedObject> _jsObj;
    std::map<std::string, std::unique_ptr<JS::PersistentRootedValue>> _callbacks;
};

static SIOClient* socketIOClient(const JS::CallArgs& args) {
    if (!args.thisv().isObject()) return nullptr;
    return static_cast<SIOClient*>(jsb_native_of_type(&args.thisv().toObject(), typeid(SIOClient).name()));
}

// By hand: the class is made by hand with its own slots, and refuses construction with a message pointing at connect().
static bool js_talvik2dx_SocketIO_constructor(JSContext* cx, unsigned, JS::Value*) {
    JS_ReportErrorUTF8(cx, "SocketIO isn't meant to be instantiated, use SocketIO.connect() instead");
    return false;
}

// By hand: it gives the client a delegate that calls back into script, and reports a wrong count in its own words.
static bool js_talvik2dx_SocketIO_connect(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (argc != 1 && argc != 2) {
        JS_ReportErrorUTF8(cx, "JSB SocketIO.connect: Wrong number of arguments");
        return false;
    }
    std::string url;
    if (!jsb_network_request_text(cx, args[0], &url))
        return jsb_report_bad_argument(cx, "js_talvik2dx_SocketIO_connect", 1, kSocketIOText);
    auto* delegate = new JSB_SocketIODelegate(cx);
    std::string refused;
    SIOClient* client = SocketIO::connect(url, *delegate, &refused);
    if (!client) {
        delete delegate;
        if (!refused.empty()) {
            JS_ReportErrorUTF8(cx, "SocketIO.connect: %s", refused.c_str());
            return false;
        }
        args.rval().setNull();
        return true;
    }
    delegate->adopt(client);
    JSBindingType* type = socketIOType();
    if (!type) return false;
    JS::RootedObject proto(cx, type->proto);
    JS::RootedObject obj(cx, JS_NewObjectWithGivenProto(cx, type->jsclass, proto));
    if (!obj) return false;
    jsb_proxy_new(client, obj, type);
    delegate->setScriptObject(obj);
    args.rval().setObject(*obj);
    return true;
}

// By hand: kept for scripts as a call that does nothing; its count report is its own.
static bool js_talvik2dx_SocketIO_close(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (argc != 0) {
        JS_ReportErrorUTF8(cx, "JSB SocketIO.close: Wrong number of arguments");
        return false;
    }
    args.rval().setUndefined();
    return true;
}

// The client of `this`, then the count, with the method's own reports; false after either report.
static bool methodClient(JSContext* cx, const JS::CallArgs& args, const char* name, unsigned count,
                         const char* countReport, SIOClient** client) {
    *client = socketIOClient(args);
    if (!*client) JSB_REPORT_ERROR_AND_RETURN(cx, kSocketIOSource, name, "Invalid Native Object");
    if (args.length() == count) return true;
    JS_ReportErrorUTF8(cx, "%s", countReport);
    return false;
}

// By hand: its count report carries no binding name, after the native check, unlike any table form's order.
static bool js_talvik2dx_SocketIO_send(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    SIOClient* client = nullptr;
    if (!methodClient(cx, args, "js_talvik2dx_SocketIO_send", 1, "Wrong number of arguments", &client)) return false;
    std::string text;
    if (!jsval_to_std_string(cx, args[0], &text))
        return jsb_report_bad_argument(cx, "js_talvik2dx_SocketIO_send", 1, kSocketIOText);
    client->send(text);
    args.rval().setUndefined();
    return true;
}

// By hand: its count report ("JSB SocketIO.emit: ...") is its own, after the native check.
static bool js_talvik2dx_SocketIO_emit(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    SIOClient* client = nullptr;
    if (!methodClient(cx, args, "js_talvik2dx_SocketIO_emit", 2, "JSB SocketIO.emit: Wrong number of arguments",
                      &client))
        return false;
    std::string name, text;
    if (!jsval_to_std_string(cx, args[0], &name))
        return jsb_report_bad_argument(cx, "js_talvik2dx_SocketIO_emit", 1, kSocketIOText);
    if (!jsval_to_std_string(cx, args[1], &text))
        return jsb_report_bad_argument(cx, "js_talvik2dx_SocketIO_emit", 2, kSocketIOText);
    client->emit(name, text);
    args.rval().setUndefined();
    return true;
}

// By hand: it cuts the script object from the client and ends the delegate after the native call.
static bool js_talvik2dx_SocketIO_disconnect(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    SIOClient* client = nullptr;
    if (!methodClient(cx, args, "js_talvik2dx_SocketIO_disconnect", 0,
                      "JSB SocketIO.disconnect: Wrong number of arguments", &client))
        return false;
    auto* delegate = static_cast<JSB_SocketIODelegate*>(client->getDelegate());
    client->disconnect();
    // The object no longer leads to the client.
    if (JSBProxy* proxy = jsb_proxy_for_native(client)) jsb_proxy_remove(proxy);
    if (delegate) delegate->finishAfterDisconnect();
    args.rval().setUndefined();
    return true;
}

// By hand: it keeps the script function in the delegate and in the object's own slot, and answers this.
static bool js_talvik2dx_SocketIO_on(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    SIOClient* client = nullptr;
    if (!methodClient(cx, args, "js_talvik2dx_SocketIO_on", 2, "JSB SocketIO.on: Wrong number of arguments", &client))
        return false;
    std::string name;
    if (!jsval_to_std_string(cx, args[0], &name))
        return jsb_report_bad_argument(cx, "js_talvik2dx_SocketIO_on", 1, kSocketIOText);
    if (!jsb_is_function(args[1])) return jsb_report_bad_argument(cx, "js_talvik2dx_SocketIO_on", 2, "a function");
    if (auto* delegate = static_cast<JSB_SocketIODelegate*>(client->getDelegate())) {
        delegate->addScriptCallback(name, args[1]);
    }
    JS::SetReservedSlot(&args.thisv().toObject(), kSocketIOLastCallbackSlot, args[1]);
    args.rval().set(args.thisv());
    return true;
}

// By hand: a field line's reports differ ("Invalid native object."), and the class is no table class.
static bool _js_get_SIOClient_tag(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    SIOClient* client = socketIOClient(args);
    if (!client) JSB_REPORT_ERROR_AND_RETURN(cx, kSocketIOSource, "_js_get_SIOClient_tag", "Invalid Native Object");
    args.rval().set(std_string_to_jsval(cx, client->getTag()));
    return true;
}

// By hand: a value that does not convert sets an empty tag instead of failing.
static bool _js_set_SIOClient_tag(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    SIOClient* client = socketIOClient(args);
    if (!client) JSB_REPORT_ERROR_AND_RETURN(cx, kSocketIOSource, "_js_set_SIOClient_tag", "Invalid Native Object");
    std::string tag;
    if (argc > 0 && !jsval_to_std_string(cx, args[0], &tag)) {
        JS_ClearPendingException(cx);
        tag.clear();
    }
    client->setTag(tag);
    args.rval().setUndefined();
    return true;
}

void js_talvik2dx_SocketIO_register(JSContext* cx, JS::Handle<JSObject*> global) {
    ScriptingCore::onContextDetach(&JSB_SocketIODelegate::detachAll);
    constexpr unsigned flags = JSPROP_ENUMERATE | JSPROP_PERMANENT;
    static const JSPropertySpec properties[] = {
        JS_PSGS("tag", _js_get_SIOClient_tag, _js_set_SIOClient_tag, flags),
        JS_PS_END,
    };
    static const JSFunctionSpec functions[] = {
        JS_FN("send", js_talvik2dx_SocketIO_send, 1, flags),
        JS_FN("emit", js_talvik2dx_SocketIO_emit, 2, flags),
        JS_FN("disconnect", js_talvik2dx_SocketIO_disconnect, 0, flags),
        JS_FN("on", js_talvik2dx_SocketIO_on, 2, flags),
        JS_FS_END,
    };
    static const JSFunctionSpec statics[] = {
        JS_FN("connect", js_talvik2dx_SocketIO_connect, 1, flags),
        JS_FN("close", js_talvik2dx_SocketIO_close, 0, flags),
        JS_FS_END,
    };
    // An own slot holds the last function given to on().
    jsb_define_bound_class(cx, global, jsb_new_bound_class("SocketIO", 1), typeid(SIOClient).name(), nullptr,
                           js_talvik2dx_SocketIO_constructor, properties, functions, statics);
}

} // namespace talvik2d
