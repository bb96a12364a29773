// One trial circle by the section's circular method.
#include "analysis/trial_circle.h"

#include "analysis/bishop.h"
#include "analysis/circle_slices.h"
#include "model/c_format.h"

namespace keltora {

std::optional<std::string> TrialCircleEvaluator::refusal(const SlopeModel& model)
{
    const int method = model.conditions.method;
    if (method == kMethodLineByAngle || method == kMethodLineBySegments)
        return cformat("method %d is a straight slip", method);
    if (method != kMethodFellenius && method != kMethodTschebotarioff && method != kMethodBishop &&
        method != kMethodBishopModified)
        return std::string("cm.kt != 0,1,2,4");
    return std::nullopt;
}

TrialCircleEvaluator::TrialCircleEvaluator(const SlopeModel& model, const PolygonTable& polygons)
    : model_(model)
{
    const int method = model.conditions.method;
    bishop_ = method == kMethodBishop || method == kMethodBishopModified;
    if (bishop_)
        evaluator_ = std::make_unique<BishopEvaluator>(model, polygons);
    else
        evaluator_ = std::make_unique<FelleniusEvaluator>(model, polygons);
}

TrialCircle TrialCircleEvaluator::evaluate(double cx, double cy, double rr) const
{
    TrialCircle t;
    t.cx = cx;
    t.cy = cy;
    t.rr = rr;
    t.bishop = bishop_;
    std::vector<EvaluatedMass> masses;
    evaluator_->evaluateCircle(0, cx, cy, rr, evaluator_->buildSliceBreaks(cx), masses);
    const double maxFs = model_.conditions.maxSafetyFactor;
    for (const EvaluatedMass& m : masses) {
        TrialMass tm;
        tm.mass = m;
        tm.hasSlices = m.record.sx > -999999.0;
        tm.stored = tm.hasSlices && m.record.f <= maxFs;
        if (tm.hasSlices && m.record.f < kNoSafetyFactor &&
            (t.governing < 0 ||
             m.record.f < t.masses[static_cast<std::size_t>(t.governing)].mass.record.f))
            t.governing = static_cast<int>(t.masses.size());
        t.masses.push_back(tm);
    }
    return t;
}

} // namespace keltora
