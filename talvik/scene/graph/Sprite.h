#pragma once

#include <memory>
#include <string>

#include "renderer/TexturedVertex.h"
#include "renderer/TrianglesCommand.h"
#include "scene/graph/Node.h"
#include "scene/graph/PolygonInfo.h"
#include "scene/graph/TextureProtocol.h"

namespace talvik2d {

class SpriteBatchNode;
class SpriteFrame;
class TextureAtlas;

// The textured node: a rectangle of a texture (or a polygon mesh cut from it) tinted by the displayed
// colour and opacity. Draws itself with one triangles command, or, below a SpriteBatchNode, keeps its
// quad in the batch node's atlas for the batch node to draw.
class Sprite : public Node, public TextureProtocol {
public:
    // The key of the 2 by 2 white texture shown by sprites without one.
    static constexpr const char* WHITE_TEXTURE_KEY = "/zq_2x2_white_image";

    static Sprite* create();
    static Sprite* create(const std::string& filename);
    static Sprite* create(const PolygonInfo& info);
    static Sprite* create(const std::string& filename, const Rect& rect);
    static Sprite* createWithTexture(Texture2D* texture);
    static Sprite* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated = false);
    static Sprite* createWithSpriteFrame(SpriteFrame* spriteFrame);
    static Sprite* createWithSpriteFrameName(const std::string& spriteFrameName);

    ~Sprite() override;

    // Batch mode.
    virtual SpriteBatchNode* getBatchNode() const { return batchNode(); }
    virtual void setBatchNode(SpriteBatchNode* batchNode);
    TextureAtlas* getTextureAtlas() const { return _spriteExtras ? _spriteExtras->atlas : nullptr; }
    // Retains the atlas it is given (a script can hand one that nothing else keeps).
    void setTextureAtlas(TextureAtlas* textureAtlas);
    ssize_t getAtlasIndex() const { return _spriteExtras ? _spriteExtras->index : -1; }
    void setAtlasIndex(ssize_t atlasIndex) {
        if (_spriteExtras || atlasIndex != -1) spriteExtras().index = atlasIndex;
    }
    virtual bool isDirty() const { return _dirty; }
    virtual void setDirty(bool dirty) { _dirty = dirty; }
    virtual void setDirtyRecursively(bool value);
    virtual void setReorderChildDirtyRecursively();
    const VertexQuad& getQuad() const { return _quad; }

