// The comparison table as text and as JSON.
#include "output/comparison_table.h"

#include "model/c_format.h"
#include "output/batch_summary.h"

namespace keltora {

std::string shownFactor(const ComparisonRow& row, int decimals)
{
    if (!row.result.solved() || !(row.shownF < kNoSafetyFactor)) return "-";
    return cformat("%.*f", decimals, row.shownF);
}

std::string shownLambda(const ComparisonRow& row)
{
    if (row.specified || !hasLambda(row.result.method) || !row.result.solved()) return "-";
    return cformat("%.4f", row.result.lambda);
}

std::string shownStatus(const ComparisonRow& row)
{
    if (row.specified && row.result.solved()) return "規定の方法";
    std::string s(statusText(row.result.status));
    if (row.result.status == SolutionStatus::NegativeNormal ||
        row.result.status == SolutionStatus::SmallMAlpha)
        s += cformat("（x=%.3f のスライス）", row.result.badX);
    if (row.result.status == SolutionStatus::ThrustOutside)
        s += cformat("（x=%.3f の側面）", row.result.badX);
    return s;
}

std::string comparisonText(const ComparisonTable& t)
{
    std::string out = cformat("circle centre (%.3f, %.3f) R = %.3f", t.cx, t.cy, t.rr);
    if (t.mass < 0) return out + ": no sliding mass\n";
    out += cformat(": mass %d of %d, x %.3f .. %.3f, slides towards %s\n", t.mass + 1, t.masses,
                   t.ex, t.sx, t.directionSign > 0 ? "-x" : "+x");
    out += cformat("%-16s %-9s %-8s %-6s %s\n", "method", "F", "lambda", "iter", "name / status");
    for (const ComparisonRow& r : t.rows) {
        const std::string iter =
            r.specified ? std::string("-") : cformat("%d", r.result.iterations);
        out += cformat("%-16s %-9s %-8s %-6s %s: %s\n", r.key.c_str(),
                       shownFactor(r, t.decimals).c_str(), shownLambda(r).c_str(), iter.c_str(),
                       r.name.c_str(), shownStatus(r).c_str());
    }
    return out;
}

std::string comparisonJson(const ComparisonTable& t)
{
    std::string out = "{\n";
    out += cformat("  \"circle\": {\"x\": %.3f, \"y\": %.3f, \"radius\": %.3f},\n", t.cx, t.cy, t.rr);
    out += cformat("  \"masses\": %d,\n", t.masses);
    if (t.mass >= 0)
        out += cformat("  \"mass\": {\"index\": %d, \"left_x\": %.3f, \"right_x\": %.3f, "
                       "\"direction\": %d},\n",
                       t.mass + 1, t.ex, t.sx, t.directionSign);
    else
        out += "  \"mass\": null,\n";
    out += "  \"methods\": [";
    for (std::size_t i = 0; i < t.rows.size(); ++i) {
        const ComparisonRow& r = t.rows[i];
        const bool solved = r.result.solved();
        const bool lambda = !r.specified && hasLambda(r.result.method) && solved;
        out += i ? ",\n" : "\n";
        out += "    {\"method\": " + jsonString(r.key) + ", \"name\": " + jsonString(r.name);
        out += std::string(", \"specified\": ") + (r.specified ? "true" : "false");
        out += ", \"F\": " + jsonNumber(solved, r.shownF, t.decimals);
        out += ", \"F_exact\": " + jsonNumber(solved && !r.specified, r.result.f, 6);
        out += ", \"lambda\": " + jsonNumber(lambda, r.result.lambda, 6);
        out += ", \"iterations\": " +
               (r.specified ? std::string("null") : cformat("%d", r.result.iterations));
        out += ", \"status\": " + jsonString(std::string(statusKey(r.result.status)));
        out += ", \"reason\": " + (solved ? std::string("null") : jsonString(shownStatus(r)));
        out += "}";
    }
    out += "\n  ]\n}\n";
    return out;
}

} // namespace keltora
