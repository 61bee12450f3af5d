// locate per call, on the example map's ratios and boundaries.
#include <benchmark/benchmark.h>

#include <vector>

#include "arith.h"

namespace {

// The example map: 400 by 550 units, 73 0 0 to 73 7 30 West, 43 0 0 to
// 43 7 30 North.
constexpr float RATLO = 450.0f / 400.0f;
constexpr float RATLT = 450.0f / 550.0f;
constexpr float ELONT = 262800.0f;
constexpr float SLATT = 154800.0f;

[[noreturn]] void no_fault(const char*) { __builtin_trap(); }

void BM_locate(benchmark::State& state) {
    fpfault = no_fault;
    // Points spread over the map, so that no branch is always taken alike.
    std::vector<location> points(1024);
    for (std::size_t i = 0; i < points.size(); ++i) {
        points[i] = {};
        points[i].HOMW = static_cast<std::int32_t>((i * 37) % 401);
        points[i].HOMH = static_cast<std::int32_t>((i * 91) % 551);
    }
    std::size_t i = 0;
    for (auto _ : state) {
        location p = points[i++ & 1023];
        locate(p, RATLO, RATLT, ELONT, SLATT);
        benchmark::DoNotOptimize(p);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_locate);

}  // namespace

BENCHMARK_MAIN();
