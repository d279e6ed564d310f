#pragma once

#include "runtime/Size.h"
#include "runtime/Vec3.h"
#include "scene/actions/ActionInstant.h"
#include "scene/actions/ActionInterval.h"
#include "scene/extras/TiledGrid3D.h"

namespace talvik2d {

class GridBase;
class NodeGrid;

// An effect that deforms the grid of a NodeGrid target; on any other target it does nothing.
class GridAction : public ActionInterval {
public:
    bool initWithDuration(float duration, const Size& gridSize);
    virtual GridBase* getGrid() { return nullptr; }

    GridAction* clone() const override { return nullptr; }
    ActionInterval* reverse() const override;
    void startWithTarget(Node* target) override;

    const Size& getGridSize() const { return _gridSize; }

protected:
    Size _gridSize;
    NodeGrid* _gridNodeTarget = nullptr;
};

// An effect on a continuous vertex grid.
class Grid3DAction : public GridAction {
public:
    GridBase* getGrid() override;
    Vec3 getVertex(const Vec2& position) const;
    Vec3 getOriginalVertex(const Vec2& position) const;
    void setVertex(const Vec2& position, const Vec3& vertex);
    Rect getGridRect() const;
};

// An effect on a grid of independent tiles.
class TiledGrid3DAction : public GridAction {
public:
    GridBase* getGrid() override;
    Quad3 getTile(const Vec2& position) const;
    Quad3 getOriginalTile(const Vec2& position) const;
    void setTile(const Vec2& position, const Quad3& coords);
};

// Switches the target's grid off.
class StopGrid : public ParameterlessInstant<StopGrid> {
public:
    void startWithTarget(Node* target) override;
};

// Makes the next grid actions on the target keep its current mesh as their rest positions.
class ReuseGrid : public ActionInstant {
public:
    static ReuseGrid* create(int times);
    bool initWithTimes(int times);
    ReuseGrid* clone() const override { return create(_times); }
    ReuseGrid* reverse() const override { return create(_times); }
    void startWithTarget(Node* target) override;

protected:
    int _times = 0;
};

} // namespace talvik2d
