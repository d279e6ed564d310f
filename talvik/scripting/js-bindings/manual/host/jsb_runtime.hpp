#pragma once

// Everything a generated binding does: the type-checked `this`, argument and result conversions, object
// results, failure reports, the callback adapter and class registration. The generated sources only name
// the functions, the conversions and the calls, so a fix here reaches every binding. Scripting code only:
// includes the engine's headers.
#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include <jsapi.h>

#include "runtime/Ref.h"
#include "runtime/SaturatedInt.h"
#include "runtime/Vector.h"
#include "scripting/js-bindings/manual/objects/JSBProxy.h"
#include "scripting/js-bindings/manual/callbacks/JSFunctionWrapper.h"
#include "scripting/js-bindings/manual/host/ScriptErrorReport.h"
#include "scripting/js-bindings/manual/host/ScriptingCore.h"
#include "scripting/js-bindings/manual/conversions/js_manual_conversions.h"
// The overloads that hand a value on to one conversion (auto/core/runtime.conv).
#include "runtime_conversions.hpp"

namespace talvik2d {
namespace ui {
struct ResourceData;
} // namespace ui
namespace jsb {

// A native's result as the scalar a table line declares: a float declared an integer (a width the script reads as
// an int) is saturated on the way, never cast past its range.
template <class T, class V> T resultAs(V value) {
    if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool> && std::is_floating_point_v<V>) {
        return saturated<T>(value);
    } else {
        return static_cast<T>(value);
    }
}

// ---- natives behind proxies ----------------------------------------------------------------------------

// Reference-counted natives are keyed by their Ref address (the Ref destructor drops proxies by it).
template <class T> void* nativeKey(T* native) {
    if constexpr (std::is_base_of_v<Ref, T>) {
        return static_cast<void*>(static_cast<Ref*>(native));
    } else {
        return static_cast<void*>(native);
    }
}

template <class T> T* nativeFromKey(void* key) {
    if constexpr (std::is_base_of_v<Ref, T>) {
        return static_cast<T*>(static_cast<Ref*>(key));
    } else {
        return static_cast<T*>(key);
    }
}

// The registry record of a class, looked up once per registry generation (every binding call asks).
struct TypeCache {
    JSBindingType* type = nullptr;
    uint64_t generation = ~uint64_t(0);
};
inline JSBindingType* cachedType(const char* typeName, TypeCache& cache) {
    uint64_t generation = jsb_type_registry_generation();
    if (cache.generation != generation) {
        cache.type = jsb_find_type(typeName);
        cache.generation = generation;
    }
    return cache.type;
}
template <class T> JSBindingType* registeredType() {
    static TypeCache cache;
    return cachedType(typeid(T).name(), cache);
}

// Whether the proxy's native may be used as a `base`: its registered type is base or a registered
// descendant (for `anyRef`, any reference-counted class). This and the `this` lookup below are forced
// inline: in the large batches the bindings compile in, the compiler leaves them as calls.
__attribute__((always_inline)) inline bool proxyIsA(const JSBProxy* proxy, const JSBindingType* base, bool anyRef) {
    if (!proxy || !proxy->type) return false;
    if (anyRef) return proxy->type->isRef;
    return base && jsb_type_is_a(proxy->type, base);
}

// The proxy's native as a T, or null when it is of another class.
template <class T> __attribute__((always_inline)) inline T* nativeAs(const JSBProxy* proxy) {
    if (!proxy || !proxy->native) return nullptr;
    constexpr bool anyRef = std::is_same_v<T, Ref>;
    if (!proxyIsA(proxy, anyRef ? nullptr : registeredType<T>(), anyRef)) return nullptr;
    return nativeFromKey<T>(proxy->native);
}

// The native of a script object as a T, read from the object's own slots where its class has them; null when
// it has none or it is of another class.
template <class T> __attribute__((always_inline)) inline T* nativeOf(JSObject* obj) {
    JSBNativeOf found = jsb_native_for_js(obj);
    if (!found.native || !found.type) return nullptr;
    if constexpr (std::is_same_v<T, Ref>) {
        if (!found.type->isRef) return nullptr;
    } else if (!jsb_type_is_a(found.type, registeredType<T>())) {
        return nullptr;
    }
    return nativeFromKey<T>(found.native);
}

// The prototype registered for T, or null (for modules whose classes derive from another module's).
template <class T> JSObject* prototypeOf() {
    JSBindingType* type = jsb_find_type(typeid(T).name());
    return type ? type->proto.get() : nullptr;
}

// The script object of a native: its existing one, else a new one from the registry record of its class.
JSObject* objectFor(JSContext* cx, void* key, JSBindingType* type, const char* rootName);
template <class T> JS::Value objectValue(JSContext* cx, T* native) {
    if (!native) return JS::NullValue();
    JSObject* obj = objectFor(cx, nativeKey(native), jsb_type_for_native<T>(native), typeid(*native).name());
    return obj ? JS::ObjectValue(*obj) : JS::NullValue();
}

// ---- holding natives for the length of a call -----------------------------------------------------------

// A reference a binding holds on a native from the moment it reads it until the native call returns: script
// code that runs meanwhile (an argument's valueOf, a getter, a proxy trap) may drop every other reference
// without freeing what the call uses. A plain counter: the release at the end frees what nothing else holds.
class Hold {
public:
    Hold() = default;
    ~Hold() {
        if (_ref) _ref->release();
    }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

