#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "extensions/particle-universe/PUBeamRender.h"
#include "extensions/particle-universe/PUBillboardChain.h"
#include "extensions/particle-universe/PUDynamicAttribute.h"
#include "extensions/particle-universe/PUParticleSystem3D.h"
#include "extensions/particle-universe/PURibbonTrailRender.h"
#include "extensions/particle-universe/PUShapeEmitters.h"
#include "kit/GLTestContext.h"
#include "kit/ImageCompare.h"
#include "kit/SceneRenderKit.h"
#include "renderer/Renderer.h"
#include "SystemDoubles.h"

using namespace talvik2d;
using namespace putest;

namespace {

// Opens the vertex and index passes to the test.
struct OpenChain : PUBillboardChain {
    using PUBillboardChain::PUBillboardChain;
    void fill(const Mat4& camera) {
        rebuildBuffers();
        fillVertices(camera);
        fillIndices();
    }
};

PUBillboardChain::Element at(float x, float y, float z, float width = 1.0f) {
    PUBillboardChain::Element e;
    e.position = Vec3(x, y, z);
    e.width = width;
    return e;
}

class ChainArrays : public testkit::GLTest {};

TEST_F(ChainArrays, RingBufferDropsTheOldest) {
    OpenChain chain("c", "", 3, 1);
    EXPECT_EQ(chain.getNumChainElements(0), 1u); // an empty chain counts one
    for (int i = 0; i < 4; ++i) chain.addChainElement(0, at(static_cast<float>(i), 0, 0));
    EXPECT_EQ(chain.getNumChainElements(0), 3u);
    EXPECT_EQ(chain.getChainElement(0, 0).position.x, 3.0f);
    EXPECT_EQ(chain.getChainElement(0, 1).position.x, 2.0f);
    EXPECT_EQ(chain.getChainElement(0, 2).position.x, 1.0f);
    chain.removeChainElement(0);
    EXPECT_EQ(chain.getNumChainElements(0), 2u);
    EXPECT_EQ(chain.getChainElement(0, 1).position.x, 2.0f);
    chain.setNumberOfChains(2);
    EXPECT_EQ(chain.getSegment(0).head, PUBillboardChain::kEmpty);
}

TEST_F(ChainArrays, StripsFaceTheEye) {
    OpenChain chain("c", "", 4, 2);
    chain.addChainElement(1, at(0, 7, 0)); // one element: nothing drawn
    chain.addChainElement(0, at(2, 0, 0));
    chain.addChainElement(0, at(0, 0, 0));
    Mat4 camera;
    camera.m[14] = 10.0f; // eye at (0, 0, 10)
    chain.fill(camera);
    const auto& v = chain.getVertices();
    const size_t head = chain.getSegment(0).head, next = (head + 1) % 4;
    EXPECT_EQ(v[2 * head].position, Vec3(0, 0.5f, 0));
    EXPECT_EQ(v[2 * head + 1].position, Vec3(0, -0.5f, 0));
    const auto& i = chain.getIndices();
    EXPECT_EQ(std::vector<uint16_t>(i.begin(), i.begin() + 6),
              (std::vector<uint16_t>{static_cast<uint16_t>(2 * head), static_cast<uint16_t>(2 * head + 1),
                                     static_cast<uint16_t>(2 * next), static_cast<uint16_t>(2 * head + 1),
                                     static_cast<uint16_t>(2 * next + 1), static_cast<uint16_t>(2 * next)}));
    EXPECT_EQ(v[2 * (4 + 3)].position, Vec3()); // the one-element chain wrote nothing
    EXPECT_EQ(i[6], 0);
    // Texture coordinates along v with the cross range 0..1.
    chain.setTextureCoordDirection(PUBillboardChain::TCD_V);
    auto e = chain.getChainElement(0, 0);
    e.texCoord = 0.3f;
    chain.updateChainElement(0, 0, e);
    chain.fill(camera);
    EXPECT_EQ(chain.getVertices()[2 * head].uv, Vec2(0, 0.3f));
    EXPECT_EQ(chain.getVertices()[2 * head + 1].uv, Vec2(1, 0.3f));
    // Without a texture the colour program is built once, not on every draw.
    const size_t builds = chain.getProgramBuilds();
    for (int k = 0; k < 3; ++k) chain.textureName();
    EXPECT_EQ(chain.getProgramBuilds(), builds);
}

TEST_F(ChainArrays, LongChainsAreCappedToOneCommand) {
    EXPECT_EQ(PUBillboardChain::drawableChainCount(500, 10), 500u);
    EXPECT_EQ(PUBillboardChain::drawableChainCount(500, 100), 327u);
    EXPECT_EQ(PUBillboardChain::drawableChainCount(5, 40000), 0u);
    EXPECT_EQ(PUBillboardChain::drawableChainCount(5, 0), 0u);
}

// A technique under a top-level system, its particles from a scripted emitter.
struct Effect {
    PUParticleSystem3D* top;
    PUParticleSystem3D* t;
    ScriptedEmitter* emitter;
};
Effect effect(PURender* render, unsigned int quota) {
    PUParticleSystem3D* top = PUParticleSystem3D::create();
    PUParticleSystem3D* t = PUParticleSystem3D::create();
    t->setParticleQuota(quota);
    ScriptedEmitter* emitter = ScriptedEmitter::create();
    t->addEmitter(emitter);
    t->setRender(render);
    top->addChild(t);
    return {top, t, emitter};
}

class ChainSystems : public testkit::DirectorTest {
protected:
    void SetUp() override {
        DirectorTest::SetUp();
        testkit::sharedGLContext();
    }
    // Queues the render's command and drops it again: only the arrays are looked at here.
    void draw(PURender* render, PUParticleSystem3D* t) {
        render->drawParticles(&renderer, Mat4(), t);
        renderer.clean();
    }
    Renderer renderer;
};

TEST_F(ChainSystems, TrailDropsAnElementEveryElementLength) {
    PURibbonTrailRender* render = PURibbonTrailRender::create("");
    render->setTrailLength(400);
    render->setMaxChainElements(10);
    Effect e = effect(render, 4);
    Node* holder = Node::create();
    holder->addChild(e.top);
    e.emitter->counts = {1};
    e.emitter->speed = Vec3(1000, 0, 0);
    e.emitter->life = 100;
    e.top->startParticleSystem();
    e.t->forceUpdate(0.01f);
    ASSERT_NE(render->getTrail(), nullptr);
    EXPECT_FLOAT_EQ(render->getTrail()->getElementLength(), 40.0f);
    draw(render, e.t);             // the particle's node joins the trail
    for (int i = 0; i < 10; ++i) { // 100 units; the nodes follow their particles when drawn
        e.t->forceUpdate(0.01f);
        draw(render, e.t);
    }
    PURibbonTrail* trail = render->getTrail();
    const size_t chain = 0; // the first chain handed out
    ASSERT_GE(trail->getNumChainElements(chain), 3u);
    for (size_t k = 0; k + 1 < trail->getNumChainElements(chain); ++k) {
        const float gap =
            trail->getChainElement(chain, k).position.distance(trail->getChainElement(chain, k + 1).position);
        EXPECT_LE(gap, 40.0f + 1e-3f) << k;
    }
}

// A system's update calls the trail's update once a tracked particle; taking a frame's calls in one pass must
// leave every element as the calls one by one do, to the bit: nodes that stand, creep (the full chain's tail
// shortens), jump past whole chains, fades that clamp, and a chain nobody follows.
TEST_F(ChainSystems, ATrailUpdatedManyTimesInOnePassMatchesTheCallsOneByOne) {
    constexpr size_t kChains = 5, kElements = 6;
    PURibbonTrail byCalls("a", "", kElements, kChains), inOnePass("b", "", kElements, kChains);
    Node* holder = Node::create();
    std::vector<Node*> nodes;
    for (size_t i = 0; i < 4; ++i) {
        nodes.push_back(Node::create());
        holder->addChild(nodes.back());
        nodes.back()->setPosition3D(Vec3(10.0f * i, 0, 0));
    }
    for (PURibbonTrail* trail : {&byCalls, &inOnePass}) {
        trail->setTrailLength(30);
        for (size_t c = 0; c < kChains; ++c) {
            trail->setInitialColour(c, Vec4(0.9f, 0.5f - 0.1f * c, 0.3f, 1));
            trail->setColourChange(c, Vec4(20, 12, 40, 6.0f * c));
            trail->setInitialWidth(c, 6);
            trail->setWidthChange(c, c == 2 ? 0.0f : 150.0f);
        }
        for (Node* node : nodes) trail->addNode(node);
        trail->addChainElement(4, at(1, 2, 3, 4)); // no node follows chain 4
        trail->addChainElement(4, at(3, 2, 1, 4));
    }
    ASSERT_TRUE(byCalls.needsTimeUpdate());
    const auto expectSame = [&](int frame) {
        for (size_t c = 0; c < kChains; ++c) {
            ASSERT_EQ(byCalls.getSegment(c).head, inOnePass.getSegment(c).head) << frame << " chain " << c;
            ASSERT_EQ(byCalls.getSegment(c).tail, inOnePass.getSegment(c).tail) << frame << " chain " << c;
            for (size_t k = 0; k < byCalls.getNumChainElements(c); ++k) {
                const auto& a = byCalls.getChainElement(c, k);
                const auto& b = inOnePass.getChainElement(c, k);
                EXPECT_EQ(std::memcmp(&a.position, &b.position, sizeof a.position), 0) << frame << " " << c << "/" << k;
                EXPECT_EQ(std::memcmp(&a.width, &b.width, sizeof a.width), 0) << frame << " " << c << "/" << k;
                EXPECT_EQ(std::memcmp(&a.colour, &b.colour, sizeof a.colour), 0) << frame << " " << c << "/" << k;
            }
        }
    };
    // Calls a frame, and how far each node moves before it.
    const size_t calls[] = {1, 7, 40, 0, 3, 64, 2, 31, 90, 5};
    for (int frame = 0; frame < 10; ++frame) {
        nodes[0]->setPosition3D(nodes[0]->getPosition3D() + Vec3(4, 0.5f, 0));          // creeps
        nodes[1]->setPosition3D(nodes[1]->getPosition3D() + Vec3(0, frame * 11.0f, 0)); // ever faster
        if (frame % 4 == 1) nodes[2]->setPosition3D(Vec3(500.0f * frame, -70, 3));      // jumps past a chain
        for (size_t i = 0; i < calls[frame]; ++i) byCalls.update(1 / 60.0f);
        inOnePass.update(1 / 60.0f, calls[frame]);
        expectSame(frame);
    }
    EXPECT_EQ(byCalls.getNumChainElements(0), kElements);              // the creeping trail filled its chain
    EXPECT_EQ(byCalls.getChainElement(3, 1).colour, Vec4(0, 0, 0, 0)); // a standing node's trail faded out
}

TEST_F(ChainSystems, BeamPointsDriftAndSegmentsAreCapped) {
    PUBeamRender* render = PUBeamRender::create("");
    render->setNumberOfSegments(5000);
    EXPECT_EQ(render->getNumberOfSegments(), 100u);
    render->setNumberOfSegments(2);
    Effect e = effect(render, 2);
    e.top->startParticleSystem();
    e.emitter->counts = {3};
    e.emitter->speed = Vec3(0, 0, 0);
    e.t->forceUpdate(0.01f);
    ASSERT_NE(render->getChain(), nullptr);
    // Two chains, three particles: the third has no beam.
    int withBeam = 0;
    for (Particle3D* record : e.t->getParticlePool().active())
        if (static_cast<PUParticle3D*>(record)->cold().renderData) ++withBeam;
    EXPECT_EQ(withBeam, 2);
    auto* first = static_cast<PUParticle3D*>(e.t->getParticlePool().active().front());
    auto* data = static_cast<PUParticle3DBeamVisualData*>(first->cold().renderData);
    data->timeSinceLastUpdate = 10.0f;
    data->half[0] = Vec3();
    data->destinationHalf[0] = Vec3(10, 0, 0);
    render->trackParticle(first, 0.1f, true);
    EXPECT_NEAR(data->half[0].x, 1.0f, 1e-5f);
}

TEST_F(ChainSystems, TrailsAndBeamsSurviveRestarts) {
    for (int kind = 0; kind < 2; ++kind) {
        PURender* render = kind == 0 ? static_cast<PURender*>(PURibbonTrailRender::create(""))
                                     : static_cast<PURender*>(PUBeamRender::create(""));
        Effect e = effect(render, 6);
        Node* holder = Node::create();
        holder->addChild(e.top);
        for (int run = 0; run < 3; ++run) {
            e.top->startParticleSystem();
            e.emitter->counts = {3, 2};
            e.emitter->life = 0.05f;
            for (int i = 0; i < 4; ++i) {
                e.t->forceUpdate(0.02f);
                draw(render, e.t);
            }
            e.top->stopParticleSystem();
            for (int i = 0; i < 6; ++i) e.t->update(0.02f); // halts once empty: resources released
            for (Particle3D* record : e.t->getParticlePool().freeList())
                EXPECT_EQ(static_cast<PUParticle3D*>(record)->cold().renderData, nullptr);
        }
    }
}

// Restarting, pausing or stopping a running effect: a trail's technique lets its followed nodes go from the
// top system's child list while the top walks that list.
TEST_F(ChainSystems, ATrailsNodesMayLeaveTheTopListWhileItIsWalked) {
    PURibbonTrailRender* render = PURibbonTrailRender::create("");
    Effect e = effect(render, 6);
    e.top->retain();
    e.top->startParticleSystem();
    e.emitter->counts = {3, 2};
    e.emitter->life = 10;
    for (int i = 0; i < 3; ++i) {
        e.t->forceUpdate(0.02f);
        draw(render, e.t);
    }
    const ssize_t withTrail = e.top->getChildrenCount();
    ASSERT_GT(withTrail, 1); // the technique and the nodes its trail follows
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    e.top->startParticleSystem(); // running: stops, halts (the trail's nodes go) and starts again
    EXPECT_EQ(e.top->getChildrenCount(), 1);
    EXPECT_EQ(e.t->getState(), static_cast<int>(ParticleSystem3D::State::RUNNING));
    for (int i = 0; i < 3; ++i) {
        e.t->forceUpdate(0.02f);
        draw(render, e.t);
    }
    EXPECT_EQ(e.top->getChildrenCount(), withTrail);
    e.top->pauseParticleSystem();
    e.top->resumeParticleSystem();
    e.top->stopParticleSystem();
    e.top->release();
}

} // namespace

