// The cost of a layout pass (Runtime::layout) over a canvas of 500 rectangles in nested groups:
// a row of 10 vertical groups, each of 10 horizontal groups of 5 children, every group sized by a
// size fitter. Reports microseconds and heap allocations per pass.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <new>
#include <nlohmann/json.hpp>

#include "count_allocations.h"
#include "engine/ui/layout.h"
#include "engine/core/stage.h"
#include "engine/ui/ui.h"

namespace {

using namespace platform;

// The group sets its children's sizes, and the fitter sizes the group itself from its contents.
// Nested, a group's size therefore depends on everything below it, down to the cells.
Json group(const std::string& name, bool vertical, Json children) {
    return {{"name", name},
            {"components",
             Json::array({{{"type", "LayoutGroup"},
                           {"vertical", vertical},
                           {"spacing", 4},
                           {"paddingLeft", 2},
                           {"paddingTop", 2},
                           {"controlChildWidth", true},
                           {"controlChildHeight", true}},
                          {{"type", "SizeFitter"}, {"fitWidth", true}, {"fitHeight", true}}})},
            {"children", std::move(children)}};
}

// Built from the inside out: 10 columns of 10 rows of 5 cells make the 500 cells. The 100 rows, 10
// columns and the board itself are rectangles to lay out as well.
Json board() {
    Json columns = Json::array();
    for (int c = 0; c < 10; ++c) {
        Json rows = Json::array();
        for (int r = 0; r < 10; ++r) {
            Json cells = Json::array();
            // Preferred sizes vary from cell to cell, 20 to 26 wide and 16 to 20 high, so the
            // groups cannot all come out alike. In column 0 the widths are 20, 21, 22, 23 and 24,
            // which is 110 before spacing and padding.
            for (int k = 0; k < 5; ++k)
                cells.push_back(
                    {{"name", "Cell" + std::to_string(k)},
                     {"components", Json::array({{{"type", "Image"}},
                                                 {{"type", "LayoutElement"},
                                                  {"preferredWidth", 20 + (c + k) % 7},
                                                  {"preferredHeight", 16 + (r + k) % 5}}})}});
            rows.push_back(group("Row" + std::to_string(r), false, std::move(cells)));
        }
        columns.push_back(group("Column" + std::to_string(c), true, std::move(rows)));
    }
    Json canvas = {{"name", "Canvas"},
                   {"components", Json::array({{{"type", "Canvas"}}})},
                   {"children", Json::array({group("Board", false, std::move(columns))})}};
    return {{"objects", Json::array({canvas})}};
}

void BM_Layout_500RectsInNestedGroups(benchmark::State& state) {
    Stage stage;
    stage.loadJson(board());
    Runtime& rt = stage.runtime();
    // One pass before counting starts, so that what only the first pass allocates stays out of the
    // average. Nothing changes the board afterwards: the timed passes repeat the layout of the
    // same contents.
    rt.layout();
    long long before = g_allocations;
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) rt.layout();
    std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
    double passes = static_cast<double>(state.iterations());
    // An average over the whole loop: 1,000 passes in 50,000 microseconds give 50.
    state.counters["pass_us"] = spent.count() / passes;
    state.counters["allocs_per_pass"] = static_cast<double>(g_allocations - before) / passes;
}
BENCHMARK(BM_Layout_500RectsInNestedGroups)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
