#include "scene/graph/ProtectedNode.h"

#include <limits>
#include <new>

#include "runtime/Director.h"
#include "runtime/ScriptEngineRegistry.h"
#include "scene/graph/CleanupRecord.h"

namespace talvik2d {

ProtectedNode* ProtectedNode::create() {
    ProtectedNode* node = new (std::nothrow) ProtectedNode();
    if (node && node->init()) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

ProtectedNode::~ProtectedNode() {
    // Every protected child is cleaned up and released; a child this release ends cleans up its own protected
    // children in turn, and those the walk above it reached already are not cleaned up again.
    cleanuprecord::Scope record;
    const Vector<Node*> leaving(_protectedChildren);
    for (Node* child : leaving) {
        if (child->getParent() == this && !cleanuprecord::cleaned(child)) child->cleanup();
    }
    removeAllProtectedChildrenWithCleanup(false);
}

void ProtectedNode::addProtectedChild(Node* child) {
    if (!child) return;
    addProtectedChild(child, child->getLocalZOrder(), child->getTag());
}

void ProtectedNode::addProtectedChild(Node* child, int localZOrder) {
    if (!child) return;
    addProtectedChild(child, localZOrder, child->getTag());
}

void ProtectedNode::addProtectedChild(Node* child, int localZOrder, int tag) {
    if (!canAdopt(child, "ProtectedNode::addProtectedChild")) return;
    if (_protectedChildren.empty()) _protectedChildren.reserve(4);
    _reorderProtectedChildDirty = true;
    _protectedChildren.pushBack(child);
    child->setLocalZOrder(localZOrder);
    child->setTag(tag);
    adoptChild(child);
}

Node* ProtectedNode::getProtectedChildByTag(int tag) {
    for (Node* child : _protectedChildren)
        if (child && child->getTag() == tag) return child;
    return nullptr;
}

void ProtectedNode::removeProtectedChild(Node* child, bool cleanup) {
    if (_protectedChildren.empty() || _protectedChildren.getIndex(child) == -1) return;
    releaseChild(child, cleanup);
    // Looked up again: the exit calls may have changed the list.
    const ssize_t index = _protectedChildren.getIndex(child);
    if (index != -1) _protectedChildren.erase(index);
}

void ProtectedNode::removeProtectedChildByTag(int tag, bool cleanup) {
    if (Node* child = getProtectedChildByTag(tag)) removeProtectedChild(child, cleanup);
}

void ProtectedNode::removeAllProtectedChildrenWithCleanup(bool cleanup) { releaseAllFrom(_protectedChildren, cleanup); }

void ProtectedNode::reorderProtectedChild(Node* child, int localZOrder) {
    if (!child) return;
    _reorderProtectedChildDirty = true;
    child->setOrderOfArrival(s_globalOrderOfArrival++);
    child->setLocalZOrder(localZOrder);
}

void ProtectedNode::sortAllProtectedChildren() {
    if (!_reorderProtectedChildDirty) return;
    sortNodes(_protectedChildren);
    _reorderProtectedChildDirty = false;
}

void ProtectedNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible) return;
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    if (_director) {
        _director->pushMatrix(MatrixStackType::MODELVIEW);
        _director->loadMatrix(MatrixStackType::MODELVIEW, _modelViewTransform);
    }
    sortAllChildren();
    sortAllProtectedChildren();
    visitChildrenAndSelf(renderer, flags, 0, std::numeric_limits<ssize_t>::max());
    if (_director) _director->popMatrix(MatrixStackType::MODELVIEW);
}

void ProtectedNode::visitChildrenAndSelf(Renderer* renderer, uint32_t flags, ssize_t first, ssize_t last) {
    // The lists may change while their members are visited: lengths are read again every step.
    auto inRange = [this, last](ssize_t i) { return i < last && i < _children.size(); };
    ssize_t i = first;
    for (; inRange(i); ++i) {
        Node* child = _children.at(i);
        if (!child || child->getLocalZOrder() >= 0) break;
        child->visit(renderer, _modelViewTransform, flags);
    }
    ssize_t j = 0;
    for (; j < _protectedChildren.size(); ++j) {
        Node* child = _protectedChildren.at(j);
        if (!child || child->getLocalZOrder() >= 0) break;
        child->visit(renderer, _modelViewTransform, flags);
    }
    if (isVisitableByVisitingCamera()) draw(renderer, _modelViewTransform, flags);
    for (; j < _protectedChildren.size(); ++j) _protectedChildren.at(j)->visit(renderer, _modelViewTransform, flags);
    for (; inRange(i); ++i) _children.at(i)->visit(renderer, _modelViewTransform, flags);
}

void ProtectedNode::onEnter() {
    if (offerToScriptExtended(kNodeOnEnter)) return;
    Node::onEnter();
    walkHeld(_protectedChildren, [](Node* child) { child->onEnter(); });
}

void ProtectedNode::onEnterTransitionDidFinish() {
    if (offerToScriptExtended(kNodeOnEnterTransitionDidFinish)) return;
    Node::onEnterTransitionDidFinish();
    walkHeld(_protectedChildren, [](Node* child) { child->onEnterTransitionDidFinish(); });
}

void ProtectedNode::onExit() {
    if (offerToScriptExtended(kNodeOnExit)) return;
    Node::onExit();
    walkHeld(_protectedChildren, [](Node* child) { child->onExit(); });
}

void ProtectedNode::onExitTransitionDidStart() {
    if (offerToScriptExtended(kNodeOnExitTransitionDidStart)) return;
    Node::onExitTransitionDidStart();
    walkHeld(_protectedChildren, [](Node* child) { child->onExitTransitionDidStart(); });
}

void ProtectedNode::cleanup() {
    if (offerToScriptExtended(kNodeOnCleanup)) return;
    Node::cleanup();
    walkHeld(_protectedChildren, [](Node* child) { child->cleanup(); });
}

void ProtectedNode::updateDisplayedOpacity(uint8_t parentOpacity) {
    Node::updateDisplayedOpacity(parentOpacity);
    for (ssize_t i = 0; i < _protectedChildren.size(); ++i)
        _protectedChildren.at(i)->updateDisplayedOpacity(_displayedOpacity);
}

void ProtectedNode::updateDisplayedColor(const Rgb8Color& parentColor) {
    Node::updateDisplayedColor(parentColor);
    for (ssize_t i = 0; i < _protectedChildren.size(); ++i)
        _protectedChildren.at(i)->updateDisplayedColor(_displayedColor);
}

void ProtectedNode::disableCascadeOpacity() {
    Node::disableCascadeOpacity();
    for (ssize_t i = 0; i < _protectedChildren.size(); ++i) _protectedChildren.at(i)->updateDisplayedOpacity(255);
}

void ProtectedNode::disableCascadeColor() {
    Node::disableCascadeColor();
    for (ssize_t i = 0; i < _protectedChildren.size(); ++i)
        _protectedChildren.at(i)->updateDisplayedColor(Rgb8Color::WHITE);
}

void ProtectedNode::setCameraMask(unsigned short mask, bool applyChildren) {
    Node::setCameraMask(mask, applyChildren);
    if (applyChildren)
        for (Node* child : _protectedChildren) child->setCameraMask(mask, true);
}

} // namespace talvik2d
