// The builder file reader: primitive encodings, bounded reads, the node tree, sub-files and the loaders.
#include <cmath>
#include <cstring>
#include <typeinfo>

#include "editor-support/builder/BuilderTestSupport.h"
#include "editor-support/builder/NodeLoaders.h"
#include "editor-support/builder/ZQBActions.h"
#include "kit/LogCapture.h"
#include "runtime/ReadBudget.h"
#include "runtime/__Array.h"
#include "scene/extras/Menu.h"
#include "scene/extras/MenuItemImage.h"
#include "scene/extras/ParticleSystemQuad.h"
#include "scene/graph/Layer.h"
#include "scene/graph/LayerColor.h"
#include "scene/graph/LayerGradient.h"
#include "scene/graph/Sprite.h"
#include "scene/text/Label.h"
#include "extensions/controls/Control.h"
#include "extensions/controls/ControlButton.h"
#include "extensions/scroll-views/ScrollView.h"
#include "widgets/Scale9Sprite.h"

using namespace talvik2d;
using namespace talvikbuilder;
using buildertest::BuilderTest;
using buildertest::dataOf;
using buildertest::fileBytes;

namespace {

// Takes the members and callbacks a read offers to the owner.
class Owner : public Node, public ZQBMemberVariableAssigner, public ZQBSelectorResolver {
public:
    bool assignMemberVariable(Ref*, const char* name, Node* node) override {
        members.push_back(std::string(name) + "=" + typeid(*node).name());
        return true;
    }
    MenuItemCallback resolveMenuItemSelector(Ref*, const char* name) override {
        std::string selector = name;
        return [this, selector](Ref*) { calls.push_back("menu:" + selector); };
    }
    CallFuncCallback resolveCallFuncSelector(Ref*, const char* name) override {
        std::string selector = name;
        return [this, selector](Node*) { calls.push_back(selector); };
    }
    ControlCallback resolveControlSelector(Ref*, const char* name) override {
        std::string selector = name;
        return [this, selector](Ref*, int event) { calls.push_back(selector + std::to_string(event)); };
    }
    std::vector<std::string> members;
    std::vector<std::string> calls;
};

// The reader-level assigner: gets what the target itself does not take.
class Assigner : public ZQBMemberVariableAssigner {
public:
    bool assignMemberVariable(Ref*, const char* name, Node*) override {
        names.push_back(name);
        return true;
    }
    std::vector<std::string> names;
};

using BuilderPrimitives = BuilderTest;

TEST_F(BuilderPrimitives, BitCodedIntegersDecodeFromTheLowBitUp) {
    struct Case {
        std::vector<uint8_t> bytes;
        bool isSigned;
        int value;
    } cases[] = {
        {{0x01}, false, 0},
        {{0x02}, false, 1},
        {{0x14}, false, 4},
        {{0x0C}, false, 5},
        {{0x00, 0x01, 0x00}, false, 255},
        {{0x00, 0xBE, 0x04}, false, 1000},
        {{0x01}, true, 0},
        {{0x06}, true, 1},
        {{0x02}, true, -1},
        {{0x14}, true, 2},
        {{0x04}, true, -2},
    };
    for (const Case& c : cases) {
        ZQBReader* reader = newReader();
        std::vector<uint8_t> bytes = c.bytes;
        bytes.push_back(0x02); // a second integer right behind: the rest of the last byte is skipped
        reader->setData(dataOf(bytes));
        EXPECT_EQ(reader->readInt(c.isSigned), c.value) << testing::PrintToString(c.bytes);
        EXPECT_EQ(reader->readInt(false), 1) << testing::PrintToString(c.bytes);
        EXPECT_FALSE(reader->hasFailed());
    }
}

TEST_F(BuilderPrimitives, FloatsStringsAndBytes) {
    ZQBReader* reader = newReader();
    std::vector<uint8_t> bytes = {0, 1, 2, 3, 4, 0x04, 5, 0x00, 0x00, 0xC0, 0x3F, 7, 0x00, 0x00, 0x20, 0xC1};
    const std::vector<uint8_t> empty = {0x00, 0x00};
    const std::vector<uint8_t> cut = {0x00, 0x05, 'a', 'b', 0x00, 'c', 'd', 0xAB};
    bytes.insert(bytes.end(), empty.begin(), empty.end());
    bytes.insert(bytes.end(), cut.begin(), cut.end());
    reader->setData(dataOf(bytes));
    const float expected[] = {0.0f, 1.0f, -1.0f, 0.5f, -2.0f, 1.5f, -10.0f};
    for (float e : expected) EXPECT_FLOAT_EQ(reader->readFloat(), e);
    EXPECT_EQ(reader->readUTF8(), "");
    EXPECT_EQ(reader->readUTF8(), "ab");
    EXPECT_EQ(reader->readByte(), 0xAB); // the cut string still advanced by its whole length
    EXPECT_FALSE(reader->hasFailed());
}

TEST_F(BuilderPrimitives, ReadsNeverLeaveTheData) {
    struct Case {
        const char* label;
        std::vector<uint8_t> bytes;
        int (*read)(ZQBReader*);
    } cases[] = {
        {"more than 32 leading zeros", {0, 0, 0, 0, 0, 0x01}, [](ZQBReader* r) { return r->readInt(false); }},
        {"integer cut short", {0x00, 0x00}, [](ZQBReader* r) { return r->readInt(false); }},
        {"nothing at all", {}, [](ZQBReader* r) { return r->readInt(true); }},
        {"full float cut short", {5, 0x00, 0x00}, [](ZQBReader* r) { return int(r->readFloat()); }},
        {"string longer than the data", {0x01, 0x00, 'a'}, [](ZQBReader* r) { return int(r->readUTF8().size()); }},
        {"string index past the table", {0x02}, [](ZQBReader* r) { return int(r->readCachedString().size()); }},
        {"byte past the end", {}, [](ZQBReader* r) { return int(r->readByte()); }},
    };
    for (const Case& c : cases) {
        ZQBReader* reader = newReader();
        reader->setData(dataOf(c.bytes));
        EXPECT_EQ(c.read(reader), 0) << c.label;
        EXPECT_TRUE(reader->hasFailed()) << c.label;
    }
    // Without any data the script-visible reads give "" and false.
    ZQBReader* bare = newReader();
    EXPECT_EQ(bare->readUTF8(), "");
    EXPECT_FALSE(bare->readSoundKeyframesForSeq(ZQBSequence::create()));
}

TEST_F(BuilderPrimitives, PathHelpers) {
    EXPECT_EQ(ZQBReader::deletePathExtension("ui/menu.old"), "ui/menu");
    EXPECT_EQ(ZQBReader::deletePathExtension("pack.2/menu"), "pack");
    EXPECT_EQ(ZQBReader::lastPathComponent("anims/walk.plist"), "walk.plist");
    EXPECT_EQ(ZQBReader::lastPathComponent("walk"), "walk");
    EXPECT_TRUE(ZQBReader::endsWith("menu.zqbi", ".zqbi"));
    EXPECT_FALSE(ZQBReader::endsWith("zqbi", ".zqbi"));
}

TEST_F(BuilderPrimitives, PositionsSizesAndScalesByType) {
    const Size container(100, 300);
    EXPECT_EQ(getAbsolutePosition(Vec2(10, 20), PositionType::RelativeTopLeft, container, ""), Vec2(10, 280));
    EXPECT_EQ(getAbsolutePosition(Vec2(10, 20), PositionType::RelativeTopRight, container, ""), Vec2(90, 280));
    EXPECT_EQ(getAbsolutePosition(Vec2(10, 20), PositionType::RelativeBottomRight, container, ""), Vec2(90, 20));
    EXPECT_EQ(getAbsolutePosition(Vec2(33.3f, 50), PositionType::Percent, container, ""), Vec2(33, 150));
    EXPECT_EQ(getAbsolutePosition(Vec2(10, 20), static_cast<PositionType>(9), container, ""), Vec2(0, 0));
    EXPECT_EQ(getAbsoluteSize(Size(20, 30), 2, container), Size(80, 270));
    EXPECT_EQ(getAbsoluteSize(Size(20, 30), 3, container), Size(20, 30));
    EXPECT_EQ(getAbsoluteSize(Size(50, 30), 4, container), Size(50, 90));
    const std::string log =
        testkit::capturedLog([&] { EXPECT_EQ(getAbsoluteSize(Size(20, 30), 9, container), Size(20, 30)); });
    EXPECT_NE(log.find("Unknown ZQB type."), std::string::npos);
    ZQBReader::setResolutionScale(2.0f);
    EXPECT_EQ(getAbsoluteSize(Size(20, 30), 5, container), Size(40, 60));
    EXPECT_EQ(getAbsolutePosition(Vec2(3, 4), PositionType::MultiplyResolution, container, ""), Vec2(6, 8));
    Node* node = Node::create();
    setRelativeScale(node, 2, 3, ScaleType::MultiplyResolution, "scale");
    EXPECT_FLOAT_EQ(node->getScaleX(), 4);
    EXPECT_FLOAT_EQ(node->getScaleY(), 6);
}

using BuilderFiles = BuilderTest;

TEST_F(BuilderFiles, TheSmallestFileIsOnePlainNode) {
    ZQBReader* reader = newReader();
    Node* root = reader->readNodeGraphFromData(dataOf(fileBytes("smallest.zqbi")), nullptr, Size(96, 96));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(typeid(*root), typeid(Node));
    EXPECT_EQ(root->getChildrenCount(), 0);
    EXPECT_EQ(reader->getAnimationManager()->getRunningSequenceName(), nullptr);
    EXPECT_EQ(root->getUserObject(), reader->getAnimationManager());
    // The name gains its extension.
    EXPECT_NE(load("smallest"), nullptr);
    EXPECT_NE(load("smallest.zqbi"), nullptr);
    EXPECT_EQ(load(""), nullptr);
    EXPECT_EQ(load("absent"), nullptr);
}

TEST_F(BuilderFiles, RefusedHeaders) {
    std::vector<uint8_t> bytes = fileBytes("smallest.zqbi");
    bytes[4] = 0x1C; // version 6
    std::string log = testkit::capturedLog(
        [&] { EXPECT_EQ(newReader()->readNodeGraphFromData(dataOf(bytes), nullptr, Size(96, 96)), nullptr); });
    EXPECT_NE(log.find("WARNING! Incompatible zqbi file version (file: 6 reader: 5)"), std::string::npos) << log;
    bytes = fileBytes("smallest.zqbi");
    bytes[0] = 'x';
    EXPECT_EQ(newReader()->readNodeGraphFromData(dataOf(bytes), nullptr, Size(96, 96)), nullptr);
    // A class without a loader stops the whole read.
    bytes = fileBytes("smallest.zqbi");
    std::memcpy(&bytes[9], "ZQNade", 6);
    log = testkit::capturedLog(
        [&] { EXPECT_EQ(newReader()->readNodeGraphFromData(dataOf(bytes), nullptr, Size(96, 96)), nullptr); });
    EXPECT_NE(log.find("no corresponding node loader for ZQNade"), std::string::npos) << log;
    // A reader without a library finds no loader at all.
    auto* bare = new ZQBReader();
    bare->autorelease();
    EXPECT_EQ(bare->readNodeGraphFromData(dataOf(fileBytes("smallest.zqbi")), nullptr, Size(96, 96)), nullptr);
}

TEST_F(BuilderFiles, EveryTruncationAndEveryFlippedByteFailsCleanly) {
    const std::vector<uint8_t> whole = fileBytes("title.zqbi");
    ASSERT_GT(whole.size(), 100u);
    testkit::capturedLog([&] {
        for (size_t length = 0; length < whole.size(); ++length) {
            std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(length));
            EXPECT_EQ(newReader()->readNodeGraphFromData(dataOf(cut), nullptr, Size(96, 96)), nullptr) << length;
            AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        }
        for (size_t i = 0; i < whole.size(); ++i) {
            std::vector<uint8_t> mutated = whole;
            mutated[i] ^= 0xFF;
            newReader()->readNodeGraphFromData(dataOf(mutated), nullptr, Size(96, 96));
            // A tree that reads is dropped unentered: its sub-file's auto-play actions go with it.
            Director::getInstance()->getActionManager()->removeAllActions();
            AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        }
    });
    EXPECT_NE(newReader()->readNodeGraphFromData(dataOf(whole), nullptr, Size(96, 96)), nullptr);
}

