// The binary export as other producers may lay it out (written slot by slot, without the generated code),
// and damaged exports: every one is either refused whole by the verifier or read safely.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "ExportFormat_generated.h"
#include "NodeOptions_generated.h"
#include "editor-support/EditorTestSupport.h"
#include "editor-support/scene-editor/loader/ExportVerifier.h"
#include "support/RawSlotBuilder.h"

using namespace talvik2d;
using rawslot::Table;

namespace {

// Slots of the tables the tests write by hand.
enum RootSlot { kVersion = 0, kTextures = 1, kTexturesPng = 2, kNodeTree = 3, kAction = 4, kAnimationList = 5 };
enum TreeSlot { kClassname = 0, kChildren = 1, kOptions = 2, kCustomClassName = 3 };

Table node(const std::string& cls, const Table& data) {
    return Table().string(kClassname, cls).table(kOptions, Table().table(0, data)).string(kCustomClassName, "");
}
Table plainNode(const std::string& name) { return node("Node", Table().string(0, name)); }
std::vector<uint8_t> exportOf(const Table& tree) { return rawslot::finish(Table().table(kNodeTree, tree)); }

bool verifies(const std::vector<uint8_t>& bytes) {
    // Copied into 4-byte aligned storage, as the loader does.
    std::vector<uint32_t> aligned((bytes.size() + 3) / 4);
    if (!bytes.empty()) std::memcpy(aligned.data(), bytes.data(), bytes.size());
    return verifyExportBuffer(reinterpret_cast<const uint8_t*>(aligned.data()), bytes.size());
}

Table nested(int levels) {
    Table t = plainNode("leaf");
    for (int i = 0; i < levels; ++i) t = node("Node", Table()).tables(kChildren, {t});
    return t;
}

TEST(EditorExportFormat, ReadsFieldsWrittenInAnotherOrderWithTheirDefaults) {
    // WidgetOptions with name, tag and position written last-first; visible and alpha absent.
    const Table options = Table().vec2(7, 3, 4).scalar<int32_t>(6, 9).string(0, "hand");
    const std::vector<uint8_t> bytes = exportOf(node("Node", options));
    ASSERT_TRUE(verifies(bytes));
    const auto* root = sceneexport::GetExportRoot(bytes.data());
    EXPECT_EQ(root->textures(), nullptr); // absent vectors read as absent
    const auto* w = reinterpret_cast<const sceneexport::WidgetOptions*>(root->nodeTree()->options()->data());
    EXPECT_EQ(w->name()->str(), "hand");
    EXPECT_EQ(w->tag(), 9);
    EXPECT_EQ(w->position()->y(), 4.0f);
    EXPECT_TRUE(w->visible());
    EXPECT_EQ(w->alpha(), 255);
    EXPECT_EQ(w->scale(), nullptr);

    // Frame and easing defaults: tween and bool values true, easing type -1; a camera's 60, 1 and 1000.
    const std::vector<uint8_t> frames = rawslot::finish(Table().scalar<int32_t>(0, 4));
    const auto* frame = flatbuffers::GetRoot<sceneexport::BoolFrameTable>(frames.data());
    EXPECT_TRUE(frame->tween());
    EXPECT_TRUE(frame->value());
    EXPECT_EQ(flatbuffers::GetRoot<sceneexport::EasingData>(frames.data())->type(), 4);
    const std::vector<uint8_t> empty = rawslot::finish(Table());
    EXPECT_EQ(flatbuffers::GetRoot<sceneexport::EasingData>(empty.data())->type(), -1);
    const auto* camera = flatbuffers::GetRoot<sceneexport::UserCameraOptions>(empty.data());
    EXPECT_EQ(camera->fov(), 60.0f);
    EXPECT_EQ(camera->nearClip(), 1.0f);
    EXPECT_EQ(camera->farClip(), 1000.0f);
}

TEST(EditorExportFormat, RefusesATableOfTheWrongClass) {
    // Slot 1 of a sprite's options is a table; here it holds a number that points far outside.
    const Table notSprite = Table().string(0, "x").scalar<int32_t>(1, 0x7ffffff0);
    EXPECT_FALSE(verifies(exportOf(node("Sprite", notSprite))));
    // The same table under a class without a reader is never read as a sprite's and passes.
    EXPECT_TRUE(verifies(exportOf(node("Mystery", notSprite))));
    // The common options inside a sprite's table checked too: its name slot holds a number.
    const Table badCommon = Table().table(0, Table().scalar<int32_t>(0, 0x10000));
    EXPECT_FALSE(verifies(exportOf(node("Sprite", badCommon))));
    // A custom class name decides which table the options are.
    const Table custom = Table()
                             .string(kClassname, "Mystery")
                             .table(kOptions, Table().table(0, notSprite))
                             .string(kCustomClassName, "Sprite");
    EXPECT_FALSE(verifies(exportOf(custom)));
}

TEST(EditorExportFormat, CapsTheDepthOfTheTree) {
    EXPECT_TRUE(verifies(exportOf(nested(200))));
    EXPECT_FALSE(verifies(exportOf(nested(2000))));
    EXPECT_FALSE(verifies(exportOf(nested(kExportMaxTableDepth))));
}

TEST(EditorExportFormat, RefusesBuffersTooShortOrMisaligned) {
    EXPECT_FALSE(verifyExportBuffer(nullptr, 0));
    const std::vector<uint8_t> bytes = exportOf(plainNode("a"));
    std::vector<uint32_t> storage(bytes.size() / 4 + 2);
    auto* shifted = reinterpret_cast<uint8_t*>(storage.data()) + 1;
    std::memcpy(shifted, bytes.data(), bytes.size());
    EXPECT_FALSE(verifyExportBuffer(shifted, bytes.size()));
    const std::vector<uint8_t> zeroRoot(8, 0);
    EXPECT_FALSE(verifies(zeroRoot));
}

class EditorDamagedExportTest : public editortest::EditorTest {};

TEST_F(EditorDamagedExportTest, LoadsAnExportWithAnIdentifierAndOneWithManyChildren) {
    // Bytes 4 to 7 are an identifier some writers add; nobody looks at them.
    const std::vector<uint8_t> bytes = rawslot::finish(Table().table(kNodeTree, plainNode("named")), "ZXB1");
    ASSERT_EQ(std::string(bytes.begin() + 4, bytes.begin() + 8), "ZXB1");
    ASSERT_TRUE(verifies(bytes));
    Node* root = ZXLoader::createNodeFromBuffer(editortest::dataOf(bytes), nullptr);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getName(), "named");

