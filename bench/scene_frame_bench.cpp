// One frame of each shipped scene, the game logic and the draw list together: the frame steps the
// runtime and walks the scene into a renderer that records nothing (the drawing itself belongs to
// the GPU and is measured by the program's own frame rate). The budget at 120 Hz is 8.3 ms.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "app/game.h"
#include "freeplay/getter_non_game.h"
#include "level/level_displays.h"
#include "engine/ui/render_backend.h"
#include "engine/core/stage.h"
#include "engine/ui/ui.h"
#include "progress/global_save_load.h"

namespace {

using namespace platform;
using Assets::Scripts::Utils::Signal;
using Assets::Scripts::Utils::TimeRank;

constexpr float kFrame = 1.f / 60;

// ECHOBAND_BENCH_ITERATIONS=N runs every case exactly N frames, so that instruction counts of two
// runs with different N (bench/compare.py under callgrind) differ by the frames alone.
void fixedIterations(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMicrosecond);
    if (const char* n = std::getenv("ECHOBAND_BENCH_ITERATIONS"); n && std::atoi(n) > 0)
        b->Iterations(std::atoi(n));
}

// A headless stage with the game's scenes and its progress store, as the program starts them.
struct Game {
    explicit Game(int level) {
        echoband::registerGameComponents();
        StageOptions o;
        o.scenes = echoband::gameScenes();
        stage = std::make_unique<Stage>(o);
        stage->runtime().preferences().setInt("LevelNumber", level);
        stage->runtime()
            .createObject("Store")
            .addComponent<Assets::Scripts::Utils::GlobalSaveLoad>();
    }
    void frame() {
        stage->runtime().step(kFrame);
        stage->runtime().render(*null);
    }
    std::unique_ptr<Stage> stage;
    std::unique_ptr<RenderBackend> null = makeNullRenderBackend({1280, 720});
};

void MenuFrame(benchmark::State& state) {
    Game g(1);
    g.stage->loadScene(0);
    g.stage->runFor(2);  // past the entrance animation
    for (auto _ : state) g.frame();
    state.counters["budget_120Hz_us"] = 8333;
}
BENCHMARK(MenuFrame)->Apply(fixedIterations);

void FreePlayFourInstruments(benchmark::State& state) {
    Game g(1);
    g.stage->loadScene(0);
    // Opened as the picker opens it: a loader carries the ids across the scene change.
    Assets::Scripts::MainMenu::GetterNonGame::Open(g.stage->runtime(), {0, 1, 2, 3});
    g.stage->runFor(1);
    for (auto _ : state) g.frame();
    state.counters["budget_120Hz_us"] = 8333;
}
BENCHMARK(FreePlayFourInstruments)->Apply(fixedIterations);

// The level's two phases are measured apart: each restarts the level (outside the timing) when
// the phase it measures is over, so no iteration measures a finished level.
// The demonstration spins the signal; the player's turn drains the time allowance.
bool demonstrating(Runtime& rt) {
    Signal* signal = rt.findOneOf<Signal>();
    return signal && signal->_signaling;
}
bool playersTurn(Runtime& rt) {
    TimeRank* rank = rt.findOneOf<TimeRank>();
    return rank && rank->runningDrains() > 0;
}
bool inPhase(Runtime& rt, bool demonstration) {
    return demonstration ? demonstrating(rt) : playersTurn(rt);
}

void LevelFrame(benchmark::State& state, int level, bool demonstration) {
    Game g(level);
    auto restart = [&] {
        g.stage->loadScene(1);
        // Into the phase: the demonstration starts 1.2 s in; the player's turn after it.
        g.stage->runFor(1.5f);
        if (!demonstration)
            while (!playersTurn(g.stage->runtime())) g.stage->runFor(kFrame);
    };
    restart();
    for (auto _ : state) {
        if (!inPhase(g.stage->runtime(), demonstration)) {
            state.PauseTiming();
            restart();
            state.ResumeTiming();
        }
        g.frame();
    }
    state.counters["budget_120Hz_us"] = 8333;
}
void Level1Demonstration(benchmark::State& s) {
    LevelFrame(s, 1, true);
}
void Level1PlayersTurn(benchmark::State& s) {
    LevelFrame(s, 1, false);
}
void Level200Demonstration(benchmark::State& s) {
    LevelFrame(s, 200, true);
}
void Level200PlayersTurn(benchmark::State& s) {
    LevelFrame(s, 200, false);
}
BENCHMARK(Level1Demonstration)->Apply(fixedIterations);
BENCHMARK(Level1PlayersTurn)->Apply(fixedIterations);
BENCHMARK(Level200Demonstration)->Apply(fixedIterations);
BENCHMARK(Level200PlayersTurn)->Apply(fixedIterations);

}  // namespace

BENCHMARK_MAIN();