TEST_F(BuilderFiles, AFileThatEmbedsItselfStopsAtItsFirstReturn) {
    Node* root = nullptr;
    const std::string log = testkit::capturedLog([&] { root = load("selfembed"); });
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->getChildrenCount(), 1);
    // The placeholder whose file could not be read stays, empty.
    auto* placeholder = dynamic_cast<ZQBFile*>(root->getChildren().at(0));
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->getZQBFileNode(), nullptr);
    EXPECT_NE(log.find("embeds itself"), std::string::npos) << log;
}

// Four files, each but the last embedding the next eight times: the read and its embedded files share one
// budget of files and nodes, and a read past it gives nothing.
TEST_F(BuilderFiles, EmbeddedFilesShareTheReadsBudget) {
    const struct {
        const char* file;
        unsigned files; // the read's file limit
        uint64_t units; // and its unit limit
        bool refused;
        const char* log;
    } cases[] = {
        {"fanout1", 100, 1000, false, nullptr},
        {"fanout0", 100, 100000, true, "fanout3.zqbi refused: the load opens more than 100 files"},
        {"fanout0", 1000, 300, true, "ZQBReader: refused: the load makes more than 300 units"},
        {"fanout0", 1000, 100000, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.files) + " " + std::to_string(c.units));
        LoadBudget::setLimits(c.files, c.units);
        Node* root = nullptr;
        const std::string log = testkit::capturedLog([&] { root = load(c.file); });
        LoadBudget::setLimits(0, 0);
        EXPECT_EQ(root == nullptr, c.refused);
        if (c.log) {
            EXPECT_NE(log.find(c.log), std::string::npos) << log;
        }
        if (root) {
            // Every embedded file's root took its placeholder's place, down to the last file.
            Node* last = root;
            int levels = 0;
            while (last->getChildrenCount() == 8) {
                last = last->getChildren().at(7);
                ++levels;
            }
            EXPECT_EQ(levels, 3 - (c.file[6] - '0'));
        }
        Director::getInstance()->getActionManager()->removeAllActions();
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    }
}

