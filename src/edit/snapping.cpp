// Snapping of the placing clicks.
#include "edit/snapping.h"

#include <algorithm>
#include <cmath>

#include "edit/edit_session.h"
#include "edit/screen_display.h"
#include "model/c_format.h"

namespace keltora {

std::string SnapResult::text() const
{
    switch (target) {
    case Target::Point: return cformat("スナップ：点 %d", point);
    // Each coordinate shows three decimals, for example "(10.000, 5.000)".
    case Target::Grid: return cformat("スナップ：グリッド (%4.3f, %4.3f)", at.x, at.y);
    case Target::None: break;
    }
    return {};
}

SnapResult snapPosition(const SlopeModel& model, const ViewTransform& view, Point2 raw,
                        bool toPoints, int radiusPixels)
{
    SnapResult r;
    r.at = raw;
    const double scale = view.scale();
    if (!(scale > 0.0) || !std::isfinite(raw.x) || !std::isfinite(raw.y)) return r;
    // The pixel radius is divided by the scale. For example, 8 pixels at a scale of 40 gives a
    // reach of 0.2.
    const double reach = radiusPixels / scale; // metres
    if (toPoints) {
        // Squared distances are compared with reach squared, so no square root is needed.
        double best = reach * reach;
        const int count = std::clamp(model.pointCount, 0, kMaxPoints);
        for (int i = 0; i < count; ++i) {
            const TerrainPoint& p = model.points[static_cast<size_t>(i)];
            if (p.number < 0) continue;
            const double d = (p.x - raw.x) * (p.x - raw.x) + (p.y - raw.y) * (p.y - raw.y);
            // The first point within reach is taken with <=, and later points replace it only when
            // strictly nearer. On equal distances, the earlier array entry is kept.
            if (d <= best && (r.target == SnapResult::Target::None || d < best)) {
                best = d;
                r.target = SnapResult::Target::Point;
                r.point = p.number;
                r.at = {p.x, p.y};
            }
        }
        // A point hit wins over the grid.
        if (r.target == SnapResult::Target::Point) return r;
    }
    if (model.display.showGrid == 0) return r;
    const GridPlan g = gridPlan(view, model.display.gridMajor, model.display.gridMinor);
    if (!g.draw || !(g.spacing > 0.0)) return r;
    // The nearest crossing comes from rounding each axis. For example, with spacing 1 and raw
    // (2.1, 3.95), it is (2, 4). Each axis must lie within reach, so the snap area is a square.
    const double gx = std::round(raw.x / g.spacing) * g.spacing;
    const double gy = std::round(raw.y / g.spacing) * g.spacing;
    if (std::fabs(gx - raw.x) > reach || std::fabs(gy - raw.y) > reach) return r;
    r.target = SnapResult::Target::Grid;
    // -0.0 would read "-0.000" in the status line.
    r.at = {gx == 0.0 ? 0.0 : gx, gy == 0.0 ? 0.0 : gy};
    return r;
}

SnapKind snapKindOfMode(int mode)
{
    switch (mode) {
    case kModePointAdd:
    case kModePointMoveTo: return SnapKind::PointsAndGrid;
    case kModeBlockAdd:
    case kModeBlockMoveTo:
    case kModeBlockCopyTo: return SnapKind::GridOnly;
    default: return SnapKind::None;
    }
}

} // namespace keltora
