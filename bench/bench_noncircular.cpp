// The non-circular search on one thread: the optimisation from the critical circle (Spencer)
// of every example section with a circle search (goal under 2 s each), and a block search of
// 10,000 surfaces through two windows on examples/verification/weak_plane.SDW (goal under 5 s), on
// one thread and on all cores.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "analysis/comparison_run.h"
#include "analysis/noncircular_search.h"
#include "model/sdw_file.h"

using namespace keltora;

namespace {

const char* const kExamples[] = {"benchmark.SDW",
                                 "embankment.SDW",
                                 "embankment_bishop.SDW",
                                 "quay_backfill.SDW",
                                 "yamagami_ueta.SDW",
                                 "verification/acads_1c.SDW",
                                 "verification/weak_plane.SDW"};

std::unique_ptr<SlopeModel> load(const std::string& name)
{
    auto m = std::make_unique<SlopeModel>();
    resetModel(*m);
    const auto path = std::filesystem::path(KELTORA_SOURCE_DIR) / "examples" / name;
    if (readDataFile(*m, path).status != 0) return nullptr;
    return m;
}

void BM_OptimiseFromCriticalCircle(benchmark::State& state)
{
    const std::string name = kExamples[state.range(0)];
    state.SetLabel(name);
    const auto model = load(name);
    if (!model) {
        state.SkipWithError("section not readable");
        return;
    }
    // The critical circle by Spencer, found once outside the timing.
    auto results = std::make_unique<CalculationResults>();
    const ComparisonSearch circle =
        runComparisonSearch(*model, ComparisonMethod::Spencer, 0, *results);
    if (!circle.hasCritical) {
        state.SkipWithError("no critical circle");
        return;
    }
    const PolygonTable polygons = buildPolygonTable(*model);
    const NoncircularSection section(*model, polygons);
    NoncircularOptions o;
    o.threads = 1;
    const SlipResult& c = circle.critical;
    double best = kNoSafetyFactor;
    long long evaluations = 0;
    for (auto _ : state) {
        const auto runs = optimiseFromCircle(section, c.cx, c.cy, c.rr, c.ex, c.sx, o);
        evaluations = 0;
        for (const OptimisedSurface& r : runs) {
            evaluations += r.evaluations;
            best = std::min(best, r.best.f);
        }
        benchmark::DoNotOptimize(runs.data());
    }
    state.counters["circleF"] = c.f;
    state.counters["F"] = best;
    state.counters["evaluations"] = static_cast<double>(evaluations);
}
BENCHMARK(BM_OptimiseFromCriticalCircle)
    ->DenseRange(0, static_cast<int>(std::size(kExamples)) - 1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// 10,000 surfaces through the two windows along the weak band of weak_plane.SDW.
void BM_BlockSearch10000(benchmark::State& state)
{
    const auto model = load("verification/weak_plane.SDW");
    if (!model) {
        state.SkipWithError("section not readable");
        return;
    }
    const PolygonTable polygons = buildPolygonTable(*model);
    const NoncircularSection section(*model, polygons);
    NoncircularOptions o;
    o.threads = static_cast<int>(state.range(0));
    o.trials = 10000;
    o.windows = {{4, 2.5, 8, 5.2}, {14, 6.2, 20, 9.6}}; // as weak_plane.kel.json
    o.entry = GroundRange{-5, 2.2};
    o.exit = GroundRange{20, 30};
    long long admissible = 0;
    std::size_t solved = 0;
    for (auto _ : state) {
        const auto found = blockSearch(section, o, &admissible);
        solved = found.size();
        benchmark::DoNotOptimize(found.data());
    }
    state.counters["admissible"] = static_cast<double>(admissible);
    state.counters["solved"] = static_cast<double>(solved);
}
BENCHMARK(BM_BlockSearch10000)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
