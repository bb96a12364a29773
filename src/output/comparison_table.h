// The comparison of every method on one circle as text (a table, one line per method) and
// as JSON (one object per method), for the command line and the main window.
#pragma once

#include <string>

#include "analysis/comparison_run.h"

namespace keltora {

// The factor of safety of a row as shown ("2.073"), or "-" without one.
std::string shownFactor(const ComparisonRow& row, int decimals);
// lambda of a row ("0.245"), or "-" for a method without it or without a solution.
std::string shownLambda(const ComparisonRow& row);
// The status of a row in words: "規定" for a specified method with a factor, "収束" for a
// solved comparison method, else the reason.
std::string shownStatus(const ComparisonRow& row);

std::string comparisonText(const ComparisonTable& table);
std::string comparisonJson(const ComparisonTable& table);

} // namespace keltora
