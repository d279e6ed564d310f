#include "scene/actions/ActionTiledGrid.h"

#include <cmath>

#include "runtime/Director.h"
#include "scene/extras/NodeGrid.h"

namespace talvik2d {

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
    const GridBase* grid = _gridNodeTarget ? _gridNodeTarget->getGrid() : nullptr;
    const Vec2 step = grid ? grid->getStep() : Vec2();
    const float hx = step.x * 0.5f * (1.0f - distance), hy = step.y * 0.5f * (1.0f - distance);
    coords.bl += Vec3(hx, hy, 0);
    coords.br += Vec3(-hx, hy, 0);
    coords.tl += Vec3(hx, -hy, 0);
    coords.tr += Vec3(-hx, -hy, 0);
    setTile(pos, coords);
}

void FadeOutTRTiles::update(float time) {
    for (int i = 0; i < _gridSize.width; ++i) {
        for (int j = 0; j < _gridSize.height; ++j) {
            const Vec2 pos(static_cast<float>(i), static_cast<float>(j));
            const float distance = testFunc(Size(pos.x, pos.y), time);
            if (distance == 0.0f)
                turnOffTile(pos);
            else if (distance < 1.0f)
                transformTile(pos, distance);
            else
                turnOnTile(pos);
        }
    }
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

} // namespace talvik2d
