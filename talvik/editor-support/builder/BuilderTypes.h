#pragma once

#include <functional>
#include <string>

#include "runtime/Ref.h"
#include "runtime/Size.h"
#include "runtime/Value.h"
#include "runtime/Vec2.h"

namespace talvik2d {
class Node;
} // namespace talvik2d

namespace talvikbuilder {

class NodeLoader;

// A reference held for as long as this value (or a copy of it) lives: keeps objects alive across callbacks
// that may drop their last other reference.
class HeldRef {
public:
    explicit HeldRef(talvik2d::Ref* ref) : _ref(ref) {
        if (_ref) _ref->retain();
    }
    HeldRef(const HeldRef& other) : HeldRef(other._ref) {}
    HeldRef& operator=(const HeldRef&) = delete;
    ~HeldRef() {
        if (_ref) _ref->release();
    }
    talvik2d::Ref* get() const { return _ref; }

private:
    talvik2d::Ref* _ref;
};

enum class PositionType {
    RelativeBottomLeft = 0,
    RelativeTopLeft = 1,
    RelativeTopRight = 2,
    RelativeBottomRight = 3,
    Percent = 4,
    MultiplyResolution = 5,
};

enum class SizeType {
    Absolute = 0,
    Percent = 1,
    RelativeContainer = 2,
    HorizontalPercent = 3,
    VerticalPercent = 4,
    MultiplyResolution = 5,
};

enum class ScaleType { Absolute = 0, MultiplyResolution = 1 };

enum class TargetType { None = 0, DocumentRoot = 1, Owner = 2 };

enum class PlatformType { All = 0, IOS = 1, Mac = 2 };

enum class FloatType { Zero = 0, One = 1, MinusOne = 2, Half = 3, Integer = 4, Full = 5 };

// The callbacks a resolver hands out are called on their target.
using MenuItemCallback = std::function<void(talvik2d::Ref* sender)>;
using CallFuncCallback = std::function<void(talvik2d::Node* sender)>;
using ControlCallback = std::function<void(talvik2d::Ref* sender, int controlEvent)>;

class ZQBSelectorResolver {
public:
    virtual ~ZQBSelectorResolver() = default;
    virtual MenuItemCallback resolveMenuItemSelector(talvik2d::Ref* target, const char* name) = 0;
    virtual CallFuncCallback resolveCallFuncSelector(talvik2d::Ref* /*target*/, const char* /*name*/) {
        return nullptr;
    }
    virtual ControlCallback resolveControlSelector(talvik2d::Ref* target, const char* name) = 0;
};

class ZQBMemberVariableAssigner {
public:
    virtual ~ZQBMemberVariableAssigner() = default;
    virtual bool assignMemberVariable(talvik2d::Ref* target, const char* name, talvik2d::Node* node) = 0;
    virtual bool assignCustomProperty(talvik2d::Ref* /*target*/, const char* /*name*/,
                                      const talvik2d::Value& /*value*/) {
        return false;
    }
};

class NodeLoaderListener {
public:
    virtual ~NodeLoaderListener() = default;
    virtual void nodeLoaded(talvik2d::Node* node, NodeLoader* loader) = 0;
};

// The stored point (x, y) of a position type, placed in a container.
talvik2d::Vec2 getAbsolutePosition(const talvik2d::Vec2& point, PositionType type, const talvik2d::Size& containerSize,
                                   const std::string& propertyName);
// The stored size of a size type in a container; an unknown type logs and keeps the stored size.
talvik2d::Size getAbsoluteSize(const talvik2d::Size& size, int type, const talvik2d::Size& containerSize);
void setRelativeScale(talvik2d::Node* node, float x, float y, ScaleType type, const std::string& propertyName);

// Element index of a value vector as int/float, 0 when the value is no vector or too short (base values and
// keyframes built by hand or by scripts may lack elements).
int valueVectorInt(const talvik2d::Value& value, size_t index);
float valueVectorFloat(const talvik2d::Value& value, size_t index);

} // namespace talvikbuilder
