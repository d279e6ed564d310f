#pragma once

// The native-module bridge: native modules register class methods by name, outside the class tables.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// Native modules register their class methods through this header without the script engine's headers.
struct JSContext;
class JSObject;
namespace JS {
class Value;
template <typename T> class Handle;
} // namespace JS

namespace talvik2d {

// Scripts call class methods of native classes by name, synchronously:
//   new JavaScriptObjCBridge().callStaticMethod(className, methodName, ...arguments)
// Only the methods that native modules registered here can be called. Main thread only.
class JavaScriptObjCBridge {
public:
    // A value crossing the bridge. Script arguments arrive as strings, numbers (doubles, unrounded) and
    // booleans; null and undefined arrive as Null. Results may also be 32-bit integers.
    class Value {
    public:
        enum class Type { Null, Boolean, Integer, Number, String };

        Value() = default;
        static Value boolean(bool value) { return made(Type::Boolean, &Value::_boolean, value); }
        static Value integer(int32_t value) { return made(Type::Integer, &Value::_integer, value); }
        static Value number(double value) { return made(Type::Number, &Value::_number, value); }
        static Value string(std::string value) { return made(Type::String, &Value::_string, std::move(value)); }

        Type getType() const { return _type; }
        bool isNull() const { return _type == Type::Null; }
        bool asBool() const { return _boolean; }
        int32_t asInt() const { return _integer; }
        double asNumber() const { return _number; }
        const std::string& asString() const { return _string; }

    private:
        template <class T> static Value made(Type type, T Value::*field, T value) {
            Value v;
            v._type = type;
            v.*field = std::move(value);
            return v;
        }

        Type _type = Type::Null;
        bool _boolean = false;
        int32_t _integer = 0;
        double _number = 0.0;
        std::string _string;
    };

    using Arguments = std::vector<Value>;
    // A registered class method. It may throw: the call then fails with ExceptionRaised. It may call back into
    // the script host.
    using ClassMethod = std::function<Value(const Arguments& arguments)>;

    // The result codes scripts see in "js_talvik2dx_JSObjCBridge : call result code: %d".
    enum ErrorCode : int32_t {
        Success = 0,
        UnsupportedArgument = -1, // an argument is an object, an array or a function
        InvalidName = -2,         // a class or method name that is not UTF-8
        MethodNotFound = -3,      // the class has no such class method
        ExceptionRaised = -4,     // the method threw, or was given more arguments than it takes
        ClassNotFound = -5,
    };

    // The method name is the selector: one parameter per colon ("jsbHelper:" takes one). Missing script
    // arguments arrive as Null. Registering a pair again replaces the method.
    static void registerClassMethod(const std::string& className, const std::string& methodName, ClassMethod method);
    static void unregisterClassMethod(const std::string& className, const std::string& methodName);

    // One call, alive for its duration.
    class CallInfo {
    public:
        CallInfo(const char* className, const char* methodName);

        // Runs the method with the script arguments after the first two (class and method name). False with
        // the error code set when a step fails.
        bool execute(JSContext* cx, const JS::Value* argv, unsigned argc);
        JS::Value getReturnValue(JSContext* cx) const;
        int32_t getErrorCode() const { return _errorCode; }

    private:
        std::string _className;
        std::string _methodName;
        int32_t _errorCode = Success;
        Value _returnValue;
    };
};

// The module's registration callback: defines the script class JavaScriptObjCBridge on the global object.
void js_talvik2dx_JSObjCBridge_register(JSContext* cx, JS::Handle<JSObject*> global);

} // namespace talvik2d
