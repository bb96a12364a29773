// `keltora circle`: evaluates one trial circle of a section with its method settings and
// prints every mass as its dump lines.
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>

#include "analysis/bishop.h"
#include "analysis/circle_search.h"
#include "analysis/trial_circle.h"
#include "cli/commands.h"
#include "geometry/block_polygons.h"
#include "model/c_format.h"
#include "model/sdw_file.h"

namespace keltora::cli {
namespace {

int runCircle(const Args& argsIn)
{
    Options o(argsIn, "circle");
    const std::optional<Options::Circle> circle = o.circle(true);
    const bool accept = o.flag("--accept-warnings");
    if (!o.finish(1, 1)) return 2;
    const double cx = circle->cx, cy = circle->cy, rr = circle->rr;
    LoadedSection loaded = loadSection(o.files()[0], "circle", Damaged::Refuse, accept);
    if (!loaded.model) return 2;
    SlopeModel* model = loaded.model.get();
    warnAboutValues(*model);
    const int method = model->conditions.method;
    if (auto refused = TrialCircleEvaluator::refusal(*model)) {
        if (method == kMethodLineByAngle || method == kMethodLineBySegments)
            printMessage({*refused + ": evaluate one line with `keltora line FILE.SDW --start X,Y "
                                     "--angle A` or `--end X,Y`",
                          "break"});
        else
            printMessage({*refused, "break"}, method);
        return 2;
    }
    const PolygonTable polygons = buildPolygonTable(*model);
    const TrialCircle trial = TrialCircleEvaluator(*model, polygons).evaluate(cx, cy, rr);
    const DumpRecordFormatter format = trial.bishop ? formatBishopRecord : formatDumpRecord;
    std::printf("%s", cformat("circle centre (%.3f, %.3f) radius %.3f: %zu mass(es)\n", cx, cy, rr,
                              trial.masses.size())
                          .c_str());
    int n = 0;
    for (const TrialMass& m : trial.masses) {
        ++n;
        std::printf("mass %d (direction %+d)\n", n, m.mass.directionSign);
        std::printf("%s", format(m.mass.record).c_str());
        std::printf(
            "%s", cformat("  %s\n", !m.hasSlices ? "not stored: no slices"
                                    : m.stored   ? "stored by the search"
                                               : "not stored: f above the maximum factor of safety")
                      .c_str());
    }
    return 0;
}

const CommandRegistrar circle{
    {"circle", "circle FILE.SDW --centre X,Y --radius R",
     "evaluate one slip circle with the section's method settings and print its masses", runCircle,
     "  --centre X,Y       centre of the circle (m)\n"
     "  --radius R         radius (m), > 0\n" +
         std::string(kAcceptWarningsHelp) +
         "\nExit codes: 0 evaluated, 2 a refused file or setting.\n"}};

} // namespace
} // namespace keltora::cli
