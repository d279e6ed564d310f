#include "scene/actions/ActionGrid3D.h"

#include <algorithm>
#include <cmath>

#include "scene/extras/Grid3D.h"

namespace talvik2d {

namespace {
// Whether a vertex grid of that size can exist; the loops over a larger one would only run long (or, past
// an int, forever) without a vertex to move.
bool gridVerticesFit(const Size& gridSize) {
    return (static_cast<double>(gridSize.width) + 1) * (static_cast<double>(gridSize.height) + 1) <=
           Grid3D::kMaxVertices;
}

// Calls f(i, j) for every vertex position of the grid.
template <class F> void gridEachVertex(const Size& gridSize, F&& f) {
    if (!gridVerticesFit(gridSize)) return;
    for (int i = 0; i < gridSize.width + 1; ++i)
        for (int j = 0; j < gridSize.height + 1; ++j) f(Vec2(static_cast<float>(i), static_cast<float>(j)));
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

// A copy starts from the creation values: an amplitude rate set later is not copied.
Waves3D* Waves3D::clone() const { return create(_duration, _gridSize, _waves, _amplitude); }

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
        v.x += randomOffset(_randrange);
        v.y += randomOffset(_randrange);
        if (_shakeZ) v.z += randomOffset(_randrange);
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

FlipX3D* FlipX3D::create(float duration) {
    return createAutoreleased<FlipX3D>([&](FlipX3D* a) { return a->initWithDuration(duration); });
}

bool FlipX3D::initWithDuration(float duration) { return GridAction::initWithDuration(duration, Size(1, 1)); }

bool FlipX3D::initWithSize(const Size& gridSize, float duration) {
    if (gridSize.width != 1 || gridSize.height != 1) return false;
    return GridAction::initWithDuration(duration, gridSize);
}

FlipX3D* FlipX3D::clone() const {
    return createAutoreleased<FlipX3D>([&](FlipX3D* a) { return a->initWithSize(Size(1, 1), _duration); });
}

void FlipX3D::update(float time) {
    const float angle = kGridPi * time;
    flipAbout(false, cosf(angle / 2.0f), sinf(angle));
}

void FlipX3D::flipAbout(bool vertical, float shrink, float lift) {
    auto along = [vertical](Vec3& v) -> float& { return vertical ? v.y : v.x; };
    Vec3 far = getOriginalVertex(Vec2(1, 1)), near = getOriginalVertex(Vec2(0, 0));
    const bool normal = along(far) > along(near);
    // The first column (row when vertical) and the second; a reversed grid swaps their parts.
    const Vec2 first[2] = {Vec2(0, 0), vertical ? Vec2(1, 0) : Vec2(0, 1)};
    const Vec2 second[2] = {vertical ? Vec2(0, 1) : Vec2(1, 0), Vec2(1, 1)};
    const Vec2* assigned = normal ? first : second;
    const Vec2* subtracted = normal ? second : first;
    const float edge = normal ? along(far) : along(near);
    const float diff = edge - edge * shrink;
    const float diffZ = fabsf(floorf((edge * lift) / 4.0f));
    for (int k = 0; k < 2; ++k) {
        Vec3 v = getOriginalVertex(assigned[k]);
        along(v) = diff;
        v.z += diffZ;
        setVertex(assigned[k], v);
        v = getOriginalVertex(subtracted[k]);
        along(v) -= diff;
        v.z -= diffZ;
        setVertex(subtracted[k], v);
    }
}

FlipY3D* FlipY3D::create(float duration) {
    return createAutoreleased<FlipY3D>([&](FlipY3D* a) { return a->initWithDuration(duration); });
}

FlipY3D* FlipY3D::clone() const {
    return createAutoreleased<FlipY3D>([&](FlipY3D* a) { return a->initWithSize(Size(1, 1), _duration); });
}

void FlipY3D::update(float time) {
    const float angle = kGridPi * time;
    flipAbout(true, cosf(angle / 2.0f), sinf(angle));
}

Lens3D* Lens3D::create(float duration, const Size& gridSize, const Vec2& position, float radius) {
    return createAutoreleased<Lens3D>(
        [&](Lens3D* a) { return a->initWithDuration(duration, gridSize, position, radius); });
}

bool Lens3D::initWithDuration(float duration, const Size& gridSize, const Vec2& position, float radius) {
    if (!GridAction::initWithDuration(duration, gridSize)) return false;
    _position = Vec2(-1, -1);
    setPosition(position);
    _radius = radius;
    _lensEffect = 0.7f;
    _concave = false;
    _dirty = true;
    return true;
}

void Lens3D::setPosition(const Vec2& position) {
    if (position.equals(_position)) return;
    _position = position;
    _dirty = true;
}

Lens3D* Lens3D::clone() const { return create(_duration, _gridSize, _position, _radius); }

void Lens3D::update(float /*time*/) {
    if (!_dirty) return;
    gridEachVertex(_gridSize, [&](const Vec2& position) {
        Vec3 v = getOriginalVertex(position);
        Vec2 d = _position - Vec2(v.x, v.y);
        const float r = d.length();
        if (r < _radius) {
            float pre = (_radius - r) / _radius;
            if (pre == 0.0f) pre = 0.001f;
            const float newR = _radius * expf(logf(pre) * _lensEffect);
            if (r > 0) {
                d.normalize();
                const float length = (d * newR).length();
                v.z += _lensEffect * (_concave ? -length : length);
            }
        }
        setVertex(position, v);
    });
    _dirty = false;
}

Ripple3D* Ripple3D::create(float duration, const Size& gridSize, const Vec2& position, float radius, unsigned int waves,
                           float amplitude) {
    return createAutoreleased<Ripple3D>(
        [&](Ripple3D* a) { return a->initWithDuration(duration, gridSize, position, radius, waves, amplitude); });
}

bool Ripple3D::initWithDuration(float duration, const Size& gridSize, const Vec2& position, float radius,
                                unsigned int waves, float amplitude) {
    if (!GridAction::initWithDuration(duration, gridSize)) return false;
    _position = position;
    _radius = radius;
    _waves = waves;
    _amplitude = amplitude;
    _amplitudeRate = 1.0f;
    return true;
}

Ripple3D* Ripple3D::clone() const { return create(_duration, _gridSize, _position, _radius, _waves, _amplitude); }

void Ripple3D::update(float time) {
    gridEachVertex(_gridSize, [&](const Vec2& position) {
        Vec3 v = getOriginalVertex(position);
        const float r = (_position - Vec2(v.x, v.y)).length();
        if (r < _radius) {
            const float rr = _radius - r;
            const float rate = (rr / _radius) * (rr / _radius);
            v.z += rate * (_amplitudeRate * (_amplitude * sinf(rr * 0.1f + 2 * (kGridPi * time * _waves))));
        }
        setVertex(position, v);
    });
}

Liquid* Liquid::create(float duration, const Size& gridSize, unsigned int waves, float amplitude) {
    return createAutoreleased<Liquid>(
        [&](Liquid* a) { return a->initWithDuration(duration, gridSize, waves, amplitude); });
}

bool Liquid::initWithDuration(float duration, const Size& gridSize, unsigned int waves, float amplitude) {
    if (!GridAction::initWithDuration(duration, gridSize)) return false;
    _waves = waves;
    _amplitude = amplitude;
    _amplitudeRate = 1.0f;
    return true;
}

Liquid* Liquid::clone() const { return create(_duration, _gridSize, _waves, _amplitude); }

void Liquid::update(float time) {
    const float angle = 2 * (kGridPi * time * _waves);
    if (!gridVerticesFit(_gridSize)) return;
    // The border stays still: only the inner vertices move.
    for (int i = 1; i < _gridSize.width; ++i) {
        for (int j = 1; j < _gridSize.height; ++j) {
            const Vec2 position(static_cast<float>(i), static_cast<float>(j));
            Vec3 v = getOriginalVertex(position);
            const Vec3 rest = v;
            v.x = rest.x + sinf(rest.x * 0.01f + angle) * _amplitude * _amplitudeRate;
            v.y = rest.y + sinf(rest.y * 0.01f + angle) * _amplitude * _amplitudeRate;
            setVertex(position, v);
        }
    }
}

Waves* Waves::create(float duration, const Size& gridSize, unsigned int waves, float amplitude, bool horizontal,
                     bool vertical) {
    return createAutoreleased<Waves>(
        [&](Waves* a) { return a->initWithDuration(duration, gridSize, waves, amplitude, horizontal, vertical); });
}

bool Waves::initWithDuration(float duration, const Size& gridSize, unsigned int waves, float amplitude, bool horizontal,
                             bool vertical) {
    if (!GridAction::initWithDuration(duration, gridSize)) return false;
    _waves = waves;
    _amplitude = amplitude;
    _amplitudeRate = 1.0f;
    _horizontal = horizontal;
    _vertical = vertical;
    return true;
}

Waves* Waves::clone() const { return create(_duration, _gridSize, _waves, _amplitude, _horizontal, _vertical); }

void Waves::update(float time) {
    const float angle = 2 * (kGridPi * time * _waves);
    gridEachVertex(_gridSize, [&](const Vec2& position) {
        Vec3 v = getOriginalVertex(position);
        if (_vertical) v.x = v.x + _amplitudeRate * (_amplitude * sinf(v.y * 0.01f + angle));
        // Uses the x just moved when both are set.
        if (_horizontal) v.y = v.y + _amplitudeRate * (_amplitude * sinf(v.x * 0.01f + angle));
        setVertex(position, v);
    });
}

Twirl* Twirl::create(float duration, const Size& gridSize, const Vec2& position, unsigned int twirls, float amplitude) {
    return createAutoreleased<Twirl>(
        [&](Twirl* a) { return a->initWithDuration(duration, gridSize, position, twirls, amplitude); });
}

bool Twirl::initWithDuration(float duration, const Size& gridSize, const Vec2& position, unsigned int twirls,
                             float amplitude) {
    if (!GridAction::initWithDuration(duration, gridSize)) return false;
    _position = position;
    _twirls = twirls;
    _amplitude = amplitude;
    _amplitudeRate = 1.0f;
    return true;
}

Twirl* Twirl::clone() const { return create(_duration, _gridSize, _position, _twirls, _amplitude); }

void Twirl::update(float time) {
    const Vec2 c = _position;
    gridEachVertex(_gridSize, [&](const Vec2& position) {
        Vec3 v = getOriginalVertex(position);
        const Vec2 fromMiddle(position.x - _gridSize.width / 2.0f, position.y - _gridSize.height / 2.0f);
        const float r = fromMiddle.length();
        const float a = (_amplitude * 0.1f * _amplitudeRate) * (r * cosf(2 * (kGridPi * time * _twirls) + kGridPi / 2));
        const float dx = v.x - c.x, dy = v.y - c.y;
        v.x = c.x + (dy * sinf(a) + dx * cosf(a));
        v.y = c.y + (dy * cosf(a) - dx * sinf(a));
        setVertex(position, v);
    });
}

} // namespace talvik2d