namespace {

class ChainFrames : public testkit::SceneRenderTest {};

TEST_F(ChainFrames, ATrailAndABeam) {
    std::srand(5);
    PURibbonTrailRender* trail = PURibbonTrailRender::create("");
    trail->setRandomInitialColour(false);
    trail->setInitialColour(Vec4(1, 0.2f, 0.2f, 1));
    trail->setColourChange(Vec4(0, 0, 0, 0));
    trail->setTrailWidth(12);
    trail->setTrailLength(200);
    Effect e = effect(trail, 2);
    e.top->setPosition3D(Vec3(60, 200, 0));
    e.emitter->counts = {1};
    e.emitter->speed = Vec3(360, -60, 0);
    e.emitter->life = 100;
    e.top->startParticleSystem();

    PUBeamRender* beam = PUBeamRender::create("");
    beam->setDeviation(0); // a straight beam: the frame does not depend on random draws
    beam->setUseVertexColours(true);
    Effect b = effect(beam, 2);
    b.t->setDefaultWidth(6);
    b.top->setPosition3D(Vec3(240, 20, 0));
    b.emitter->counts = {1};
    b.emitter->speed = Vec3(120, 240, 0);
    b.emitter->life = 100;
    b.top->startParticleSystem();

    Scene* scene = Scene::create();
    scene->addChild(e.top);
    scene->addChild(b.top);
    drawFrame(scene);
    for (int i = 0; i < 30; ++i) drawFrame();
    ASSERT_EQ(e.t->getAliveParticleCount(), 1);
    ASSERT_EQ(b.t->getAliveParticleCount(), 1);
    EXPECT_TRUE(testkit::matchesGoldenImage("particle-universe/trail_and_beam", readFrame(), 2, 0.002));
}

// Dozens of trails that fade several times a frame (the fade clock runs once a tracked particle), whose
// particles expire and come back, and whose chains fill and drop their tails.
TEST_F(ChainFrames, ManyFadingTrails) {
    std::srand(11);
    PURibbonTrailRender* trail = PURibbonTrailRender::create("");
    trail->setColourChange(Vec4(1.5f, 1.5f, 1.5f, 1.5f));
    trail->setTrailWidth(4);
    trail->setTrailLength(40);
    trail->setMaxChainElements(8);
    PUParticleSystem3D* top = PUParticleSystem3D::create();
    PUParticleSystem3D* t = PUParticleSystem3D::create();
    t->setParticleQuota(40);
    auto* emitter = ZQPUBoxEmitter::create();
    emitter->setBoxWidth(200);
    emitter->setBoxHeight(100);
    emitter->setBoxDepth(0);
    emitter->setEmissionRate(new PUDynamicAttributeFixed(70));
    emitter->setParticleTimeToLive(new PUDynamicAttributeFixed(0.6f));
    emitter->setParticleVelocity(new PUDynamicAttributeFixed(150));
    emitter->setParticleAngle(new PUDynamicAttributeFixed(60));
    t->addEmitter(emitter);
    t->setRender(trail);
    top->addChild(t);
    top->setPosition3D(Vec3(240, 140, 0));
    top->startParticleSystem();
    Scene* scene = Scene::create();
    scene->addChild(top);
    drawFrame(scene);
    for (int i = 0; i < 45; ++i) drawFrame();
    ASSERT_GT(t->getAliveParticleCount(), 30);
    EXPECT_TRUE(testkit::matchesGoldenImage("particle-universe/many_fading_trails", readFrame(), 2, 0.002));
}

} // namespace