TEST_F(BuilderFiles, TheTitleSceneReadsIntoItsTree) {
    Owner* owner = new Owner();
    owner->autorelease();
    Assigner assigner;
    ZQBReader* reader = newReader(&assigner);
    Node* root = reader->readNodeGraphFromFile("title", owner, Size(96, 96));
    ASSERT_NE(root, nullptr);
    ASSERT_NE(dynamic_cast<LayerColor*>(root), nullptr);
    EXPECT_EQ(root->getContentSize(), Size(96, 96));
    EXPECT_EQ(root->getColor(), Rgb8Color(40, 40, 80));
    ASSERT_EQ(root->getChildrenCount(), 3);

    auto* panel = dynamic_cast<ui::Scale9Sprite*>(root->getChildren().at(0));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getAnchorPoint(), Vec2(0, 0));
    EXPECT_EQ(panel->getContentSize(), Size(40, 20)); // "contentSize" is ignored, "preferedSize" sizes it
    EXPECT_EQ(panel->getPosition(), Vec2(10, 10));

    auto* hero = dynamic_cast<Sprite*>(root->getChildren().at(1));
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->getPosition(), Vec2(24, 48));
    EXPECT_EQ(hero->getTag(), 7);
    EXPECT_EQ(hero->getContentSize(), Size(16, 16));
    // The base value keeps the stored numbers and the position type.
    const Value base = reader->getAnimationManager()->getBaseValue(hero, "position");
    ASSERT_EQ(base.getType(), Value::Type::VECTOR);
    EXPECT_EQ(base.asValueVector().at(2).asInt(), 4);
    EXPECT_FLOAT_EQ(base.asValueVector().at(0).asFloat(), 25);

    // The embedded file's root took the placeholder's place and position, and the skew the placeholder
    // overrides (the embedded root offers it; the rotation it does not offer stays); it keeps its own
    // manager, whose auto-play sequence is running.
    auto* badge = dynamic_cast<LayerColor*>(root->getChildren().at(2));
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->getPosition(), Vec2(70, 70));
    EXPECT_FLOAT_EQ(badge->getSkewX(), 10);
    EXPECT_FLOAT_EQ(badge->getRotation(), 0);
    EXPECT_EQ(badge->getColor(), Rgb8Color(250, 220, 30));
    auto* badgeManager = dynamic_cast<ZQBAnimationManager*>(badge->getUserObject());
    ASSERT_NE(badgeManager, nullptr);
    EXPECT_STREQ(badgeManager->getRunningSequenceName(), "spin");
    EXPECT_EQ(root->getUserObject(), reader->getAnimationManager());

    // "panel" targets the owner, which takes it; "hero" targets the root, a plain layer, so the reader's
    // assigner gets it.
    ASSERT_EQ(owner->members.size(), 1u);
    EXPECT_EQ(owner->members[0], std::string("panel=") + typeid(ui::Scale9Sprite).name());
    EXPECT_EQ(assigner.names, std::vector<std::string>{"hero"});
    EXPECT_EQ(reader->getAnimationManager()->getSequenceId("pulse"), 1);
    EXPECT_EQ(reader->getAnimationManager()->getSequenceId("none"), -1);
    EXPECT_FLOAT_EQ(reader->getAnimationManager()->getSequenceDuration("none"), 0);
}

