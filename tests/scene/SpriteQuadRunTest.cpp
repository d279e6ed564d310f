// Plain sprites go into the renderer's runs of quads instead of a command each; a sprite that leaves the plain
// case queues its own command again. Either way a frame must be the same: the same pixels and the same draws,
// texture binds and blends in the same order.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "device/Image.h"
#include "kit/RecordingRenderer.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "runtime/Configuration.h"
#include "scene/SpriteRenderSupport.h"
#include "scene/extras/RenderTexture.h"
#include "scene/graph/Camera.h"
#include "scene/graph/LayerColor.h"
#include "scene/graph/Sprite.h"
#include "scene/graph/SpriteBatchNode.h"

using namespace talvik2d;

namespace {

// What a row of overlapping sprites is made of, one letter each: a and b plain sprites of two textures, s a
// subclass's sprite, c a sprite with a child sprite (plain itself) on top, z a sprite of global order 1, m a
// sprite that a second camera mask also shows, y a sprite of global order -1 (drawn before the others), l a colour layer, h a hidden sprite, o a sprite off the surface
// (culled by the default camera only: the recording renderer's visit has none), p a sprite of another program,
// u a sprite whose program state has a uniform value of its own (a material no run takes), n a sprite placed
// by a normalized position (left to its own visit by a run of plain siblings).
struct RowCase {
    const char* row;
    // What the row queues, in order.
    std::vector<std::string> kinds;
};

const RowCase kRows[] = {
    {"aaaaaa", {"QuadRun"}},
    {"abab", {"QuadRun", "QuadRun", "QuadRun", "QuadRun"}},
    {"aasaa", {"QuadRun", "Triangles", "QuadRun"}},
    {"aacaa", {"QuadRun", "Triangles", "QuadRun", "QuadRun"}},
    {"aazaa", {"QuadRun", "Triangles"}},
    {"aamaa", {"QuadRun", "Triangles", "QuadRun"}},
    {"aalaa", {"QuadRun", "Custom", "QuadRun"}},
    {"ahaoa", {"QuadRun"}},
    {"aappaa", {"QuadRun", "QuadRun", "QuadRun"}},
    {"bsczmlb", {"QuadRun", "Triangles", "Triangles", "QuadRun", "Triangles", "Custom", "QuadRun", "Triangles"}},
    {"aauaa", {"QuadRun", "Triangles", "QuadRun"}},
    {"anaoanb", {"QuadRun", "QuadRun"}},
    // What the frame's runs start with or are followed by: a command sharing their batch before them, a custom
    // one before them, and a command drawn before them queued while their run was open.
    {"saab", {"Triangles", "QuadRun", "QuadRun"}},
    {"laab", {"Custom", "QuadRun", "QuadRun"}},
    {"aayab", {"Triangles", "QuadRun", "QuadRun"}},
};

class SpriteQuadRunTest : public spritetest::SpriteRenderTest {
protected:
    void SetUp() override {
        spritetest::SpriteRenderTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        first = cache()->addImage(spritetest::writeImage("quad-run-a.png", spritetest::gradientImage(32)));
        testkit::RgbaImage other = spritetest::gradientImage(16);
        for (size_t p = 0; p < other.pixels.size(); p += 4) other.pixels[p + 2] = 230;
        second = cache()->addImage(spritetest::writeImage("quad-run-b.png", other));
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
    }
    void TearDown() override {
        if (director && director->getRenderer()) director->getRenderer()->setQuadRunsEnabled(true);
        spritetest::SpriteRenderTest::TearDown();
    }

    Sprite* make(char letter) {
        Sprite* sprite = nullptr;
        switch (letter) {
        case 'b':
            return Sprite::createWithTexture(second);
        case 's':
            return spritetest::SubclassedSprite::create(first);
        case 'c': {
            sprite = Sprite::createWithTexture(first);
            Sprite* child = Sprite::createWithTexture(second);
            child->setPosition(20, 20);
            sprite->addChild(child);
            return sprite;
        }
        case 'z':
            sprite = Sprite::createWithTexture(second);
            sprite->setGlobalZOrder(1);
            return sprite;
        case 'y':
            sprite = Sprite::createWithTexture(first);
            sprite->setGlobalZOrder(-1);
            return sprite;
        case 'm':
            sprite = Sprite::createWithTexture(second);
            sprite->setCameraMask(static_cast<unsigned short>(CameraFlag::DEFAULT) |
                                  static_cast<unsigned short>(CameraFlag::USER1));
            return sprite;
        case 'p':
            // A shared state of another program: a material of its own, and a shader that reads the model-view
            // the batch is drawn with (its last quad's).
            sprite = Sprite::createWithTexture(first);
            sprite->setGLProgramState(
                GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
            return sprite;
        case 'u': {
            sprite = Sprite::createWithTexture(first);
            GLProgramState* state = GLProgramState::create(
                GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR));
            state->setUniformVec4("u_color", Vec4(0.9f, 0.5f, 0.3f, 1.0f));
            sprite->setGLProgramState(state);
            return sprite;
        }
        case 'h':
            sprite = Sprite::createWithTexture(first);
            sprite->setVisible(false);
            return sprite;
        case 'o':
            sprite = Sprite::createWithTexture(first);
            sprite->setPosition(-500, -500);
            return sprite;
        default:
            return Sprite::createWithTexture(first);
        }
    }

