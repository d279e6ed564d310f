#pragma once

#include "runtime/Size.h"
#include "runtime/Vec3.h"
#include "scene/actions/ActionInstant.h"
#include "scene/actions/ActionInterval.h"
#include "scene/extras/TiledGrid3D.h"

namespace talvik2d {

class GridBase;
class NodeGrid;

// The single-precision pi of the grid effects' arithmetic.
constexpr float kGridPi = 3.1415927f;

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
    // A draw of the process-wide rand() in -range .. range - 1; none for a range of 0 or less (the
    // remainder would divide by zero).
    static int randomOffset(int range);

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

protected:
    // The cell size of the target's grid; zero without one.
    Vec2 getGridStep() const;
};

// An effect with an amplitude and a rate that scales it (1 at creation).
template <class Base> class GridAmplitudeAction : public Base {
public:
    float getAmplitude() const { return _amplitude; }
    void setAmplitude(float amplitude) { _amplitude = amplitude; }
    float getAmplitudeRate() const { return _amplitudeRate; }
    void setAmplitudeRate(float rate) { _amplitudeRate = rate; }

protected:
    float _amplitude = 0.0f;
    float _amplitudeRate = 1.0f;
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
