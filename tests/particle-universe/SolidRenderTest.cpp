#include <gtest/gtest.h>

#include "extensions/particle-universe/PUBoxSphereRenders.h"
#include "extensions/particle-universe/PUModelRender.h"
#include "extensions/particle-universe/PUParticleSystem3D.h"
#include "extensions/particle-universe/PUSettings.h"
#include "extensions/particle-universe/PUShapeEmitters.h"
#include "kit/GLTestContext.h"
#include "kit/ImageCompare.h"
#include "kit/SceneRenderKit.h"
#include "mesh3d/Sprite3DCache.h"
#include "renderer/Renderer.h"

using namespace talvik2d;

namespace {

class SolidArrays : public testkit::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        if (IsSkipped()) return;
        system = PUParticleSystem3D::create();
        system->retain();
        system->setParticleQuota(2000);
        system->addEmitter(PUPointEmitter::create());
        system->startParticleSystem();
        system->ensurePrepared();
    }
    void TearDown() override {
        renderer.clean();
        safeRelease(system);
    }
    PUParticle3D* addParticle(const Vec3& at, float w, float h, float d) {
        auto* p = static_cast<PUParticle3D*>(system->getParticlePool().takeFree());
        p->position = at;
        p->width = w;
        p->height = h;
        p->depth = d;
        return p;
    }
    Renderer renderer;
    PUParticleSystem3D* system = nullptr;
};

TEST_F(SolidArrays, BoxCornersAndPattern) {
    auto* box = PUParticle3DBoxRender::create("");
    system->setRender(box);
    addParticle(Vec3(1, 1, 1), 2, 4, 6);
    box->drawParticles(&renderer, Mat4(), system);
    ASSERT_EQ(box->getVertices().size(), 8u);
    ASSERT_EQ(box->getIndices().size(), 36u);
    EXPECT_EQ(box->getVertices()[0].position, Vec3(0, -1, 4));
    EXPECT_EQ(box->getVertices()[7].position, Vec3(2, 3, -2));
    EXPECT_EQ(box->getVertices()[0].uv, Vec2(0, 0.75f)); // no planar rotation, identity camera
    EXPECT_EQ(box->getVertices()[6].uv, Vec2(0.5f, 1));
    EXPECT_EQ(std::vector<uint16_t>(box->getIndices().begin(), box->getIndices().begin() + 6),
              (std::vector<uint16_t>{0, 2, 3, 0, 1, 2}));
    EXPECT_EQ(box->getCommandCount(), 1u);
}

TEST_F(SolidArrays, ManyBoxesKeepTheirIndicesWithinTheirCommand) {
    auto* box = PUParticle3DBoxRender::create("");
    system->setRender(box);
    for (int i = 0; i < 2000; ++i) addParticle(Vec3(static_cast<float>(i), 0, 0), 1, 1, 1);
    box->drawParticles(&renderer, Mat4(), system);
    // 8,192 boxes fill a command; 2,000 need one, and their 16-bit indices never wrap.
    EXPECT_EQ(box->getCommandCount(), 1u);
    const auto& indices = box->getIndices();
    ASSERT_EQ(indices.size(), 36u * 2000);
    EXPECT_EQ(indices[36 * 1999], 8 * 1999 + 0);
    EXPECT_EQ(box->getVertices()[8 * 1999].position.x, 1999 - 0.5f);
}

TEST_F(SolidArrays, SphereTemplateAndCounts) {
    auto* sphere = PUSphereRender::create("");
    system->setRender(sphere);
    EXPECT_EQ(sphere->verticesPerSphere(), 289u);
    EXPECT_EQ(sphere->indicesPerSphere(), 1632u);
    addParticle(Vec3(), 2, 2, 2);
    addParticle(Vec3(10, 0, 0), 4, 4, 4);
    sphere->drawParticles(&renderer, Mat4(), system);
    ASSERT_EQ(sphere->getVertices().size(), 2u * 289);
    ASSERT_EQ(sphere->getIndices().size(), 2u * 1632);
    EXPECT_EQ(sphere->getVertices()[0].position, Vec3(0, 1, 0));
    EXPECT_EQ(sphere->getVertices()[0].uv, Vec2(0, 1));
    EXPECT_NEAR(sphere->getVertices()[289].position.y, 2.0f, 1e-5f); // radius = width / 2
    EXPECT_EQ(sphere->getIndices()[0], 17);                          // m + S + 1
    EXPECT_EQ(sphere->getIndices()[1632], 289 + 17);
    // 226 spheres fill a command: the default quota of 500 takes three.
    for (int i = 2; i < 500; ++i) addParticle(Vec3(), 1, 1, 1);
    sphere->drawParticles(&renderer, Mat4(), system);
    EXPECT_EQ(sphere->getCommandCount(), 3u);
    const auto& indices = sphere->getIndices();
    uint16_t most = 0;
    for (uint16_t i : indices) most = std::max(most, i);
    EXPECT_LT(most, 226u * 289);
    EXPECT_EQ(indices[1632 * 226], 17); // the second command counts from 0 again
}

