// 3D sprites built from the model fixtures: loading, the model cache, asynchronous creation, built-in
// materials under lights, attachment nodes, bounding boxes, and frames read back from the GL.
#include <gtest/gtest.h>

#include "mesh3d/ModelFixtures.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <future>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

#include "device/FileUtils.h"
#include "device/linux/FileUtilsApple.h"
#include "kit/FakeScriptEngine.h"
#include "kit/SceneRenderKit.h"
#include "mesh3d/Mesh.h"
#include "mesh3d/MeshSkin.h"
#include "mesh3d/Skeleton3D.h"
#include "mesh3d/Sprite3D.h"
#include "mesh3d/Sprite3DCache.h"
#include "mesh3d/Sprite3DMaterial.h"
#include "runtime/AsyncTaskPool.h"
#include "runtime/AutoreleasePool.h"
#include "scene/graph/AmbientLight.h"
#include "scene/graph/Camera.h"
#include "scene/graph/DirectionLight.h"
#include "scene/graph/Scene.h"

using namespace talvik2d;
using modeltest::model;

namespace spritetest {

// The file back-end, counting whole-file reads of models (from any thread); textures are not counted.
class CountingFileUtils : public FileUtilsApple {
public:
    static CountingFileUtils* install() {
        auto* files = new CountingFileUtils();
        files->init();
        FileUtils::setDelegate(files);
        return files;
    }
    Data getDataFromFile(const std::string& filename) override {
        count(filename);
        return FileUtilsApple::getDataFromFile(filename);
    }
    std::string getStringFromFile(const std::string& filename) override {
        count(filename);
        return FileUtilsApple::getStringFromFile(filename);
    }
    void count(const std::string& filename) {
        if (filename.size() < 4 || filename.compare(filename.size() - 4, 4, ".png") != 0) ++reads;
    }
    std::atomic<int> reads{0};
};

const testkit::DesignSize kDesign64{"D64", 64, 64, 1.0f};

class Sprite3DTest : public testkit::SceneRenderTest {
protected:
    void SetUp() override {
        design = kDesign64;
        testkit::SceneRenderTest::SetUp();
        if (IsSkipped()) return;
        files = CountingFileUtils::install();
        Sprite3DCache::getInstance()->removeAllSprite3DData();
    }
    void TearDown() override {
        Sprite3DCache::destroyInstance();
        testkit::SceneRenderTest::TearDown();
        FileUtils::setDelegate(nullptr);
    }
    int materialKind(Sprite3D* sprite, int mesh = 0) {
        auto* material = dynamic_cast<Sprite3DMaterial*>(sprite->getMaterial(mesh));
        return material ? material->getMaterialType() : -1;
    }
    // A scene whose default camera looks at the sprite at the centre, scaled up, turned to show three faces.
    Scene* sceneWith(Sprite3D* sprite, float scale = 20.0f) {
        Scene* scene = Scene::create();
        sprite->setPosition3D(Vec3(32, 32, 0));
        sprite->setScale(scale);
        scene->addChild(sprite);
        return scene;
    }
    // Frames until the predicate holds; completions of the loading worker arrive through the scheduler.
    bool drawUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            drawFrame();
            std::this_thread::yield();
        }
        return true;
    }
    CountingFileUtils* files = nullptr;
};

TEST_F(Sprite3DTest, CreatesFromEveryFormat) {
    for (const char* file : {"cube_v07.z3b", "cube_v07.z3t", "cube.obj", "cube_v01.z3b", "cube_v12.z3t"}) {
        SCOPED_TRACE(file);
        Sprite3D* sprite = Sprite3D::create(model(file));
        ASSERT_NE(sprite, nullptr);
        ASSERT_EQ(sprite->getMeshCount(), 1);
        Mesh* mesh = sprite->getMesh();
        EXPECT_EQ(mesh->getIndexCount(), 36);
        EXPECT_EQ(mesh->getVertexSizeInBytes(), 32);
        EXPECT_NE(mesh->getTexture(), nullptr);
        EXPECT_EQ(mesh->getTextureFileName(), model("cube.png"));
        EXPECT_EQ(materialKind(sprite), Sprite3DMaterial::Unlit) << "no light: unlit textured";
        const Rect box = sprite->getBoundingBox();
        EXPECT_FLOAT_EQ(box.origin.x, -0.5f);
        EXPECT_FLOAT_EQ(box.size.width, 1.0f) << "size is max - min";
        EXPECT_FLOAT_EQ(sprite->getContentSize().width, 1.0f);
    }
    EXPECT_EQ(Sprite3D::create(model("missing.z3b")), nullptr);
    EXPECT_EQ(Sprite3D::create(model("cube.png")), nullptr);
    EXPECT_EQ(Sprite3D::create(model("hostile_index_past_vertices.z3b")), nullptr);

    // The extension is compared lower-cased.
    const std::string upper = testkit::testOutputDir() + "/CUBE.Z3B";
    std::filesystem::copy_file(model("cube_v07.z3b"), upper, std::filesystem::copy_options::overwrite_existing);
    EXPECT_NE(Sprite3D::create(upper), nullptr);

    Sprite3D* empty = Sprite3D::create();
    ASSERT_NE(empty, nullptr);
    const Rect none = empty->getBoundingBox();
    EXPECT_FLOAT_EQ(none.origin.x, 99999);
    EXPECT_FLOAT_EQ(none.size.width, -199998);
}

