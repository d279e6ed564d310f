#pragma once

#include "scene/actions/ActionGrid.h"

namespace talvik2d {

// Waves along the z axis over the whole grid.
class Waves3D : public GridAmplitudeAction<Grid3DAction> {
public:
    static Waves3D* create(float duration, const Size& gridSize, unsigned int waves, float amplitude);
    bool initWithDuration(float duration, const Size& gridSize, unsigned int waves, float amplitude);

    Waves3D* clone() const override;
    void update(float time) override;

protected:
    unsigned int _waves = 0;
};

// Every vertex jumps by a random offset within the range each frame (rand, so a seed repeats it).
class Shaky3D : public Grid3DAction {
public:
    static Shaky3D* create(float duration, const Size& gridSize, int range, bool shakeZ);
    bool initWithDuration(float duration, const Size& gridSize, int range, bool shakeZ);

    Shaky3D* clone() const override;
    void update(float time) override;

protected:
    int _randrange = 0;
    bool _shakeZ = false;
};

// Wraps the page around a cone below it and turns it about the vertical axis.
class PageTurn3D : public Grid3DAction {
public:
    static PageTurn3D* create(float duration, const Size& gridSize);

    GridBase* getGrid() override;
    PageTurn3D* clone() const override;
    void update(float time) override;
};

// The picture turns about its vertical axis once (a 1 x 1 grid).
class FlipX3D : public Grid3DAction {
public:
    static FlipX3D* create(float duration);
    bool initWithDuration(float duration);
    // False unless the grid is exactly 1 x 1.
    virtual bool initWithSize(const Size& gridSize, float duration);

    FlipX3D* clone() const override;
    void update(float time) override;

protected:
    // Moves the turning edge in by edge x (1 - shrink) and the corners in z by edge x lift / 4.
    void flipAbout(bool vertical, float shrink, float lift);
};

// The picture turns about its horizontal axis once (a 1 x 1 grid).
class FlipY3D : public FlipX3D {
public:
    static FlipY3D* create(float duration);

    FlipY3D* clone() const override;
    void update(float time) override;
};

// A lens over a circle of the picture; the vertices move once per change of the lens position.
class Lens3D : public Grid3DAction {
public:
    static Lens3D* create(float duration, const Size& gridSize, const Vec2& position, float radius);
    bool initWithDuration(float duration, const Size& gridSize, const Vec2& position, float radius);

    float getLensEffect() const { return _lensEffect; }
    // Shows only after the next position change.
    void setLensEffect(float lensEffect) { _lensEffect = lensEffect; }
    void setConcave(bool concave) { _concave = concave; }
    const Vec2& getPosition() const { return _position; }
    // Moves the lens when the position differs by FLT_EPSILON or more.
    void setPosition(const Vec2& position);

    Lens3D* clone() const override;
    void update(float time) override;

protected:
    Vec2 _position;
    float _radius = 0.0f;
    float _lensEffect = 0.0f;
    bool _concave = false;
    bool _dirty = false;
};

// Waves in z spreading from a centre within a radius.
class Ripple3D : public GridAmplitudeAction<Grid3DAction> {
public:
    static Ripple3D* create(float duration, const Size& gridSize, const Vec2& position, float radius,
                            unsigned int waves, float amplitude);
    bool initWithDuration(float duration, const Size& gridSize, const Vec2& position, float radius, unsigned int waves,
                          float amplitude);

    const Vec2& getPosition() const { return _position; }
    void setPosition(const Vec2& position) { _position = position; }

    Ripple3D* clone() const override;
    void update(float time) override;

protected:
    Vec2 _position;
    float _radius = 0.0f;
    unsigned int _waves = 0;
};

// The inner vertices sway in x and y; the border stays still.
class Liquid : public GridAmplitudeAction<Grid3DAction> {
public:
    static Liquid* create(float duration, const Size& gridSize, unsigned int waves, float amplitude);
    bool initWithDuration(float duration, const Size& gridSize, unsigned int waves, float amplitude);

    Liquid* clone() const override;
    void update(float time) override;

protected:
    unsigned int _waves = 0;
};

// Waves across the picture: x sways with y when vertical, y with x when horizontal.
class Waves : public GridAmplitudeAction<Grid3DAction> {
public:
    static Waves* create(float duration, const Size& gridSize, unsigned int waves, float amplitude, bool horizontal,
                         bool vertical);
    bool initWithDuration(float duration, const Size& gridSize, unsigned int waves, float amplitude, bool horizontal,
                          bool vertical);

    Waves* clone() const override;
    void update(float time) override;

protected:
    unsigned int _waves = 0;
    bool _vertical = false;
    bool _horizontal = false;
};

// The picture twists about a centre, more the farther a vertex is from the middle of the grid.
class Twirl : public GridAmplitudeAction<Grid3DAction> {
public:
    static Twirl* create(float duration, const Size& gridSize, const Vec2& position, unsigned int twirls,
                         float amplitude);
    bool initWithDuration(float duration, const Size& gridSize, const Vec2& position, unsigned int twirls,
                          float amplitude);

    const Vec2& getPosition() const { return _position; }
    void setPosition(const Vec2& position) { _position = position; }

    Twirl* clone() const override;
    void update(float time) override;

protected:
    Vec2 _position;
    unsigned int _twirls = 0;
};

} // namespace talvik2d
