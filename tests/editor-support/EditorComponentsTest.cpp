// The editor components: render nodes attached and detached with their owner, attribute values over an
// attribute file, sound requests checked against a recording engine, the audio holders of exports, and
// the controller's update and input listeners.
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <string>
#include <vector>

#include "NodeOptions_generated.h"
#include "device/linux/ZQAccelerometerDispatcher.h"
#include "editor-support/EditorTestSupport.h"
#include "editor-support/RecordingAudio.h"
#include "editor-support/scene-editor/components/ComAttribute.h"
#include "editor-support/scene-editor/components/ComAudio.h"
#include "editor-support/scene-editor/components/ComAudioReader.h"
#include "editor-support/scene-editor/components/ComController.h"
#include "editor-support/scene-editor/components/ComRender.h"
#include "editor-support/scene-editor/components/EditorComponentRecord.h"
#include "editor-support/scene-editor/legacy/ActionManagerEx.h"
#include "editor-support/scene-editor/legacy/BinaryJsonLoader.h"
#include "editor-support/scene-editor/loader/EditorTypes.h"
#include "kit/LogCapture.h"
#include "runtime/Acceleration.h"
#include "runtime/EventAcceleration.h"
#include "runtime/EventDispatcher.h"
#include "runtime/EventKeyboard.h"
#include "runtime/EventListenerTouchAllAtOnce.h"
#include "runtime/EventListenerTouchOneByOne.h"
#include "runtime/Scheduler.h"
#include "scene/graph/Scene.h"
#include "scene/graph/Sprite.h"
#include "sound/SimpleAudioEngine.h"
#include "support/BinaryJsonWriter.h"
#include "widgets/ObjectFactory.h"
#include "widgets/Widget.h"

using namespace talvik2d;

namespace editor_components_test {

class EditorComponentsTest : public editortest::EditorTest {
protected:
    void SetUp() override {
        editortest::EditorTest::SetUp();
        ComAudio::setAudioEngine(&audio);
    }
    void TearDown() override {
        ActionManagerEx::destroyInstance();
        // Nodes going with the scene still tell their sound components.
        editortest::EditorTest::TearDown();
        ComAudio::setAudioEngine(nullptr);
    }
    Node* runningNode() {
        Scene* scene = Scene::create();
        Node* node = Node::create();
        scene->addChild(node);
        drawFrame(scene);
        return node;
    }
    JsonValue parsed(const std::string& text) {
        JsonValue value;
        EXPECT_TRUE(parseJson(text, &value)) << text;
        return value;
    }
    editortest::RecordingAudio audio;
};

using Calls = std::vector<std::string>;

TEST_F(EditorComponentsTest, AudioPassesEveryRequestOnWithTheComponentsFileAndLoop) {
    ComAudio* sound = ComAudio::create();
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->getName(), "ZQComAudio");
    // An empty file passes an empty path.
    sound->playEffect();
    sound->preloadEffect("boom.wav");
    EXPECT_STREQ(sound->getFile(), "boom.wav");
    sound->setLoop(true);
    sound->playEffect();
    sound->preloadBackgroundMusic("song.ogg"); // file replaced, loop cleared
    EXPECT_FALSE(sound->isLoop());
    sound->playBackgroundMusic();
    sound->playBackgroundMusic("other.ogg");
    sound->playBackgroundMusic("other.ogg", true);
    sound->stopBackgroundMusic();
    sound->stopBackgroundMusic(true);
    sound->pauseBackgroundMusic();
    sound->resumeBackgroundMusic();
    sound->rewindBackgroundMusic();
    EXPECT_TRUE(sound->willPlayBackgroundMusic());
    EXPECT_TRUE(sound->isBackgroundMusicPlaying());
    EXPECT_FLOAT_EQ(sound->getBackgroundMusicVolume(), 0.25f);
    sound->setBackgroundMusicVolume(0.75f);
    EXPECT_FLOAT_EQ(sound->getEffectsVolume(), 0.5f);
    sound->setEffectsVolume(1.0f);
    EXPECT_EQ(sound->playEffect("a.wav", true), 102u);
    EXPECT_EQ(sound->playEffect("b.wav"), 103u);
    sound->pauseEffect(7);
    sound->resumeEffect(7);
    sound->stopEffect(7);
    sound->pauseAllEffects();
    sound->resumeAllEffects();
    sound->stopAllEffects();
    sound->unloadEffect("a.wav");
    // Started twice: stop stops the second effect only.
    sound->setFile("hit.wav");
    sound->start();
    sound->start();
    sound->stop();
    // Ending ends the engine the components were given.
    sound->end();
    const Calls expected = {
        "playEffect(,0,1,0,1)",
        "preloadEffect(boom.wav)",
        "playEffect(boom.wav,1,1,0,1)",
        "preloadBackgroundMusic(song.ogg)",
        "playBackgroundMusic(song.ogg,0)",
        "playBackgroundMusic(other.ogg,0)",
        "playBackgroundMusic(other.ogg,1)",
        "stopBackgroundMusic(0)",
        "stopBackgroundMusic(1)",
        "pauseBackgroundMusic()",
        "resumeBackgroundMusic()",
        "rewindBackgroundMusic()",
        "willPlayBackgroundMusic()",
        "isBackgroundMusicPlaying()",
        "getBackgroundMusicVolume()",
        "setBackgroundMusicVolume(0.75)",
        "getEffectsVolume()",
        "setEffectsVolume(1)",
        "playEffect(a.wav,1,1,0,1)",
        "playEffect(b.wav,0,1,0,1)",
        "pauseEffect(7)",
        "resumeEffect(7)",
        "stopEffect(7)",
        "pauseAllEffects()",
        "resumeAllEffects()",
        "stopAllEffects()",
        "unloadEffect(a.wav)",
        "playEffect(hit.wav,0,1,0,1)",
        "playEffect(hit.wav,0,1,0,1)",
        "stopEffect(105)",
        "end()",
    };
    EXPECT_EQ(audio.calls, expected);
}

