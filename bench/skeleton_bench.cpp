// Twenty animated skeletons of 50 bones (one quad on each bone, all on one atlas page), played and drawn
// every frame on the offscreen view: the main thread's CPU time a frame (animation state, pose, world
// vertices, the batch and its GL calls).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "BenchDirector.h"
#include "device/FileUtils.h"
#include "device/Image.h"
#include "editor-support/spine/SkeletonAnimation.h"
#include "runtime/Director.h"
#include "scene/graph/Scene.h"

namespace {

using namespace talvik2d;

constexpr int kSkeletons = 20;
constexpr int kBones = 50;

// A chain of bones, each turning back and forth, with one small quad per bone.
std::string skeletonText() {
    std::string bones = "{\"name\": \"b0\"}", slots, skin, rotations;
    for (int i = 1; i < kBones; ++i)
        bones += ", {\"name\": \"b" + std::to_string(i) + "\", \"parent\": \"b" + std::to_string(i - 1) +
                 "\", \"x\": 6, \"length\": 6}";
    for (int i = 0; i < kBones; ++i) {
        const std::string n = std::to_string(i);
        slots +=
            std::string(i ? ", " : "") + "{\"name\": \"s" + n + "\", \"bone\": \"b" + n + "\", \"attachment\": \"q\"}";
        skin += std::string(i ? ", " : "") + "\"s" + n + "\": {\"q\": {\"width\": 6, \"height\": 6}}";
        rotations += std::string(i ? ", " : "") + "\"b" + n + "\": {\"rotate\": [{\"time\": 0, \"angle\": -4}, " +
                     "{\"time\": 0.5, \"angle\": 4, \"curve\": [0.25, 0, 0.75, 1]}, {\"time\": 1, \"angle\": -4}]}";
    }
    return "{\"bones\": [" + bones + "], \"slots\": [" + slots + "], \"skins\": {\"default\": {" + skin +
           "}}, \"animations\": {\"wave\": {\"bones\": {" + rotations + "}}}}";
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
        const std::string dir = bench::scratchFolder("skeleton");
        bench::writeWhitePng(dir + "/page.png", 16);
        bench::writeText(dir + "/bench.atlas", "page.png\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\nq\n"
                                               "  rotate: false\n  xy: 0, 0\n  size: 16, 16\n  orig: 16, 16\n"
                                               "  offset: 0, 0\n  index: -1\n");
        bench::writeText(dir + "/bench.json", skeletonText());
        FileUtils::getInstance()->addSearchPath(dir);
        Scene* scene = Scene::create();
        for (int i = 0; i < kSkeletons; ++i) {
            auto* node = spine::SkeletonAnimation::createWithFile("bench.json", "bench.atlas");
            if (!node || !node->getSkeleton()) return w;
            node->setPosition(Vec2(40 + 45 * i, 300));
            node->setAnimation(0, "wave", true);
            node->getState()->tracks[0]->time = 0.05f * i;
            scene->addChild(node);
        }
        w->director->runWithScene(scene);
        w->director->mainLoop(1.0f / 60.0f);
        w->ready = true;
        return w;
    }();
    return made;
}

void SkeletonsAnimatedAndDrawn(benchmark::State& state) {
    World* w = world();
    if (!w->ready) {
        state.SkipWithError("no offscreen view or the skeleton did not load");
        return;
    }
    for (auto _ : state) w->director->mainLoop(1.0f / 60.0f);
    state.counters["skeletons"] = kSkeletons;
    state.counters["bones"] = kBones;
}
BENCHMARK(SkeletonsAnimatedAndDrawn)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