TEST_F(BuilderFiles, OneRecordPerLoader) {
    Owner* owner = new Owner();
    owner->autorelease();
    Node* root = nullptr;
    const std::string log = testkit::capturedLog([&] {
        auto* reader = newReader();
        root = reader->readNodeGraphFromFile("loaders", owner, Size(96, 96));
    });
    ASSERT_NE(root, nullptr);
    // Platform byte 2 is read and skipped, except for a position, which parsing already applied.
    EXPECT_FLOAT_EQ(root->getRotation(), 0);
    EXPECT_EQ(root->getPosition(), Vec2(3, 4));
    EXPECT_FLOAT_EQ(root->getSkewX(), 5);
    EXPECT_FALSE(root->isVisible());
    EXPECT_EQ(root->getAnchorPoint(), Vec2(0.25f, 0.75f));
    ASSERT_EQ(root->getChildrenCount(), 9);
    const auto child = [&](int i) { return root->getChildren().at(i); };

    auto* layer = dynamic_cast<Layer*>(child(0));
    ASSERT_NE(layer, nullptr);
    auto* color = dynamic_cast<LayerColor*>(child(1));
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(color->getColor(), Rgb8Color(1, 2, 3));
    EXPECT_EQ(color->getOpacity(), 77);
    EXPECT_EQ(color->getBlendFunc().dst, 771u);
    auto* gradient = dynamic_cast<LayerGradient*>(child(2));
    ASSERT_NE(gradient, nullptr);
    EXPECT_EQ(gradient->getStartColor(), Rgb8Color(10, 20, 30));
    EXPECT_EQ(gradient->getEndColor(), Rgb8Color(40, 50, 60));
    EXPECT_EQ(gradient->getEndOpacity(), 128);
    EXPECT_NE(log.find("Unexpected property: 'color'!"), std::string::npos) << log;

    auto* sprite = dynamic_cast<Sprite*>(child(3));
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->isFlippedX());
    EXPECT_FALSE(sprite->isFlippedY());
    EXPECT_EQ(sprite->getColor(), Rgb8Color(200, 100, 50));
    EXPECT_EQ(sprite->getOpacity(), 90);
    EXPECT_FLOAT_EQ(sprite->getScaleX(), 2); // scale type 1 at resolution scale 1
    EXPECT_FLOAT_EQ(sprite->getScaleY(), 3);

    auto* ttf = dynamic_cast<Label*>(child(4));
    ASSERT_NE(ttf, nullptr);
    EXPECT_EQ(ttf->getString(), "Score");
    EXPECT_EQ(ttf->getSystemFontName(), "Arial");
    EXPECT_FLOAT_EQ(ttf->getSystemFontSize(), 12);
    EXPECT_EQ(ttf->getHorizontalAlignment(), TextHAlignment::RIGHT);
    EXPECT_EQ(ttf->getVerticalAlignment(), TextVAlignment::CENTER);
    EXPECT_FLOAT_EQ(ttf->getDimensions().width, 50);
    auto* bm = dynamic_cast<Label*>(child(5));
    ASSERT_NE(bm, nullptr);
    EXPECT_EQ(bm->getString(), "BM");
    EXPECT_EQ(bm->getOpacity(), 33);

    auto* nine = dynamic_cast<ui::Scale9Sprite*>(child(6));
    ASSERT_NE(nine, nullptr);
    EXPECT_EQ(nine->getContentSize(), Size(30, 12));
    EXPECT_FLOAT_EQ(nine->getInsetLeft(), 2);

    auto* menu = dynamic_cast<Menu*>(child(7));
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->getChildrenCount(), 1);
    auto* item = dynamic_cast<MenuItemImage*>(menu->getChildren().at(0));
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->isEnabled());
    item->activate(); // disabled: no call
    item->setEnabled(true);
    item->activate();
    EXPECT_EQ(owner->calls, std::vector<std::string>{"menu:onPlay:"});

    auto* particles = dynamic_cast<ParticleSystemQuad*>(child(8));
    ASSERT_NE(particles, nullptr);
    EXPECT_EQ(particles->getEmitterMode(), ParticleSystem::Mode::RADIUS);
    EXPECT_EQ(particles->getTotalParticles(), 40);
    EXPECT_FLOAT_EQ(particles->getLife(), 2);
    EXPECT_FLOAT_EQ(particles->getLifeVar(), 0.5f);
    EXPECT_FLOAT_EQ(particles->getStartColor().g, 0.5f);
}

