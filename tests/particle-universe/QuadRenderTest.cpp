#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>

#include "kit/GLRecorder.h"
#include "kit/GLTestContext.h"
#include "kit/ImageCompare.h"
#include "kit/SceneRenderKit.h"
#include "extensions/particle-universe/PUBoxSphereRenders.h"
#include "extensions/particle-universe/PUParticleSystem3D.h"
#include "extensions/particle-universe/PUQuadRender.h"
#include "extensions/particle-universe/PUSettings.h"
#include "extensions/particle-universe/PUShapeEmitters.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLDispatch.h"
#include "renderer/GLProgramState.h"
#include "renderer/Renderer.h"
#include "renderer/VertexBuffer.h"

using namespace talvik2d;

namespace {

void* refuseMapping(GLenum, GLenum) { return nullptr; }

// A technique with one render and its particles placed by hand, drawn into a renderer of our own. Mappings
// are refused, so the render fills its arrays (what it does where buffers cannot be mapped).
class QuadArrays : public testkit::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        if (IsSkipped()) return;
        realMap = glDispatch().MapBufferOES;
        glDispatch().MapBufferOES = &refuseMapping;
        system = PUParticleSystem3D::create();
        system->retain();
        system->setParticleQuota(8);
        system->addEmitter(PUPointEmitter::create());
        system->startParticleSystem();
        system->ensurePrepared();
        render = PUParticle3DQuadRender::create("");
        system->setRender(render);
    }
    void TearDown() override {
        renderer.clean();
        safeRelease(system);
        if (realMap) glDispatch().MapBufferOES = realMap;
    }
    PUParticle3D* addParticle(const Vec3& at, float w, float h) {
        auto* p = static_cast<PUParticle3D*>(system->getParticlePool().takeFree());
        p->position = at;
        p->width = w;
        p->height = h;
        return p;
    }
    std::vector<Vec3> positions() const {
        std::vector<Vec3> out;
        for (const ParticleVertex& v : render->getVertices()) out.push_back(v.position);
        return out;
    }

    Renderer renderer;
    PUParticleSystem3D* system = nullptr;
    PUParticle3DQuadRender* render = nullptr;
    PFNGLMAPBUFFEROESPROC realMap = nullptr;
};

TEST_F(QuadArrays, PointBillboardAtTheCentre) {
    addParticle(Vec3(0, 0, 0), 2, 4);
    render->drawParticles(&renderer, Mat4(), system);
    EXPECT_EQ(positions(), (std::vector<Vec3>{{-1, -2, 0}, {1, -2, 0}, {-1, 2, 0}, {1, 2, 0}}));
    EXPECT_EQ(render->getIndices(), (std::vector<uint16_t>{0, 1, 3, 0, 3, 2}));
    EXPECT_EQ(render->getCommandCount(), 1u);
    EXPECT_EQ(render->getProgramState()->getGLProgram(),
              GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_3D_PARTICLE_COLOR));
    EXPECT_EQ(render->getTexture(), nullptr);
}

struct OriginCase {
    PUParticle3DQuadRender::Origin origin;
    Vec3 lowerLeft;
};

TEST_F(QuadArrays, OriginsShiftTheQuad) {
    const OriginCase cases[] = {
        {PUParticle3DQuadRender::TOP_LEFT, {0, -4, 0}},      {PUParticle3DQuadRender::TOP_CENTER, {-1, -4, 0}},
        {PUParticle3DQuadRender::TOP_RIGHT, {-2, -4, 0}},    {PUParticle3DQuadRender::CENTER_LEFT, {0, -2, 0}},
        {PUParticle3DQuadRender::CENTER_RIGHT, {-2, -2, 0}}, {PUParticle3DQuadRender::BOTTOM_LEFT, {0, 0, 0}},
        {PUParticle3DQuadRender::BOTTOM_CENTER, {-1, 0, 0}}, {PUParticle3DQuadRender::BOTTOM_RIGHT, {-2, 0, 0}},
    };
    addParticle(Vec3(0, 0, 0), 2, 4);
    for (const OriginCase& c : cases) {
        render->setBillboardOrigin(c.origin);
        render->drawParticles(&renderer, Mat4(), system);
        const std::vector<Vec3> p = positions();
        ASSERT_EQ(p.size(), 4u);
        EXPECT_EQ(p[0], c.lowerLeft) << c.origin;
        EXPECT_EQ(p[3], c.lowerLeft + Vec3(2, 4, 0)) << c.origin;
    }
}