TEST_F(Sprite3DTest, TheCacheReadsAFileOnce) {
    const std::string path = model("cube_v07.z3b");
    for (int i = 0; i < 3; ++i) ASSERT_NE(Sprite3D::create(path), nullptr);
    EXPECT_EQ(files->reads, 1);
    Sprite3D* again = Sprite3D::create(path);
    ASSERT_EQ(again->getMeshCount(), 1);
    EXPECT_NE(again->getMesh()->getGLProgramState(), Sprite3D::create(path)->getMesh()->getGLProgramState())
        << "every sprite gets program states of its own";
    // Another text for the same file is another key.
    ASSERT_NE(Sprite3D::create(testkit::fixturePath("models/../models/cube_v07.z3b")), nullptr);
    EXPECT_EQ(files->reads, 2);
    Sprite3DCache::getInstance()->removeSprite3DData("not cached");
    Sprite3DCache::getInstance()->removeAllSprite3DData();
    ASSERT_NE(Sprite3D::create(path), nullptr);
    EXPECT_EQ(files->reads, 3);
    // A cached sprite stays whole when its entry goes.
    Sprite3D* kept = Sprite3D::create(path);
    kept->retain();
    Sprite3DCache::getInstance()->removeAllSprite3DData();
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    EXPECT_NE(kept->getMesh()->getVertexBuffer(), 0u);
    kept->release();
}

TEST_F(Sprite3DTest, CreateAsyncCallsBackOnALaterFrame) {
    const std::string path = model("pair_v07.z3t");
    Sprite3D* loaded = nullptr;
    int calls = 0;
    Sprite3D::createAsync(
        path,
        [&](Sprite3D* sprite, void* param) {
            EXPECT_EQ(param, this);
            sprite->retain();
            loaded = sprite;
            ++calls;
        },
        this);
    EXPECT_EQ(calls, 0) << "not before the worker read the file";
    ASSERT_TRUE(drawUntil([&] { return calls > 0; }));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->getMeshCount(), 2);
    EXPECT_EQ(files->reads, 1);

    // Now cached: the callback comes before createAsync returns, with the texture applied.
    Sprite3D* cached = nullptr;
    Sprite3D::createAsync(
        path, model("blue.png"), [&](Sprite3D* sprite, void*) { cached = sprite; }, nullptr);
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(cached->getMesh()->getTextureFileName(), model("blue.png"));
    EXPECT_EQ(files->reads, 1) << "nothing read again";
    loaded->release();

    // A missing file: an empty sprite, still on a later frame.
    Sprite3D* missing = nullptr;
    Sprite3D::createAsync(
        model("missing.z3b"),
        [&](Sprite3D* sprite, void*) {
            sprite->retain();
            missing = sprite;
        },
        nullptr);
    EXPECT_EQ(missing, nullptr);
    ASSERT_TRUE(drawUntil([&] { return missing != nullptr; }));
    EXPECT_EQ(missing->getMeshCount(), 0);
    EXPECT_EQ(missing->getSkeleton(), nullptr);
    missing->release();
}

