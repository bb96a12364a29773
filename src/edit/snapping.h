// Snapping of clicks in the point and block modes: to an existing point near the cursor,
// else to a crossing of the grid on screen (only while the grid is shown), so that points
// and blocks land exactly where the engineer means them.
#pragma once

#include <string>

#include "edit/view_transform.h"
#include "model/model.h"

namespace keltora {

// How near (pixels) the cursor must be to a point or a grid crossing to snap to it.
inline constexpr int kSnapRadiusPixels = 8;

struct SnapResult {
    enum class Target { None, Point, Grid };
    Target target = Target::None;
    Point2 at;       // the snapped position (the raw position for None)
    int point = -1;  // the point's number for Target::Point
    // The status line's words for the target: "スナップ：点 12", "スナップ：グリッド (10.000,
    // 5.000)"; empty for None.
    std::string text() const;
};

// The position a click at `raw` (section metres) stands for under `view`. With `toPoints`,
// points come first (the nearest within the radius, the lowest number on a tie); then the
// crossings of the grid lines in use on screen while the grid is shown (both directions
// within the radius); otherwise the raw position.
SnapResult snapPosition(const SlopeModel& model, const ViewTransform& view, Point2 raw,
                        bool toPoints, int radiusPixels = kSnapRadiusPixels);

// Where the clicks of a mode snap: the point add and move targets to points and the grid;
// the block add, move and copy targets to the grid only (an inner point on a corner of its
// region would lie on the region's boundary). Modes that pick elements do not snap.
enum class SnapKind { None, GridOnly, PointsAndGrid };
SnapKind snapKindOfMode(int mode);

} // namespace keltora
