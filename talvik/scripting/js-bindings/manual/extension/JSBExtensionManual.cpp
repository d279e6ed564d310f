// The extension module's delegates and data sources: script objects bridged to views as their native
// delegates, calling back into script, which no table form makes.
#include "scripting/js-bindings/manual/extension/JSBExtensionManual.h"

#include <memory>
#include <new>
#include <set>

#include "extensions/assets-manager/EventAssetsManagerEx.h"
#include "extensions/controls/Control.h"
#include "extensions/scroll-views/ScrollView.h"
#include "extensions/scroll-views/TableView.h"
#include "extensions/scroll-views/TableViewCell.h"
#include "device/Image.h"
#include "net/Downloader.h"
#include "net/HttpClient.h"
#include "net/NetUrl.h"
#include "scripting/js-bindings/manual/network/jsb_network_bytes.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "runtime/CallWatchdog.h"
#include "runtime/Director.h"
#include "runtime/Log.h"
#include "runtime/Scheduler.h"
#include "scripting/js-bindings/manual/objects/JSBHeldValues.h"
#include "scripting/js-bindings/manual/host/ScriptErrorReport.h"
#include "scripting/js-bindings/manual/conversions/js_manual_conversions.h"
#include "scripting/js-bindings/manual/host/jsb_runtime.hpp"

namespace talvik2d {

namespace extension_manual {

const char* const kSource = "scripting/js-bindings/manual/extension/jsb_talvik2dx_extension_manual";
const char* const kDelegateKey = "TableViewDelegate";
const char* const kDataSourceKey = "TableViewDataSource";
const char* const kScrollDelegateKey = "ScrollViewDelegate";

// The script object of a native, when it has one.
template <class T> bool scriptObjectOf(T* native, JS::MutableHandleValue out) {
    if (!native) return false;
    JSBProxy* proxy = jsb_proxy_for_native(jsb::nativeKey(native));
    if (!proxy || !proxy->obj) return false;
    out.setObject(*proxy->obj);
    return true;
}

// Calls the named function of a script object held weakly under a view's script object: skipped when the
// object is gone, has no such function or a native argument has no script object.
class HeldObject {
public:
    HeldObject(JS::HandleValue owner, JS::HandleValue object) : _held(owner) {
        _held.set(JSBHeldValues::EXTRA, object);
    }