    // The row's nodes under root, each a little right of and above the one before, turned and tinted so that
    // the order of every overlap shows.
    std::vector<Node*> populate(Node* root, const std::string& row) {
        std::vector<Node*> nodes;
        for (size_t i = 0; i < row.size(); ++i) {
            Node* node = nullptr;
            if (row[i] == 'l') {
                node = LayerColor::create(Rgba8Color(40, 200, 90, 160), 30, 30);
            } else {
                Sprite* sprite = make(row[i]);
                sprite->setRotation(static_cast<float>(i * 17));
                sprite->setColor(Rgb8Color(255, static_cast<uint8_t>(120 + i * 20), static_cast<uint8_t>(250 - i * 25)));
                sprite->setOpacity(200);
                node = sprite;
            }
            const Vec2 place(static_cast<float>(20 + i * 12), static_cast<float>(24 + i * 7));
            if (row[i] == 'n') {
                root->setContentSize(Size(200, 100));
                node->setNormalizedPosition(Vec2(place.x / 200, place.y / 100));
            } else if (row[i] != 'o') {
                node->setPosition(place);
            }
            root->addChild(node);
            nodes.push_back(node);
        }
        return nodes;
    }

    // The calls of a frame that say what is drawn, in order (buffer and vertex array names change with the
    // renderer's ring, so they are left out).
    struct Frame {
        testkit::RgbaImage image;
        std::vector<std::string> calls;
        int draws = 0;
    };
    Frame frame() {
        renderFrame(); // the GL state before the recorded frame is a frame of the same scene
        Frame out;
        {
            testkit::GLRecorder recorder;
            out.image = renderFrame();
            for (const testkit::GLCall& call : recorder.calls()) {
                static const char* const kept[] = {"glDrawElements", "glDrawArrays", "glBindTexture", "glBlendFunc",
                                                   "glUseProgram", "glEnable", "glDisable"};
                bool keep = false;
                for (const char* name : kept) keep = keep || call.name == name;
                if (!keep) continue;
                std::string line = call.name;
                for (double arg : call.args) line += " " + std::to_string(arg);
                out.calls.push_back(line);
                out.draws += call.name == "glDrawElements" || call.name == "glDrawArrays";
            }
        }
        return out;
    }

    void expectSameFrames(const Frame& runs, const Frame& commands, const std::string& label) {
        EXPECT_TRUE(testkit::imagesMatch(commands.image, runs.image, 0, "quad-run")) << label;
        EXPECT_EQ(runs.calls, commands.calls) << label;
        EXPECT_GT(runs.draws, 0) << label;
    }

    std::vector<std::string> kindsOf(Node* root, bool runs = true) {
        testkit::RecordingRenderer recording;
        recording.setQuadRunsEnabled(runs);
        root->visit(&recording, Mat4::IDENTITY, Node::FLAGS_TRANSFORM_DIRTY);
        std::vector<std::string> kinds = recording.queuedKinds();
        recording.forget();
        return kinds;
    }

    Renderer* renderer() { return director->getRenderer(); }

    // root's children made or removed to count small turned sprites of mostly the first texture.
    void showSprites(Node* root, int count) {
        while (static_cast<int>(root->getChildrenCount()) > count) root->removeChild(root->getChildren().back(), true);
        for (int i = static_cast<int>(root->getChildrenCount()); i < count; ++i) {
            Sprite* sprite = Sprite::createWithTexture(i % 500 < 450 ? first : second);
            sprite->setScale(0.25f);
            sprite->setPosition(static_cast<float>(10 + i % 97), static_cast<float>(10 + i / 97 % 61));
            sprite->setRotation(static_cast<float>(i % 360));
            root->addChild(sprite);
        }
    }

