// The factor of safety while editing: the section's search run on a copy of the model,
// without files and without touching the document's results, cancelled when the section
// changes again. What it shows: the panel text and the preview's critical surface.
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "analysis/slip_result.h"
#include "model/model.h"

namespace keltora {

struct PreviewResult {
    bool cancelled = false;             // superseded before it ended: shows nothing
    std::optional<double> f;            // the critical factor of safety (cut to the decimals)
    int decimals = 3;                   // of the factor of safety
    std::string why;                    // why there is none (the search's own message)
    std::vector<Point2> surface;        // the critical surface (section metres), polyline
};

// Runs the search of the model's method on `model` (a copy the caller owns) with no files
// written; stops early when `cancel` becomes true. `threads` as the calculation's option.
PreviewResult runPreview(const SlopeModel& model, const std::atomic<bool>& cancel, int threads = 1);

// The status panel: "試算 Fs = 1.234", with "（計算中…）" while a newer run is under way
// (the value is the last one known, "－" before any), or why no value could be found.
std::string previewPanelText(const std::optional<PreviewResult>& last, bool running);

// The surface drawn for a critical result: for circles the two radii to the ends of the
// mass over soil and the arc between them below the centre; for straight slips the slip
// line from its start point.
std::vector<Point2> previewSurface(const SlipResult& critical, int method);

} // namespace keltora
