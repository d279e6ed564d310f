#include "scene/actions/ActionTiledGrid.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "runtime/Director.h"
#include "scene/extras/NodeGrid.h"
#include "scene/extras/TiledGrid3D.h"
#include "runtime/SaturatedInt.h"

namespace talvik2d {

namespace {
// Whether a tiled grid of that size can exist; the loops over a larger one would only run long (or, past an
// int, forever) without a tile to move.
bool tiledGridFits(double columns, double rows) { return columns * rows <= TiledGrid3D::kMaxTiles; }

// Calls f(i, j) for every tile position of the grid, columns outer.
template <class F> void tiledGridEachTile(const Size& gridSize, F&& f) {
    if (!tiledGridFits(gridSize.width, gridSize.height)) return;
    for (int i = 0; i < gridSize.width; ++i)
        for (int j = 0; j < gridSize.height; ++j) f(Vec2(static_cast<float>(i), static_cast<float>(j)));
}
} // namespace

FadeOutTRTiles* FadeOutTRTiles::create(float duration, const Size& gridSize) {
    return createAutoreleased<FadeOutTRTiles>(
        [&](FadeOutTRTiles* a) { return a->GridAction::initWithDuration(duration, gridSize); });
}

FadeOutTRTiles* FadeOutTRTiles::clone() const { return create(_duration, _gridSize); }

float FadeOutTRTiles::testFunc(const Size& pos, float time) {
    const float s = _gridSize.width * time + _gridSize.height * time;
    if (s == 0.0f) return 1.0f;
    return powf((pos.width + pos.height) / s, 6);
}

void FadeOutTRTiles::turnOnTile(const Vec2& pos) { setTile(pos, getOriginalTile(pos)); }

void FadeOutTRTiles::turnOffTile(const Vec2& pos) { setTile(pos, Quad3()); }

void FadeOutTRTiles::transformTile(const Vec2& pos, float distance) {
    Quad3 coords = getOriginalTile(pos);
    const Vec2 step = getGridStep();
    const float hx = step.x * 0.5f * (1.0f - distance), hy = step.y * 0.5f * (1.0f - distance);
    coords.bl += Vec3(hx, hy, 0);
    coords.br += Vec3(-hx, hy, 0);
    coords.tl += Vec3(hx, -hy, 0);
    coords.tr += Vec3(-hx, -hy, 0);
    setTile(pos, coords);
}

void FadeOutTRTiles::update(float time) {
    tiledGridEachTile(_gridSize, [&](const Vec2& pos) {
        const float distance = testFunc(Size(pos.x, pos.y), time);
        if (distance == 0.0f)
            turnOffTile(pos);
        else if (distance < 1.0f)
            transformTile(pos, distance);
        else
            turnOnTile(pos);
    });
}

FadeOutBLTiles* FadeOutBLTiles::create(float duration, const Size& gridSize) {
    return createAutoreleased<FadeOutBLTiles>(
        [&](FadeOutBLTiles* a) { return a->GridAction::initWithDuration(duration, gridSize); });
}

FadeOutBLTiles* FadeOutBLTiles::clone() const { return create(_duration, _gridSize); }

float FadeOutBLTiles::testFunc(const Size& pos, float time) {
    const float s = pos.width + pos.height;
    if (s == 0.0f) return 1.0f;
    return powf(((1.0f - time) * _gridSize.height + (1.0f - time) * _gridSize.width) / s, 6);
}

FadeOutUpTiles* FadeOutUpTiles::create(float duration, const Size& gridSize) {
    return createAutoreleased<FadeOutUpTiles>(
        [&](FadeOutUpTiles* a) { return a->GridAction::initWithDuration(duration, gridSize); });
}

FadeOutUpTiles* FadeOutUpTiles::clone() const { return create(_duration, _gridSize); }

float FadeOutUpTiles::testFunc(const Size& pos, float time) {
    const float s = _gridSize.height * time;
    if (s == 0.0f) return 1.0f;
    return powf(pos.height / s, 6);
}

void FadeOutUpTiles::transformTile(const Vec2& pos, float distance) {
    Quad3 coords = getOriginalTile(pos);
    const float hy = (1.0f - distance) * (getGridStep().y * 0.5f);
    coords.bl.y += hy;
    coords.br.y += hy;
    coords.tl.y -= hy;
    coords.tr.y -= hy;
    setTile(pos, coords);
}

FadeOutDownTiles* FadeOutDownTiles::create(float duration, const Size& gridSize) {
    return createAutoreleased<FadeOutDownTiles>(
        [&](FadeOutDownTiles* a) { return a->GridAction::initWithDuration(duration, gridSize); });
}

FadeOutDownTiles* FadeOutDownTiles::clone() const { return create(_duration, _gridSize); }

float FadeOutDownTiles::testFunc(const Size& pos, float time) {
    return powf(((1.0f - time) * _gridSize.height) / (pos.height > 0 ? pos.height : 0.1f), 6);
}

namespace {
// Reseeds rand() unless the seed is all bits set, then fills order with 0 .. count - 1 shuffled.
template <class A>
unsigned int tiledGridDrawOrder(A* action, unsigned int seed, const Size& gridSize, std::vector<unsigned int>& order) {
    if (seed != static_cast<unsigned int>(-1)) std::srand(seed);
    // Only a size a tiled grid can hold has tiles: under one row the row arithmetic would divide by zero,
    // and a huge one would ask for an order no grid could show.
    const bool hasTiles = gridSize.width >= 1 && gridSize.height >= 1 && tiledGridFits(gridSize.width, gridSize.height);
    const unsigned int count = hasTiles ? saturated<unsigned>(gridSize.width * gridSize.height) : 0;
    order.resize(count);
    for (unsigned int k = 0; k < count; ++k) order[k] = k;
    action->shuffle(order.data(), count);
    return count;
}

void tiledGridShuffle(unsigned int* array, unsigned int len) {
    for (int k = static_cast<int>(len) - 1; k >= 0; --k) {
        const unsigned int m = static_cast<unsigned int>(std::rand()) % static_cast<unsigned int>(k + 1);
        std::swap(array[k], array[m]);
    }
}

// One draw per coordinate: the x of the four corners, then their y, then (when asked) their z.
void tiledGridShakeQuad(Quad3& q, int range, bool withZ, int (*offset)(int)) {
    Vec3* corners[4] = {&q.bl, &q.br, &q.tl, &q.tr};
    for (Vec3* c : corners) c->x += offset(range);
    for (Vec3* c : corners) c->y += offset(range);
    if (withZ)
        for (Vec3* c : corners) c->z += offset(range);
}

// Truncates toward zero within [lo, hi] (NaN gives lo): script times and positions can be anything, and
// a float out of an integer's range has no conversion.
double tiledGridTruncate(double value, double lo, double hi) {
    if (!(value >= lo)) return lo;
    if (value > hi) return hi;
    return std::trunc(value);
}

} // namespace

TurnOffTiles* TurnOffTiles::create(float duration, const Size& gridSize) { return create(duration, gridSize, 0); }

TurnOffTiles* TurnOffTiles::create(float duration, const Size& gridSize, unsigned int seed) {
    return createAutoreleased<TurnOffTiles>(
        [&](TurnOffTiles* a) { return a->initWithDuration(duration, gridSize, seed); });
}

bool TurnOffTiles::initWithDuration(float duration, const Size& gridSize, unsigned int seed) {
    if (!GridAction::initWithDuration(duration, gridSize)) return false;
    _seed = seed;
    return true;
}

TurnOffTiles* TurnOffTiles::clone() const { return create(_duration, _gridSize, _seed); }

void TurnOffTiles::turnOnTile(const Vec2& pos) { setTile(pos, getOriginalTile(pos)); }

void TurnOffTiles::turnOffTile(const Vec2& pos) { setTile(pos, Quad3()); }

void TurnOffTiles::shuffle(unsigned int* array, unsigned int len) { tiledGridShuffle(array, len); }

void TurnOffTiles::startWithTarget(Node* target) {
    TiledGrid3DAction::startWithTarget(target);
    _tilesCount = tiledGridDrawOrder(this, _seed, _gridSize, _tilesOrder);
}

void TurnOffTiles::update(float time) {
    if (_tilesCount == 0) return;
    const auto l = saturated<unsigned>(tiledGridTruncate(_tilesCount * time, 0, _tilesCount));
    const auto rows = saturated<unsigned>(_gridSize.height);
    for (unsigned int n = 0; n < _tilesCount; ++n) {
        const unsigned int v = _tilesOrder[n];
        const Vec2 pos(static_cast<float>(saturated<unsigned>(v / _gridSize.height)), static_cast<float>(v % rows));
        if (n < l)
            turnOffTile(pos);
        else
            turnOnTile(pos);
    }
}

ShakyTiles3D* ShakyTiles3D::create(float duration, const Size& gridSize, int range, bool shakeZ) {
    return createAutoreleased<ShakyTiles3D>(
        [&](ShakyTiles3D* a) { return a->initWithDuration(duration, gridSize, range, shakeZ); });
}

bool ShakyTiles3D::initWithDuration(float duration, const Size& gridSize, int range, bool shakeZ) {
    if (!GridAction::initWithDuration(duration, gridSize)) return false;
    _randrange = range;
    _shakeZ = shakeZ;
    return true;
}

ShakyTiles3D* ShakyTiles3D::clone() const { return create(_duration, _gridSize, _randrange, _shakeZ); }

void ShakyTiles3D::update(float /*time*/) {
    tiledGridEachTile(_gridSize, [&](const Vec2& pos) {
        Quad3 coords = getOriginalTile(pos);
        tiledGridShakeQuad(coords, _randrange, _shakeZ, &GridAction::randomOffset);
        setTile(pos, coords);
    });
}

ShatteredTiles3D* ShatteredTiles3D::create(float duration, const Size& gridSize, int range, bool shatterZ) {
    return createAutoreleased<ShatteredTiles3D>(
        [&](ShatteredTiles3D* a) { return a->initWithDuration(duration, gridSize, range, shatterZ); });
}

bool ShatteredTiles3D::initWithDuration(float duration, const Size& gridSize, int range, bool shatterZ) {
    if (!GridAction::initWithDuration(duration, gridSize)) return false;
    _once = false;
    _randrange = range;
    _shatterZ = shatterZ;
    return true;
}

ShatteredTiles3D* ShatteredTiles3D::clone() const { return create(_duration, _gridSize, _randrange, _shatterZ); }

void ShatteredTiles3D::update(float /*time*/) {
    if (_once) return;
    tiledGridEachTile(_gridSize, [&](const Vec2& pos) {
        Quad3 coords = getOriginalTile(pos);
        tiledGridShakeQuad(coords, _randrange, _shatterZ, &GridAction::randomOffset);
        setTile(pos, coords);
    });
    _once = true;
}

ShuffleTiles* ShuffleTiles::create(float duration, const Size& gridSize, unsigned int seed) {
    return createAutoreleased<ShuffleTiles>(
        [&](ShuffleTiles* a) { return a->initWithDuration(duration, gridSize, seed); });
}

bool ShuffleTiles::initWithDuration(float duration, const Size& gridSize, unsigned int seed) {
    if (!GridAction::initWithDuration(duration, gridSize)) return false;
    _seed = seed;
    return true;
}

ShuffleTiles* ShuffleTiles::clone() const { return create(_duration, _gridSize, _seed); }

void ShuffleTiles::shuffle(unsigned int* array, unsigned int len) { tiledGridShuffle(array, len); }

Size ShuffleTiles::getDelta(const Size& pos) const {
    if (_tilesCount == 0 || !(pos.width >= 0 && pos.height >= 0)) return Size();
    const auto idx = static_cast<unsigned int>(
        tiledGridTruncate(static_cast<double>(pos.width) * _gridSize.height + pos.height, 0, _tilesCount));
    const auto rows = saturated<unsigned>(_gridSize.height);
    if (idx >= _tilesCount) return Size();
    const unsigned int v = _tilesOrder[idx];
    const unsigned int column = v / rows, row = v % rows;
    return Size(static_cast<float>(saturatedInt(column - pos.width)),
                static_cast<float>(saturatedInt(row - pos.height)));
}

void ShuffleTiles::placeTile(const Vec2& pos, const ShuffleTile& tile) {
    Quad3 coords = getOriginalTile(pos);
    const Vec2 step = getGridStep();
    const auto offX = static_cast<float>(tiledGridTruncate(step.x * tile.position.x, INT_MIN, INT_MAX));
    const auto offY = static_cast<float>(tiledGridTruncate(step.y * tile.position.y, INT_MIN, INT_MAX));
    for (Vec3* corner : {&coords.bl, &coords.br, &coords.tl, &coords.tr}) {
        corner->x += offX;
        corner->y += offY;
    }
    setTile(pos, coords);
}

void ShuffleTiles::startWithTarget(Node* target) {
    TiledGrid3DAction::startWithTarget(target);
    _tilesCount = tiledGridDrawOrder(this, _seed, _gridSize, _tilesOrder);
    _tiles.clear();
    _tiles.reserve(_tilesCount);
    tiledGridEachTile(_gridSize, [&](const Vec2& pos) {
        if (_tiles.size() >= _tilesCount) return;
        _tiles.push_back(ShuffleTile{pos, pos, getDelta(Size(pos.x, pos.y))});
    });
}

void ShuffleTiles::update(float time) {
    for (ShuffleTile& tile : _tiles) {
        tile.position = Vec2(tile.delta.width, tile.delta.height) * time;
        placeTile(tile.startPosition, tile);
    }
}

WavesTiles3D* WavesTiles3D::create(float duration, const Size& gridSize, unsigned int waves, float amplitude) {
    return createAutoreleased<WavesTiles3D>(
        [&](WavesTiles3D* a) { return a->initWithDuration(duration, gridSize, waves, amplitude); });
}

bool WavesTiles3D::initWithDuration(float duration, const Size& gridSize, unsigned int waves, float amplitude) {
    if (!GridAction::initWithDuration(duration, gridSize)) return false;
    _waves = waves;
    _amplitude = amplitude;
    _amplitudeRate = 1.0f;
    return true;
}

WavesTiles3D* WavesTiles3D::clone() const { return create(_duration, _gridSize, _waves, _amplitude); }

void WavesTiles3D::update(float time) {
    tiledGridEachTile(_gridSize, [&](const Vec2& pos) {
        Quad3 coords = getOriginalTile(pos);
        const float z =
            _amplitudeRate * (_amplitude * sinf(2 * (kGridPi * time * _waves) + (coords.bl.y + coords.bl.x) * 0.01f));
        coords.bl.z = coords.br.z = coords.tl.z = coords.tr.z = z; // replaces the rest z: the tile stays flat
        setTile(pos, coords);
    });
}

JumpTiles3D* JumpTiles3D::create(float duration, const Size& gridSize, unsigned int numberOfJumps, float amplitude) {
    return createAutoreleased<JumpTiles3D>(
        [&](JumpTiles3D* a) { return a->initWithDuration(duration, gridSize, numberOfJumps, amplitude); });
}

bool JumpTiles3D::initWithDuration(float duration, const Size& gridSize, unsigned int numberOfJumps, float amplitude) {
    if (!GridAction::initWithDuration(duration, gridSize)) return false;
    _jumps = numberOfJumps;
    _amplitude = amplitude;
    _amplitudeRate = 1.0f;
    return true;
}

JumpTiles3D* JumpTiles3D::clone() const { return create(_duration, _gridSize, _jumps, _amplitude); }

void JumpTiles3D::update(float time) {
    const float even = sinf(2 * (kGridPi * time * _jumps));
    const float odd = sinf(((_jumps * time) * 2 + 1) * kGridPi);
    tiledGridEachTile(_gridSize, [&](const Vec2& pos) {
        Quad3 coords = getOriginalTile(pos);
        const bool isEven = (saturatedInt(pos.x) + saturatedInt(pos.y)) % 2 == 0;
        const float m = _amplitudeRate * (_amplitude * (isEven ? even : odd));
        coords.bl.z += m;
        coords.br.z += m;
        coords.tl.z += m;
        coords.tr.z += m;
        setTile(pos, coords);
    });
}

SplitRows* SplitRows::create(float duration, unsigned int rows) {
    return createAutoreleased<SplitRows>([&](SplitRows* a) { return a->initWithDuration(duration, rows); });
}

bool SplitRows::initWithDuration(float duration, unsigned int rows) {
    _rows = rows;
    return GridAction::initWithDuration(duration, Size(1.0f, static_cast<float>(rows)));
}

SplitRows* SplitRows::clone() const { return create(_duration, _rows); }

void SplitRows::startWithTarget(Node* target) {
    TiledGrid3DAction::startWithTarget(target);
    _winSize = Director::getInstance()->getWinSizeInPixels();
}

void SplitRows::update(float time) {
    if (!tiledGridFits(1, _rows)) return;
    for (unsigned int j = 0; j < _rows; ++j) {
        const Vec2 pos(0.0f, static_cast<float>(j));
        Quad3 coords = getOriginalTile(pos);
        const float direction = (j % 2 == 0) ? -1.0f : 1.0f;
        const float d = direction * _winSize.width * time;
        coords.bl.x += d;
        coords.br.x += d;
        coords.tl.x += d;
        coords.tr.x += d;
        setTile(pos, coords);
    }
}

SplitCols* SplitCols::create(float duration, unsigned int cols) {
    return createAutoreleased<SplitCols>([&](SplitCols* a) { return a->initWithDuration(duration, cols); });
}

bool SplitCols::initWithDuration(float duration, unsigned int cols) {
    _cols = cols;
    return GridAction::initWithDuration(duration, Size(static_cast<float>(cols), 1.0f));
}

SplitCols* SplitCols::clone() const { return create(_duration, _cols); }

void SplitCols::startWithTarget(Node* target) {
    TiledGrid3DAction::startWithTarget(target);
    _winSize = Director::getInstance()->getWinSizeInPixels();
}

void SplitCols::update(float time) {
    if (!tiledGridFits(_cols, 1)) return;
    for (unsigned int i = 0; i < _cols; ++i) {
        const Vec2 pos(static_cast<float>(i), 0.0f);
        Quad3 coords = getOriginalTile(pos);
        const float direction = (i % 2 == 0) ? -1.0f : 1.0f;
        const float d = direction * _winSize.height * time;
        coords.bl.y += d;
        coords.br.y += d;
        coords.tl.y += d;
        coords.tr.y += d;
        setTile(pos, coords);
    }
}

} // namespace talvik2d
