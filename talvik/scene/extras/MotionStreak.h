#pragma once

#include <string>
#include <vector>

#include "renderer/BlendFunc.h"
#include "renderer/CustomCommand.h"
#include "runtime/Rgb8Color.h"
#include "runtime/Vec2.h"
#include "scene/graph/Node.h"
#include "scene/graph/TextureProtocol.h"

namespace talvik2d {

class Texture2D;

// A fading textured ribbon behind a moving point: setting the position moves the head, and every frame
// the collected points fade, die and are joined into one triangle strip of the stroke's width.
class MotionStreak : public Node, public TextureProtocol {
public:
    // Null for a fade time of 0 or less.
    static MotionStreak* create(float fade, float minSeg, float stroke, const Rgb8Color& color, Texture2D* texture);
    static MotionStreak* create(float fade, float minSeg, float stroke, const Rgb8Color& color,
                                const std::string& imagePath);
    ~MotionStreak() override;

    bool initWithFade(float fade, float minSeg, float stroke, const Rgb8Color& color, Texture2D* texture);
    bool initWithFade(float fade, float minSeg, float stroke, const Rgb8Color& color, const std::string& imagePath);

    void tintWithColor(const Rgb8Color& color);
    void reset();

    Texture2D* getTexture() const override { return _texture; }
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    bool isFastMode() const { return _fastMode; }
    void setFastMode(bool fastMode) { _fastMode = fastMode; }
    bool isStartingPositionInitialized() const { return _startingPositionInitialized; }
    void setStartingPositionInitialized(bool initialized) { _startingPositionInitialized = initialized; }
    float getStroke() const { return _stroke; }
    void setStroke(float stroke) { _stroke = stroke; }

    void setPosition(const Vec2& position) override;
    void setPosition(float x, float y) override;
    const Vec2& getPosition() const override { return _positionR; }
    void getPosition(float* x, float* y) const override;
    void setPositionX(float x) override;
    float getPositionX() const override { return _positionR.x; }
    void setPositionY(float y) override;
    float getPositionY() const override { return _positionR.y; }
    Vec3 getPosition3D() const override;

    // The fade is carried by the vertex alphas: opacity is not used.
    void setOpacity(uint8_t /*opacity*/) override {}
    uint8_t getOpacity() const override { return 0; }
    void setOpacityModifyRGB(bool /*value*/) override {}
    bool isOpacityModifyRGB() const override { return false; }

    void update(float delta) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    // The live points and their ribbon vertices, for inspection.
    unsigned int getPointCount() const { return _nuPoints; }
    unsigned int getMaxPoints() const { return _maxPoints; }
    const Vec2* getPointVertices() const { return _pointVertexes.data(); }
    const Vec2* getVertices() const { return _vertices.data(); }
    const unsigned char* getColors() const { return _colorPointer.data(); }

protected:
    MotionStreak();
    // What a visit draws: the ribbon's arrays (the streak's own, or copies while they may change before the
    // frame is drawn) and how.
    struct Ribbon {
        const Vec2* positions;
        const unsigned char* colours;
        const float* texCoords;
        int count;
        Texture2D* texture;
        BlendFunc blend;
    };
    void onDraw(const Mat4& transform, const Ribbon& ribbon);

    bool _fastMode = false;
    bool _startingPositionInitialized = false;
    Texture2D* _texture = nullptr;
    BlendFunc _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    Vec2 _positionR;
    float _stroke = 0.0f;
    float _fadeDelta = 0.0f;
    float _minSeg = 0.0f;
    unsigned int _maxPoints = 0;
    unsigned int _nuPoints = 0;
    unsigned int _previousNuPoints = 0;
    std::vector<Vec2> _pointVertexes;
    std::vector<float> _pointState;
    std::vector<Vec2> _vertices;
    std::vector<unsigned char> _colorPointer;
    std::vector<float> _texCoords;
    CustomCommand _customCommand;
};

} // namespace talvik2d
