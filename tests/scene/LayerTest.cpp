#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kit/DirectorKit.h"
#include "kit/FakeScriptEngine.h"
#include "kit/LogCapture.h"
#include "runtime/Acceleration.h"
#include "runtime/EventCustom.h"
#include "runtime/EventDispatcher.h"
#include "runtime/EventKeyboard.h"
#include "runtime/EventListenerCustom.h"
#include "runtime/EventListenerKeyboard.h"
#include "runtime/EventListenerTouchAllAtOnce.h"
#include "runtime/EventListenerTouchOneByOne.h"
#include "runtime/EventTouch.h"
#include "runtime/Ref.h"
#include "runtime/Touch.h"
#include "scene/graph/LayerColor.h"
#include "scene/graph/LayerGradient.h"
#include "scene/graph/LayerMultiplex.h"
#include "scene/graph/Scene.h"

using namespace talvik2d;

namespace {

class LayerTest : public testkit::DirectorTest {};

void expectColour(const RgbaFloatColor& actual, const RgbaFloatColor& expected) {
    EXPECT_NEAR(actual.r, expected.r, 1e-5f);
    EXPECT_NEAR(actual.g, expected.g, 1e-5f);
    EXPECT_NEAR(actual.b, expected.b, 1e-5f);
    EXPECT_NEAR(actual.a, expected.a, 1e-5f);
}

TEST_F(LayerTest, ANewLayerCoversTheWindowFromItsBottomLeftCorner) {
    Layer* layer = Layer::create();
    EXPECT_TRUE(layer->getContentSize().equals(Size(960, 640)));
    EXPECT_EQ(layer->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_TRUE(layer->isIgnoreAnchorPointForPosition());
    layer->setPosition(10, 20);
    const Rect box = layer->getBoundingBox();
    EXPECT_EQ(box.origin, Vec2(10, 20));
    EXPECT_EQ(layer->getDescription(), "<Layer | Tag = -1>");
}

TEST_F(LayerTest, TouchModeAndSwallowingRebuildTheListenerOnlyWhileTouchIsOn) {
    Layer* layer = Layer::create();
    layer->setTouchMode(Layer::TouchMode::ONE_BY_ONE); // off: only stored
    EXPECT_EQ(layer->getTouchListener(), nullptr);
    layer->setTouchEnabled(true);
    EventListener* first = layer->getTouchListener();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getListenerID(), EventListenerTouchOneByOne::LISTENER_ID);
    layer->setTouchEnabled(true); // again: nothing new
    EXPECT_EQ(layer->getTouchListener(), first);
    layer->setSwallowsTouches(false);
    EXPECT_NE(layer->getTouchListener(), nullptr);
    EXPECT_FALSE(static_cast<EventListenerTouchOneByOne*>(layer->getTouchListener())->isSwallowTouches());
    layer->setTouchMode(Layer::TouchMode::ALL_AT_ONCE);
    EXPECT_NE(layer->getTouchListener()->getListenerID(), EventListenerTouchOneByOne::LISTENER_ID);
    layer->setTouchEnabled(false);
    EXPECT_EQ(layer->getTouchListener(), nullptr);

    layer->setKeyboardEnabled(true);
    EXPECT_NE(layer->getKeyboardListener(), nullptr);
    layer->setKeypadEnabled(false);
    EXPECT_EQ(layer->getKeyboardListener(), nullptr);
    EXPECT_FALSE(layer->isKeyboardEnabled());
}

// An object that keeps a listener it removes when it goes, freed after the dispatcher let go of its listeners (a
// reset): the listeners made meanwhile, one of them where the object's would lie had it been freed, still hear
// their event once the object is gone. Each case makes its new listeners of the kind the object keeps, whose
// freed block the allocator hands to the next one made.
struct KeeperCase {
    const char* name;
    std::function<Ref*()> make;
    std::function<EventListener*(int* heard)> listen;
    std::function<void(EventDispatcher*)> dispatch;
};

void dispatchTouchBegan(EventDispatcher* dispatcher) {
    Touch touch;
    touch.setTouchInfo(0, 100, 100);
    EventTouch began;
    began.setEventCode(EventTouch::EventCode::BEGAN);
    began.setTouches({&touch});
    dispatcher->dispatchEvent(&began);
}

Layer* touchLayer(Layer::TouchMode mode) {
    Layer* layer = Layer::create();
    layer->setTouchMode(mode);
    layer->setTouchEnabled(true);
    return layer;
}

TEST_F(LayerTest, AnObjectFreedAfterTheDispatcherLetGoOfItsListenersLeavesNewListenersAlone) {
    const KeeperCase cases[] = {
        {"a scene's projection listener", [] { return static_cast<Ref*>(Scene::create()); },
         [](int* heard) -> EventListener* {
             return EventListenerCustom::create("keeper-test-next-game", [heard](EventCustom*) { ++*heard; });
         },
         [](EventDispatcher* dispatcher) { dispatcher->dispatchCustomEvent("keeper-test-next-game"); }},
        {"a layer's keyboard listener",
         [] {
             Layer* layer = Layer::create();
             layer->setKeyboardEnabled(true);
             return static_cast<Ref*>(layer);
         },
         [](int* heard) -> EventListener* {
             auto* listener = EventListenerKeyboard::create();
             listener->onKeyPressed = [heard](int32_t, Event*) { ++*heard; };
             return listener;
         },
         [](EventDispatcher* dispatcher) {
             EventKeyboard pressed(6, true);
             dispatcher->dispatchEvent(&pressed);
         }},
        {"a layer's one-by-one touch listener",
         [] { return static_cast<Ref*>(touchLayer(Layer::TouchMode::ONE_BY_ONE)); },
         [](int* heard) -> EventListener* {
             auto* listener = EventListenerTouchOneByOne::create();
             listener->onTouchBegan = [heard](Touch*, Event*) {
                 ++*heard;
                 return false; // claimed by none: every listener hears it
             };
             return listener;
         },
         dispatchTouchBegan},
        {"a layer's all-at-once touch listener",
         [] { return static_cast<Ref*>(touchLayer(Layer::TouchMode::ALL_AT_ONCE)); },
         [](int* heard) -> EventListener* {
             auto* listener = EventListenerTouchAllAtOnce::create();
             listener->onTouchesBegan = [heard](const std::vector<Touch*>&, Event*) { ++*heard; };
             return listener;
         },
         dispatchTouchBegan},
    };
    EventDispatcher* dispatcher = director->getEventDispatcher();
    ASSERT_TRUE(dispatcher->isEnabled());
    for (const KeeperCase& c : cases) {
        SCOPED_TRACE(c.name);
        Ref* keeper = c.make();
        keeper->retain();
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear(); // the frame that made it ended
        dispatcher->removeAllEventListeners();
        constexpr int kListeners = 4;
        int heard[kListeners] = {};
        std::vector<EventListener*> listeners;
        for (int i = 0; i < kListeners; ++i) {
            EventListener* listener = c.listen(&heard[i]);
            dispatcher->addEventListenerWithFixedPriority(listener, 1);
            listeners.push_back(listener);
        }
        keeper->release();
        c.dispatch(dispatcher);
        for (int i = 0; i < kListeners; ++i) EXPECT_EQ(heard[i], 1) << "listener " << i;
        for (EventListener* listener : listeners) dispatcher->removeEventListener(listener);
    }
}

TEST_F(LayerTest, ASwallowingOneByOneLayerTakesEveryTouchFromTheNodesBelow) {
    Scene* scene = Scene::create();
    Node* below = Node::create();
    scene->addChild(below);
    Layer* layer = Layer::create();
    scene->addChild(layer, 1);
    std::vector<std::string> seen;
    auto* underneath = EventListenerTouchOneByOne::create();
    underneath->onTouchBegan = [&](Touch*, Event*) {
        seen.push_back("below");
        return true;
    };
    director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(underneath, below);
    layer->setTouchMode(Layer::TouchMode::ONE_BY_ONE);
    layer->setTouchEnabled(true);
    director->runWithScene(scene);
    director->mainLoop(1.0f / 60.0f); // running, visited: listeners resumed and ordered

    Touch touch;
    touch.setTouchInfo(0, 100, 100);
    EventTouch began;
    began.setEventCode(EventTouch::EventCode::BEGAN);
    began.setTouches({&touch});
    director->getEventDispatcher()->dispatchEvent(&began);
    EXPECT_TRUE(seen.empty());

    layer->setSwallowsTouches(false);
    director->getEventDispatcher()->dispatchEvent(&began);
    EXPECT_EQ(seen, std::vector<std::string>{"below"});
}

TEST_F(LayerTest, KeyReleasesAndAccelerationGoToTheScriptEngineOfScriptLayersOnly) {
    Layer* native = Layer::create(); // made before any engine: script kind 0
    native->setName("native");
    testkit::ScopedFakeScriptEngine engine;
    Layer* scripted = Layer::create();
    scripted->setName("scripted");
    Acceleration acceleration;
    for (Layer* layer : {native, scripted}) {
        layer->onKeyPressed(6, nullptr); // never sent
        layer->onKeyReleased(6, nullptr);
        layer->onAcceleration(&acceleration, nullptr);
    }
    EXPECT_EQ(engine->texts(kKeypadEvent), std::vector<std::string>{"scripted:6"});
    EXPECT_EQ(engine->texts(kAccelerometerEvent), std::vector<std::string>{"scripted:0"});
}

TEST_F(LayerTest, LayerColorKeepsItsColourInTheCornersAndItsSize) {
    LayerColor* layer = LayerColor::create(Rgba8Color(255, 0, 0, 128), 40, 30);
    EXPECT_EQ(layer->getColor(), Rgb8Color(255, 0, 0));
    EXPECT_EQ(layer->getOpacity(), 128);
    for (int i = 0; i < 4; ++i) expectColour(layer->getSquareColors()[i], RgbaFloatColor(1, 0, 0, 0.5019608f));
    EXPECT_EQ(layer->getSquareVertices()[3], Vec2(40, 30));
    EXPECT_EQ(layer->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);
    layer->changeWidth(50);
    EXPECT_EQ(layer->getSquareVertices()[1], Vec2(50, 0));
    EXPECT_EQ(layer->getSquareVertices()[2], Vec2(0, 30));
    layer->setOpacity(0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(layer->getSquareColors()[i].a, 0.0f);
    EXPECT_TRUE(LayerColor::create()->getContentSize().equals(Size(960, 640)));
    EXPECT_EQ(layer->getDescription(), "<LayerColor | Tag = -1>");
}

struct GradientCase {
    const char* label;
    Vec2 vector;
    const char* corners; // S for the start colour, E for the end colour, per corner 0..3
};

class LayerGradientTest : public LayerTest, public ::testing::WithParamInterface<GradientCase> {};

TEST_P(LayerGradientTest, CornersTakeTheStartOrEndColourAlongTheVector) {
    const GradientCase& c = GetParam();
    const Rgba8Color start(255, 0, 0, 255), end(0, 0, 255, 255);
    LayerGradient* layer = LayerGradient::create(start, end, c.vector);
    const RgbaFloatColor startF(1, 0, 0, 1), endF(0, 0, 1, 1);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        expectColour(layer->getSquareColors()[i], c.corners[i] == 'S' ? startF : endF);
    }
}

INSTANTIATE_TEST_SUITE_P(Vectors, LayerGradientTest,
                         ::testing::Values(GradientCase{"Down", {0, -1}, "EESS"}, GradientCase{"Right", {1, 0}, "SESE"},
                                           GradientCase{"Zero", {0, 0}, "SSSS"}),
                         [](const ::testing::TestParamInfo<GradientCase>& info) { return info.param.label; });

TEST_F(LayerTest, GradientAlphasFollowTheDisplayedOpacity) {
    LayerGradient* layer = LayerGradient::create(Rgba8Color(0, 0, 0, 255), Rgba8Color(255, 255, 255, 51));
    EXPECT_EQ(layer->getOpacity(), 255);
    EXPECT_EQ(layer->getStartOpacity(), 255);
    EXPECT_EQ(layer->getEndOpacity(), 51);
    layer->setOpacity(128);
    // Corner 0 is the end colour under the default vector: 51 x (128 / 255) / 255.
    EXPECT_NEAR(layer->getSquareColors()[0].a, 51 * (128 / 255.0f) / 255.0f, 1e-5f);
    layer->setCompressedInterpolation(false);
    layer->setVector(Vec2(1, 1)); // a diagonal no longer reaches the full colours
    EXPECT_GT(layer->getSquareColors()[1].r, 0.0f);
    EXPECT_LT(layer->getSquareColors()[1].r, 1.0f);
    EXPECT_EQ(layer->getDescription(), "<LayerGradient | Tag = -1>");
}

TEST_F(LayerTest, LayerMultiplexShowsOneLayerAndRefusesBadIndices) {
    Layer* first = Layer::create();
    Layer* second = Layer::create();
    Vector<Layer*> layers;
    layers.pushBack(first);
    layers.pushBack(second);
    LayerMultiplex* multiplex = LayerMultiplex::createWithArray(layers);
    ASSERT_NE(multiplex, nullptr);
    EXPECT_EQ(multiplex->getChildren().size(), 1);
    EXPECT_EQ(first->getParent(), multiplex);
    multiplex->switchTo(1);
    EXPECT_EQ(multiplex->getChildrenCount(), 1);
    EXPECT_EQ(second->getParent(), multiplex);
    EXPECT_EQ(first->getParent(), nullptr);
    multiplex->switchTo(0); // retained by the list all along
    EXPECT_EQ(first->getParent(), multiplex);

    for (int bad : {-1, 2, 99}) {
        const std::string logged = testkit::capturedLog([&] { multiplex->switchTo(bad); });
        EXPECT_NE(logged.find("no layer at index"), std::string::npos);
        EXPECT_EQ(multiplex->getEnabledLayer(), 0);
        EXPECT_EQ(first->getParent(), multiplex);
    }
    // Releasing the shown layer empties its slot, which cannot be switched to again.
    multiplex->switchToAndReleaseMe(1);
    EXPECT_EQ(second->getParent(), multiplex);
    testkit::capturedLog([&] { multiplex->switchTo(0); });
    EXPECT_EQ(multiplex->getEnabledLayer(), 1);
    EXPECT_EQ(multiplex->getDescription(), "<LayerMultiplex | Tag = -1, Layers = 2");

    EXPECT_EQ(testkit::capturedLog([] {
                  EXPECT_EQ(LayerMultiplex::createWithArray(Vector<Layer*>()), nullptr);
              }).find("empty") != std::string::npos,
              true);
}

} // namespace