TEST_F(BuilderFiles, CustomPropertiesReachANodeThatTakesThem) {
    // The root of "loaders" is a plain node: its custom properties reach nobody. A loader of our own makes it
    // an assigner.
    struct Taker : public Node, public ZQBMemberVariableAssigner {
        bool assignMemberVariable(Ref*, const char*, Node*) override { return false; }
        bool assignCustomProperty(Ref*, const char* name, const Value& value) override {
            values[name] = value;
            return true;
        }
        ValueMap values;
    };
    struct TakerLoader : public NodeLoader {
        Node* createNode(Node*, ZQBReader*) override {
            auto* node = new Taker();
            node->autorelease();
            return node;
        }
    };
    auto* library = new NodeLoaderLibrary();
    auto* loader = new TakerLoader();
    library->registerNodeLoader("ZQNode", loader);
    loader->release();
    library->registerNodeLoader("ZQNode", NodeLoader::create()); // the first stays
    library->registerDefaultNodeLoaders();
    auto* reader = new ZQBReader(library);
    reader->autorelease();
    library->release();
    Node* root = nullptr;
    testkit::capturedLog([&] { root = reader->readNodeGraphFromFile("loaders", nullptr, Size(96, 96)); });
    auto* taker = dynamic_cast<Taker*>(root);
    ASSERT_NE(taker, nullptr);
    EXPECT_FLOAT_EQ(taker->values["speed"].asFloat(), 2.5f);
    EXPECT_EQ(taker->values["lives"].asInt(), -3);
    EXPECT_EQ(taker->values["label"].asString(), "hi");
    EXPECT_TRUE(taker->values["boss"].asBool());
    EXPECT_EQ(taker->values.count("visible"), 0u);
}