    // With an index, the call is (native, index) (the data source's index forms).
    bool call(const char* name, std::initializer_list<Ref*> natives, JS::MutableHandleValue result,
              const int64_t* index = nullptr) {
        ScriptingCore* core = ScriptingCore::getInstance();
        JSContext* cx = core->getContext();
        if (!cx || !_held.isAlive()) return false;
        JSAutoRealm realm(cx, core->getGlobalObject());
        JS::RootedValue object(cx, _held.get(JSBHeldValues::EXTRA));
        if (!object.isObject()) return false;
        JS::RootedValueArray<2> args(cx);
        unsigned argc = 0;
        for (Ref* native : natives) {
            if (!scriptObjectOf(native, args[argc])) return false;
            ++argc;
        }
        if (index) args[argc++].setInt32(static_cast<int32_t>(*index));
        return core->callOwnerFunction(object, name, argc, args.begin(), result);
    }

private:
    JSBHeldValues _held;
};

// Keeps the bridge, and itself, alive while a script callback may replace or drop either.
struct CallGuard {
    CallGuard(Ref* a, Ref* b) {
        first.take(a);
        second.take(b);
    }
    jsb::Hold first, second;
};

class JSB_ScrollViewDelegate : public Ref, public extension::ScrollViewDelegate {
public:
    JSB_ScrollViewDelegate(JS::HandleValue view, JS::HandleValue delegate) : _delegate(view, delegate) {}
    void scrollViewDidScroll(extension::ScrollView* view) override { send("scrollViewDidScroll", view); }
    void scrollViewDidZoom(extension::ScrollView* view) override { send("scrollViewDidZoom", view); }

private:
    void send(const char* name, extension::ScrollView* view) {
        CallGuard guard(this, view);
        JS::RootedValue ignored(ScriptingCore::getInstance()->getContext());
        _delegate.call(name, {view}, &ignored);
    }
    HeldObject _delegate;
};

class JSB_TableViewDelegate : public Ref, public extension::TableViewDelegate {
public:
    JSB_TableViewDelegate(JS::HandleValue table, JS::HandleValue delegate) : _delegate(table, delegate) {}
    void scrollViewDidScroll(extension::ScrollView* view) override { send("scrollViewDidScroll", view, nullptr); }
    void scrollViewDidZoom(extension::ScrollView* view) override { send("scrollViewDidZoom", view, nullptr); }
    void tableCellTouched(extension::TableView* table, extension::TableViewCell* cell) override {
        send("tableCellTouched", table, cell);
    }
    void tableCellHighlight(extension::TableView* table, extension::TableViewCell* cell) override {
        send("tableCellHighlight", table, cell);
    }
    void tableCellUnhighlight(extension::TableView* table, extension::TableViewCell* cell) override {
        send("tableCellUnhighlight", table, cell);
    }
    void tableCellWillRecycle(extension::TableView* table, extension::TableViewCell* cell) override {
        send("tableCellWillRecycle", table, cell);
    }

private:
    void send(const char* name, extension::ScrollView* view, extension::TableViewCell* cell) {
        CallGuard guard(this, view);
        jsb::Hold keepCell;
        keepCell.take(cell);
        JS::RootedValue ignored(ScriptingCore::getInstance()->getContext());
        if (cell)
            _delegate.call(name, {view, cell}, &ignored);
        else
            _delegate.call(name, {view}, &ignored);
    }
    HeldObject _delegate;
};

class JSB_TableViewDataSource : public Ref, public extension::TableViewDataSource {
public:
    JSB_TableViewDataSource(JS::HandleValue table, JS::HandleValue source) : _source(table, source) {}

    Size tableCellSizeForIndex(extension::TableView* table, int64_t idx) override {
        CallGuard guard(this, table);
        // The result's conversion may run the script's valueOf: inside the call too.
        CallWatchdog::Call call;
        JSContext* cx = ScriptingCore::getInstance()->getContext();
        JS::RootedValue result(cx);
        if (!_source.call("tableCellSizeForIndex", {table}, &result, &idx) &&
            !_source.call("cellSizeForTable", {table}, &result))
            return Size();
        Size size;
        if (!jsval_to_Size(cx, result, &size)) {
            JS_ClearPendingException(cx);
            return Size();
        }
        return size;
    }

    extension::TableViewCell* tableCellAtIndex(extension::TableView* table, int64_t idx) override {
        CallGuard guard(this, table);
        // The result's conversion may run the script's valueOf: inside the call too.
        CallWatchdog::Call call;
        JSContext* cx = ScriptingCore::getInstance()->getContext();
        JS::RootedValue result(cx);
        if (!_source.call("tableCellAtIndex", {table}, &result, &idx)) return nullptr;
        // Only a live cell: any other object would be used as one.
        if (result.isObject()) {
            if (JSBProxy* proxy = jsb_proxy_for_js(&result.toObject()))
                if (auto* cell = jsb::nativeAs<extension::TableViewCell>(proxy)) return cell;
        }
        jsb_report_binding_error(cx, kSource, __LINE__, "tableCellAtIndex", "Invalid Native Object");
        jsb_report_pending_exception(cx);
        return nullptr;
    }

    int64_t numberOfCellsInTableView(extension::TableView* table) override {
        CallGuard guard(this, table);
        // The result's conversion may run the script's valueOf: inside the call too.
        CallWatchdog::Call call;
        JSContext* cx = ScriptingCore::getInstance()->getContext();
        JS::RootedValue result(cx);
        if (!_source.call("numberOfCellsInTableView", {table}, &result)) return 0;
        ssize_t count = 0;
        if (!jsval_to_ssize(cx, result, &count)) {
            JS_ClearPendingException(cx);
            return 0;
        }
        return count;
    }

private:
    HeldObject _source;
};

// A script function registered on a control for some events, called with the registered target as `this`.
class JSB_ControlButtonTarget : public Ref {
public:
    JSB_ControlButtonTarget(JS::HandleValue control, JS::HandleValue target, JS::HandleValue callback, int events)
        : _held(control), _events(events) {
        _held.set(JSBHeldValues::TARGET, target);
        _held.set(JSBHeldValues::FUNCTION, callback);
    }