    // False for an object whose count is zero: it is being destroyed (a script reached it from the
    // destructor's callbacks), so the call must not use it. The first hold of a call is the fast path.
    __attribute__((always_inline)) bool take(Ref* ref) {
        if (_ref) return retake(ref);
        if (!ref) return true;
        if (ref->getReferenceCount() == 0) return false;
        ref->retain();
        _ref = ref;
        return true;
    }
    void reset() { retake(nullptr); }
    bool holding() const { return _ref != nullptr; }

private:
    bool retake(Ref* ref);

    Ref* _ref = nullptr;
};

// Holds a reference-counted native; plain value natives have no count and need none.
template <class T> bool holdNative(Hold& hold, T* native) {
    if constexpr (std::is_base_of_v<Ref, T>) {
        return hold.take(native);
    } else {
        (void)hold;
        (void)native;
        return true;
    }
}

// The last registered type whose objects were found to be T's (a T or a bound descendant), with the class of
// the object it was found in (one that keeps its native in its slots), under the registry generation it was
// found in: an object of the same class and type is T's without walking its parents again.
template <class T> struct MatchedType {
    static inline JSBindingType* type = nullptr;
    static inline const JSClass* jsclass = nullptr;
    static inline uint64_t generation = ~uint64_t(0);
};

// Natives that make parts of themselves on first use (widgets made by `new` before their init) get them before
// a binding uses them.
template <class T, class = void> struct MakesPartsOnUse : std::false_type {};
template <class T>
struct MakesPartsOnUse<T, std::void_t<decltype(std::declval<T*>()->ensureRenderers())>> : std::true_type {};
template <class T> void prepareForUse(T* native) {
    if constexpr (MakesPartsOnUse<T>::value) {
        if (native) native->ensureRenderers();
    } else {
        (void)native;
    }
}

// The native of an object of a bound class whose slots hold it, of the type the last full lookup of `this` as a
// T matched under the registry's current generation; null otherwise (the full lookup decides then). Without
// calls of its own, so that a setter's common path saves no registers. Only for reference-counted classes that
// need nothing prepared before use.
template <class T>
constexpr bool answeredBySlots = std::is_base_of_v<Ref, T> && !std::is_same_v<T, Ref> && !MakesPartsOnUse<T>::value;
// Scripts mostly call setters on the objects of an array in the order they were made, one after another in
// memory: while the calls step through memory by the same distance, the native two steps ahead is asked for
// now, so that its first read does not wait on memory. The processor's own stride detection missed it in some
// builds (the same code laid out otherwise: bunnymark's frame 1.1 ms longer, all of it in that read). Calls on
// the same native again are no step. Binding calls run on the script thread only.
struct NativeSteps {
    uintptr_t last = 0;
    uintptr_t step = 0;
};
inline NativeSteps nativeSteps;
__attribute__((always_inline)) inline void askForNativeAhead(const void* native) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(native);
    const uintptr_t step = at - nativeSteps.last;
    if (step == 0) return;
    if (step == nativeSteps.step) __builtin_prefetch(reinterpret_cast<const void*>(at + 2 * step));
    nativeSteps.last = at;
    nativeSteps.step = step;
}

template <class T> __attribute__((always_inline)) inline T* matchedNative(JSObject* obj) {
    if constexpr (!answeredBySlots<T>) {
        (void)obj;
        return nullptr;
    } else {
        // The class says the slots are there; the shape says they lie in the object itself.
        auto* shadow = reinterpret_cast<const JS::shadow::Object*>(obj);
        if (JS::GetClass(obj) != MatchedType<T>::jsclass || MatchedType<T>::generation != jsb_type_registry_generation() ||
            shadow->numFixedSlots() <= JSB_TYPE_SLOT || jsb_native_slots_unsure)
            return nullptr;
        const JS::Value* slots = shadow->fixedSlots();
        // An object without a native holds undefined there; the native's slot is set whenever the type's is.
        if (slots[JSB_TYPE_SLOT].asRawBits() != JS::PrivateValue(MatchedType<T>::type).asRawBits()) return nullptr;
        void* key = slots[JSB_NATIVE_SLOT].toPrivate();
        if (!key) return nullptr;
        T* native = nativeFromKey<T>(key);
        askForNativeAhead(native);
        return native;
    }
}

