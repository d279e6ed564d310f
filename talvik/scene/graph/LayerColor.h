#pragma once

#include <array>

#include "renderer/BlendFunc.h"
#include "renderer/CustomCommand.h"
#include "runtime/Rgba8Color.h"
#include "runtime/RgbaFloatColor.h"
#include "scene/graph/Layer.h"

namespace talvik2d {

// A layer that fills its rectangle with one colour (per-corner colours in subclasses), drawn by one
// custom command.
class LayerColor : public Layer {
public:
    static LayerColor* create();
    static LayerColor* create(const Rgba8Color& color, float width, float height);
    static LayerColor* create(const Rgba8Color& color);

    ~LayerColor() override;

    std::string getDescription() const override;
    void setContentSize(const Size& size) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    bool init() override;
    void updateColor() override;

    virtual const BlendFunc& getBlendFunc() const { return _blendFunc; }
    virtual void setBlendFunc(const BlendFunc& blendFunc) { _blendFunc = blendFunc; }

    bool initWithColor(const Rgba8Color& color, float width, float height);
    bool initWithColor(const Rgba8Color& color);
    void changeWidthAndHeight(float width, float height) { setContentSize(Size(width, height)); }
    void changeWidth(float width) { setContentSize(Size(width, _contentSize.height)); }
    void changeHeight(float height) { setContentSize(Size(_contentSize.width, height)); }

    // Corners 0 (0, 0), 1 (w, 0), 2 (0, h), 3 (w, h) and their colours.
    const Vec2* getSquareVertices() const { return _squareVertices; }
    const RgbaFloatColor* getSquareColors() const { return _squareColors; }

protected:
    LayerColor();
    // The corners in world space and their colours, as a visit left them.
    struct Strip {
        std::array<Vec3, 4> vertices;
        std::array<RgbaFloatColor, 4> colours;
    };
    void onDraw(const Mat4& transform, uint32_t flags, const Strip& strip);
    void takeProgramState();

    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    Vec2 _squareVertices[4];
    RgbaFloatColor _squareColors[4];
    CustomCommand _customCommand;
    Vec3 _noMVPVertices[4];
};

} // namespace talvik2d