// A creation the pool drops before it ran frees its sprite, with the callback it keeps, and never calls back.
TEST_F(Sprite3DTest, ADroppedCreationFreesItsSprite) {
    AsyncTaskPool* pool = AsyncTaskPool::getInstance();
    ASSERT_NE(pool, nullptr);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    auto blocking = std::make_shared<std::promise<void>>();
    std::future<void> blocked = blocking->get_future();
    // Holds the loading worker so the creation stays queued behind it.
    ASSERT_TRUE(pool->enqueue(AsyncTaskPool::TaskKind::LOADING, nullptr, nullptr, [released, blocking] {
        blocking->set_value();
        released.wait();
    }));
    ASSERT_EQ(blocked.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> watch = token;
    int calls = 0;
    Sprite3D::createAsync(
        model("pair_v07.z3t"), [token, &calls](Sprite3D*, void*) { ++calls; }, nullptr);
    token.reset();
    EXPECT_FALSE(watch.expired()) << "the queued creation keeps its callback";
    pool->stopTasks(AsyncTaskPool::TaskKind::LOADING);
    EXPECT_TRUE(watch.expired()) << "the dropped creation's sprite is freed, and its callback with it";
    release.set_value();
    // A later task of the same worker completes after anything queued before it would have.
    bool later = false;
    ASSERT_TRUE(pool->enqueue(AsyncTaskPool::TaskKind::LOADING, [&later](void*) { later = true; }, nullptr, [] {}));
    ASSERT_TRUE(drawUntil([&] { return later; }));
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(files->reads, 0);
}

// The loading worker ends no engine object, in any format or on a failure: a Ref's end reaches the script host,
// whose tables are the main thread's, and the main thread ends objects of its own while the worker reads.
TEST_F(Sprite3DTest, CreateAsyncEndsNoEngineObjectOnTheWorker) {
    struct Ended : Ref {};
    testkit::ScopedFreeWatchingEngine watch;
    const struct {
        const char* file;
        ssize_t meshes;
    } cases[] = {{"pair_v07.z3b", 2}, {"pair_v07.z3t", 2}, {"cube_v12.z3t", 1}, {"cube_v01.z3b", 1},
                 {"pair.obj", 2},     {"missing.z3b", 0},  {"hostile_truncated_header.z3b", 0}};
    std::vector<Sprite3D*> loaded(std::size(cases), nullptr);
    for (size_t i = 0; i < std::size(cases); ++i) {
        Sprite3D::createAsync(
            model(cases[i].file),
            [&loaded, i](Sprite3D* sprite, void*) {
                sprite->retain();
                loaded[i] = sprite;
            },
            nullptr);
        (new Ended())->release();
    }
    ASSERT_TRUE(drawUntil([&] { return std::find(loaded.begin(), loaded.end(), nullptr) == loaded.end(); }));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(loaded[i]->getMeshCount(), cases[i].meshes) << cases[i].file;
        loaded[i]->release();
    }
    EXPECT_EQ(watch.seen.offMain.load(), 0);
    EXPECT_GE(watch.seen.onMain.load(), int(std::size(cases)));
}

TEST_F(Sprite3DTest, LightsSwitchTheBuiltInMaterials) {
    Sprite3D* cube = Sprite3D::create(model("cube_v07.z3b"));
    Sprite3D* flat = Sprite3D::create(model("pair.obj")); // no normals
    Sprite3D* masked = Sprite3D::create(model("cube_v07.z3t"));
    masked->setLightMask(0);
    Sprite3D* fixed = Sprite3D::create(model("cube.obj"));
    fixed->setMaterial(Sprite3DMaterial::cloneBuiltIn(Sprite3DMaterial::Unlit, false));
    Scene* scene = sceneWith(cube);
    for (Sprite3D* other : {flat, masked, fixed}) scene->addChild(other);
    drawFrame(scene);
    EXPECT_EQ(materialKind(cube), Sprite3DMaterial::Unlit);

    DirectionLight* light = DirectionLight::create(Vec3(0, 0, -1), Rgb8Color(255, 255, 255));
    scene->addChild(light);
    drawFrame();
    EXPECT_EQ(materialKind(cube), Sprite3DMaterial::Diffuse);
    EXPECT_EQ(materialKind(flat), Sprite3DMaterial::Unlit) << "no normals: stays unlit";
    EXPECT_EQ(materialKind(masked), Sprite3DMaterial::Unlit) << "a light mask of 0";
    EXPECT_EQ(materialKind(fixed), Sprite3DMaterial::Unlit) << "a material set by hand stays";
    light->setEnabled(false);
    drawFrame();
    EXPECT_EQ(materialKind(cube), Sprite3DMaterial::Unlit);
}

