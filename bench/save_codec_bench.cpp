// Writing and reading the save file's bytes, for a new record and for one with every level of
// a long game won.
#include <benchmark/benchmark.h>

#include "progress/save_codec.h"

namespace {

using namespace Assets::Scripts::Utils;

PlayerProgress withLevels(int n) {
    PlayerProgress p = resetProgress();
    for (int i = 0; i < n; ++i) p.LevelsStars.Add(i % 4);
    return p;
}

void EncodeProgress(benchmark::State& state) {
    PlayerProgress p = withLevels(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(encodeProgress(p));
}
BENCHMARK(EncodeProgress)->Arg(1)->Arg(1000);

void DecodeProgress(benchmark::State& state) {
    std::vector<uint8_t> bytes = encodeProgress(withLevels(static_cast<int>(state.range(0))));
    for (auto _ : state) benchmark::DoNotOptimize(decodeProgress(bytes, nullptr));
}
BENCHMARK(DecodeProgress)->Arg(1)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