    Texture2D* first = nullptr;
    Texture2D* second = nullptr;
};

TEST_F(SpriteQuadRunTest, RowsDrawAsOneCommandASpriteDraws) {
    for (const RowCase& row : kRows) {
        SCOPED_TRACE(row.row);
        Node* root = Node::create();
        scene->addChild(root);
        populate(root, row.row);
        EXPECT_EQ(kindsOf(root), row.kinds);
        renderer()->setQuadRunsEnabled(true);
        const Frame runs = frame();
        renderer()->setQuadRunsEnabled(false);
        const Frame commands = frame();
        expectSameFrames(runs, commands, row.row);
        // Off, every sprite queues its own command.
        const std::vector<std::string> off = kindsOf(root, false);
        EXPECT_EQ(std::count(off.begin(), off.end(), "QuadRun"), 0);
        size_t ownCommands = 0;
        for (const char* letter = row.row; *letter; ++letter) ownCommands += *letter == 'h' ? 0 : *letter == 'c' ? 2 : 1;
        EXPECT_EQ(off.size(), ownCommands);
        renderer()->setQuadRunsEnabled(true);
        scene->removeChild(root, true);
    }
}

// A sprite in the middle of a run leaves the plain case and comes back; each frame is the same either way.
struct LeaveCase {
    const char* label;
    std::function<void(Sprite*)> leave;
    std::function<void(Sprite*)> back;
};

TEST_F(SpriteQuadRunTest, ASpriteLeavingThePlainCaseAndComingBackDrawsTheSame) {
    const LeaveCase cases[] = {
        {"a child",
         [](Sprite* s) {
             Sprite* child = Sprite::createWithTexture(s->getTexture());
             child->setPosition(10, 10);
             s->addChild(child);
         },
         [](Sprite* s) { s->removeAllChildrenWithCleanup(true); }},
        {"a global order below the others", [](Sprite* s) { s->setGlobalZOrder(-1); },
         [](Sprite* s) { s->setGlobalZOrder(0); }},
        {"a second camera's mask",
         [](Sprite* s) {
             s->setCameraMask(static_cast<unsigned short>(CameraFlag::DEFAULT) |
                              static_cast<unsigned short>(CameraFlag::USER2));
         },
         [](Sprite* s) { s->setCameraMask(static_cast<unsigned short>(CameraFlag::DEFAULT)); }},
        {"another texture", [this](Sprite* s) { s->setTexture(second); }, [this](Sprite* s) { s->setTexture(first); }},
    };
    for (const LeaveCase& c : cases) {
        SCOPED_TRACE(c.label);
        Node* root = Node::create();
        scene->addChild(root);
        const std::vector<Node*> nodes = populate(root, "aaaaa");
        auto* middle = static_cast<Sprite*>(nodes[2]);
        const std::vector<std::string> plainKinds = kindsOf(root);
        EXPECT_EQ(plainKinds, (std::vector<std::string>{"QuadRun"}));
        for (int step = 0; step < 3; ++step) {
            if (step == 1) {
                c.leave(middle);
                EXPECT_NE(kindsOf(root), plainKinds);
            } else if (step == 2) {
                c.back(middle);
                EXPECT_EQ(kindsOf(root), plainKinds);
            }
            renderer()->setQuadRunsEnabled(true);
            const Frame runs = frame();
            renderer()->setQuadRunsEnabled(false);
            const Frame commands = frame();
            renderer()->setQuadRunsEnabled(true);
            expectSameFrames(runs, commands, std::string(c.label) + ", step " + std::to_string(step));
        }
        scene->removeChild(root, true);
    }
}

// Reads the plain sprite's bit that the setters keep.
struct PlainAccess : Sprite {
    static bool plain(const Node* node) { return isPlainSprite(node); }
};

// The half of a sprite's quad below its diagonal, as a polygon of its own.
PolygonInfo lowerTriangleOf(const Sprite* sprite) {
    const VertexQuad& quad = sprite->getQuad();
    TriangleList list;
    list.verts = new TexturedVertex[3]{quad.bl, quad.br, quad.tl};
    list.indices = new unsigned short[3]{0, 1, 2};
    list.vertCount = 3;
    list.indexCount = 3;
    PolygonInfo info;
    info.adoptTriangles(list);
    return info;
}

// Every setter that changes whether a sprite is plain, and back. The sprite's bit must follow at once: a sprite
// that the walk over siblings took as plain when it is not would draw its quad alone (no children, not its
// polygon, in the wrong order or for the wrong camera) and tint its quad alone. Each state is drawn against a subclass's sprite given the
// same calls, which never takes the walk (the node path): the same pixels and the same draws in the same order.
struct PlainnessCase {
    const char* label;
    std::function<void(Sprite*)> leave;
    std::function<void(Sprite*)> back;
};

TEST_F(SpriteQuadRunTest, EverySetterThatChangesPlainnessKeepsTheSpriteDrawnAsTheNodePathDrawsIt) {
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(first);
    ASSERT_NE(batch, nullptr);
    batch->retain();
    const auto addChild = [this](Sprite* s) {
        Sprite* child = Sprite::createWithTexture(second);
        child->setPosition(12, 6);
        child->setRotation(30);
        s->addChild(child);
        return child;
    };
    const PlainnessCase cases[] = {
        {"a child, then removed", [&](Sprite* s) { addChild(s); },
         [](Sprite* s) { s->removeChild(s->getChildren().at(0), true); }},
        {"a child, then all children removed", [&](Sprite* s) { addChild(s); },
         [](Sprite* s) { s->removeAllChildrenWithCleanup(true); }},
        {"a child, then the child taken from its parent", [&](Sprite* s) { addChild(s); },
         [](Sprite* s) { s->getChildren().at(0)->removeFromParent(); }},
        {"a normalized position, then a position",
         [](Sprite* s) { s->setNormalizedPosition(Vec2(0.6f, 0.5f)); },
         [](Sprite* s) { s->setPosition(44, 38); }},
        {"a normalized position, then a position as a point",
         [](Sprite* s) { s->setNormalizedPosition(Vec2(0.3f, 0.7f)); },
         [](Sprite* s) { s->setPosition(Vec2(40, 30)); }},
        {"a polygon, then the texture rectangle", [](Sprite* s) { s->setPolygonInfo(lowerTriangleOf(s)); },
         [](Sprite* s) { s->setTextureRect(s->getTextureRect()); }},
        {"a batch node, then none", [&](Sprite* s) { s->setBatchNode(batch); },
         [](Sprite* s) { s->setBatchNode(nullptr); }},
        {"a global order, then order 0", [](Sprite* s) { s->setGlobalZOrder(2); },
         [](Sprite* s) { s->setGlobalZOrder(0); }},
        {"a second camera's mask, then the default",
         [](Sprite* s) {
             s->setCameraMask(static_cast<unsigned short>(CameraFlag::DEFAULT) |
                              static_cast<unsigned short>(CameraFlag::USER1));
         },
         [](Sprite* s) { s->setCameraMask(static_cast<unsigned short>(CameraFlag::DEFAULT)); }},
        {"only another camera's mask, then the default",
         [](Sprite* s) { s->setCameraMask(static_cast<unsigned short>(CameraFlag::USER1)); },
         [](Sprite* s) { s->setCameraMask(static_cast<unsigned short>(CameraFlag::DEFAULT)); }},
    };
    for (const PlainnessCase& c : cases) {
        SCOPED_TRACE(c.label);
        // The same row twice, the middle sprite of the class itself in one and a subclass's in the other.
        Node* plainRoot = Node::create();
        Node* nodeRoot = Node::create();
        // Each is drawn on its own, out of the scene between its frames.
        plainRoot->retain();
        nodeRoot->retain();
        plainRoot->setContentSize(Size(100, 80));
        nodeRoot->setContentSize(Size(100, 80));
        auto* sprite = static_cast<Sprite*>(populate(plainRoot, "aaaaa")[2]);
        auto* reference = static_cast<Sprite*>(populate(nodeRoot, "aasaa")[2]);
        ASSERT_TRUE(PlainAccess::plain(sprite));
        ASSERT_FALSE(PlainAccess::plain(reference));
        // Tinted after each change, through children too: the colour's short path is a plain sprite's alone.
        sprite->setCascadeColorEnabled(true);
        reference->setCascadeColorEnabled(true);
        const auto drawOf = [this](Node* root) {
            scene->addChild(root);
            const Frame drawn = frame();
            scene->removeChild(root, false);
            return drawn;
        };
        const char* const steps[] = {"plain", "left", "back"};
        for (int step = 0; step < 3; ++step) {
            if (step == 1) {
                c.leave(sprite);
                c.leave(reference);
            } else if (step == 2) {
                c.back(sprite);
                c.back(reference);
            }
            const Rgb8Color tint(200, static_cast<uint8_t>(90 + 60 * step), 140);
            sprite->setColor(tint);
            reference->setColor(tint);
            EXPECT_EQ(PlainAccess::plain(sprite), step != 1) << steps[step];
            expectSameFrames(drawOf(plainRoot), drawOf(nodeRoot), std::string(c.label) + ", " + steps[step]);
        }
        plainRoot->release();
        nodeRoot->release();
    }
    batch->release();
}

// More quads than one vertex buffer holds: the run is drawn across the buffer's end as the commands were.
// A sprite's command is made only when it first draws through one: what a plain sprite saves.
struct CommandAccess : Sprite {
    static bool hasCommand(const Sprite* sprite) { return (sprite->*(&CommandAccess::_trianglesCommand)) != nullptr; }
};

TEST_F(SpriteQuadRunTest, OnlyASpriteThatQueuesItsOwnCommandMakesOne) {
    struct Case {
        char letter;
        bool runs;
        bool makesCommand;
    };
    const Case cases[] = {
        {'a', true, false}, {'b', true, false}, {'p', true, false}, {'h', true, false}, {'o', true, false},
        {'a', false, true}, {'s', true, true},  {'c', true, true},  {'z', true, true},  {'m', true, true},
        {'u', true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.letter) + (c.runs ? " with runs" : " without runs"));
        renderer()->setQuadRunsEnabled(c.runs);
        Node* root = Node::create();
        scene->addChild(root);
        auto* sprite = static_cast<Sprite*>(populate(root, std::string(1, c.letter)).front());
        EXPECT_FALSE(CommandAccess::hasCommand(sprite));
        renderFrame();
        renderFrame();
        EXPECT_EQ(CommandAccess::hasCommand(sprite), c.makesCommand);
        scene->removeChild(root, true);
    }
}

