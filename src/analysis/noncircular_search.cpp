// The optimisation of non-circular surfaces from the critical circle, the block search
// through windows and the choice of the lowest distinct mechanisms.
#include "analysis/noncircular_search.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <thread>

#include "analysis/calculation.h"
#include "analysis/comparison_run.h"
#include "analysis/ordered_runner.h"
#include "analysis/results.h"

namespace keltora {

namespace {

// Unsolved surfaces rank as +inf. A test such as `f < best - kTolImprove` is then false against
// any finite best, so an unsolved trial never replaces a solved one.
constexpr double kInf = std::numeric_limits<double>::infinity();
// With best = 1.300, a trial has to give less than 1.299999999 to be accepted. Equal factors do
// not count as a move, and neither do factors that differ only by rounding.
constexpr double kTolImprove = 1e-9; // F must fall by more than this for a move to count
// The block search evaluates its trials in chunks of this size, and it checks for an abort and
// reports progress once per chunk. For example, 2000 trials run as chunks of 512, 512, 512 and
// 464.
constexpr long long kBlockChunk = 512;

// The factor a search ranks a surface by: +inf when it has none.
double rankOf(const SurfaceEvaluation& e)
{
    return e.solved() ? e.f : kInf;
}

// A stream of uniform numbers in [0, 1) for one trial (splitmix64 over seed and trial).
class TrialStream {
  public:
    // The state depends only on the seed and the trial number. A trial's numbers therefore come
    // out the same whichever thread draws them and in whatever order. The +1 keeps trial 0 from
    // dropping its term.
    TrialStream(unsigned long long seed, long long trial)
        : state_(seed * 0x9E3779B97F4A7C15ULL ^
                 (static_cast<unsigned long long>(trial) + 1) * 0xD1B54A32D192ED03ULL)
    {
    }
    double next()
    {
        // Each call advances the state by a fixed step and then scrambles a copy of it, so
        // consecutive calls give unrelated values from one state.
        unsigned long long z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        z ^= z >> 31;
        // Only the top 53 bits of the scrambled value are kept, so the product always falls below
        // 1 and never reaches it.
        return static_cast<double>(z >> 11) * (1.0 / 9007199254740992.0);
    }
    // This gives a when next() is 0 and stays short of b. It also works with a > b, which then
    // gives values in (b, a].
    double between(double a, double b) { return a + (b - a) * next(); }

  private:
    unsigned long long state_;
};

// The surface of the optimiser's variables: the chord between the ends on the ground and the
// interior vertices at fixed fractions t of it, at depths d below it. Variable 0 slides the left
// end, the last the right end, the others change a depth. Moving an end stretches the whole
// surface with the chord and keeps the depths, so that a concave surface stays concave.
struct SurfaceShape {
    // These are the x of the start's ends. The optimiser's first and last variables are offsets
    // added to them.
    double left = 0, right = 0;
    // t[i] is the fraction along the chord, and depth[i] is how far below the chord the vertex
    // lies. Both stay 0 at the ends.
    std::vector<double> t, depth; // per vertex (interior ones used)

    // The count is one variable per vertex: the two end offsets plus one depth offset for each
    // interior vertex.
    std::size_t variables() const { return t.size(); }