    bool matches(JS::HandleValue target, JS::HandleValue callback, int events) const {
        return _active && _events == events &&
               _held.get(JSBHeldValues::TARGET).asRawBits() == target.get().asRawBits() &&
               _held.get(JSBHeldValues::FUNCTION).asRawBits() == callback.get().asRawBits();
    }
    void deactivate() { _active = false; }
    int events() const { return _events; }

    void onControlEvent(Ref* sender, int event) {
        ScriptingCore* core = ScriptingCore::getInstance();
        JSContext* cx = core->getContext();
        if (!cx || !_active || !_held.isAlive()) return;
        CallGuard guard(this, sender);
        JSAutoRealm realm(cx, core->getGlobalObject());
        JS::RootedValueArray<2> args(cx);
        if (!scriptObjectOf(sender, args[0])) {
            log("Failed to get proxy for control button %p", static_cast<void*>(sender));
            return;
        }
        args[1].setInt32(event);
        JS::RootedValue target(cx, _held.get(JSBHeldValues::TARGET));
        JS::RootedValue function(cx, _held.get(JSBHeldValues::FUNCTION));
        JS::RootedValue result(cx);
        CallWatchdog::Call call;
        jsb_call_reporting(cx, target, function, JS::HandleValueArray(args), &result);
    }

private:
    JSBHeldValues _held;
    int _events;
    bool _active = true;
};

extension::Control::Handler targetAction() {
    return static_cast<extension::Control::Handler>(&JSB_ControlButtonTarget::onControlEvent);
}

bool outOfMemory(JSContext* cx) {
    JS_ReportOutOfMemory(cx);
    return false;
}

bool wrongCount(JSContext* cx, unsigned argc, unsigned expected) {
    JS_ReportErrorUTF8(cx, "wrong number of arguments: %u, was expecting %u", argc, expected);
    return false;
}

// ---- delegates and data sources ------------------------------------------------------------------------

// setDelegate / setDataSource (object): a bridge for the object, the object under `property` on the view's
// script object, the bridge kept by the view under `key` and handed to it by `install`.
template <class View, class Bridge, class Install>
bool setBridge(JSContext* cx, unsigned argc, JS::Value* vp, const char* name, const char* property, const char* key,
               bool countedMessage, Install install) {
    jsb::Call c(cx, argc, vp, name, kSource);
    auto* view = c.selfOrNull<View>();
    if (!view) return c.report(__LINE__, "Invalid Native Object");
    if (argc != 1) {
        if (countedMessage) return wrongCount(cx, argc, 1);
        JS_ReportErrorUTF8(cx, "wrong number of arguments");
        return false;
    }
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (!args[0].isObject()) return c.report(__LINE__, "Error processing arguments");
    auto* bridge = new (std::nothrow) Bridge(args.thisv(), args[0]);
    if (!bridge) return outOfMemory(cx);
    JS::RootedObject self(cx, &args.thisv().toObject());
    if (!JS_DefineProperty(cx, self, property, args[0], JSPROP_ENUMERATE)) {
        bridge->release();
        return false;
    }
    view->keepBridge(key, bridge);
    install(view, bridge);
    bridge->release();
    return c.done();
}

// create and _init: a data source, a size and an optional container; the table is laid out and loaded.
bool setUpTable(jsb::Call& c, extension::TableView* table, JS::HandleValue self, const JS::CallArgs& args) {
    JSContext* cx = c.cx();
    const unsigned argc = args.length();
    if (argc != 2 && argc != 3) {
        JS_ReportErrorUTF8(cx, "wrong number of arguments");
        return false;
    }
    if (!args[0].isObject()) return c.report(__LINE__, "Error processing arguments");
    Size size;
    const bool sized = jsval_to_Size(cx, args[1], &size);
    if (!sized) {
        JS_ClearPendingException(cx);
        size = Size();
    }
    Node* containerNode = nullptr;
    jsb::Hold keepContainer;
    if (argc == 3) {
        JSBProxy* proxy = args[2].isObject() ? jsb_proxy_for_js(&args[2].toObject()) : nullptr;
        containerNode = proxy ? jsb::nativeAs<Node>(proxy) : nullptr;
        if (!containerNode) return c.report(__LINE__, "Invalid Native Object");
        if (!sized) return c.report(__LINE__, "Error processing arguments");
        keepContainer.take(containerNode);
    }
    auto* bridge = new (std::nothrow) JSB_TableViewDataSource(self, args[0]);
    if (!bridge) return outOfMemory(cx);
    JS::RootedObject object(cx, &self.toObject());
    if (!JS_DefineProperty(cx, object, "_dataSource", args[0], JSPROP_ENUMERATE)) {
        bridge->release();
        return false;
    }
    table->keepBridge(kDataSourceKey, bridge);
    table->setDataSource(bridge);
    bridge->release();
    table->initWithViewSize(size, containerNode);
    table->reloadData();
    return true;
}

// By hand: made, bridged to its data source, laid out and loaded in one call; a bad size is none, reports bare.
bool tableCreate(JSContext* cx, unsigned argc, JS::Value* vp) {
    jsb::Call c(cx, argc, vp, "js_talvik2dx_ZQTableView_create", kSource);
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (argc != 2 && argc != 3) {
        JS_ReportErrorUTF8(cx, "wrong number of arguments");
        return false;
    }
    auto* table = new (std::nothrow) extension::TableView();
    if (!table) return outOfMemory(cx);
    table->autorelease();
    jsb::Hold keep;
    keep.take(table);
    JS::RootedValue self(cx, jsb::objectValue(cx, table));
    if (!self.isObject()) return false;
    if (!setUpTable(c, table, self, args)) return false;
    args.rval().set(self);
    return true;
}

// By hand: the same set-up on a table a script made itself.
bool tableInit(JSContext* cx, unsigned argc, JS::Value* vp) {
    jsb::Call c(cx, argc, vp, "js_talvik2dx_ZQTableView_init", kSource);
    auto* table = c.selfOrNull<extension::TableView>();
    if (!table) return c.report(__LINE__, "Invalid Native Object");
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (!setUpTable(c, table, args.thisv(), args)) return false;
    return c.done();
}

// ---- control targets ------------------------------------------------------------------------------------

// add/removeTargetWithActionForControlEvents (target, callback, events): a registration is the three together.
bool changeControlTarget(JSContext* cx, unsigned argc, JS::Value* vp, const char* name, bool add) {
    jsb::Call c(cx, argc, vp, name, kSource);
    auto* control = c.selfOrNull<extension::Control>();
    if (!control) return c.report(__LINE__, "Invalid Native Object");
    if (argc != 3) return wrongCount(cx, argc, 3);
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    int32_t events = 0;
    if (!jsval_to_int32(cx, args[2], &events)) return c.report(__LINE__, "Error processing control event");
    const auto mask = static_cast<extension::Control::EventType>(events);
    JSB_ControlButtonTarget* registered = nullptr;
    for (Ref* kept : control->getKeptTargets()) {
        auto* bridge = static_cast<JSB_ControlButtonTarget*>(kept);
        if (bridge->matches(args[0], args[1], events)) {
            registered = bridge;
            break;
        }
    }
    if (!add) {
        // A removal that matches no registration removes nothing (a null target would take every script target).
        if (registered) {
            registered->deactivate();
            control->removeTargetWithActionForControlEvents(registered, targetAction(), mask);
        }
        return c.done();
    }
    if (registered) return c.done();
    // Only a function can be called back.
    if (!c.callbackArgument(__LINE__, 1, false)) return false;
    auto* bridge = new (std::nothrow) JSB_ControlButtonTarget(args.thisv(), args[0], args[1], events);
    if (!bridge) return outOfMemory(cx);
    control->keepTarget(bridge);
    bridge->release();
    control->addTargetWithActionForControlEvents(bridge, targetAction(), mask);
    return c.done();
}

#define JSB_PLACES_EXTENSION_MANUAL
#include "extension_places.inc"

// ---- remote images ---------------------------------------------------------------------------------------

// One `jsb.loadRemoteImg`: from the call to its one report, (true, texture) or (false), always after the call
// has returned and always on the engine thread. Nothing here runs on another thread: the cache look-up and
// the decode happen on the engine thread, the downloader's own worker only fetches.
class RemoteImageLoad {
public:
    static void start(JSContext* cx, const std::string& url, JS::HandleValue self, JS::HandleValue callback) {
        auto* load = new RemoteImageLoad(cx, self, callback);
        Director* director = Director::getInstance();
        const network::NetUrl address = network::NetUrl::parse(url);
        if (!address.isHttp() || address.host.empty()) {
            log("jsb.loadRemoteImg: only http and https addresses are fetched");
            load->reportLater(nullptr);
            return;
        }
        if (Texture2D* cached = director->getTextureCache()->getTextureForKey(url)) {
            load->reportLater(cached);
            return;
        }
        // Held in memory until decoded: bounded as XMLHttpRequest's bodies are, by the same setting.
        network::DownloaderHints hints;
        hints.maxDataTaskBytes = network::HttpClient::getInstance()->getMaxResponseBodySize();
        load->_downloader = std::make_shared<network::Downloader>(hints);
        load->_downloader->onDataTaskSucceeded = [load, url](const network::DownloadTask&,
                                                             std::vector<unsigned char>& data) {
            load->report(decode(url, data));
        };
        load->_downloader->onError = [load](const network::DownloadTask&, int, int, const std::string&) {
            load->report(nullptr);
        };
        load->_downloader->createDataTask(url, "");
    }

