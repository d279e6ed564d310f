#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "PURender.h"
#include "runtime/Vec2.h"
#include "runtime/Vec4.h"

namespace talvik2d {

class GLProgramState;
class IndexBuffer;
class MeshCommand;
class Texture2D;
class VertexBuffer;

// The vertex of the particle renders: position, texture coordinate, RGBA colour (36 bytes).
struct ParticleVertex {
    Vec3 position;
    Vec2 uv;
    Vec4 color;
};
static_assert(sizeof(ParticleVertex) == 36, "the program state binds a 36-byte vertex");

class GLProgram;
// A program state (reference count 1) binding the particle vertex to the program; null without a program.
GLProgramState* puParticleProgramState(GLProgram* program);

// Base of the renders that draw each particle as a small mesh of their own.
class PUParticle3DEntityRender : public PURender {
public:
    ~PUParticle3DEntityRender() override;
    void rebuildResources() override { buildDrawResources(_textureFile); }
    bool tracksParticles() const override { return false; }

    Texture2D* getTexture() const { return _texture; }
    GLProgramState* getProgramState() const { return _programState; }
    RenderState::StateBlock* getDrawState() const { return _drawState; }
    // The vertices of the last draw that could not write them straight into a mapped vertex buffer.
    const std::vector<ParticleVertex>& getVertices() const { return _vertices; }
    const std::vector<uint16_t>& getIndices() const { return _indices; }
    const std::string& getTextureFile() const { return _textureFile; }
    // Mesh commands queued by the last draw (one per block of at most 65,536 vertices).
    size_t getCommandCount() const { return _commandsUsed; }

    // Vertices one command draws: 16-bit index values address at most this many.
    static constexpr unsigned int kVerticesPerCommand = 65536;

protected:
    PUParticle3DEntityRender();
    bool buildDrawResources(const std::string& textureFile);
    // Creates the GPU buffers for the quota on first use, one vertex buffer a block, or a ring of them when
    // `ringWhereMappable` and the GL maps buffers; false when that fails.
    bool ensureBuffers(unsigned int quota, unsigned int verticesPerParticle, unsigned int indicesPerParticle,
                       bool ringWhereMappable = false);
    // The next vertex buffer of every block's ring: the one this draw fills.
    void nextRingSlot() { _ringSlot = (_ringSlot + 1) % _ringSize; }
    // Maps the current vertex buffer of every block that `particles` reach, all or none: _mapped[b] is where
    // block b's vertices go. False, nothing mapped, when one cannot be.
    bool mapVertexBuffers(size_t particles, unsigned int verticesPerParticle);
    // False when GL lost what was written through one of the mappings.
    bool unmapVertexBuffers();
    // Queues one command per block, the vertices uploaded from _vertices unless `verticesWritten` (mapped).
    // With `indicesByPosition` (their values depend on their position only) an index buffer is uploaded only
    // where it does not hold its entries yet.
    void submit(Renderer* renderer, const Mat4& transform, ParticleSystem3D* system, unsigned int vertexCount,
                unsigned int verticesPerParticle, unsigned int indicesPerParticle, bool verticesWritten = false,
                bool indicesByPosition = false);

    static constexpr unsigned int kVertexRingSize = 3;
    struct Block {
        // Filled in turn: a draw may still read the one filled before.
        VertexBuffer* vertexBuffers[kVertexRingSize] = {};
        IndexBuffer* indexBuffer = nullptr;
        MeshCommand* command = nullptr;
        size_t indicesHeld = 0; // leading entries of the index buffer that hold their values
    };
    std::vector<Block> _blocks;
    unsigned int _ringSize = 1;
    unsigned int _ringSlot = 0;
    std::vector<void*> _mapped;
    size_t _commandsUsed = 0;
    RenderState::StateBlock* _drawState = nullptr;
    Texture2D* _texture = nullptr; // retained: the cache may drop it while we still draw with it
    GLProgramState* _programState = nullptr;
    std::vector<ParticleVertex> _vertices;
    std::vector<uint16_t> _indices;
    std::string _textureFile;
};

// One camera-facing quad per particle.
class PUParticle3DQuadRender : public PUParticle3DEntityRender {
public:
    enum Type : int32_t {
        POINT = 0,
        ORIENTED_COMMON = 1,
        ORIENTED_SELF = 2,
        ORIENTED_SHAPE = 3,
        PERPENDICULAR_COMMON = 4,
        PERPENDICULAR_SELF = 5
    };
    enum Origin : int32_t {
        TOP_LEFT = 0,
        TOP_CENTER = 1,
        TOP_RIGHT = 2,
        CENTER_LEFT = 3,
        CENTER = 4,
        CENTER_RIGHT = 5,
        BOTTOM_LEFT = 6,
        BOTTOM_CENTER = 7,
        BOTTOM_RIGHT = 8
    };
    enum RotationType : int32_t { TEXCOORD = 0, VERTEX = 1 };

    static PUParticle3DQuadRender* create(const std::string& textureFile = "");

    void drawParticles(Renderer* renderer, const Mat4& transform, ParticleSystem3D* system) override;
    PURender* clone() override;

    void setBillboardType(Type type);
    Type getBillboardType() const { return _billboardType; }
    void setBillboardOrigin(Origin origin) { _billboardOrigin = origin; }
    Origin getBillboardOrigin() const { return _billboardOrigin; }
    void setRotationType(RotationType type) { _rotationType = type; }
    RotationType getRotationType() const { return _rotationType; }
    void setCommonDirection(const Vec3& v) { _commonDirection = v; }
    void setCommonUpVector(const Vec3& v) { _commonUpVector = v; }
    // 0 is refused (it would divide by zero) and keeps the previous value.
    void setTextureCoordsRows(unsigned short rows);
    void setTextureCoordsColumns(unsigned short columns);
    unsigned short getTextureCoordsRows() const { return _textureCoordsRows; }
    unsigned short getTextureCoordsColumns() const { return _textureCoordsColumns; }

    static Vec2 originOffset(int origin);
    void computeTextureCoords(struct PUParticle3D* particle) const;

private:
    PUParticle3DQuadRender() = default;

    // What the quads of one draw share (the axes, which the self-oriented types change particle by
    // particle), and the texture coordinates of rotated quads, reused while particles share them.
    struct Setup;
    class RotatedUvs;
    // The particle's four vertices at `out`.
    void writeQuad(struct PUParticle3D* particle, Setup& setup, RotatedUvs& texCoords, ParticleVertex* out) const;
    // _indices holds the entries of `particles` quads.
    void fillIndices(size_t particles);

    Type _billboardType = POINT;
    Origin _billboardOrigin = CENTER;
    RotationType _rotationType = TEXCOORD;
    Vec3 _commonDirection{0.0f, 0.0f, 1.0f};
    Vec3 _commonUpVector{0.0f, 1.0f, 0.0f};
    unsigned short _textureCoordsRows = 1;
    unsigned short _textureCoordsColumns = 1;
    float _textureCoordsRowStep = 1.0f;
    float _textureCoordsColumnStep = 1.0f;
    size_t _indicesWritten = 0; // leading entries of _indices that hold their values
};

} // namespace talvik2d
