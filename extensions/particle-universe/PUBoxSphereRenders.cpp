#include "PUBoxSphereRenders.h"

#include <cmath>
#include <new>

#include "PUParticle3D.h"
#include "PUParticleSystem3D.h"
#include "ParticleSystem3D.h"
#include "scene/graph/Camera.h"

namespace talvik2d {

namespace {
Mat4 textureRotation(float planarRotation) {
    Mat4 camera;
    if (Camera* visiting = Camera::getVisitingCamera()) camera = visiting->getNodeToWorldTransform();
    Mat4 t;
    Mat4::createRotation(Vec3(camera.m[8], camera.m[9], camera.m[10]), planarRotation, &t);
    return t;
}
Vec2 rotatedUv(const Mat4& t, float u, float v) {
    Vec3 out;
    t.transformVector(Vec3(u, v, 0.0f), &out);
    return Vec2(out.x, out.y);
}
} // namespace

PUParticle3DBoxRender* PUParticle3DBoxRender::create(const std::string& textureFile) {
    auto* render = new (std::nothrow) PUParticle3DBoxRender();
    if (!render) return nullptr;
    render->buildDrawResources(textureFile);
    render->_textureFile = textureFile;
    render->autorelease();
    return render;
}

PURender* PUParticle3DBoxRender::clone() {
    PUParticle3DBoxRender* copy = create(_textureFile);
    if (copy) copyAttributesTo(copy);
    return copy;
}

void PUParticle3DBoxRender::drawParticles(Renderer* renderer, const Mat4& transform, ParticleSystem3D* system) {
    _commandsUsed = 0;
    const PUParticlePool& pool = system->getParticlePool();
    if (!_isVisible || pool.activeCount() == 0) return;
    if (!ensureBuffers(system->getDrawnQuota(), 8, 36)) return;
    const size_t active = pool.activeCount();
    _vertices.resize(8 * active);
    _indices.resize(36 * active);
    static const float corners[8][3] = {{-1, -1, 1}, {1, -1, 1},   {1, 1, 1},   {-1, 1, 1},
                                        {1, -1, -1}, {-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}};
    static const float uvs[8][2] = {{0, 0.75f}, {0, 0.25f}, {0.5f, 0.25f}, {0.5f, 0.75f},
                                    {0, 0},     {0, 1},     {0.5f, 1},     {0.5f, 0}};
    static const uint16_t pattern[36] = {0, 2, 3, 0, 1, 2, 1, 7, 2, 1, 4, 7, 4, 6, 7, 4, 5, 6,
                                         5, 3, 6, 5, 0, 3, 3, 7, 6, 3, 2, 7, 5, 1, 0, 5, 4, 1};
    const unsigned int perBlock = kVerticesPerCommand / 8;
    uint32_t n = 0;
    for (Particle3D* record : pool.active()) {
        auto* particle = static_cast<PUParticle3D*>(record);
        const Vec3 half(particle->width * 0.5f, particle->height * 0.5f, particle->depth * 0.5f);
        const Mat4 t = textureRotation(particle->planarRotation);
        for (int j = 0; j < 8; ++j) {
            ParticleVertex& vertex = _vertices[8 * n + j];
            vertex.position =
                particle->position + Vec3(half.x * corners[j][0], half.y * corners[j][1], half.z * corners[j][2]);
            vertex.uv = rotatedUv(t, uvs[j][0], uvs[j][1]);
            vertex.color = particle->colour;
        }
        // Index values count within the particle's command block.
        const auto base = static_cast<uint16_t>((n % perBlock) * 8);
        for (int j = 0; j < 36; ++j) _indices[36 * n + j] = static_cast<uint16_t>(base + pattern[j]);
        ++n;
    }
    submit(renderer, transform, system, 8 * n, 8, 36);
}

PUSphereRender* PUSphereRender::create(const std::string& textureFile) {
    auto* render = new (std::nothrow) PUSphereRender();
    if (!render) return nullptr;
    render->buildDrawResources(textureFile);
    render->_textureFile = textureFile;
    render->autorelease();
    return render;
}

PURender* PUSphereRender::clone() {
    PUSphereRender* copy = create(_textureFile);
    if (!copy) return nullptr;
    copyAttributesTo(copy);
    copy->numberOfRings = numberOfRings;
    copy->numberOfSlices = numberOfSlices;
    return copy;
}

void PUSphereRender::buildTemplate() {
    _sphereTemplate.clear();
    _templateIndices.clear();
    const unsigned int rings = numberOfRings, slices = numberOfSlices;
    const auto ringStep = static_cast<float>(M_PI / rings);
    const auto sliceStep = static_cast<float>(2.0 * M_PI / slices);
    uint32_t m = 0;
    for (unsigned int j = 0; j <= rings; ++j) {
        const float r = std::sin(j * ringStep);
        const float y = std::cos(j * ringStep);
        for (unsigned int k = 0; k <= slices; ++k) {
            ParticleVertex vertex;
            vertex.position = Vec3(r * std::sin(k * sliceStep), y, r * std::cos(k * sliceStep));
            vertex.uv = Vec2(static_cast<float>(k) / slices, 1.0f - static_cast<float>(j) / rings);
            vertex.color = Vec4(1, 1, 1, 1);
            _sphereTemplate.push_back(vertex);
            if (j != rings) {
                const uint32_t ring[6] = {m + slices + 1, m, m + slices, m + slices + 1, m + 1, m};
                for (uint32_t index : ring) _templateIndices.push_back(static_cast<uint16_t>(index));
            }
            ++m;
        }
    }
}

void PUSphereRender::drawParticles(Renderer* renderer, const Mat4& transform, ParticleSystem3D* system) {
    _commandsUsed = 0;
    const PUParticlePool& pool = system->getParticlePool();
    if (!_isVisible || pool.activeCount() == 0) return;
    // A sphere that alone needs more than one command's vertices cannot be drawn.
    if (numberOfRings == 0 || numberOfSlices == 0 || verticesPerSphere() > kVerticesPerCommand) return;
    const unsigned int V = verticesPerSphere(), I = indicesPerSphere();
    if (!ensureBuffers(system->getDrawnQuota(), V, I)) return;
    if (_sphereTemplate.size() != V) buildTemplate();
    const size_t active = pool.activeCount();
    _vertices.resize(V * active);
    _indices.resize(I * active);
    const unsigned int perBlock = kVerticesPerCommand / V;
    uint32_t n = 0;
    for (Particle3D* record : pool.active()) {
        auto* particle = static_cast<PUParticle3D*>(record);
        Mat4 m;
        Mat4::createRotation(particle->cold().orientation, &m);
        Mat4 scale;
        Mat4::createScale(particle->width * 0.5f, particle->width * 0.5f, particle->width * 0.5f, &scale);
        m.multiply(scale);
        m.m[12] = particle->position.x;
        m.m[13] = particle->position.y;
        m.m[14] = particle->position.z;
        const Mat4 t = textureRotation(particle->planarRotation);
        for (unsigned int j = 0; j < V; ++j) {
            const ParticleVertex& from = _sphereTemplate[j];
            ParticleVertex& vertex = _vertices[V * n + j];
            m.transformPoint(from.position, &vertex.position);
            vertex.uv = rotatedUv(t, from.uv.x, from.uv.y);
            vertex.color = particle->colour;
        }
        const uint32_t base = (n % perBlock) * V;
        for (unsigned int j = 0; j < I; ++j) _indices[I * n + j] = static_cast<uint16_t>(base + _templateIndices[j]);
        ++n;
    }
    submit(renderer, transform, system, V * n, V, I);
}

} // namespace talvik2d
