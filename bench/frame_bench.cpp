// The cost of one frame (Runtime::step at 1/60 s): a scene of 1,000 objects whose components each
// have an each-frame hook, with 100 timed sequences running; the sequences alone; and 100 animated
// level buttons. Reports microseconds and heap allocations per frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <new>
#include <nlohmann/json.hpp>

#include "count_allocations.h"
#include "engine/ui/animation.h"
#include "engine/core/stage.h"
#include "engine/ui/ui.h"

namespace {

using namespace platform;

// Moves its object along x by the frame time: the kind of little work a widget does each frame.
class Mover : public Component {
public:
    float speed = 60;
    void onFrame() override {
        Vec2 p = object().anchoredPosition();
        p.x += frameTime() * speed;
        if (p.x > 400) p.x = 0;
        object().setAnchoredPosition(p);
    }
};

// Runs one timed sequence for ever: a frame at a time, or a few seconds at a time.
class Ticker : public Component {
public:
    float waitSeconds = 0;
    int ticks = 0;
    void onStart() override { startSequence(waitSeconds > 0 ? Timed() : Framed()); }
    Sequence Framed() {
        for (;;) {
            ++ticks;
            co_await nextFrame();
        }
    }
    Sequence Timed() {
        for (;;) {
            ++ticks;
            co_await seconds(waitSeconds);
        }
    }
};

void registerBenchComponents() {
    registerEngineComponents();
    registerComponent<Mover>("Mover").field("speed", &Mover::speed);
    registerComponent<Ticker>("Ticker").field("waitSeconds", &Ticker::waitSeconds);
}

// A canvas with `movers` objects in groups of 100, the first `tickers` of them also running a
// sequence (half of them waiting frames, half waiting 0.25 s).
Json scene(int movers, int tickers) {
    Json canvas = {{"name", "Canvas"},
                   {"components", Json::array({{{"type", "Canvas"}}})},
                   {"children", Json::array()}};
    int made = 0;
    for (int g = 0; made < movers || made < tickers; ++g) {
        Json group = {{"name", "Group" + std::to_string(g)}, {"children", Json::array()}};
        for (int i = 0; i < 100 && (made < movers || made < tickers); ++i, ++made) {
            Json comps = Json::array();
            if (made < movers) comps.push_back({{"type", "Mover"}, {"speed", 10.0 + i}});
            if (made < tickers)
                comps.push_back({{"type", "Ticker"}, {"waitSeconds", made % 2 ? 0.25 : 0.0}});
            group["children"].push_back({{"name", "O" + std::to_string(made)},
                                         {"rect", {{"size", {20, 20}}, {"pos", {i * 4, g * 20}}}},
                                         {"components", comps}});
        }
        canvas["children"].push_back(group);
    }
    return {{"objects", Json::array({canvas})}};
}

// A page of level buttons: each breathes in scale and colour with its own phase.
Json animatedButtons(int count) {
    Json controller = Json::parse(R"({
        "parameters": {"Cycler": 0},
        "clips": [{"name": "Breathe", "length": 1.5, "loop": true, "tracks": [
            {"property": "scale", "keys": [[0, 1, 1], [0.75, 1.08, 1.08], [1.5, 1, 1]]},
            {"property": "color", "keys": [[0, 1, 1, 1, 1], [0.75, 0.9, 0.95, 1, 1], [1.5, 1, 1, 1, 1]]},
            {"target": "Label", "property": "position", "keys": [[0, 0, 0], [0.75, 0, 4], [1.5, 0, 0]]}]}],
        "states": [{"name": "Idle", "clip": "Breathe", "phase": "Cycler"}]})");
    Json canvas = {{"name", "Canvas"},
                   {"components", Json::array({{{"type", "Canvas"}}})},
                   {"children", Json::array()}};
    for (int i = 0; i < count; ++i)
        canvas["children"].push_back(
            {{"name", "Level" + std::to_string(i)},
             {"components",
              Json::array({{{"type", "Image"}},
                           {{"type", "AnimationController"}, {"controller", controller}}})},
             {"children",
              Json::array({{{"name", "Label"},
                            {"components", Json::array({{{"type", "Text"},
                                                         {"text", std::to_string(i + 1)}}})}}})}});
    return {{"objects", Json::array({canvas})}};
}

void runFrames(benchmark::State& state, Stage& stage) {
    Runtime& rt = stage.runtime();
    rt.step(1.f / 60);  // starts, and the first steps of the sequences
    rt.step(1.f / 60);
    long long before = g_allocations;
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) rt.step(1.f / 60);
    std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
    double frames = static_cast<double>(state.iterations());
    state.counters["frame_us"] = spent.count() / frames;
    state.counters["allocs_per_frame"] = static_cast<double>(g_allocations - before) / frames;
}

void BM_Frame_1000Hooks_100Sequences(benchmark::State& state) {
    registerBenchComponents();
    Stage stage;
    stage.loadJson(scene(1000, 100));
    runFrames(state, stage);
}
BENCHMARK(BM_Frame_1000Hooks_100Sequences)->Unit(benchmark::kMicrosecond);

void BM_Frame_100SequencesOnly(benchmark::State& state) {
    registerBenchComponents();
    Stage stage;
    stage.loadJson(scene(0, 100));
    runFrames(state, stage);
}
BENCHMARK(BM_Frame_100SequencesOnly)->Unit(benchmark::kMicrosecond);

void BM_Frame_100AnimatedButtons(benchmark::State& state) {
    registerBenchComponents();
    Stage stage;
    stage.loadJson(animatedButtons(100));
    int k = 0;
    for (SceneObject* b : [&] {
             std::vector<SceneObject*> v;
             for (auto& c : stage.runtime().roots()[0]->children()) v.push_back(c.get());
             return v;
         }())
        b->component<AnimationController>().SetFloat("Cycler", 0.2f * static_cast<float>(k++ % 5));
    runFrames(state, stage);
}
BENCHMARK(BM_Frame_100AnimatedButtons)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
