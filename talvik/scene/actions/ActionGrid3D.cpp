#include "scene/actions/ActionGrid3D.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "scene/extras/Grid3D.h"

namespace talvik2d {

namespace {
constexpr float kGridPi = 3.1415927f;

// Calls f(i, j) for every vertex position of the grid.
template <class F> void gridEachVertex(const Size& gridSize, F&& f) {
    for (int i = 0; i < gridSize.width + 1; ++i)
        for (int j = 0; j < gridSize.height + 1; ++j) f(Vec2(static_cast<float>(i), static_cast<float>(j)));
}

// A random offset in -range .. range - 1; none for a range of 0 or less (the remainder would divide by 0).
int gridRandomOffset(int range) {
    if (range <= 0) return 0;
    return static_cast<int>(static_cast<unsigned int>(std::rand()) % (2u * static_cast<unsigned int>(range))) - range;
}
} // namespace

Waves3D* Waves3D::create(float duration, const Size& gridSize, unsigned int waves, float amplitude) {
    return createAutoreleased<Waves3D>(
        [&](Waves3D* a) { return a->initWithDuration(duration, gridSize, waves, amplitude); });
}

bool Waves3D::initWithDuration(float duration, const Size& gridSize, unsigned int waves, float amplitude) {
    if (!GridAction::initWithDuration(duration, gridSize)) return false;
    _waves = waves;
    _amplitude = amplitude;
    _amplitudeRate = 1.0f;
    return true;
}

Waves3D* Waves3D::clone() const {
    Waves3D* copy = create(_duration, _gridSize, _waves, _amplitude);
    if (copy) copy->setAmplitudeRate(_amplitudeRate);
    return copy;
}

void Waves3D::update(float time) {
    gridEachVertex(_gridSize, [&](const Vec2& position) {
        Vec3 v = getOriginalVertex(position);
        v.z += _amplitudeRate * (_amplitude * sinf(2 * (kGridPi * time * _waves) + (v.y + v.x) * 0.01f));
        setVertex(position, v);
    });
}

Shaky3D* Shaky3D::create(float duration, const Size& gridSize, int range, bool shakeZ) {
    return createAutoreleased<Shaky3D>(
        [&](Shaky3D* a) { return a->initWithDuration(duration, gridSize, range, shakeZ); });
}

bool Shaky3D::initWithDuration(float duration, const Size& gridSize, int range, bool shakeZ) {
    if (!GridAction::initWithDuration(duration, gridSize)) return false;
    _randrange = range;
    _shakeZ = shakeZ;
    return true;
}

Shaky3D* Shaky3D::clone() const { return create(_duration, _gridSize, _randrange, _shakeZ); }

void Shaky3D::update(float /*time*/) {
    gridEachVertex(_gridSize, [&](const Vec2& position) {
        Vec3 v = getOriginalVertex(position);
        v.x += gridRandomOffset(_randrange);
        v.y += gridRandomOffset(_randrange);
        if (_shakeZ) v.z += gridRandomOffset(_randrange);
        setVertex(position, v);
    });
}

PageTurn3D* PageTurn3D::create(float duration, const Size& gridSize) {
    return createAutoreleased<PageTurn3D>(
        [&](PageTurn3D* a) { return a->GridAction::initWithDuration(duration, gridSize); });
}

GridBase* PageTurn3D::getGrid() {
    GridBase* grid = Grid3DAction::getGrid();
    if (auto* vertexGrid = dynamic_cast<Grid3D*>(grid)) vertexGrid->setNeedDepthTestForBlit(true);
    return grid;
}

PageTurn3D* PageTurn3D::clone() const { return create(_duration, _gridSize); }

void PageTurn3D::update(float time) {
    const float tt = std::max(0.0f, time - 0.25f);
    const float deltaAy = tt * tt * 500;
    const float ay = -100 - deltaAy;
    const float deltaTheta = std::sqrt(time);
    const float theta = deltaTheta > 0.5f ? kGridPi / 2 * deltaTheta : kGridPi / 2 * (1 - deltaTheta);
    const float rotateByYAxis = static_cast<float>((2 - time) * M_PI);
    const float sinTheta = sinf(theta), cosTheta = cosf(theta);
    if (_gridSize.width < 0) return;
    gridEachVertex(_gridSize, [&](const Vec2& position) {
        Vec3 p = getOriginalVertex(position);
        const float ox = getGridRect().origin.x;
        p.x -= ox;
        const float R = std::sqrt(p.x * p.x + (p.y - ay) * (p.y - ay));
        const float r = sinTheta * R;
        const float alpha = std::asin(p.x / R);
        const float beta = alpha / sinTheta;
        const float cosBeta = cosf(beta);
        const float x = static_cast<double>(beta) <= M_PI ? r * sinf(beta) : 0.0f;
        p.y = (ay + R) - sinTheta * ((1 - cosBeta) * r);
        const float z = cosTheta * ((1 - cosBeta) * r);
        p.x = sinf(rotateByYAxis) * z + cosf(rotateByYAxis) * x;
        p.z = std::max((cosf(rotateByYAxis) * z - sinf(rotateByYAxis) * p.x) / 7, 0.5f);
        p.x += getGridRect().origin.x;
        setVertex(position, p);
    });
}

} // namespace talvik2d