// A system whose one technique has its particles placed at once at `positions` by a position emitter (quota
// `quota`, at least one per position when 0), still, all `size` wide, drawn by `render`.
PUParticleSystem3D* placedParticles(PURender* render, const std::vector<Vec3>& positions, unsigned int quota,
                                    float size, const Vec4& colour, const Quaternion& orientation,
                                    PUParticleSystem3D** technique) {
    PUParticleSystem3D* top = PUParticleSystem3D::create();
    PUParticleSystem3D* t = PUParticleSystem3D::create();
    t->setParticleQuota(quota ? quota : static_cast<unsigned int>(positions.size()));
    auto* emitter = PUPositionEmitter::create();
    for (const Vec3& at : positions) emitter->addPosition(at);
    emitter->setRandomized(false);
    emitter->setForceEmission(true);
    emitter->setEmissionRate(new PUDynamicAttributeFixed(static_cast<float>(positions.size())));
    emitter->setParticleVelocity(new PUDynamicAttributeFixed(0.0f));
    emitter->setParticleAllDimensions(new PUDynamicAttributeFixed(size));
    emitter->setParticleColour(colour);
    emitter->setParticleOrientation(orientation);
    t->addEmitter(emitter);
    t->setRender(render);
    top->addChild(t);
    top->startParticleSystem();
    *technique = t;
    return top;
}

class SolidFrames : public testkit::SceneRenderTest {
protected:
    // A grid of particles over the frame, drawn by `render`.
    PUParticleSystem3D* grid(PURender* render, int columns, int rows, float size, const Vec4& colour) {
        std::vector<Vec3> positions;
        const float w = 480.0f / columns, h = 320.0f / rows;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) positions.emplace_back((c + 0.5f) * w, (r + 0.5f) * h, 0.0f);
        return placedParticles(render, positions, 0, size, colour, Quaternion(), &technique);
    }
    PUParticleSystem3D* technique = nullptr;
};

TEST_F(SolidFrames, BoxesAndSpheres) {
    Scene* scene = Scene::create();
    scene->addChild(grid(PUParticle3DBoxRender::create(""), 4, 2, 60, Vec4(1, 0.5f, 0, 1)));
    drawFrame(scene);
    drawFrame();
    ASSERT_EQ(technique->getAliveParticleCount(), 8);
    const testkit::RgbaImage boxes = readFrame();
    EXPECT_TRUE(testkit::matchesGoldenImage("particle-universe/boxes", boxes, 2, 0.002));

    Scene* second = Scene::create();
    second->addChild(grid(PUSphereRender::create(""), 4, 2, 60, Vec4(0, 0.5f, 1, 1)));
    drawFrame(second);
    drawFrame();
    EXPECT_TRUE(testkit::matchesGoldenImage("particle-universe/spheres", readFrame(), 2, 0.002));
}

TEST_F(SolidFrames, AFullDefaultQuotaOfSpheres) {
    Scene* scene = Scene::create();
    scene->addChild(grid(PUSphereRender::create(""), 25, 20, 14, Vec4(0, 1, 0, 1)));
    drawFrame(scene);
    drawFrame();
    ASSERT_EQ(technique->getAliveParticleCount(), 500);
    const testkit::RgbaImage image = readFrame();
    auto green = [&](int x, int y) {
        const uint8_t* p = &image.pixels[(static_cast<size_t>(y) * image.width + x) * 4];
        return p[0] < 8 && p[1] > 247 && p[2] < 8;
    };
    // Every sphere's centre is drawn; the gaps between them are not.
    int missing = 0;
    for (int r = 0; r < 20; ++r)
        for (int c = 0; c < 25; ++c)
            if (!green(static_cast<int>((c + 0.5f) * 19.2f), 319 - static_cast<int>((r + 0.5f) * 16.0f))) ++missing;
    EXPECT_EQ(missing, 0);
    EXPECT_FALSE(green(0, 0));
}

TEST(ModelRenderFiles, MeshNameAsksForTheBinaryBundle) {
    EXPECT_EQ(puModelFileOf("models/rock.obj"), "models/rock.z3b");
    EXPECT_EQ(puModelFileOf("a.b/rock"), "a.z3b"); // everything up to the last dot stays
    EXPECT_EQ(puModelFileOf("rock"), "z3b");
}

const testkit::DesignSize kModelDesign{"D64", 64, 64, 1.0f};

class ModelFrames : public testkit::SceneRenderTest {
protected:
    void SetUp() override {
        design = kModelDesign;
        SceneRenderTest::SetUp();
    }
    void TearDown() override {
        Sprite3DCache::destroyInstance();
        SceneRenderTest::TearDown();
    }
    static std::string cube() { return testkit::fixturePath("models/cube_v07.z3b"); }
    // `count` particles along x, each `size` wide, turned to show three faces.
    PUParticleSystem3D* models(PURender* render, unsigned int quota, int count, float size, const Vec4& colour) {
        std::vector<Vec3> positions;
        for (int i = 0; i < count; ++i) positions.emplace_back(32.0f + 20.0f * static_cast<float>(i), 32.0f, 0.0f);
        Quaternion turn(Vec3(1, 0, 0), 0.5f);
        turn.multiply(Quaternion(Vec3(0, 1, 0), 0.785f));
        return placedParticles(render, positions, quota, size, colour, turn, &technique);
    }
    PUParticleSystem3D* technique = nullptr;
};

