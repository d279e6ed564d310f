// Particle quads drawn alone and through a batch node, the batch node's slots, the presets and their
// built-in texture, and particle property lists made by the tests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "device/FileUtils.h"
#include "device/Image.h"
#include "kit/SceneRenderKit.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "renderer/TextureCache.h"
#include "scene/SpriteRenderSupport.h"
#include "scene/extras/ExtrasTestSupport.h"
#include "scene/extras/ParticleBatchNode.h"
#include "scene/extras/ParticleExplosion.h"
#include "scene/extras/ParticleFire.h"
#include "scene/extras/ParticleFireTexture.h"
#include "scene/extras/ParticleFireworks.h"
#include "scene/extras/ParticleSun.h"
#include "scene/extras/ParticleSystemQuad.h"

using namespace talvik2d;
namespace pl = spritetest::plist;

namespace {

class ParticleRenderTest : public spritetest::SpriteRenderTest {
protected:
    Texture2D* discTexture() { return ParticleFireTexture::getTexture(); }

    // A system with variance everywhere, so that a frame shows many differently placed particles.
    ParticleSystemQuad* busySystem(int capacity) {
        ParticleSystemQuad* ps = ParticleSystemQuad::createWithTotalParticles(capacity);
        EXPECT_NE(ps, nullptr);
        ps->setDuration(ParticleSystem::DURATION_INFINITY);
        ps->setLife(2.0f);
        ps->setLifeVar(0.5f);
        ps->setEmissionRate(600.0f);
        ps->setSpeed(60.0f);
        ps->setSpeedVar(30.0f);
        ps->setAngle(90.0f);
        ps->setAngleVar(180.0f);
        ps->setStartSize(14.0f);
        ps->setStartSizeVar(6.0f);
        ps->setEndSize(4.0f);
        ps->setStartSpinVar(90.0f);
        ps->setStartColor(RgbaFloatColor(0.9f, 0.4f, 0.2f, 1.0f));
        ps->setStartColorVar(RgbaFloatColor(0.1f, 0.3f, 0.3f, 0.0f));
        ps->setEndColor(RgbaFloatColor(0.1f, 0.2f, 0.9f, 0.3f));
        ps->setTexture(discTexture());
        return ps;
    }

