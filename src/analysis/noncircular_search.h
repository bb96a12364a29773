// The searches for non-circular slip surfaces: the optimisation of a surface that starts
// from the critical circle, the block search through windows, and the lowest distinct
// mechanisms of both.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "analysis/noncircular.h"
#include "analysis/observer.h"
#include "model/message.h"
#include "model/section_settings.h"

namespace keltora {

// A rectangle the surface must pass through (a line when it has no height).
struct SearchWindow {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// An x range on the ground surface.
struct GroundRange {
    double x1 = 0, x2 = 0;
};

struct NoncircularOptions {
    ComparisonMethod method = ComparisonMethod::Spencer;
    int vertices = 12;           // of the surface made from the critical circle
    unsigned long long seed = 1; // of the block search
    int threads = 0;             // 0: all cores
    bool optimise = true;        // optimise from the critical circle
    // The block search runs when windows are given.
    std::vector<SearchWindow> windows;
    std::optional<GroundRange> entry, exit; // default: the section's ends to the windows
    long long trials = 2000;
    int maxEvaluations = 6000; // per starting surface of the optimisation
};

// The options the settings beside the section give (threads: all cores).
NoncircularOptions noncircularOptions(const NoncircularSettings& settings);

// One surface found, with its factor of safety by the method.
struct SurfaceCandidate {
    SlipPolyline surface;
    SurfaceStatus status = SurfaceStatus::Ok;
    double f = kNoSafetyFactor; // uncut
    MethodResult result;
    std::string origin;  // "circle", "optimised", "block"
    long long index = 0; // the trial or start it came from (the tie-break)
};

struct OptimiserStats {
    int starts = 0;
    long long evaluations = 0;
    int sweeps = 0;         // of the best start
    bool converged = false; // the best start's step fell below its end before the budget
    double finalStep = 0;   // m
};

// The optimisation of one surface: its ends slide along the ground (the surface stretched with
// its chord) and its interior vertices move up and down relative to that chord (coordinate search:
// each variable tried +h then -h, a move kept when F falls; h halves after a sweep without a move,
// down to `minStep`). Serial and deterministic. Inadmissible or unsolved surfaces count as no
// improvement.
struct OptimisedSurface {
    SurfaceCandidate best;
    long long evaluations = 0;
    int sweeps = 0;
    bool converged = false;
    double finalStep = 0;
    bool aborted = false;
};
OptimisedSurface optimiseSurface(const NoncircularSection& section, const SlipPolyline& start,
                                 ComparisonMethod method, int maxEvaluations,
                                 CalculationObserver* observer = nullptr);

// The arc of circle (cx, cy, rr) between x = xLeft and x = xRight as a polyline of n
// vertices at equal angles, its ends put on the ground surface.
SlipPolyline polylineFromCircle(const NoncircularSection& section, double cx, double cy, double rr,
                                double xLeft, double xRight, int n);

// The optimisation from circle (cx, cy, rr) whose mass runs from x = xLeft to xRight: its
// arc as a polyline of options.vertices vertices, and that polyline made deeper and
// shallower, each optimised. The first start runs on the calling thread with the observer,
// the others on helper threads (each start serial: the results do not depend on them).
// The arc's own polyline, evaluated, is returned in *arc when given.
std::vector<OptimisedSurface> optimiseFromCircle(const NoncircularSection& section, double cx,
                                                 double cy, double rr, double xLeft, double xRight,
                                                 const NoncircularOptions& options,
                                                 CalculationObserver* observer = nullptr,
                                                 SurfaceCandidate* arc = nullptr);

// The block search: `trials` surfaces, each from an entry point, a point in every window (two
// in a single window, so that the surface can run along it) and an exit point, by x, drawn from a
// stream of the seed and the trial number, so that the surfaces do not depend on the threads.
// Returns the admissible, solved surfaces in trial order; *admissible counts the admissible ones.
std::vector<SurfaceCandidate> blockSearch(const NoncircularSection& section,
                                          const NoncircularOptions& options,
                                          long long* admissible = nullptr,
                                          CalculationObserver* observer = nullptr,
                                          bool* aborted = nullptr);

// The `count` lowest mechanisms that are not near-copies of a lower one: two surfaces are
// near-copies when their heights (the ground beyond a surface's ends) differ nowhere by more
// than a tenth of the lowest mechanism's depth (at least 0.1 m). By F, then index.
std::vector<SurfaceCandidate> distinctMechanisms(const NoncircularSection& section,
                                                 std::vector<SurfaceCandidate> candidates,
                                                 std::size_t count = 5);

struct NoncircularSearch {
    int status = 0; // 0 found, 1 no admissible surface, -1 refused, -2 aborted
    MessageList messages;
    bool hasCircle = false;
    SlipResult circle; // the critical circle of the section's search by the method
    double circleF = kNoSafetyFactor;
    // The circle's arc as a polyline: why it is refused (Ok when admissible) and, when
    // admissible, whether the method solved it.
    SurfaceStatus arcStatus = SurfaceStatus::Ok;
    SolutionStatus arcSolution = SolutionStatus::Solved;
    bool hasCritical = false;
    SurfaceCandidate critical;
    ComparisonMass criticalMass;              // its slices
    std::vector<SurfaceCandidate> mechanisms; // the five lowest distinct, critical first
    OptimiserStats optimiser;
    long long blockTrials = 0, blockAdmissible = 0, blockSolved = 0;
};

// The whole search: the section's circle search by the method, the optimisation from its
// critical circle (several starting surfaces: the circle's polyline and the same ends made
// deeper and shallower), and the block search when windows are given. Progress goes to the
// observer (gridStarted per stage, centreDone per step) and abortRequested is asked once
// per step. The same result on any number of threads.
NoncircularSearch runNoncircularSearch(const SlopeModel& model, const NoncircularOptions& options,
                                       CalculationObserver* observer = nullptr);

} // namespace keltora
