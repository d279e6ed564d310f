// Files that find their parts by offset can name one part from many places, so a few bytes expand into millions
// of nodes or frames. Each reader of such a file counts what it visits against the file's size: a file past it
// is refused with a line naming it, while the project's own files load as before.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "editor-support/EditorTestSupport.h"
#include "editor-support/WidgetReaderSupport.h"
#include "editor-support/scene-editor/legacy/ActionManagerEx.h"
#include "editor-support/scene-editor/legacy/ActionObject.h"
#include "editor-support/scene-editor/legacy/GUIReader.h"
#include "editor-support/scene-editor/timeline/ActionTimeline.h"
#include "editor-support/scene-editor/timeline/TimelineCache.h"
#include "kit/LogCapture.h"
#include "widgets/Widget.h"

using namespace talvik2d;

namespace {

class SharedOffsetTest : public editortest::EditorTest {
protected:
    void TearDown() override {
        ActionManagerEx::destroyInstance();
        timeline::TimelineCache::destroyInstance();
        editortest::EditorTest::TearDown();
    }
};

std::string reproducer(const std::string& target, const std::string& name) {
    return std::string(TALVIK_FIXTURES_DIR) + "/fuzz/" + target + "/" + name;
}

struct ReaderCase {
    const char* reader; // the log line's source
    std::string file;
    bool refused;
    std::function<bool(const std::string&)> load; // whether the load gave something
};

TEST_F(SharedOffsetTest, FilesNamingOnePartFromManyPlacesAreRefusedByName) {
    auto exportLoads = [](const std::string& file) {
        return ZXLoader::getInstance()->createNodeWithFlatBuffersFile(file) != nullptr;
    };
    auto timelineLoads = [](const std::string& file) {
        return timeline::TimelineCache::getInstance()->createFromBinaryFile(file) != nullptr;
    };
    auto uiLoads = [](const std::string& file) { return GUIReader::getInstance()->loadWidgetFromBinaryFile(file); };
    // 19 levels of a node whose two children are one node: 524,287 nodes from 524 bytes.
    const std::string nodeTable = reproducer("editor_zxb", "node-table-named-by-every-child");
    const std::string scene = scratch + "/" + exportFixture("scene");
    const std::string ui = editortest::fixtureDir() + "/legacy/ui_1000.bjson";
    const std::string frameList = reproducer("gui_binary_json", "frame-list-elements-shared");
    const ReaderCase cases[] = {
        {"ZXLoader", nodeTable, true, exportLoads},
        {"ZXLoader", nodeTable, true, timelineLoads},
        // 4,096 timelines that are one timeline of 64 frames.
        {"ZXLoader", reproducer("timeline_zxb", "one-timeline-named-from-every-slot"), true, timelineLoads},
        {"ZXLoader", scene, false, exportLoads},
        {"ZXLoader", scene, false, timelineLoads},
        {"ZXLoader", scratch + "/" + exportFixture("ui_screen"), false, exportLoads},
        // Action lists whose frame list is one list: every element is visited, even those that make no frame.
        {"BinaryJsonLoader", frameList, true, uiLoads},
        {"BinaryJsonLoader", ui, false, uiLoads},
        {"BinaryJsonLoader", editortest::fixtureDir() + "/legacy/ui_0250.bjson", false, uiLoads},
    };
    for (const ReaderCase& c : cases) {
        SCOPED_TRACE(c.file);
        bool loaded = false;
        const std::string log = testkit::capturedLog([&] { loaded = c.load(c.file); });
        EXPECT_EQ(loaded, !c.refused);
        const std::string line = std::string(c.reader) + ": " + c.file + " refused: more than ";
        EXPECT_EQ(log.find(line) != std::string::npos, c.refused) << log;
        timeline::TimelineCache::destroyInstance();
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    }
    // A refused file keeps no actions; the fixture keeps its own.
    EXPECT_EQ(ActionManagerEx::getInstance()->getActionList(frameList), nullptr);
    const Vector<ActionObject*>* actions = ActionManagerEx::getInstance()->getActionList(ui);
    ASSERT_NE(actions, nullptr);
    EXPECT_FALSE(actions->empty());
}

// A record weighs what building it costs: one table naming a scroll view 4,096 times (17 KB, 1 s and 300 MB
// before) is refused, as is an old UI file whose budget came from its inflated zeros; an honest export of
// scroll views the size of the first loads whole.
TEST_F(SharedOffsetTest, RecordsWeighWhatTheyCostToBuild) {
    std::string views;
    const int honest = 48;
    for (int i = 0; i < honest; ++i)
        views += R"(<AbstractNodeData Name="scroll)" + std::to_string(i) + R"(" Tag=")" + std::to_string(i + 2) +
                 R"(" ClipAble="True" IsBounceEnabled="True" ScrollDirectionType="Vertical" )"
                 R"(ctype="ScrollViewObjectData"><Size X="80" Y="60" /><Position X="4" Y="8" />)"
                 R"(<InnerNodeSize Width="80" Height="240" /><SingleColor A="255" R="255" G="150" B="100" />)"
                 R"(</AbstractNodeData>)";
    const std::vector<uint8_t> bytes = editortest::convertXml(editortest::projectXml(views));
    const std::string heavy = reproducer("editor_zxb", "scroll-view-table-named-4096-times");
    ASSERT_LE(bytes.size(), editortest::readFile(heavy).size()) << "the honest export is no larger";
    const std::string views48 = writeScratch("views.zxb", bytes);
    auto exportChildren = [](const std::string& file) {
        Node* root = ZXLoader::getInstance()->createNodeWithFlatBuffersFile(file);
        return root ? int(root->getChildrenCount()) : -1;
    };
    auto uiChildren = [](const std::string& file) {
        ui::Widget* root = GUIReader::getInstance()->loadWidgetFromBinaryFile(file);
        return root ? int(root->getChildrenCount()) : -1;
    };
    const struct {
        const char* reader;
        std::string file;
        std::function<int(const std::string&)> children; // -1: refused
        int expected;
    } cases[] = {
        {"ZXLoader", heavy, exportChildren, -1},
        {"ZXLoader", views48, exportChildren, honest},
        // 4.6 KB inflating to 2.1 MB: 32,768 widgets before.
        {"BinaryJsonLoader", reproducer("gui_binary_json", "zeros-inflated-into-widgets"), uiChildren, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        int children = 0;
        const std::string log = testkit::capturedLog([&] { children = c.children(c.file); });
        EXPECT_EQ(children, c.expected);
        const std::string line = std::string(c.reader) + ": " + c.file + " refused: more than ";
        EXPECT_EQ(log.find(line) != std::string::npos, c.expected < 0) << log;
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    }
}

} // namespace