TEST_F(EditorComponentsTest, AudioLeavingItsNodeSilencesEverything) {
    Node* node = runningNode();
    ComAudio* sound = ComAudio::create();
    node->addComponent(sound);
    EXPECT_TRUE(audio.calls.empty()); // adding and entering say nothing
    node->removeComponent(sound);
    EXPECT_EQ(audio.calls, (Calls{"stopBackgroundMusic(1)", "stopAllEffects()"}));
    audio.calls.clear();
    node->addComponent(ComAudio::create());
    // Leaving the scene, then going with the node: each silences.
    node->removeFromParent();
    EXPECT_EQ(audio.calls,
              (Calls{"stopBackgroundMusic(1)", "stopAllEffects()", "stopBackgroundMusic(1)", "stopAllEffects()"}));
}

TEST_F(EditorComponentsTest, AudioRecordsPlayWhatTheyNameAndOnlyWhenComplete) {
    const std::string full = files->fullPathForFilename("face.png");
    ASSERT_FALSE(full.empty());
    struct Case {
        const char* json;
        bool result;
        Calls calls;
        const char* name;
    } cases[] = {
        {R"({"classname":"ZQBackgroundAudio","name":"music","loop":1,"fileData":{"path":"face.png","resourceType":0}})",
         true,
         {"preloadBackgroundMusic(" + full + ")", "playBackgroundMusic(" + full + ",1)"},
         "music"},
        {R"({"classname":"ZQComAudio","loop":1,"fileData":{"path":"face.png","resourceType":0}})",
         true,
         {"preloadEffect(" + full + ")"},
         "ZQComAudio"},
        {R"({"classname":"ZQComAudio","fileData":{"path":"","resourceType":0}})", false, {}, "ZQComAudio"},
        {R"({"classname":"Other","fileData":{"path":"face.png","resourceType":0}})", false, {}, "Other"},
        {R"({"classname":"ZQComAudio","fileData":{"path":"face.png","resourceType":1}})", false, {}, "before"},
        {R"({"classname":"ZQComAudio","fileData":{"path":"face.png"}})", false, {}, "before"},
        {R"({"classname":"ZQComAudio","fileData":null})", false, {}, "before"},
        {R"({"name":"x","fileData":{"path":"face.png","resourceType":0}})", false, {}, "before"},
    };
    for (const Case& c : cases) {
        audio.calls.clear();
        ComAudio* sound = ComAudio::create();
        sound->setName("before");
        const JsonValue object = parsed(c.json);
        EditorComponentRecord record;
        record.json = &object;
        EXPECT_EQ(sound->deserialize(&record), c.result) << c.json;
        EXPECT_EQ(audio.calls, c.calls) << c.json;
        EXPECT_EQ(sound->getName(), c.name) << c.json;
    }
    // By position in the binary form: member 4 is the file data, member 5 the loop flag. An empty path
    // succeeds there; a record cut short fails without reading past its members.
    const struct {
        const char* json;
        bool result;
        size_t calls;
    } binaries[] = {
        {R"(["", "ZQComAudio", "", "", ["", "", "0"], "0"])", true, 0},
        {R"(["", "ZQBackgroundAudio", "bgm", "", ["face.png", "", "0"], "1"])", true, 2},
        {R"(["", "ZQComAudio", "", "", ["face.png", "", "1"]])", false, 0},
        {R"(["", "ZQComAudio", ""])", false, 0},
        {R"(["", "ZQComAudio", "", "", ["face.png"]])", true, 1},
        {R"([])", false, 0},
    };
    for (const auto& b : binaries) {
        audio.calls.clear();
        const std::vector<uint8_t> bytes = binaryjson::write(parsed(b.json), false);
        BinaryJsonLoader loader;
        ASSERT_TRUE(loader.load(bytes.data(), bytes.size()));
        EditorComponentRecord record;
        record.node = loader.getRootNode();
        record.loader = &loader;
        EXPECT_EQ(ComAudio::create()->deserialize(&record), b.result) << b.json;
        EXPECT_EQ(audio.calls.size(), b.calls) << b.json;
    }
    EditorComponentRecord none;
    EXPECT_FALSE(ComAudio::create()->deserialize(&none));
}

