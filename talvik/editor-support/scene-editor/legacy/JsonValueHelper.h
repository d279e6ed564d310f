#pragma once

#include <string>

#include "runtime/Json.h"

namespace talvik2d {

// How the editor readers read members of parsed JSON: a null value, a missing member, a null member or
// a member of another type than the one asked for gives the caller's default.
class JsonValueHelper {
public:
    static JsonValueHelper* getInstance();

    bool hasMember(const JsonValue& object, const char* key) const;
    bool isPresent(const JsonValue& value) const { return !value.isNull(); }
    bool hasElement(const JsonValue& array, unsigned index) const;

    // A null value for a missing member or element.
    const JsonValue& getMember(const JsonValue& object, const char* key) const;
    const JsonValue& getElement(const JsonValue& array, unsigned index) const;
    const JsonValue& getArrayElement(const JsonValue& object, const char* key, unsigned index) const;

    int getInt(const JsonValue& object, const char* key, int fallback = 0) const;
    float getFloat(const JsonValue& object, const char* key, float fallback = 0.0f) const;
    bool getBool(const JsonValue& object, const char* key, bool fallback = false) const;
    // Valid as long as the document lives; the default may be null.
    const char* getString(const JsonValue& object, const char* key, const char* fallback = nullptr) const;
    int getArraySize(const JsonValue& object, const char* key, int fallback = 0) const;
    float getFloatAt(const JsonValue& object, const char* key, unsigned index, float fallback = 0.0f) const;
    const char* getStringAt(const JsonValue& object, const char* key, unsigned index,
                            const char* fallback = nullptr) const;

private:
    JsonValueHelper() = default;
    const JsonValue* present(const JsonValue& object, const char* key) const;
};

} // namespace talvik2d
