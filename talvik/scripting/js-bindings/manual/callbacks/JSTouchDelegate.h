#pragma once

// A script object's touch listeners: zq.registerStandardDelegate, zq.registerTargetedDelegate and
// zq.unregisterTouchDelegate. Scripting code only: includes the engine's headers.
#include <vector>

#include <jsapi.h>

#include "runtime/KeptListener.h"
#include "runtime/Ref.h"
#include "scripting/js-bindings/manual/objects/JSBHeldValues.h"

namespace talvik2d {

class EventDispatcher;
class EventListenerTouchAllAtOnce;
class EventListenerTouchOneByOne;
class Touch;

class JSTouchDelegate : public Ref {
public:
    JSTouchDelegate();
    ~JSTouchDelegate() override;

    // The delegate table: one delegate per script object. Registering a target that has one already goes
    // to that same delegate, so unregistering it once takes every listener of the target away.
    static JSTouchDelegate* getDelegateForJSObject(JS::HandleObject object);
    // Enters the pair unless the object has an entry already; the table does not retain the delegate.
    static void setDelegateForJSObject(JS::HandleObject object, JSTouchDelegate* delegate);
    static void removeDelegateForJSObject(JS::HandleObject object);
    // Drops every delegate (the script host's shutdown).
    static void removeAllDelegates();
    static size_t delegateCount();

    // Kept alive (owned by jsb._root) while the delegate has it.
    void bindScriptObject(JS::HandleObject object);
    JSObject* getScriptObject() const;

    // Each replaces the delegate's earlier listener of its kind.
    void registerStandardDelegate(int priority);
    void registerTargetedDelegate(int priority, bool swallowsTouches);
    // Removes both listeners from the director's dispatcher and releases the delegate.
    void dropListeners();

    // Driven by the script host: tracing on a new context.
    static void attach(JSContext* cx);
    static void detach(JSContext* cx);

private:
    // Whether the script's function answered true (what a began touch's listener answers).
    bool onTouch(int code, Touch* touch);
    void onTouches(int code, const std::vector<Touch*>& touches);
    void removeListeners();
    // The director's dispatcher, kept from the first registration on: the listeners leave the one they joined.
    EventDispatcher* dispatcher();

    JSBHeldValues* _object = nullptr;
    KeptListener<EventListenerTouchOneByOne> _oneByOne;
    KeptListener<EventListenerTouchAllAtOnce> _allAtOnce;
    EventDispatcher* _dispatcher = nullptr;
};

bool js_talvik2dx_registerStandardDelegate(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_talvik2dx_registerTargetedDelegate(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_talvik2dx_unregisterTouchDelegate(JSContext* cx, unsigned argc, JS::Value* vp);

} // namespace talvik2d