TEST_F(BuilderFiles, ARootThatIsItsOwnOutletOrCallbackNodeGoesWithItsTree) {
    // In a script-controlled file the document outlets and callbacks are lists of names and nodes by index.
    // The root among them must not be retained by the manager it owns, or the tree never goes.
    struct Case {
        const char* file;
        std::vector<std::string> outletNames;
        std::vector<int> outletNodes; // child index, -1 for the root
        std::vector<std::string> callbackNames;
        std::vector<int> callbackNodes;
    };
    const Case cases[] = {
        {"rootoutlet", {"self", "hero"}, {-1, 0}, {"onPlay"}, {1}},
        {"rootcallback", {"icon"}, {1}, {"onTap"}, {-1}}, // child 0 is the item's own image
    };
    const auto names = [](const ValueVector& values) {
        std::vector<std::string> out;
        for (const Value& v : values) out.push_back(v.asString());
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        auto* reader = new ZQBReader(NodeLoaderLibrary::getInstance());
        Node* root = reader->readNodeGraphFromFile(c.file, nullptr, Size(96, 96));
        ASSERT_NE(root, nullptr);
        root->retain();
        reader->release();
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();

        auto* manager = dynamic_cast<ZQBAnimationManager*>(root->getUserObject());
        ASSERT_NE(manager, nullptr);
        const auto nodeAt = [&](int index) { return index < 0 ? root : root->getChildren().at(index); };
        const auto indexes = [&](const Vector<Node*>& nodes) {
            std::vector<int> out;
            for (Node* node : nodes) {
                int found = -2;
                for (int i = -1; i < static_cast<int>(root->getChildrenCount()); ++i) {
                    if (nodeAt(i) == node) found = i;
                }
                out.push_back(found);
            }
            return out;
        };
        EXPECT_EQ(names(manager->getDocumentOutletNames()), c.outletNames);
        EXPECT_EQ(indexes(manager->getDocumentOutletNodes()), c.outletNodes);
        EXPECT_EQ(names(manager->getDocumentCallbackNames()), c.callbackNames);
        EXPECT_EQ(indexes(manager->getDocumentCallbackNodes()), c.callbackNodes);
        EXPECT_EQ(root->getReferenceCount(), 1u); // ours alone

        // The other listed nodes are the manager's to keep: one taken out of the tree stays listed and alive.
        Node* listed = nodeAt(c.outletNodes.back());
        const unsigned int before = listed->getReferenceCount();
        listed->removeFromParent();
        EXPECT_EQ(listed->getReferenceCount(), before - 1);
        EXPECT_GE(listed->getReferenceCount(), 1u);
        const Vector<Node*> outlets = manager->getDocumentOutletNodes();
        EXPECT_TRUE(outlets.contains(listed));
        root->release(); // the whole tree and its manager go here (the leak checker sees what stays)
    }

    // The fuzzer's find: a colour layer that names itself as outlet, read from bytes alone.
    std::ifstream in(std::string(TALVIK_FIXTURES_DIR) + "/fuzz/builder_zqbi/root-is-its-own-outlet", std::ios::binary);
    const std::vector<uint8_t> found((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(found.size(), 33u);
    auto* reader = new ZQBReader(NodeLoaderLibrary::getInstance());
    Node* root = reader->readNodeGraphFromData(dataOf(found), nullptr, Size(96, 96));
    ASSERT_NE(root, nullptr);
    root->retain();
    reader->release();
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(root->getReferenceCount(), 1u);
    root->release();
}

TEST_F(BuilderFiles, ScrollViewsAndControlsTakeTheirProperties) {
    // A plain control kind of our own over the control loader, which is never registered by itself.
    struct ControlKindLoader : public ControlLoader {
        Node* createNode(Node*, ZQBReader*) override { return extension::Control::create(); }
    };
    auto* library = new NodeLoaderLibrary();
    library->registerDefaultNodeLoaders();
    auto* loader = new ControlKindLoader();
    library->registerNodeLoader("ZQControl", loader);
    loader->release();
    auto* reader = new ZQBReader(library);
    reader->autorelease();
    library->release();
    Owner* owner = new Owner();
    owner->autorelease();
    Node* root = nullptr;
    testkit::capturedLog([&] { root = reader->readNodeGraphFromFile("views", owner, Size(96, 96)); });
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->getChildrenCount(), 4);

    auto* view = dynamic_cast<extension::ScrollView*>(root->getChildren().at(0));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getPosition(), Vec2(5, 6));
    EXPECT_EQ(view->getViewSize(), Size(40, 30));
    EXPECT_TRUE(view->isClippingToBounds());
    EXPECT_TRUE(view->isBounceable());
    EXPECT_FLOAT_EQ(view->getScaleX(), 2);
    EXPECT_FLOAT_EQ(view->getScaleY(), 2);
    EXPECT_EQ(view->getDirection(), extension::ScrollDirection::Vertical);
    // The embedded file's root is the container, in the view, with its own running manager.
    auto* container = dynamic_cast<LayerColor*>(view->getContainer());
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->getColor(), Rgb8Color(250, 220, 30));
    EXPECT_EQ(container->getParent(), view);
    auto* containerManager = dynamic_cast<ZQBAnimationManager*>(container->getUserObject());
    ASSERT_NE(containerManager, nullptr);
    EXPECT_STREQ(containerManager->getRunningSequenceName(), "spin");

    // A direction no view has and a container file that is not there change nothing.
    auto* plain = dynamic_cast<extension::ScrollView*>(root->getChildren().at(1));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getDirection(), extension::ScrollDirection::Both);
    EXPECT_NE(plain->getContainer(), nullptr);
    EXPECT_FALSE(plain->isClippingToBounds());

    auto* control = dynamic_cast<extension::Control*>(root->getChildren().at(2));
    ASSERT_NE(control, nullptr);
    EXPECT_FALSE(control->isEnabled());
    EXPECT_TRUE(control->isSelected());
    // The file's events are touch-up-inside (32) and value-changed (256).
    control->sendActionsForControlEvents(extension::Control::EventType::TOUCH_DOWN);
    control->sendActionsForControlEvents(extension::Control::EventType::TOUCH_UP_INSIDE);
    control->sendActionsForControlEvents(extension::Control::EventType::VALUE_CHANGED |
                                         extension::Control::EventType::TOUCH_CANCEL);
    EXPECT_EQ(owner->calls, (std::vector<std::string>{"onChange:32", "onChange:256"}));
    // Removing the owner's actions removes what the file registered for it.
    control->removeTargetWithActionForControlEvents(owner, nullptr, extension::Control::EventType::TOUCH_UP_INSIDE);
    control->sendActionsForControlEvents(extension::Control::EventType::TOUCH_UP_INSIDE);
    control->sendActionsForControlEvents(extension::Control::EventType::VALUE_CHANGED);
    EXPECT_EQ(owner->calls, (std::vector<std::string>{"onChange:32", "onChange:256", "onChange:256"}));

    // No events, or no selector, register nothing.
    auto* idle = dynamic_cast<extension::Control*>(root->getChildren().at(3));
    ASSERT_NE(idle, nullptr);
    for (int bit = 0; bit < extension::Control::kEventBits; ++bit)
        EXPECT_TRUE(idle->dispatchListForControlEvent(1 << bit).empty()) << bit;

    // Without a loader of its own, a control kind stops the read.
    const std::string log = testkit::capturedLog([&] { EXPECT_EQ(load("views", owner), nullptr); });
    EXPECT_NE(log.find("no corresponding node loader for ZQControl"), std::string::npos) << log;
}

