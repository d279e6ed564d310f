// A clipped list view of N titled buttons scrolled every frame on the offscreen view, with the same twelve or
// so buttons on screen whatever N is: the main thread's CPU time a frame (the engine's visit, layout, culling
// and render queue, and the GL calls it makes) should not grow with the items off screen.
#include <benchmark/benchmark.h>

#include <string>

#include "BenchDirector.h"
#include "BenchFrames.h"
#include "runtime/Director.h"
#include "scene/graph/Scene.h"
#include "widgets/Button.h"
#include "widgets/ListView.h"

namespace {

using namespace talvik2d;
using ui::Layout;

constexpr int kViewWidth = 480;
constexpr int kViewHeight = 320;
constexpr float kItemHeight = 30;
// The scroll sweeps 20 items down from item 40, one step a frame, then starts again.
constexpr int kFirstItem = 40;
constexpr int kSweepSteps = 200;
constexpr float kStepPoints = 3;

Director* director() { return bench::offscreenDirector(kViewWidth, kViewHeight); }

// The measured frame, a function of its own so that bench/instructions can count it ('*listViewFrame*').
__attribute__((noinline)) void listViewFrame(Director* d, ui::ListView* list, int& step, const Vec2& start) {
    if (++step == kSweepSteps) {
        step = 0;
        list->setInnerContainerPosition(start);
    } else {
        list->moveInnerContainer(Vec2(0, kStepPoints), false);
    }
    d->mainLoop(1.0f / 60.0f);
}

void ListViewScrolledEveryFrame(benchmark::State& state) {
    Director* d = director();
    if (!d) {
        state.SkipWithError("no offscreen GL view");
        return;
    }
    const int count = static_cast<int>(state.range(0));
    Scene* scene = Scene::create();
    ui::ListView* list = ui::ListView::create();
    list->setContentSize(Size(300, 300));
    list->setPosition(Vec2(90, 10));
    list->setItemsMargin(2);
    for (int i = 0; i < count; ++i) {
        ui::Button* button = ui::Button::create();
        button->ignoreContentAdaptWithSize(false);
        button->setContentSize(Size(280, kItemHeight));
        button->setTitleText("item " + std::to_string(i));
        button->setTitleFontSize(18);
        list->pushBackCustomItem(button);
    }
    scene->addChild(list);
    if (d->getRunningScene())
        d->replaceScene(scene);
    else
        d->runWithScene(scene);
    d->mainLoop(1.0f / 60.0f);
    d->mainLoop(1.0f / 60.0f);
    list->jumpToItem(kFirstItem, Vec2(0, 1), Vec2(0, 1));
    const Vec2 start = list->getInnerContainerPosition();
    // Settle: every button that the sweep shows has been laid out and fitted once.
    for (int step = 0; step < kSweepSteps; ++step) {
        list->moveInnerContainer(Vec2(0, kStepPoints), false);
        d->mainLoop(1.0f / 60.0f);
    }
    list->setInnerContainerPosition(start);
    int step = 0;
    for (auto _ : state) listViewFrame(d, list, step, start);
    state.counters["items"] = count;
}

BENCHMARK(ListViewScrolledEveryFrame)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond)->Apply(bench::fixedFrames);

} // namespace

BENCHMARK_MAIN();
