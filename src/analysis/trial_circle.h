// One trial circle of a section evaluated by the section's own circular method, as the
// search would evaluate it: every mass the circle cuts out with its record, whether the
// search would store it, and the mass that governs (the lowest factor of safety).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/circle_evaluator.h"
#include "analysis/slip_result.h"
#include "geometry/block_polygons.h"
#include "model/model.h"

namespace keltora {

struct TrialMass {
    EvaluatedMass mass;
    bool hasSlices = false;
    bool stored = false; // the search would store it (slices, f not above the maximum)
};

struct TrialCircle {
    double cx = 0, cy = 0, rr = 0;
    bool bishop = false; // records in the simplified Bishop method's dump layout
    std::vector<TrialMass> masses;
    int governing = -1; // the mass with slices and the lowest f (first among equals); -1 none
};

// The section's circular method prepared once for many circles (the circle mode of the
// window evaluates one per mouse move). The model and polygons must outlive it.
class TrialCircleEvaluator {
  public:
    // Why the section's method evaluates no circle (a straight slip, an unknown method);
    // empty when it does.
    static std::optional<std::string> refusal(const SlopeModel& model);

    // The section must not be refused.
    TrialCircleEvaluator(const SlopeModel& model, const PolygonTable& polygons);
    TrialCircle evaluate(double cx, double cy, double rr) const;
    bool bishop() const { return bishop_; }

  private:
    const SlopeModel& model_;
    bool bishop_ = false;
    std::unique_ptr<CircleEvaluator> evaluator_;
};

} // namespace keltora