TEST_F(Sprite3DTest, SettingsReachEveryMesh) {
    Sprite3D* pair = Sprite3D::create(model("pair_v07.z3b"));
    ASSERT_EQ(pair->getMeshCount(), 2);
    EXPECT_EQ(pair->getName(), "pair") << "one top-level node names the sprite";
    EXPECT_EQ(pair->getMeshByIndex(2), nullptr);
    EXPECT_EQ(pair->getMeshByIndex(-1), nullptr);
    EXPECT_EQ(pair->getMaterial(5), nullptr);
    EXPECT_EQ(pair->getMeshByName("pair"), pair->getMesh());
    EXPECT_NE(pair->getMeshByIndex(0)->getTexture(), pair->getMeshByIndex(1)->getTexture());

    Material* before = pair->getMaterial(1);
    pair->setMaterial(nullptr);
    EXPECT_EQ(pair->getMaterial(1), before) << "null is refused for several meshes";
    Material* shared = Sprite3DMaterial::cloneBuiltIn(Sprite3DMaterial::UnlitNoTexture, false);
    pair->setMaterial(shared);
    EXPECT_EQ(pair->getMaterial(0), shared);
    EXPECT_NE(pair->getMaterial(1), shared) << "later meshes take a clone";
    pair->setMaterial(nullptr, 7); // out of range: nothing

    const BlendFunc additive{1, 1};
    pair->setBlendFunc(additive);
    EXPECT_EQ(pair->getMeshByIndex(1)->getBlendFunc().dst, 1u);
    pair->setCullFace(0x0404);
    EXPECT_EQ(pair->getMaterial(1)->getStateBlock()->getCullFaceSide(), 0x0404u);
    EXPECT_FALSE(pair->isForceDepthWrite());
    // Through a node pointer too, as the script bindings call it.
    static_cast<Node*>(pair)->runAction(nullptr);
    EXPECT_TRUE(pair->isForceDepthWrite());

    // Hiding a mesh drops it from the box.
    const float width = pair->getBoundingBox().size.width;
    pair->getMeshByIndex(1)->setVisible(false);
    EXPECT_FLOAT_EQ(pair->getBoundingBox().size.width, width / 2);
}

TEST_F(Sprite3DTest, SkinnedStripBonesAndAttachments) {
    Sprite3D* strip = Sprite3D::create(model("strip_v07.z3b"));
    ASSERT_NE(strip, nullptr);
    ASSERT_NE(strip->getSkeleton(), nullptr);
    EXPECT_EQ(strip->getSkeleton()->getBoneCount(), 2);
    ASSERT_EQ(strip->getMeshCount(), 1);
    ASSERT_NE(strip->getMesh()->getSkin(), nullptr);
    EXPECT_EQ(strip->getMesh()->getSkin()->getMatrixPaletteSize(), 6);
    auto* material = dynamic_cast<Sprite3DMaterial*>(strip->getMaterial(0));
    ASSERT_NE(material, nullptr);

    EXPECT_EQ(strip->getAttachNode("nobody"), nullptr);
    EXPECT_EQ(strip->getChildrenCount(), 0);
    AttachNode* tip = strip->getAttachNode("bone_tip");
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(strip->getAttachNode("bone_tip"), tip);
    EXPECT_EQ(strip->getChildrenCount(), 1);
    strip->getSkeleton()->updateBoneMatrix();
    EXPECT_FLOAT_EQ(tip->getNodeToParentTransform().m[12], 1.0f) << "follows the bone";

    // The node holds its bone past a reload of the sprite.
    tip->retain();
    strip->retain(); // past the pool's clear below
    ASSERT_TRUE(strip->initWithFile(model("cube_v07.z3b")));
    EXPECT_EQ(tip->getParent(), nullptr);
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    EXPECT_FLOAT_EQ(tip->getNodeToParentTransform().m[12], 1.0f);
    tip->release();

    AttachNode* loose = AttachNode::create(nullptr);
    loose->setPosition(3, 4);
    EXPECT_FLOAT_EQ(loose->getNodeToParentTransform().m[12], 3.0f) << "no bone: the identity";
    strip->removeAttachNode("bone_tip");
    strip->removeAllAttachNode();
    strip->release();
}

// ---- frames

class Sprite3DFrameTest : public Sprite3DTest {
protected:
    void expectGolden(const std::string& name) {
        const testkit::RgbaImage frame = readFrame();
        EXPECT_TRUE(testkit::matchesGoldenImage(name, frame, 8, 0.01));
    }
    Sprite3D* turnedCube(const std::string& file = "cube_v07.z3b") {
        Sprite3D* cube = Sprite3D::create(model(file));
        cube->setRotation3D(Vec3(30, 45, 0));
        return cube;
    }
};

