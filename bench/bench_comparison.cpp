// The comparison methods: every method on the critical circle of examples/benchmark.SDW (one
// comparison, goal under 1 ms), and the four-grid search of that section by each comparison
// method beside the simplified Bishop search on one thread (goal: Spencer and
// Morgenstern-Price within 4 times Bishop), no dumps written by either.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "analysis/bishop.h"
#include "analysis/calculation.h"
#include "analysis/comparison_run.h"
#include "geometry/block_polygons.h"
#include "search_sections.h"

using namespace keltora;

namespace {

// The section's critical circle by its own method (found once).
const SlipResult& criticalCircle()
{
    static const SlipResult critical = [] {
        const auto model = bench::loadSearchSection(0, false);
        if (!model) std::abort();
        auto results = std::make_unique<CalculationResults>();
        CalcOptions options;
        options.workDir = std::filesystem::temp_directory_path() / "keltora-bench-comparison";
        std::filesystem::create_directories(options.workDir);
        calculate(*model, *results, options);
        if (!results->hasCritical) std::abort();
        return results->critical;
    }();
    return critical;
}

// Every method (the specified ones included) on the critical circle.
void BM_CompareOnCriticalCircle(benchmark::State& state)
{
    const auto model = bench::loadSearchSection(0, false);
    if (!model) std::abort();
    const SlipResult& c = criticalCircle();
    for (auto _ : state) {
        const ComparisonTable t = compareOnCircle(*model, c.cx, c.cy, c.rr, std::pair{c.sx, c.ex});
        benchmark::DoNotOptimize(t.rows.data());
    }
}
BENCHMARK(BM_CompareOnCriticalCircle)->Unit(benchmark::kMillisecond);

// The comparison methods alone on the critical mass (the walk done once).
void BM_SolveCriticalMass(benchmark::State& state)
{
    const auto model = bench::loadSearchSection(0, false);
    if (!model) std::abort();
    const SlipResult& c = criticalCircle();
    const PolygonTable polygons = buildPolygonTable(*model);
    const ComparisonSection section(*model, polygons);
    const auto masses = section.masses(0, c.cx, c.cy, c.rr, section.breaks(c.cx));
    const ComparisonMass* critical = nullptr;
    for (const ComparisonMass& m : masses)
        if (m.record.sx == c.sx && m.record.ex == c.ex) critical = &m;
    if (!critical) std::abort();
    state.counters["slices"] = static_cast<double>(critical->slices.size());
    for (auto _ : state)
        for (ComparisonMethod m : kComparisonMethods)
            benchmark::DoNotOptimize(solveComparison(*critical, m).f);
}
BENCHMARK(BM_SolveCriticalMass)->Unit(benchmark::kMicrosecond);

// Argument: -1 the simplified Bishop search, else the comparison method's index.
void BM_SearchOneThread(benchmark::State& state)
{
    const auto model = bench::loadSearchSection(0, true);
    if (!model) std::abort();
    for (auto _ : state) {
        auto results = std::make_unique<CalculationResults>();
        if (state.range(0) < 0) {
            const PolygonTable polygons = buildPolygonTable(*model);
            const BishopEvaluator evaluator(*model, polygons);
            CircleSearchOptions options;
            options.formatRecord = formatBishopRecord;
            options.appendRecord = appendBishopRecord;
            options.threads = 1;
            options.writeDumps = false;
            MessageList messages;
            BishopCapture last;
            runBishopSearch(*model, evaluator, options, *results, nullptr, messages, last);
        } else {
            runComparisonSearch(
                *model, kComparisonMethods[static_cast<std::size_t>(state.range(0))], 1, *results);
        }
        benchmark::DoNotOptimize(results->tables[0].data());
    }
}
BENCHMARK(BM_SearchOneThread)
    ->Arg(-1)
    ->Arg(0)
    ->Arg(2)
    ->Arg(3)
    ->Arg(5)
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

} // namespace

BENCHMARK_MAIN();
