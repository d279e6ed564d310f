#include "PUQuadRender.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>

#include "PUParticle3D.h"
#include "PUParticleSystem3D.h"
#include "ParticleSystem3D.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/IndexBuffer.h"
#include "renderer/MeshCommand.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "renderer/VertexBuffer.h"
#include "runtime/Director.h"
#include "runtime/Log.h"
#include "scene/graph/Camera.h"

namespace talvik2d {

namespace {

Vec3 normalised(const Vec3& v) {
    Vec3 out = v;
    out.normalize();
    return out;
}
Vec3 crossOf(const Vec3& a, const Vec3& b) {
    Vec3 out;
    Vec3::cross(a, b, &out);
    return out;
}
} // namespace

GLProgramState* puParticleProgramState(GLProgram* program) {
    if (!program) return nullptr;
    GLProgramState* state = GLProgramState::create(program);
    state->retain();
    state->setVertexAttribPointer("a_position", 3, pu_gl::kFloat, false, sizeof(ParticleVertex),
                                  reinterpret_cast<void*>(offsetof(ParticleVertex, position)));
    state->setVertexAttribPointer("a_texCoord", 2, pu_gl::kFloat, false, sizeof(ParticleVertex),
                                  reinterpret_cast<void*>(offsetof(ParticleVertex, uv)));
    state->setVertexAttribPointer("a_color", 4, pu_gl::kFloat, false, sizeof(ParticleVertex),
                                  reinterpret_cast<void*>(offsetof(ParticleVertex, color)));
    return state;
}

PUParticle3DEntityRender::PUParticle3DEntityRender() : PURender(false) { _drawState = puNewRenderState(); }

PUParticle3DEntityRender::~PUParticle3DEntityRender() {
    for (Block& block : _blocks) {
        delete block.command;
        for (VertexBuffer*& buffer : block.vertexBuffers) safeRelease(buffer);
        safeRelease(block.indexBuffer);
    }
    safeRelease(_drawState);
    safeRelease(_programState);
    safeRelease(_texture);
}

bool PUParticle3DEntityRender::buildDrawResources(const std::string& textureFile) {
    GLProgramCache* cache = GLProgramCache::getInstance();
    GLProgram* program = cache ? cache->getGLProgram(GLProgram::SHADER_3D_PARTICLE_COLOR) : nullptr;
    if (!textureFile.empty()) {
        Director* director = Director::getInstance();
        TextureCache* textures = director ? director->getTextureCache() : nullptr;
        Texture2D* texture = textures ? textures->addImage(textureFile) : nullptr;
        if (texture) texture->retain();
        safeRelease(_texture);
        _texture = texture;
        if (_texture && cache) program = cache->getGLProgram(GLProgram::SHADER_3D_PARTICLE_TEXTURE);
    }
    safeRelease(_programState);
    _programState = puParticleProgramState(program);
    for (Block& block : _blocks) {
        delete block.command;
        block.command = nullptr;
    }
    _drawState->setDepthTest(_depthTest);
    _drawState->setDepthWrite(_depthWrite);
    _drawState->setCullFaceSide(0x0405);
    _drawState->setCullFace(true);
    return true;
}

bool PUParticle3DEntityRender::ensureBuffers(unsigned int quota, unsigned int verticesPerParticle,
                                             unsigned int indicesPerParticle, bool ringWhereMappable) {
    if (!_blocks.empty()) return true;
    if (quota == 0) return false;
    const unsigned int ring = ringWhereMappable && VertexBuffer::canMap() ? kVertexRingSize : 1;
    const unsigned int perBlock = kVerticesPerCommand / verticesPerParticle;
    std::vector<Block> blocks;
    // Autoreleased until the whole set is made: a failure leaves nothing to undo.
    for (unsigned int first = 0; first < quota; first += perBlock) {
        const unsigned int count = std::min(perBlock, quota - first);
        Block block;
        for (unsigned int r = 0; r < ring; ++r) {
            block.vertexBuffers[r] = VertexBuffer::create(sizeof(ParticleVertex),
                                                          static_cast<int>(count * verticesPerParticle), pu_gl::kDynamicDraw);
            if (!block.vertexBuffers[r]) return false; // the next draw tries again
        }
        block.indexBuffer = IndexBuffer::create(IndexBuffer::IndexType::Short16,
                                                static_cast<int>(count * indicesPerParticle), pu_gl::kDynamicDraw);
        if (!block.indexBuffer) return false;
        blocks.push_back(block);
    }
    for (Block& block : blocks) {
        for (VertexBuffer* buffer : block.vertexBuffers)
            if (buffer) buffer->retain();
        block.indexBuffer->retain();
    }
    _blocks.swap(blocks);
    _ringSize = ring;
    _ringSlot = 0;
    return true;
}

bool PUParticle3DEntityRender::mapVertexBuffers(size_t particles, unsigned int verticesPerParticle) {
    _mapped.clear();
    if (_ringSize < 2) return false; // a single buffer is still read by the draw before: copied instead
    const size_t perBlock = kVerticesPerCommand / verticesPerParticle;
    const size_t reached = std::min(_blocks.size(), (particles + perBlock - 1) / perBlock);
    for (size_t b = 0; b < reached; ++b) {
        void* mapped = _blocks[b].vertexBuffers[_ringSlot]->map();
        if (!mapped) {
            unmapVertexBuffers();
            return false;
        }
        _mapped.push_back(mapped);
    }
    return !_mapped.empty();
}

bool PUParticle3DEntityRender::unmapVertexBuffers() {
    bool kept = true;
    for (size_t b = 0; b < _mapped.size(); ++b) kept = _blocks[b].vertexBuffers[_ringSlot]->unmap() && kept;
    _mapped.clear();
    return kept;
}

void PUParticle3DEntityRender::submit(Renderer* renderer, const Mat4& transform, ParticleSystem3D* system,
                                      unsigned int vertexCount, unsigned int verticesPerParticle,
                                      unsigned int indicesPerParticle, bool verticesWritten, bool indicesByPosition) {
    _commandsUsed = 0;
    if (!_programState) return;
    const unsigned int perBlock = kVerticesPerCommand / verticesPerParticle;
    const unsigned int particles = vertexCount / verticesPerParticle;
    const unsigned int textureName = _texture ? _texture->getName() : 0;
    _drawState->setBlendFunc(system->getBlendFunc());
    _programState->setUniformVec4("u_color", Vec4(1.0f, 1.0f, 1.0f, 1.0f));
    for (size_t b = 0; b < _blocks.size(); ++b) {
        const unsigned int first = static_cast<unsigned int>(b) * perBlock;
        if (first >= particles) break;
        const unsigned int count = std::min(perBlock, particles - first);
        Block& block = _blocks[b];
        VertexBuffer* vertexBuffer = block.vertexBuffers[_ringSlot];
        // Blocks hold the quota known when they were made; more particles than that are not drawn.
        const unsigned int capacity = static_cast<unsigned int>(vertexBuffer->getVertexNumber()) / verticesPerParticle;
        const unsigned int drawn = std::min(count, capacity);
        if (drawn == 0) continue;
        if (!verticesWritten)
            vertexBuffer->updateVertices(&_vertices[first * verticesPerParticle],
                                         static_cast<int>(drawn * verticesPerParticle), 0);
        const size_t indexCount = drawn * indicesPerParticle;
        const size_t held = indicesByPosition ? std::min(block.indicesHeld, indexCount) : 0;
        if (held < indexCount) {
            block.indexBuffer->updateIndices(&_indices[first * indicesPerParticle + held],
                                             static_cast<int>(indexCount - held), static_cast<int>(held));
            block.indicesHeld = indicesByPosition ? indexCount : 0;
        }
        if (!block.command) block.command = new MeshCommand();
        block.command->init(0.0f, textureName, _programState, _drawState, vertexBuffer->getVBO(),
                            block.indexBuffer->getVBO(), pu_gl::kTriangles, pu_gl::kUnsignedShort,
                            static_cast<ssize_t>(drawn * indicesPerParticle), transform,
                            RenderCommand::FLAGS_RENDER_AS_3D);
        block.command->setTransparent(true);
        block.command->setSkipBatching(true);
        renderer->addCommand(block.command);
        ++_commandsUsed;
    }
}

PUParticle3DQuadRender* PUParticle3DQuadRender::create(const std::string& textureFile) {
    auto* render = new (std::nothrow) PUParticle3DQuadRender();
    if (!render) return nullptr;
    render->buildDrawResources(textureFile);
    render->_textureFile = textureFile;
    render->autorelease();
    return render;
}

void PUParticle3DQuadRender::setBillboardType(Type type) {
    _billboardType = type;
    _drawState->setCullFace(type != PERPENDICULAR_COMMON && type != PERPENDICULAR_SELF);
}

void PUParticle3DQuadRender::setTextureCoordsRows(unsigned short rows) {
    if (rows == 0) return;
    _textureCoordsRows = rows;
    _textureCoordsRowStep = 1.0f / static_cast<float>(rows);
}

void PUParticle3DQuadRender::setTextureCoordsColumns(unsigned short columns) {
    if (columns == 0) return;
    _textureCoordsColumns = columns;
    _textureCoordsColumnStep = 1.0f / static_cast<float>(columns);
}

Vec2 PUParticle3DQuadRender::originOffset(int origin) {
    static const Vec2 offsets[9] = {{1, -1}, {0, -1}, {-1, -1}, {1, 0}, {0, 0}, {-1, 0}, {1, 1}, {0, 1}, {-1, 1}};
    return origin >= 0 && origin < 9 ? offsets[origin] : Vec2(1, -1);
}

void PUParticle3DQuadRender::computeTextureCoords(PUParticle3D* particle) const {
    if (_textureCoordsRows == 1 && _textureCoordsColumns == 1) return;
    const unsigned int index = particle->textureCoordsCurrent;
    const unsigned int row = index / _textureCoordsColumns;
    const unsigned int column = index - row * _textureCoordsColumns;
    const auto rowFromBottom = static_cast<uint16_t>(_textureCoordsRows - 1u - row);
    particle->cold().uvLowerLeft = Vec2(static_cast<float>(column) * _textureCoordsColumnStep,
                                        static_cast<float>(rowFromBottom) * _textureCoordsRowStep);
    particle->cold().uvUpperRight = Vec2(particle->cold().uvLowerLeft.x + _textureCoordsColumnStep,
                                         particle->cold().uvLowerLeft.y + _textureCoordsRowStep);
}

namespace {
// Four floats worked on together. The compiler's vector types keep IEEE arithmetic lane by lane on every
// target, so a lane holds exactly what the same operations on one float give.
typedef float Lanes __attribute__((vector_size(16)));

// x, y, z and 0: nothing past the Vec3 is read.
inline Lanes lanesOf(const Vec3& v) { return Lanes{v.x, v.y, v.z, 0.0f}; }
inline Lanes lanesOf(const Vec2& a, const Vec2& b) { return Lanes{a.x, a.y, b.x, b.y}; }
inline Lanes lanesOf(const Vec4& v) {
    Lanes out;
    std::memcpy(&out, &v.x, sizeof out);
    return out;
}
inline Lanes splat(float f) { return Lanes{f, f, f, f}; }
// Lanes i0 and i1 of a, then i2 and i3 of b.
template <int i0, int i1, int i2, int i3> inline Lanes pick(Lanes a, Lanes b) {
    return __builtin_shufflevector(a, b, i0, i1, 4 + i2, 4 + i3);
}
inline void store(float* out, Lanes v) { std::memcpy(out, &v, sizeof v); }

// The four vertices (position p, uv (u, v), colour c each) as the nine 16-byte lanes of their 144 bytes.
inline void storeQuad(float* out, Lanes p0, Lanes p1, Lanes p2, Lanes p3, Lanes uv01, Lanes uv23, Lanes c) {
    const Lanes zu0 = pick<2, 2, 0, 0>(p0, uv01); // p0z p0z u0 u0
    const Lanes vr0 = pick<1, 1, 0, 0>(uv01, c);  // v0 v0 r r
    const Lanes ax1 = pick<3, 3, 0, 0>(c, p1);    // a a p1x p1x
    const Lanes zu2 = pick<2, 2, 0, 0>(p2, uv23); // p2z p2z u2 u2
    const Lanes vr2 = pick<1, 1, 0, 0>(uv23, c);  // v2 v2 r r
    const Lanes ax3 = pick<3, 3, 0, 0>(c, p3);    // a a p3x p3x
    store(out + 0, pick<0, 1, 0, 2>(p0, zu0));    // p0x p0y p0z u0
    store(out + 4, pick<0, 2, 1, 2>(vr0, c));     // v0 r g b
    store(out + 8, pick<0, 2, 1, 2>(ax1, p1));    // a p1x p1y p1z
    store(out + 12, pick<2, 3, 0, 1>(uv01, c));   // u1 v1 r g
    store(out + 16, pick<2, 3, 0, 1>(c, p2));     // b a p2x p2y
    store(out + 20, pick<0, 2, 0, 2>(zu2, vr2));  // p2z u2 v2 r
    store(out + 24, pick<1, 2, 0, 2>(c, ax3));    // g b a p3x
    store(out + 28, pick<1, 2, 2, 3>(p3, uv23));  // p3y p3z u3 v3
    store(out + 32, c);                           // r g b a
}
} // namespace

// Kept in the draw's own frame rather than read from the render: the vertex stores may alias its members,
// which would be loaded again at every particle.
struct PUParticle3DQuadRender::Setup {
    Vec3 right;
    Vec3 up;
    Vec3 backward;
    Lanes rightLanes;
    Lanes upLanes;
    Lanes originX;
    Lanes originY;
    Type type;
    RotationType rotation;
    bool atlas;
    void settle() {
        rightLanes = lanesOf(right);
        upLanes = lanesOf(up);
    }
};

class PUParticle3DQuadRender::RotatedUvs {
public:
    // `corners` is (lower-left u, v, upper-right u, v).
    void of(Lanes corners, float rotation, Lanes* uv01, Lanes* uv23) {
        const float key[5] = {corners[0], corners[1], corners[2], corners[3], rotation};
        // Compared bit for bit: -0 and +0 rotate differently, and NaN never equals itself.
        if (!_valid || std::memcmp(key, _key, sizeof key) != 0) refresh(key);
        *uv01 = _uv01;
        *uv23 = _uv23;
    }

private:
    void refresh(const float* key);

