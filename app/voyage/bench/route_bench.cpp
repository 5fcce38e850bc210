// The voyage route in the native core: the sample route Manila → Rotterdam via Suez computed
// (12 points, about 1,200 interpolated points, every ECA test), and a direct line with the land
// check.
#include <benchmark/benchmark.h>

#include "voyage/route.hpp"

namespace {
using namespace zf::voyage::route;

std::vector<LonLat> sampleRoute() {
    const Tables& t = tables();
    std::vector<LonLat> pts{{120.95, 14.58}};
    for (const char* n :
         {"Singapore Strait", "Malacca Strait (N entrance)", "Dondra Head (Sri Lanka)",
          "Bab-el-Mandeb", "Suez Canal — South (Suez)", "Suez Canal — North (Port Said)",
          "Gibraltar Strait", "Cape Finisterre", "Ushant", "Dover Strait"})
        for (const auto& p : t.passages)
            if (p.name == n) pts.push_back({p.lon, p.lat});
    pts.push_back({4.05, 51.98});
    return pts;
}

void BM_SampleRoute(benchmark::State& state) {
    const auto pts = sampleRoute();
    for (auto _ : state) benchmark::DoNotOptimize(compute(tables(), pts, "2026-12-20", false));
}
BENCHMARK(BM_SampleRoute)->Unit(benchmark::kMillisecond);

void BM_DirectLineWithLandCheck(benchmark::State& state) {
    const std::vector<LonLat> pts{{120.95, 14.58}, {4.05, 51.98}};
    for (auto _ : state) benchmark::DoNotOptimize(compute(tables(), pts, "2026-12-20", true));
}
BENCHMARK(BM_DirectLineWithLandCheck)->Unit(benchmark::kMillisecond);
}  // namespace