flatbuffers::DetachedBuffer audioOptions(const char* xml) {
    tinyxml2::XMLDocument document;
    EXPECT_EQ(document.Parse(xml), tinyxml2::XML_SUCCESS);
    flatbuffers::FlatBufferBuilder builder;
    auto offset = talvikstudio::ComAudioReader::getInstance()->buildOptions(document.RootElement(), &builder);
    builder.Finish(offset);
    return builder.Release();
}

TEST_F(EditorComponentsTest, AudioReaderWritesAndReadsItsOptions) {
    talvikstudio::ComAudioReader* reader = talvikstudio::ComAudioReader::getInstance();
    const flatbuffers::DetachedBuffer loud = audioOptions(
        R"(<AbstractNodeData Name="holder" Volume="0.8" Loop="True"><FileData Type="Normal" Path="a.wav" Plist="p"/></AbstractNodeData>)");
    const auto* options = flatbuffers::GetRoot<sceneexport::ComAudioOptions>(loud.data());
    EXPECT_EQ(options->volume(), 0);
    EXPECT_TRUE(options->loop());
    EXPECT_FALSE(options->enabled());
    EXPECT_EQ(options->name()->str(), "holder");
    EXPECT_EQ(options->fileNameData()->resourceType(), 0);
    ComAudio* sound = reader->createComAudioFromOptions(talvikstudio::tableOf(options));
    ASSERT_NE(sound, nullptr);
    EXPECT_STREQ(sound->getFile(), "a.wav");
    EXPECT_TRUE(sound->isLoop());
    EXPECT_EQ(sound->getName(), "holder");
    EXPECT_EQ(reader->createNodeFromOptions(talvikstudio::tableOf(options)), nullptr);

    const flatbuffers::DetachedBuffer quiet = audioOptions(R"(<AbstractNodeData Loop="true" Volume="12.9"/>)");
    const auto* other = flatbuffers::GetRoot<sceneexport::ComAudioOptions>(quiet.data());
    EXPECT_FALSE(other->loop());
    EXPECT_EQ(other->volume(), 12);

    // A sprite-frame reference gives no file.
    flatbuffers::FlatBufferBuilder builder;
    auto path = builder.CreateString("a.wav");
    auto resource = sceneexport::CreateResourceData(builder, path, 0, 1);
    builder.Finish(sceneexport::CreateComAudioOptions(builder, 0, 0, false, true, 0, resource));
    ComAudio* framed = reader->createComAudioFromOptions(
        talvikstudio::tableOf(flatbuffers::GetRoot<sceneexport::ComAudioOptions>(builder.GetBufferPointer())));
    ASSERT_NE(framed, nullptr);
    EXPECT_STREQ(framed->getFile(), "");
    EXPECT_TRUE(framed->isLoop());
}

