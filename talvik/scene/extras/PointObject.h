#pragma once

#include "runtime/Ref.h"
#include "runtime/Vec2.h"

namespace talvik2d {

class Node;

// One parallax child: how much of the parallax node's movement it keeps, and where it sits when the
// parallax node is at the origin. The child is not retained.
class PointObject : public Ref {
public:
    static PointObject* create(const Vec2& ratio, const Vec2& offset);
    bool initWithPoint(const Vec2& ratio, const Vec2& offset);

    const Vec2& getRatio() const { return _ratio; }
    void setRatio(const Vec2& ratio) { _ratio = ratio; }
    const Vec2& getOffset() const { return _offset; }
    void setOffset(const Vec2& offset) { _offset = offset; }
    Node* getChild() const { return _child; }
    void setChild(Node* child) { _child = child; }

private:
    Vec2 _ratio;
    Vec2 _offset;
    Node* _child = nullptr;
};

} // namespace talvik2d