// The record getPolygonInfo gives. A plain sprite's is made on first read: its quad with the shared quad indices,
// owning nothing, with no rectangle or file name, the same record on every read, and the sprite stays plain (its
// quad joins the runs, no command). A polygon's keeps its rectangle and file name when a texture rectangle gives
// the sprite its quad back, as a frame's polygon does when the next frame has none.
TEST_F(SpriteQuadRunTest, APolygonRecordReadsAsTheSpriteDrawsIt) {
    renderer()->setQuadRunsEnabled(true);
    const auto expectQuad = [](const Sprite* sprite, const PolygonInfo& record) {
        const TriangleList& t = record.triangles;
        EXPECT_EQ(t.verts, &sprite->getQuad().tl);
        ASSERT_EQ(t.vertCount, 4);
        ASSERT_EQ(t.indexCount, 6);
        const unsigned short quadIndices[6] = {0, 1, 2, 3, 2, 1};
        EXPECT_TRUE(std::equal(t.indices, t.indices + 6, quadIndices));
        EXPECT_FALSE(record.isVertsOwner);
    };
    Node* root = Node::create();
    scene->addChild(root);
    Sprite* plain = Sprite::createWithTexture(first);
    plain->setPosition(20, 20);
    root->addChild(plain);
    const PolygonInfo& record = plain->getPolygonInfo();
    expectQuad(plain, record);
    EXPECT_TRUE(record.rect.equals(Rect::ZERO));
    EXPECT_TRUE(record.filename.empty());
    // A setter that asks again whether the sprite is plain finds it still is.
    plain->setTexture(second);
    EXPECT_EQ(&plain->getPolygonInfo(), &record);
    expectQuad(plain, record);
    EXPECT_TRUE(PlainAccess::plain(plain));
    renderFrame();
    renderFrame();
    EXPECT_FALSE(CommandAccess::hasCommand(plain));
    // Flipped, the quad it draws is mirrored.
    const float left = plain->getQuad().bl.vertices.x, right = plain->getQuad().br.vertices.x;
    plain->setFlippedX(true);
    EXPECT_EQ(plain->getQuad().bl.vertices.x, right);
    EXPECT_EQ(plain->getQuad().br.vertices.x, left);

    PolygonInfo given = lowerTriangleOf(plain);
    given.rect = Rect(1, 2, 30, 28);
    given.filename = "quad-run-a.png";
    const struct {
        const char* label;
        std::function<Sprite*()> make;
    } polygons[] = {
        {"given a polygon", [&] {
             Sprite* s = Sprite::createWithTexture(first);
             s->setPolygonInfo(given);
             return s;
         }},
        {"made from a polygon", [&] {
             PolygonInfo named = given;
             named.filename = cache()->getTextureFilePath(first);
             return Sprite::create(named);
         }},
    };
    for (const auto& c : polygons) {
        SCOPED_TRACE(c.label);
        Sprite* sprite = c.make();
        ASSERT_NE(sprite, nullptr);
        const std::string name = sprite->getPolygonInfo().filename;
        EXPECT_FALSE(name.empty());
        EXPECT_EQ(sprite->getPolygonInfo().getVertCount(), 3u);
        EXPECT_TRUE(sprite->getPolygonInfo().isVertsOwner);
        EXPECT_TRUE(sprite->getPolygonInfo().rect.equals(given.rect));
        EXPECT_FALSE(PlainAccess::plain(sprite));
        sprite->setTextureRect(Rect(0, 0, 16, 16));
        expectQuad(sprite, sprite->getPolygonInfo());
        EXPECT_TRUE(sprite->getPolygonInfo().rect.equals(given.rect));
        EXPECT_EQ(sprite->getPolygonInfo().filename, name);
        EXPECT_TRUE(PlainAccess::plain(sprite));
    }
    scene->removeChild(root, true);
}