    testkit::RgbaImage framesAfter(int frames) {
        testkit::RgbaImage image;
        for (int i = 0; i < frames; ++i) image = renderFrame();
        return image;
    }
};

TEST_F(ParticleRenderTest, BatchedSystemIsPixelIdenticalToTheSameSystemAlone) {
    renderFrame(); // the scene is running from here on, so both systems see the same updates
    ParticleSystemQuad* alone = busySystem(120);
    alone->setPosition(128.0f, 110.0f);
    std::srand(77);
    scene->addChild(alone);
    const testkit::RgbaImage expected = framesAfter(12);
    alone->removeFromParent();

    ParticleBatchNode* batch = ParticleBatchNode::createWithTexture(discTexture());
    ParticleSystemQuad* batched = busySystem(120);
    batched->setPosition(128.0f, 110.0f);
    batch->addChild(batched);
    std::srand(77);
    scene->addChild(batch);
    const testkit::RgbaImage actual = framesAfter(12);
    EXPECT_GT(batched->getParticleCount(), 50);
    EXPECT_TRUE(testkit::imagesMatch(expected, actual, 0, "particles-batched"));
}

TEST_F(ParticleRenderTest, MovingIntoABatchKeepsTheCurrentQuads) {
    ParticleSystemQuad* ps = busySystem(40);
    ps->setPosition(60.0f, 60.0f);
    std::srand(5);
    ps->update(0.2f);
    const VertexQuad first = ps->getQuads()[0];
    ParticleBatchNode* batch = ParticleBatchNode::createWithTexture(discTexture());
    batch->addChild(ps);
    EXPECT_EQ(ps->getQuads(), nullptr);
    const VertexQuad& copied = batch->getTextureAtlas()->getQuads()[0];
    EXPECT_FLOAT_EQ(copied.tl.vertices.x, first.tl.vertices.x);
    EXPECT_FLOAT_EQ(copied.br.vertices.y, first.br.vertices.y);
    EXPECT_EQ(copied.tl.colors.r, first.tl.colors.r);
    batch->removeChild(ps, true);
}

TEST_F(ParticleRenderTest, BatchNodeSlotsFollowChildOrder) {
    ParticleBatchNode* batch = ParticleBatchNode::createWithTexture(discTexture(), 10);
    ParticleSystemQuad* a = ParticleSystemQuad::createWithTotalParticles(100);
    ParticleSystemQuad* b = ParticleSystemQuad::createWithTotalParticles(50);
    ParticleSystemQuad* c = ParticleSystemQuad::createWithTotalParticles(200);
    batch->addChild(a, 0);
    batch->addChild(b, 1);
    batch->addChild(c, 0);
    ASSERT_EQ(batch->getChildrenCount(), 3);
    EXPECT_EQ(batch->getChildren().at(0), a);
    EXPECT_EQ(batch->getChildren().at(1), c);
    EXPECT_EQ(batch->getChildren().at(2), b);
    EXPECT_EQ(a->getAtlasIndex(), 0);
    EXPECT_EQ(c->getAtlasIndex(), 100);
    EXPECT_EQ(b->getAtlasIndex(), 300);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 350);
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 350) << "grown to exactly the quads needed";

    // Reordering to the same Z changes nothing; to another Z moves the quads.
    batch->reorderChild(c, 0);
    EXPECT_EQ(c->getAtlasIndex(), 100);
    batch->reorderChild(a, 5);
    EXPECT_EQ(batch->getChildren().at(2), a);
    EXPECT_EQ(c->getAtlasIndex(), 0);
    EXPECT_EQ(b->getAtlasIndex(), 200);
    EXPECT_EQ(a->getAtlasIndex(), 250);

    VertexQuad* quads = batch->getTextureAtlas()->getQuads();
    quads[7].tl.vertices.x = quads[7].br.vertices.y = 3.0f;
    quads[7].tl.colors.r = 9;
    batch->disableParticle(7);
    EXPECT_FLOAT_EQ(quads[7].tl.vertices.x, 0.0f);
    EXPECT_FLOAT_EQ(quads[7].br.vertices.y, 0.0f);
    EXPECT_EQ(quads[7].tl.colors.r, 9) << "colours stay";

    // Removing the middle child closes the gap.
    batch->removeChild(b, true);
    EXPECT_EQ(c->getAtlasIndex(), 0);
    EXPECT_EQ(a->getAtlasIndex(), 200);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 300);
    EXPECT_NE(b->getQuads(), nullptr) << "a system leaving the batch draws by itself again";
}

TEST_F(ParticleRenderTest, BatchNodeRefusesWhatItCannotHold) {
    ParticleBatchNode* batch = ParticleBatchNode::createWithTexture(discTexture(), 10);
    Node* plain = Node::create();
    const std::string logged = spritetest::captureLog([&] { batch->addChild(plain, 0, 1); });
    EXPECT_NE(logged.find("only particle systems"), std::string::npos);
    EXPECT_EQ(batch->getChildrenCount(), 0);

    ParticleSystemQuad* ps = ParticleSystemQuad::createWithTotalParticles(10);
    batch->addChild(ps);
    ps->setTotalParticles(500);
    EXPECT_EQ(ps->getTotalParticles(), 10) << "growth inside a batch would overrun the next slots";
    ps->setTotalParticles(4);
    EXPECT_EQ(ps->getTotalParticles(), 4);
    // Alone again, it grows.
    batch->removeChild(ps, true);
    ps->setTotalParticles(500);
    EXPECT_EQ(ps->getTotalParticles(), 500);
    EXPECT_EQ(ps->getAllocatedCount(), 500);
    ps->setLife(5.0f);
    ps->setEmissionRate(100000.0f);
    ps->update(1.0f);
    EXPECT_EQ(ps->getParticleCount(), 500);

    const ssize_t quads = batch->getTextureAtlas()->getTotalQuads();
    batch->disableParticle(1 << 20);
    batch->disableParticle(-1);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), quads);
}

