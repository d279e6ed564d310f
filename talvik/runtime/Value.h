#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace talvik2d {

class Value;

typedef std::vector<Value> ValueVector;
typedef std::unordered_map<std::string, Value> ValueMap;
typedef std::unordered_map<int, Value> IntKeyValueMap;

// Shared empties for look-ups that return a reference to a missing container.
extern const ValueVector ValueVectorNull;
extern const ValueMap ValueMapNull;
extern const IntKeyValueMap ValueMapIntKeyNull;

// The engine's variant: one scalar, string or container value, owned.
class Value {
public:
    enum class Type : int32_t {
        NONE = 0,
        BYTE,
        INTEGER,
        FLOAT,
        DOUBLE,
        BOOLEAN,
        STRING,
        VECTOR,
        MAP,
        INT_KEY_MAP,
    };

    static const Value Null;

    Value();
    explicit Value(unsigned char v);
    explicit Value(int v);
    explicit Value(float v);
    explicit Value(double v);
    explicit Value(bool v);
    // A null pointer gives an empty string.
    explicit Value(const char* v);
    explicit Value(const std::string& v);
    explicit Value(const ValueVector& v);
    explicit Value(ValueVector&& v);
    explicit Value(const ValueMap& v);
    explicit Value(ValueMap&& v);
    explicit Value(const IntKeyValueMap& v);
    explicit Value(IntKeyValueMap&& v);
    Value(const Value& other);
    Value(Value&& other) noexcept;
    ~Value();

    Value& operator=(const Value& other);
    Value& operator=(Value&& other) noexcept;
    Value& operator=(unsigned char v);
    Value& operator=(int v);
    Value& operator=(float v);
    Value& operator=(double v);
    Value& operator=(bool v);
    Value& operator=(const char* v);
    Value& operator=(const std::string& v);
    Value& operator=(const ValueVector& v);
    Value& operator=(ValueVector&& v);
    Value& operator=(const ValueMap& v);
    Value& operator=(ValueMap&& v);
    Value& operator=(const IntKeyValueMap& v);
    Value& operator=(IntKeyValueMap&& v);

    // Same kind and equal payloads, containers compared deeply.
    bool operator==(const Value& other) const;
    bool operator!=(const Value& other) const { return !(*this == other); }

    unsigned char asByte() const;
    int asInt() const;
    float asFloat() const;
    double asDouble() const;
    bool asBool() const;
    std::string asString() const;

    // The payload container, unchecked: callers check getType() first.
    ValueVector& asValueVector() { return *_field.vectorVal; }
    const ValueVector& asValueVector() const { return *_field.vectorVal; }
    ValueMap& asValueMap() { return *_field.mapVal; }
    const ValueMap& asValueMap() const { return *_field.mapVal; }
    IntKeyValueMap& asIntKeyMap() { return *_field.intKeyMapVal; }
    const IntKeyValueMap& asIntKeyMap() const { return *_field.intKeyMapVal; }

    bool isNull() const { return _type == Type::NONE; }
    Type getType() const { return _type; }

    // A line break, then the value's text (containers one entry per line, indented by depth).
    std::string getDescription() const;

    // Frees any string or container payload; the kind becomes none.
    void clear();
    // Switches to a kind (an empty payload for strings and containers); nothing when the kind is the same.
    void reset(Type type);

private:
    template <typename Container> Value& assignContainer(Type type, Container*& slot, const Container& source);
    template <typename Container> Value& moveContainer(Type type, Container*& slot, Container&& source);
    template <typename Scalar> Value& assignScalar(Type type, Scalar& slot, Scalar v);

    union {
        unsigned char byteVal;
        int intVal;
        float floatVal;
        double doubleVal;
        bool boolVal;
        std::string* strVal;
        ValueVector* vectorVal;
        ValueMap* mapVal;
        IntKeyValueMap* intKeyMapVal;
    } _field;
    Type _type;
};

} // namespace talvik2d
