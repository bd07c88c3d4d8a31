// One frame of the level scene at level 200: four instruments on a scrolling strip, during the
// demonstration (the strip focusing, the signal spinning). The budget at 120 Hz is 8.3 ms.
#include <benchmark/benchmark.h>

#include "app/game.h"
#include "platform/stage.h"
#include "progress/global_save_load.h"

namespace {

void LevelFrameAt200(benchmark::State& state) {
    echoband::registerGameComponents();
    platform::StageOptions o;
    o.scenes = echoband::gameScenes();
    platform::Stage stage(o);
    platform::preferences().setInt("LevelNumber", 200);
    platform::Runtime& rt = stage.runtime();
    rt.createObject("Store").addComponent<Assets::Scripts::Utils::GlobalSaveLoad>();
    stage.loadScene(1);
    stage.runFor(2.5f);  // into the demonstration
    for (auto _ : state) rt.step(1.f / 60);
    // The Time column is the cost of one frame; this counter stands beside it for comparison.
    state.counters["budget_120Hz_us"] = 8333;
}
BENCHMARK(LevelFrameAt200)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
