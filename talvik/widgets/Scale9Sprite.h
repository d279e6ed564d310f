#pragma once

#include <string>

#include "renderer/BlendFunc.h"
#include "renderer/TrianglesCommand.h"
#include "runtime/Rect.h"
#include "scene/graph/BlendProtocol.h"
#include "scene/graph/Node.h"

namespace talvik2d {

class Sprite;
class SpriteBatchNode;
class SpriteFrame;
struct TexturedVertex;

namespace ui {

// One image cut by its cap insets into a 3 x 3 grid whose corners keep their size while the node is
// resized; or drawn plainly (a stretched 2 x 2 grid, or the sprite itself when nine-slice is off).
class Scale9Sprite : public Node, public BlendProtocol {
public:
    enum class State { NORMAL = 0, GRAY = 1 };
    enum class RenderingType { PLAIN = 0, SLICED = 1 };

    static Scale9Sprite* create();
    static Scale9Sprite* create(const std::string& file, const Rect& rect, const Rect& capInsets);
    static Scale9Sprite* create(const std::string& file, const Rect& rect);
    static Scale9Sprite* create(const Rect& capInsets, const std::string& file);
    static Scale9Sprite* create(const std::string& file);
    static Scale9Sprite* createWithSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets);
    static Scale9Sprite* createWithSpriteFrame(SpriteFrame* spriteFrame);
    static Scale9Sprite* createWithSpriteFrameName(const std::string& spriteFrameName, const Rect& capInsets);
    static Scale9Sprite* createWithSpriteFrameName(const std::string& spriteFrameName);

    ~Scale9Sprite() override;

    virtual bool initWithFile(const std::string& file, const Rect& rect, const Rect& capInsets);
    virtual bool initWithFile(const std::string& file, const Rect& rect);
    virtual bool initWithFile(const Rect& capInsets, const std::string& file);
    virtual bool initWithFile(const std::string& file);
    virtual bool initWithSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets);
    virtual bool initWithSpriteFrame(SpriteFrame* spriteFrame);
    virtual bool initWithSpriteFrameName(const std::string& spriteFrameName, const Rect& capInsets);
    virtual bool initWithSpriteFrameName(const std::string& spriteFrameName);
    virtual bool init(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets);
    virtual bool init(Sprite* sprite, const Rect& rect, const Rect& capInsets);
    virtual bool init(Sprite* sprite, const Rect& rect, bool rotated, const Vec2& offset, const Size& originalSize,
                      const Rect& capInsets);
    virtual bool initFromBatch(SpriteBatchNode* batchNode, const Rect& rect, bool rotated, const Rect& capInsets);
    virtual bool initFromBatch(SpriteBatchNode* batchNode, const Rect& rect, const Rect& capInsets);
    void setBlendFunc(const BlendFunc& blendFunc) override;
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }
    virtual bool updateWithSprite(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets);
    virtual bool updateWithSprite(Sprite* sprite, const Rect& rect, bool rotated, const Vec2& offset,
                                  const Size& originalSize, const Rect& capInsets);
    virtual void setSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets = Rect::ZERO);
    virtual void setFlippedX(bool flippedX);
    virtual bool isFlippedX() const { return _flippedX; }
    virtual void setFlippedY(bool flippedY);
    virtual bool isFlippedY() const { return _flippedY; }

    Scale9Sprite* resizableSpriteWithCapInsets(const Rect& capInsets) const;

    void setCapInsets(const Rect& insets);
    const Rect& getCapInsets() const { return _capInsets; }
    void setInsetLeft(float leftInset);
    float getInsetLeft() const { return _insetLeft; }
    void setInsetTop(float topInset);
    float getInsetTop() const { return _insetTop; }
    void setInsetRight(float rightInset);
    float getInsetRight() const { return _insetRight; }
    void setInsetBottom(float bottomInset);
    float getInsetBottom() const { return _insetBottom; }
    void setPreferredSize(const Size& size) { setContentSize(size); }
    const Size& getPreferredSize() const { return _preferredSize; }
    const Size& getOriginalSize() const { return _originalSize; }
    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return _scale9Enabled; }
    void setRenderingType(RenderingType type);
    RenderingType getRenderingType() const { return _renderingType; }
    void setState(State state);
    State getState() const { return _state; }
    void resetRender();
    Sprite* getSprite() const { return _sprite; }

    // ---- node overrides ----
    void setGlobalZOrder(float globalZOrder) override;
    void setScaleX(float scaleX) override;
    float getScaleX() const override;
    void setScaleY(float scaleY) override;
    float getScaleY() const override;
    void setScale(float scale) override;
    float getScale() const override { return getScaleX(); }
    void setScale(float scaleX, float scaleY) override;
    void setAnchorPoint(const Vec2& anchorPoint) override;
    void setContentSize(const Size& size) override;
    void setGLProgram(GLProgram* program) override;
    void setGLProgramState(GLProgramState* glProgramState) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void updateDisplayedColor(const Rgb8Color& parentColor) override;
    void setCameraMask(unsigned short mask, bool applyChildren = true) override;
    bool init() override;
    void disableCascadeOpacity() override;
    void disableCascadeColor() override;
    std::string getDescription() const override { return "Scale9Sprite"; }

    // The grid as last built (for tests and tools): vertex and index counts, null arrays before the first build.
    const TrianglesCommand::Triangles& getGridTriangles() const { return _gridTriangles; }

protected:
    Scale9Sprite();

    // Vertex colours follow the displayed colour and opacity: they are rebuilt with the grid.
    void updateColor() override { _gridDirty = true; }

private:
    void pickBlendFunc(Sprite* sprite);
    void applyInsets();
    void zeroInsets();
    void placePlainSprite();
    void freeGrid();
    void rebuildGrid();

    Rect _frameRect;
    bool _frameRotated = false;
    Rect _capInsets;
    Sprite* _sprite = nullptr;
    bool _scale9Enabled = true;
    BlendFunc _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    Size _originalSize;
    Vec2 _frameOffset;
    Size _preferredSize;
    float _insetLeft = 0.0f;
    float _insetTop = 0.0f;
    float _insetRight = 0.0f;
    float _insetBottom = 0.0f;
    bool _flippedX = false;
    bool _flippedY = false;
    bool _hasNinePatchBorder = false;
    State _state = State::NORMAL;
    Vec2 _plainSpriteAnchor{0.5f, 0.5f};
    // Owned here; the sprite's polygon gets a copy of its own, so a shared sprite never points into them.
    TrianglesCommand::Triangles _gridTriangles;
    bool _gridDirty = false;
    RenderingType _renderingType = RenderingType::SLICED;
    bool _lastCullResult = true;
    TrianglesCommand _drawCommand;
};

} // namespace ui
} // namespace talvik2d