// Collector stress for tests and the script fuzzer: a full, compacting collection after every N-th binding
// call (0: off). Set from the environment variable "TALVIK_GC_STRESS" when the host starts, or by a test.
extern unsigned collectorStressPeriod;
void setCollectorStress(unsigned everyCalls);
void collectorStressTick(JSContext* cx);

// ---- conversions ---------------------------------------------------------------------------------------

// NotFunction: a callback argument that is neither a function nor null or undefined (no callback).
enum class Converted { Ok, Failed, Invalid, NotFunction };
enum class Tried { Ok, Mismatch, Abort };

// Marker kinds of the tables.
struct NoScript {};
template <int Lo, int Hi> struct Ranged {};
template <class E> struct Enum {};
template <class T> struct NotNull {};
template <class Signature> struct Fn;
// fn!<...> of the tables: as Fn, but a value that is neither a function nor null or undefined is refused.
template <class Signature> struct RefusingFn;

bool fromScript(JSContext* cx, JS::HandleValue v, bool* out);
bool fromScriptConverted(JSContext* cx, JS::HandleValue v, double* out);
// Numbers convert inline (the two-number setters take two per call); other values through ToNumber.
inline bool fromScript(JSContext* cx, JS::HandleValue v, double* out) {
    if (!v.isNumber()) return fromScriptConverted(cx, v, out);
    const double number = v.toNumber();
    if (std::isnan(number)) return false;
    *out = number;
    return true;
}
inline bool fromScript(JSContext* cx, JS::HandleValue v, float* out) {
    double number = 0;
    if (!fromScript(cx, v, &number)) return false;
    *out = static_cast<float>(number);
    return true;
}
bool fromScript(JSContext* cx, JS::HandleValue v, Acceleration* out);

JS::Value toScript(JSContext* cx, bool v);
JS::Value toScript(JSContext* cx, float v);
JS::Value toScript(JSContext* cx, double v);
JS::Value toScript(JSContext* cx, const Acceleration* v);
inline JS::Value toScript(JSContext* cx, Acceleration* v) { return toScript(cx, static_cast<const Acceleration*>(v)); }
JS::Value toScript(JSContext* cx, GLProgram::Uniform* v);
// No script class holds attribute records: a plain object {index, size, type, name}.
JS::Value toScript(JSContext* cx, GLProgram::VertexAttrib* v);
// A widget's resource record: {type, file, plist}.
JS::Value toScript(JSContext* cx, const ui::ResourceData& v);
template <class T, std::enable_if_t<std::is_class_v<T> && std::is_polymorphic_v<T>, int> = 0>
JS::Value toScript(JSContext* cx, T* native) {
    return objectValue(cx, native);
}
JSObject* newArray(JSContext* cx);
bool truthy(JS::HandleValue v);
template <class T> JS::Value toScript(JSContext* cx, const Vector<T*>& list) {
    JS::RootedObject array(cx, newArray(cx));
    if (!array) return JS::NullValue();
    JS::RootedValue element(cx);
    uint32_t index = 0;
    for (T* native : list) {
        element = objectValue(cx, native);
        if (!JS_SetElement(cx, array, index++, element)) return JS::NullValue();
    }
    return JS::ObjectValue(*array);
}

// One argument of a binding: converts from the call's value and holds the native value.
template <class T> struct Arg {
    T value{};
    Converted from(JSContext* cx, JS::HandleValue v) {
        return fromScript(cx, v, &value) ? Converted::Ok : Converted::Failed;
    }
    const T& get() const { return value; }
};

template <class T> struct Arg<T*> {
    T* value = nullptr;
    Hold hold;
    Converted from(JSContext* cx, JS::HandleValue v);
    T* get() const { return value; }
};

Converted objectArgument(JS::HandleValue v, void** key, const JSBindingType* base, bool anyRef);

template <class T> Converted Arg<T*>::from(JSContext*, JS::HandleValue v) {
    void* key = nullptr;
    constexpr bool anyRef = std::is_same_v<T, Ref>;
    Converted result = objectArgument(v, &key, anyRef ? nullptr : registeredType<T>(), anyRef);
    if (result != Converted::Ok) return result;
    value = key ? nativeFromKey<T>(key) : nullptr;
    if (!holdNative(hold, value)) {
        value = nullptr;
        return Converted::Invalid;
    }
    prepareForUse(value);
    return Converted::Ok;
}