    // Loads still waiting when the script host goes: their script values must go before the context does.
    static void detachAll(JSContext*) {
        std::set<RemoteImageLoad*> left;
        left.swap(live());
        for (RemoteImageLoad* load : left) delete load;
    }

private:
    RemoteImageLoad(JSContext* cx, JS::HandleValue self, JS::HandleValue callback)
        : _this(std::make_unique<JS::PersistentRootedValue>(cx, self)),
          _callback(std::make_unique<JS::PersistentRootedValue>(cx, callback)) {
        live().insert(this);
    }
    ~RemoteImageLoad() {
        live().erase(this);
        if (_texture) _texture->release();
        if (_downloader) {
            _downloader->onDataTaskSucceeded = nullptr;
            _downloader->onError = nullptr;
        }
    }

    static Texture2D* decode(const std::string& url, const std::vector<unsigned char>& data) {
        auto* image = new (std::nothrow) Image();
        if (!image) return nullptr;
        Texture2D* texture = nullptr;
        // What the bytes become is bounded as what arrives is: a small gzip-wrapped body may claim gigabytes.
        const size_t bound = network::HttpClient::getInstance()->getMaxResponseBodySize();
        if (image->initWithImageData(data.data(), static_cast<ssize_t>(data.size()), bound)) {
            texture = Director::getInstance()->getTextureCache()->addImage(image, url);
        }
        image->release();
        return texture;
    }