TEST_F(QuadArrays, BillboardTypesOrientTheQuad) {
    PUParticle3D* p = addParticle(Vec3(10, 0, 0), 2, 2);
    p->direction = Vec3(1, 0, 0);
    // Oriented along its own direction: up is +x, right is x cross backward (+z) = -y.
    render->setBillboardType(PUParticle3DQuadRender::ORIENTED_SELF);
    render->drawParticles(&renderer, Mat4(), system);
    EXPECT_EQ(positions()[3], Vec3(11, -1, 0));
    // Oriented along the common direction +y: up +y, right = up x backward = +x.
    render->setBillboardType(PUParticle3DQuadRender::ORIENTED_COMMON);
    render->setCommonDirection(Vec3(0, 1, 0));
    render->drawParticles(&renderer, Mat4(), system);
    EXPECT_EQ(positions()[3], Vec3(11, 1, 0));
    // Perpendicular to the common direction +z with up +y: the camera-facing square.
    render->setBillboardType(PUParticle3DQuadRender::PERPENDICULAR_COMMON);
    render->setCommonDirection(Vec3(0, 0, 1));
    render->drawParticles(&renderer, Mat4(), system);
    EXPECT_EQ(positions()[0], Vec3(9, -1, 0));
    EXPECT_EQ(positions()[3], Vec3(11, 1, 0));
}

TEST_F(QuadArrays, FaceCullingFollowsTheType) {
    render->setBillboardType(PUParticle3DQuadRender::PERPENDICULAR_SELF);
    EXPECT_FALSE(render->getDrawState()->isCullFace());
    render->setBillboardType(PUParticle3DQuadRender::ORIENTED_SHAPE);
    EXPECT_TRUE(render->getDrawState()->isCullFace());
}

TEST_F(QuadArrays, TexCoordRotationTurnsTheUVs) {
    PUParticle3D* p = addParticle(Vec3(0, 0, 0), 2, 2);
    p->planarRotation = static_cast<float>(M_PI / 2);
    render->drawParticles(&renderer, Mat4(), system);
    const auto& v = render->getVertices();
    // Quarter turn about the centre (0.5, 0.5): corner (0, 0) goes to (0, 1).
    EXPECT_NEAR(v[0].uv.x, 0.0f, 1e-5);
    EXPECT_NEAR(v[0].uv.y, 1.0f, 1e-5);
    EXPECT_EQ(v[0].position, Vec3(-1, -1, 0)); // the vertices stay
    render->setRotationType(PUParticle3DQuadRender::VERTEX);
    render->drawParticles(&renderer, Mat4(), system);
    EXPECT_NEAR(v[0].uv.x, 0.0f, 1e-5);
    EXPECT_NEAR(v[0].uv.y, 0.0f, 1e-5);
    EXPECT_NEAR(v[0].position.x, -1.0f, 1e-5);
    EXPECT_NEAR(v[0].position.y, 1.0f, 1e-5); // turned by -90 degrees about +z
}