    // Texture and rectangle.
    virtual void setTexture(const std::string& filename);
    void setTexture(Texture2D* texture) override;
    Texture2D* getTexture() const override { return _texture; }
    virtual void setTextureRect(const Rect& rect);
    virtual void setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize);
    virtual void setVertexRect(const Rect& rect) { _rect = rect; }
    const Rect& getTextureRect() const { return _rect; }
    bool isTextureRectRotated() const { return _rectRotated; }
    const Vec2& getOffsetPosition() const {
        return _spriteExtras ? _spriteExtras->offsetPosition : noPosition();
    }
    // A sprite given no polygon is its quad with the shared quad indices: its record is made when first read.
    const PolygonInfo& getPolygonInfo() const;
    void setPolygonInfo(const PolygonInfo& info);

    // Frames. Unknown names, null frames and indices outside an animation are logged and ignored.
    virtual void setSpriteFrame(const std::string& spriteFrameName);
    virtual void setSpriteFrame(SpriteFrame* newFrame);
    virtual void setDisplayFrame(SpriteFrame* newFrame) { setSpriteFrame(newFrame); }
    virtual bool isFrameDisplayed(SpriteFrame* frame) const;
    virtual SpriteFrame* getSpriteFrame() const;
    virtual SpriteFrame* getDisplayFrame() const { return getSpriteFrame(); }
    virtual SpriteFrame* displayFrame() const { return getSpriteFrame(); }
    virtual void setDisplayFrameWithAnimationName(const std::string& animationName, ssize_t frameIndex);

    // Blending.
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    // Flips and colour.
    void setFlippedX(bool flippedX);
    bool isFlippedX() const { return _flippedX; }
    void setFlippedY(bool flippedY);
    bool isFlippedY() const { return _flippedY; }
    void setOpacityModifyRGB(bool modify) override;
    bool isOpacityModifyRGB() const override { return _opacityModifyRGB; }

    const std::string& getResourceName() const;
    int getResourceType() const { return _fileType; }

    // Node overrides.
    std::string getDescription() const override;
    using Node::addChild;
    using Node::setPosition;
    using Node::setScale;
    void setScaleX(float scaleX) override;
    void setScaleY(float scaleY) override;
    void setScale(float scale) override;
    void setScale(float scaleX, float scaleY) override;
    void setPosition(const Vec2& position) override;
    void setPosition(float x, float y) override;
    void setPositionZ(float positionZ) override;
    void setSkewX(float skewX) override;
    void setSkewY(float skewY) override;
    void setAnchorPoint(const Vec2& anchorPoint) override;
    void setVisible(bool visible) override;
    void setRotation(float rotation) override;
    void setRotationSkewX(float rotationX) override;
    void setRotationSkewY(float rotationY) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void reorderChild(Node* child, int localZOrder) override;
    void sortAllChildren() override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using Node::visit;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    // A parent's visit of its children from children[i] on, for as long as they are plain sprites with no
    // children (each visited as its own visit would, with what is the same for all of them looked up once);
    // the index of the first child it did not visit, i if none, for the parent to visit on its own.
    static ssize_t visitPlainSiblings(Renderer* renderer, const Vector<Node*>& children, ssize_t i,
                                      const Mat4& parentTransform, uint32_t parentFlags);
    void updateTransform() override;
    void updateColor() override;
    void setColor(const Rgb8Color& color) override;
    bool init() override;

    // Initialisers; all end in initWithTexture(texture, rect, rotated).
    virtual bool initWithTexture(Texture2D* texture);
    virtual bool initWithPolygon(const PolygonInfo& info);
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect);
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect, bool rotated);
    virtual bool initWithSpriteFrame(SpriteFrame* spriteFrame);
    virtual bool initWithSpriteFrameName(const std::string& spriteFrameName);
    virtual bool initWithFile(const std::string& filename);
    virtual bool initWithFile(const std::string& filename, const Rect& rect);

