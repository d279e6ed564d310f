#include "editor-support/scene-editor/legacy/JsonValueHelper.h"

#include <cmath>
#include <limits>
#include <new>

#include "editor-support/scene-editor/loader/EditorXml.h"

namespace talvik2d {

namespace {
const JsonValue& nullValue() {
    static const JsonValue value;
    return value;
}
} // namespace

JsonValueHelper* JsonValueHelper::getInstance() {
    static JsonValueHelper* instance = new (std::nothrow) JsonValueHelper();
    return instance;
}

const JsonValue* JsonValueHelper::present(const JsonValue& object, const char* key) const {
    if (!object.isObject() || !key) return nullptr;
    const JsonValue* member = object.find(key);
    return member && !member->isNull() ? member : nullptr;
}

bool JsonValueHelper::hasMember(const JsonValue& object, const char* key) const {
    return object.isObject() && key && object.find(key) != nullptr;
}

bool JsonValueHelper::hasElement(const JsonValue& array, unsigned index) const {
    return array.isArray() && static_cast<int>(index) >= 0 && index < array.items().size();
}

const JsonValue& JsonValueHelper::getMember(const JsonValue& object, const char* key) const {
    const JsonValue* member = object.isObject() && key ? object.find(key) : nullptr;
    return member ? *member : nullValue();
}

const JsonValue& JsonValueHelper::getElement(const JsonValue& array, unsigned index) const {
    return hasElement(array, index) ? array.items()[index] : nullValue();
}

const JsonValue& JsonValueHelper::getArrayElement(const JsonValue& object, const char* key, unsigned index) const {
    return getElement(getMember(object, key), index);
}

int JsonValueHelper::getInt(const JsonValue& object, const char* key, int fallback) const {
    const JsonValue* member = present(object, key);
    if (!member || !member->isInteger()) return fallback;
    const int64_t value = member->asInt64();
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) return fallback;
    return static_cast<int>(value);
}

float JsonValueHelper::getFloat(const JsonValue& object, const char* key, float fallback) const {
    const JsonValue* member = present(object, key);
    return member && member->isNumber() ? talvikstudio::narrowToFloat(member->asDouble()) : fallback;
}

bool JsonValueHelper::getBool(const JsonValue& object, const char* key, bool fallback) const {
    const JsonValue* member = present(object, key);
    if (!member) return fallback;
    return member->isBool() && member->asBool();
}

const char* JsonValueHelper::getString(const JsonValue& object, const char* key, const char* fallback) const {
    const JsonValue* member = present(object, key);
    return member && member->isString() ? member->asString().c_str() : fallback;
}

int JsonValueHelper::getArraySize(const JsonValue& object, const char* key, int fallback) const {
    const JsonValue* member = present(object, key);
    return member && member->isArray() ? static_cast<int>(member->items().size()) : fallback;
}

float JsonValueHelper::getFloatAt(const JsonValue& object, const char* key, unsigned index, float fallback) const {
    const JsonValue* member = present(object, key);
    if (!member || !hasElement(*member, index)) return fallback;
    const JsonValue& element = member->items()[index];
    return element.isNumber() ? talvikstudio::narrowToFloat(element.asDouble()) : fallback;
}

const char* JsonValueHelper::getStringAt(const JsonValue& object, const char* key, unsigned index,
                                         const char* fallback) const {
    const JsonValue* member = present(object, key);
    if (!member || !hasElement(*member, index)) return fallback;
    const JsonValue& element = member->items()[index];
    return element.isString() ? element.asString().c_str() : fallback;
}

} // namespace talvik2d