// A second camera of the default flag visits the same sprites after the first one's frame is drawn: each walk's runs
// go into a buffer of their own, drawn before the next walk, frame after frame.
TEST_F(SpriteQuadRunTest, TwoCamerasOfTheDefaultFlagDrawTheirRunsAsTheCommandsDo) {
    Camera* second = Camera::create();
    ASSERT_NE(second, nullptr);
    second->setDepth(1);
    second->setPosition3D(scene->getDefaultCamera()->getPosition3D() + Vec3(-40.0f, 10.0f, 0.0f));
    scene->addChild(second);
    Node* root = Node::create();
    scene->addChild(root);
    populate(root, "aabaab");
    for (int frames : {1, 4}) {
        SCOPED_TRACE(frames);
        renderer()->setQuadRunsEnabled(true);
        for (int f = 1; f < frames; ++f) renderFrame();
        const Frame runs = frame();
        renderer()->setQuadRunsEnabled(false);
        for (int f = 1; f < frames; ++f) renderFrame();
        const Frame commands = frame();
        expectSameFrames(runs, commands, "two cameras");
        // Each camera draws the row's four runs.
        EXPECT_EQ(runs.draws, 8);
    }
    scene->removeChild(root, true);
    scene->removeChild(second, true);
}

// A plain sprite painted into a canvas by the game's own code before the frame: its quad is the frame's first run
// quad, and the scene walk's runs after it draw as the commands do, in the canvas and on the screen.
TEST_F(SpriteQuadRunTest, RunsAfterACanvasPaintedBeforeTheWalkDrawAsTheCommandsDo) {
    RenderTexture* canvas = RenderTexture::create(64, 64);
    ASSERT_NE(canvas, nullptr);
    canvas->retain();
    Sprite* brush = Sprite::createWithTexture(second);
    brush->retain();
    brush->setPosition(30, 34);
    brush->setRotation(20);
    Node* root = Node::create();
    scene->addChild(root);
    populate(root, "aabaa");
    struct Painted {
        testkit::RgbaImage screen;
        testkit::RgbaImage canvas;
    };
    const auto paintAndDraw = [&](bool runs) {
        renderer()->setQuadRunsEnabled(runs);
        Painted out;
        for (int f = 0; f < 2; ++f) {
            canvas->beginWithClear(0, 0, 0, 0);
            brush->visit();
            canvas->end();
            out.screen = renderFrame();
        }
        Image* image = canvas->newImage();
        if (image) {
            out.canvas.width = image->getWidth();
            out.canvas.height = image->getHeight();
            out.canvas.pixels.assign(image->getData(), image->getData() + image->getDataLen());
            image->release();
        }
        return out;
    };
    const Painted runs = paintAndDraw(true);
    const Painted commands = paintAndDraw(false);
    EXPECT_TRUE(testkit::imagesMatch(commands.screen, runs.screen, 0, "quad-run-after-canvas"));
    ASSERT_FALSE(runs.canvas.pixels.empty());
    EXPECT_EQ(runs.canvas.pixels, commands.canvas.pixels);
    size_t painted = 0;
    for (size_t p = 3; p < runs.canvas.pixels.size(); p += 4) painted += runs.canvas.pixels[p] != 0;
    EXPECT_GT(painted, 100u);
    scene->removeChild(root, true);
    brush->release();
    canvas->release();
}

