// The circle search by a comparison method from the window: what a finished search leaves
// beside the section's own results, when it goes, and the texts and the drawing of its
// critical circle.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/comparison_methods.h"
#include "analysis/results.h"
#include "model/message.h"
#include "model/model.h"

namespace keltora {

// Why the section cannot be searched by a comparison method (a straight slip has no
// circles); empty when it can.
std::optional<std::string> comparisonSearchRefusal(const SlopeModel& model);

// A finished search by a comparison method. Its per-grid tables hold, for every stored
// mass, the method's factor of safety or kNoSafetyFactor where the method has no admissible
// solution; `critical` is the lowest factor of safety found.
struct ComparisonSearchResult {
    ComparisonMethod method = ComparisonMethod::Spencer;
    std::shared_ptr<const CalculationResults> results; // never null
    bool hasCritical = false;
    SlipResult critical;
    int decimals = 3; // of the section's factors of safety
};

// Keeps the last comparison search beside the section's own results. The result belongs to
// the section as it was searched: any change of the section, of its results (a new
// calculation by its own method) or a new comparison search lets it go.
class ComparisonSearchKeeper {
  public:
    // A search starts: an earlier result goes at once.
    void started(ComparisonMethod method);
    // The search ended with `status` (0 ran, -1 refused, -2 aborted) and its `results`
    // (the critical circle in results.critical when results.hasCritical). Only a search that
    // ran is kept. Returns the message that tells the user how it ended; `messages` are the
    // run's own (refusals, warnings), shown before it.
    Message finished(int status, std::shared_ptr<const CalculationResults> results,
                     int decimals);
    // The section or its own results changed.
    void sectionChanged() { current_.reset(); }

    const ComparisonSearchResult* current() const { return current_ ? &*current_ : nullptr; }
    bool running() const { return running_; }

  private:
    std::optional<ComparisonSearchResult> current_;
    ComparisonMethod method_ = ComparisonMethod::Spencer;
    bool running_ = false;
};

// The label of the critical circle over the section: "スペンサー法 Fs=1.234".
std::string comparisonCircleLabel(const ComparisonSearchResult& result);

// The slip surface of a critical result: the arc of its circle below the centre from the
// right end of the mass to its left end, as `segments` chords (segments + 1 points).
std::vector<Point2> slipSurfaceArc(const SlipResult& result, int segments);

} // namespace keltora
