#include "scene/extras/NodeGrid.h"

#include <new>

#include "renderer/Renderer.h"
#include "runtime/Director.h"
#include "scene/extras/NodeContentVisit.h"
#include "scene/extras/GridBase.h"
#include "scene/graph/NodeLinks.h"

namespace talvik2d {

NodeGrid* NodeGrid::create() {
    NodeGrid* node = new (std::nothrow) NodeGrid();
    if (node && node->init()) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

NodeGrid* NodeGrid::create(const Rect& rect) {
    NodeGrid* node = create();
    if (node) node->setGridRect(rect);
    return node;
}

NodeGrid::~NodeGrid() {
    if (_nodeGrid) _nodeGrid->release();
    holdNode<Node>(this, _gridTarget, nullptr, "NodeGrid::~NodeGrid");
}

void NodeGrid::setGrid(GridBase* grid) {
    if (grid) grid->retain();
    if (_nodeGrid) _nodeGrid->release();
    _nodeGrid = grid;
}

// The target is drawn inside this node: one that this node lies under would recurse without end.
void NodeGrid::setTarget(Node* target) { holdNode(this, _gridTarget, target, "NodeGrid::setTarget"); }

void NodeGrid::onGridBeginDraw() {
    if (_nodeGrid && _nodeGrid->isActive()) _nodeGrid->beforeDraw();
}

void NodeGrid::onGridEndDraw() {
    if (_nodeGrid && _nodeGrid->isActive()) _nodeGrid->afterDraw(this);
}

void NodeGrid::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible || !renderer) return;
    const bool dirty = (parentFlags & FLAGS_TRANSFORM_DIRTY) || _transformUpdated;
    if (dirty) _modelViewTransform = transform(parentTransform);
    _transformUpdated = false;
    const uint32_t flags = dirty ? FLAGS_TRANSFORM_DIRTY : 0;

    _groupCommand.init(_globalZOrder);
    renderer->addCommand(&_groupCommand);
    renderer->pushGroup(_groupCommand.getRenderQueueID());
    Director* director = Director::getInstance();
    director->pushMatrix(MatrixStackType::MODELVIEW);
    director->loadMatrix(MatrixStackType::MODELVIEW, _modelViewTransform);

    Director::Projection beforeProjectionType = Director::Projection::DEFAULT;
    if (_nodeGrid && _nodeGrid->isActive()) {
        beforeProjectionType = director->getProjection();
        _nodeGrid->set2DProjection();
    }
    _gridBeginCommand.init(_globalZOrder);
    _gridBeginCommand.func = [this] { onGridBeginDraw(); };
    renderer->addCommand(&_gridBeginCommand);

    if (_gridTarget) _gridTarget->visit(renderer, _modelViewTransform, flags);
    visitNodeContent(this, renderer, _modelViewTransform, flags);

    if (_nodeGrid && _nodeGrid->isActive()) director->setProjection(beforeProjectionType);
    _gridEndCommand.init(_globalZOrder);
    _gridEndCommand.func = [this] { onGridEndDraw(); };
    renderer->addCommand(&_gridEndCommand);
    renderer->popGroup();
    director->popMatrix(MatrixStackType::MODELVIEW);
}

} // namespace talvik2d