// A walk's quads go straight into the ring's buffers, one after another as each fills; past all but one of the
// buffers they go into the run blocks, which hold no room for the quads in the buffers and grow a block at a time,
// and are copied at the draw. A run one buffer and a little long, and three buffers and more, each in the buffers
// only; one after a quad painted into a canvas before the walk (the first block holds a quad before the direct
// ones); and one past the direct buffers (its last quads over two blocks).
TEST_F(SpriteQuadRunTest, ARunLongerThanTheVertexBufferDrawsAsTheCommandsDo) {
    const int buffer = Renderer::VBO_SIZE / 4;
    const int direct = buffer * (Renderer::kVertexRingSize - 1);
    const struct {
        int count;
        bool paintedFirst;
        int leastDraws;
        // Quads in the run blocks (where the GL maps buffers).
        size_t blockQuads;
    } cases[] = {{buffer + 300, false, 3, 0},
                 {3 * buffer + 300, false, 5, 0},
                 {2 * buffer + 300, true, 4, 1},
                 {direct + 4396, false, 6, 4396}};
    const bool maps = Configuration::getInstance()->checkForGLExtension("GL_OES_mapbuffer");
    size_t mostBlockQuads = 0;
    RenderTexture* canvas = RenderTexture::create(16, 16);
    ASSERT_NE(canvas, nullptr);
    canvas->retain();
    Sprite* brush = Sprite::createWithTexture(second);
    brush->retain();
    brush->setPosition(8, 8);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        SCOPED_TRACE(c.paintedFirst);
        Node* root = Node::create();
        scene->addChild(root);
        for (int i = 0; i < c.count; ++i) {
            Sprite* sprite = Sprite::createWithTexture(i < c.count - 100 ? first : second);
            sprite->setScale(0.25f);
            sprite->setPosition(static_cast<float>(i % 97), static_cast<float>(i / 97 % 61));
            sprite->setRotation(static_cast<float>(i % 360));
            root->addChild(sprite);
        }
        const auto draw = [&](bool runs) {
            renderer()->setQuadRunsEnabled(runs);
            if (c.paintedFirst) {
                canvas->beginWithClear(0, 0, 0, 0);
                brush->visit();
                canvas->end();
            }
            return frame();
        };
        const Frame runs = draw(true);
        const Frame commands = draw(false);
        expectSameFrames(runs, commands, "long run");
        EXPECT_GE(runs.draws, c.leastDraws);
        // The blocks stay for later frames.
        mostBlockQuads = std::max(mostBlockQuads, c.blockQuads);
        if (maps) {
            EXPECT_GE(renderer()->getRunQuadCapacity(), mostBlockQuads);
            EXPECT_LT(renderer()->getRunQuadCapacity(), mostBlockQuads + Renderer::kRunBlockQuads);
        }
        scene->removeChild(root, true);
    }
    brush->release();
    canvas->release();
}

