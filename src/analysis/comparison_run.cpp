// Every method on one circle, and the circle search by a comparison method.
#include "analysis/comparison_run.h"

#include <cmath>
#include <memory>

#include "analysis/bishop.h"
#include "analysis/calculation.h"
#include "analysis/circle_search.h"
#include "analysis/circle_slices.h"
#include "geometry/block_polygons.h"

namespace keltora {

namespace {

// Two mass ends count as the same when they agree this closely (they come from the same
// walk, so they agree to the last bit; the margin absorbs nothing else).
constexpr double kSameEnd = 1e-6;

bool sameEnds(const SlipResult& r, double sx, double ex)
{
    return std::fabs(r.sx - sx) <= kSameEnd && std::fabs(r.ex - ex) <= kSameEnd;
}

// The specified method `method` on the circle: f of the mass with ends (sx, ex).
ComparisonRow specifiedRow(const SlopeModel& model, const PolygonTable& polygons, int method,
                           const char* key, const char* name, double cx, double cy, double rr,
                           double sx, double ex)
{
    auto copy = std::make_unique<SlopeModel>(model);
    copy->conditions.method = method;
    std::unique_ptr<CircleEvaluator> evaluator;
    if (method == kMethodBishop || method == kMethodBishopModified)
        evaluator = std::make_unique<BishopEvaluator>(*copy, polygons);
    else
        evaluator = std::make_unique<FelleniusEvaluator>(*copy, polygons);
    std::vector<EvaluatedMass> masses;
    evaluator->evaluateCircle(0, cx, cy, rr, evaluator->buildSliceBreaks(cx), masses);
    ComparisonRow row;
    row.key = key;
    row.name = name;
    row.specified = true;
    row.result.status = SolutionStatus::NoSolution;
    for (const EvaluatedMass& m : masses)
        if (sameEnds(m.record, sx, ex)) {
            if (m.record.valid == 0) {
                row.result.status = SolutionStatus::InvalidMass;
            } else if (m.record.f < kNoSafetyFactor) {
                row.result.status = SolutionStatus::Solved;
                row.result.f = m.record.f;
                row.shownF = m.record.f;
            }
            break;
        }
    return row;
}

} // namespace

ComparisonTable compareOnCircle(const SlopeModel& model, double cx, double cy, double rr,
                                std::optional<std::pair<double, double>> ends)
{
    ComparisonTable t;
    t.cx = cx;
    t.cy = cy;
    t.rr = rr;
    const auto polygons = std::make_unique<PolygonTable>(buildPolygonTable(model));
    const ComparisonSection section(model, *polygons);
    t.decimals = section.section().decimals;
    const std::vector<ComparisonMass> masses = section.masses(0, cx, cy, rr, section.breaks(cx));
    const ComparisonMass* chosen = nullptr;
    const ComparisonMass* largest = nullptr;
    int index = 0, largestIndex = -1;
    for (const ComparisonMass& m : masses) {
        if (m.slices.empty()) continue;
        if (!chosen && ends && sameEnds(m.record, ends->first, ends->second)) {
            chosen = &m;
            t.mass = index;
        }
        if (!largest || m.drivingMoment > largest->drivingMoment) {
            largest = &m;
            largestIndex = index;
        }
        ++index;
    }
    if (!chosen) {
        chosen = largest;
        t.mass = largestIndex;
    }
    t.masses = index;
    if (!chosen) return t;
    t.sx = chosen->record.sx;
    t.ex = chosen->record.ex;
    t.directionSign = chosen->directionSign;

    t.rows.push_back(specifiedRow(model, *polygons, kMethodFellenius, "fellenius",
                                  "修正フェレニウス法", cx, cy, rr, t.sx, t.ex));
    t.rows.push_back(specifiedRow(model, *polygons, kMethodBishop, "bishop", "簡易ビショップ法", cx,
                                  cy, rr, t.sx, t.ex));
    t.rows.push_back(specifiedRow(model, *polygons, kMethodBishopModified, "bishop-modified",
                                  "簡易ビショップ法-修正式", cx, cy, rr, t.sx, t.ex));
    for (ComparisonMethod method : kComparisonMethods) {
        ComparisonRow row;
        row.key = std::string(comparisonKey(method));
        row.name = std::string(comparisonName(method));
        row.result = solveComparison(*chosen, method);
        if (row.result.solved()) row.shownF = truncateSafetyFactor(row.result.f, t.decimals);
        t.rows.push_back(std::move(row));
    }
    return t;
}

ComparisonSearch runComparisonSearch(const SlopeModel& model, ComparisonMethod method, int threads,
                                     CalculationResults& results, CalculationObserver* observer)
{
    ComparisonSearch out;
    results.clear();
    if (auto refused = checkModelValues(model)) {
        out.status = -1;
        out.messages.push_back(*refused);
        return out;
    }
    const CircleSearchSettings& settings = model.activeCircle();
    if (auto refused = checkCircleSettings(settings)) {
        out.status = -1;
        out.messages.push_back(*refused);
        return out;
    }
    const auto polygons = std::make_unique<PolygonTable>(buildPolygonTable(model));
    const auto evaluator = std::make_unique<ComparisonEvaluator>(model, *polygons, method);
    appendOutsideBlockWarnings(model, *polygons, out.messages);
    CircleSearchOptions options;
    options.threads = threads;
    options.writeDumps = false;
    const int status =
        runCircleSearch(model, settings, *evaluator, options, results, observer, out.messages);
    if (status != 0) {
        out.status = -2;
        return out;
    }
    const SlipResult* best = nullptr;
    for (const std::vector<SlipResult>& table : results.tables)
        for (const SlipResult& r : table)
            if (r.f < kNoSafetyFactor && (!best || r.f < best->f)) best = &r;
    if (best) {
        out.hasCritical = true;
        out.critical = *best;
    }
    return out;
}

} // namespace keltora
