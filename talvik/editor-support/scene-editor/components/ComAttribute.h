#pragma once

#include <string>

#include "runtime/Json.h"
#include "runtime/Value.h"
#include "scene/graph/Component.h"

namespace talvik2d {

// Typed values by name: those set in code first, then the top-level members of an attribute file.
class ComAttribute : public Component {
public:
    static const char* const COMPONENT_NAME;

    static ComAttribute* create();
    static Ref* createInstance();

    bool init() override;
    // Reads an EditorComponentRecord.
    bool deserialize(void* record) override;

    void setInt(const std::string& key, int value);
    void setFloat(const std::string& key, float value);
    void setBool(const std::string& key, bool value);
    void setString(const std::string& key, const std::string& value);
    int getInt(const std::string& key, int fallback = 0) const;
    float getFloat(const std::string& key, float fallback = 0.0f) const;
    bool getBool(const std::string& key, bool fallback = false) const;
    std::string getString(const std::string& key, const std::string& fallback = "") const;

    // True when the file's text parsed; the document is empty otherwise.
    bool parse(const std::string& jsonFile);
    const JsonValue& getDocument() const { return _document; }

protected:
    // Scripts' `new` makes one without create.
    ComAttribute();

private:
    const JsonValue* fileMember(const std::string& key) const;

    ValueMap _attributes;
    JsonValue _document;
};

} // namespace talvik2d
