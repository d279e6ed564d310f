// Twenty editor armatures of 50 bones (one sprite on each bone, all from one sheet), played and drawn every
// frame on the offscreen view: the main thread's CPU time a frame (tweens, bone transforms, the sprites'
// quads, the batch and its GL calls).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "BenchDirector.h"
#include "device/FileUtils.h"
#include "device/Image.h"
#include "editor-support/scene-editor/armature/Armature.h"
#include "editor-support/scene-editor/armature/ArmatureAnimation.h"
#include "editor-support/scene-editor/armature/ArmatureDataManager.h"
#include "runtime/Director.h"
#include "scene/graph/Scene.h"

namespace {

using namespace talvik2d;

constexpr int kArmatures = 20;
constexpr int kBones = 50;

// A chain of bones, each bending back and forth over 60 frames, with one 6 x 6 sprite a bone.
std::string armatureText() {
    std::string bones, movement;
    for (int i = 0; i < kBones; ++i) {
        const std::string n = std::to_string(i);
        const std::string parent = i ? "b" + std::to_string(i - 1) : "";
        bones += std::string(i ? ", " : "") + "{\"name\": \"b" + n + "\", \"parent\": \"" + parent + "\", \"z\": " + n +
                 ", \"display_data\": [{\"name\": \"q.png\", \"displayType\": 0}]}";
        const std::string x = i ? "6" : "0";
        // A turn is an equal skew on both axes, opposite signs.
        auto frame = [&](int index, const std::string& kX, const std::string& kY, int easing) {
            return "{\"x\": " + x + ", \"y\": 0, \"kX\": " + kX + ", \"kY\": " + kY +
                   ", \"dI\": 0, \"twE\": " + std::to_string(easing) + ", \"fi\": " + std::to_string(index) + "}";
        };
        movement += std::string(i ? ", " : "") + "{\"name\": \"b" + n + "\", \"dl\": 0, \"frame_data\": [" +
                    frame(0, "-0.07", "0.07", 0) + ", " + frame(30, "0.07", "-0.07", 3) + ", " +
                    frame(60, "-0.07", "0.07", 0) + "]}";
    }
    return "{\"content_scale\": 1, \"armature_data\": [{\"strType\": \"armature\", \"version\": 1.5, \"name\": "
           "\"chain\", \"bone_data\": [" +
           bones +
           "]}], \"animation_data\": [{\"name\": \"chain\", \"mov_data\": "
           "[{\"name\": \"wave\", \"dr\": 60, \"to\": 0, \"drTW\": 60, \"lp\": true, \"twE\": 0, \"mov_bone_data\": [" +
           movement + "]}]}], \"texture_data\": []}";
}

struct World {
    Director* director = nullptr;
    bool ready = false;
};

World* world() {
    static World* made = [] {
        auto* w = new World;
        w->director = bench::offscreenDirector(960, 640);
        if (!w->director) return w;
        const std::string dir = bench::scratchFolder("armature");
        bench::writeWhitePng(dir + "/page.png", 16);
        bench::writeText(dir + "/page.plist",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>frames</key><dict>"
                  "<key>q.png</key><dict><key>frame</key><string>{{0,0},{6,6}}</string><key>offset</key>"
                  "<string>{0,0}</string><key>rotated</key><false/><key>sourceSize</key><string>{6,6}</string>"
                  "</dict></dict><key>metadata</key><dict><key>format</key><integer>2</integer>"
                  "<key>textureFileName</key><string>page.png</string><key>size</key><string>{16,16}</string>"
                  "</dict></dict></plist>\n");
        bench::writeText(dir + "/chain.json", armatureText());
        FileUtils::getInstance()->addSearchPath(dir);
        auto* registry = talvikstudio::ArmatureDataManager::getInstance();
        registry->addArmatureFileInfo(dir + "/page.png", dir + "/page.plist", dir + "/chain.json");
        Scene* scene = Scene::create();
        for (int i = 0; i < kArmatures; ++i) {
            auto* armature = talvikstudio::Armature::create("chain");
            if (!armature || armature->getBoneDic().size() != size_t(kBones)) return w;
            armature->setPosition(Vec2(40 + 45 * i, 300));
            armature->getAnimation()->play("wave");
            armature->getAnimation()->gotoAndPlay(i * 3);
            scene->addChild(armature);
        }
        w->director->runWithScene(scene);
        w->director->mainLoop(1.0f / 60.0f);
        w->ready = true;
        return w;
    }();
    return made;
}

void ArmaturesAnimatedAndDrawn(benchmark::State& state) {
    World* w = world();
    if (!w->ready) {
        state.SkipWithError("no offscreen view or the armature did not load");
        return;
    }
    for (auto _ : state) w->director->mainLoop(1.0f / 60.0f);
    state.counters["armatures"] = kArmatures;
    state.counters["bones"] = kBones;
}
BENCHMARK(ArmaturesAnimatedAndDrawn)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
