// `keltora compare`: every method (the specified circular methods and the comparison
// methods) on the critical circle of the section's own calculation or on a given circle.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>

#include "analysis/calculation.h"
#include "analysis/comparison_run.h"
#include "cli/commands.h"
#include "cli/comparison_support.h"
#include "model/c_format.h"
#include "output/comparison_table.h"

namespace keltora::cli {

std::optional<SlipResult> sectionCriticalCircle(const SlopeModel& model, int threads,
                                                const char* command)
{
    namespace fs = std::filesystem;
    // The section's own calculation writes its dumps; they go to a folder of our own that
    // is removed afterwards, so that the user's files stay as they are.
    std::error_code ec;
    const fs::path base = fs::temp_directory_path(ec);
    fs::path dir;
    for (int n = 0; n < 1000 && dir.empty(); ++n) {
        const fs::path d =
            base / cformat("keltora-%s-%d-%d", command, static_cast<int>(::getpid()), n);
        if (fs::create_directory(d, ec)) dir = d;
    }
    if (dir.empty()) {
        std::fprintf(stderr, "keltora %s: no temporary folder for the section's calculation\n",
                     command);
        return std::nullopt;
    }
    CalcOptions options;
    options.workDir = dir;
    options.threads = threads;
    auto results = std::make_unique<CalculationResults>();
    const CalcOutcome outcome = calculate(model, *results, options);
    fs::remove_all(dir, ec);
    if (outcome.status != 0 || !results->hasCritical) {
        for (const Message& m : outcome.messages)
            printMessage(m, model.conditions.method);
        std::fprintf(stderr, "keltora %s: the section's calculation gave no critical circle\n",
                     command);
        return std::nullopt;
    }
    return results->critical;
}

namespace {

int runCompare(const Args& argsIn)
{
    Options o(argsIn, "compare");
    const std::optional<Options::Circle> circle = o.circle(false);
    const bool json = o.flag("--json");
    const std::optional<int> threads = o.integer("--threads", 1, 256);
    const bool accept = o.flag("--accept-warnings");
    if (!o.finish(1, 1)) return 2;
    LoadedSection loaded = loadSection(o.files()[0], "compare", Damaged::Refuse, accept);
    if (!loaded.model) return 2;
    const SlopeModel& model = *loaded.model;
    warnAboutValues(model);
    if (auto refused = checkModelValues(model)) {
        printMessage(*refused, model.conditions.method);
        return 2;
    }

    std::optional<std::pair<double, double>> ends;
    double cx = circle ? circle->cx : 0.0, cy = circle ? circle->cy : 0.0;
    double rr = circle ? circle->rr : 0.0;
    if (!circle) {
        const int method = model.conditions.method;
        if (method == kMethodLineByAngle || method == kMethodLineBySegments) {
            std::fprintf(stderr,
                         "keltora compare: the section's method %d is a straight slip; "
                         "give a circle with --centre X,Y --radius R\n",
                         method);
            return 2;
        }
        const std::optional<SlipResult> critical =
            sectionCriticalCircle(model, threads.value_or(0), "compare");
        if (!critical) return 2;
        cx = critical->cx;
        cy = critical->cy;
        rr = critical->rr;
        ends = std::pair{critical->sx, critical->ex};
    }
    const ComparisonTable table = compareOnCircle(model, cx, cy, rr, ends);
    const std::string text = json ? comparisonJson(table) : comparisonText(table);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return table.mass >= 0 ? 0 : 2;
}

const CommandRegistrar compare{
    {"compare", "compare FILE.SDW [--centre X,Y --radius R] [--json] [--threads N]",
     "every method (specified and comparison) on the section's critical circle or on a given "
     "circle",
     runCompare,
     "  --centre X,Y       centre of the circle (m); with --radius. Without them the\n"
     "                     section's own calculation finds its critical circle (its dump\n"
     "                     files go to a temporary folder that is removed)\n"
     "  --radius R         radius (m), > 0\n"
     "  --json             one JSON object per method (method, name, F, lambda,\n"
     "                     iterations, status, reason) instead of the table\n"
     "  --threads N        threads of the section's own search, 1..256 (default: all)\n" +
         std::string(kAcceptWarningsHelp) +
         "\nMethods: fellenius, bishop, bishop-modified (the section file's methods, as their\n"
         "searches evaluate the circle), spencer, mp-constant, mp-halfsine, janbu,\n"
         "janbu-corrected, bishop-textbook. A method without an admissible solution shows\n"
         "no factor of safety but its reason (no convergence, no solution, a negative normal\n"
         "force at a slice base, m_alpha below 0.2).\n\n"
         "Exit codes: 0 compared, 2 no sliding mass on the circle, a refused file or setting.\n"}};

} // namespace
} // namespace keltora::cli
