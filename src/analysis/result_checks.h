// Checks of a finished search's critical result that the factor of safety itself cannot
// show: a critical surface whose slice bases run outside every soil block (a circle below
// the model's base where no arc-limit line holds it), and a minimum on the edge of the
// last grid searched (the true minimum may lie beyond it).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "analysis/results.h"
#include "geometry/block_polygons.h"
#include "model/model.h"

namespace keltora {

// The x range where the critical surface runs outside every soil or structure block
// polygon; nothing when it runs in soil all along. `circular`: the critical result is a
// circle (cx, cy, rr), whose lower arc counts wherever soil lies inside the circle above
// it; otherwise a straight line from (ex, ey) to (sx, sy).
struct OutsideRange {
    double from = 0.0, to = 0.0;
};
std::optional<OutsideRange> baseOutsideSoil(const SlopeModel& model, const PolygonTable& polygons,
                                            const SlipResult& critical, bool circular);

// The warnings for a valid run's critical result, in Japanese, one sentence each (empty
// when there is nothing to say). Never changes a factor of safety or a verdict.
std::vector<std::string> criticalResultWarnings(const SlopeModel& model,
                                                const PolygonTable& polygons,
                                                const CalculationResults& results, bool circular);

} // namespace keltora
