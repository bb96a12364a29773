// What the commands of the comparison methods share: the critical circle of a section's own
// calculation, found without leaving its dump files behind.
#pragma once

#include <optional>

#include "analysis/slip_result.h"
#include "model/model.h"

namespace keltora::cli {

// Runs the section's own calculation in a temporary folder (removed afterwards) and returns
// its critical result; prints why and returns nothing when there is none.
std::optional<SlipResult> sectionCriticalCircle(const SlopeModel& model, int threads,
                                                const char* command);

} // namespace keltora::cli