// Every float of every vertex, bit for bit, is the one the corner formula gives when x, y and z are worked
// out one by one: signed zeros (negative sizes, -0 coordinates, the zero offsets of the centred origins)
// included, for every origin, with camera axes and with axes of the particle's own direction.
TEST_F(QuadArrays, VertexFloatsAreTheCornerFormulaBitForBit) {
    struct Look {
        Vec3 at;
        float w, h;
        Vec3 direction;
        Vec4 colour;
        Vec2 lowerLeft, upperRight;
    };
    const Look looks[] = {
        {{-0.0f, 0.0f, -0.0f}, 2, 4, {1, 2, 3}, {0.1f, 0.2f, 0.3f, 0.4f}, {0, 0}, {1, 1}},
        {{3, -0.0f, 7}, -3, 0, {-0.5f, 0.25f, -2}, {1, -0.0f, 0.5f, 0.75f}, {0.25f, 0.5f}, {0.5f, 1}},
        {{1e-7f, -5, 1e7f}, 0.3f, -0.0f, {0, -1, 0.5f}, {-0.0f, 0.0f, 2, 1}, {-0.0f, 0.125f}, {0.75f, -0.0f}},
    };
    const Vec3 backward(0, 0, 1);
    auto sameBits = [](float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    for (auto type : {PUParticle3DQuadRender::POINT, PUParticle3DQuadRender::ORIENTED_SELF}) {
        for (int origin = 0; origin <= 9; ++origin) {
            system->getParticlePool().recycleAll();
            for (const Look& l : looks) {
                PUParticle3D* p = addParticle(l.at, l.w, l.h);
                p->direction = l.direction;
                p->colour = l.colour;
                p->cold().uvLowerLeft = l.lowerLeft;
                p->cold().uvUpperRight = l.upperRight;
            }
            render->setBillboardType(type);
            render->setBillboardOrigin(static_cast<PUParticle3DQuadRender::Origin>(origin));
            for (auto rotation : {PUParticle3DQuadRender::TEXCOORD, PUParticle3DQuadRender::VERTEX}) {
                render->setRotationType(rotation);
                render->drawParticles(&renderer, Mat4(), system);
                renderer.clean();
                const auto& v = render->getVertices();
                ASSERT_EQ(v.size(), 4 * std::size(looks));
                const Vec2 o = PUParticle3DQuadRender::originOffset(origin);
                for (size_t i = 0; i < std::size(looks); ++i) {
                    const Look& l = looks[i];
                    Vec3 right(1, 0, 0);
                    Vec3 up(0, 1, 0);
                    if (type == PUParticle3DQuadRender::ORIENTED_SELF) {
                        up = l.direction;
                        up.normalize();
                        Vec3::cross(l.direction, backward, &right);
                        right.normalize();
                    }
                    const float r[3] = {right.x, right.y, right.z};
                    const float u[3] = {up.x, up.y, up.z};
                    const float at[3] = {l.at.x, l.at.y, l.at.z};
                    const Vec2 uv[4] = {{l.lowerLeft.x, l.lowerLeft.y},
                                        {l.upperRight.x, l.lowerLeft.y},
                                        {l.lowerLeft.x, l.upperRight.y},
                                        {l.upperRight.x, l.upperRight.y}};
                    for (int j = 0; j < 4; ++j) {
                        const ParticleVertex& got = v[4 * i + j];
                        const std::string where = "type " + std::to_string(type) + ", origin " +
                                                  std::to_string(origin) + ", particle " + std::to_string(i) +
                                                  ", corner " + std::to_string(j);
                        if (rotation == PUParticle3DQuadRender::TEXCOORD) {
                            const float gotAt[3] = {got.position.x, got.position.y, got.position.z};
                            for (int k = 0; k < 3; ++k) {
                                const float hw = r[k] * (l.w * 0.5f);
                                const float hh = u[k] * (l.h * 0.5f);
                                const float shift = hw * o.x + hh * o.y;
                                const float corner[4] = {-hw - hh, hw - hh, -hw + hh, hw + hh};
                                EXPECT_TRUE(sameBits(gotAt[k], at[k] + corner[j] + shift))
                                    << where << ", axis " << k << ": " << gotAt[k];
                            }
                        } else {
                            // Unturned texture coordinates: the corners' own.
                            EXPECT_TRUE(sameBits(got.uv.x, uv[j].x) && sameBits(got.uv.y, uv[j].y)) << where;
                        }
                        EXPECT_TRUE(sameBits(got.color.x, l.colour.x) && sameBits(got.color.y, l.colour.y) &&
                                    sameBits(got.color.z, l.colour.z) && sameBits(got.color.w, l.colour.w))
                            << where;
                    }
                }
            }
        }
    }
}

// Texture coordinates are worked out once for particles that share their cell and rotation, and index
// values are kept from earlier draws: neither may leak into a particle that differs, nor survive a change
// in the particle count.
TEST_F(QuadArrays, SharedTexCoordsAndKeptIndicesMatchParticlesDrawnAlone) {
    struct Look {
        float rotation;
        Vec2 lowerLeft, upperRight;
    };
    const Look looks[] = {{0.0f, {0, 0}, {1, 1}},           {0.0f, {0, 0}, {1, 1}},  {0.7f, {0, 0}, {1, 1}},
                          {0.7f, {0, 0}, {1, 1}},           {-0.0f, {0, 0}, {1, 1}}, {0.7f, {0.25f, 0}, {0.5f, 0.5f}},
                          {0.0f, {0.25f, 0}, {0.5f, 0.5f}}, {0.0f, {0, 0}, {1, 1}}};
    auto place = [&](size_t i) {
        PUParticle3D* p = addParticle(Vec3(static_cast<float>(i), 0, 0), 1, 1);
        p->planarRotation = looks[i].rotation;
        p->cold().uvLowerLeft = looks[i].lowerLeft;
        p->cold().uvUpperRight = looks[i].upperRight;
    };
    std::vector<std::vector<Vec2>> alone;
    for (size_t i = 0; i < std::size(looks); ++i) {
        system->getParticlePool().recycleAll();
        place(i);
        render->drawParticles(&renderer, Mat4(), system);
        std::vector<Vec2> uvs;
        for (const ParticleVertex& v : render->getVertices()) uvs.push_back(v.uv);
        alone.push_back(uvs);
        renderer.clean();
    }
    for (size_t count : {size_t(8), size_t(2), size_t(5)}) {
        system->getParticlePool().recycleAll();
        for (size_t i = 0; i < count; ++i) place(i);
        render->drawParticles(&renderer, Mat4(), system);
        renderer.clean();
        const auto& vertices = render->getVertices();
        ASSERT_EQ(vertices.size(), 4 * count);
        for (size_t i = 0; i < count; ++i)
            for (size_t j = 0; j < 4; ++j)
                EXPECT_EQ(vertices[4 * i + j].uv, alone[i][j]) << count << " particles, particle " << i;
        std::vector<uint16_t> indices;
        for (size_t q = 0; q < count; ++q)
            for (uint16_t corner : {0, 1, 3, 0, 3, 2}) indices.push_back(static_cast<uint16_t>(4 * q + corner));
        EXPECT_EQ(render->getIndices(), indices) << count << " particles";
    }
}

struct AtlasCase {
    unsigned short rows;
    unsigned short columns;
    uint16_t cell;
    Vec2 lowerLeft;
    Vec2 upperRight;
};

TEST_F(QuadArrays, AtlasCells) {
    const AtlasCase cases[] = {
        {2, 4, 5, {0.25f, 0.0f}, {0.5f, 0.5f}},
        {2, 4, 0, {0.0f, 0.5f}, {0.25f, 1.0f}},
        {1, 1, 3, {0.0f, 0.0f}, {1.0f, 1.0f}},
        {4, 1, 1, {0.0f, 0.5f}, {1.0f, 0.75f}},
    };
    for (const AtlasCase& c : cases) {
        auto* quad = PUParticle3DQuadRender::create("");
        quad->setTextureCoordsRows(c.rows);
        quad->setTextureCoordsColumns(c.columns);
        PUParticle3D p;
        p.textureCoordsCurrent = c.cell;
        quad->computeTextureCoords(&p);
        EXPECT_EQ(p.cold().uvLowerLeft, c.lowerLeft) << c.rows << "x" << c.columns << " cell " << c.cell;
        EXPECT_EQ(p.cold().uvUpperRight, c.upperRight) << c.rows << "x" << c.columns << " cell " << c.cell;
    }
}

TEST_F(QuadArrays, ZeroRowsOrColumnsAreRefused) {
    render->setTextureCoordsRows(3);
    render->setTextureCoordsRows(0);
    render->setTextureCoordsColumns(0);
    EXPECT_EQ(render->getTextureCoordsRows(), 3);
    EXPECT_EQ(render->getTextureCoordsColumns(), 1);
}

TEST_F(QuadArrays, NothingQueuedWhenHiddenOrEmpty) {
    render->drawParticles(&renderer, Mat4(), system);
    EXPECT_EQ(render->getCommandCount(), 0u);
    addParticle(Vec3(), 1, 1);
    render->onSystemStop();
    render->drawParticles(&renderer, Mat4(), system);
    EXPECT_EQ(render->getCommandCount(), 0u);
    EXPECT_TRUE(render->getVertices().empty());
    render->onSystemStart();
    render->drawParticles(&renderer, Mat4(), system);
    EXPECT_EQ(render->getCommandCount(), 1u);
}

TEST_F(QuadArrays, CloneKeepsSettingsAndSharesTheRenderState) {
    render->setBillboardType(PUParticle3DQuadRender::ORIENTED_SELF);
    render->setTextureCoordsRows(2);
    render->setDepthTest(false);
    auto* copy = static_cast<PUParticle3DQuadRender*>(render->clone());
    EXPECT_EQ(copy->getBillboardType(), PUParticle3DQuadRender::ORIENTED_SELF);
    EXPECT_EQ(copy->getTextureCoordsRows(), 2);
    EXPECT_FALSE(copy->isDepthTest());
    EXPECT_EQ(copy->getRenderState(), render->getRenderState());
    copy->setDepthTest(true);
    EXPECT_TRUE(render->getRenderState()->isDepthTest());
}

// A file's quota far past the caps: the pool holds what the caps let it have, and the buffers a render makes
// hold no more particles than that.
class EntityBuffers : public testkit::GLTest {};

TEST_F(EntityBuffers, NoRoomForMoreParticlesThanThePoolHolds) {
    struct Restore {
        PUSettings saved = PUSettings::get();
        ~Restore() { PUSettings::get() = saved; }
    } restore;
    PUSettings::get().maxParticleQuota = 8;
    PUSphereRender* sphere = PUSphereRender::create("");
    struct Case {
        const char* name;
        PUParticle3DEntityRender* render;
        size_t verticesPerParticle;
    };
    const Case cases[] = {{"quad", PUParticle3DQuadRender::create(""), 4},
                          {"box", PUParticle3DBoxRender::create(""), 8},
                          {"sphere", sphere, sphere->verticesPerSphere()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PUParticleSystem3D* system = PUParticleSystem3D::create();
        system->retain();
        system->setParticleQuota(4000);
        system->addEmitter(PUPointEmitter::create());
        system->setRender(c.render);
        system->startParticleSystem();
        system->ensurePrepared();
        ASSERT_EQ(system->getParticlePool().recordCount(), 8u);
        for (int i = 0; i < 3; ++i) system->getParticlePool().takeFree();
        Renderer renderer;
        size_t vertexBytes = 0;
        {
            testkit::GLRecorder rec;
            c.render->drawParticles(&renderer, Mat4(), system);
            for (const testkit::GLCall& call : rec.callsTo("glBufferData"))
                if (call.args[0] == GL_ARRAY_BUFFER) vertexBytes += static_cast<size_t>(call.args[1]);
        }
        EXPECT_EQ(c.render->getCommandCount(), 1u);
        // A ring of three where buffers map, one buffer where they do not.
        EXPECT_GT(vertexBytes, 0u);
        EXPECT_LE(vertexBytes, 3 * 8 * c.verticesPerParticle * sizeof(ParticleVertex));
        renderer.clean();
        system->release();
    }
}

// The render writing straight into its vertex buffers. Every mapping gets a zeroed staging copy of the
// buffer's store, written into the real buffer at the unmap and kept: what was written through the mapping,
// without reading a write-only mapping.
class QuadMapping : public QuadArrays {
protected:
    void SetUp() override {
        QuadArrays::SetUp();
        if (IsSkipped()) return;
        realUnmap = glDispatch().UnmapBufferOES;
        if (!realMap || !realUnmap || !VertexBuffer::canMap()) GTEST_SKIP() << "this GL maps no buffers";
        s_current = this;
        mapping(true);
    }
    void TearDown() override {
        if (realUnmap) glDispatch().UnmapBufferOES = realUnmap;
        s_current = nullptr;
        QuadArrays::TearDown();
    }
    void mapping(bool on) {
        glDispatch().MapBufferOES = on ? &mapStaged : &refuseMapping;
        glDispatch().UnmapBufferOES = on ? &unmapStaged : realUnmap;
    }
    // The first `count` vertices of the store last unmapped.
    std::vector<ParticleVertex> mappedVertices(size_t count) const {
        if (written.size() < count * sizeof(ParticleVertex)) return {};
        std::vector<ParticleVertex> out(count);
        std::memcpy(out.data(), written.data(), count * sizeof(ParticleVertex));
        return out;
    }
    static bool sameBytes(const std::vector<ParticleVertex>& a, const std::vector<ParticleVertex>& b) {
        return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(ParticleVertex)) == 0;
    }

    std::vector<unsigned char> staging;
    std::vector<unsigned char> written;
    std::vector<GLint> mappedNames;
    bool loseNext = false;
    PFNGLUNMAPBUFFEROESPROC realUnmap = nullptr;

private:
    static void* mapStaged(GLenum target, GLenum) {
        GLint size = 0;
        GLint name = 0;
        glDispatch().GetBufferParameteriv(target, GL_BUFFER_SIZE, &size);
        glDispatch().GetIntegerv(GL_ARRAY_BUFFER_BINDING, &name);
        s_current->mappedNames.push_back(name);
        s_current->staging.assign(static_cast<size_t>(size), 0);
        return s_current->staging.data();
    }
    static GLboolean unmapStaged(GLenum target) {
        QuadMapping& t = *s_current;
        t.written = t.staging;
        void* real = t.realMap(target, GL_WRITE_ONLY_OES);
        if (real) std::memcpy(real, t.staging.data(), t.staging.size());
        const GLboolean kept = real ? t.realUnmap(target) : GL_FALSE;
        if (t.loseNext) {
            t.loseNext = false;
            return GL_FALSE;
        }
        return kept;
    }
    static QuadMapping* s_current;
};
QuadMapping* QuadMapping::s_current = nullptr;

struct LookCase {
    PUParticle3DQuadRender::Type type;
    PUParticle3DQuadRender::RotationType rotation;
    unsigned short rows, columns;
};

// Whatever the billboard type, rotation and atlas, the vertices written through the mapping are the ones
// the arrays get where buffers cannot be mapped, and the arrays stay empty.
TEST_F(QuadMapping, MappedVerticesAreTheCopiedOnes) {
    const LookCase cases[] = {
        {PUParticle3DQuadRender::POINT, PUParticle3DQuadRender::TEXCOORD, 1, 1},
        {PUParticle3DQuadRender::POINT, PUParticle3DQuadRender::VERTEX, 2, 3},
        {PUParticle3DQuadRender::ORIENTED_SELF, PUParticle3DQuadRender::TEXCOORD, 2, 2},
        {PUParticle3DQuadRender::ORIENTED_SHAPE, PUParticle3DQuadRender::VERTEX, 1, 1},
        {PUParticle3DQuadRender::PERPENDICULAR_SELF, PUParticle3DQuadRender::TEXCOORD, 1, 4},
        {PUParticle3DQuadRender::PERPENDICULAR_COMMON, PUParticle3DQuadRender::VERTEX, 1, 1},
    };
    for (int i = 0; i < 5; ++i) {
        const float f = static_cast<float>(i);
        PUParticle3D* p = addParticle(Vec3(f * 3, -f, f * 0.5f), 1 + f, 2 + f * 0.25f);
        p->direction = Vec3(1, f, 0.5f);
        p->cold().orientation = Quaternion(0.1f * f, 0.5f, 0.2f, 0.8f);
        p->planarRotation = 0.4f * f;
        p->colour = Vec4(0.2f * f, 1 - 0.2f * f, 0.5f, 1);
        p->textureCoordsCurrent = static_cast<uint16_t>(i);
    }
    render->setCommonDirection(Vec3(0, 0.6f, 0.8f));
    for (const LookCase& c : cases) {
        render->setBillboardType(c.type);
        render->setRotationType(c.rotation);
        render->setTextureCoordsRows(c.rows);
        render->setTextureCoordsColumns(c.columns);
        mapping(false);
        render->drawParticles(&renderer, Mat4(), system);
        const std::vector<ParticleVertex> copied = render->getVertices();
        ASSERT_EQ(copied.size(), 20u);
        mapping(true);
        render->drawParticles(&renderer, Mat4(), system);
        EXPECT_TRUE(sameBytes(mappedVertices(20), copied)) << "type " << c.type << ", rotation " << c.rotation;
        EXPECT_TRUE(render->getVertices().empty());
        EXPECT_EQ(render->getCommandCount(), 1u);
        renderer.clean();
    }
}

// Draws map the vertex buffers in turn; the index buffer is uploaded only where it grows; particles past
// the buffers' quota are not drawn and write nothing past the mapped store.
TEST_F(QuadMapping, RingOfVertexBuffersAndIndicesUploadedWhenTheyGrow) {
    struct Upload {
        double offset, size;
    };
    auto indexUploads = [](const testkit::GLRecorder& rec) {
        std::vector<Upload> out;
        for (const testkit::GLCall& call : rec.callsTo("glBufferSubData")) {
            EXPECT_NE(call.args[0], GL_ARRAY_BUFFER) << "vertices are written through the mapping";
            if (call.args[0] == GL_ELEMENT_ARRAY_BUFFER) out.push_back({call.args[1], call.args[2]});
        }
        return out;
    };
    struct Step {
        size_t particles;
        std::vector<std::pair<double, double>> uploads; // bytes
    };
    const Step steps[] = {{3, {{0, 36}}}, {3, {}}, {3, {}}, {5, {{36, 24}}}, {2, {}}, {8, {{60, 36}}}};
    for (const Step& step : steps) {
        system->getParticlePool().recycleAll();
        for (size_t i = 0; i < step.particles; ++i) addParticle(Vec3(static_cast<float>(i), 0, 0), 1, 1);
        testkit::GLRecorder rec;
        render->drawParticles(&renderer, Mat4(), system);
        renderer.clean();
        const std::vector<Upload> uploads = indexUploads(rec);
        ASSERT_EQ(uploads.size(), step.uploads.size()) << step.particles << " particles";
        for (size_t u = 0; u < uploads.size(); ++u) {
            EXPECT_EQ(uploads[u].offset, step.uploads[u].first);
            EXPECT_EQ(uploads[u].size, step.uploads[u].second);
        }
        const std::vector<ParticleVertex> vertices = mappedVertices(4 * step.particles);
        ASSERT_EQ(vertices.size(), 4 * step.particles);
        EXPECT_EQ(vertices.back().position, Vec3(static_cast<float>(step.particles) - 0.5f, 0.5f, 0));
    }
    ASSERT_EQ(mappedNames.size(), std::size(steps));
    EXPECT_NE(mappedNames[0], mappedNames[1]);
    EXPECT_NE(mappedNames[1], mappedNames[2]);
    EXPECT_NE(mappedNames[0], mappedNames[2]);
    for (size_t i = 3; i < mappedNames.size(); ++i) EXPECT_EQ(mappedNames[i], mappedNames[i - 3]);

    // A render whose buffers are made for a quota of 2 (lowered after the pool was filled) draws 2 of 5.
    PUParticle3DQuadRender* small = PUParticle3DQuadRender::create("");
    system->setRender(small);
    system->setParticleQuota(2);
    system->getParticlePool().recycleAll();
    for (int i = 0; i < 5; ++i) addParticle(Vec3(static_cast<float>(i), 0, 0), 1, 1);
    written.clear();
    small->drawParticles(&renderer, Mat4(), system);
    EXPECT_EQ(small->getCommandCount(), 1u);
    EXPECT_EQ(written.size(), 8 * sizeof(ParticleVertex)) << "a store of two quads";
    const std::vector<ParticleVertex> two = mappedVertices(8);
    ASSERT_EQ(two.size(), 8u);
    EXPECT_EQ(two.back().position, Vec3(1.5f, 0.5f, 0));
}

// A mapping whose contents GL lost is not drawn from; the next draw writes and draws again.
TEST_F(QuadMapping, LostMappingDropsTheDraw) {
    addParticle(Vec3(), 2, 2);
    loseNext = true;
    render->drawParticles(&renderer, Mat4(), system);
    EXPECT_EQ(render->getCommandCount(), 0u);
    renderer.clean();
    render->drawParticles(&renderer, Mat4(), system);
    EXPECT_EQ(render->getCommandCount(), 1u);
    const std::vector<ParticleVertex> one = mappedVertices(4);
    ASSERT_EQ(one.size(), 4u);
    EXPECT_EQ(one.back().position, Vec3(1, 1, 0));
}

// Frames drawn through the scene with its default camera: world units are design pixels.
class QuadFrames : public testkit::SceneRenderTest {
protected:
    // A technique whose position emitter places one particle per listed position at once.
    PUParticleSystem3D* gridSystem(const std::vector<Vec3>& positions, float width, float height, const Vec4& colour) {
        PUParticleSystem3D* top = PUParticleSystem3D::create();
        PUParticleSystem3D* t = PUParticleSystem3D::create();
        t->setParticleQuota(static_cast<unsigned int>(positions.size()));
        auto* emitter = PUPositionEmitter::create();
        for (const Vec3& p : positions) emitter->addPosition(p);
        emitter->setRandomized(false);
        emitter->setForceEmission(true);
        emitter->setEmissionRate(new PUDynamicAttributeFixed(static_cast<float>(positions.size())));
        emitter->setParticleVelocity(new PUDynamicAttributeFixed(0.0f));
        emitter->setParticleWidth(new PUDynamicAttributeFixed(width));
        emitter->setParticleHeight(new PUDynamicAttributeFixed(height));
        emitter->setParticleColour(colour);
        t->addEmitter(emitter);
        t->setRender(PUParticle3DQuadRender::create(""));
        top->addChild(t);
        top->startParticleSystem();
        technique = t;
        return top;
    }
    // A full-frame grid of columns x rows particles, each the size of its cell.
    PUParticleSystem3D* fullGrid(int columns, int rows) {
        const float w = 480.0f / columns;
        const float h = 320.0f / rows;
        std::vector<Vec3> positions;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) positions.emplace_back((c + 0.5f) * w, (r + 0.5f) * h, 0.0f);
        return gridSystem(positions, w, h, Vec4(0, 1, 0, 1));
    }
    int pixelsNotGreen(const testkit::RgbaImage& image) const {
        int count = 0;
        for (size_t i = 0; i + 3 < image.pixels.size(); i += 4)
            if (image.pixels[i] > 8 || image.pixels[i + 1] < 247 || image.pixels[i + 2] > 8) ++count;
        return count;
    }
    PUParticleSystem3D* technique = nullptr;
};