// A walk's buffers get storage for what the walk put into each the frame before (the first time, for the walk's
// sprites), in steps. As the count grows or shrinks between frames, the frame that first meets it (with the storage
// of the count before, too little or too much) and the frames after draw as the commands do; once settled, the
// buffers the walk maps (before the frame's first draw) hold its quads with less than three steps to spare, and no
// buffer gets new storage. A count that moves by less than a step gives none at all.
TEST_F(SpriteQuadRunTest, TheBuffersStorageFollowsTheWalkFromFrameToFrame) {
    if (!Configuration::getInstance()->checkForGLExtension("GL_OES_mapbuffer"))
        GTEST_SKIP() << "the walk's quads go straight into buffers only where the GL maps them";
    const int buffer = Renderer::VBO_SIZE / 4;
    const int step = Renderer::kStorageStepQuads;
    const int direct = buffer * (Renderer::kVertexRingSize - 1);
    const struct {
        const char* name;
        std::vector<int> counts;
        // No buffer gets new storage after the first count's frames.
        bool storageKept;
    } cases[] = {
        {"one sprite, then more than a buffer, then one again", {1, buffer + 300, 1}, false},
        {"growing by buffers", {300, buffer - 10, 2 * buffer + 700, 3 * buffer + 2 * step}, false},
        {"past the direct buffers, then far fewer", {direct + 500, 2000}, false},
        {"moving by less than a step", {5000, 5000 + step / 3, 5000 - step / 3}, true},
    };
    // The storage each buffer was last given, in bytes, from the calls that give it.
    std::map<double, double> storage;
    double boundArray = 0;
    const auto read = [&](const testkit::GLRecorder& recorder, std::vector<double>* mapped, int* given) {
        for (const testkit::GLCall& call : recorder.calls()) {
            if (call.name == "glBindBuffer" && call.args.at(0) == GL_ARRAY_BUFFER) boundArray = call.args.at(1);
            if (call.name == "glBufferData" && call.args.at(0) == GL_ARRAY_BUFFER) {
                storage[boundArray] = call.args.at(1);
                if (given) ++*given;
            }
            // The walk maps its buffers as it visits; a render's own batches map theirs as it draws.
            if (call.name == "glDrawElements" || call.name == "glDrawArrays") mapped = nullptr;
            if (call.name == "glMapBufferOES" && call.args.at(0) == GL_ARRAY_BUFFER && mapped)
                mapped->push_back(boundArray);
        }
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Node* root = Node::create();
        scene->addChild(root);
        const auto showCount = [&](int count) { showSprites(root, count); };
        testkit::GLRecorder recorder;
        std::map<int, testkit::RgbaImage> expected;
        renderer()->setQuadRunsEnabled(false);
        for (int count : c.counts) {
            showCount(count);
            expected[count] = renderFrame();
        }
        read(recorder, nullptr, nullptr);
        recorder.clear();
        renderer()->setQuadRunsEnabled(true);
        for (size_t n = 0; n < c.counts.size(); ++n) {
            const int count = c.counts[n];
            SCOPED_TRACE(count);
            showCount(count);
            for (int f = 0; f < 3; ++f) {
                SCOPED_TRACE(f);
                const testkit::RgbaImage image = renderFrame();
                EXPECT_TRUE(testkit::imagesMatch(expected[count], image, 0, "storage-follows-walk"));
                std::vector<double> mapped;
                int given = 0;
                read(recorder, &mapped, &given);
                recorder.clear();
                if (c.storageKept && n > 0) {
                    EXPECT_EQ(given, 0);
                }
                if (f < 2) continue;
                EXPECT_EQ(given, 0) << "a settled frame";
                double quads = 0;
                for (double name : mapped) quads += storage[name] / (4 * sizeof(TexturedVertex));
                EXPECT_GE(quads, std::min(count, direct));
                EXPECT_LE(quads, count + 3 * step);
            }
        }
        scene->removeChild(root, true);
    }
}

