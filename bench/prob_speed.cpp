// The speed of the probabilistic analysis on the Yamagami & Ueta section with its bundled
// settings (examples/yamagami_ueta.SDW and .kel.json): fresh-search samples (a whole search
// per sample) and critical-surface samples, on all cores. Not a Google Benchmark: one timed
// run of each. Usage: prob_speed [FRESH_SAMPLES [SURFACE_SAMPLES [THREADS]]] (defaults
// 10000, 1000000, all cores).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "analysis/ordered_runner.h"
#include "analysis/probability.h"
#include "model/sdw_file.h"
#include "model/section_settings.h"

using namespace keltora;

namespace {

void timed(const char* what, const SlopeModel& model, const ProbabilitySettings& settings,
           ProbabilityMode mode, long long samples, int threads)
{
    ProbabilityOptions o = probabilityOptions(settings);
    o.mode = mode;
    o.samples = samples;
    o.threads = threads;
    o.sensitivity = false;
    const auto start = std::chrono::steady_clock::now();
    const ProbabilityResult r = runProbability(model, settings, o);
    const double s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (r.status != 0) {
        std::printf("%s: refused: %s\n", what,
                    r.messages.empty() ? "" : r.messages[0].text.c_str());
        return;
    }
    std::printf("%-16s %9lld samples %2d threads %9.2f s  %10.1f us/sample  mean F %.4f  sd %.4f"
                "  P(F<Fa) %.5f  mechanisms %zu\n",
                what, samples, workerThreads(threads), s, 1e6 * s / static_cast<double>(samples),
                r.stats.mean, r.stats.sd, r.stats.pBelowAllowable, r.mechanisms.size());
}

} // namespace

int main(int argc, char** argv)
{
    const long long fresh = argc > 1 ? std::atoll(argv[1]) : 10000;
    const long long surface = argc > 2 ? std::atoll(argv[2]) : 1000000;
    const int threads = argc > 3 ? std::atoi(argv[3]) : 0;
    const auto dir = std::filesystem::path(KELTORA_SOURCE_DIR) / "examples";
    auto model = std::make_unique<SlopeModel>();
    resetModel(*model);
    if (readDataFile(*model, dir / "yamagami_ueta.SDW").status != 0) {
        std::fprintf(stderr, "cannot read the section\n");
        return 1;
    }
    const SettingsReadResult read = readSectionSettings(dir / "yamagami_ueta.kel.json");
    if (!read.found || read.error) {
        std::fprintf(stderr, "cannot read the settings\n");
        return 1;
    }
    if (fresh > 0)
        timed("fresh search", *model, read.settings.probability, ProbabilityMode::FreshSearch,
              fresh, threads);
    if (surface > 0)
        timed("critical surface", *model, read.settings.probability,
              ProbabilityMode::CriticalSurface, surface, threads);
    return 0;
}
