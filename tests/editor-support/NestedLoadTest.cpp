// A load that opens further files (sub-graphs, nested projects, sprite sheets) shares one budget of files and
// nodes with everything it opens: files that name the next one several times end, refused by name, instead of
// loading k^d files; the same files within the budget load whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "editor-support/EditorTestSupport.h"
#include "editor-support/WidgetReaderSupport.h"
#include "extensions/particle-universe/PUParticleSystem3D.h"
#include "extensions/particle-universe/PUSettings.h"
#include "kit/ImageCompare.h"
#include "kit/LogCapture.h"
#include "renderer/TextureCache.h"
#include "runtime/Director.h"
#include "runtime/ReadBudget.h"

using namespace talvik2d;

namespace nested_load_test {

constexpr int kFanOut = 8;

size_t countNodes(Node* node) {
    if (!node) return 0;
    size_t count = 1;
    for (Node* child : node->getChildren()) count += countNodes(child);
    return count;
}

class NestedLoadTest : public editortest::EditorTest {
protected:
    void TearDown() override {
        LoadBudget::setLimits(0, 0);
        editortest::EditorTest::TearDown();
    }
    void writeText(const std::string& name, const std::string& text) {
        writeScratch(name, std::vector<uint8_t>(text.begin(), text.end()));
    }
    // "<stem>0" ... "<stem><levels>": each file but the last names the next kFanOut times.
    void writeJsonFan(const std::string& stem, int levels) {
        for (int i = 0; i <= levels; ++i) {
            std::string children;
            for (int k = 0; i < levels && k < kFanOut; ++k)
                children += std::string(k ? "," : "") + R"({"classname":"SubGraph","options":{"visible":true,)" +
                            R"("fileName":")" + stem + std::to_string(i + 1) + R"(.json"}})";
            writeText(stem + std::to_string(i) + ".json",
                      R"({"nodeTree":{"classname":"Node","options":{"visible":true},"children":[)" + children +
                          "]}}");
        }
    }
    // The same shape as editor projects ("<stem>N.xml") and as their binary exports ("<stem>N.zxb").
    void writeProjectFan(const std::string& stem, int levels) {
        for (int i = 0; i <= levels; ++i) {
            std::string children;
            for (int k = 0; i < levels && k < kFanOut; ++k)
                children += R"(<AbstractNodeData Name="n" Tag="1" ctype="ProjectNodeObjectData"><FileData )"
                            R"(Type="Normal" Path=")" +
                            stem + std::to_string(i + 1) + R"(.xml" Plist="" /></AbstractNodeData>)";
            const std::string name = stem + std::to_string(i);
            const std::string xml = editortest::projectXml(children);
            writeText(name + ".xml", xml);
            const std::vector<uint8_t> bytes = editortest::convertXml(xml);
            ASSERT_FALSE(bytes.empty());
            writeScratch(name + ".zxb", bytes);
        }
    }
};

struct FanCase {
    const char* what;
    std::function<Node*()> load;
    unsigned files;  // the load's file limit
    uint64_t units;  // and its unit limit
    size_t nodes;    // nodes of the whole tree; 0: refused
    const char* log; // what the refusal logs
};