    float _key[5] = {};
    bool _valid = false;
    Lanes _uv01 = {};
    Lanes _uv23 = {};
};

void PUParticle3DQuadRender::RotatedUvs::refresh(const float* key) {
    std::memcpy(_key, key, sizeof _key);
    _valid = true;
    const Vec2 ll(key[0], key[1]);
    const Vec2 ur(key[2], key[3]);
    const float a = key[4];
    const Vec2 corners[4] = {{ll.x, ll.y}, {ur.x, ll.y}, {ll.x, ur.y}, {ur.x, ur.y}};
    // Unrotated particles (most of them) skip the two library calls: cos 0 is 1, sin ±0 is ±0.
    const float c = a == 0.0f ? 1.0f : std::cos(a);
    const float s = a == 0.0f ? a : std::sin(a);
    const Vec2 m((ll.x + ur.x) * 0.5f, (ll.y + ur.y) * 0.5f);
    Vec2 uvs[4];
    for (int j = 0; j < 4; ++j) {
        const float dx = corners[j].x - m.x;
        const float dy = corners[j].y - m.y;
        uvs[j] = Vec2(m.x + dx * c + dy * s, m.y + dy * c - dx * s);
    }
    _uv01 = lanesOf(uvs[0], uvs[1]);
    _uv23 = lanesOf(uvs[2], uvs[3]);
}

__attribute__((always_inline)) inline void PUParticle3DQuadRender::writeQuad(PUParticle3D* particle, Setup& setup,
                                                                             RotatedUvs& texCoords,
                                                                             ParticleVertex* out) const {
    if (setup.atlas) computeTextureCoords(particle);
    if (setup.type == ORIENTED_SELF) {
        setup.up = normalised(particle->direction);
        setup.right = normalised(crossOf(particle->direction, setup.backward));
        setup.settle();
    } else if (setup.type == PERPENDICULAR_SELF) {
        const Vec3 d = normalised(particle->direction);
        setup.right = normalised(crossOf(_commonUpVector, d));
        setup.up = normalised(crossOf(d, setup.right));
        setup.backward = d;
        setup.settle();
    } else if (setup.type == ORIENTED_SHAPE) {
        setup.up = normalised(
            Vec3(particle->cold().orientation.x, particle->cold().orientation.y, particle->cold().orientation.z));
        setup.right = normalised(crossOf(setup.up, setup.backward));
        setup.settle();
    }
    // Lane by lane the operations, in their order, of x, y and z done one by one: the bytes are those of
    // the scalar arithmetic, signed zeros included.
    const Lanes hw = setup.rightLanes * splat(particle->width * 0.5f);
    const Lanes hh = setup.upLanes * splat(particle->height * 0.5f);
    const Lanes shift = hw * setup.originX + hh * setup.originY;
    const Lanes c0 = -hw - hh;
    const Lanes c1 = hw - hh;
    const Lanes c2 = -hw + hh;
    const Lanes c3 = hw + hh;
    const Lanes uvCorners = lanesOf(particle->cold().uvLowerLeft, particle->cold().uvUpperRight);
    const Lanes position = lanesOf(particle->position);
    const Lanes colour = lanesOf(particle->colour);
    auto* to = reinterpret_cast<float*>(out);
    if (setup.rotation == VERTEX) {
        Mat4 rotation;
        Mat4::createRotation(setup.backward, -particle->planarRotation, &rotation);
        auto turned = [&](Lanes corner) {
            const Lanes offset = corner + shift;
            Vec3 v(offset[0], offset[1], offset[2]);
            rotation.transformVector(&v);
            return position + lanesOf(v);
        };
        storeQuad(to, turned(c0), turned(c1), turned(c2), turned(c3), pick<0, 1, 2, 1>(uvCorners, uvCorners),
                  pick<0, 3, 2, 3>(uvCorners, uvCorners), colour);
        return;
    }
    Lanes uv01;
    Lanes uv23;
    texCoords.of(uvCorners, particle->planarRotation, &uv01, &uv23);
    storeQuad(to, position + c0 + shift, position + c1 + shift, position + c2 + shift, position + c3 + shift, uv01,
              uv23, colour);
}

void PUParticle3DQuadRender::drawParticles(Renderer* renderer, const Mat4& transform, ParticleSystem3D* system) {
    _commandsUsed = 0;
    const PUParticlePool& pool = system->getParticlePool();
    if (!_isVisible || pool.activeCount() == 0) return;
    // With mapped buffers a ring of them, so that a mapping does not wait for the draw of the one before.
    if (!ensureBuffers(system->getDrawnQuota(), 4, 6, true)) return;
    const size_t active = pool.activeCount();
    Mat4 camera;
    if (Camera* visiting = Camera::getVisitingCamera()) camera = visiting->getNodeToWorldTransform();
    Setup setup;
    setup.right = Vec3(camera.m[0], camera.m[1], camera.m[2]);
    setup.up = Vec3(camera.m[4], camera.m[5], camera.m[6]);
    setup.backward = Vec3(camera.m[8], camera.m[9], camera.m[10]);
    if (_billboardType == ORIENTED_COMMON) {
        setup.up = normalised(_commonDirection);
        setup.right = normalised(crossOf(setup.up, setup.backward));
    } else if (_billboardType == PERPENDICULAR_COMMON) {
        setup.up = normalised(_commonUpVector);
        setup.right = normalised(crossOf(setup.up, _commonDirection));
        setup.backward = _commonDirection;
    }
    setup.settle();
    const Vec2 origin = originOffset(_billboardOrigin);
    setup.originX = splat(origin.x);
    setup.originY = splat(origin.y);
    setup.type = _billboardType;
    setup.rotation = _rotationType;
    setup.atlas = _textureCoordsRows != 1 || _textureCoordsColumns != 1;
    fillIndices(active);
    nextRingSlot();
    const bool mapped = mapVertexBuffers(active, 4);
    if (!mapped) _vertices.resize(4 * active);
    // Particles past the buffers' quota are not drawn: their vertices go to a scratch quad.
    ParticleVertex scratch[4];
    constexpr unsigned int perBlock = kVerticesPerCommand / 4;
    ParticleVertex* blockStart = nullptr;
    unsigned int capacity = 0;
    auto enterBlock = [&](size_t b) {
        if (!mapped) {
            blockStart = _vertices.data() + 4 * b * perBlock;
            capacity = perBlock;
        } else if (b < _mapped.size()) {
            blockStart = static_cast<ParticleVertex*>(_mapped[b]);
            capacity = static_cast<unsigned int>(_blocks[b].vertexBuffers[_ringSlot]->getVertexNumber()) / 4;
        } else {
            capacity = 0;
        }
    };
    RotatedUvs texCoords;
    size_t block = 0;
    unsigned int inBlock = 0;
    enterBlock(0);
    for (Particle3D* record : pool.active()) {
        if (inBlock == perBlock) {
            enterBlock(++block);
            inBlock = 0;
        }
        writeQuad(static_cast<PUParticle3D*>(record), setup, texCoords,
                  inBlock < capacity ? blockStart + 4 * inBlock : scratch);
        ++inBlock;
    }
    const auto v = static_cast<unsigned int>(4 * active);
    if (mapped) {
        _vertices.clear();
        if (!unmapVertexBuffers()) {
            log("PUParticle3DQuadRender: the vertex buffer lost its contents; %zu particles not drawn", active);
            return;
        }
    }
    submit(renderer, transform, system, v, 4, 6, mapped, true);
}

void PUParticle3DQuadRender::fillIndices(size_t particles) {
    const size_t k = 6 * particles;
    _indices.resize(k);
    // Index values depend on their position only: entries the previous draw left are kept.
    for (size_t at = _indicesWritten; at < k; at += 6) {
        // Index values count within the particle's command block of 65,536 vertices.
        const auto base = static_cast<uint16_t>((at / 6 * 4) % kVerticesPerCommand);
        const uint16_t quad[6] = {0, 1, 3, 0, 3, 2};
        for (int j = 0; j < 6; ++j) _indices[at + j] = static_cast<uint16_t>(base + quad[j]);
    }
    _indicesWritten = k; // what grows the array next time is value-initialised
}

PURender* PUParticle3DQuadRender::clone() {
    PUParticle3DQuadRender* copy = create(_textureFile);
    if (!copy) return nullptr;
    copyAttributesTo(copy);
    copy->_billboardType = _billboardType;
    copy->_billboardOrigin = _billboardOrigin;
    copy->_rotationType = _rotationType;
    copy->_commonDirection = _commonDirection;
    copy->_commonUpVector = _commonUpVector;
    copy->_textureCoordsRows = _textureCoordsRows;
    copy->_textureCoordsColumns = _textureCoordsColumns;
    copy->_textureCoordsRowStep = _textureCoordsRowStep;
    copy->_textureCoordsColumnStep = _textureCoordsColumnStep;
    return copy;
}

} // namespace talvik2d