TEST_F(EditorComponentsTest, AudioHoldersOfExportsCarryTheirComponent) {
    const std::string xml = R"(<GameFile><PropertyGroup Name="audio" Type="Node" Version="3.10.0.0" />
      <Content ctype="GameProjectContent"><Content><Animation Duration="0" Speed="1.0000" />
        <ObjectData Name="root" ctype="GameNodeObjectData"><Children>
          <AbstractNodeData Name="holder" Tag="9" Loop="True" Volume="0.5" ctype="SimpleAudioObjectData">
            <Position X="4" Y="5" /><FileData Type="Normal" Path="sfx/hit.wav" />
            <Children><AbstractNodeData Name="under" ctype="SingleNodeObjectData" /></Children>
          </AbstractNodeData>
        </Children></ObjectData></Content></Content></GameFile>)";
    writeScratch("audio.xml", std::vector<uint8_t>(xml.begin(), xml.end()));
    const std::vector<uint8_t> bytes =
        editortest::builderBytes(EditorXmlConverter::getInstance()->convertFile(scratch + "/audio.xml"));
    EditorXmlConverter::getInstance()->releaseBuilder();
    ASSERT_FALSE(bytes.empty());
    writeScratch("audio.zxb", bytes);
    Node* root = ZXLoader::createNode("audio.zxb");
    ASSERT_NE(root, nullptr);
    Node* holder = root->getChildByName("holder");
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->getTag(), 9);
    EXPECT_EQ(holder->getPosition(), Vec2(4, 5));
    auto* sound = dynamic_cast<ComAudio*>(holder->getComponent("playable_extension"));
    ASSERT_NE(sound, nullptr);
    EXPECT_STREQ(sound->getFile(), "sfx/hit.wav");
    EXPECT_TRUE(sound->isLoop());
    EXPECT_NE(holder->getChildByName("under"), nullptr);
    // The simulator path reads the same holder from the XML; its component keeps the name its options give.
    Node* simulated = ZXLoader::getInstance()->createNodeWithFlatBuffersForSimulator(scratch + "/audio.xml");
    ASSERT_NE(simulated, nullptr);
    Node* simulatedHolder = simulated->getChildByName("holder");
    ASSERT_NE(simulatedHolder, nullptr);
    EXPECT_EQ(simulatedHolder->getComponent("playable_extension"), nullptr);
    auto* named = dynamic_cast<ComAudio*>(simulatedHolder->getComponent("holder"));
    ASSERT_NE(named, nullptr);
    EXPECT_STREQ(named->getFile(), "sfx/hit.wav");
}

TEST_F(EditorComponentsTest, RenderNodeFollowsItsOwnerInAndOut) {
    Node* owner = runningNode();
    Node* sprite = Sprite::create("face.png");
    ASSERT_NE(sprite, nullptr);
    ComRender* render = ComRender::create(sprite, "look");
    EXPECT_EQ(render->getName(), "look");
    owner->addComponent(render);
    EXPECT_EQ(sprite->getParent(), owner);
    Node* parent = owner->getParent();
    owner->retain();
    owner->removeFromParent(); // exit
    EXPECT_EQ(sprite->getParent(), nullptr);
    parent->addChild(owner); // enter again
    owner->release();
    EXPECT_EQ(sprite->getParent(), owner);
    owner->removeComponent(render);
    EXPECT_EQ(sprite->getParent(), nullptr);
    EXPECT_EQ(ComRender::create()->getName(), "ZQComRender");
}

