// `keltora prob`: the probability of failure of a section with the random variables of its
// settings file (NAME.kel.json): progress on stderr, samples streamed to CSV, the
// statistics as text or JSON, the exit code by P(F < Fa) against a threshold.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "analysis/probability.h"
#include "cli/commands.h"
#include "cli/interrupt.h"
#include "cli/progress_bar.h"
#include "model/c_format.h"
#include "model/section_settings.h"

namespace keltora::cli {
namespace {

namespace fs = std::filesystem;

const char* phaseName(ProbabilityPhase p)
{
    switch (p) {
    case ProbabilityPhase::Means: return "means";
    case ProbabilityPhase::Sensitivity: return "sensitivity";
    case ProbabilityPhase::Samples: return "samples";
    }
    return "";
}

bool isLine(int method)
{
    return method == kMethodLineByAngle || method == kMethodLineBySegments;
}

// The samples file, written as the samples come: into a temporary file beside the target,
// renamed over it at the end (also after Ctrl+C: what was computed is kept), so that a run
// that fails never leaves half a file under the name.
class SampleCsv {
  public:
    bool open(const fs::path& path, const ProbabilityResult& header, int method)
    {
        path_ = path;
        std::string pattern = (path.parent_path().empty() ? fs::path(".") : path.parent_path()) /
                              ("." + path.filename().string() + ".XXXXXX");
        const int fd = ::mkstemp(pattern.data());
        if (fd < 0) return false;
        temp_ = pattern;
        file_ = ::fdopen(fd, "wb");
        if (!file_) {
            ::close(fd);
            return false;
        }
        std::string line = "\xEF\xBB\xBFsample";
        for (const std::string& v : header.variables)
            line += "," + quoted(v);
        line += ",F";
        // The surface's columns as the batch summary of `calc` names them.
        if (method == kMethodLineBySegments)
            line += ",x,y,end_x,end_y";
        else if (isLine(method))
            line += ",x,y,angle";
        else
            line += ",x,y,radius";
        write(line + "\r\n");
        method_ = method;
        return ok_;
    }

    void add(const SampleRecord& s)
    {
        if (!file_) return;
        std::string line = cformat("%lld", s.index + 1);
        for (double v : s.values)
            line += cformat(",%.10g", v);
        if (s.hasFactor) {
            const SlipResult& c = s.surface;
            line += cformat(",%.10f,%.6f,%.6f", s.f, c.cx, c.cy);
            line += method_ == kMethodLineBySegments ? cformat(",%.6f,%.6f", c.dx, c.dy)
                                                     : cformat(",%.6f", c.rr);
        } else {
            line += method_ == kMethodLineBySegments ? ",,,,," : ",,,,";
        }
        write(line + "\r\n");
    }

    // Closes and renames; an error text when the file could not be written.
    std::optional<std::string> finish()
    {
        if (!file_) return std::string("the file could not be created");
        const bool closed = std::fclose(file_) == 0;
        file_ = nullptr;
        std::error_code ec;
        if (!ok_ || !closed) {
            fs::remove(temp_, ec);
            return std::string("writing failed (disk full?)");
        }
        fs::rename(temp_, path_, ec);
        if (ec) {
            fs::remove(temp_, ec);
            return ec.message();
        }
        return std::nullopt;
    }

    ~SampleCsv()
    {
        if (file_) {
            std::fclose(file_);
            std::error_code ec;
            fs::remove(temp_, ec);
        }
    }

  private:
    static std::string quoted(const std::string& s)
    {
        if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
        std::string out = "\"";
        for (char c : s)
            out += c == '"' ? std::string("\"\"") : std::string(1, c);
        return out + "\"";
    }
    void write(const std::string& s)
    {
        if (file_ && std::fwrite(s.data(), 1, s.size(), file_) != s.size()) ok_ = false;
    }

    fs::path path_, temp_;
    std::FILE* file_ = nullptr;
    bool ok_ = true;
    int method_ = 0;
};

// The progress bar of each phase on stderr, the samples to the CSV file, Ctrl+C as the stop.
class ProbProgress : public ProbabilityObserver {
  public:
    ProbProgress(bool quiet, SampleCsv* csv) : bar_(quiet), csv_(csv) {}

