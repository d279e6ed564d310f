// A script object's touch delegates: engine listeners that call script methods by name for as long as the
// object lives, which no table form keeps.
#include "scripting/js-bindings/manual/callbacks/JSTouchDelegate.h"

#include <js/Conversions.h>
#include <js/GCHashTable.h>
#include <js/HeapAPI.h>

#include "runtime/Director.h"
#include "runtime/EventDispatcher.h"
#include "runtime/EventListenerTouchAllAtOnce.h"
#include "runtime/EventListenerTouchOneByOne.h"
#include "scripting/js-bindings/manual/host/ScriptErrorReport.h"
#include "scripting/js-bindings/manual/host/ScriptingCore.h"
#include "scripting/js-bindings/manual/conversions/js_manual_conversions.h"

namespace JS {
template <> struct GCPolicy<talvik2d::JSTouchDelegate*> : public IgnoreGCPolicy<talvik2d::JSTouchDelegate*> {};
} // namespace JS

namespace talvik2d {

namespace {

const char* kJSTouchDelegateSource = "scripting/js-bindings/manual/talvik2d_specifics";

// Keyed by the cell's unique id (moves need no rehash); the keys are traced strongly, as the delegate keeps
// its object alive anyway until it is unregistered.
using DelegateTable = JS::GCHashMap<JS::Heap<JSObject*>, JSTouchDelegate*, js::MovableCellHasher<JS::Heap<JSObject*>>,
                                    js::SystemAllocPolicy>;

struct Delegates {
    DelegateTable table;
    JSContext* cx = nullptr;
};

Delegates& delegates() {
    static auto* instance = new Delegates();
    return *instance;
}

void traceDelegates(JSTracer* trc, void* data) { static_cast<Delegates*>(data)->table.trace(trc); }

// Keeps the delegate alive through one script call: the script may unregister it.
class CallGuard {
public:
    explicit CallGuard(Ref* ref) : _ref(ref) { _ref->retain(); }
    ~CallGuard() { _ref->autorelease(); }
    CallGuard(const CallGuard&) = delete;
    CallGuard& operator=(const CallGuard&) = delete;

private:
    Ref* _ref;
};

bool wrongCount(JSContext* cx, const char* name, unsigned argc, int expected) {
    JSB_REPORT_ERROR_AND_RETURN(cx, kJSTouchDelegateSource, name,
                                "%s : wrong number of arguments: %d, was expecting %d", name, static_cast<int>(argc),
                                expected);
}

bool badArguments(JSContext* cx, const char* name) {
    JSB_REPORT_ERROR_AND_RETURN(cx, kJSTouchDelegateSource, name, "%s : Error processing arguments", name);
}

// The target argument of the three script functions.
bool targetArgument(JS::HandleValue value, JS::MutableHandleObject target) {
    if (!value.isObject()) return false;
    target.set(&value.toObject());
    return true;
}

// The delegate of the target: the one it has, or a new one bound to it and entered in the table.
JSTouchDelegate* delegateFor(JS::HandleObject target) {
    if (JSTouchDelegate* existing = JSTouchDelegate::getDelegateForJSObject(target)) return existing;
    auto* delegate = new JSTouchDelegate();
    delegate->bindScriptObject(target);
    JSTouchDelegate::setDelegateForJSObject(target, delegate);
    return delegate;
}

} // namespace

JSTouchDelegate::JSTouchDelegate() = default;

JSTouchDelegate::~JSTouchDelegate() {
    removeListeners();
    if (_dispatcher) _dispatcher->release();
    delete _object;
}

EventDispatcher* JSTouchDelegate::dispatcher() {
    if (!_dispatcher) {
        Director* director = Director::getInstance();
        _dispatcher = director ? director->getEventDispatcher() : nullptr;
        if (_dispatcher) _dispatcher->retain();
    }
    return _dispatcher;
}

JSTouchDelegate* JSTouchDelegate::getDelegateForJSObject(JS::HandleObject object) {
    DelegateTable& table = delegates().table;
    if (!object || table.empty()) return nullptr;
    DelegateTable::Ptr p = table.lookup(object);
    return p ? p->value() : nullptr;
}

void JSTouchDelegate::setDelegateForJSObject(JS::HandleObject object, JSTouchDelegate* delegate) {
    Delegates& d = delegates();
    if (!object || !delegate || !d.cx || getDelegateForJSObject(object)) return;
    if (!d.table.put(object, delegate)) return;
}

void JSTouchDelegate::removeDelegateForJSObject(JS::HandleObject object) {
    DelegateTable& table = delegates().table;
    if (!object || table.empty()) return;
    if (DelegateTable::Ptr p = table.lookup(object)) table.remove(p);
}

void JSTouchDelegate::removeAllDelegates() {
    DelegateTable& table = delegates().table;
    std::vector<JSTouchDelegate*> all;
    for (DelegateTable::Range r = table.all(); !r.empty(); r.popFront()) all.push_back(r.front().value());
    table.clear();
    for (JSTouchDelegate* delegate : all) delegate->dropListeners();
}

size_t JSTouchDelegate::delegateCount() { return delegates().table.count(); }

void JSTouchDelegate::bindScriptObject(JS::HandleObject object) {
    delete _object;
    _object = nullptr;
    if (!object) return;
    _object = new JSBHeldValues();
    JSContext* cx = ScriptingCore::getInstance()->getContext();
    if (!cx) return;
    JS::RootedValue value(cx, JS::ObjectValue(*object));
    _object->set(JSBHeldValues::THIS, value);
}

JSObject* JSTouchDelegate::getScriptObject() const {
    JS::Value value = _object ? _object->get(JSBHeldValues::THIS) : JS::UndefinedValue();
    return value.isObject() ? &value.toObject() : nullptr;
}

void JSTouchDelegate::registerStandardDelegate(int priority) {
    _allAtOnce.reset();
    EventListenerTouchAllAtOnce* listener = EventListenerTouchAllAtOnce::create();
    if (!listener) return;
    listener->onTouchesBegan = [this](const std::vector<Touch*>& t, Event*) { onTouches(0, t); };
    listener->onTouchesMoved = [this](const std::vector<Touch*>& t, Event*) { onTouches(1, t); };
    listener->onTouchesEnded = [this](const std::vector<Touch*>& t, Event*) { onTouches(2, t); };
    listener->onTouchesCancelled = [this](const std::vector<Touch*>& t, Event*) { onTouches(3, t); };
    EventDispatcher* events = dispatcher();
    _allAtOnce.keep(events, listener);
    if (events) events->addEventListenerWithFixedPriority(listener, priority);
}

void JSTouchDelegate::registerTargetedDelegate(int priority, bool swallowsTouches) {
    _oneByOne.reset();
    EventListenerTouchOneByOne* listener = EventListenerTouchOneByOne::create();
    if (!listener) return;
    listener->setSwallowTouches(swallowsTouches);
    listener->onTouchBegan = [this](Touch* t, Event*) { return onTouch(0, t); };
    listener->onTouchMoved = [this](Touch* t, Event*) { onTouch(1, t); };
    listener->onTouchEnded = [this](Touch* t, Event*) { onTouch(2, t); };
    listener->onTouchCancelled = [this](Touch* t, Event*) { onTouch(3, t); };
    EventDispatcher* events = dispatcher();
    _oneByOne.keep(events, listener);
    if (events) events->addEventListenerWithFixedPriority(listener, priority);
}

void JSTouchDelegate::removeListeners() {
    _allAtOnce.reset();
    _oneByOne.reset();
}

void JSTouchDelegate::dropListeners() {
    removeListeners();
    release();
}

bool JSTouchDelegate::onTouch(int code, Touch* touch) {
    CallGuard guard(this);
    ScriptingCore* core = ScriptingCore::getInstance();
    JSContext* cx = core->getContext();
    if (!cx) return false;
    JS::RootedObject owner(cx, getScriptObject());
    if (!owner) return false;
    JS::RootedValue result(cx);
    core->sendTouchToOwner(code, touch, owner, &result);
    return result.isBoolean() && result.toBoolean();
}

void JSTouchDelegate::onTouches(int code, const std::vector<Touch*>& touches) {
    CallGuard guard(this);
    ScriptingCore* core = ScriptingCore::getInstance();
    JSContext* cx = core->getContext();
    if (!cx) return;
    JS::RootedObject owner(cx, getScriptObject());
    if (owner) core->sendTouchesToOwner(code, touches, owner);
}

void JSTouchDelegate::attach(JSContext* cx) {
    Delegates& d = delegates();
    if (d.cx || !cx) return;
    d.cx = cx;
    JS_AddExtraGCRootsTracer(cx, &traceDelegates, &d);
}

void JSTouchDelegate::detach(JSContext* cx) {
    Delegates& d = delegates();
    if (!cx || d.cx != cx) return;
    removeAllDelegates();
    JS_RemoveExtraGCRootsTracer(cx, &traceDelegates, &d);
    d.cx = nullptr;
}

// By hand: the target is any script object, given a touch delegate of its own that calls back into script.
bool js_talvik2dx_registerStandardDelegate(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    const char* name = "js_talvik2dx_registerStandardDelegate";
    if (argc != 1 && argc != 2) return wrongCount(cx, name, argc, 2);
    JS::RootedObject target(cx);
    int32_t priority = 1;
    if (!targetArgument(args[0], &target) || (argc == 2 && !jsval_to_int32(cx, args[1], &priority)))
        return badArguments(cx, name);
    delegateFor(target)->registerStandardDelegate(priority);
    args.rval().setUndefined();
    return true;
}

// By hand: the target is any script object, given a touch delegate of its own that calls back into script.
bool js_talvik2dx_registerTargetedDelegate(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    const char* name = "js_talvik2dx_registerTargetedDelegate";
    if (argc != 3) return wrongCount(cx, name, argc, 3);
    JS::RootedObject target(cx);
    int32_t priority = 0;
    if (!jsval_to_int32(cx, args[0], &priority) || !targetArgument(args[2], &target)) return badArguments(cx, name);
    bool swallow = JS::ToBoolean(args[1]);
    delegateFor(target)->registerTargetedDelegate(priority, swallow);
    args.rval().setUndefined();
    return true;
}

// By hand: it drops the script object's own delegate; a target that is no object does nothing.
bool js_talvik2dx_unregisterTouchDelegate(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    const char* name = "js_talvik2dx_unregisterTouchDelegate";
    if (argc != 1) return wrongCount(cx, name, argc, 1);
    JS::RootedObject target(cx);
    if (targetArgument(args[0], &target)) {
        if (JSTouchDelegate* delegate = JSTouchDelegate::getDelegateForJSObject(target)) {
            JSTouchDelegate::removeDelegateForJSObject(target);
            delegate->dropListeners();
        }
    }
    args.rval().setUndefined();
    return true;
}

} // namespace talvik2d