    // A cached texture (or a refusal) reported from the engine's next turn, not from inside the call; the
    // texture is held until then in case the cache lets it go first.
    void reportLater(Texture2D* texture) {
        _texture = texture;
        if (_texture) _texture->retain();
        RemoteImageLoad* self = this;
        Director::getInstance()->getScheduler()->performFunctionInTalvikThread([self] {
            if (live().count(self)) self->report(self->_texture);
        });
    }

    void report(Texture2D* texture) {
        if (_reported) return;
        _reported = true;
        ScriptingCore* core = ScriptingCore::getInstance();
        JSContext* cx = core->getContext();
        if (cx && core->getGlobalObject() && jsb_is_function(*_callback)) {
            JSAutoRealm realm(cx, core->getGlobalObject());
            JS::RootedValueArray<2> args(cx);
            args[0].setBoolean(texture != nullptr);
            unsigned argc = 1;
            if (texture) {
                args[1].set(jsb::objectValue(cx, texture));
                argc = 2;
            }
            JS::RootedValue global(cx, JS::ObjectValue(*core->getGlobalObject()));
            JS::RootedValue function(cx, *_callback);
            JS::RootedValue result(cx);
            CallWatchdog::Call call;
            jsb_call_reporting(cx, global, function, JS::HandleValueArray::subarray(args, 0, argc), &result);
        }
        // The downloader may be the one calling: it goes on the engine's next turn.
        RemoteImageLoad* self = this;
        Director::getInstance()->getScheduler()->performFunctionInTalvikThread([self] {
            if (live().count(self)) delete self;
        });
    }

