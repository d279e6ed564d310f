#pragma once

#include "renderer/BlendFunc.h"
#include "renderer/ColorTexVertex2D.h"
#include "renderer/CustomCommand.h"
#include "runtime/Vec2.h"
#include "scene/graph/Node.h"

namespace talvik2d {

class Sprite;

// Shows part of a sprite by a percentage: a radial wipe around a midpoint, or a bar growing from it.
// The sprite is held, not a child; its quad is redrawn as a fan or strips by one custom command.
class ProgressTimer : public Node {
public:
    enum class Type { RADIAL = 0, BAR = 1 };

    static ProgressTimer* create(Sprite* sprite);
    ~ProgressTimer() override;

    bool initWithSprite(Sprite* sprite);

    Type getType() const { return _type; }
    void setType(Type type);
    float getPercentage() const { return _percentage; }
    // Clamped to 0..100.
    void setPercentage(float percentage);
    Sprite* getSprite() const { return _sprite; }
    // A null sprite is ignored.
    void setSprite(Sprite* sprite);
    bool isReverseDirection() const { return _reverseDirection; }
    void setReverseDirection(bool reverse);
    const Vec2& getMidpoint() const { return _midpoint; }
    // Each coordinate clamped to 0..1.
    void setMidpoint(const Vec2& point);
    const Vec2& getBarChangeRate() const { return _barChangeRate; }
    void setBarChangeRate(const Vec2& rate) { _barChangeRate = rate; }

    void setColor(const Rgb8Color& color) override;
    const Rgb8Color& getColor() const override;
    void setOpacity(uint8_t opacity) override;
    uint8_t getOpacity() const override;

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    // The built geometry, for inspection: 0 vertices before the first update.
    int getVertexCount() const { return _vertexDataCount; }
    const ColorTexVertex2D* getVertexData() const { return _vertexData; }

protected:
    ProgressTimer();

    virtual void updateColor();
    void takeProgramState();
    void updateProgress();
    void updateRadial();
    void updateBar();
    // What a visit draws: the vertices (the timer's own, or a copy while they may change before the frame is
    // drawn) and how.
    struct Shape {
        const ColorTexVertex2D* vertices = nullptr;
        int count = 0;
        Type type = Type::RADIAL;
        bool reverse = false;
        unsigned int texture = 0;
        BlendFunc blend;
    };
    void onDraw(const Mat4& transform, const Shape& shape);
    Vec2 textureCoordFromAlphaPoint(Vec2 alpha) const;
    Vec2 vertexFromAlphaPoint(const Vec2& alpha) const;
    Vec2 boundaryTexCoord(int index) const;
    void setVertex(int index, const Vec2& alpha);

    Type _type = Type::RADIAL;
    Vec2 _midpoint;
    Vec2 _barChangeRate;
    float _percentage = 0.0f;
    Sprite* _sprite = nullptr;
    // At most 7 (radial) or 8 (reversed bar) vertices: a fixed array, nothing to allocate.
    static constexpr int kMaxVertices = 8;
    int _vertexDataCount = 0;
    ColorTexVertex2D _vertexData[kMaxVertices];
    CustomCommand _customCommand;
    bool _reverseDirection = false;
};

} // namespace talvik2d