TEST_F(ParticleRenderTest, BatchNodeHoldsItsAtlasAndOutOfRangeSlotsWriteNothing) {
    ParticleBatchNode* batch = ParticleBatchNode::createWithTexture(discTexture(), 10);
    batch->retain();
    auto* other = new TextureAtlas();
    ASSERT_TRUE(other->initWithTexture(discTexture(), 4));
    TextureAtlas* first = batch->getTextureAtlas();
    first->retain();
    const unsigned int firstRefs = first->getReferenceCount();
    batch->setTextureAtlas(other);
    EXPECT_EQ(other->getReferenceCount(), 2u) << "the new atlas is retained";
    EXPECT_EQ(first->getReferenceCount(), firstRefs - 1) << "the old one released";
    other->release();
    first->release();

    // A system pointed at slots the atlas does not have writes none of them.
    ParticleSystemQuad* ps = busySystem(8);
    batch->addChild(ps);
    ps->setAtlasIndex(100);
    ps->update(0.1f);
    ps->setTexture(discTexture());
    EXPECT_EQ(batch->getTextureAtlas(), other);
    batch->setTextureAtlas(nullptr);
    ps->update(0.1f);
    scene->addChild(batch);
    renderFrame();
    EXPECT_EQ(batch->getTexture(), nullptr);
    batch->release();
}

TEST_F(ParticleRenderTest, AnEmptyBatchQueuesNothing) {
    renderFrame();
    const int without = drawCallsOfOneFrame();
    ParticleBatchNode* batch = ParticleBatchNode::createWithTexture(discTexture());
    scene->addChild(batch);
    EXPECT_EQ(drawCallsOfOneFrame(), without);
    batch->addChild(busySystem(10));
    EXPECT_EQ(drawCallsOfOneFrame(), without + 1);
}

TEST_F(ParticleRenderTest, QuadGeometryAndColours) {
    ParticleSystemQuad* ps = ParticleSystemQuad::createWithTotalParticles(2);
    ps->setTexture(discTexture());
    ps->setPositionType(ParticleSystem::PositionType::GROUPED);
    ps->setEmissionRate(0.0f);
    ps->setLife(5.0f);
    ps->addParticles(1);
    ParticleData& d = const_cast<ParticleData&>(ps->getParticleData());
    d.x[0] = d.y[0] = 0.0f;
    d.size[0] = 10.0f;
    d.spin[0] = 90.0f;
    d.deltaSpin[0] = d.deltaSize[0] = 0.0f;
    d.red[0] = 1.0f;
    d.green[0] = 0.5f;
    d.blue[0] = 0.0f;
    d.alpha[0] = 0.5f;
    d.deltaRed[0] = d.deltaGreen[0] = d.deltaBlue[0] = d.deltaAlpha[0] = 0.0f;
    ps->setOpacityModifyRGB(true);
    ps->update(0.0f);
    const VertexQuad& q = ps->getQuads()[0];
    EXPECT_NEAR(q.bl.vertices.x, -5.0f, 1e-4f);
    EXPECT_NEAR(q.bl.vertices.y, 5.0f, 1e-4f);
    EXPECT_EQ(q.tl.colors.r, 127);
    EXPECT_EQ(q.tl.colors.g, 63);
    EXPECT_EQ(q.tl.colors.b, 0);
    EXPECT_EQ(q.tl.colors.a, 127);
    EXPECT_FLOAT_EQ(q.tl.texCoords.u, 0.0f);
    EXPECT_FLOAT_EQ(q.bl.texCoords.v, 1.0f);
    EXPECT_FLOAT_EQ(q.br.texCoords.u, 1.0f);
    EXPECT_EQ(ps->getDescription(), "<ParticleSystemQuad | Tag = -1, Total Particles = 2>");
}