TEST_F(Sprite3DFrameTest, UnlitTexturedCube) {
    drawFrame(sceneWith(turnedCube()));
    expectGolden("model3d_cube_unlit_64x64");
}

TEST_F(Sprite3DFrameTest, CubeLitByADirectionalLight) {
    Scene* scene = sceneWith(turnedCube());
    scene->addChild(DirectionLight::create(Vec3(-1, -1, -1), Rgb8Color(255, 255, 255)));
    scene->addChild(AmbientLight::create(Rgb8Color(60, 60, 60)));
    drawFrame(scene);
    expectGolden("model3d_cube_lit_64x64");
}

// Lighting is worked out in world space: a camera rolled half a turn about its view axis shows the same lit
// cube upside down, each face as bright as before (light against eye-space normals would shade them anew).
TEST_F(Sprite3DFrameTest, LightingDoesNotTurnWithTheCamera) {
    Scene* scene = sceneWith(turnedCube());
    scene->addChild(DirectionLight::create(Vec3(-1, -1, -1), Rgb8Color(255, 255, 255)));
    scene->addChild(AmbientLight::create(Rgb8Color(60, 60, 60)));
    drawFrame(scene);
    const testkit::RgbaImage upright = readFrame();
    Camera* camera = scene->getDefaultCamera();
    ASSERT_NE(camera, nullptr);
    camera->setRotation3D(Vec3(0, 0, 180));
    drawFrame();
    const testkit::RgbaImage rolled = readFrame();
    ASSERT_EQ(upright.pixels.size(), rolled.pixels.size());
    // The rolled frame is the upright one turned half a turn; edges may fall a pixel apart.
    const int w = upright.width, h = upright.height;
    int lit = 0, off = 0;
    for (int y = 2; y < h - 2; ++y) {
        for (int x = 2; x < w - 2; ++x) {
            const uint8_t* a = &upright.pixels[(static_cast<size_t>(y) * w + x) * 4];
            const uint8_t* b = &rolled.pixels[(static_cast<size_t>(h - 1 - y) * w + (w - 1 - x)) * 4];
            if (a[0] + a[1] + a[2] < 8 && b[0] + b[1] + b[2] < 8) continue; // background in both
            ++lit;
            if (std::abs(a[0] - b[0]) > 12 || std::abs(a[1] - b[1]) > 12 || std::abs(a[2] - b[2]) > 12) ++off;
        }
    }
    EXPECT_GT(lit, 400);
    EXPECT_LT(off, lit / 20) << off << " of " << lit << " pixels changed";
}

TEST_F(Sprite3DFrameTest, StripBentByItsTipBoneWithAnAttachment) {
    Sprite3D* strip = Sprite3D::create(model("strip_v07.z3b"));
    ASSERT_NE(strip, nullptr);
    Scene* scene = sceneWith(strip, 14.0f);
    strip->setPosition3D(Vec3(18, 22, 0));
    Sprite3D* marker = Sprite3D::create(model("cube_v07.z3b"));
    marker->setScale(0.3f);
    marker->setPosition3D(Vec3(1, 0.25f, 0)); // the strip's far end, in the tip's frame
    strip->getAttachNode("bone_tip")->addChild(marker);
    Bone3D* tip = strip->getSkeleton()->getBoneByName("bone_tip");
    const Quaternion quarter(Vec3(0, 0, 1), static_cast<float>(M_PI / 2));
    const float rotation[4] = {quarter.x, quarter.y, quarter.z, quarter.w};
    const float move[3] = {1, 0, 0};
    tip->setBlendValue(move, rotation, nullptr, this, 1.0f);
    drawFrame(scene);
    expectGolden("model3d_strip_bent_64x64");
}

TEST_F(Sprite3DFrameTest, TransparentMeshDrawnAfterOpaqueOnes) {
    Sprite3D* front = turnedCube("cube_v07.z3t");
    Sprite3D* back = turnedCube();
    Scene* scene = sceneWith(front);
    // Added first and nearer the camera, but see-through: the cube behind must show through it.
    front->setPosition3D(Vec3(26, 32, 10));
    front->setOpacity(110);
    back->setPosition3D(Vec3(40, 32, -10));
    back->setScale(20);
    scene->addChild(back);
    drawFrame(scene);
    expectGolden("model3d_transparent_over_opaque_64x64");
}

} // namespace spritetest