    static std::set<RemoteImageLoad*>& live() {
        static auto* loads = new std::set<RemoteImageLoad*>();
        return *loads;
    }

    std::unique_ptr<JS::PersistentRootedValue> _this;
    std::unique_ptr<JS::PersistentRootedValue> _callback;
    std::shared_ptr<network::Downloader> _downloader;
    Texture2D* _texture = nullptr;
    bool _reported = false;
};

// By hand: a download whose callback (null or undefined allowed) reports later, on the engine thread.
bool loadRemoteImage(JSContext* cx, unsigned argc, JS::Value* vp) {
    jsb::Call c(cx, argc, vp, "js_load_remote_image", kSource);
    if (argc != 2) return c.wrongCount();
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    std::string url;
    // Whole: a NUL inside reaches the downloader's check of the URL, not a request cut before it.
    if (!jsb_network_request_text(cx, args[0], &url)) return c.refuse(__LINE__);
    if (!c.callbackArgument(__LINE__, 1, true)) return false;
    RemoteImageLoad::start(cx, url, args.thisv(), args[1]);
    return c.done();
}

// The event codes by name on zq.EventAssetsManager (read-only numbers), so that a listener says what it
// waits for instead of a bare 8.
void defineEventCodeNames(JSContext* cx) {
    using Code = extension::EventAssetsManagerEx::EventCode;
    static const struct {
        const char* name;
        Code code;
    } kCodes[] = {{"LOCAL_MANIFEST_MISSING", Code::LOCAL_MANIFEST_MISSING},
                  {"MANIFEST_DOWNLOAD_FAILED", Code::MANIFEST_DOWNLOAD_FAILED},
                  {"MANIFEST_PARSE_FAILED", Code::MANIFEST_PARSE_FAILED},
                  {"UPDATE_AVAILABLE", Code::UPDATE_AVAILABLE},
                  {"NO_UPDATE_NEEDED", Code::NO_UPDATE_NEEDED},
                  {"PROGRESS", Code::PROGRESS},
                  {"ASSET_DOWNLOADED", Code::ASSET_DOWNLOADED},
                  {"ASSET_DOWNLOAD_FAILED", Code::ASSET_DOWNLOAD_FAILED},
                  {"UPDATE_COMPLETED", Code::UPDATE_COMPLETED},
                  {"UPDATE_FAILED", Code::UPDATE_FAILED},
                  {"UNZIP_FAILED", Code::UNZIP_FAILED}};
    JS::RootedObject global(cx, JS::CurrentGlobalOrNull(cx));
    JS::RootedValue value(cx);
    if (!global || !JS_GetProperty(cx, global, "zq", &value) || !value.isObject()) {
        JS_ClearPendingException(cx);
        return;
    }
    JS::RootedObject zq(cx, &value.toObject());
    if (!JS_GetProperty(cx, zq, "EventAssetsManager", &value) || !value.isObject()) {
        JS_ClearPendingException(cx);
        return;
    }
    JS::RootedObject events(cx, &value.toObject());
    for (const auto& code : kCodes)
        if (!JS_DefineProperty(cx, events, code.name, static_cast<int32_t>(code.code),
                               JSPROP_ENUMERATE | JSPROP_READONLY | JSPROP_PERMANENT))
            JS_ClearPendingException(cx);
}

// Before the functions are defined: a remote image's load ends with the host.
void attach(JSContext* cx) {
    ScriptingCore::onContextDetach(&RemoteImageLoad::detachAll);
    defineEventCodeNames(cx);
}

} // namespace extension_manual

} // namespace talvik2d