    std::vector<Table> children(100000, plainNode("c"));
    const std::vector<uint8_t> wide = exportOf(node("Node", Table()).tables(kChildren, children));
    int called = 0;
    Node* many = ZXLoader::createNodeFromBuffer(editortest::dataOf(wide), [&](Ref*) { ++called; });
    ASSERT_NE(many, nullptr);
    EXPECT_EQ(many->getChildrenCount(), 100000);
    EXPECT_EQ(called, 100000);
}

TEST_F(EditorDamagedExportTest, EveryTruncatedPrefixIsRefused) {
    for (const char* fixture : {"nodes", "sprites", "scene3d"}) {
        const std::vector<uint8_t> bytes = editortest::convertFixture(fixture);
        ASSERT_TRUE(verifies(bytes)) << fixture;
        // Only the alignment padding after the last string may go; every shorter prefix is refused.
        size_t shortest = bytes.size();
        while (shortest > 0 && verifies(std::vector<uint8_t>(bytes.begin(), bytes.begin() + shortest - 1))) --shortest;
        EXPECT_GE(shortest + 3, bytes.size()) << fixture;
        for (size_t length = 0; length < shortest; ++length) {
            const std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + length);
            ASSERT_FALSE(verifies(prefix)) << fixture << " cut at " << length;
            ASSERT_EQ(ZXLoader::createNodeFromBuffer(editortest::dataOf(prefix), nullptr), nullptr);
        }
    }
}

TEST_F(EditorDamagedExportTest, FlippedBytesAreRefusedOrReadSafely) {
    std::mt19937 random(20261217);
    int refused = 0, loaded = 0;
    for (const char* fixture : {"nodes", "sprites", "scene3d"}) {
        const std::vector<uint8_t> bytes = editortest::convertFixture(fixture);
        std::uniform_int_distribution<size_t> at(0, bytes.size() - 1);
        for (int i = 0; i < 1500; ++i) {
            std::vector<uint8_t> damaged = bytes;
            damaged[at(random)] ^= static_cast<uint8_t>(1u << (random() % 8));
            if (!verifies(damaged)) {
                ++refused;
                continue;
            }
            // What passes is read in place: under the sanitizers any read outside the buffer stops the test.
            if (ZXLoader::createNodeFromBuffer(editortest::dataOf(damaged), nullptr)) ++loaded;
            AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        }
    }
    EXPECT_GT(refused, 500);
    EXPECT_GT(loaded, 500);
}

} // namespace
