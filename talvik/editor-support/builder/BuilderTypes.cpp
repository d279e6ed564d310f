#include "editor-support/builder/BuilderTypes.h"

#include <cmath>

#include "editor-support/builder/ZQBReader.h"
#include "runtime/Log.h"
#include "scene/graph/Node.h"

using namespace talvik2d;

namespace talvikbuilder {

namespace {
// container x value / 100 in single precision, truncated towards zero.
float percentOf(float container, float value) {
    // std::trunc, not a cast to int: a value from a file may lie outside int's range.
    return std::trunc(container * value / 100.0f);
}
} // namespace

Vec2 getAbsolutePosition(const Vec2& point, PositionType type, const Size& containerSize,
                         const std::string& /*propertyName*/) {
    const float w = containerSize.width;
    const float h = containerSize.height;
    switch (type) {
    case PositionType::RelativeBottomLeft:
        return point;
    case PositionType::RelativeTopLeft:
        return Vec2(point.x, h - point.y);
    case PositionType::RelativeTopRight:
        return Vec2(w - point.x, h - point.y);
    case PositionType::RelativeBottomRight:
        return Vec2(w - point.x, point.y);
    case PositionType::Percent:
        return Vec2(percentOf(w, point.x), percentOf(h, point.y));
    case PositionType::MultiplyResolution: {
        const float s = ZQBReader::getResolutionScale();
        return Vec2(point.x * s, point.y * s);
    }
    }
    return Vec2(0.0f, 0.0f);
}

Size getAbsoluteSize(const Size& size, int type, const Size& containerSize) {
    const float w = containerSize.width;
    const float h = containerSize.height;
    switch (type) {
    case 0:
        return size;
    case 1:
        return Size(percentOf(w, size.width), percentOf(h, size.height));
    case 2:
        return Size(w - size.width, h - size.height);
    case 3:
        return Size(percentOf(w, size.width), size.height);
    case 4:
        return Size(size.width, percentOf(h, size.height));
    case 5: {
        const float s = ZQBReader::getResolutionScale();
        return Size(size.width * s, size.height * s);
    }
    default:
        log("Unknown ZQB type.");
        return size;
    }
}

void setRelativeScale(Node* node, float x, float y, ScaleType type, const std::string& /*propertyName*/) {
    if (type == ScaleType::MultiplyResolution) {
        const float s = ZQBReader::getResolutionScale();
        x *= s;
        y *= s;
    }
    node->setScaleX(x);
    node->setScaleY(y);
}

int valueVectorInt(const Value& value, size_t index) {
    if (value.getType() != Value::Type::VECTOR) return 0;
    const ValueVector& v = value.asValueVector();
    return index < v.size() ? v[index].asInt() : 0;
}

float valueVectorFloat(const Value& value, size_t index) {
    if (value.getType() != Value::Type::VECTOR) return 0.0f;
    const ValueVector& v = value.asValueVector();
    return index < v.size() ? v[index].asFloat() : 0.0f;
}

} // namespace talvikbuilder
