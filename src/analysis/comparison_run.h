// Running the comparison methods on a section: every method (the specified circular
// methods and the comparison methods) on one circle, and the circle search by one
// comparison method.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "analysis/comparison_methods.h"
#include "analysis/observer.h"
#include "analysis/results.h"
#include "model/message.h"
#include "model/model.h"

namespace keltora {

// One row of the comparison table.
struct ComparisonRow {
    std::string key;                 // "fellenius", "bishop", "bishop-modified" or a comparison key
    std::string name;                // shown to users
    bool specified = false;          // one of the section file's methods
    MethodResult result;             // for a specified method: f and Solved, or NoSolution
    double shownF = kNoSafetyFactor; // f cut to the section's decimals (kNoSafetyFactor: none)
};

struct ComparisonTable {
    double cx = 0, cy = 0, rr = 0;
    int masses = 0;        // masses with slices that the circle cuts out
    int mass = -1;         // the one compared (index among them), -1: none
    double sx = 0, ex = 0; // its ends
    int directionSign = 1;
    int decimals = 3;
    std::vector<ComparisonRow> rows;
};

// Every method on circle (cx, cy, rr). The mass compared is the one whose right and left
// ends are `ends` (the critical mass of a search) when given and found, else the mass with
// the largest driving moment. The specified rows are the modified Fellenius method and the
// simplified Bishop method and its modified formula, as the search of each evaluates the
// circle.
ComparisonTable compareOnCircle(const SlopeModel& model, double cx, double cy, double rr,
                                std::optional<std::pair<double, double>> ends = std::nullopt);

// The circle search of the section (its own circle settings, grids, refinements and
// extension rules) by a comparison method. No dump file is written. Returns 0, -1 when the
// settings or values are refused (a message says why) or -2 when aborted. The critical
// circle is the lowest stored factor of safety, the first one stored among equals.
struct ComparisonSearch {
    int status = 0;
    bool hasCritical = false;
    SlipResult critical;
    MessageList messages;
};
ComparisonSearch runComparisonSearch(const SlopeModel& model, ComparisonMethod method, int threads,
                                     CalculationResults& results,
                                     CalculationObserver* observer = nullptr);

} // namespace keltora