TEST_F(QuadFrames, OneParticleOfKnownSizeAndColour) {
    Scene* scene = Scene::create();
    scene->addChild(gridSystem({Vec3(240, 160, 0)}, 40, 20, Vec4(1, 0, 0, 1)));
    drawFrame(scene); // the scene enters, and its nodes start updating, during this frame
    drawFrame();
    ASSERT_EQ(technique->getAliveParticleCount(), 1);
    const testkit::RgbaImage image = readFrame();
    auto at = [&](int x, int y) { return &image.pixels[(static_cast<size_t>(y) * image.width + x) * 4]; };
    // Rows are top first; the quad spans x 220..259 and y 150..169.
    const int inside[][2] = {{240, 160}, {221, 151}, {258, 168}};
    for (const auto& p : inside) {
        EXPECT_EQ(at(p[0], p[1])[0], 255) << p[0] << "," << p[1];
        EXPECT_EQ(at(p[0], p[1])[1], 0) << p[0] << "," << p[1];
    }
    const int outside[][2] = {{218, 160}, {261, 160}, {240, 148}, {240, 171}};
    for (const auto& p : outside) EXPECT_EQ(at(p[0], p[1])[0], 0) << p[0] << "," << p[1];
    EXPECT_TRUE(testkit::matchesGoldenImage("particle-universe/one_particle", image, 2, 0.001));
}

TEST_F(QuadFrames, TwelveThousandParticlesDrawnWhole) {
    Scene* scene = Scene::create();
    scene->addChild(fullGrid(120, 100));
    drawFrame(scene);
    drawFrame();
    ASSERT_EQ(technique->getAliveParticleCount(), 12000);
    EXPECT_EQ(static_cast<PUParticle3DQuadRender*>(technique->getRender())->getCommandCount(), 1u);
    EXPECT_EQ(pixelsNotGreen(readFrame()), 0);
}

TEST_F(QuadFrames, MoreThanOneBlockSplitsIntoCommands) {
    Scene* scene = Scene::create();
    scene->addChild(fullGrid(160, 125));
    drawFrame(scene);
    drawFrame();
    ASSERT_EQ(technique->getAliveParticleCount(), 20000);
    EXPECT_EQ(static_cast<PUParticle3DQuadRender*>(technique->getRender())->getCommandCount(), 2u);
    EXPECT_EQ(pixelsNotGreen(readFrame()), 0);
}

} // namespace
