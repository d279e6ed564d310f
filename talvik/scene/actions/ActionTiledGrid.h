#pragma once

#include <vector>

#include "scene/actions/ActionGrid.h"

namespace talvik2d {

// Tiles shrink to nothing in a sweep from the bottom left towards the top right.
class FadeOutTRTiles : public TiledGrid3DAction {
public:
    static FadeOutTRTiles* create(float duration, const Size& gridSize);

    virtual float testFunc(const Size& pos, float time);
    virtual void transformTile(const Vec2& pos, float distance);
    void turnOnTile(const Vec2& pos);
    void turnOffTile(const Vec2& pos);

    FadeOutTRTiles* clone() const override;
    void update(float time) override;
};

// Tiles shrink to nothing in a sweep from the top right towards the bottom left.
class FadeOutBLTiles : public FadeOutTRTiles {
public:
    static FadeOutBLTiles* create(float duration, const Size& gridSize);

    float testFunc(const Size& pos, float time) override;
    FadeOutBLTiles* clone() const override;
};

// Tiles flatten to nothing row by row from the bottom up.
class FadeOutUpTiles : public FadeOutTRTiles {
public:
    static FadeOutUpTiles* create(float duration, const Size& gridSize);

    float testFunc(const Size& pos, float time) override;
    void transformTile(const Vec2& pos, float distance) override;
    FadeOutUpTiles* clone() const override;
};

// Tiles flatten to nothing row by row from the top down.
class FadeOutDownTiles : public FadeOutUpTiles {
public:
    static FadeOutDownTiles* create(float duration, const Size& gridSize);

    float testFunc(const Size& pos, float time) override;
    FadeOutDownTiles* clone() const override;
};

// Tiles go off one by one in an order shuffled at start from the seed (rand, reseeded with srand unless
// the seed is all bits set).
class TurnOffTiles : public TiledGrid3DAction {
public:
    static TurnOffTiles* create(float duration, const Size& gridSize);
    static TurnOffTiles* create(float duration, const Size& gridSize, unsigned int seed);
    bool initWithDuration(float duration, const Size& gridSize, unsigned int seed);

    void turnOnTile(const Vec2& pos);
    void turnOffTile(const Vec2& pos);
    // As ShuffleTiles::shuffle.
    void shuffle(unsigned int* array, unsigned int len);
    // The order drawn at start: at time t the first t x count tiles of it are off.
    const std::vector<unsigned int>& getTilesOrder() const { return _tilesOrder; }

    TurnOffTiles* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float time) override;

protected:
    unsigned int _seed = 0;
    unsigned int _tilesCount = 0;
    std::vector<unsigned int> _tilesOrder;
};

// Every corner of every tile jumps by its own random offset within the range each frame.
class ShakyTiles3D : public TiledGrid3DAction {
public:
    static ShakyTiles3D* create(float duration, const Size& gridSize, int range, bool shakeZ);
    bool initWithDuration(float duration, const Size& gridSize, int range, bool shakeZ);

    ShakyTiles3D* clone() const override;
    void update(float time) override;

protected:
    int _randrange = 0;
    bool _shakeZ = false;
};

// The shaky tiles' offsets drawn once, on the first update; the tiles then stay where they fell.
class ShatteredTiles3D : public TiledGrid3DAction {
public:
    static ShatteredTiles3D* create(float duration, const Size& gridSize, int range, bool shatterZ);
    bool initWithDuration(float duration, const Size& gridSize, int range, bool shatterZ);

    ShatteredTiles3D* clone() const override;
    void update(float time) override;

protected:
    int _randrange = 0;
    bool _once = false;
    bool _shatterZ = false;
};

// One tile of a shuffle: its shift now and the shift to its place, in tiles.
struct ShuffleTile {
    Vec2 position;
    Vec2 startPosition;
    Size delta;
};

// Tiles slide to the places of an order shuffled at start from the seed (as TurnOffTiles).
class ShuffleTiles : public TiledGrid3DAction {
public:
    static ShuffleTiles* create(float duration, const Size& gridSize, unsigned int seed);
    bool initWithDuration(float duration, const Size& gridSize, unsigned int seed);

    // A Fisher-Yates pass over the array from its end, one rand() draw per entry.
    void shuffle(unsigned int* array, unsigned int len);
    Size getDelta(const Size& pos) const;
    void placeTile(const Vec2& pos, const ShuffleTile& tile);
    const std::vector<unsigned int>& getTilesOrder() const { return _tilesOrder; }

    ShuffleTiles* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float time) override;

protected:
    unsigned int _seed = 0;
    unsigned int _tilesCount = 0;
    std::vector<unsigned int> _tilesOrder;
    std::vector<ShuffleTile> _tiles;
};

// Tiles ride a wave in z, each tile flat.
class WavesTiles3D : public GridAmplitudeAction<TiledGrid3DAction> {
public:
    static WavesTiles3D* create(float duration, const Size& gridSize, unsigned int waves, float amplitude);
    bool initWithDuration(float duration, const Size& gridSize, unsigned int waves, float amplitude);

    WavesTiles3D* clone() const override;
    void update(float time) override;

protected:
    unsigned int _waves = 0;
};

// Tiles jump in z, neighbours in opposite phase.
class JumpTiles3D : public GridAmplitudeAction<TiledGrid3DAction> {
public:
    static JumpTiles3D* create(float duration, const Size& gridSize, unsigned int numberOfJumps, float amplitude);
    bool initWithDuration(float duration, const Size& gridSize, unsigned int numberOfJumps, float amplitude);

    JumpTiles3D* clone() const override;
    void update(float time) override;

protected:
    unsigned int _jumps = 0;
};

// The rows slide out of the window, even rows to the left and odd rows to the right.
class SplitRows : public TiledGrid3DAction {
public:
    static SplitRows* create(float duration, unsigned int rows);
    bool initWithDuration(float duration, unsigned int rows);

    SplitRows* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float time) override;

protected:
    unsigned int _rows = 0;
    Size _winSize;
};

// The columns slide out of the window, even columns down and odd columns up.
class SplitCols : public TiledGrid3DAction {
public:
    static SplitCols* create(float duration, unsigned int cols);
    bool initWithDuration(float duration, unsigned int cols);

    SplitCols* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float time) override;

protected:
    unsigned int _cols = 0;
    Size _winSize;
};

} // namespace talvik2d
