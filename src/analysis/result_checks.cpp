// Checks of the critical result: the slice bases sampled along the critical surface against
// the block polygons, and the last grid's minimum against the grid's edges.
#include "analysis/result_checks.h"

#include <algorithm>
#include <cmath>

#include "model/c_format.h"

namespace keltora {
namespace {

// A base that runs along a block's boundary line counts as inside: it is also tried this
// far above its own level.
constexpr double kAboveBase = 0.001;
// The most sample points along one surface (a slice width of 1 mm over 4 km).
constexpr int kMaxSamples = 4000;
constexpr int kMinSamples = 20;
// Points tried inside the circle above the arc, to tell soil above it.
constexpr int kColumnSamples = 24;
// A centre this close to a grid line lies on it.
constexpr double kOnGridEdge = 0.001;

bool inSoil(const SlopeModel& model, const PolygonTable& polygons, double x, double y)
{
    for (int b = 0; b < std::min(model.blockCount, kMaxBlocks); ++b) {
        const BlockPolygon& p = polygons.blocks[static_cast<std::size_t>(b)];
        const int kind = model.blocks[static_cast<std::size_t>(b)].kind;
        if (p.edges <= 0 || (kind != kSoilBlock && kind != kStructureBlock)) continue;
        if (x < p.xmin || x > p.xmax || y > p.ymax + kAboveBase || y < p.ymin - kAboveBase)
            continue;
        if (polygonContains(model, p.points, x, y) ||
            polygonContains(model, p.points, x, y + kAboveBase))
            return true;
    }
    return false;
}

} // namespace

std::optional<OutsideRange> baseOutsideSoil(const SlopeModel& model, const PolygonTable& polygons,
                                            const SlipResult& c, bool circular)
{
    // A circle: its lower arc over the blocks' width. Wherever soil lies inside the circle
    // above the arc, the arc is the slip surface there and must run in soil itself; a
    // circle that passes below the model's base has soil above an arc in no soil. Where no
    // soil lies above the arc (beyond the ground surface) it is no slip surface at all.
    // A straight slip line: the line itself between its two ends.
    double from = 0.0, to = 0.0;
    if (circular) {
        double xmin = 0.0, xmax = 0.0;
        bool any = false;
        for (int b = 0; b < std::min(model.blockCount, kMaxBlocks); ++b) {
            const BlockPolygon& p = polygons.blocks[static_cast<std::size_t>(b)];
            if (p.edges <= 0) continue;
            xmin = any ? std::min(xmin, p.xmin) : p.xmin;
            xmax = any ? std::max(xmax, p.xmax) : p.xmax;
            any = true;
        }
        if (!any || !(c.rr > 0.0)) return std::nullopt;
        from = std::max(xmin, c.cx - c.rr);
        to = std::min(xmax, c.cx + c.rr);
    } else {
        from = std::min(c.ex, c.sx);
        to = std::max(c.ex, c.sx);
    }
    if (!(to > from) || !std::isfinite(from) || !std::isfinite(to)) return std::nullopt;
    const double width = model.conditions.sliceWidth > 0.0 ? model.conditions.sliceWidth : 0.1;
    const int n = static_cast<int>(
        std::clamp(std::ceil((to - from) / width), double(kMinSamples), double(kMaxSamples)));
    const double step = (to - from) / n;
    std::optional<OutsideRange> out;
    for (int i = 0; i < n; ++i) {
        const double x = from + (i + 0.5) * step;
        double y = 0.0;
        if (circular) {
            const double d = x - c.cx;
            const double half = std::sqrt(std::max(0.0, c.rr * c.rr - d * d));
            y = c.cy - half;
            if (inSoil(model, polygons, x, y)) continue;
            bool soilAbove = false;
            for (int k = 1; k <= kColumnSamples && !soilAbove; ++k)
                soilAbove = inSoil(model, polygons, x, y + 2.0 * half * k / (kColumnSamples + 1));
            if (!soilAbove) continue;
        } else {
            y = c.ey + (c.sy - c.ey) * (x - c.ex) / (c.sx - c.ex);
            if (inSoil(model, polygons, x, y)) continue;
        }
        const double lo = x - 0.5 * step, hi = x + 0.5 * step;
        if (!out)
            out = OutsideRange{lo, hi};
        else
            out->to = hi;
    }
    return out;
}

std::vector<std::string> criticalResultWarnings(const SlopeModel& model,
                                                const PolygonTable& polygons,
                                                const CalculationResults& results, bool circular)
{
    std::vector<std::string> out;
    if (results.validFlag != kResultsValid || !results.hasCritical) return out;
    if (auto r = baseOutsideSoil(model, polygons, results.critical, circular))
        out.push_back(cformat("臨界すべり面の一部が土質ブロックの外を通っています（x = %s 〜 %s "
                              "m）。円弧制限線を確認してください。",
                              cformat("%.3f", r->from).c_str(), cformat("%.3f", r->to).c_str()));
    if (circular && results.gridsRun > 0) {
        const auto g = static_cast<std::size_t>(std::min(results.gridsRun, kMaxGrids) - 1);
        const SearchGrid& grid = results.grids[g];
        const GridMinimum& m = results.minima[g];
        auto onEdge = [](double v, double lo, double hi) {
            return hi - lo > kOnGridEdge &&
                   (std::fabs(v - lo) < kOnGridEdge || std::fabs(v - hi) < kOnGridEdge);
        };
        auto edgeCentre = [&](double x, double y) {
            return onEdge(x, grid.xmin, grid.xmax) || onEdge(y, grid.ymin, grid.ymax);
        };
        // A minimum that an inside centre of the grid attains as well (a plateau) is
        // bracketed by the grid: only a minimum found on the edge alone is named.
        bool alsoInside = false;
        for (const SlipResult& rec : results.tables[g])
            if (rec.f <= m.f && !edgeCentre(rec.cx, rec.cy)) {
                alsoInside = true;
                break;
            }
        if (m.f < kNoSafetyFactor && edgeCentre(m.cx, m.cy) && !alsoInside)
            out.push_back(cformat(
                "最後に探索した第%d次格子の最小安全率の円弧中心 (%s, %s) が格子の端にあります。"
                "格子の外により小さい安全率があるかもしれません。円弧中心の範囲を確認してくだ"
                "さい。",
                static_cast<int>(g) + 1, cformat("%.3f", m.cx).c_str(),
                cformat("%.3f", m.cy).c_str()));
    }
    return out;
}

} // namespace keltora
