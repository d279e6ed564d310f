#pragma once

#include "runtime/Vector.h"
#include "scene/extras/PointObject.h"
#include "scene/graph/Node.h"

namespace talvik2d {

// Moves each child at its own rate as the node's absolute position changes: a child is placed at
// offset + position x (ratio - 1), so ratio 1 moves with the node and ratio 0 stays put on screen.
class ParallaxNode : public Node {
public:
    static ParallaxNode* create();
    ~ParallaxNode() override;

    void addChild(Node* child, int z, const Vec2& ratio, const Vec2& offset);
    // Children come only with a ratio and an offset: these forms add nothing.
    void addChild(Node* child, int zOrder, int tag) override;
    void addChild(Node* child, int zOrder, const std::string& name) override;
    using Node::addChild;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

    const Vector<PointObject*>& getParallaxArray() const { return _parallaxArray; }

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

protected:
    ParallaxNode();
    Vec2 absolutePosition() const;

    Vec2 _lastPosition{-100.0f, -100.0f};
    Vector<PointObject*> _parallaxArray;
};

} // namespace talvik2d