TEST_F(ModelFrames, AModelParticle) {
    auto* render = PUParticle3DModelRender::create(cube());
    Scene* scene = Scene::create();
    scene->addChild(models(render, 1, 1, 24, Vec4(1, 0.5f, 0.5f, 1)));
    drawFrame(scene);
    drawFrame();
    ASSERT_EQ(technique->getAliveParticleCount(), 1);
    EXPECT_EQ(render->getSpriteCount(), 1u);
    EXPECT_EQ(render->getDrawnCount(), 1u);
    // The unit cube: a particle 24 wide draws it 24 wide.
    EXPECT_EQ(render->getSpriteSize(), Vec3(1, 1, 1));
    const testkit::RgbaImage frame = readFrame();
    // The particle's colour tints the model: green and blue at half, red in full.
    int brightestRed = 0, brightestGreenOrBlue = 0;
    for (size_t i = 0; i < frame.pixels.size(); i += 4) {
        brightestRed = std::max<int>(brightestRed, frame.pixels[i]);
        brightestGreenOrBlue = std::max<int>(brightestGreenOrBlue, std::max(frame.pixels[i + 1], frame.pixels[i + 2]));
    }
    EXPECT_GT(brightestRed, 200);
    EXPECT_LT(brightestGreenOrBlue, 140);
    EXPECT_TRUE(testkit::matchesGoldenImage("particle-universe/model_particle_64x64", frame, 8, 0.01));
}

TEST_F(ModelFrames, NoMoreParticlesDrawnThanModelsMade) {
    auto* render = PUParticle3DModelRender::create(cube());
    Scene* scene = Scene::create();
    scene->addChild(models(render, 2, 2, 16, Vec4(1, 1, 1, 1)));
    // The pool holds two records, but the quota shrinks before the first draw makes the models: the
    // second particle has no model and is not drawn.
    technique->ensurePrepared();
    technique->setParticleQuota(1);
    drawFrame(scene);
    drawFrame();
    ASSERT_EQ(technique->getAliveParticleCount(), 2);
    EXPECT_EQ(render->getSpriteCount(), 1u); // two draws made the models once
    EXPECT_EQ(render->getDrawnCount(), 1u);
    const testkit::RgbaImage frame = readFrame();
    auto lit = [&](int x, int y) {
        const uint8_t* p = &frame.pixels[(static_cast<size_t>(y) * frame.width + x) * 4];
        return p[0] + p[1] + p[2] > 30;
    };
    EXPECT_TRUE(lit(32, 32));
    EXPECT_FALSE(lit(52, 32));
    // Rebuilding drops the models; the next draw makes one per particle of the quota.
    render->rebuildResources();
    EXPECT_EQ(render->getSpriteCount(), 0u);
    technique->setParticleQuota(2);
    drawFrame();
    EXPECT_EQ(render->getSpriteCount(), 2u);
    EXPECT_EQ(render->getDrawnCount(), 2u);
    const testkit::RgbaImage both = readFrame();
    const uint8_t* second = &both.pixels[(static_cast<size_t>(32) * both.width + 52) * 4];
    EXPECT_GT(second[0] + second[1] + second[2], 30);
}

// A quota past the caps makes models for the records the pool holds, not for the quota.
TEST_F(ModelFrames, NoMoreModelsThanThePoolHolds) {
    const PUSettings saved = PUSettings::get();
    PUSettings::get().maxParticleQuota = 2;
    auto* render = PUParticle3DModelRender::create(cube());
    Scene* scene = Scene::create();
    scene->addChild(models(render, 500, 2, 16, Vec4(1, 1, 1, 1)));
    drawFrame(scene);
    drawFrame();
    PUSettings::get() = saved;
    ASSERT_EQ(technique->getAliveParticleCount(), 2);
    EXPECT_EQ(render->getSpriteCount(), 2u);
    EXPECT_EQ(render->getDrawnCount(), 2u);
}

TEST_F(ModelFrames, AModelThatCannotBeReadHidesTheRender) {
    auto* render = PUParticle3DModelRender::create(testkit::fixturePath("models/missing.z3b"));
    Scene* scene = Scene::create();
    scene->addChild(models(render, 2, 1, 16, Vec4(1, 1, 1, 1)));
    drawFrame(scene);
    drawFrame();
    EXPECT_EQ(render->getSpriteCount(), 0u);
    EXPECT_FALSE(render->isVisible());
    // A start shows it again (and it tries again).
    technique->startParticleSystem();
    EXPECT_TRUE(render->isVisible());
}

} // namespace
