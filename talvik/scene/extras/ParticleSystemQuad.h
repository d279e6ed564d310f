#pragma once

#include <string>

#include "renderer/QuadCommand.h"
#include "renderer/TexturedVertex.h"
#include "runtime/Rect.h"
#include "scene/extras/ParticleSystem.h"

namespace talvik2d {

class SpriteFrame;

// A particle system drawn as textured, rotated squares: alone through one quad command, or written
// into a ParticleBatchNode's atlas.
class ParticleSystemQuad : public ParticleSystem {
public:
    static ParticleSystemQuad* create();
    static ParticleSystemQuad* create(const std::string& plistFile);
    static ParticleSystemQuad* create(ValueMap& dictionary);
    static ParticleSystemQuad* createWithTotalParticles(int numberOfParticles);

    ~ParticleSystemQuad() override;

    bool initWithTotalParticles(int numberOfParticles) override;

    void setTexture(Texture2D* texture) override;
    void setTextureWithRect(Texture2D* texture, const Rect& rect);
    void setDisplayFrame(SpriteFrame* spriteFrame);
    void setTexCoordsForRect(const Rect& rect);
    void refreshTexCoords();

    void updateParticleQuads() override;
    void postStep() override {}
    void listenRendererRecreated() {}
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    // Grows the storage when asked for more than is allocated; refused while batched, since the
    // batch node reserved only the old count of slots.
    void setTotalParticles(int count) override;
    void setBatchNode(ParticleBatchNode* batchNode) override;

    std::string getDescription() const override;

    const VertexQuad* getQuads() const { return _quads; }

    ParticleSystemQuad() = default;

protected:
    bool allocateQuads();
    VertexQuad* targetQuads() const;

    VertexQuad* _quads = nullptr;
    QuadCommand _quadCommand;
};

} // namespace talvik2d