// An object of a class with no binding yet (its subsystem does not exist): only null converts; a bound
// object of any class is refused, one without a native is "Invalid Native Object".
template <class T> struct Unbound {};
template <class T> struct Arg<Unbound<T>> {
    Converted from(JSContext*, JS::HandleValue v) {
        void* key = nullptr;
        Converted result = objectArgument(v, &key, nullptr, false);
        return result == Converted::Ok && key ? Converted::Failed : result;
    }
    T* get() const { return nullptr; }
};

template <class T> struct Arg<NotNull<T>> : Arg<T*> {
    Converted from(JSContext* cx, JS::HandleValue v) {
        if (v.isNullOrUndefined()) return Converted::Failed;
        return Arg<T*>::from(cx, v);
    }
};

// Elements of an array argument: every element must be a live object of the class, or (dropOthers) the other
// elements are left out. Each one goes into the list as soon as it is read: the list holds it while the getters
// of later elements run.
using ElementSink = bool (*)(void* list, void* key);
bool arrayElements(JSContext* cx, JS::HandleValue v, ElementSink add, void* list, const JSBindingType* base,
                   bool dropOthers);

template <class T> bool addElement(void* list, void* key) {
    T* native = nativeFromKey<T>(key);
    // An object in its destructor is no element.
    if (native->getReferenceCount() == 0) return false;
    static_cast<Vector<T*>*>(list)->pushBack(native);
    return true;
}

template <class T, bool DropOthers> struct ListArg {
    Vector<T*> value;
    Converted from(JSContext* cx, JS::HandleValue v) {
        if (!arrayElements(cx, v, &addElement<T>, &value, registeredType<T>(), DropOthers)) return Converted::Failed;
        return Converted::Ok;
    }
    const Vector<T*>& get() const { return value; }
};
template <class T> struct Arg<Vector<T*>> : ListArg<T, false> {};

// A list argument that keeps the live objects of the class and drops every other element; only a value that is
// not an array fails (the layer, menu-item and map-description lists).
template <class T> struct Items {};
template <class T> struct Arg<Items<T>> : ListArg<T, true> {};

// A native C string: the argument keeps the converted text; a null result crosses as null.
struct CString {
    const char* text = nullptr;
    static CString of(const char* text) { return CString{text}; }
};
JS::Value toScript(JSContext* cx, CString v);

template <> struct Arg<CString> {
    std::string value;
    Converted from(JSContext* cx, JS::HandleValue v) {
        return fromScript(cx, v, &value) ? Converted::Ok : Converted::Failed;
    }
    const char* get() const { return value.c_str(); }
};

// A long given to scripts as its decimal text.
struct Decimal {
    long value = 0;
};
JS::Value toScript(JSContext* cx, Decimal v);

// A destination the native fills through a pointer. The script's argument only has to be null or a bound
// object (the native is never written through another object's pointer); the value is the binding's own
// and the script sees only the call's result.
template <class T> struct Scratch {};
Converted destinationArgument(JS::HandleValue v);

template <class T> struct Arg<Scratch<T>> {
    T value{};
    Converted from(JSContext*, JS::HandleValue v) { return destinationArgument(v); }
    T* get() { return &value; }
};

// A point destination given as an array of points: the native fills a copy, the script's array stays.
struct ScratchPoints {};
template <> struct Arg<ScratchPoints> {
    std::vector<Vec2> value;
    Converted from(JSContext* cx, JS::HandleValue v) {
        return jsval_to_Vec2_vector(cx, v, &value) ? Converted::Ok : Converted::Failed;
    }
    Vec2* get() { return value.empty() ? nullptr : value.data(); }
};

// A point whose coordinates may be NaN (the layout component's positions); the Vec2 kind refuses NaN.
struct Point {
    Vec2 value;
    Point() = default;
    Point(const Vec2& v) : value(v) {}
    operator const Vec2&() const { return value; }
};
JS::Value toScript(JSContext* cx, const Point& v);
template <> struct Arg<Point> {
    Vec2 value;
    Converted from(JSContext* cx, JS::HandleValue v) {
        return jsval_to_point(cx, v, &value) ? Converted::Ok : Converted::Failed;
    }
    const Vec2& get() const { return value; }
};

template <> struct Arg<NoScript> {
    Converted from(JSContext*, JS::HandleValue) { return Converted::Failed; }
    NoScript get() const { return {}; }
};

