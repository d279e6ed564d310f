#pragma once

#include "PUQuadRender.h"

namespace talvik2d {

// One textured box per particle.
class PUParticle3DBoxRender : public PUParticle3DEntityRender {
public:
    static PUParticle3DBoxRender* create(const std::string& textureFile = "");
    void drawParticles(Renderer* renderer, const Mat4& transform, ParticleSystem3D* system) override;
    PURender* clone() override;

private:
    PUParticle3DBoxRender() = default;
};

// One tessellated sphere per particle.
class PUSphereRender : public PUParticle3DEntityRender {
public:
    static PUSphereRender* create(const std::string& textureFile = "");
    void drawParticles(Renderer* renderer, const Mat4& transform, ParticleSystem3D* system) override;
    PURender* clone() override;
    unsigned int verticesPerSphere() const { return (numberOfRings + 1u) * (numberOfSlices + 1u); }
    unsigned int indicesPerSphere() const { return 6u * numberOfRings * (numberOfSlices + 1u); }

    uint16_t numberOfRings = 16;
    uint16_t numberOfSlices = 16;

private:
    PUSphereRender() = default;
    // The unit sphere's vertices and its indices, counted from 0.
    void buildTemplate();
    std::vector<ParticleVertex> _sphereTemplate;
    std::vector<uint16_t> _templateIndices;
};

} // namespace talvik2d