TEST_F(BuilderFiles, ControlButtonsTakeTheirPerStateProperties) {
    Owner* owner = new Owner();
    owner->autorelease();
    Node* root = nullptr;
    const std::string log = testkit::capturedLog([&] { root = load("buttons", owner); });
    ASSERT_NE(root, nullptr) << log;
    ASSERT_EQ(root->getChildrenCount(), 1);
    auto* button = dynamic_cast<extension::ControlButton*>(root->getChildren().at(0));
    ASSERT_NE(button, nullptr);
    using State = extension::Control::State;
    EXPECT_EQ(button->getPosition(), Vec2(30, 40));
    // The digits 1, 2 and 3 are the normal, highlighted and disabled states; "title|4" names none of them.
    EXPECT_EQ(button->getTitleForState(State::NORMAL), "Play");
    EXPECT_EQ(button->getTitleForState(State::HIGHLIGHTED), "Go!");
    EXPECT_EQ(button->getTitleForState(State::DISABLED), "Off");
    EXPECT_EQ(button->getTitleTTFForState(State::HIGHLIGHTED), "Serif");
    EXPECT_FLOAT_EQ(button->getTitleTTFSizeForState(State::HIGHLIGHTED), 18);
    EXPECT_EQ(button->getTitleColorForState(State::NORMAL), Rgb8Color(200, 10, 20));
    // A frame the file names and a missing one, which leaves the state's background as it was.
    ASSERT_NE(button->getBackgroundSpriteForState(State::NORMAL), nullptr);
    // The missing frame set nothing: the disabled state falls back to the normal background.
    EXPECT_EQ(button->getBackgroundSpriteForState(State::DISABLED), button->getBackgroundSpriteForState(State::NORMAL));
    EXPECT_EQ(button->getLabelAnchorPoint(), Vec2(0.25f, 0.75f));
    EXPECT_EQ(button->getPreferredSize(), Size(60, 20));
    EXPECT_FALSE(button->getZoomOnTouchDown());
    EXPECT_FALSE(button->isEnabled());
    button->sendActionsForControlEvents(extension::Control::EventType::TOUCH_UP_INSIDE);
    EXPECT_EQ(owner->calls, (std::vector<std::string>{"onChange:32"}));
}