template <int Lo, int Hi> struct Arg<Ranged<Lo, Hi>> {
    int value = 0;
    Converted from(JSContext* cx, JS::HandleValue v) {
        int number = 0;
        if (!fromScript(cx, v, &number) || number < Lo || number > Hi) return Converted::Failed;
        value = number;
        return Converted::Ok;
    }
    int get() const { return value; }
};

// Any integer the int rule takes, as the enum's value.
template <class E> struct Arg<Enum<E>> : Arg<Ranged<INT_MIN, INT_MAX>> {
    E get() const { return static_cast<E>(this->value); }
};

// ---- callbacks -----------------------------------------------------------------------------------------

// What a callback adapter shares with the binding that made it: the wrapper is made once the binding knows
// the owner of the function (the call's `this`, or the object it creates).
struct CallbackSlot {
    JSContext* cx = nullptr;
    std::unique_ptr<JSFunctionWrapper> wrapper;
};

// Calls the slot's function with the given arguments; the result slot is filled (undefined on failure).
bool callSlot(const CallbackSlot& slot, unsigned argc, const JS::Value* argv, JS::MutableHandleValue out);
JSContext* callbackContext(const CallbackSlot& slot);
JSObject* callbackGlobal();

template <class T> JS::Value callbackArgument(JSContext* cx, T value) {
    if constexpr (std::is_enum_v<T>) {
        return toScript(cx, static_cast<int>(value));
    } else {
        return toScript(cx, value);
    }
}

// A callback's sender, declared as a plain Ref: its script object, else one of its own registered class; one
// of neither gets Fallback's class when it is a Fallback (a widget of an unbound subclass), else null.
template <class Fallback> struct Sender {
    Ref* ref = nullptr;
    Sender(Ref* r) : ref(r) {}
};
JS::Value senderValue(JSContext* cx, Ref* ref, JSBindingType* fallback);
template <class Fallback> JS::Value callbackArgument(JSContext* cx, Sender<Fallback> sender) {
    Fallback* typed = dynamic_cast<Fallback*>(sender.ref);
    return senderValue(cx, sender.ref, typed ? registeredType<Fallback>() : nullptr);
}

template <class R, class... A> struct Adapter {
    std::shared_ptr<CallbackSlot> slot;
    R operator()(A... a) const {
        JSContext* cx = callbackContext(*slot);
        if (!cx) return R();
        JSAutoRealm realm(cx, callbackGlobal());
        JS::RootedValueVector argv(cx);
        bool built = (... && argv.append(callbackArgument(cx, a)));
        if (!built) return R();
        JS::RootedValue out(cx);
        bool ok = callSlot(*slot, static_cast<unsigned>(argv.length()), argv.begin(), &out);
        if constexpr (std::is_same_v<R, bool>) {
            return ok && truthy(out);
        } else {
            (void)ok;
        }
    }
};

class Call;

template <class R, class... A> struct Arg<Fn<R(A...)>> {
    std::function<R(A...)> value;
    std::shared_ptr<CallbackSlot> slot;
    const JS::Value* function = nullptr;
    Converted from(JSContext* cx, JS::HandleValue v) {
        // Any other value clears: an empty callable.
        if (!jsb_is_function(v)) return Converted::Ok;
        slot = std::make_shared<CallbackSlot>();
        slot->cx = cx;
        function = v.address();
        value = Adapter<R, A...>{slot};
        return Converted::Ok;
    }
    const std::function<R(A...)>& get() const { return value; }
    // Makes the wrapper: the function is held under `owner`, called with the call's `this`.
    void adopt(Call& call, JS::HandleValue owner);
};

template <class R, class... A> struct Arg<RefusingFn<R(A...)>> : Arg<Fn<R(A...)>> {
    Converted from(JSContext* cx, JS::HandleValue v) {
        if (!v.isNullOrUndefined() && !jsb_is_function(v)) return Converted::NotFunction;
        return Arg<Fn<R(A...)>>::from(cx, v);
    }
};

// ---- the call ------------------------------------------------------------------------------------------

class Call {
public:
    Call(JSContext* cx, unsigned argc, JS::Value* vp, const char* name, const char* logSource)
        : _cx(cx), _args(JS::CallArgsFromVp(argc, vp)), _name(name), _source(logSource) {}
    ~Call() {
        // After the call's own references are given back (the arguments' holds went first).
        if (collectorStressPeriod) {
            _self.reset();
            collectorStressTick(_cx);
        }
    }
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

    JSContext* cx() const { return _cx; }
    JS::HandleValue thisv() const { return _args.thisv(); }
    JS::MutableHandleValue rval() { return _args.rval(); }