TEST_F(NestedLoadTest, FilesNamingTheNextSeveralTimesShareOneBudget) {
    writeJsonFan("json", 3);
    writeProjectFan("project", 3);
    std::string sheets;
    for (int i = 0; i < 40; ++i) sheets += std::string(i ? "," : "") + "\"sheet" + std::to_string(i) + ".plist\"";
    writeText("sheets.json", R"({"textures":[)" + sheets + R"(],"nodeTree":{"classname":"Node","options":{}}})");
    // Twelve armature nodes naming one armature file (each armature a tree of six nodes with its bones and
    // their displays), twelve 3D particle nodes naming one script.
    constexpr size_t kHeroTree = 6;
    std::filesystem::create_directories(scratch + "/particles");
    writeText("particles/light.pu", "system light\n{\n    technique t\n    {\n        visual_particle_quota 10\n"
                                    "    }\n}\n");
    std::string armatures, particles;
    for (int i = 0; i < 12; ++i) {
        armatures += R"(<AbstractNodeData Name="a" ctype="ArmatureNodeObjectData"><FileData Type="Normal" Path=")" +
                     std::string(TALVIK_FIXTURES_DIR) + R"(/armature/hero.xml" /></AbstractNodeData>)";
        particles += R"(<AbstractNodeData Name="p" ctype="Particle3DObjectData"><FileData Type="Normal" )"
                     R"(Path="particles/light.pu" /></AbstractNodeData>)";
    }
    auto fromXml = [](const std::string& children) {
        const std::vector<uint8_t> bytes = editortest::convertXml(editortest::projectXml(children));
        return [bytes] { return ZXLoader::createNodeFromBuffer(editortest::dataOf(bytes), nullptr); };
    };
    auto json = [](const char* name) { return [name] { return ZXLoader::createNode(name); }; };
    auto simulated = [](const char* name) {
        return [name] { return ZXLoader::getInstance()->createNodeWithFlatBuffersForSimulator(name); };
    };
    // Two levels below the top: 1 + 8 + 64 files and nodes (a sub-graph's node is the nested root, and each
    // takes a unit: 145). Three: 585 (1,169 units).
    const size_t two = 1 + kFanOut + kFanOut * kFanOut, three = 1 + kFanOut * two;
    const FanCase cases[] = {
        {"JSON, within", json("json1.json"), 73, 145, two, nullptr},
        {"JSON, past the files", json("json0.json"), 100, 10000, 0, "json3.json refused: the load opens more than 100"},
        {"JSON, past the nodes", json("json0.json"), 1000, 500, 0, "refused: the load makes more than 500 units"},
        {"JSON, three levels within", json("json0.json"), 585, 1169, three, nullptr},
        {"binary, within", json("project1.zxb"), 73, 145, two, nullptr},
        {"binary, past the files", json("project0.zxb"), 100, 10000, 0, "the load opens more than 100 files"},
        {"binary, past the nodes", json("project0.zxb"), 1000, 500, 0, "the load makes more than 500 units"},
        {"simulator, within", simulated("project1.xml"), 73, 145, two, nullptr},
        {"simulator, past the files", simulated("project0.xml"), 100, 10000, 0, "the load opens more than 100"},
        {"simulator, past the nodes", simulated("project0.xml"), 1000, 500, 0, "makes more than 500 units"},
        // The sheets an export names are files it opens.
        {"sheets, within", json("sheets.json"), 41, 100, 1, nullptr},
        {"sheets, past the files", json("sheets.json"), 30, 100, 0, "sheet29.plist refused: the load opens more"},
        {"armatures, within", fromXml(armatures), 12, 1000, 1 + 12 * kHeroTree, nullptr},
        {"armatures, past the files", fromXml(armatures), 11, 1000, 0, "hero.xml refused: the load opens more"},
        {"3D particles, within", fromXml(particles), 12, 1000, 1 + 12 * 2, nullptr}, // a system and its technique
        {"3D particles, past the files", fromXml(particles), 11, 1000, 0, "light.pu refused: the load opens more"},
    };
    for (const FanCase& c : cases) {
        SCOPED_TRACE(c.what);
        LoadBudget::setLimits(c.files, c.units);
        Node* root = nullptr;
        const std::string log = testkit::capturedLog([&] { root = c.load(); });
        EXPECT_EQ(countNodes(root), c.nodes);
        if (c.log) {
            EXPECT_NE(log.find(c.log), std::string::npos) << log;
        } else {
            EXPECT_EQ(log.find("refused"), std::string::npos) << log;
        }
        // A refused load leaves no load open behind it: the next one starts afresh.
        EXPECT_FALSE(LoadBudget::refused());
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    }
}

TEST_F(NestedLoadTest, AFanOutOfAHundredMillionFilesEndsUnderTheDefaults) {
    // Eight files, each naming the next ten times, as a hostile script wrote them: 10^8 loads before.
    for (int i = 0; i <= 8; ++i) {
        std::string children;
        for (int k = 0; i < 8 && k < 10; ++k)
            children += std::string(k ? "," : "") + R"({"classname":"SubGraph","options":{"classname":"SubGraph",)" +
                        R"("visible":true,"fileName":"wide)" + std::to_string(i + 1) + R"(.json"}})";
        writeText("wide" + std::to_string(i) + ".json",
                  R"({"nodeTree":{"classname":"Node","options":{"visible":true},"children":[)" + children + "]}}");
    }
    Node* root = nullptr;
    const std::string log = testkit::capturedLog([&] { root = ZXLoader::createNode("wide0.json"); });
    EXPECT_EQ(root, nullptr);
    EXPECT_NE(log.find("refused: the load opens more than " + std::to_string(LoadBudget::kMaxFiles) + " files"),
              std::string::npos)
        << log;
    // Two levels stay well inside.
    EXPECT_EQ(countNodes(ZXLoader::createNode("wide6.json")), size_t(111));
}

