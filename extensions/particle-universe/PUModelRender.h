#pragma once

#include <string>
#include <vector>

#include "PURender.h"

namespace talvik2d {

class Sprite3D;

// One 3D model per particle, visited with a matrix built from the particle.
class PUParticle3DModelRender : public PURender {
public:
    static PUParticle3DModelRender* create(const std::string& modelFile, const std::string& textureFile = "");
    ~PUParticle3DModelRender() override;

    void drawParticles(Renderer* renderer, const Mat4& transform, ParticleSystem3D* system) override;
    PURender* clone() override;
    void rebuildResources() override;
    bool tracksParticles() const override { return false; }

    const std::string& getModelFile() const { return _modelFile; }
    const std::string& getTextureFile() const { return _textureFile; }
    size_t getSpriteCount() const { return _sprites.size(); }
    const Vec3& getSpriteSize() const { return _spriteSize; }
    // How many particles the last draw visited a model for.
    size_t getDrawnCount() const { return _drawn; }

private:
    PUParticle3DModelRender() : PURender(true) {}
    void releaseSprites();

    std::vector<Sprite3D*> _sprites; // counted
    std::string _modelFile;
    std::string _textureFile;
    Vec3 _spriteSize;
    size_t _drawn = 0;
};

// A "mesh_name" value as the model file the render loads: its extension becomes the binary bundle's.
std::string puModelFileOf(const std::string& meshName);

} // namespace talvik2d
