#pragma once

#include <string>
#include <vector>

#include "renderer/BatchCommand.h"
#include "renderer/CustomCommand.h"
#include "scene/graph/Node.h"
#include "scene/graph/TextureProtocol.h"

namespace talvik2d {

class Sprite;
class TextureAtlas;

// Draws every sprite below it that shares its texture with one batch command: each sprite keeps its
// quad in the batch node's atlas, in the drawing order of the sprite tree. The children are never
// visited one by one. Only sprites of the batch node's texture are taken as children.
class SpriteBatchNode : public Node, public TextureProtocol {
public:
    static const int DEFAULT_CAPACITY = 29;

    static SpriteBatchNode* create(const std::string& fileImage, ssize_t capacity = DEFAULT_CAPACITY);
    static SpriteBatchNode* createWithTexture(Texture2D* texture, ssize_t capacity = DEFAULT_CAPACITY);

    ~SpriteBatchNode() override;

    bool init() override;
    bool initWithFile(const std::string& fileImage, ssize_t capacity = DEFAULT_CAPACITY);
    bool initWithTexture(Texture2D* texture, ssize_t capacity = DEFAULT_CAPACITY);

    Texture2D* getTexture() const override;
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }
    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    void setTextureAtlas(TextureAtlas* textureAtlas);
    const std::vector<Sprite*>& getDescendants() const { return _descendants; }

    std::string getDescription() const override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Node::addChild;
    using Node::visit;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void reorderChild(Node* child, int localZOrder) override;
    void removeChild(Node* child, bool cleanup) override;
    void removeChildAtIndex(ssize_t index, bool cleanup);
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void sortAllChildren() override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    // Puts the sprite and its descendants into the atlas. False (with a log line, nothing inserted for
    // the sprite that did not fit) when the atlas cannot grow.
    bool appendChild(Sprite* sprite);
    // Grows the atlas until the sprite and the sprites below it fit; false (with a log line) when not.
    bool reserveQuadsFor(Sprite* sprite);
    void removeSpriteFromAtlas(Sprite* sprite);
    void reorderBatch(bool reorder) { _reorderChildDirty = reorder; }
    // Grows the atlas by a third; false when it cannot.
    virtual bool increaseAtlasCapacity();
    // The sprite's quad goes into the atlas at index without the sprite joining the tree.
    void insertQuadFromSprite(Sprite* sprite, ssize_t index);
    // The sprite joins the tree and the descendants with atlas index localZOrder; the atlas is untouched.
    SpriteBatchNode* addSpriteWithoutQuad(Sprite* sprite, int localZOrder, int tag);

    // parent is the batch node itself or a sprite below it.
    ssize_t rebuildIndexInOrder(Node* parent, ssize_t index);
    ssize_t highestAtlasIndexInChild(Sprite* sprite);
    ssize_t lowestAtlasIndexInChild(Sprite* sprite);
    ssize_t atlasIndexForChild(Sprite* sprite, int localZOrder);

protected:
    SpriteBatchNode() = default;

    void updateBlendFunc();
    // A sprite of this batch's texture that fits into the atlas, or null with a log line.
    Sprite* acceptableChild(Node* child, const char* caller);
    void assignAtlasIndex(Sprite* sprite, ssize_t& index);
    void swapAtlasEntries(ssize_t oldIndex, ssize_t newIndex);

    TextureAtlas* _textureAtlas = nullptr;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    BatchCommand _batchCommand;
    // For visits that may change before the frame is drawn (Renderer::visitsMayChange).
    CustomCommand _keptCommand;
    std::vector<Sprite*> _descendants;

private:
    SpriteBatchNode(const SpriteBatchNode&) = delete;
    SpriteBatchNode& operator=(const SpriteBatchNode&) = delete;
};

} // namespace talvik2d
