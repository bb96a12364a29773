// `keltora verify`: the bundled verification problems, each by the methods it applies to,
// program against referee with pass or fail, so that an installation can be checked
// before a result is signed.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/calculation.h"
#include "analysis/comparison_run.h"
#include "analysis/noncircular_search.h"
#include "cli/commands.h"
#include "cli/comparison_support.h"
#include "model/c_format.h"
#include "model/safe_file.h"
#include "model/sdw_file.h"
#include "model/section_settings.h"

namespace keltora::cli {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPackFile = "verify.txt";

// One line of the pack: a section, a method, a fixed circle or the section's search, the
// referee value with its tolerance in percent, and where the referee comes from.
struct Check {
    int line = 0;
    std::string file, method, surface, source, refereeText;
    double referee = 0, tolerance = 0;
    bool circle = false;
    bool noncircular = false; // the non-circular search (settings beside the section)
    double cx = 0, cy = 0, rr = 0;
};

std::string trimmed(const std::string& s)
{
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

std::vector<std::string> fields(const std::string& line)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const auto bar = line.find('|', start);
        out.push_back(trimmed(line.substr(start, bar - start)));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    return out;
}

bool parseNumber(const std::string& text, double& v)
{
    char tail = 0;
    return cscan(text.c_str(), "%lf%c", &v, &tail) == 1 && std::isfinite(v);
}

// Reads the pack; an unreadable line is an error (the pack is ours, it must be whole).
std::optional<std::vector<Check>> readPack(const fs::path& path)
{
    std::string error;
    const auto bytes = readWholeFile(path, &error, 1u << 20);
    if (!bytes) {
        std::fprintf(stderr, "keltora verify: %s: %s\n", fullPath(path).c_str(), error.c_str());
        return std::nullopt;
    }
    std::vector<Check> checks;
    int n = 0;
    std::size_t pos = 0;
    while (pos < bytes->size()) {
        const auto nl = bytes->find('\n', pos);
        const std::string line =
            trimmed(bytes->substr(pos, nl == std::string::npos ? std::string::npos : nl - pos));
        pos = nl == std::string::npos ? bytes->size() : nl + 1;
        ++n;
        if (line.empty() || line[0] == '#') continue;
        const std::vector<std::string> f = fields(line);
        Check c;
        c.line = n;
        bool ok = f.size() == 6;
        if (ok) {
            c.file = f[0];
            c.method = f[1];
            c.surface = f[2];
            c.source = f[5];
            c.refereeText = f[3];
            ok = parseNumber(f[3], c.referee) && parseNumber(f[4], c.tolerance);
        }
        if (ok && c.surface.rfind("circle ", 0) == 0) {
            c.circle = true;
            char tail = 0;
            ok = cscan(c.surface.c_str() + 7, "%lf,%lf,%lf%c", &c.cx, &c.cy, &c.rr, &tail) == 3 &&
                 c.rr > 0;
        } else if (ok) {
            c.noncircular = c.surface == "noncircular";
            ok = c.surface == "search" || c.noncircular;
        }
        if (!ok) {
            std::fprintf(stderr,
                         "keltora verify: %s:%d: not a check (FILE | METHOD | circle X,Y,R, "
                         "search or noncircular | REFEREE | TOLERANCE %% | SOURCE)\n",
                         fullPath(path).c_str(), n);
            return std::nullopt;
        }
        checks.push_back(c);
    }
    return checks;
}

// The specified method codes by name; "line" is the section's own straight-slip method.
std::optional<int> specifiedCode(const std::string& method, const SlopeModel& model)
{
    if (method == "fellenius") return kMethodFellenius;
    if (method == "bishop") return kMethodBishop;
    if (method == "bishop-modified") return kMethodBishopModified;
    if (method == "line") return model.conditions.method;
    return std::nullopt;
}

// Our factor of safety for one check (as shown: cut to the section's decimals), or why
// there is none.
std::optional<double> ours(const Check& c, const SlopeModel& section, const fs::path& folder,
                           int threads, std::string& why)
{
    auto model = std::make_unique<SlopeModel>(section);
    if (c.noncircular) {
        const std::optional<ComparisonMethod> method = comparisonMethodFromKey(c.method);
        if (!method || !suitsNoncircular(*method)) {
            why = "not a method for non-circular surfaces: " + c.method;
            return std::nullopt;
        }
        const SettingsReadResult read = readSectionSettings(sectionSettingsPath(folder / c.file));
        if (read.error) {
            why = read.error->text;
            return std::nullopt;
        }
        const NoncircularOptions options = noncircularOptions(read.settings.noncircular);
        NoncircularOptions o = options;
        o.method = *method;
        o.threads = threads;
        const NoncircularSearch s = runNoncircularSearch(*model, o);
        if (!s.hasCritical) {
            why = "no non-circular surface";
            return std::nullopt;
        }
        return truncateSafetyFactor(s.critical.f, model->draw.decimals[0]);
    }
    const std::optional<int> code = specifiedCode(c.method, *model);
    const std::optional<ComparisonMethod> comparison = comparisonMethodFromKey(c.method);
    if (!code && !comparison) {
        why = "unknown method " + c.method;
        return std::nullopt;
    }
    if (c.circle) {
        const ComparisonTable t = compareOnCircle(*model, c.cx, c.cy, c.rr);
        for (const ComparisonRow& r : t.rows)
            if (r.key == c.method) {
                if (r.result.solved()) return r.shownF;
                why = std::string(statusText(r.result.status));
                return std::nullopt;
            }
        why = "no sliding mass on the circle";
        return std::nullopt;
    }
    if (code) {
        model->conditions.method = *code;
        const std::optional<SlipResult> critical = sectionCriticalCircle(*model, threads, "verify");
        if (!critical) {
            why = "no critical result";
            return std::nullopt;
        }
        return critical->f;
    }
    auto results = std::make_unique<CalculationResults>();
    const ComparisonSearch s = runComparisonSearch(*model, *comparison, threads, *results);
    if (!s.hasCritical) {
        why = "no critical circle";
        return std::nullopt;
    }
    return s.critical.f;
}

// Where the pack is: --dir, else beside an installed program (share/keltora/examples/
// verification), else, for a program run from its build tree, the source tree's examples.
fs::path packFolder(const std::string& dir)
{
    if (!dir.empty()) return dir;
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const fs::path installed =
            (self.parent_path() / ".." / "share" / "keltora" / "examples" / "verification")
                .lexically_normal();
        if (fs::is_regular_file(installed / kPackFile, ec)) return installed;
#if defined(KELTORA_BUILD_DIR) && defined(KELTORA_SOURCE_EXAMPLES_DIR)
        const fs::path build = fs::path(KELTORA_BUILD_DIR).lexically_normal();
        const fs::path program = self.parent_path().lexically_normal();
        const auto [b, p] =
            std::mismatch(build.begin(), build.end(), program.begin(), program.end());
        if (b == build.end()) return fs::path(KELTORA_SOURCE_EXAMPLES_DIR) / "verification";
#endif
    }
    return fs::path("examples") / "verification";
}

