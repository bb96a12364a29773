// Latency of the factor of safety shown while editing: the preview search of each example
// section as the window runs it after an edit (a copy of the model, no files, one core and
// all cores). The goal: every example previewed within 100 ms of the edit on this machine.
// Also the cost of stopping a superseded run (the search asked to stop at once).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "edit/live_preview.h"
#include "model/sdw_file.h"

namespace {

using namespace keltora;

const std::vector<std::string>& examples()
{
    static const std::vector<std::string> names = {
        "embankment.SDW",     "embankment_bishop.SDW", "quay_backfill.SDW", "wedge_line.SDW",
        "wedge_segments.SDW", "yamagami_ueta.SDW",     "benchmark.SDW"};
    return names;
}

std::unique_ptr<SlopeModel> load(const std::string& name)
{
    auto m = std::make_unique<SlopeModel>();
    resetModel(*m);
    if (readDataFile(*m, std::string(KELTORA_SOURCE_DIR) + "/examples/" + name).status != 0) {
        std::fprintf(stderr, "cannot read %s\n", name.c_str());
        std::exit(1);
    }
    return m;
}

// One preview after an edit: the copy of the model and the search.
void BM_Preview(benchmark::State& state)
{
    const std::string& name = examples()[static_cast<size_t>(state.range(0))];
    const auto model = load(name);
    const int threads = static_cast<int>(state.range(1));
    std::atomic<bool> cancel{false};
    double f = 0.0;
    for (auto _ : state) {
        auto copy = std::make_unique<SlopeModel>(*model);
        const PreviewResult r = runPreview(*copy, cancel, threads);
        f = r.f.value_or(-1.0);
        benchmark::DoNotOptimize(f);
    }
    state.SetLabel(name + (f < 0 ? " (no value)" : ""));
}
BENCHMARK(BM_Preview)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6}, {1, 0}})
    ->ArgNames({"example", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A run that is superseded at once: what the window waits for before the next one starts.
void BM_SupersededRun(benchmark::State& state)
{
    const auto model = load("benchmark.SDW");
    std::atomic<bool> cancel{true};
    for (auto _ : state) {
        const PreviewResult r = runPreview(*model, cancel, 1);
        benchmark::DoNotOptimize(r.cancelled);
    }
}
BENCHMARK(BM_SupersededRun)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
