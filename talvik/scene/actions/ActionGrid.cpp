#include "scene/actions/ActionGrid.h"

#include <cstdlib>

#include "scene/actions/ActionComposite.h"
#include "scene/extras/Grid3D.h"
#include "scene/extras/NodeGrid.h"

namespace talvik2d {

bool GridAction::initWithDuration(float duration, const Size& gridSize) {
    if (!ActionInterval::initWithDuration(duration)) return false;
    _gridSize = gridSize;
    return true;
}

ActionInterval* GridAction::reverse() const {
    GridAction* copy = clone();
    return copy ? ReverseTime::create(copy) : nullptr;
}

int GridAction::randomOffset(int range) {
    if (range <= 0) return 0;
    return static_cast<int>(static_cast<unsigned int>(std::rand()) % (2u * static_cast<unsigned int>(range))) - range;
}

void GridAction::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _gridNodeTarget = dynamic_cast<NodeGrid*>(target);
    if (!_gridNodeTarget) return;
    GridBase* newGrid = getGrid();
    GridBase* old = _gridNodeTarget->getGrid();
    if (old && old->getReuseGrid() > 0) {
        if (old->isActive() && old->getGridSize().width == _gridSize.width &&
            old->getGridSize().height == _gridSize.height)
            old->reuse();
        return;
    }
    if (old && old->isActive()) old->setActive(false);
    _gridNodeTarget->setGrid(newGrid);
    if (_gridNodeTarget->getGrid()) _gridNodeTarget->getGrid()->setActive(true);
}

namespace {
// The target's grid as a vertex grid; null when it is none (another kind, or no NodeGrid target).
Grid3D* gridActionVertexGrid(NodeGrid* target) { return target ? dynamic_cast<Grid3D*>(target->getGrid()) : nullptr; }
TiledGrid3D* gridActionTiledGrid(NodeGrid* target) {
    return target ? dynamic_cast<TiledGrid3D*>(target->getGrid()) : nullptr;
}
} // namespace

GridBase* Grid3DAction::getGrid() {
    return Grid3D::create(_gridSize, _gridNodeTarget ? _gridNodeTarget->getGridRect() : Rect::ZERO);
}

Vec3 Grid3DAction::getVertex(const Vec2& position) const {
    Grid3D* grid = gridActionVertexGrid(_gridNodeTarget);
    return grid ? grid->getVertex(position) : Vec3();
}

Vec3 Grid3DAction::getOriginalVertex(const Vec2& position) const {
    Grid3D* grid = gridActionVertexGrid(_gridNodeTarget);
    return grid ? grid->getOriginalVertex(position) : Vec3();
}

void Grid3DAction::setVertex(const Vec2& position, const Vec3& vertex) {
    if (Grid3D* grid = gridActionVertexGrid(_gridNodeTarget)) grid->setVertex(position, vertex);
}

Rect Grid3DAction::getGridRect() const {
    Grid3D* grid = gridActionVertexGrid(_gridNodeTarget);
    return grid ? grid->getGridRect() : Rect::ZERO;
}

GridBase* TiledGrid3DAction::getGrid() {
    return TiledGrid3D::create(_gridSize, _gridNodeTarget ? _gridNodeTarget->getGridRect() : Rect::ZERO);
}

Quad3 TiledGrid3DAction::getTile(const Vec2& position) const {
    TiledGrid3D* grid = gridActionTiledGrid(_gridNodeTarget);
    return grid ? grid->getTile(position) : Quad3();
}

Quad3 TiledGrid3DAction::getOriginalTile(const Vec2& position) const {
    TiledGrid3D* grid = gridActionTiledGrid(_gridNodeTarget);
    return grid ? grid->getOriginalTile(position) : Quad3();
}

void TiledGrid3DAction::setTile(const Vec2& position, const Quad3& coords) {
    if (TiledGrid3D* grid = gridActionTiledGrid(_gridNodeTarget)) grid->setTile(position, coords);
}

Vec2 TiledGrid3DAction::getGridStep() const {
    const GridBase* grid = _gridNodeTarget ? _gridNodeTarget->getGrid() : nullptr;
    return grid ? grid->getStep() : Vec2();
}

void StopGrid::startWithTarget(Node* target) {
    ActionInstant::startWithTarget(target);
    auto* node = dynamic_cast<NodeGrid*>(target);
    GridBase* grid = node ? node->getGrid() : nullptr;
    if (grid && grid->isActive()) grid->setActive(false);
}

ReuseGrid* ReuseGrid::create(int times) {
    return createAutoreleased<ReuseGrid>([&](ReuseGrid* a) { return a->initWithTimes(times); });
}

bool ReuseGrid::initWithTimes(int times) {
    _times = times;
    return true;
}

void ReuseGrid::startWithTarget(Node* target) {
    ActionInstant::startWithTarget(target);
    auto* node = dynamic_cast<NodeGrid*>(target);
    GridBase* grid = node ? node->getGrid() : nullptr;
    if (grid && grid->isActive()) grid->setReuseGrid(grid->getReuseGrid() + _times);
}

} // namespace talvik2d
