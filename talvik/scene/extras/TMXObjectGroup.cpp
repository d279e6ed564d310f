#include "scene/extras/TMXObjectGroup.h"

namespace talvik2d {

ValueMap TMXObjectGroup::getObject(const std::string& objectName) const {
    for (const Value& object : _objects) {
        if (object.getType() != Value::Type::MAP) continue;
        const ValueMap& dict = object.asValueMap();
        auto name = dict.find("name");
        if (name != dict.end() && name->second.asString() == objectName) return dict;
    }
    return ValueMap();
}

Value TMXObjectGroup::getProperty(const std::string& propertyName) const {
    auto it = _properties.find(propertyName);
    return it != _properties.end() ? it->second : Value();
}

} // namespace talvik2d
