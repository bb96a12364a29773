// The comparison methods beside the specified ones: Spencer, Morgenstern-Price (constant
// and half-sine interslice function), Janbu simplified (with and without f0) and the
// textbook simplified Bishop, on the slices of the same circle walk.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/circle_evaluator.h"
#include "analysis/slice_section.h"
#include "analysis/slip_result.h"
#include "geometry/block_polygons.h"
#include "model/model.h"

namespace keltora {

enum class ComparisonMethod {
    Spencer,
    MpConstant,
    MpHalfSine,
    Janbu,
    JanbuCorrected,
    BishopTextbook
};

inline constexpr std::array<ComparisonMethod, 6> kComparisonMethods{
    ComparisonMethod::Spencer, ComparisonMethod::MpConstant,     ComparisonMethod::MpHalfSine,
    ComparisonMethod::Janbu,   ComparisonMethod::JanbuCorrected, ComparisonMethod::BishopTextbook};

// The command-line key ("spencer", "mp-constant", ...) and the name shown to users.
std::string_view comparisonKey(ComparisonMethod method);
std::string_view comparisonName(ComparisonMethod method);
std::optional<ComparisonMethod> comparisonMethodFromKey(std::string_view key);
// Whether the method solves for an interslice force scale lambda (Spencer, M-P).
bool hasLambda(ComparisonMethod method);

// How a method ended on one mass. Only Solved carries a factor of safety.
enum class SolutionStatus {
    Solved,
    NoSlices,       // the mass has no slice
    InvalidMass,    // structure block, uncut line: the walk gave it no factor
    NoDriving,      // the driving moment is zero or acts against the sliding direction
    NotConverged,   // the iteration did not settle within its passes
    NoSolution,     // no root of the equilibrium equations in the admissible range
    NegativeNormal, // a slice base would need a tensile strength beyond its cohesion
    SmallMAlpha,    // m_alpha of a toe slice below 0.2 at the solution
    ThrustOutside,  // Spencer, M-P: the line of thrust leaves the mass where it is checked
};

std::string_view statusKey(SolutionStatus status);  // "ok", "not-converged", ...
std::string_view statusText(SolutionStatus status); // Japanese reason

// The lowest m_alpha a toe slice (base rising in the sliding direction) may have at an
// admissible solution (Whitman and Bailey 1967).
inline constexpr double kMinMAlpha = 0.2;

// One slice as the comparison methods take it. The angle alpha is positive where the base
// descends in the sliding direction; the slices run from the upslope end of the mass.
struct ComparisonSlice {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0; // base chord, x1 > x2 (section coordinates)
    double width = 0, length = 0;          // b, l
    double sinAlpha = 0, cosAlpha = 1;
    double weight = 0;    // W, total unit weights of the columns
    double effective = 0; // W', effective unit weights
    double surcharge = 0; // Q
    double weightY = 0;   // height of the centroid of W (lever arm of kh W)
    double top = 0;       // the highest column top at the slice's middle (the ground there)
    double cohesion = 0;  // c at the base
    double tanPhi = 0;
    // A mass that is not a circle: the lever arms about (cx, cy) of the base shear (resisting
    // positive) and of the total base normal force (driving positive), both at the middle of
    // the base. On a circle they are rr and 0, and the circle's own form is used instead.
    double shearArm = 0, normalArm = 0;
};

// A horizontal force on the mass: positive along the sliding direction, at height y.
struct SideForce {
    double force = 0, y = 0;
};

// One sliding mass of a circle (or of a non-circular surface) as the comparison methods take
// it. The moments are taken about (cx, cy).
struct ComparisonMass {
    double cx = 0, cy = 0, rr = 0;
    bool circular = true;  // false: the moment equation takes the slices' lever arms
    int directionSign = 1; // +1: slides towards -x
    bool invalid = false;
    double kh = 0;
    std::vector<ComparisonSlice> slices; // upslope first
    // The water thrust on the upslope end face (pushing along the sliding direction) and on
    // the downslope end face (pushing against it), and the horizontal external forces.
    std::vector<SideForce> upslopeWater, downslopeWater, forces;
    double drivingMoment = 0; // md as the simplified Bishop method sums it (kNm/m)
    SlipResult record;        // the walk's record (ends, driving moments)
};

struct MethodResult {
    ComparisonMethod method = ComparisonMethod::Spencer;
    SolutionStatus status = SolutionStatus::NoSolution;
    double f = 0;            // the factor of safety (uncut); meaningful only when Solved
    double lambda = 0;       // Spencer and M-P
    int iterations = 0;      // evaluations of the equilibrium equations
    double correction = 1.0; // Janbu's f0 (JanbuCorrected)
    double badX = 0;         // mid x of the slice that made the solution inadmissible
    int negativeNormals = 0; // slices whose effective base normal force is negative
    bool solved() const { return status == SolutionStatus::Solved; }
};

MethodResult solveComparison(const ComparisonMass& mass, ComparisonMethod method);

// The end-face forces of a finished mass as the comparison methods take them: the water
// thrust on its right and left end faces and the horizontal external forces (1 and 2 only
// within the mass's heights) appended to the lists, and the same terms added to the record's
// driving moments about its cy (mdw, mdh), as the specified methods add them.
struct MassState;
void addEndForces(const PreparedSection& section, MassState& mass, std::vector<SideForce>& right,
                  std::vector<SideForce>& left, std::vector<SideForce>& forces);

// Janbu's correction factor f0 = 1 + b1 (d/L - 1.4 (d/L)^2) of a mass: L the chord between
// the ends of the slip surface, d the deepest point of the surface below it; b1 = 0.69 when
// no base slice has friction, 0.31 when none has cohesion, 0.50 otherwise.
double janbuCorrection(const ComparisonMass& mass);

// The section prepared for the comparison methods: the walk of the simplified Bishop
// method (sheet piles take no part, sand piles are not read) with the section's own slip
// direction setting.
class ComparisonSection {
  public:
    ComparisonSection(const SlopeModel& model, const PolygonTable& polygons);
    const PreparedSection& section() const { return section_; }
    SliceBreaks breaks(double cx) const { return section_.sliceBreaks(cx); }
    // Every mass circle (cx, cy, rr) cuts out, in the order of the walk; grid 0-based.
    std::vector<ComparisonMass> masses(int grid, double cx, double cy, double rr,
                                       const SliceBreaks& breaks) const;

  private:
    PreparedSection section_;
};

// The per-circle evaluation of a comparison method for the circle search: each mass's f is
// the factor of safety cut as the specified methods cut theirs, kNoSafetyFactor when the
// method gives none. Holds no mutable state: safe on several threads.
class ComparisonEvaluator final : public CircleEvaluator {
  public:
    ComparisonEvaluator(const SlopeModel& model, const PolygonTable& polygons,
                        ComparisonMethod method);
    SliceBreaks buildSliceBreaks(double cx) const override;
    void evaluateCircle(int grid, double cx, double cy, double rr, const SliceBreaks& breaks,
                        std::vector<EvaluatedMass>& out) const override;
    const ComparisonSection& section() const { return section_; }

  private:
    ComparisonSection section_;
    ComparisonMethod method_;
};

} // namespace keltora