TEST_F(EditorComponentsTest, RenderRecordsBuildTheirNode) {
    const struct {
        const char* json;
        bool built;
        const char* kind;
    } cases[] = {
        {R"({"classname":"ZQSprite","fileData":{"path":"face.png","resourceType":0}})", true, "sprite"},
        {R"({"classname":"ZQSprite","fileData":{"path":"face.jpg","resourceType":0}})", false, ""},
        {R"({"classname":"ZQSprite","fileData":{"plistFile":"sheet.plist","path":"ship.png","resourceType":1}})", true,
         "sprite"},
        {R"({"classname":"ZQSprite","fileData":{"plistFile":"sheet.txt","path":"ship.png","resourceType":1}})", false,
         ""},
        {R"({"classname":"ZQTMXTiledMap","fileData":{"path":"map.tmx","resourceType":0}})", true, "map"},
        {R"({"classname":"ZQParticleSystemQuad","fileData":{"path":"spark.plist","resourceType":0}})", true,
         "particles"},
        {R"({"classname":"GUIComponent","fileData":{"path":"legacy/ui_0250.json","resourceType":0}})", true, "widget"},
        {R"({"classname":"GUIComponent","fileData":{"path":"legacy/ui_0250.bjson","resourceType":0}})", false, ""},
        {R"({"classname":"ZQArmature","fileData":{"path":"face.png","resourceType":0}})", false, ""},
        {R"({"classname":"Nothing","fileData":{"path":"face.png","resourceType":0}})", false, ""},
        {R"({"classname":"ZQSprite","fileData":{"resourceType":0}})", false, ""},
        {R"({"classname":"ZQSprite"})", false, ""},
    };
    for (const auto& c : cases) {
        ComRender* render = ComRender::create();
        const JsonValue object = parsed(c.json);
        EditorComponentRecord record;
        record.json = &object;
        EXPECT_EQ(render->deserialize(&record), c.built) << c.json;
        Node* node = render->getNode();
        EXPECT_EQ(node != nullptr, c.built) << c.json;
        if (!node) continue;
        const std::string kind = c.kind;
        if (kind == "sprite") {
            EXPECT_NE(dynamic_cast<Sprite*>(node), nullptr) << c.json;
        } else if (kind == "widget") {
            EXPECT_NE(dynamic_cast<ui::Widget*>(node), nullptr) << c.json;
        }
        EXPECT_EQ(render->getName(), object.find("classname")->asString());
    }
    // The sheet of a frame reference is loaded, resolved to its full path, with its image beside it.
    EXPECT_NE(SpriteFrameCache::getInstance()->getSpriteFrameByName("ship.png"), nullptr);
}

TEST_F(EditorComponentsTest, AttributesPreferCodeThenFileThenTheDefault) {
    const std::string text = R"({"hp":12,"speed":2.5,"alive":true,"title":"knight","none":null})";
    writeScratch("stats.json", std::vector<uint8_t>(text.begin(), text.end()));
    ComAttribute* stats = ComAttribute::create();
    EXPECT_EQ(stats->getName(), "ZQComAttribute");
    const JsonValue object =
        parsed(R"({"classname":"ZQComAttribute","name":"stats","fileData":{"path":"stats.json","resourceType":0}})");
    EditorComponentRecord record;
    record.json = &object;
    ASSERT_TRUE(stats->deserialize(&record));
    EXPECT_EQ(stats->getName(), "stats");
    EXPECT_EQ(stats->getInt("hp", -1), 12);
    EXPECT_FLOAT_EQ(stats->getFloat("speed", -1), 2.5f);
    EXPECT_TRUE(stats->getBool("alive", false));
    EXPECT_EQ(stats->getString("title", "x"), "knight");
    EXPECT_EQ(stats->getString("none", "x"), "");
    EXPECT_EQ(stats->getInt("missing", -1), -1);
    stats->setInt("hp", 5);
    EXPECT_EQ(stats->getString("hp", "x"), "5");
    stats->setString("alive", "false");
    EXPECT_FALSE(stats->getBool("alive", true));
    stats->setFloat("speed", 0.5f);
    EXPECT_EQ(stats->getInt("speed", -1), 0);

    // A file that does not parse: false, and its name reaches the log as text, never as a format.
    const std::string bad = "{\"hp\":";
    writeScratch("bad%s%n%x.json", std::vector<uint8_t>(bad.begin(), bad.end()));
    ComAttribute* broken = ComAttribute::create();
    bool parsedOk = true;
    const std::string logged = testkit::capturedLog([&] { parsedOk = broken->parse(scratch + "/bad%s%n%x.json"); });
    EXPECT_FALSE(parsedOk);
    EXPECT_NE(logged.find("bad%s%n%x.json"), std::string::npos) << logged;
    EXPECT_EQ(broken->getInt("hp", 3), 3);
    // Over-long exponents are refused by the one JSON entry.
    const std::string exponent = R"({"hp":1e99999})";
    writeScratch("exp.json", std::vector<uint8_t>(exponent.begin(), exponent.end()));
    EXPECT_FALSE(broken->parse(scratch + "/exp.json"));

    // The binary form by position: member 3 is the file data.
    const std::vector<uint8_t> bytes =
        binaryjson::write(parsed(R"(["", "ZQComAttribute", "", ["stats.json", "", "0"]])"), true);
    BinaryJsonLoader loader;
    ASSERT_TRUE(loader.load(bytes.data(), bytes.size()));
    EditorComponentRecord binary;
    binary.node = loader.getRootNode();
    binary.loader = &loader;
    ComAttribute* fromBinary = ComAttribute::create();
    ASSERT_TRUE(fromBinary->deserialize(&binary));
    EXPECT_EQ(fromBinary->getName(), "ZQComAttribute");
    EXPECT_EQ(fromBinary->getInt("hp"), 12);
}