    // The native behind `this`, of class T or one of its bound descendants; else the binding's
    // " : Invalid Native Object" report and null.
    // The call holds it until it returns.
    template <class T> T* self(int line) {
        if (T* native = selfOfMatchedType<T>()) return native;
        return selfOrReport<T>(line);
    }
    // The same without a report (hand-written bindings with texts of their own).
    template <class T> __attribute__((always_inline)) T* selfOrNull() {
        if (T* native = selfOfMatchedType<T>()) return native;
        return selfLookedUp<T>();
    }

    // Converts every argument in order, a missing one as undefined (which most kinds refuse); a failure is
    // reported under the binding's name.
    template <class... A> bool convert(int line, A&... a) { return finish(line, convertAll(a...)); }
    // One overload form: a mismatch is no error; an argument object without native is. A callback that is no
    // function is remembered: when no form applies, the call's count report tells of it instead.
    template <class... A> Tried tryConvert(A&... a) {
        Converted result = convertAll(a...);
        if (result == Converted::Ok) return Tried::Ok;
        if (result == Converted::NotFunction && !_notFunction) _notFunction = _failedArgument + 1;
        if (result == Converted::Invalid) {
            invalidArgument(__LINE__);
            return Tried::Abort;
        }
        return JS_IsExceptionPending(_cx) ? Tried::Abort : Tried::Mismatch;
    }

    // Arguments that converted but do not fit together: " : Error processing arguments".
    bool refuse(int line) { return finish(line, Converted::Failed); }
    bool wrongCount(unsigned expected);
    bool wrongCount();
    // A native call that ran out of memory (an allocation a script's number sized past what the process may
    // have): " : out of memory" as a script error, never the end of the process.
    bool outOfMemory(int line) { return report(line, std::string(_name) + " : out of memory"); }
    // A native text for the script that is no UTF-8 (a name read from a file): " : a text is not valid UTF-8".
    bool notUtf8(int line) { return report(line, std::string(_name) + " : a text is not valid UTF-8"); }
    // Argument `index` (from 0) kept as a function for a later call: a function, or null or undefined where
    // `noneAllowed` (no callback). Else " : argument N is not a function" as a TypeError, and false.
    bool callbackArgument(int line, unsigned index, bool noneAllowed);
    bool notAFunction(int line, unsigned argument);
    bool done() {
        _args.rval().setUndefined();
        return true;
    }
    template <class V> bool ret(const V& value) {
        _args.rval().set(toScript(_cx, value));
        return true;
    }
    template <class T> bool ret(T* native) {
        // Plain records (uniforms, attributes) have their own conversions, not script classes.
        if constexpr (std::is_same_v<T, GLProgram::Uniform> || std::is_same_v<T, GLProgram::VertexAttrib>) {
            _args.rval().set(toScript(_cx, native));
        } else {
            _args.rval().set(objectValue(_cx, native));
        }
        return true;
    }
    // A new script object for the native a creator made, rooted under the class name.
    template <class T> bool retNew(T* native, const char* rootName) {
        if (!native) {
            _args.rval().setNull();
            return true;
        }
        JSObject* obj = newObject(nativeKey(native), jsb_type_for_native<T>(native), rootName);
        if (obj) {
            _args.rval().setObject(*obj);
        } else {
            _args.rval().setNull();
        }
        return true;
    }

    // A plain native handed over by a factory whose caller owns it: its script object (rooted, found again
    // for the same native) owns it, so the host frees it when it drops its proxies.
    template <class T> bool retOwned(T* native) {
        static_assert(!std::is_base_of_v<Ref, T>, "reference-counted natives are owned through retain/release");
        ret(native);
        if (native) ownNative(nativeKey(native), [](void* owned) { delete static_cast<T*>(owned); });
        return true;
    }

    // `new zq.X(...)`: the native's script object, then "_ctor" with the constructor's arguments.
    template <class T> bool construct(T* native, const char* rootName) {
        if (!native) return outOfMemory();
        JSObject* obj =
            constructed(nativeKey(native), jsb_type_for_native<T>(native), rootName, std::is_base_of_v<Ref, T>);
        if (!obj) {
            dispose(native);
            return false;
        }
        if constexpr (!std::is_base_of_v<Ref, T> && std::is_constructible_v<T>) {
            ownByObject(obj, [](void* owned) { delete static_cast<T*>(owned); });
        }
        return callUnderscoreCtor(false);
    }
    // `ctor` of script subclasses: the new native becomes `this`'s, unless `this` has one already.
    template <class T> bool adopt(T* native, const char* rootName) {
        if (!native) return outOfMemory();
        if (!adopted(nativeKey(native), jsb_type_for_native<T>(native), rootName)) {
            dispose(native);
            return false;
        }
        return callUnderscoreCtor(true);
    }

