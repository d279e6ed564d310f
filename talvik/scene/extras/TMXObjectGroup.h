#pragma once

#include <string>

#include "runtime/Ref.h"
#include "runtime/Value.h"
#include "runtime/Vec2.h"

namespace talvik2d {

// One object group of a TMX map: name, offset in pixels, properties and object dictionaries.
class TMXObjectGroup : public Ref {
public:
    TMXObjectGroup() = default;

    // A copy of the first object whose "name" equals objectName, or an empty map.
    ValueMap getObject(const std::string& objectName) const;
    Value getProperty(const std::string& propertyName) const;

    const std::string& getGroupName() const { return _groupName; }
    void setGroupName(const std::string& name) { _groupName = name; }
    const Vec2& getPositionOffset() const { return _positionOffset; }
    void setPositionOffset(const Vec2& offset) { _positionOffset = offset; }
    ValueMap& getProperties() { return _properties; }
    const ValueMap& getProperties() const { return _properties; }
    void setProperties(const ValueMap& properties) { _properties = properties; }
    ValueVector& getObjects() { return _objects; }
    const ValueVector& getObjects() const { return _objects; }
    void setObjects(const ValueVector& objects) { _objects = objects; }

private:
    std::string _groupName;
    Vec2 _positionOffset;
    ValueMap _properties;
    ValueVector _objects;
};

} // namespace talvik2d