    // The ends always take the ground height at their shifted x, so every built surface starts and
    // ends on the ground. A positive v[i] on an interior vertex lowers it. For example, with ends
    // (0, 5) and (10, 3), t = 0.5 and depth 2, the vertex is at (5, 4 - 2) = (5, 2).
    SlipPolyline build(const NoncircularSection& section, const std::vector<double>& v) const
    {
        SlipPolyline s;
        const std::size_t n = t.size();
        const double xl = left + v[0], xr = right + v[n - 1];
        const double yl = section.groundHeight(xl), yr = section.groundHeight(xr);
        s.vertices.resize(n);
        s.vertices[0] = {xl, yl};
        s.vertices[n - 1] = {xr, yr};
        for (std::size_t i = 1; i + 1 < n; ++i) {
            const double x = xl + t[i] * (xr - xl);
            s.vertices[i] = {x, yl + t[i] * (yr - yl) - (depth[i] + v[i])};
        }
        return s;
    }
};

// This inverts build with all offsets zero. Building the shape with zero variables gives back the
// start's interior vertices, with the ends set to the ground height at their x.
SurfaceShape shapeOf(const SlipPolyline& start)
{
    SurfaceShape sh;
    const std::vector<Point2>& b = start.vertices;
    const std::size_t n = b.size();
    sh.left = b.front().x;
    sh.right = b.back().x;
    sh.t.assign(n, 0.0);
    sh.depth.assign(n, 0.0);
    const double span = sh.right - sh.left;
    for (std::size_t i = 1; i + 1 < n; ++i) {
        // A zero or negative span puts every t at 0, so the built interior vertices all sit at the
        // left end's x.
        sh.t[i] = span > 0 ? (b[i].x - sh.left) / span : 0.0;
        // The depth is positive where the vertex lies below the straight line joining the two
        // ends.
        sh.depth[i] = b.front().y + sh.t[i] * (b.back().y - b.front().y) - b[i].y;
    }
    sh.t[n - 1] = 1.0;
    return sh;
}

OptimisedSurface optimise(const NoncircularSection& section, const SlipPolyline& start,
                          ComparisonMethod method, int maxEvaluations,
                          CalculationObserver* observer, const std::atomic<bool>* stop)
{
    OptimisedSurface out;
    out.best.surface = start;
    out.best.origin = "optimised";
    // With fewer than two vertices the start comes back unevaluated. It has zero evaluations, and
    // its factor keeps the candidate's default.
    if (start.vertices.size() < 2) return out;
    const SurfaceShape shape = shapeOf(start);
    const std::size_t nv = shape.variables();
    std::vector<double> v(nv, 0.0);
    const double span = start.right() - start.left();
    // The first step is a quarter of the mean vertex spacing, with a floor of 0.05. For a 40 m
    // span and 12 variables it is 40 / (4 × 11) ≈ 0.909.
    double h = std::max(0.05, span / (4.0 * static_cast<double>(std::max<std::size_t>(nv - 1, 1))));
    // For the 40 m span the floor is 40 / 5000 = 0.008. Seven halvings of 0.909 give about 0.0071
    // and end the search.
    const double minStep = std::max(0.002, span / 5000);

    // Every call counts towards the budget, including the final re-evaluation. Only calls that
    // pass keep store the full evaluation, so trial moves do not copy results.
    auto evaluate = [&](const std::vector<double>& x, SurfaceEvaluation* keep) {
        ++out.evaluations;
        SurfaceEvaluation e = evaluateSurface(section, shape.build(section, x), method);
        const double r = rankOf(e);
        if (keep) *keep = std::move(e);
        return r;
    };
    // The direction stream is seeded from a constant and the variable count, so a given start
    // always tries the same random directions on any thread.
    TrialStream directions(0x5EEDULL, static_cast<long long>(nv));
    SurfaceEvaluation bestEval;
    double best = evaluate(v, &bestEval);
    // When the start itself is unsolved, its result is returned so the caller can see why. No
    // search is made and the factor stays at its default.
    if (!std::isfinite(best)) {
        out.best.result = bestEval.result;
        return out;
    }
    // The loop ends when the step falls below minStep or the budget is spent. The final
    // re-evaluation can take the count one above maxEvaluations.
    while (h >= minStep && out.evaluations < maxEvaluations) {
        // Helper threads watch the shared stop flag. Only the calling thread has the observer, so
        // the two checks cover both kinds of run, once per sweep.
        if (stop && stop->load()) {
            out.aborted = true;
            break;
        }
        if (observer) {
            if (observer->abortRequested()) {
                out.aborted = true;
                break;
            }
            observer->centreDone(out.evaluations, maxEvaluations);
        }
        ++out.sweeps;
        bool moved = false;
        // A move on one variable ends only that variable's turn. The sweep goes on to the next
        // variable from the moved point, so one sweep can move several variables.
        for (std::size_t j = 0; j < nv && out.evaluations < maxEvaluations; ++j) {
            for (double dir : {1.0, -1.0}) {
                std::vector<double> trial = v;
                trial[j] += dir * h;
                double f = evaluate(trial, nullptr);
                // The negated comparison also rejects NaN and +inf, which come from unsolved
                // trials.
                if (!(f < best - kTolImprove)) continue;
                // Keep going that way while it pays (at most a few steps).
                for (int k = 0; k < 4 && out.evaluations < maxEvaluations; ++k) {
                    std::vector<double> further = trial;
                    further[j] += dir * h;
                    const double f2 = evaluate(further, nullptr);
                    if (!(f2 < f - kTolImprove)) break;
                    trial = std::move(further);
                    f = f2;
                }
                v = std::move(trial);
                best = f;
                moved = true;
                break;
            }
        }
        // Where no single variable helps, moves of all variables at once in seeded random
        // directions of the same step: they find the coupled moves (a vertex down while the
        // end slides out) that a concave surface often needs and no coordinate move allows.
        for (std::size_t k = 0; !moved && k < 2 * nv && out.evaluations < maxEvaluations; ++k) {
            std::vector<double> trial = v;
            for (double& x : trial)
                x += h * (2 * directions.next() - 1);
            const double f = evaluate(trial, nullptr);
            if (f < best - kTolImprove) {
                v = std::move(trial);
                best = f;
                moved = true;
            }
        }
        // The step halves only after a sweep in which neither coordinate nor random moves helped.
        // A sweep with a move keeps h.
        if (!moved) h /= 2;
    }
    // When the budget or an abort ended the loop, h is still at or above minStep, so converged is
    // false.
    out.converged = h < minStep;
    out.finalStep = h;
    // Trial evaluations were discarded, so the best point is evaluated again to get its full
    // result. This costs one more evaluation.
    evaluate(v, &bestEval);
    out.best.surface = shape.build(section, v);
    out.best.f = bestEval.f;
    out.best.result = bestEval.result;
    return out;
}

// The starting surfaces made from one: itself and the same ends with the interior made
// deeper and shallower (their depths below the chord of the ends times 1.25 and 0.75).
std::vector<SlipPolyline> startingSurfaces(const SlipPolyline& s)
{
    // The original surface comes first, so it becomes the start that runs on the calling thread
    // with the observer.
    std::vector<SlipPolyline> out{s};
    // A two-vertex surface has no interior to scale, so it gives a single start.
    if (s.vertices.size() < 3) return out;
    const Point2 a = s.vertices.front(), b = s.vertices.back();
    for (double factor : {1.25, 0.75}) {
        SlipPolyline t = s;
        for (std::size_t i = 1; i + 1 < t.vertices.size(); ++i) {
            Point2& p = t.vertices[i];
            // This is the height of the ends' chord at the vertex's x. A vertex 2 m below it ends
            // up 2.5 m below in the deeper copy and 1.5 m below in the shallower one.
            const double chord = a.y + (p.x - a.x) * (b.y - a.y) / (b.x - a.x);
            p.y = chord + factor * (p.y - chord);
        }
        out.push_back(std::move(t));
    }
    return out;
}

// Optimises every start; the first on the calling thread with the observer, the others on
// helper threads that stop when the first is aborted. Each start is serial, so the results
// do not depend on the threads.
std::vector<OptimisedSurface> optimiseAll(const NoncircularSection& section,
                                          const std::vector<SlipPolyline>& starts,
                                          ComparisonMethod method, int maxEvaluations, int threads,
                                          CalculationObserver* observer)
{
    // The results keep the order of the starts whichever thread ran them.
    std::vector<OptimisedSurface> out(starts.size());
    std::atomic<bool> stop{false};
    // Index 0 is left for the calling thread, so helpers claim from 1.
    std::atomic<std::size_t> next{1};
    // There is at least one fewer helper than workers and than starts. For example, 3 starts with
    // 8 workers gives 2 helpers. With no starts the count is negative and no thread is made.
    const int helpers =
        std::min<int>(workerThreads(threads) - 1, static_cast<int>(starts.size()) - 1);
    // The atomic increment hands out each index exactly once, so no start is optimised twice.
    auto helperJob = [&] {
        for (std::size_t i = next++; i < starts.size(); i = next++)
            out[i] = optimise(section, starts[i], method, maxEvaluations, nullptr, &stop);
    };
    std::vector<std::thread> pool;
    for (int t = 0; t < helpers; ++t) {
        try {
            // If a thread cannot be created, no more are tried. The starts it would have taken
            // fall to the calling thread's helperJob.
            pool.emplace_back(helperJob);
        } catch (const std::system_error&) {
            break;
        }
    }
    if (!starts.empty()) {
        // Start 0 gets the observer but no stop flag. When the user aborts it, the flag is raised
        // so that each helper stops at its next sweep check.
        out[0] = optimise(section, starts[0], method, maxEvaluations, observer, nullptr);
        if (out[0].aborted) stop = true;
    }
    // After start 0 the calling thread takes any starts still unclaimed, then waits for the
    // helpers.
    helperJob(); // whatever the helpers have not taken
    for (std::thread& t : pool)
        t.join();
    return out;
}

// A surface's height at x for comparing mechanisms: the ground beyond its ends.
double profileHeight(const NoncircularSection& section, const SlipPolyline& s, double x)
{
    // Inside the surface's span its own height is used.
    if (x >= s.left() && x <= s.right()) return s.heightAt(x);
    const double g = section.groundHeight(x);
    // Beyond the ends the ground height is used when it exceeds kFarAbove. Otherwise the surface's
    // own heightAt value stands.
    return g > kFarAbove ? g : s.heightAt(x);
}

} // namespace

// An unknown method key falls back to Spencer. Threads, optimise and maxEvaluations keep the
// defaults of NoncircularOptions.
NoncircularOptions noncircularOptions(const NoncircularSettings& settings)
{
    NoncircularOptions o;
    o.method = comparisonMethodFromKey(settings.method).value_or(ComparisonMethod::Spencer);
    o.vertices = settings.vertices;
    o.seed = settings.seed;
    o.trials = settings.trials;
    for (const SurfaceWindow& w : settings.windows)
        o.windows.push_back({w.x1, w.y1, w.x2, w.y2});
    // Entry and exit are set only when the settings give them. Otherwise blockSearch derives them
    // from the section and the windows.
    if (settings.entry) o.entry = GroundRange{(*settings.entry)[0], (*settings.entry)[1]};
    if (settings.exit) o.exit = GroundRange{(*settings.exit)[0], (*settings.exit)[1]};
    return o;
}

OptimisedSurface optimiseSurface(const NoncircularSection& section, const SlipPolyline& start,
                                 ComparisonMethod method, int maxEvaluations,
                                 CalculationObserver* observer)
{
    return optimise(section, start, method, maxEvaluations, observer, nullptr);
}

// Angles are measured from straight down below the centre. For cx = 0, rr = 10 and xLeft = -5, a0
// = asin(-0.5) = -30°, which gives the vertex (-5, cy - 8.66).
SlipPolyline polylineFromCircle(const NoncircularSection& section, double cx, double cy, double rr,
                                double xLeft, double xRight, int n)
{
    SlipPolyline s;
    // At least two vertices are used, so the division by n - 1 never divides by zero.
    n = std::max(n, 2);
    // The clamp keeps asin defined when an end lies beyond the circle's width. Such an end is
    // placed at the side of the circle.
    const double a0 = std::asin(std::clamp((xLeft - cx) / rr, -1.0, 1.0));
    const double a1 = std::asin(std::clamp((xRight - cx) / rr, -1.0, 1.0));
    for (int i = 0; i < n; ++i) {
        const double a = a0 + (a1 - a0) * i / (n - 1);
        s.vertices.push_back({cx + rr * std::sin(a), cy - rr * std::cos(a)});
    }
    // The ends are moved onto the ground even when the arc does not meet it exactly there.
    s.vertices.front() = {xLeft, section.groundHeight(xLeft)};
    s.vertices.back() = {xRight, section.groundHeight(xRight)};
    return s;
}

std::vector<OptimisedSurface> optimiseFromCircle(const NoncircularSection& section, double cx,
                                                 double cy, double rr, double xLeft, double xRight,
                                                 const NoncircularOptions& options,
                                                 CalculationObserver* observer,
                                                 SurfaceCandidate* arc)
{
    const SlipPolyline start =
        polylineFromCircle(section, cx, cy, rr, xLeft, xRight, options.vertices);
    if (arc) {
        // The arc is evaluated on its own so that callers can compare it with the optimised
        // surfaces. Its factor is kNoSafetyFactor when unsolved.
        const SurfaceEvaluation e = evaluateSurface(section, start, options.method);
        *arc = {start, e.status, e.solved() ? e.f : kNoSafetyFactor, e.result, "circle", 0};
    }
    // This gives three starts, or one when the arc has fewer than three vertices.
    return optimiseAll(section, startingSurfaces(start), options.method, options.maxEvaluations,
                       options.threads, observer);
}

std::vector<SurfaceCandidate> blockSearch(const NoncircularSection& section,
                                          const NoncircularOptions& options,
                                          long long* admissibleOut, CalculationObserver* observer,
                                          bool* aborted)
{
    std::vector<SurfaceCandidate> out;
    if (aborted) *aborted = false;
    if (admissibleOut) *admissibleOut = 0;
    // Without windows or with no positive trial count the result is empty, and both outputs have
    // already been cleared.
    if (options.windows.empty() || options.trials <= 0) return out;
    std::vector<SearchWindow> windows = options.windows;
    // Corners are normalised so that between() draws run from low to high inside each window.
    for (SearchWindow& w : windows) {
        if (w.x1 > w.x2) std::swap(w.x1, w.x2);
        if (w.y1 > w.y2) std::swap(w.y1, w.y2);
    }
    // The windows are ordered by their centre x, and the stable sort keeps the given order for
    // ties. The default entry and exit below use the first and last window after this sort.
    std::stable_sort(
        windows.begin(), windows.end(),
        [](const SearchWindow& a, const SearchWindow& b) { return a.x1 + a.x2 < b.x1 + b.x2; });
    // By default the entry runs from the section's left end to the first window's left edge. The
    // exit runs from the last window's right edge to the section's right end.
    GroundRange entry = options.entry.value_or(GroundRange{section.xmin(), windows.front().x1});
    GroundRange exit = options.exit.value_or(GroundRange{windows.back().x2, section.xmax()});
    if (entry.x1 > entry.x2) std::swap(entry.x1, entry.x2);
    if (exit.x1 > exit.x2) std::swap(exit.x1, exit.x2);

    auto surfaceOf = [&](long long trial) {
        TrialStream rng(options.seed, trial);
        SlipPolyline s;
        const double xa = rng.between(entry.x1, entry.x2);
        const double xb = rng.between(exit.x1, exit.x2);
        s.vertices.push_back({xa, section.groundHeight(xa)});
        for (const SearchWindow& w : windows) {
            const double p = rng.between(w.x1, w.x2), yp = rng.between(w.y1, w.y2);
            s.vertices.push_back({p, yp});
            // When there are several windows, each contributes one point.
            if (windows.size() > 1) continue;
            const double q = rng.between(w.x1, w.x2), yq = rng.between(w.y1, w.y2);
            s.vertices.push_back({q, yq});
        }
        s.vertices.push_back({xb, section.groundHeight(xb)});
        // Points from overlapping windows can be drawn out of order, so the vertices are sorted by
        // x. Equal x keep their draw order.
        std::stable_sort(s.vertices.begin(), s.vertices.end(),
                         [](const Point2& a, const Point2& b) { return a.x < b.x; });
        return s;
    };

    const long long total = options.trials;
    const int threads = workerThreads(options.threads);
    struct Slot {
        SurfaceEvaluation eval;
        SlipPolyline surface;
    };
    // The slots are reused for every chunk, and no chunk is longer than the vector.
    std::vector<Slot> slots(static_cast<std::size_t>(std::min(total, kBlockChunk)));
    long long admissible = 0;
    if (observer) observer->gridStarted(0, 1, total);
    for (long long start = 0; start < total; start += kBlockChunk) {
        // An abort is seen only between chunks. The candidates from finished chunks are still
        // returned, with *aborted set.
        if (observer && observer->abortRequested()) {
            if (aborted) *aborted = true;
            break;
        }
        const long long n = std::min(kBlockChunk, total - start);
        auto work = [&](int t) {
            // Thread t takes trials t, t + threads, and so on. With 4 threads and n = 10, thread 1
            // takes 1, 5 and 9. Each slot is written by a single thread.
            for (long long i = t; i < n; i += threads) {
                Slot& s = slots[static_cast<std::size_t>(i)];
                s.surface = surfaceOf(start + i);
                s.eval = evaluateSurface(section, s.surface, options.method);
            }
        };
        std::vector<std::thread> pool;
        for (int t = 1; t < threads && t < n; ++t) {
            try {
                pool.emplace_back(work, t);
            } catch (const std::system_error&) {
                break;
            }
        }
        // A thread that could not start leaves its trials to the calling thread.
        for (int t = static_cast<int>(pool.size()) + 1; t < threads && t < n; ++t)
            work(t);
        work(0);
        for (std::thread& t : pool)
            t.join();
        // Candidates are gathered in trial order after every thread has joined, so the list is the
        // same for any thread count.
        for (long long i = 0; i < n; ++i) {
            Slot& s = slots[static_cast<std::size_t>(i)];
            // A surface with Ok status counts as admissible even when the method did not solve it.
            // Only solved surfaces become candidates.
            if (s.eval.status == SurfaceStatus::Ok) ++admissible;
            if (!s.eval.solved()) continue;
            SurfaceCandidate c;
            c.surface = std::move(s.surface);
            c.f = s.eval.f;
            c.result = s.eval.result;
            c.origin = "block";
            c.index = start + i;
            out.push_back(std::move(c));
        }
        // Progress is reported as trials finished out of the total.
        if (observer) observer->centreDone(start + n, total);
    }
    if (admissibleOut) *admissibleOut = admissible;
    return out;
}

std::vector<SurfaceCandidate> distinctMechanisms(const NoncircularSection& section,
                                                 std::vector<SurfaceCandidate> candidates,
                                                 std::size_t count)
{
    std::vector<SurfaceCandidate> out;
    // Candidates are sorted by ascending F. The stable sort keeps their incoming order for equal
    // factors, so earlier origins win ties.
    std::stable_sort(
        candidates.begin(), candidates.end(),
        [](const SurfaceCandidate& a, const SurfaceCandidate& b) { return a.f < b.f; });
    double threshold = 0.1;
    for (SurfaceCandidate& c : candidates) {
        if (out.size() >= count) break;
        // Candidates at or above kNoSafetyFactor are skipped, and so are those with fewer than two
        // vertices.
        if (!(c.f < kNoSafetyFactor) || c.surface.vertices.size() < 2) continue;
        // The first accepted candidate sets the threshold: a tenth of its greatest depth below the
        // ground, over 41 points where the ground exceeds kFarAbove, with a floor of 0.1. A depth
        // of 6 m gives 0.6, and one of 0.5 m gives 0.1.
        if (out.empty()) {
            double depth = 0;
            for (int i = 0; i <= 40; ++i) {
                const double x = c.surface.left() + (c.surface.right() - c.surface.left()) * i / 40;
                const double g = section.groundHeight(x);
                if (g > kFarAbove) depth = std::max(depth, g - c.surface.heightAt(x));
            }
            threshold = std::max(0.1, 0.1 * depth);
            out.push_back(std::move(c));
            continue;
        }
        bool copy = false;
        // Each kept mechanism is compared over the union of both spans, where profileHeight fills
        // in the ground beyond a surface's ends. A candidate is dropped once any kept one lies
        // within the threshold everywhere.
        for (const SurfaceCandidate& o : out) {
            const double lo = std::min(o.surface.left(), c.surface.left());
            const double hi = std::max(o.surface.right(), c.surface.right());
            double gap = 0;
            for (int i = 0; i <= 40; ++i) {
                const double x = lo + (hi - lo) * i / 40;
                gap = std::max(gap, std::fabs(profileHeight(section, o.surface, x) -
                                              profileHeight(section, c.surface, x)));
            }
            if (gap <= threshold) {
                copy = true;
                break;
            }
        }
        if (!copy) out.push_back(std::move(c));
    }
    return out;
}

NoncircularSearch runNoncircularSearch(const SlopeModel& model, const NoncircularOptions& options,
                                       CalculationObserver* observer)
{
    NoncircularSearch out;
    // Only methods that suit non-circular surfaces are accepted. Any other method is refused with
    // status -1 before any work is done.
    if (!suitsNoncircular(options.method)) {
        out.status = -1;
        out.messages.push_back({"非円形すべり面には、スペンサー法、モルゲンシュテルン・プライス法、"
                                "ヤンブ簡易法（f0補正）のいずれかを使ってください。",
                                "error"});
        return out;
    }
    // A vertex count outside 4 to 64 is refused.
    if (options.vertices < 4 || options.vertices > 64) {
        out.status = -1;
        out.messages.push_back({"折れ点の数は4～64としてください。", "error"});
        return out;
    }
    std::vector<SurfaceCandidate> candidates;
    auto results = std::make_unique<CalculationResults>();
    // The circle search runs first, and its messages are kept whatever its status. Its refusal
    // (-1) or abort (-2) ends the whole search with the same status.
    if (options.optimise) {
        if (observer) observer->setLine(1, "円弧すべり面の探索");
        ComparisonSearch circle =
            runComparisonSearch(model, options.method, options.threads, *results, observer);
        out.messages.insert(out.messages.end(), circle.messages.begin(), circle.messages.end());
        if (circle.status == -1) {
            out.status = -1;
            return out;
        }
        if (circle.status == -2) {
            out.status = -2;
            return out;
        }
        if (circle.hasCritical) {
            out.hasCircle = true;
            out.circle = circle.critical;
            out.circleF = circle.critical.f;
        }
    } else if (auto refused = checkModelValues(model)) {
        out.status = -1;
        out.messages.push_back(*refused);
        return out;
    }
    const auto polygons = std::make_unique<PolygonTable>(buildPolygonTable(model));
    const auto section = std::make_unique<NoncircularSection>(model, *polygons);

    if (out.hasCircle) {
        const SlipResult& c = out.circle;
        if (observer) {
            observer->setLine(1, "臨界円からの最適化");
            observer->gridStarted(0, 1, options.maxEvaluations);
        }
        SurfaceCandidate arc;
        std::vector<OptimisedSurface> optimised =
            optimiseFromCircle(*section, c.cx, c.cy, c.rr, c.ex, c.sx, options, observer, &arc);
        out.arcStatus = arc.status;
        out.arcSolution = arc.result.status;
        // The arc is a candidate only when it was solved.
        if (arc.f < kNoSafetyFactor) candidates.push_back(arc);
        out.optimiser.starts = static_cast<int>(optimised.size());
        const OptimisedSurface* bestRun = nullptr;
        for (std::size_t i = 0; i < optimised.size(); ++i) {
            OptimisedSurface& o = optimised[i];
            // An abort in any start ends the search with status -2, and no mechanisms are
            // reported.
            if (o.aborted) {
                out.status = -2;
                return out;
            }
            out.optimiser.evaluations += o.evaluations;
            if (!(o.best.f < kNoSafetyFactor)) continue;
            // The strict comparison keeps the earliest start among equal factors. Its sweep and
            // step figures become the reported statistics.
            if (!bestRun || o.best.f < bestRun->best.f) bestRun = &o;
            // The start number serves as the index.
            o.best.index = static_cast<long long>(i);
            candidates.push_back(o.best);
        }
        if (bestRun) {
            out.optimiser.sweeps = bestRun->sweeps;
            out.optimiser.converged = bestRun->converged;
            out.optimiser.finalStep = bestRun->finalStep;
        }
    }
    if (!options.windows.empty()) {
        if (observer) observer->setLine(1, "ブロック探索");
        bool aborted = false;
        std::vector<SurfaceCandidate> block =
            blockSearch(*section, options, &out.blockAdmissible, observer, &aborted);
        if (aborted) {
            out.status = -2;
            return out;
        }
        out.blockTrials = options.trials;
        out.blockSolved = static_cast<long long>(block.size());
        // The lowest block surface is optimised as a start of its own.
        const SurfaceCandidate* lowest = nullptr;
        for (const SurfaceCandidate& c : block)
            if (!lowest || c.f < lowest->f) lowest = &c;
        if (lowest) {
            if (observer) observer->setLine(1, "ブロック探索の最小すべり面の最適化");
            // This optimisation runs on the calling thread with the observer, so it can be aborted
            // and report progress.
            OptimisedSurface o = optimise(*section, lowest->surface, options.method,
                                          options.maxEvaluations, observer, nullptr);
            if (o.aborted) {
                out.status = -2;
                return out;
            }
            out.optimiser.evaluations += o.evaluations;
            if (o.best.f < kNoSafetyFactor) {
                o.best.origin = "block-optimised";
                o.best.index = lowest->index;
                candidates.push_back(o.best);
            }
        }
        // Block surfaces are appended after the optimised ones. The stable sort in
        // distinctMechanisms therefore resolves equal factors in this order.
        candidates.insert(candidates.end(), std::make_move_iterator(block.begin()),
                          std::make_move_iterator(block.end()));
    }
    // The default count of five applies.
    out.mechanisms = distinctMechanisms(*section, std::move(candidates));
    // Status 1 means no candidate survived, neither arc, optimised nor block.
    if (out.mechanisms.empty()) {
        out.status = 1;
        return out;
    }
    out.hasCritical = true;
    out.critical = out.mechanisms.front();
    // The critical surface is evaluated once more to get its slices.
    out.criticalMass = evaluateSurface(*section, out.critical.surface, options.method).mass;
    return out;
}

} // namespace keltora