TEST_F(ParticleRenderTest, BuiltInTextureIsASoftDiscCachedOnce) {
    Texture2D* t = discTexture();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getPixelsWide(), 32);
    EXPECT_EQ(t->getPixelsHigh(), 32);
    EXPECT_EQ(cache()->getTextureForKey("/__firePngData"), t);
    size_t length = 0;
    const unsigned char* png = ParticleFireTexture::getPngData(&length);
    Image* image = new Image();
    ASSERT_TRUE(image->initWithImageData(png, static_cast<ssize_t>(length)));
    const unsigned char* px = image->getData();
    auto alphaAt = [&](int x, int y) { return px[(y * 32 + x) * 4 + 3]; };
    EXPECT_EQ(alphaAt(15, 15), 255);
    EXPECT_EQ(alphaAt(0, 0), 0);
    EXPECT_EQ(alphaAt(31, 15), 0);
    EXPECT_GT(alphaAt(15, 8), alphaAt(15, 3));
    image->release();
    ParticleFire* a = ParticleFire::create();
    ParticleSun* b = ParticleSun::create();
    EXPECT_EQ(a->getTexture(), t);
    EXPECT_EQ(b->getTexture(), t);
}

TEST_F(ParticleRenderTest, PresetSettings) {
    const Size win = director->getWinSize();
    ParticleFire* fire = ParticleFire::create();
    ASSERT_NE(fire, nullptr);
    EXPECT_EQ(fire->getTotalParticles(), 250);
    EXPECT_EQ(fire->getPosition(), Vec2(win.width / 2, 60.0f));
    EXPECT_NEAR(fire->getEmissionRate(), 83.333f, 1e-3f);
    EXPECT_EQ(fire->getBlendFunc(), BlendFunc::ADDITIVE);
    EXPECT_EQ(fire->isOpacityModifyRGB(), fire->getTexture()->hasPremultipliedAlpha());
    ParticleSun* sun = ParticleSun::create();
    EXPECT_EQ(sun->getBlendFunc(), BlendFunc::ADDITIVE);
    EXPECT_FALSE(sun->isOpacityModifyRGB());
    ParticleFireworks* fireworks = ParticleFireworks::createWithTotalParticles(300);
    EXPECT_NEAR(fireworks->getEmissionRate(), 300.0f / 3.5f, 1e-3f);
    ParticleExplosion* explosion = ParticleExplosion::create();
    EXPECT_EQ(explosion->getTotalParticles(), 700);
    EXPECT_NEAR(explosion->getEmissionRate(), 7000.0f, 1e-2f);
    std::srand(2);
    explosion->update(0.05f);
    EXPECT_EQ(explosion->getParticleCount(), 350);
    explosion->update(0.05f);
    explosion->update(0.05f);
    EXPECT_EQ(explosion->getParticleCount(), 700);
    EXPECT_FALSE(explosion->isActive());
}

