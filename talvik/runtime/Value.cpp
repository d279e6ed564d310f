#include "runtime/Value.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "runtime/StringUtils.h"
#include "runtime/SaturatedInt.h"

namespace talvik2d {

const Value Value::Null;
const ValueVector ValueVectorNull;
const ValueMap ValueMapNull;
const IntKeyValueMap ValueMapIntKeyNull;

namespace {

// Toward zero, saturating at the 32-bit limits; NaN gives 0.
int truncateToInt(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return -2147483647 - 1;
    return saturatedInt(v);
}

std::string fixedPoint(double v, int digits) {
    char buffer[400]; // the longest double (1.8e308) with 16 decimals fits
    std::snprintf(buffer, sizeof buffer, "%.*f", digits, v);
    return buffer;
}

void describe(const Value& value, int depth, std::string& out);

void describeEntry(const std::string& key, const Value& value, int depth, std::string& out) {
    out.append(static_cast<size_t>(depth + 1), '\t');
    out += key;
    out += ": ";
    describe(value, depth + 1, out);
}

void describe(const Value& value, int depth, std::string& out) {
    const Value::Type type = value.getType();
    if (type != Value::Type::VECTOR && type != Value::Type::MAP && type != Value::Type::INT_KEY_MAP) {
        out += value.asString();
        out += '\n';
        return;
    }
    const bool isVector = type == Value::Type::VECTOR;
    if (depth > 0) out += '\n';
    out.append(static_cast<size_t>(depth), '\t');
    out += isVector ? "[\n" : "{\n";
    if (isVector) {
        int index = 0;
        for (const Value& element : value.asValueVector()) describeEntry(std::to_string(index++), element, depth, out);
    } else if (type == Value::Type::MAP) {
        for (const auto& entry : value.asValueMap()) describeEntry(entry.first, entry.second, depth, out);
    } else {
        for (const auto& entry : value.asIntKeyMap())
            describeEntry(std::to_string(entry.first), entry.second, depth, out);
    }
    out.append(static_cast<size_t>(depth), '\t');
    out += isVector ? "]\n" : "}\n";
}

} // namespace

Value::Value() : _type(Type::NONE) { std::memset(&_field, 0, sizeof _field); }

Value::Value(unsigned char v) : Value() { *this = v; }
Value::Value(int v) : Value() { *this = v; }
Value::Value(float v) : Value() { *this = v; }
Value::Value(double v) : Value() { *this = v; }
Value::Value(bool v) : Value() { *this = v; }
Value::Value(const char* v) : Value() { *this = v; }
Value::Value(const std::string& v) : Value() { *this = v; }
Value::Value(const ValueVector& v) : Value() { *this = v; }
Value::Value(ValueVector&& v) : Value() { *this = std::move(v); }
Value::Value(const ValueMap& v) : Value() { *this = v; }
Value::Value(ValueMap&& v) : Value() { *this = std::move(v); }
Value::Value(const IntKeyValueMap& v) : Value() { *this = v; }
Value::Value(IntKeyValueMap&& v) : Value() { *this = std::move(v); }
Value::Value(const Value& other) : Value() { *this = other; }
Value::Value(Value&& other) noexcept : Value() { *this = std::move(other); }

Value::~Value() { clear(); }

Value& Value::operator=(const Value& other) {
    if (this == &other) return *this;
    // The new payload is built before the old one goes: other may live inside this value's container.
    decltype(_field) field = other._field;
    switch (other._type) {
    case Type::STRING:
        field.strVal = new std::string(*other._field.strVal);
        break;
    case Type::VECTOR:
        field.vectorVal = new ValueVector(*other._field.vectorVal);
        break;
    case Type::MAP:
        field.mapVal = new ValueMap(*other._field.mapVal);
        field.mapVal->max_load_factor(other._field.mapVal->max_load_factor());
        break;
    case Type::INT_KEY_MAP:
        field.intKeyMapVal = new IntKeyValueMap(*other._field.intKeyMapVal);
        field.intKeyMapVal->max_load_factor(other._field.intKeyMapVal->max_load_factor());
        break;
    default:
        break;
    }
    const Type type = other._type;
    clear();
    _field = field;
    _type = type;
    return *this;
}

Value& Value::operator=(Value&& other) noexcept {
    if (this == &other) return *this;
    const decltype(_field) field = other._field;
    const Type type = other._type;
    std::memset(&other._field, 0, sizeof other._field);
    other._type = Type::NONE;
    clear(); // may destroy other when it lived inside this value; it no longer owns anything
    _field = field;
    _type = type;
    return *this;
}

template <typename Scalar> Value& Value::assignScalar(Type type, Scalar& slot, Scalar v) {
    if (_type != type) {
        clear();
        _type = type;
    }
    slot = v;
    return *this;
}

Value& Value::operator=(unsigned char v) { return assignScalar(Type::BYTE, _field.byteVal, v); }

Value& Value::operator=(int v) { return assignScalar(Type::INTEGER, _field.intVal, v); }

Value& Value::operator=(float v) { return assignScalar(Type::FLOAT, _field.floatVal, v); }

Value& Value::operator=(double v) { return assignScalar(Type::DOUBLE, _field.doubleVal, v); }

Value& Value::operator=(bool v) { return assignScalar(Type::BOOLEAN, _field.boolVal, v); }

Value& Value::operator=(const char* v) { return *this = std::string(v ? v : ""); }

Value& Value::operator=(const std::string& v) {
    if (_type == Type::STRING) {
        *_field.strVal = v;
        return *this;
    }
    auto* text = new std::string(v);
    clear();
    _field.strVal = text;
    _type = Type::STRING;
    return *this;
}

template <typename Container> Value& Value::assignContainer(Type type, Container*& slot, const Container& source) {
    if (_type == type && slot == &source) return *this;
    // Copy first: source may be a container nested inside this value.
    Container copy(source);
    reset(type);
    slot->swap(copy);
    return *this;
}

template <typename Container> Value& Value::moveContainer(Type type, Container*& slot, Container&& source) {
    if (_type == type && slot == &source) return *this;
    Container taken(std::move(source));
    source.clear();
    reset(type);
    slot->swap(taken);
    return *this;
}

Value& Value::operator=(const ValueVector& v) { return assignContainer(Type::VECTOR, _field.vectorVal, v); }

Value& Value::operator=(ValueVector&& v) { return moveContainer(Type::VECTOR, _field.vectorVal, std::move(v)); }

Value& Value::operator=(const ValueMap& v) { return assignContainer(Type::MAP, _field.mapVal, v); }

Value& Value::operator=(ValueMap&& v) { return moveContainer(Type::MAP, _field.mapVal, std::move(v)); }

Value& Value::operator=(const IntKeyValueMap& v) { return assignContainer(Type::INT_KEY_MAP, _field.intKeyMapVal, v); }

Value& Value::operator=(IntKeyValueMap&& v) {
    return moveContainer(Type::INT_KEY_MAP, _field.intKeyMapVal, std::move(v));
}

bool Value::operator==(const Value& other) const {
    if (this == &other) return true;
    if (_type != other._type) return false;
    switch (_type) {
    case Type::NONE:
        return true;
    case Type::BYTE:
        return _field.byteVal == other._field.byteVal;
    case Type::INTEGER:
        return _field.intVal == other._field.intVal;
    case Type::FLOAT:
        return _field.floatVal == other._field.floatVal;
    case Type::DOUBLE:
        return _field.doubleVal == other._field.doubleVal;
    case Type::BOOLEAN:
        return _field.boolVal == other._field.boolVal;
    case Type::STRING:
        return *_field.strVal == *other._field.strVal;
    case Type::VECTOR:
        return *_field.vectorVal == *other._field.vectorVal;
    case Type::MAP:
        return *_field.mapVal == *other._field.mapVal;
    case Type::INT_KEY_MAP:
        return *_field.intKeyMapVal == *other._field.intKeyMapVal;
    }
    return false;
}

// The low 8 bits of the integer reading, for every kind.
unsigned char Value::asByte() const { return static_cast<unsigned char>(asInt()); }

int Value::asInt() const {
    switch (_type) {
    case Type::BYTE:
        return _field.byteVal;
    case Type::INTEGER:
        return _field.intVal;
    case Type::FLOAT:
        return truncateToInt(_field.floatVal);
    case Type::DOUBLE:
        return truncateToInt(_field.doubleVal);
    case Type::BOOLEAN:
        return _field.boolVal ? 1 : 0;
    case Type::STRING:
        return std::atoi(_field.strVal->c_str());
    default:
        return 0;
    }
}

// Integers convert exactly to double first, so narrowing once gives the same float as converting directly.
float Value::asFloat() const { return static_cast<float>(asDouble()); }

double Value::asDouble() const {
    switch (_type) {
    case Type::BYTE:
        return _field.byteVal;
    case Type::INTEGER:
        return _field.intVal;
    case Type::FLOAT:
        return _field.floatVal;
    case Type::DOUBLE:
        return _field.doubleVal;
    case Type::BOOLEAN:
        return _field.boolVal ? 1.0 : 0.0;
    case Type::STRING:
        return utils::stringToFloat(_field.strVal->c_str());
    default:
        return 0.0;
    }
}

bool Value::asBool() const {
    switch (_type) {
    case Type::BYTE:
        return _field.byteVal != 0;
    case Type::INTEGER:
        return _field.intVal != 0;
    case Type::FLOAT:
        return _field.floatVal != 0.0f;
    case Type::DOUBLE:
        return _field.doubleVal != 0.0;
    case Type::BOOLEAN:
        return _field.boolVal;
    case Type::STRING:
        return !(*_field.strVal == "0" || *_field.strVal == "false");
    default:
        return false;
    }
}

std::string Value::asString() const {
    switch (_type) {
    case Type::BYTE:
        return std::string(1, static_cast<char>(_field.byteVal));
    case Type::INTEGER:
        return std::to_string(_field.intVal);
    case Type::FLOAT:
        return fixedPoint(_field.floatVal, 7);
    case Type::DOUBLE:
        return fixedPoint(_field.doubleVal, 16);
    case Type::BOOLEAN:
        return _field.boolVal ? "true" : "false";
    case Type::STRING:
        return *_field.strVal;
    default:
        return std::string();
    }
}

std::string Value::getDescription() const {
    std::string out = "\n";
    describe(*this, 0, out);
    return out;
}

void Value::clear() {
    switch (_type) {
    case Type::STRING:
        delete _field.strVal;
        break;
    case Type::VECTOR:
        delete _field.vectorVal;
        break;
    case Type::MAP:
        delete _field.mapVal;
        break;
    case Type::INT_KEY_MAP:
        delete _field.intKeyMapVal;
        break;
    default:
        break;
    }
    std::memset(&_field, 0, sizeof _field);
    _type = Type::NONE;
}

void Value::reset(Type type) {
    if (_type == type) return;
    clear();
    switch (type) {
    case Type::STRING:
        _field.strVal = new std::string();
        break;
    case Type::VECTOR:
        _field.vectorVal = new ValueVector();
        break;
    case Type::MAP:
        _field.mapVal = new ValueMap();
        break;
    case Type::INT_KEY_MAP:
        _field.intKeyMapVal = new IntKeyValueMap();
        break;
    default:
        break;
    }
    _type = type;
}

} // namespace talvik2d
