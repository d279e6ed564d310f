#pragma once

#include "runtime/Director.h"
#include "runtime/Rect.h"
#include "runtime/Ref.h"
#include "runtime/Size.h"
#include "runtime/Vec2.h"

namespace talvik2d {

class GLProgram;
class Grabber;
class Node;
class Texture2D;

// A mesh that shows a captured picture of a subtree: the subtree draws into a window-sized texture,
// which is then drawn through the mesh that grid actions deform.
class GridBase : public Ref {
public:
    static GridBase* create(const Size& gridSize);
    static GridBase* create(const Size& gridSize, Texture2D* texture, bool flipped);
    ~GridBase() override;

    bool initWithSize(const Size& gridSize, const Rect& rect = Rect::ZERO);
    // False for a grid size the mesh cannot hold, or without a capture frame buffer.
    bool initWithSize(const Size& gridSize, Texture2D* texture, bool flipped, const Rect& rect = Rect::ZERO);

    bool isActive() const { return _active; }
    void setActive(bool active);
    int getReuseGrid() const { return _reuseGrid; }
    void setReuseGrid(int reuseGrid) { _reuseGrid = reuseGrid; }
    const Size& getGridSize() const { return _gridSize; }
    // On an initialised grid a new size rebuilds the mesh (a refused size keeps the grid as it is).
    void setGridSize(const Size& gridSize);
    const Vec2& getStep() const { return _step; }
    void setStep(const Vec2& step) { _step = step; }
    bool isTextureFlipped() const { return _isTextureFlipped; }
    void setTextureFlipped(bool flipped);
    const Rect& getGridRect() const { return _gridRect; }
    void setGridRect(const Rect& rect) { _gridRect = rect; }
    Texture2D* getTexture() const { return _texture; }

    void beforeDraw();
    void afterDraw(Node* target);
    virtual void beforeBlit() {}
    virtual void afterBlit() {}
    virtual void blit() {}
    virtual void reuse() {}
    virtual void calculateVertexPoints() {}
    void set2DProjection();

protected:
    GridBase() = default;
    // Whether the mesh of this kind can index a grid of that size.
    virtual bool acceptsGridSize(const Size& /*gridSize*/) const { return true; }

    bool _active = false;
    int _reuseGrid = 0;
    Size _gridSize;
    Texture2D* _texture = nullptr;
    Vec2 _step;
    Grabber* _grabber = nullptr;
    bool _isTextureFlipped = false;
    GLProgram* _shaderProgram = nullptr;
    Director::Projection _directorProjection = Director::Projection::DEFAULT;
    Rect _gridRect;
};

} // namespace talvik2d