protected:
    Sprite();

    virtual void setTextureCoords(const Rect& rect);
    virtual void updateBlendFunc();
    // Where the quad's bottom-left corner lies in the content box, with the flips applied.
    void updateOffsetPosition();
    void setQuadPositionsFromRect();
    // One flip: every vertex's coordinate on the axis becomes extent minus itself.
    void mirrorVertices(float Vec3::*axis, float extent);
    // Copies the quad into the batch atlas when the index lies inside the atlas.
    void writeQuadToAtlas();
    void markDirtyAfterGeometryChange();
    // Sprite::draw's steps before the command: whether the sprite is on screen (the last answer kept while
    // neither it nor the default camera moved).
    bool takeInsideBounds(Renderer* renderer, const Mat4& transform, uint32_t flags);
    // A quad of its own texture rectangle at order 0 in 2D, outside batch mode, seen by the default camera's
    // mask: what Renderer::addQuad may take instead of the command.
    bool isPlainQuad(uint32_t flags) const;
    // isPlainQuad's terms of the sprite alone: the flags' term comes from the parent's.
    bool hasPlainQuadShape() const;
    // Final: a subclass is never plain.
    void refreshPlainSprite() final;
    // Queues the sprite's own command (or the renderer's, when its own is queued already) with copies of the
    // transform and the triangles.
    void queueOwnCommand(Renderer* renderer, const Mat4& transform, uint32_t flags);
    TrianglesCommand& ownCommand() {
        if (!_trianglesCommand) _trianglesCommand.reset(new TrianglesCommand);
        return *_trianglesCommand;
    }
    // The polygon record, null while the sprite draws its quad without one.
    PolygonInfo* polygon() const { return _spriteExtras ? _spriteExtras->polygon.get() : nullptr; }
    // What the sprite draws: its polygon record's triangles, or its quad's.
    TriangleList drawnTriangles() const {
        const PolygonInfo* record = polygon();
        return record ? record->triangles : PolygonInfo::quadTriangles(&_quad);
    }
    // The record a polygon is kept in, made (as the quad's) on first need.
    PolygonInfo& polygonRecord();
    SpriteBatchNode* batchNode() const { return _spriteExtras ? _spriteExtras->batchNode : nullptr; }
    // In batch mode only sprites that fit into the atlas may become children.
    bool admitChild(Node* child);
    void batchAdoptedChild(Node* child);
    static Texture2D* whiteTexture();

    // What a plain sprite made from a file or a texture leaves unset: the frame it shows and the quad's offsets
    // (zero while none is given), the record of a polygon it draws instead of its quad, and what only a sprite
    // drawn into an atlas holds (a batch node's child, a label's letter): the batch node, the atlas, its quad's
    // index there and the transform into the batch node's space.
    struct SpriteExtras {
        SpriteFrame* frame = nullptr;
        Vec2 offsetPosition;
        Vec2 unflippedOffsetPositionFromCenter;
        std::unique_ptr<PolygonInfo> polygon;
        SpriteBatchNode* batchNode = nullptr;
        TextureAtlas* atlas = nullptr;
        ssize_t index = -1;
        Mat4 toBatch;
    };
    SpriteExtras& spriteExtras() {
        if (!_spriteExtras) _spriteExtras.reset(new SpriteExtras);
        return *_spriteExtras;
    }
    SpriteFrame* ownFrame() const { return _spriteExtras ? _spriteExtras->frame : nullptr; }
    const Vec2& unflippedOffset() const {
        return _spriteExtras ? _spriteExtras->unflippedOffsetPositionFromCenter : noPosition();
    }
    // A zero offset (not a negative zero) needs no side record.
    void setOffsetPosition(const Vec2& offset);
    void setUnflippedOffset(const Vec2& offset);
    // Identity until batch mode first needs it.
    const Mat4& transformToBatch() const { return _spriteExtras ? _spriteExtras->toBatch : Mat4::IDENTITY; }
    Mat4& transformToBatch() { return spriteExtras().toBatch; }

    // What a moving sprite's visit reads and writes every frame, from the line the node's own data ends on: the
    // bools, blend, texture and command on that line, then the quad on the two lines after it. Then what is set
    // up once, and the side record.
    bool _insideBounds = true;
    bool _opacityModifyRGB = false;
    // Set up once; here, they fill the bools' word.
    bool _shouldBeHidden = false;
    bool _rectRotated = false;
    bool _flippedX = false;
    bool _flippedY = false;
    uint8_t _fileType = 0;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    Texture2D* _texture = nullptr;
    // Made when the sprite first draws through a command of its own: a plain quad draws through the renderer's
    // runs and never needs one.
    std::unique_ptr<TrianglesCommand> _trianglesCommand;
    VertexQuad _quad{};
    Rect _rect;
    // Made when the sprite first shows a frame, is given an offset or a polygon, or enters batch mode or an atlas.
    std::unique_ptr<SpriteExtras> _spriteExtras;
    // The file or frame name it was made from, shared by every sprite made from it; null when none.
    const std::string* _fileName = nullptr;

private:
    Sprite(const Sprite&) = delete;
    Sprite& operator=(const Sprite&) = delete;
};

// A sprite takes the node pool's block of 448 bytes: a member that pushes it past costs every sprite 64 bytes
// more (move what a plain sprite does not use into a side record instead).
static_assert(sizeof(Sprite) <= 448, "a sprite no longer fits the node pool's 448-byte blocks");

} // namespace talvik2d
