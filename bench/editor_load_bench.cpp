// A binary scene export of 1,000 nodes (sprites from a sheet, with the common options and a layout
// component each) loaded into a node tree, the sheet already in the sprite-frame cache: the whole
// createNodeFromBuffer, verification included, on the offscreen view.
#include <benchmark/benchmark.h>

#include <functional>
#include <string>

#include "BenchFrames.h"
#include "app/OffscreenGLView.h"
#include "device/FileUtils.h"
#include "editor-support/scene-editor/loader/EditorXmlConverter.h"
#include "editor-support/scene-editor/loader/ZXLoader.h"
#include "runtime/AutoreleasePool.h"
#include "runtime/Data.h"
#include "runtime/Director.h"
#include "scene/graph/SpriteFrameCache.h"

namespace {

using namespace talvik2d;

// 10 groups of 99 sprites and one plain node each, under a root: 1,000 nodes.
std::string projectText() {
    static const char* const frames[] = {"ship.png", "rock.png", "star.png", "gem.png"};
    std::string xml = "<GameFile><PropertyGroup Version=\"3.10.0.0\"/><Content ctype=\"GameProjectContent\"><Content>"
                      "<ObjectData Name=\"Root\" ctype=\"GameNodeObjectData\"><Size X=\"960\" Y=\"640\"/><Children>";
    int n = 1;
    for (int g = 0; g < 10; ++g, ++n) {
        xml += "<AbstractNodeData Name=\"group" + std::to_string(g) + "\" Tag=\"" + std::to_string(n) +
               "\" ctype=\"NodeObjectData\"><Position X=\"" + std::to_string(g * 90) + "\" Y=\"0\"/><Children>";
        for (int i = 0; i < 99; ++i, ++n) {
            xml += "<AbstractNodeData Name=\"s" + std::to_string(n) + "\" ActionTag=\"" + std::to_string(n) +
                   "\" Tag=\"" + std::to_string(n) +
                   "\" HorizontalEdge=\"LeftEdge\" ctype=\"SpriteObjectData\">"
                   "<Position X=\"" +
                   std::to_string(i % 9 * 10) + "\" Y=\"" + std::to_string(i / 9 * 50) +
                   "\"/>"
                   "<Scale ScaleX=\"0.5\" ScaleY=\"0.5\"/><AnchorPoint ScaleX=\"0.5\" ScaleY=\"0.5\"/>"
                   "<CColor A=\"255\" R=\"255\" G=\"200\" B=\"255\"/><Size X=\"32\" Y=\"32\"/>"
                   "<FileData Type=\"PlistSubImage\" Path=\"" +
                   frames[i % 4] +
                   "\" Plist=\"sheet.plist\"/>"
                   "<BlendFunc Src=\"1\" Dst=\"771\"/></AbstractNodeData>";
        }
        xml += "</Children></AbstractNodeData>";
    }
    return xml + "</Children></ObjectData></Content></Content></GameFile>";
}

// The loads inside the measured loops go through these, so an instruction count (callgrind's
// --toggle-collect='*measuredLoad*') takes them and nothing of the setting up or the pool's clearing.
__attribute__((noinline)) Node* measuredLoadExport(const Data& bytes, const std::function<void(Ref*)>& created) {
    Node* root = ZXLoader::createNodeFromBuffer(bytes, created);
    benchmark::DoNotOptimize(root);
    return root;
}
__attribute__((noinline)) Node* measuredLoadJson(ZXLoader* loader, const std::string& text) {
    Node* root = loader->loadNodeWithContent(text);
    benchmark::DoNotOptimize(root);
    return root;
}

struct LoadWorld {
    Data exportBytes;
    bool ready = false;
};

LoadWorld* world() {
    static LoadWorld* made = [] {
        auto* w = new LoadWorld;
        OffscreenGLView* view = OffscreenGLView::create("bench", 960, 640);
        if (!view) return w;
        Director::getInstance()->setOpenGLView(view);
        FileUtils::getInstance()->addSearchPath(TALVIK_EDITOR_FIXTURES_DIR);
        EditorXmlConverter* converter = EditorXmlConverter::getInstance();
        if (flatbuffers::FlatBufferBuilder* builder = converter->convertText(projectText(), false)) {
            w->exportBytes.copy(builder->GetBufferPointer(), static_cast<ssize_t>(builder->GetSize()));
            converter->releaseBuilder();
        }
        SpriteFrameCache::getInstance()->addSpriteFramesWithFile("sheet.plist");
        w->ready = !w->exportBytes.isNull() && SpriteFrameCache::getInstance()->getSpriteFrameByName("gem.png");
        return w;
    }();
    return made;
}

void ExportLoad1000Nodes(benchmark::State& state) {
    LoadWorld* w = world();
    if (!w->ready) {
        state.SkipWithError("no offscreen view or no converted export");
        return;
    }
    int nodes = 0;
    for (auto _ : state) {
        measuredLoadExport(w->exportBytes, [&](Ref*) { ++nodes; });
        state.PauseTiming();
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        state.ResumeTiming();
    }
    state.counters["nodes"] = static_cast<double>(nodes) / static_cast<double>(state.iterations()) + 1;
}
BENCHMARK(ExportLoad1000Nodes)->Unit(benchmark::kMillisecond)->Apply(bench::fixedFrames);

// The same 1,000 nodes as a JSON scene export: sprites named by their frames, the same transforms and colour.
std::string jsonSceneText() {
    static const char* const frames[] = {"ship.png", "rock.png", "star.png", "gem.png"};
    std::string text = R"({"talvik2dVersion":"3.x","textures":[],"nodeTree":{"classname":"Node","options":)"
                       R"({"width":960,"height":640,"visible":true},"children":[)";
    int n = 1;
    for (int g = 0; g < 10; ++g, ++n) {
        text += std::string(g ? "," : "") + R"({"classname":"Node","options":{"tag":)" + std::to_string(n) +
                R"(,"x":)" + std::to_string(g * 90) + R"(,"visible":true},"children":[)";
        for (int i = 0; i < 99; ++i, ++n) {
            text += std::string(i ? "," : "") + R"({"classname":"Sprite","options":{"tag":)" + std::to_string(n) +
                    R"(,"actionTag":)" + std::to_string(n) + R"(,"fileName":")" + frames[i % 4] + R"(","x":)" +
                    std::to_string(i % 9 * 10) + R"(,"y":)" + std::to_string(i / 9 * 50) +
                    R"(,"scaleX":0.5,"scaleY":0.5,"colorG":200,"width":32,"height":32,"visible":true}})";
        }
        text += "]}";
    }
    return text + "]}}";
}

void JsonSceneLoad1000Nodes(benchmark::State& state) {
    if (!world()->ready) {
        state.SkipWithError("no offscreen view or no converted export");
        return;
    }
    const std::string text = jsonSceneText();
    ZXLoader* loader = ZXLoader::getInstance();
    int nodes = 0;
    for (auto _ : state) {
        Node* root = measuredLoadJson(loader, text);
        state.PauseTiming();
        nodes = root ? 1 + static_cast<int>(root->getChildrenCount()) * 100 : 0;
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        state.ResumeTiming();
    }
    state.counters["nodes"] = nodes;
}
BENCHMARK(JsonSceneLoad1000Nodes)->Unit(benchmark::kMillisecond)->Apply(bench::fixedFrames);

// A tab control of `tabs` tabs with the editor's defaults (each a header and an empty panel as its container),
// the last one selected, under a root.
std::string tabsProjectText(int tabs) {
    std::string xml = "<GameFile><PropertyGroup Version=\"3.10.0.0\"/><Content ctype=\"GameProjectContent\"><Content>"
                      "<ObjectData Name=\"Root\" ctype=\"GameNodeObjectData\"><Size X=\"960\" Y=\"640\"/><Children>"
                      "<AbstractNodeData Name=\"tabs\" SelectedTabIndex=\"" +
                      std::to_string(tabs - 1) + "\" ctype=\"TabControlObjectData\"><Children>";
    for (int i = 0; i < tabs; ++i)
        xml += "<AbstractNodeData ctype=\"TabItemObjectData\"><Header ctype=\"TabHeaderObjectData\"/>"
               "<Container ctype=\"PanelObjectData\"/></AbstractNodeData>";
    return xml + "</Children></AbstractNodeData></Children></ObjectData></Content></Content></GameFile>";
}

void ExportLoadTabControl(benchmark::State& state) {
    if (!world()->ready) {
        state.SkipWithError("no offscreen view or no converted export");
        return;
    }
    const int tabs = static_cast<int>(state.range(0));
    Data bytes;
    EditorXmlConverter* converter = EditorXmlConverter::getInstance();
    if (flatbuffers::FlatBufferBuilder* builder = converter->convertText(tabsProjectText(tabs), false)) {
        bytes.copy(builder->GetBufferPointer(), static_cast<ssize_t>(builder->GetSize()));
        converter->releaseBuilder();
    }
    if (bytes.isNull()) {
        state.SkipWithError("the tab project did not convert");
        return;
    }
    for (auto _ : state) {
        Node* root = ZXLoader::createNodeFromBuffer(bytes, nullptr);
        benchmark::DoNotOptimize(root);
        state.PauseTiming();
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        state.ResumeTiming();
    }
}
BENCHMARK(ExportLoadTabControl)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
