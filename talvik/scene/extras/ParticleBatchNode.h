#pragma once

#include <string>

#include "renderer/BatchCommand.h"
#include "scene/graph/Node.h"
#include "scene/graph/TextureProtocol.h"

namespace talvik2d {

class ParticleSystem;
class TextureAtlas;

// Draws particle systems that share one texture and blend with one batch command. Each child owns a
// contiguous run of atlas slots, as many as its totalParticles, in child order.
class ParticleBatchNode : public Node, public TextureProtocol {
public:
    static constexpr int DEFAULT_CAPACITY = 500;

    static ParticleBatchNode* create(const std::string& imageFile, int capacity = DEFAULT_CAPACITY);
    static ParticleBatchNode* createWithTexture(Texture2D* texture, int capacity = DEFAULT_CAPACITY);

    ~ParticleBatchNode() override;

    bool initWithTexture(Texture2D* texture, int capacity);
    bool initWithFile(const std::string& imageFile, int capacity);

    using Node::addChild;
    // Only ParticleSystemQuad children are accepted; anything else is refused with a log line.
    void addChild(Node* child, int zOrder, int tag) override;
    void addChild(Node* child, int zOrder, const std::string& name) override;
    void insertChild(ParticleSystem* system, int index);
    void removeChild(Node* child, bool cleanup) override;
    void removeChildAtIndex(int index, bool cleanup);
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void reorderChild(Node* child, int zOrder) override;
    void disableParticle(int particleIndex);

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

    Texture2D* getTexture() const override;
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }
    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    void setTextureAtlas(TextureAtlas* atlas);

protected:
    ParticleBatchNode() = default;

    ParticleSystem* acceptParticleChild(Node* child);
    int addChildHelper(ParticleSystem* child, int z, int tag, const std::string& name, bool setTag);
    void updateAllAtlasIndexes();

    TextureAtlas* _textureAtlas = nullptr;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    BatchCommand _batchCommand;

private:
    ParticleBatchNode(const ParticleBatchNode&) = delete;
    ParticleBatchNode& operator=(const ParticleBatchNode&) = delete;
};

} // namespace talvik2d