int runVerify(const Args& argsIn)
{
    Options o(argsIn, "verify");
    std::string dir;
    o.value("--dir", dir);
    const std::optional<int> threads = o.integer("--threads", 1, 256);
    if (!o.finish(0, 0)) return 2;
    const fs::path folder = packFolder(dir);
    const auto checks = readPack(folder / kPackFile);
    if (!checks) return 2;
    std::printf("KELTORA verification pack: %s (%zu checks)\n",
                fullPath(folder / kPackFile).c_str(), checks->size());
    const auto started = std::chrono::steady_clock::now();
    int passed = 0, failed = 0;
    for (const Check& c : *checks) {
        std::string why;
        std::optional<double> f;
        auto model = std::make_unique<SlopeModel>();
        resetModel(*model);
        const ReadResult read = readDataFile(*model, folder / c.file);
        if (read.status != 0 || !read.fileWarnings.empty())
            why = "the section did not read cleanly";
        else
            f = ours(c, *model, folder, threads.value_or(0), why);
        const std::string surface = c.circle
                                        ? cformat("circle (%g, %g) R %g", c.cx, c.cy, c.rr)
                                        : std::string(c.noncircular ? "noncircular" : "search");
        std::string line;
        bool pass = false;
        if (f) {
            const double diff = (*f - c.referee) / c.referee * 100;
            pass = std::fabs(diff) <= c.tolerance + 1e-9;
            line =
                cformat("%-4s  %-20s %-16s %-26s referee %-6s  ours %6.3f  %+6.2f %%  (within "
                        "%.1f %%)  %s",
                        pass ? "PASS" : "FAIL", c.file.c_str(), c.method.c_str(), surface.c_str(),
                        c.refereeText.c_str(), *f, diff, c.tolerance, c.source.c_str());
        } else {
            line = cformat("FAIL  %-20s %-16s %-26s referee %-6s  ours none (%s)  %s",
                           c.file.c_str(), c.method.c_str(), surface.c_str(), c.refereeText.c_str(),
                           why.c_str(), c.source.c_str());
        }
        (pass ? passed : failed)++;
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("%d checks: %d passed, %d failed (%.1f s)\n", passed + failed, passed, failed,
                seconds);
    return failed == 0 ? 0 : 1;
}

const CommandRegistrar verify{
    {"verify", "verify [--dir DIR] [--threads N]",
     "run the bundled verification problems by every method they apply to, program against "
     "referee; exit 0 all passed, 1 a check failed",
     runVerify,
     "  --dir DIR          the folder of the pack (verify.txt and its sections); default:\n"
     "                     the pack installed with the program\n"
     "  --threads N        threads of the searches, 1..256 (default: all cores)\n\n"
     "Each line of verify.txt names a section, a method (fellenius, bishop, bishop-modified,\n"
     "line for the section's straight-slip method, or a comparison method), a fixed circle\n"
     "or the section's own search (\"noncircular\": the non-circular search with the\n"
     "settings beside the section), the referee factor of safety, the tolerance in percent\n"
     "and the source. No file is written beside the sections.\n\n"
     "Exit codes: 0 every check passed, 1 a check failed, 2 the pack could not be read.\n"}};

} // namespace
} // namespace keltora::cli