TEST_F(BuilderFiles, AStateNameWithoutItsDigitNamesNoState) {
    // The fuzzer's find, made clean: the buttons file with "backgroundSpriteFrame|" for the disabled frame's
    // name. The state was read from past the name's end; the name is now an unknown property and the rest loads.
    std::ifstream in(std::string(TALVIK_FIXTURES_DIR) + "/fuzz/builder_zqbi/state-digit-missing", std::ios::binary);
    const std::vector<uint8_t> found((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(found.size(), 433u);
    Node* root = nullptr;
    const std::string log =
        testkit::capturedLog([&] { root = newReader()->readNodeGraphFromData(dataOf(found), nullptr, Size(96, 96)); });
    EXPECT_NE(log.find("Unexpected property: 'backgroundSpriteFrame|'!"), std::string::npos) << log;
    ASSERT_NE(root, nullptr) << log;
    ASSERT_EQ(root->getChildrenCount(), 1);
    auto* button = dynamic_cast<extension::ControlButton*>(root->getChildren().at(0));
    ASSERT_NE(button, nullptr);
    using State = extension::Control::State;
    EXPECT_EQ(button->getTitleForState(State::NORMAL), "Play");
    ASSERT_NE(button->getBackgroundSpriteForState(State::NORMAL), nullptr);
    EXPECT_EQ(button->getBackgroundSpriteForState(State::DISABLED), button->getBackgroundSpriteForState(State::NORMAL));
}

} // namespace
