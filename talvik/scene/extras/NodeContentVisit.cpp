#include "scene/extras/NodeContentVisit.h"

#include "scene/graph/Node.h"

namespace talvik2d {

void visitNodeContent(Node* node, Renderer* renderer, const Mat4& transform, uint32_t flags) {
    const bool visibleByCamera = node->isVisitableByVisitingCamera();
    node->sortAllChildren();
    // Indices, not iterators: the list may change while children are visited.
    auto& children = node->getChildren();
    ssize_t i = 0;
    for (; i < children.size(); ++i) {
        Node* child = children.at(i);
        if (child && child->getLocalZOrder() < 0)
            child->visit(renderer, transform, flags);
        else
            break;
    }
    if (visibleByCamera) node->draw(renderer, transform, flags);
    for (; i < children.size(); ++i) children.at(i)->visit(renderer, transform, flags);
}

} // namespace talvik2d
