#include "scene/extras/ParallaxNode.h"

#include <new>

namespace talvik2d {

ParallaxNode::ParallaxNode() { _parallaxArray.reserve(5); }

ParallaxNode::~ParallaxNode() = default;

ParallaxNode* ParallaxNode::create() {
    ParallaxNode* node = new (std::nothrow) ParallaxNode();
    if (node) node->autorelease();
    return node;
}

void ParallaxNode::addChild(Node* /*child*/, int /*zOrder*/, int /*tag*/) {}

void ParallaxNode::addChild(Node* /*child*/, int /*zOrder*/, const std::string& /*name*/) {}

void ParallaxNode::addChild(Node* child, int z, const Vec2& ratio, const Vec2& offset) {
    // Listed unretained, a child the list would keep must be one this node takes.
    if (!canAdopt(child, "ParallaxNode::addChild")) return;
    PointObject* point = PointObject::create(ratio, offset);
    if (!point) return;
    point->setChild(child);
    _parallaxArray.pushBack(point);
    const Vec2 pos = absolutePosition();
    child->setPosition(-pos.x + pos.x * ratio.x + offset.x, -pos.y + pos.y * ratio.y + offset.y);
    Node::addChild(child, z, child->getName());
}

void ParallaxNode::removeChild(Node* child, bool cleanup) {
    for (PointObject* point : _parallaxArray) {
        if (point->getChild() == child) {
            _parallaxArray.eraseObject(point);
            break;
        }
    }
    Node::removeChild(child, cleanup);
}

void ParallaxNode::removeAllChildrenWithCleanup(bool cleanup) {
    _parallaxArray.clear();
    Node::removeAllChildrenWithCleanup(cleanup);
}

Vec2 ParallaxNode::absolutePosition() const {
    Vec2 position = _position;
    for (const Node* node = _parent; node; node = node->getParent()) position = position + node->getPosition();
    return position;
}

void ParallaxNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    const Vec2 pos = absolutePosition();
    if (!pos.equals(_lastPosition)) {
        for (PointObject* point : _parallaxArray) {
            const Vec2& ratio = point->getRatio();
            const Vec2& offset = point->getOffset();
            point->getChild()->setPosition(-pos.x + pos.x * ratio.x + offset.x, -pos.y + pos.y * ratio.y + offset.y);
        }
        _lastPosition = pos;
    }
    Node::visit(renderer, parentTransform, parentFlags);
}

} // namespace talvik2d
