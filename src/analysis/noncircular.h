// Non-circular slip surfaces: a polyline from an entry to an exit point on the ground, its
// admissibility by the section's rules for slip surfaces, and its masses and slices.
#pragma once

#include <string_view>
#include <vector>

#include "analysis/comparison_methods.h"
#include "analysis/line_slip.h"
#include "geometry/block_polygons.h"
#include "model/model.h"

namespace keltora {

// A slip surface as a polyline, vertices by ascending x; the first and the last lie on the
// ground surface.
struct SlipPolyline {
    std::vector<Point2> vertices;

    // The surface's height at x (linear between vertices; the end heights beyond the ends).
    double heightAt(double x) const;
    double left() const { return vertices.empty() ? 0.0 : vertices.front().x; }
    double right() const { return vertices.empty() ? 0.0 : vertices.back().x; }
};

// Why a surface is refused, or Ok.
enum class SurfaceStatus {
    Ok,
    TooFewVertices,   // fewer than two vertices, or a value that is not finite
    NotIncreasing,    // the vertices do not advance in x by at least 0.001 m
    Locking,          // a vertex turns the surface downward: the mass would lock there
    EndOffGround,     // the entry or exit point does not lie on the ground surface
    AboveGround,      // an inner vertex lies on or above the ground surface
    BelowSection,     // an inner vertex lies below the blocks of the section
    OutsideLimits,    // beyond a large arc-limit line or point
    LimitNotReached,  // short of the small arc-limit lines or of a small limit point
    CrossesUncut,     // through an uncut line
    CrossesSheetPile, // through the sheet pile that acts as an uncut line
    ThroughStructure, // a mass through a structure block
    NoMass,           // no mass with slices above the surface
};

std::string_view surfaceStatusKey(SurfaceStatus status);  // "ok", "locking", ...
std::string_view surfaceStatusText(SurfaceStatus status); // Japanese reason

// The section prepared once for any number of surfaces (the straight walk's preparation:
// sheet piles take no part in the slices; the uncut sheet pile is checked as a line).
class NoncircularSection {
  public:
    NoncircularSection(const SlopeModel& model, const PolygonTable& polygons);

    const PreparedSection& section() const { return line_.section; }

    // The ground surface at x: the highest top of the blocks a surface may pass through
    // (every block but water acting as pressure); kFarAbove where there is none.
    double groundHeight(double x) const;
    // The lowest bottom of those blocks at x; kFarBelow where there is none.
    double sectionBottom(double x) const;
    // The x range the blocks cover.
    double xmin() const { return xmin_; }
    double xmax() const { return xmax_; }

    // The surface's admissibility by its geometry alone (the masses' structure test is
    // made by masses()).
    SurfaceStatus admissible(const SlipPolyline& surface) const;

    // Every mass the surface cuts out, in walk order (from the right), with the moments
    // taken about `centre`. A mass through a structure block is invalid and ends the walk.
    std::vector<ComparisonMass> masses(const SlipPolyline& surface, Point2 centre) const;

    // The point the moments are taken about when no other is given: above the middle of
    // the surface, half its width above its highest end. (Spencer and Morgenstern-Price
    // satisfy both equilibria, so their factor does not depend on it.)
    static Point2 momentCentre(const SlipPolyline& surface);

  private:
    struct LimitLine {
        Point2 a, b;
        bool horizontal = false; // start = end: a horizontal line at a.y
    };
    VerticalExtent groundExtent(double x) const;
    bool reaches(const SlipPolyline& s, const LimitLine& l) const;
    bool entersMass(const SlipPolyline& s, const LimitLine& l) const;

    LineSection line_;
    SheetPileSettings pile_;
    std::vector<LimitLine> smallLines_, largeLines_;
    std::vector<Point2> smallPoints_, largePoints_;
    std::vector<int> groundBlocks_; // indices of the blocks that make the ground surface
    double xmin_ = 0, xmax_ = 0;
};

// One surface evaluated by one method: its status, the lowest factor of safety among its
// masses (uncut), the method's result for that mass and the mass itself.
struct SurfaceEvaluation {
    SurfaceStatus status = SurfaceStatus::NoMass;
    MethodResult result; // of the critical mass; its status when none solved
    double f = kNoSafetyFactor;
    bool solved() const { return status == SurfaceStatus::Ok && result.solved(); }
    ComparisonMass mass;
};

SurfaceEvaluation evaluateSurface(const NoncircularSection& section, const SlipPolyline& surface,
                                  ComparisonMethod method);

// The methods that hold for any surface shape and are offered for non-circular surfaces.
bool suitsNoncircular(ComparisonMethod method);

} // namespace keltora
