#include <gtest/gtest.h>

#include "kit/GLTestContext.h"
#include "kit/ImageCompare.h"
#include "kit/SceneRenderKit.h"
#include "extensions/particle-universe/PUParticleSystem3D.h"
#include "extensions/particle-universe/PUQuadRender.h"
#include "extensions/particle-universe/PUShapeEmitters.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/Renderer.h"

using namespace talvik2d;

namespace {

// A technique with one render and its particles placed by hand, drawn into a renderer of our own.
class QuadArrays : public testkit::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        if (IsSkipped()) return;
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
        p->uvLowerLeft = looks[i].lowerLeft;
        p->uvUpperRight = looks[i].upperRight;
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
        EXPECT_EQ(p.uvLowerLeft, c.lowerLeft) << c.rows << "x" << c.columns << " cell " << c.cell;
        EXPECT_EQ(p.uvUpperRight, c.upperRight) << c.rows << "x" << c.columns << " cell " << c.cell;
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
