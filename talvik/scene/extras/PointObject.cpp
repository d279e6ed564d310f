#include "scene/extras/PointObject.h"

#include <new>

namespace talvik2d {

PointObject* PointObject::create(const Vec2& ratio, const Vec2& offset) {
    PointObject* point = new (std::nothrow) PointObject();
    if (!point) return nullptr;
    point->initWithPoint(ratio, offset);
    point->autorelease();
    return point;
}

bool PointObject::initWithPoint(const Vec2& ratio, const Vec2& offset) {
    _ratio = ratio;
    _offset = offset;
    _child = nullptr;
    return true;
}

} // namespace talvik2d