    void phaseStarted(ProbabilityPhase phase, long long items) override
    {
        bar_.start(cformat("%-11s", phaseName(phase)), "", items);
    }
    void itemDone(long long done, long long total) override { bar_.update(done, total); }
    void sampleStored(const SampleRecord& s) override
    {
        if (csv_) csv_->add(s);
    }
    bool abortRequested() override { return interrupted(); }
    void endLine() { bar_.endLine(); }

  private:
    ProgressBar bar_;
    SampleCsv* csv_;
};

std::string surfaceWords(const SlipResult& c, int method)
{
    if (method == kMethodLineBySegments)
        return cformat("line from (%.3f, %.3f) to (%.3f, %.3f)", c.cx, c.cy, c.dx, c.dy);
    if (isLine(method)) return cformat("line from (%.3f, %.3f) at %.3f degrees", c.cx, c.cy, c.rr);
    return cformat("circle centre (%.3f, %.3f) R = %.3f", c.cx, c.cy, c.rr);
}

nlohmann::ordered_json surfaceJson(const SlipResult& c, int method)
{
    nlohmann::ordered_json j;
    j["x"] = c.cx;
    j["y"] = c.cy;
    if (method == kMethodLineBySegments) {
        j["end_x"] = c.dx;
        j["end_y"] = c.dy;
    } else {
        j[isLine(method) ? "angle" : "radius"] = c.rr;
    }
    j["left"] = {c.ex, c.ey};
    j["right"] = {c.sx, c.sy};
    return j;
}

std::string resultJson(const ProbabilityResult& r, const std::string& file, double threshold,
                       int exitCode)
{
    using Json = nlohmann::ordered_json;
    Json j;
    j["file"] = file;
    j["completed"] = r.completed;
    j["mode"] =
        r.options.mode == ProbabilityMode::FreshSearch ? "fresh-search" : "critical-surface";
    j["sampling"] = r.options.sampling == Sampling::MonteCarlo ? "monte-carlo" : "latin-hypercube";
    j["samples"] = r.options.samples;
    j["seed"] = r.options.seed;
    j["method"] = r.method;
    j["allowable"] = r.allowable;
    j["variables"] = r.variables;
    j["means"] = r.centres;
    if (r.meanHasFactor) {
        j["F_at_means"] = r.meanCritical.f;
        j["critical_at_means"] = surfaceJson(r.meanCritical, r.method);
    } else {
        j["F_at_means"] = nullptr;
    }
    const FactorStatistics& s = r.stats;
    Json st;
    st["evaluated"] = s.evaluated;
    st["with_factor"] = s.withFactor;
    st["without_factor"] = s.withoutFactor;
    st["mean"] = s.mean;
    st["sd"] = s.sd;
    st["min"] = s.minF;
    st["max"] = s.maxF;
    st["below_1"] = s.belowOne;
    st["below_allowable"] = s.belowAllowable;
    st["P_F_below_1"] = s.pBelowOne;
    st["P_F_below_allowable"] = s.pBelowAllowable;
    st["beta_normal"] = s.betaNormal;
    st["beta_lognormal"] = s.betaLognormal;
    j["statistics"] = st;
    Json mech = Json::array();
    for (const Mechanism& m : r.mechanisms) {
        Json e = surfaceJson(m.surface, r.method);
        e["count"] = m.count;
        e["first_sample"] = m.firstSample + 1;
        e["min_F"] = m.minF;
        mech.push_back(e);
    }
    j["mechanisms"] = mech;
    // The bins from the first to the last one that counts a sample.
    const FactorHistogram& h = r.histogram;
    std::size_t first = h.counts.size(), last = 0;
    for (std::size_t k = 0; k < h.counts.size(); ++k)
        if (h.counts[k] > 0) {
            first = std::min(first, k);
            last = k;
        }
    Json hist;
    hist["bin_width"] = h.width;
    hist["from"] = first < h.counts.size() ? h.from + static_cast<double>(first) * h.width : h.from;
    hist["counts"] =
        first < h.counts.size()
            ? Json(std::vector<long long>(h.counts.begin() + static_cast<long>(first),
                                          h.counts.begin() + static_cast<long>(last) + 1))
            : Json::array();
    hist["below"] = h.below;
    hist["above"] = h.above;
    j["histogram"] = hist;
    j["other_mechanisms"] = r.otherMechanisms;
    Json conv = Json::array();
    for (const ConvergencePoint& c : r.convergence)
        conv.push_back(
            {{"samples", c.samples}, {"mean", c.mean}, {"P_F_below_allowable", c.pBelowAllowable}});
    j["convergence"] = conv;
    Json sens = Json::array();
    for (const SensitivityCurve& c : r.sensitivity) {
        Json e;
        e["variable"] = c.variable;
        e["mean"] = c.centre;
        Json pts = Json::array();
        for (const SensitivityPoint& p : c.points)
            pts.push_back({{"probability", p.probability},
                           {"value", p.value},
                           {"F", p.hasFactor ? Json(p.f) : Json(nullptr)}});
        e["points"] = pts;
        sens.push_back(e);
    }
    j["sensitivity"] = sens;
    j["threshold"] = threshold;
    j["exit_code"] = exitCode;
    Json msgs = Json::array();
    for (const Message& m : r.messages)
        msgs.push_back(m.text);
    j["messages"] = msgs;
    return j.dump(2) + "\n";
}

void printText(const ProbabilityResult& r, double threshold)
{
    const ProbabilityOptions& o = r.options;
    std::printf("%s",
                cformat("probability of failure: %s, %s, %lld samples, seed %llu\n",
                        o.mode == ProbabilityMode::FreshSearch ? "fresh search per sample"
                                                               : "critical surface",
                        o.sampling == Sampling::MonteCarlo ? "Monte Carlo" : "Latin hypercube",
                        o.samples, o.seed)
                    .c_str());
    if (r.meanHasFactor)
        std::printf("%s", cformat("F at the means: %.4f (%s)\n", r.meanCritical.f,
                                  surfaceWords(r.meanCritical, r.method).c_str())
                              .c_str());
    else
        std::printf("F at the means: none (no sliding mass)\n");
    const FactorStatistics& s = r.stats;
    std::printf("%s", cformat("samples: %lld evaluated%s, %lld with a factor of safety, %lld "
                              "without\n",
                              s.evaluated, r.completed ? "" : " (stopped: partial result)",
                              s.withFactor, s.withoutFactor)
                          .c_str());
    if (s.withFactor > 0) {
        std::printf("%s", cformat("F: mean %.4f  sd %.4f  min %.4f  max %.4f\n", s.mean, s.sd,
                                  s.minF, s.maxF)
                              .c_str());
        std::printf("%s",
                    cformat("P(F < 1)  = %.6f (%lld samples)\n", s.pBelowOne, s.belowOne).c_str());
        std::printf("%s", cformat("P(F < Fa) = %.6f (Fa = %.3f, %lld samples)\n", s.pBelowAllowable,
                                  r.allowable, s.belowAllowable)
                              .c_str());
        std::printf(
            "%s", cformat("beta: %.4f (normal)  %.4f (lognormal)\n", s.betaNormal, s.betaLognormal)
                      .c_str());
    }
    if (!r.mechanisms.empty()) {
        std::printf("mechanisms: %zu distinct%s\n", r.mechanisms.size(),
                    r.otherMechanisms > 0 ? cformat(" (and %lld samples beyond the first %zu)",
                                                    r.otherMechanisms, kMaxMechanisms)
                                                .c_str()
                                          : "");
        const std::size_t shown = std::min<std::size_t>(r.mechanisms.size(), 10);
        for (std::size_t i = 0; i < shown; ++i) {
            const Mechanism& m = r.mechanisms[i];
            std::printf("%s",
                        cformat("  %2zu: %lld samples (%.1f %%)  %s  min F %.4f\n", i + 1, m.count,
                                100.0 * static_cast<double>(m.count) /
                                    static_cast<double>(std::max<long long>(s.withFactor, 1)),
                                surfaceWords(m.surface, r.method).c_str(), m.minF)
                            .c_str());
        }
    }
    if (!r.sensitivity.empty()) {
        std::printf("sensitivity (F with one variable at its 5/10/25/50/75/90/95 %% value, the "
                    "others at their means):\n");
        for (const SensitivityCurve& c : r.sensitivity) {
            std::printf("  %s (mean %s):", c.variable.c_str(), cformat("%.6g", c.centre).c_str());
            for (const SensitivityPoint& p : c.points)
                std::printf(" %s", p.hasFactor ? cformat("%.4f", p.f).c_str() : "-");
            std::printf("\n");
        }
    }
    for (const Message& m : r.messages)
        printMessage(m, r.method);
    (void)threshold;
}

// A first settings file for a section: γt (and γ'), C0 and φ of every soil block as random
// variables around the section's values, with spreads to be replaced by the engineer's.
SectionSettings templateSettings(const SlopeModel& model)
{
    SectionSettings s;
    ProbabilitySettings& p = s.probability;
    p.present = true;
    const int blocks = std::clamp(model.blockCount, 0, kMaxBlocks);
    for (int i = 0; i < blocks; ++i) {
        const SoilBlock& b = model.blocks[static_cast<std::size_t>(i)];
        if (b.number < 0 || b.kind != kSoilBlock) continue;
        BlockVariables bv;
        bv.block = i;
        auto add = [&](BlockParameter param, const char* key, Distribution d, double mean,
                       double cov) {
            RandomVariable v;
            v.name = cformat("block%d_%s", i, key);
            v.distribution = d;
            v.mean = mean;
            v.sd = std::fabs(mean) * cov;
            if (d == Distribution::Normal) v.lower = 0.0;
            p.variables.push_back(v);
            bv.variables[param] = v.name;
        };
        add(BlockParameter::UnitWeight, "gamma_t", Distribution::Normal, b.unitWeight, 0.05);
        if (b.effectiveUnitWeight != b.unitWeight)
            add(BlockParameter::EffectiveUnitWeight, "gamma_e", Distribution::Normal,
                b.effectiveUnitWeight, 0.05);
        else
            bv.variables[BlockParameter::EffectiveUnitWeight] =
                bv.variables[BlockParameter::UnitWeight];
        if (b.baseCohesion > 0.0)
            add(BlockParameter::BaseCohesion, "C0", Distribution::Lognormal, b.baseCohesion, 0.3);
        if (b.frictionAngle > 0.0)
            add(BlockParameter::FrictionAngle, "phi", Distribution::Normal, b.frictionAngle, 0.1);
        p.blocks.push_back(std::move(bv));
    }
    return s;
}

int writeTemplate(const SlopeModel& model, const fs::path& path)
{
    std::error_code ec;
    if (fs::exists(path, ec)) {
        std::fprintf(stderr, "keltora prob: %s exists already; --init writes a new file only\n",
                     fullPath(path).c_str());
        return 2;
    }
    if (auto error = writeSectionSettings(path, templateSettings(model))) {
        printMessage(*error);
        return 2;
    }
    std::printf("saved %s (the spreads are placeholders: set your own)\n", fullPath(path).c_str());
    return 0;
}

int runProb(const Args& argsIn)
{
    Options o(argsIn, "prob");
    std::string settingsFile, csvFile, modeText, seedText;
    o.value("--settings", settingsFile);
    o.value("--csv", csvFile);
    o.value("--mode", modeText);
    o.value("--seed", seedText);
    const std::optional<int> samples = o.integer("--samples", 1, 1000000000);
    const std::optional<int> threads = o.integer("--threads", 1, 256);
    const std::optional<double> threshold = o.real("--threshold");
    const bool lhs = o.flag("--lhs");
    const bool mc = o.flag("--mc");
    const bool json = o.flag("--json");
    const bool quiet = o.flag("--quiet");
    const bool noSensitivity = o.flag("--no-sensitivity");
    const bool accept = o.flag("--accept-warnings");
    const bool init = o.flag("--init");
    std::optional<ProbabilityMode> mode;
    if (modeText == "fresh")
        mode = ProbabilityMode::FreshSearch;
    else if (modeText == "surface")
        mode = ProbabilityMode::CriticalSurface;
    else if (!modeText.empty())
        o.fail("--mode takes fresh or surface");
    std::optional<unsigned long long> seed;
    if (!seedText.empty()) {
        unsigned long long v = 0;
        char rest = 0;
        if (seedText[0] == '-' || cscan(seedText.c_str(), "%llu%c", &v, &rest) != 1)
            o.fail("--seed takes a whole number 0 or more");
        else
            seed = v;
    }
    if (threshold && !(*threshold >= 0.0 && *threshold <= 1.0))
        o.fail("--threshold takes a probability 0..1");
    if (lhs && mc) o.fail("--lhs and --mc exclude each other");
    if (!o.finish(1, 1)) return 2;
    const std::string file = o.files()[0];

    LoadedSection loaded = loadSection(file, "prob", Damaged::Refuse, accept);
    if (!loaded.model) return 2;
    const fs::path settingsPath =
        settingsFile.empty() ? sectionSettingsPath(file) : fs::path(settingsFile);
    if (init) return writeTemplate(*loaded.model, settingsPath);
    const SettingsReadResult read = readSectionSettings(settingsPath);
    if (!read.found) {
        std::fprintf(stderr,
                     "keltora prob: no settings file %s (the random variables are set there; "
                     "see --help)\n",
                     fullPath(settingsPath).c_str());
        return 2;
    }
    if (read.error) {
        printMessage(*read.error);
        return 2;
    }
    const ProbabilitySettings& settings = read.settings.probability;
    if (!settings.present) {
        std::fprintf(stderr, "keltora prob: %s has no \"probability\" settings\n",
                     fullPath(settingsPath).c_str());
        return 2;
    }
    ProbabilityOptions options = probabilityOptions(settings);
    if (samples) options.samples = *samples;
    if (lhs) options.sampling = Sampling::LatinHypercube;
    if (mc) options.sampling = Sampling::MonteCarlo;
    if (seed) options.seed = *seed;
    if (mode) options.mode = *mode;
    options.threads = threads.value_or(0);
    options.sensitivity = !noSensitivity;
    const double limit = threshold.value_or(settings.threshold);

    if (!csvFile.empty()) {
        if (!outputPathUsable("prob", csvFile)) return 2;
        if (!outputsSpareInputs("prob", {csvFile}, {file, settingsPath})) return 2;
    }
    if (auto refused = checkProbabilitySettings(*loaded.model, settings, options.mode)) {
        printMessage(*refused);
        return 2;
    }

    SampleCsv csv;
    if (!csvFile.empty() && !csv.open(
                                csvFile,
                                [&] {
                                    ProbabilityResult h;
                                    for (const RandomVariable& v : settings.variables)
                                        h.variables.push_back(v.name);
                                    return h;
                                }(),
                                loaded.model->conditions.method)) {
        std::fprintf(stderr, "keltora prob: %s cannot be written\n", fullPath(csvFile).c_str());
        return 2;
    }
    ProbProgress progress(quiet, csvFile.empty() ? nullptr : &csv);
    ProbabilityResult result;
    {
        InterruptGuard guard;
        result = runProbability(*loaded.model, settings, options, &progress);
        progress.endLine();
        if (interrupted()) std::fprintf(stderr, "keltora prob: interrupted\n");
    }
    if (result.status != 0) {
        for (const Message& m : result.messages)
            printMessage(m, result.method);
        return 2;
    }
    int code = 2;
    if (result.completed && result.stats.withFactor > 0)
        code = result.stats.pBelowAllowable > limit ? 1 : 0;
    if (!csvFile.empty()) {
        if (auto error = csv.finish()) {
            std::fprintf(stderr, "keltora prob: the samples %s could not be written: %s\n",
                         fullPath(csvFile).c_str(), error->c_str());
            code = 2;
        }
    }
    if (json) {
        std::printf("%s", resultJson(result, fullPath(file), limit, code).c_str());
    } else {
        printText(result, limit);
        if (!csvFile.empty() && code != 2) std::printf("samples: %s\n", fullPath(csvFile).c_str());
        if (result.completed && result.stats.withFactor > 0)
            std::printf("%s", cformat("verdict: P(F < Fa) = %.6f %s threshold %g: %s\n",
                                      result.stats.pBelowAllowable, code == 1 ? ">" : "<=", limit,
                                      code == 1 ? "OUT" : "OK")
                                  .c_str());
        else
            std::printf("verdict: none (%s)\n",
                        result.completed ? "no sample gave a factor of safety" : "stopped");
    }
    return code;
}

const CommandRegistrar prob{
    {"prob",
     "prob FILE.SDW [--samples N] [--lhs|--mc] [--seed S] [--mode fresh|surface] [--threads N] "
     "[--csv SAMPLES.csv] [--json] [--settings FILE] [--threshold P] [--no-sensitivity] "
     "[--init] [--quiet] [--accept-warnings]",
     "probability of failure with the random variables of FILE.kel.json; exit 0 when P(F < Fa) "
     "is at most the threshold, 1 above it, 2 no result, stopped or error",
     runProb,
     "  --settings FILE    the settings file (default: the section's name with .kel.json)\n"
     "  --samples N        number of samples, 1..1000000000 (default: the settings file's)\n"
     "  --lhs, --mc        Latin hypercube or Monte Carlo sampling (default: the settings')\n"
     "  --seed S           seed of the random numbers; the same seed gives the same samples\n"
     "                     and results bit for bit on any number of threads\n"
     "  --mode fresh       every sample runs the section's whole search (default)\n"
     "  --mode surface     every sample evaluates the critical circle found with the\n"
     "                     variables at their means again (circular methods only; fast)\n"
     "  --threads N        samples evaluated in parallel, 1..256 (default: all cores)\n"
     "  --csv FILE         every sample (its values, F and critical surface) as CSV, written\n"
     "                     as the samples are evaluated\n"
     "  --json             the results as JSON on stdout instead of text\n"
     "  --threshold P      the largest acceptable P(F < Fa), 0..1 (default: the settings\n"
     "                     file's threshold, else 0.001)\n"
     "  --no-sensitivity   skip the sensitivity curves (each variable at its 5 .. 95 % values\n"
     "                     with the others at their means)\n"
     "  --init             write a first settings file (gamma_t, gamma', C0 and phi of every\n"
     "                     soil block around the section's values, placeholder spreads) and\n"
     "                     stop; an existing file is never replaced\n"
     "  --quiet            no progress bar on stderr\n" +
         std::string(kAcceptWarningsHelp) +
         "\nThe settings file is JSON: {\"format\": \"keltora-section-settings\", \"version\": 1,\n"
         "\"probability\": {\"samples\", \"sampling\", \"seed\", \"mode\", \"threshold\",\n"
         "\"variables\": [{\"name\", \"distribution\" (normal, lognormal: mean, sd; uniform: min,\n"
         "max; triangular: min, mode, max), \"lower\", \"upper\"}], \"blocks\": [{\"block\",\n"
         "\"unitWeight\", \"effectiveUnitWeight\", \"K\", \"C0\", \"phi\", "
         "\"pileReplacementRatio\",\n"
         "\"stressShareRatio\", \"pileUnitWeight\", \"pileFrictionAngle\", "
         "\"c0PhiCorrelation\"}],\n"
         "\"section\": {\"seismicCoefficient\", \"surcharges\": [{\"strip\", \"q1\", \"q2\"}],\n"
         "\"forces\": [{\"force\", \"H\"}]}}}. A damaged file is refused with its line.\n"
         "F is taken to 10 decimals. Statistics cover the samples with a factor of safety; the\n"
         "samples without one are counted and reported. Ctrl+C stops the run: what was\n"
         "computed is reported as a partial result (exit 2).\n\n"
         "Exit codes: 0 P(F < Fa) <= threshold (--init: written), 1 P(F < Fa) > threshold, 2 no\n"
         "result, stopped, a refused file or setting, or a file that could not be written.\n"}};

} // namespace
} // namespace keltora::cli