// A frame whose sprites queue their own commands, after frames that wrote their quads straight into a buffer, maps
// that buffer as the walk sized it: full storage given it then would be given back at the next walk, and the heap
// would keep what the driver took (a long run grows a step). A batch larger than that storage is cut where it ends.
// Each frame draws as the commands do, and the walk after it finds its buffer as it left it.
TEST_F(SpriteQuadRunTest, ABatchInAWalksBufferKeepsTheStorageTheWalkGaveIt) {
    if (!Configuration::getInstance()->checkForGLExtension("GL_OES_mapbuffer"))
        GTEST_SKIP() << "the walk's quads go straight into buffers only where the GL maps them";
    const struct {
        const char* name;
        int walked;
        int queued;
        int leastDraws;
    } cases[] = {{"the batch fits the storage", 300, 300, 1}, {"the batch is larger", 300, 3000, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Node* root = Node::create();
        scene->addChild(root);
        renderer()->setQuadRunsEnabled(false);
        showSprites(root, c.queued);
        renderFrame();
        const testkit::RgbaImage expected = renderFrame();
        renderer()->setQuadRunsEnabled(true);
        showSprites(root, c.walked);
        for (int f = 0; f < 3; ++f) renderFrame();
        // The walk's buffer, from a settled frame: the one it maps before the frame's first draw.
        const auto walksBuffer = [&]() {
            testkit::GLRecorder recorder;
            renderFrame();
            double bound = 0;
            for (const testkit::GLCall& call : recorder.calls()) {
                if (call.name == "glBindBuffer" && call.args.at(0) == GL_ARRAY_BUFFER) bound = call.args.at(1);
                if (call.name == "glDrawElements") break;
                if (call.name == "glMapBufferOES") return bound;
            }
            return 0.0;
        };
        const double walked = walksBuffer();
        ASSERT_NE(walked, 0.0);
        // A render that draws nothing: the walk's buffer is idle for the next, and the batch takes it.
        renderer()->render();
        renderer()->setQuadRunsEnabled(false);
        showSprites(root, c.queued);
        // Storage given, in bytes, to each buffer named.
        const auto given = [](const testkit::GLRecorder& recorder, std::vector<double>* mapped) {
            std::map<double, double> storage;
            double bound = 0;
            for (const testkit::GLCall& call : recorder.calls()) {
                if (call.name == "glBindBuffer" && call.args.at(0) == GL_ARRAY_BUFFER) bound = call.args.at(1);
                if (call.name == "glBufferData" && call.args.at(0) == GL_ARRAY_BUFFER) storage[bound] = call.args.at(1);
                if (call.name == "glMapBufferOES" && mapped) mapped->push_back(bound);
            }
            return storage;
        };
        {
            testkit::GLRecorder recorder;
            EXPECT_TRUE(testkit::imagesMatch(expected, renderFrame(), 0, "walks-buffer-batch"));
            std::vector<double> mapped;
            const std::map<double, double> storage = given(recorder, &mapped);
            ASSERT_FALSE(mapped.empty());
            EXPECT_EQ(mapped.front(), walked) << "the batch maps the walk's idle buffer";
            EXPECT_EQ(storage.count(walked), 0u) << "and gives it no storage";
            EXPECT_GE(recorder.count("glDrawElements"), c.leastDraws);
        }
        renderer()->setQuadRunsEnabled(true);
        showSprites(root, c.walked);
        for (int f = 0; f < 2; ++f) {
            testkit::GLRecorder recorder;
            renderFrame();
            EXPECT_EQ(given(recorder, nullptr).count(walked), 0u) << "the walk's frame " << f + 1;
        }
        scene->removeChild(root, true);
    }
}

} // namespace
