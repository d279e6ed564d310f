#include <gtest/gtest.h>

#include "extensions/particle-universe/PUBoxSphereRenders.h"
#include "extensions/particle-universe/PUParticleSystem3D.h"
#include "extensions/particle-universe/PUShapeEmitters.h"
#include "kit/GLTestContext.h"
#include "kit/ImageCompare.h"
#include "kit/SceneRenderKit.h"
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

class SolidFrames : public testkit::SceneRenderTest {
protected:
    // A grid of particles placed at once by a position emitter, drawn by `render`.
    PUParticleSystem3D* grid(PURender* render, int columns, int rows, float size, const Vec4& colour) {
        PUParticleSystem3D* top = PUParticleSystem3D::create();
        PUParticleSystem3D* t = PUParticleSystem3D::create();
        t->setParticleQuota(static_cast<unsigned int>(columns * rows));
        auto* emitter = PUPositionEmitter::create();
        const float w = 480.0f / columns, h = 320.0f / rows;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) emitter->addPosition(Vec3((c + 0.5f) * w, (r + 0.5f) * h, 0.0f));
        emitter->setRandomized(false);
        emitter->setForceEmission(true);
        emitter->setEmissionRate(new PUDynamicAttributeFixed(static_cast<float>(columns * rows)));
        emitter->setParticleVelocity(new PUDynamicAttributeFixed(0.0f));
        emitter->setParticleAllDimensions(new PUDynamicAttributeFixed(size));
        emitter->setParticleColour(colour);
        t->addEmitter(emitter);
        t->setRender(render);
        top->addChild(t);
        top->startParticleSystem();
        technique = t;
        return top;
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

} // namespace
