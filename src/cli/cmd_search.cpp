// `keltora search --surface noncircular`: the search for non-circular slip surfaces (the
// optimisation from the critical circle and the block search through the windows of the
// settings file beside the section), with progress on stderr and Ctrl+C as the stop.
#include <cstdio>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "analysis/noncircular_search.h"
#include "cli/commands.h"
#include "cli/interrupt.h"
#include "cli/progress_bar.h"
#include "model/c_format.h"
#include "model/section_settings.h"

namespace keltora::cli {

namespace {

namespace fs = std::filesystem;

class SearchProgress final : public CalculationObserver {
  public:
    explicit SearchProgress(bool quiet) : bar_(quiet) {}
    void setLine(int line, const std::string& text) override
    {
        if (line == 1 && !text.empty()) stage_ = text;
    }
    void gridStarted(int, int, long long total) override { bar_.start(stage_, "", total); }
    void centreDone(long long done, long long total) override { bar_.update(done, total); }
    bool abortRequested() override { return interrupted(); }
    void endLine() { bar_.endLine(); }

  private:
    ProgressBar bar_;
    std::string stage_ = "探索";
};

std::string vertexList(const SlipPolyline& s)
{
    std::string out;
    for (const Point2& p : s.vertices)
        out += cformat("%s(%.3f, %.3f)", out.empty() ? "" : " ", p.x, p.y);
    return out;
}

std::string originName(const std::string& origin)
{
    if (origin == "circle") return "臨界円の折れ線";
    if (origin == "optimised") return "臨界円からの最適化";
    if (origin == "block") return "ブロック探索";
    if (origin == "block-optimised") return "ブロック探索からの最適化";
    return origin;
}

std::string resultText(const NoncircularSearch& r, const NoncircularOptions& o, int decimals)
{
    std::string s =
        cformat("非円形すべり面の探索  %s\n", std::string(comparisonName(o.method)).c_str());
    if (r.hasCircle)
        s += cformat("臨界円          中心 (%.3f, %.3f)  R = %.3f  F = %.*f\n", r.circle.cx,
                     r.circle.cy, r.circle.rr, decimals, r.circleF);
    if (r.hasCircle && r.arcStatus != SurfaceStatus::Ok)
        s += cformat("臨界円の折れ線  %s\n", std::string(surfaceStatusText(r.arcStatus)).c_str());
    else if (r.hasCircle && r.arcSolution != SolutionStatus::Solved)
        s += cformat("臨界円の折れ線  %s\n", std::string(statusText(r.arcSolution)).c_str());
    if (r.optimiser.starts > 0)
        s +=
            cformat("最適化          開始面 %d  評価 %lld 回  掃引 %d 回  %s（最終刻み %.4f m）\n",
                    r.optimiser.starts, r.optimiser.evaluations, r.optimiser.sweeps,
                    r.optimiser.converged ? "収束" : "評価回数の上限で終了", r.optimiser.finalStep);
    if (r.blockTrials > 0)
        s += cformat("ブロック探索    試行 %lld  有効 %lld  解あり %lld  シード %llu\n",
                     r.blockTrials, r.blockAdmissible, r.blockSolved, o.seed);
    if (!r.hasCritical) {
        s += "非円形すべり面が得られませんでした。\n";
        return s;
    }
    const double f = truncateSafetyFactor(r.critical.f, decimals);
    s += cformat("臨界すべり面    F = %.*f（%s）", decimals, f,
                 originName(r.critical.origin).c_str());
    if (r.hasCircle && r.circleF > 0) s += cformat("  臨界円との比 %.3f", r.critical.f / r.circleF);
    s += "\n";
    if (r.critical.result.method == ComparisonMethod::Spencer ||
        r.critical.result.method == ComparisonMethod::MpHalfSine ||
        r.critical.result.method == ComparisonMethod::MpConstant)
        s += cformat("                λ = %.4f\n", r.critical.result.lambda);
    s += "                折れ点 " + vertexList(r.critical.surface) + "\n";
    s += "低い順のすべり機構（互いに異なるもの）\n";
    for (std::size_t i = 0; i < r.mechanisms.size(); ++i) {
        const SurfaceCandidate& c = r.mechanisms[i];
        s += cformat("  %zu  F = %.*f  %-s\n     %s\n", i + 1, decimals,
                     truncateSafetyFactor(c.f, decimals), originName(c.origin).c_str(),
                     vertexList(c.surface).c_str());
    }
    return s;
}

std::string resultJson(const NoncircularSearch& r, const NoncircularOptions& o,
                       const std::string& file)
{
    using Json = nlohmann::ordered_json;
    auto surfaceJson = [](const SurfaceCandidate& c) {
        Json j;
        j["f"] = c.f;
        j["origin"] = c.origin;
        j["status"] = std::string(statusKey(c.result.status));
        j["lambda"] = c.result.lambda;
        j["iterations"] = c.result.iterations;
        Json v = Json::array();
        for (const Point2& p : c.surface.vertices)
            v.push_back({p.x, p.y});
        j["vertices"] = std::move(v);
        return j;
    };
    Json j;
    j["file"] = file;
    j["surface"] = "noncircular";
    j["method"] = std::string(comparisonKey(o.method));
    j["vertices"] = o.vertices;
    j["seed"] = o.seed;
    if (r.hasCircle)
        j["circle"] = {
            {"x", r.circle.cx}, {"y", r.circle.cy}, {"radius", r.circle.rr}, {"f", r.circleF}};
    j["optimiser"] = {{"starts", r.optimiser.starts},
                      {"evaluations", r.optimiser.evaluations},
                      {"sweeps", r.optimiser.sweeps},
                      {"converged", r.optimiser.converged},
                      {"final_step", r.optimiser.finalStep}};
    j["block_search"] = {
        {"trials", r.blockTrials}, {"admissible", r.blockAdmissible}, {"solved", r.blockSolved}};
    if (r.hasCritical) j["critical"] = surfaceJson(r.critical);
    Json m = Json::array();
    for (const SurfaceCandidate& c : r.mechanisms)
        m.push_back(surfaceJson(c));
    j["mechanisms"] = std::move(m);
    return j.dump(2) + "\n";
}

int runSearch(const Args& argsIn)
{
    Options o(argsIn, "search");
    std::string surface, method, settingsFile;
    const bool haveSurface = o.value("--surface", surface);
    const bool haveMethod = o.value("--method", method);
    o.value("--settings", settingsFile);
    const std::optional<int> vertices = o.integer("--vertices", 4, 64);
    std::string seedText;
    const bool haveSeed = o.value("--seed", seedText);
    const std::optional<int> trials = o.integer("--trials", 0, 100000000);
    const std::optional<int> threads = o.integer("--threads", 1, 256);
    const bool json = o.flag("--json");
    const bool quiet = o.flag("--quiet");
    const bool accept = o.flag("--accept-warnings");
    if (!haveSurface)
        o.fail("--surface noncircular is needed (circles: keltora calc)");
    else if (surface != "noncircular")
        o.fail("--surface takes noncircular (not '" + surface + "')");
    unsigned long long seed = 0;
    if (haveSeed) {
        char tail = 0;
        if (cscan(seedText.c_str(), "%llu%c", &seed, &tail) != 1 || seedText[0] == '-')
            o.fail("--seed takes an integer 0 or more (not '" + seedText + "')");
    }
    if (haveMethod && !isNoncircularMethodKey(method))
        o.fail("--method takes spencer, mp-halfsine, mp-constant or janbu-corrected (not '" +
               method + "')");
    if (!o.finish(1, 1)) return 2;
    const std::string file = o.files()[0];
    LoadedSection loaded = loadSection(file, "search", Damaged::Refuse, accept);
    if (!loaded.model) return 2;
    warnAboutValues(*loaded.model);

    const fs::path settingsPath =
        settingsFile.empty() ? sectionSettingsPath(file) : fs::path(settingsFile);
    const SettingsReadResult read = readSectionSettings(settingsPath);
    if (read.error) {
        printMessage(*read.error);
        return 2;
    }
    const NoncircularSettings& set = read.settings.noncircular;
    NoncircularOptions options = noncircularOptions(set);
    if (haveMethod) options.method = *comparisonMethodFromKey(method);
    if (vertices) options.vertices = *vertices;
    if (haveSeed) options.seed = seed;
    if (trials) options.trials = *trials;
    options.threads = threads.value_or(0);

    SearchProgress progress(quiet || json);
    const NoncircularSearch result = runNoncircularSearch(*loaded.model, options, &progress);
    progress.endLine();
    for (const Message& m : result.messages)
        printMessage(m);
    if (result.status == -1) return 2;
    if (result.status == -2) {
        std::fprintf(stderr, "keltora search: stopped\n");
        return 3;
    }
    const int decimals = loaded.model->draw.decimals[0];
    const std::string text =
        json ? resultJson(result, options, file) : resultText(result, options, decimals);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return result.hasCritical ? 0 : 1;
}

const CommandRegistrar search{
    {"search",
     "search FILE.SDW --surface noncircular [--method spencer|mp-halfsine|janbu-corrected] "
     "[--vertices N] [--seed S] [--json]",
     "the search for non-circular slip surfaces: optimisation from the critical circle and the "
     "block search through windows",
     runSearch,
     "  --surface noncircular  polyline slip surfaces (entry and exit on the ground, concave\n"
     "                     upward, within the section's limit lines, not through uncut lines,\n"
     "                     the uncut sheet pile or structure blocks)\n"
     "  --method M         spencer (default), mp-halfsine, mp-constant or janbu-corrected\n"
     "  --vertices N       vertices of the surface made from the critical circle, 4..64\n"
     "                     (default 12)\n"
     "  --seed S           seed of the block search (default 1)\n"
     "  --trials N         surfaces of the block search (default 2000)\n"
     "  --settings FILE    the settings file (default NAME.kel.json beside the section); its\n"
     "                     \"noncircular\" key holds the method, vertices, seed, trials and the\n"
     "                     block search: \"windows\" [{\"x1\",\"y1\",\"x2\",\"y2\"}, ...] the\n"
     "                     surface passes through, \"entry\" and \"exit\" [X1, X2] on the ground\n"
     "  --json             the result as one JSON object\n"
     "  --threads N        threads, 1..256 (default: all); the result does not depend on it\n"
     "  --quiet            no progress bar on stderr\n" +
         std::string(kAcceptWarningsHelp) +
         "\nThe section's circle search (its own settings) by the method finds the critical\n"
         "circle; its arc becomes a polyline whose vertices are moved to lower F (coordinate\n"
         "search on the vertices' normal offsets and the ends' places on the ground, from the\n"
         "arc and from the arc made deeper and shallower). With windows, the block search adds\n"
         "seeded random surfaces through them, and its lowest surface is optimised too.\n"
         "The five lowest distinct mechanisms are listed, the critical one first.\n\n"
         "Exit codes: 0 found, 1 no admissible surface, 2 a refused file or setting,\n"
         "3 stopped (Ctrl+C).\n"}};

} // namespace
} // namespace keltora::cli