// The committed records, in both forms: each builds its component the same way.
TEST_F(EditorComponentsTest, RecordFixturesBuildTheirComponentsInBothForms) {
    JsonValue json;
    ASSERT_TRUE(parseJson(editortest::readFile(editortest::fixtureDir() + "/legacy/records.json"), &json));
    const JsonValue& records = *json.find("components");
    ASSERT_EQ(records.items().size(), 3u);
    const std::string bytes = editortest::readFile(editortest::fixtureDir() + "/legacy/records.bjson");
    BinaryJsonLoader loader;
    ASSERT_TRUE(loader.load(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    ASSERT_EQ(BinaryJsonNode::getChildCount(loader.getRootNode(), &loader), 3);
    const std::string image = files->fullPathForFilename("legacy/dot.png");
    for (bool binary : {false, true}) {
        auto record = [&](int i) {
            EditorComponentRecord r;
            if (binary) {
                r.node = BinaryJsonNode::getChild(loader.getRootNode(), i, &loader);
                r.loader = &loader;
            } else {
                r.json = &records.items()[static_cast<size_t>(i)];
            }
            return r;
        };
        ComAttribute* stats = ComAttribute::create();
        EditorComponentRecord first = record(0);
        ASSERT_TRUE(stats->deserialize(&first)) << binary;
        EXPECT_EQ(stats->getInt("hp"), 12);
        EXPECT_EQ(stats->getString("title"), "knight");
        audio.calls.clear();
        ComAudio* music = ComAudio::create();
        EditorComponentRecord second = record(1);
        ASSERT_TRUE(music->deserialize(&second)) << binary;
        EXPECT_EQ(music->getName(), "music");
        EXPECT_EQ(audio.calls,
                  (Calls{"preloadBackgroundMusic(" + image + ")", "playBackgroundMusic(" + image + ",1)"}));
        ComRender* look = ComRender::create();
        EditorComponentRecord third = record(2);
        ASSERT_TRUE(look->deserialize(&third)) << binary;
        EXPECT_EQ(look->getName(), "look");
        ASSERT_NE(dynamic_cast<Sprite*>(look->getNode()), nullptr);
        EXPECT_EQ(look->getNode()->getContentSize().width, 2);
    }
}

class CountingController : public ComController {
public:
    static CountingController* create() {
        auto* c = new CountingController();
        c->autorelease();
        return c;
    }
    void update(float) override { ++updates; }
    void onKeyPressed(int32_t key, Event*) override { keys.push_back(key); }
    void onKeyReleased(int32_t key, Event*) override { keys.push_back(-key); }
    void onAcceleration(Acceleration* a, Event*) override { samples.push_back(a->x); }
    int updates = 0;
    std::vector<int> keys;
    std::vector<double> samples;
};

TEST_F(EditorComponentsTest, ControllerUpdatesWithItsOwnerAndHearsInput) {
    Node* owner = runningNode();
    CountingController* controller = CountingController::create();
    controller->retain();
    EXPECT_EQ(controller->getName(), "ZQComController");
    owner->addComponent(controller);
    for (int i = 0; i < 3; ++i) director->getScheduler()->update(1.0f / 60.0f);
    EXPECT_EQ(controller->updates, 3);

    EventDispatcher* events = director->getEventDispatcher();
    controller->setKeypadEnabled(true);
    controller->setKeypadEnabled(true);
    EventListener* keyboard = controller->getKeyboardListener();
    ASSERT_NE(keyboard, nullptr);
    EXPECT_EQ(keyboard->getFixedPriority(), -1);
    EventKeyboard press(42, true), release(42, false);
    events->dispatchEvent(&press);
    events->dispatchEvent(&release);
    EXPECT_EQ(controller->keys, (std::vector<int>{42, -42})); // one listener, not two

    ZQAccelerometerDispatcher* accelerometer = ZQAccelerometerDispatcher::sharedAccelerometerDispatcher();
    ASSERT_NE(accelerometer, nullptr);
    controller->setAccelerometerEnabled(true);
    EXPECT_TRUE(accelerometer->isAccelerometerEnabled());
    Acceleration sample;
    sample.x = 0.5;
    EventAcceleration tilt(sample);
    events->dispatchEvent(&tilt);
    EXPECT_EQ(controller->samples, (std::vector<double>{0.5}));

    // Multi-touch at priority -1 by default; a mode change swaps in a swallowing single-touch listener.
    controller->setTouchPriority(5); // disabled: only stored
    EXPECT_EQ(controller->getTouchListener(), nullptr);
    controller->setTouchEnabled(true);
    auto* all = dynamic_cast<EventListenerTouchAllAtOnce*>(controller->getTouchListener());
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->getFixedPriority(), 5);
    controller->setTouchMode(1);
    auto* one = dynamic_cast<EventListenerTouchOneByOne*>(controller->getTouchListener());
    ASSERT_NE(one, nullptr);
    EXPECT_TRUE(one->isSwallowTouches());
    EXPECT_TRUE(one->onTouchBegan(nullptr, nullptr));

    // Destroyed: every listener leaves the dispatcher and the accelerometer is switched off.
    owner->removeComponent(controller);
    controller->release();
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    EXPECT_FALSE(accelerometer->isAccelerometerEnabled());
    events->dispatchEvent(&press);
    events->dispatchEvent(&tilt);
    // Nothing calls into the freed delegate (the sanitizer run would see it).
}

// The director's reset takes every listener out of the dispatcher (and frees what only the dispatcher held):
// the controller's own stay readable, and switching the input off afterwards is clean.
TEST_F(EditorComponentsTest, ControllerListenersOutliveTheDispatcherLettingGo) {
    struct Case {
        const char* input;
        void (InputDelegate::*enable)(bool);
        EventListener* (InputDelegate::*listener)() const;
        EventListener::Type type;
    };
    const Case cases[] = {
        {"touch", &InputDelegate::setTouchEnabled, &InputDelegate::getTouchListener,
         EventListener::Type::TOUCH_ALL_AT_ONCE},
        {"keypad", &InputDelegate::setKeypadEnabled, &InputDelegate::getKeyboardListener,
         EventListener::Type::KEYBOARD},
        {"accelerometer", &InputDelegate::setAccelerometerEnabled, &InputDelegate::getAccelerometerListener,
         EventListener::Type::ACCELERATION},
    };
    EventDispatcher* events = director->getEventDispatcher();
    for (const Case& row : cases) {
        ComController* component = ComController::create();
        component->retain();
        InputDelegate* controller = component;
        (controller->*row.enable)(true);
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        events->removeAllEventListeners();
        EventListener* listener = (controller->*row.listener)();
        ASSERT_NE(listener, nullptr) << row.input;
        EXPECT_EQ(listener->getType(), row.type) << row.input;
        (controller->*row.enable)(false);
        EXPECT_EQ((controller->*row.listener)(), nullptr) << row.input;
        component->release();
    }
}

TEST_F(EditorComponentsTest, ControllerDestroyedWithoutInputStillSwitchesTheAccelerometerOff) {
    ZQAccelerometerDispatcher* accelerometer = ZQAccelerometerDispatcher::sharedAccelerometerDispatcher();
    ASSERT_NE(accelerometer, nullptr);
    accelerometer->setAccelerometerEnabled(true);
    {
        ComController* controller = ComController::create();
        controller->retain();
        controller->release();
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    }
    EXPECT_FALSE(accelerometer->isAccelerometerEnabled());
}

TEST_F(EditorComponentsTest, FactoryKnowsTheComponents) {
    registerEditorTypes();
    for (const char* name : {"ComRender", "ComAttribute", "ComAudio", "ComController"}) {
        Ref* object = ObjectFactory::getInstance()->createObject(name);
        EXPECT_NE(dynamic_cast<Component*>(object), nullptr) << name;
    }
}

} // namespace editor_components_test