// The textures a load's files name share one bound of decoded bytes: a scene naming many large images is
// refused once they pass it, while textures it names again, or that were loaded before it, cost nothing.
TEST_F(NestedLoadTest, TheTexturesOfOneLoadShareOneBoundOfBytes) {
    constexpr int kSide = 128;
    constexpr uint64_t kBytes = uint64_t(kSide) * kSide * 4;
    testkit::RgbaImage image;
    image.width = image.height = kSide;
    image.pixels.assign(kBytes, 200);
    struct Case {
        const char* what;
        int distinct; // images the scene names once each
        int repeats;  // sprites naming the first of them again
        bool preload; // the first loaded into the cache before the scene
        bool loads;
    };
    const Case cases[] = {
        {"three distinct within three images' bytes", 3, 0, false, true},
        {"four distinct past them", 4, 0, false, false},
        {"three distinct named again and again", 3, 20, false, true},
        {"four distinct, one already in the cache", 4, 0, true, true},
    };
    int serial = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string sprites;
        std::string first;
        for (int i = 0; i < c.distinct + c.repeats; ++i) {
            const std::string name = "texture-" + std::to_string(serial) + "-" + std::to_string(i < c.distinct ? i : 0);
            if (i < c.distinct) {
                ASSERT_TRUE(testkit::writePng(scratch + "/" + name + ".png", image));
            }
            if (i == 0) first = name + ".png";
            sprites += std::string(i ? "," : "") + R"({"classname":"Sprite","options":{"fileName":")" + name +
                       R"(.png","visible":true}})";
        }
        const std::string scene = "textures-" + std::to_string(serial++) + ".json";
        writeText(scene, R"({"nodeTree":{"classname":"Node","options":{"visible":true},"children":[)" + sprites + "]}}");
        if (c.preload) {
            ASSERT_NE(Director::getInstance()->getTextureCache()->addImage(first), nullptr);
        }
        LoadBudget::setTextureByteLimit(3 * kBytes);
        Node* root = nullptr;
        const std::string log = testkit::capturedLog([&] { root = ZXLoader::createNode(scene); });
        LoadBudget::setTextureByteLimit(0);
        EXPECT_EQ(countNodes(root), c.loads ? size_t(1 + c.distinct + c.repeats) : 0u);
        EXPECT_EQ(log.find("refused: the load's textures take more than") != std::string::npos, !c.loads) << log;
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    }
    // Outside a load nothing is counted.
    LoadBudget::setTextureByteLimit(1);
    ASSERT_TRUE(testkit::writePng(scratch + "/texture-alone.png", image));
    EXPECT_NE(Director::getInstance()->getTextureCache()->addImage("texture-alone.png"), nullptr);
    LoadBudget::setTextureByteLimit(0);
}

// One export naming one heavy particle script many times: the systems of the file share one record budget
// (each had its own, so 64 nodes took 64 systems' worth, 4.9 GB).
TEST_F(NestedLoadTest, TheParticleSystemsOfOneFileShareOneRecordBudget) {
    std::filesystem::create_directories(scratch + "/particles");
    writeText("particles/heavy.pu", "system heavy\n{\n    technique t\n    {\n        visual_particle_quota 800\n"
                                    "        emitter Point\n        {\n            emission_rate 100000\n        }\n"
                                    "    }\n}\n");
    constexpr int kSystems = 16;
    std::string nodes;
    for (int i = 0; i < kSystems; ++i)
        nodes += R"(<AbstractNodeData Name="p" ctype="Particle3DObjectData"><FileData Type="Normal" )"
                 R"(Path="particles/heavy.pu" /></AbstractNodeData>)";
    const std::vector<uint8_t> bytes = editortest::convertXml(editortest::projectXml(nodes));
    PUSettings& settings = PUSettings::get();
    const PUSettings saved = settings;
    settings.maxSystemRecords = 1000;
    auto recordsOf = [](PUParticleSystem3D* system) {
        size_t records = 0;
        for (PUParticleSystem3D* t : system->childSystems()) {
            t->forceUpdate(0.1f);
            records += t->getParticlePool().activeCount() + t->getParticlePool().freeCount();
        }
        return records;
    };
    size_t records = 0, systems = 0, apart = 0;
    testkit::capturedLog([&] {
        Node* root = ZXLoader::createNodeFromBuffer(editortest::dataOf(bytes), nullptr);
        ASSERT_NE(root, nullptr);
        for (Node* child : root->getChildren()) {
            if (auto* system = dynamic_cast<PUParticleSystem3D*>(child)) {
                ++systems;
                records += recordsOf(system);
            }
        }
        for (Node* child : root->getChildren())
            if (auto* system = dynamic_cast<PUParticleSystem3D*>(child)) system->stopParticleSystem();
        // Systems made outside a load keep a budget each.
        for (int i = 0; i < 2; ++i) {
            PUParticleSystem3D* alone = PUParticleSystem3D::create("particles/heavy.pu");
            ASSERT_NE(alone, nullptr);
            alone->startParticleSystem();
            apart += recordsOf(alone);
            alone->stopParticleSystem();
        }
    });
    settings = saved;
    EXPECT_EQ(systems, size_t(kSystems));
    // The first system takes its 800, the second what is left; the rest pool nothing.
    EXPECT_EQ(records, size_t(1000));
    EXPECT_EQ(apart, size_t(1600));
}

} // namespace nested_load_test