    bool report(int line, const std::string& message);
    // The name a failed conversion's " : Error processing arguments" carries when scripts know it under
    // another than the binding's (the log line keeps the binding's).
    void reportAs(const char* name) { _reportName = name; }

private:
    template <class T> static void dispose(T* native) {
        if constexpr (std::is_base_of_v<Ref, T>) {
            native->release();
        } else {
            delete native;
        }
    }

    template <class... A> Converted convertAll(A&... a) {
        Converted result = Converted::Ok;
        unsigned index = 0;
        // Every argument is converted, except after an object without native (fails at once) or a
        // conversion that threw (no script code runs with an exception pending). The first failure is the
        // one told of.
        auto one = [&](auto& arg) {
            if (result == Converted::Invalid || JS_IsExceptionPending(_cx)) return;
            const unsigned at = index++;
            Converted r = arg.from(_cx, _args.get(at));
            if (r == Converted::Ok || (result != Converted::Ok && r != Converted::Invalid)) return;
            result = r;
            _failedArgument = at;
        };
        (one(a), ...);
        return result;
    }
    bool finish(int line, Converted result) { return result == Converted::Ok || failed(line, result); }
    bool failed(int line, Converted result);
    __attribute__((always_inline)) JSObject* thisObject() const {
        JS::HandleValue self = _args.thisv();
        return self.isObject() ? &self.toObject() : nullptr;
    }
    // Most calls: `this` of a bound class whose slots hold its native, of the type the last lookup matched, held
    // first by this call. Null otherwise, having changed nothing: the full lookup decides. Without calls of its
    // own, so that the setters' common path saves no registers.
    template <class T> __attribute__((always_inline)) T* selfOfMatchedType() {
        if constexpr (!answeredBySlots<T>) {
            return nullptr;
        } else {
            JSObject* obj = thisObject();
            if (!obj || _self.holding()) return nullptr;
            T* native = matchedNative<T>(obj);
            if (!native || !_self.take(native)) return nullptr;
            return native;
        }
    }
    // The full lookup of `this`, out of line; a match on an object that path can read records its type for it
    // (other objects, such as the plain objects of a game's own class maker, are not looked up twice).
    template <class T> __attribute__((noinline)) T* selfLookedUp() { return lookUpSelf<T>(); }
    template <class T> __attribute__((noinline)) T* selfOrReport(int line) {
        T* native = lookUpSelf<T>();
        if (!native) invalidThis(line);
        return native;
    }
    template <class T> __attribute__((always_inline)) T* lookUpSelf() {
        JSObject* obj = thisObject();
        T* native = nativeOf<T>(obj);
        if (!native || !holdNative(_self, native)) return nullptr;
        if (jsb_class_has_native_slots(JS::GetClass(obj))) {
            MatchedType<T>::type = jsb_native_for_js(obj).type;
            MatchedType<T>::jsclass = JS::GetClass(obj);
            MatchedType<T>::generation = jsb_type_registry_generation();
        }
        prepareForUse(native);
        return native;
    }
    void invalidThis(int line);
    void invalidArgument(int line);
    bool outOfMemory();
    JSObject* newObject(void* key, JSBindingType* type, const char* rootName);
    JSObject* constructed(void* key, JSBindingType* type, const char* rootName, bool isRef);
    bool adopted(void* key, JSBindingType* type, const char* rootName);
    // The object's value native is its own: not rooted, freed when the object dies.
    void ownByObject(JSObject* obj, void (*deleteOwned)(void*));
    // Without a script object the native is freed at once.
    void ownNative(void* key, void (*deleteOwned)(void*));
    bool callUnderscoreCtor(bool onThis);

    JSContext* _cx;
    JS::CallArgs _args;
    const char* _name;
    const char* _source;
    const char* _reportName = nullptr;
    // The argument (from 0) whose conversion failed first, and the callback (from 1) a form refused as no
    // function (0: none).
    unsigned _failedArgument = 0;
    unsigned _notFunction = 0;
    Hold _self;
};

