#pragma once

#include <vector>

#include "PUBillboardChain.h"
#include "PUParticle3D.h"
#include "PURender.h"

namespace talvik2d {

struct PUParticle3DBeamVisualData {
    static constexpr unsigned int kMaxSegments = 100;
    PUParticle3DBeamVisualData(size_t index, PUBillboardChain* c) : chainIndex(index), chain(c) {}
    void setVisible(bool visible, float width);
    size_t chainIndex;
    Vec3 half[kMaxSegments];
    Vec3 destinationHalf[kMaxSegments];
    float timeSinceLastUpdate = 0.0f;
    PUBillboardChain* chain; // not counted
};

// A jagged beam from the system to every visual particle, one chain each.
class PUBeamRender : public PURender, public PUListener {
public:
    static PUBeamRender* create(const std::string& textureFile = "");
    ~PUBeamRender() override;

    void drawParticles(Renderer* renderer, const Mat4& transform, ParticleSystem3D* system) override;
    void prepareResources() override;
    void releaseResources() override;
    void trackParticle(PUParticle3D* particle, float deltaTime, bool firstParticle) override;
    PURender* clone() override;
    void onParticleEmitted(PUParticleSystem3D* system, PUParticle3D* particle) override;
    void onParticleExpired(PUParticleSystem3D* system, PUParticle3D* particle) override;
    void onListenedSystemDestroyed(PUParticleSystem3D* system) override;

    void setUseVertexColours(bool use);
    void setMaxChainElements(size_t n) { _maxChainElements = n; }
    void setUpdateInterval(float seconds) { _updateInterval = seconds; }
    void setDeviation(float d) { _deviation = d; }
    // At most the visual data's 100 points.
    void setNumberOfSegments(size_t n) {
        _numberOfSegments = n > PUParticle3DBeamVisualData::kMaxSegments ? PUParticle3DBeamVisualData::kMaxSegments : n;
    }
    size_t getNumberOfSegments() const { return _numberOfSegments; }
    void setJump(bool jump) { _jump = jump; }
    void setTextureCoordDirection(PUBillboardChain::TexCoordDirection d) { _texCoordDirection = d; }
    PUBillboardChain* getChain() const { return _chain; }

private:
    explicit PUBeamRender(const std::string& textureFile) : PURender(true), _textureFile(textureFile) {}

    std::string _textureFile;
    PUBillboardChain* _chain = nullptr;                      // owned
    std::vector<PUParticle3DBeamVisualData*> _allVisualData; // owned
    std::vector<PUParticle3DBeamVisualData*> _freeVisualData;
    size_t _quota = 0;
    bool _useVertexColours = false;
    size_t _maxChainElements = 10;
    float _updateInterval = 0.1f;
    float _deviation = 300.0f;
    size_t _numberOfSegments = 2;
    bool _jump = false;
    PUBillboardChain::TexCoordDirection _texCoordDirection = PUBillboardChain::TCD_V;
    PUParticleSystem3D* _listenedTo = nullptr;
};

} // namespace talvik2d
