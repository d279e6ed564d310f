#include "editor-support/scene-editor/components/ComAttribute.h"

#include <new>

#include "device/FileUtils.h"
#include "device/LoadReport.h"
#include "editor-support/scene-editor/components/EditorComponentRecord.h"
#include "editor-support/scene-editor/legacy/JsonValueHelper.h"
#include "runtime/Log.h"

namespace talvik2d {

const char* const ComAttribute::COMPONENT_NAME = "ZQComAttribute";

ComAttribute::ComAttribute() { _name = COMPONENT_NAME; }

ComAttribute* ComAttribute::create() {
    auto* component = new (std::nothrow) ComAttribute();
    if (!component) return nullptr;
    component->init();
    component->autorelease();
    return component;
}

Ref* ComAttribute::createInstance() { return create(); }

bool ComAttribute::init() { return true; }

void ComAttribute::setInt(const std::string& key, int value) { _attributes[key] = Value(value); }
void ComAttribute::setFloat(const std::string& key, float value) { _attributes[key] = Value(value); }
void ComAttribute::setBool(const std::string& key, bool value) { _attributes[key] = Value(value); }
void ComAttribute::setString(const std::string& key, const std::string& value) { _attributes[key] = Value(value); }

const JsonValue* ComAttribute::fileMember(const std::string& key) const {
    return _document.isObject() ? _document.find(key) : nullptr;
}

int ComAttribute::getInt(const std::string& key, int fallback) const {
    auto found = _attributes.find(key);
    if (found != _attributes.end()) return found->second.asInt();
    if (fileMember(key)) return JsonValueHelper::getInstance()->getInt(_document, key.c_str());
    return fallback;
}

float ComAttribute::getFloat(const std::string& key, float fallback) const {
    auto found = _attributes.find(key);
    if (found != _attributes.end()) return found->second.asFloat();
    if (fileMember(key)) return JsonValueHelper::getInstance()->getFloat(_document, key.c_str());
    return fallback;
}

bool ComAttribute::getBool(const std::string& key, bool fallback) const {
    auto found = _attributes.find(key);
    if (found != _attributes.end()) return found->second.asBool();
    if (fileMember(key)) return JsonValueHelper::getInstance()->getBool(_document, key.c_str());
    return fallback;
}

std::string ComAttribute::getString(const std::string& key, const std::string& fallback) const {
    auto found = _attributes.find(key);
    if (found != _attributes.end()) return found->second.asString();
    if (fileMember(key)) {
        const char* text = JsonValueHelper::getInstance()->getString(_document, key.c_str(), "");
        return text ? text : "";
    }
    return fallback;
}

bool ComAttribute::parse(const std::string& jsonFile) {
    const std::string text = FileUtils::getInstance()->getStringFromFile(jsonFile);
    if (text.empty()) {
        _document = JsonValue();
        LoadReport::cannotLoad("ComAttribute", jsonFile);
        return false;
    }
    std::string error;
    if (parseJson(text, &_document, &error)) return true;
    _document = JsonValue();
    // The parser's words come from the file: they are an argument, never the format.
    log("%s", ("attribute file " + jsonFile + ": " + error).c_str());
    return false;
}

bool ComAttribute::deserialize(void* data) {
    if (!data) return false;
    const auto& record = *static_cast<const EditorComponentRecord*>(data);
    ComponentFileRecord fields;
    if (!readComponentFileRecord(record, 3, &fields) || !fields.hasPath || fields.resourceType != 0) return false;
    setName(fields.componentName.empty() ? fields.className : fields.componentName);
    return parse(FileUtils::getInstance()->fullPathForFilename(fields.path));
}

} // namespace talvik2d