// The common path of a binding whose arguments are all numbers (the setters a game calls on every object every
// frame, and the getters of no arguments with a number result): exactly N arguments, each a number other than NaN, `this` answered by its slots as the last full lookup
// matched, no collector stress. It converts nothing that could fail or run script code, so it builds no Call:
// when it does not apply (false), the binding's full path decides and reports, with the same result. The native
// is held from here until the path returns, as Call holds it.
template <class T, unsigned N> class NumberCall {
public:
    __attribute__((always_inline)) NumberCall(unsigned argc, JS::Value* vp) : _vp(vp) {
        if constexpr (answeredBySlots<T>) take(argc, vp);
    }
    ~NumberCall() {
        if constexpr (answeredBySlots<T>) {
            if (_native) _native->release();
        }
    }
    NumberCall(const NumberCall&) = delete;
    NumberCall& operator=(const NumberCall&) = delete;

    explicit operator bool() const { return _native != nullptr; }
    T* self() const { return _native; }
    double number(unsigned i) const { return _vp[2 + i].toNumber(); }
    bool done() {
        _vp[0].setUndefined();
        return true;
    }
    bool ret(const JS::Value& result) {
        _vp[0] = result;
        return true;
    }

private:
    __attribute__((always_inline)) void take(unsigned argc, JS::Value* vp) {
        if (argc != N || collectorStressPeriod) return;
        for (unsigned i = 0; i < N; ++i) {
            const JS::Value& v = vp[2 + i];
            if (!v.isNumber() || std::isnan(v.toNumber())) return;
        }
        const JS::Value& self = vp[1];
        if (!self.isObject()) return;
        T* native = matchedNative<T>(&self.toObject());
        // A count of zero is a native in its destructor: the full path refuses it.
        if (!native || native->getReferenceCount() == 0) return;
        native->retain();
        _native = native;
    }

    JS::Value* _vp;
    T* _native = nullptr;
};

template <class R, class... A> void Arg<Fn<R(A...)>>::adopt(Call& call, JS::HandleValue owner) {
    if (!slot || !function) return;
    JSContext* cx = call.cx();
    JS::RootedObject thisObject(cx, call.thisv().isObject() ? &call.thisv().toObject() : nullptr);
    JS::RootedValue fn(cx, *function);
    slot->wrapper = std::make_unique<JSFunctionWrapper>(cx, thisObject, fn, owner);
}

// Drops every proxy of a native that is about to be freed outside the Ref life cycle.
void forgetNative(void* key);

// destroyInstance of a plain singleton: its script objects stop answering before it is freed.
template <class T> void destroySingleton() {
    forgetNative(nativeKey(T::getInstance()));
    T::destroyInstance();
}

// ---- constructors and classes --------------------------------------------------------------------------

// Engine classes whose constructors are protected (made through create) are reached through a subclass that
// adds nothing; the registry finds it under the engine class's name.
template <class T> struct Constructed final : T {
    template <class... A> explicit Constructed(A&&... a) : T(std::forward<A>(a)...) {}
};

// A new native without initialisation; null when it cannot be allocated.
template <class T, class... A> T* make(A&&... a) {
    if constexpr (std::is_constructible_v<T, A&&...>) {
        return new (std::nothrow) T(std::forward<A>(a)...);
    } else {
        return new (std::nothrow) Constructed<T>(std::forward<A>(a)...);
    }
}

// A native a call made with a reference for its caller, handed to the pool as a creator's result is.
template <class T> T* autoreleased(T* native) {
    if (native) native->autorelease();
    return native;
}

// Refusing variant: "<Class> : the class has no constructor", a script error.
bool refusingConstructor(JSContext* cx, unsigned argc, JS::Value* vp);
// Unavailable variant: "Constructor for the requested class is not available, please refer to the API
// reference."
bool unavailableConstructor(JSContext* cx, unsigned argc, JS::Value* vp);

// Marks a binding's native call as made by the script, so the engine does not hand it back (life-cycle
// functions a script override reaches through _super).
class CalledFromScript {
public:
    CalledFromScript();
    ~CalledFromScript();
    CalledFromScript(const CalledFromScript&) = delete;
    CalledFromScript& operator=(const CalledFromScript&) = delete;
};

// Tells the host which binding is the engine's own life-cycle function (a script function that differs from
// it is an override).
void setLifecycleNative(LifecycleNative which, JSNative native);

struct ClassSpec {
    const char* ns;
    const char* scriptName;
    const char* nativeName;
    const char* typeName;
    const char* parentTypeName;
    JSNative constructor;
    const JSFunctionSpec* methods;
    const JSFunctionSpec* statics;
    bool isRef;
    bool extend;
    // The namespace of the class system whose extend the classes get (null: ns itself).
    const char* classNs = nullptr;
};

// Creates the script class on the namespace object and records it in the type registry (first one wins).
void registerClass(JSContext* cx, JS::HandleObject ns, const ClassSpec& spec);
// The namespace object of a module: the global's property when it is an object, else a new one.
bool namespaceObject(JSContext* cx, JS::HandleObject global, const char* name, JS::MutableHandleObject out);
// Drops what class registration keeps of a script context; before the context goes.
void forgetExtendHelper();

} // namespace jsb

} // namespace talvik2d
