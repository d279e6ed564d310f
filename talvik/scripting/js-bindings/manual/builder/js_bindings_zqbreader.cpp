// Builder files read for scripts: a script-owned layer answers the reader's selector questions by calling
// script functions, which no table form does.
#include "scripting/js-bindings/manual/builder/js_bindings_zqbreader.h"
#include "builder_places.hpp"

#include <js/CallAndConstruct.h>

#include "runtime/CallWatchdog.h"
#include "scene/graph/Scene.h"
#include "scripting/js-bindings/manual/objects/JSBNativeRefs.h"
#include "scripting/js-bindings/manual/host/ScriptErrorReport.h"
#include "scripting/js-bindings/manual/host/ScriptingCore.h"
#include "scripting/js-bindings/manual/host/jsb_runtime.hpp"

namespace talvik2d {

using talvikbuilder::ZQBAnimationManager;
using talvikbuilder::ZQBReader;

namespace {
const char* const kZqbReaderSource = "scripting/js-bindings/manual/builder/js_bindings_zqbreader";
} // namespace

// ---- the proxy ----

ZQBScriptCallbackProxy* ZQBScriptCallbackProxy::create() {
    return createAutoreleased<ZQBScriptCallbackProxy>([](ZQBScriptCallbackProxy* p) { return p->Layer::init(); });
}

namespace {
std::string withoutColons(const char* name) {
    std::string out;
    for (const char* p = name ? name : ""; *p; ++p) {
        if (*p != ':') out += *p;
    }
    return out;
}
} // namespace

talvikbuilder::MenuItemCallback ZQBScriptCallbackProxy::resolveMenuItemSelector(Ref*, const char* name) {
    _callbackName = withoutColons(name);
    // The menu item may outlive this proxy (a script keeps it): a call after the proxy went does nothing.
    return [this, alive = std::weak_ptr<bool>(_alive)](Ref*) {
        if (!alive.expired()) callOwner();
    };
}

talvikbuilder::ControlCallback ZQBScriptCallbackProxy::resolveControlSelector(Ref*, const char* name) {
    _callbackName = withoutColons(name);
    return [this, alive = std::weak_ptr<bool>(_alive)](Ref*, int) {
        if (!alive.expired()) callOwner();
    };
}

bool ZQBScriptCallbackProxy::assignMemberVariable(Ref*, const char*, Node*) { return true; }

void ZQBScriptCallbackProxy::nodeLoaded(Node*, talvikbuilder::NodeLoader*) {}

talvikbuilder::ZQBSelectorResolver* ZQBScriptCallbackProxy::createNew() {
    ZQBScriptCallbackProxy* made = create();
    if (!made) return nullptr;
    made->retain();
    JS::RootedValue owner(ScriptingCore::getInstance()->getContext(), getOwner());
    made->setOwner(owner);
    return made;
}

void ZQBScriptCallbackProxy::setOwner(JS::HandleValue owner) { _owner.set(JSBHeldValues::THIS, owner); }

void ZQBScriptCallbackProxy::callOwner() {
    ScriptingCore* core = ScriptingCore::getInstance();
    JSContext* cx = core ? core->getContext() : nullptr;
    if (!cx) return;
    JS::RootedValue owner(cx, getOwner());
    if (!owner.isObject()) return;
    // The call may drop this proxy's last reference.
    talvikbuilder::HeldRef keep(this);
    core->callOwnerFunction(owner, _callbackName.c_str(), JS::HandleValueArray::empty());
}

JSLayerLoader* JSLayerLoader::create() {
    return createAutoreleased<JSLayerLoader>([](JSLayerLoader*) { return true; });
}

Node* JSLayerLoader::createNode(Node*, talvikbuilder::ZQBReader*) { return ZQBScriptCallbackProxy::create(); }

// ---- the completion callback ----

void JSZQBAnimationWrapper::animationCompleteCallback() {
    ScriptingCore* core = ScriptingCore::getInstance();
    JSContext* cx = core ? core->getContext() : nullptr;
    if (!cx) return;
    JS::RootedValue function(cx, getJSCallbackFunc());
    JS::RootedValue thisValue(cx, getJSCallbackThis());
    if (function.isNullOrUndefined() || thisValue.isNullOrUndefined()) return;
    JSAutoRealm realm(cx, core->getGlobalObject());
    JS::RootedValue result(cx);
    CallWatchdog::Call call;
    jsb_call_reporting(cx, thisValue, function, JS::HandleValueArray::empty(), &result);
}

// ---- script functions ----

namespace builderreader {

// The native behind an owner argument; null for null, undefined and objects without one.
Ref* ownerOf(JS::HandleValue v) {
    if (!v.isObject()) return nullptr;
    JSBProxy* proxy = jsb_proxy_for_js(&v.toObject());
    return proxy && proxy->type && proxy->type->isRef ? static_cast<Ref*>(proxy->native) : nullptr;
}

// By hand: it registers the script layer loader first and ignores its arguments.
bool js_talvik2dx_ZQBReader_create(JSContext* cx, unsigned argc, JS::Value* vp) {
    jsb::Call c(cx, argc, vp, "js_talvik2dx_ZQBReader_create", kZqbReaderSource);
    talvikbuilder::NodeLoaderLibrary* library = talvikbuilder::NodeLoaderLibrary::getInstance();
    if (library && !library->getNodeLoader("")) library->registerNodeLoader("", JSLayerLoader::create());
    auto* reader = new (std::nothrow) ZQBReader(library);
    if (!reader) {
        c.rval().setNull();
        return true;
    }
    reader->autorelease();
    return c.ret(reader);
}

// load (file[, owner[, parent size]]) and loadScene: the shared steps; `scene` picks the reading.
bool readFile(JSContext* cx, unsigned argc, JS::Value* vp, const char* name, bool scene) {
    jsb::Call c(cx, argc, vp, name, kZqbReaderSource);
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    auto* reader = c.selfOrNull<ZQBReader>();
    if (!reader) {
        JS_ReportErrorUTF8(cx, "Invalid Native Object");
        return false;
    }
    if (argc < 1 || argc > 3) return false;
    std::string file;
    Size size;
    bool ok = jsb::fromScript(cx, args[0], &file);
    Ref* owner = nullptr;
    if (argc >= 2) {
        owner = ownerOf(args[1]);
        if (scene && !owner) {
            JS_ReportErrorUTF8(cx, "Invalid Native Object");
            return false;
        }
    }
    if (argc == 3) ok = jsb::fromScript(cx, args[2], &size) && ok;
    if (!ok) return c.report(__LINE__, "Error processing arguments");
    // The owner stays alive while the read may call into scripts.
    talvikbuilder::HeldRef keepOwner(owner);
    if (scene) {
        Scene* made = argc == 1   ? reader->createSceneWithNodeGraphFromFile(file.c_str())
                      : argc == 2 ? reader->createSceneWithNodeGraphFromFile(file.c_str(), owner)
                                  : reader->createSceneWithNodeGraphFromFile(file.c_str(), owner, size);
        return c.ret(made);
    }
    Node* node = argc == 1   ? reader->readNodeGraphFromFile(file.c_str())
                 : argc == 2 ? reader->readNodeGraphFromFile(file.c_str(), owner)
                             : reader->readNodeGraphFromFile(file.c_str(), owner, size);
    return c.ret(node);
}

// By hand: this and the function go into a wrapper the manager calls back into script.
bool js_talvik2dx_ZQBAnimationManager_setCompletedAnimationCallback(JSContext* cx, unsigned argc, JS::Value* vp) {
    jsb::Call c(cx, argc, vp, "js_talvik2dx_ZQBAnimationManager_setCompletedAnimationCallback", kZqbReaderSource);
    if (argc == 0) return c.wrongCount(1);
    auto* manager = c.selfOrNull<ZQBAnimationManager>();
    if (!manager) {
        JS_ReportErrorUTF8(cx, "Invalid Native Object");
        return false;
    }
    // The function may be left out (or null): the completion calls nothing.
    if (!c.callbackArgument(__LINE__, 1, true)) return false;
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    auto* wrapper = new (std::nothrow) JSZQBAnimationWrapper(args.thisv());
    if (!wrapper) return c.outOfMemory(__LINE__);
    wrapper->autorelease();
    wrapper->setCallbackThis(args[0]);
    if (argc >= 2) wrapper->setCallbackFunction(args[1]);
    manager->setCompletedAnimationCallback(
        wrapper, static_cast<talvikbuilder::ZQBCompletionCallback>(&JSZQBAnimationWrapper::animationCompleteCallback));
    return c.done();
}

#define JSB_PLACES_BUILDERREADER
#include "builder_places.inc"

} // namespace builderreader

} // namespace talvik2d