TEST_F(ParticleRenderTest, FireAndExplosionGoldenFrames) {
    struct Case {
        const char* golden;
        ParticleSystemQuad* (*make)();
        int frames;
    };
    const Case cases[] = {
        {"particles/fire", [] { return static_cast<ParticleSystemQuad*>(ParticleFire::create()); }, 40},
        {"particles/explosion", [] { return static_cast<ParticleSystemQuad*>(ParticleExplosion::create()); }, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        std::srand(1234);
        ParticleSystemQuad* ps = c.make();
        scene->addChild(ps);
        const testkit::RgbaImage frame = framesAfter(c.frames);
        EXPECT_TRUE(testkit::matchesGoldenImage(c.golden, frame, 2, 0.002));
        ps->removeFromParent();
    }
}

// ---- property lists ----

std::string particleList(const std::vector<std::pair<std::string, std::string>>& extra) {
    std::vector<std::pair<std::string, std::string>> entries = {{"maxParticles", pl::integer(30)},
                                                                {"angle", pl::real(45)},
                                                                {"duration", pl::real(-1)},
                                                                {"blendFuncSource", pl::integer(770)},
                                                                {"blendFuncDestination", pl::integer(1)},
                                                                {"startColorRed", pl::real(0.5)},
                                                                {"startParticleSize", pl::real(12)},
                                                                {"finishParticleSize", pl::real(-1)},
                                                                {"sourcePositionx", pl::real(160)},
                                                                {"sourcePositiony", pl::real(240)},
                                                                {"particleLifespan", pl::real(1.5)},
                                                                {"speed", pl::real(33)}};
    entries.insert(entries.end(), extra.begin(), extra.end());
    return pl::document(pl::dict(entries));
}

TEST_F(ParticleRenderTest, PropertyListSettingsAndVersionRule) {
    const std::string older =
        extrastest::writeBytes("plist/older.plist", particleList({{"emitterType", pl::integer(1)},
                                                                  {"maxRadius", pl::real(99.5)},
                                                                  {"minRadius", pl::real(10.25)},
                                                                  {"rotatePerSecond", pl::real(30.5)}}));
    const std::string newer =
        extrastest::writeBytes("plist/newer.plist", particleList({{"configName", pl::str("cfg")},
                                                                  {"emitterType", pl::integer(1)},
                                                                  {"maxRadius", pl::real(99.5)},
                                                                  {"minRadius", pl::real(10.25)},
                                                                  {"rotatePerSecond", pl::real(30.5)},
                                                                  {"yCoordFlipped", pl::integer(-1)}}));
    ParticleSystemQuad* a = ParticleSystemQuad::create(older);
    ParticleSystemQuad* b = ParticleSystemQuad::create(newer);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->getTotalParticles(), 30);
    EXPECT_EQ(a->getEmitterMode(), ParticleSystem::Mode::RADIUS);
    EXPECT_FLOAT_EQ(a->getStartRadius(), 99.5f);
    EXPECT_FLOAT_EQ(a->getEndRadius(), 10.25f);
    EXPECT_FLOAT_EQ(a->getRotatePerSecond(), 30.5f);
    EXPECT_FLOAT_EQ(b->getStartRadius(), 99.0f);
    EXPECT_FLOAT_EQ(b->getEndRadius(), 10.0f);
    EXPECT_FLOAT_EQ(b->getRotatePerSecond(), 30.0f);
    EXPECT_FLOAT_EQ(a->getEndRadiusVar(), 0.0f);
    EXPECT_EQ(a->getYCoordFlipped(), 1);
    EXPECT_EQ(b->getYCoordFlipped(), -1);
    EXPECT_EQ(a->getPosition(), Vec2(160.0f, 240.0f));
    EXPECT_EQ(a->getSourcePosition(), Vec2(0.0f, 0.0f));
    EXPECT_FLOAT_EQ(a->getEmissionRate(), 20.0f);
    EXPECT_FLOAT_EQ(a->getAngle(), 45.0f);
    EXPECT_FLOAT_EQ(a->getStartColor().r, 0.5f);
    EXPECT_EQ(a->getBlendFunc(), (BlendFunc{770, 1}));
    EXPECT_FLOAT_EQ(a->getSpeed(), 0.0f) << "gravity keys are not read in radius mode";
    EXPECT_EQ(b->getConfigName(), "cfg");
}

TEST_F(ParticleRenderTest, PropertyListsThatAreRefused) {
    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"emitter type 2", particleList({{"emitterType", pl::integer(2)}})},
        {"no capacity", pl::document(pl::dict({{"emitterType", pl::integer(0)}}))},
        {"negative capacity", pl::document(pl::dict({{"maxParticles", pl::integer(-5)}}))},
        {"bad embedded image",
         particleList({{"emitterType", pl::integer(0)}, {"textureImageData", pl::str("AAAAAAAA")}})},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = extrastest::writeBytes("plist/refused" + std::to_string(n++) + ".plist", c.text);
        EXPECT_EQ(ParticleSystemQuad::create(path), nullptr);
    }
    EXPECT_EQ(ParticleSystemQuad::create(extrastest::extrasPath("plist/missing.plist")), nullptr);
}

TEST_F(ParticleRenderTest, TextureDirectoryRule) {
    extrastest::writeBytes("pdir/particles/.keep", "");
    ASSERT_TRUE(testkit::writePng(extrastest::extrasPath("pdir/particles/fire.png"), spritetest::gradientImage(8)));
    extrastest::writeBytes("pdir/art2/.keep", "");
    ASSERT_TRUE(testkit::writePng(extrastest::extrasPath("pdir/art2/fire.png"), spritetest::gradientImage(4)));
    const std::string root = extrastest::extrasPath("pdir");
    struct Case {
        const char* plistDir;
        const char* textureName;
        std::string expectedKey;
    };
    const Case cases[] = {
        {"particles/", "fire.png", root + "/particles/fire.png"},
        {"particles/", "art/fire.png", root + "/particles/fire.png"},
        {"particles/", "particles/fire.png", "particles/fire.png"},
        {"", "art2/fire.png", "art2/fire.png"},
    };
    const std::vector<std::string> savedPaths = FileUtils::getInstance()->getSearchPaths();
    FileUtils::getInstance()->addSearchPath(root, true);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.textureName);
        const std::string name = std::string(c.plistDir) + "dir" + std::to_string(n++) + ".plist";
        extrastest::writeBytes("pdir/" + name, particleList({{"emitterType", pl::integer(0)},
                                                             {"textureFileName", pl::str(c.textureName)}}));
        ParticleSystemQuad* ps = ParticleSystemQuad::create(name);
        ASSERT_NE(ps, nullptr);
        ASSERT_NE(ps->getTexture(), nullptr);
        Texture2D* expected = cache()->addImage(c.expectedKey);
        EXPECT_EQ(ps->getTexture(), expected);
    }
    FileUtils::getInstance()->setSearchPaths(savedPaths);
}

TEST_F(ParticleRenderTest, EmbeddedTextureIsInflatedAndCachedUnderTheFileName) {
    ASSERT_TRUE(testkit::writePng(extrastest::extrasPath("embedded-src.png"), spritetest::gradientImage(16)));
    const std::string png = extrastest::fileBytes(extrastest::extrasPath("embedded-src.png"));
    for (bool gzip : {true, false}) {
        SCOPED_TRACE(gzip ? "gzip" : "zlib");
        const std::string data = extrastest::base64Encode(extrastest::deflateBytes(png, gzip));
        const std::string path = extrastest::writeBytes(std::string("plist/embedded-") + (gzip ? "gz" : "z") + ".plist",
                                                        particleList({{"emitterType", pl::integer(0)},
                                                                      {"textureFileName", pl::str("nowhere.png")},
                                                                      {"textureImageData", pl::str(data)}}));
        ParticleSystemQuad* ps = ParticleSystemQuad::create(path);
        ASSERT_NE(ps, nullptr);
        ASSERT_NE(ps->getTexture(), nullptr);
        EXPECT_EQ(ps->getTexture()->getPixelsWide(), 16);
        const std::string textureName = path.substr(0, path.rfind('/') + 1) + "nowhere.png";
        EXPECT_EQ(cache()->getTextureForKey(ps->getResourceFile() + textureName), ps->getTexture());
        ParticleSystemQuad* again = ParticleSystemQuad::create(path);
        EXPECT_EQ(again->getTexture(), ps->getTexture());
    }
}

TEST_F(ParticleRenderTest, UnknownEntityInAPropertyListIsKeptOrRefusedNeverCut) {
    const std::string path = extrastest::writeBytes(
        "plist/entity.plist", particleList({{"emitterType", pl::integer(0)}, {"configName", pl::str("fire&foo;end")}}));
    ParticleSystemQuad* ps = ParticleSystemQuad::create(path);
    ASSERT_NE(ps, nullptr) << "an unknown entity is kept as text";
    EXPECT_EQ(ps->getConfigName(), "fire&foo;end");
}

} // namespace
