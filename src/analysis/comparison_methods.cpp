// The comparison methods: the masses of a circle gathered from the circle walk, the
// equilibrium of their slices with interslice forces, and the solution of each method.
#include "analysis/comparison_methods.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "analysis/circle_slices.h"
#include "analysis/slice_walker.h"

namespace keltora {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The range in which a factor of safety is sought, and its tolerance.
constexpr double kLowestF = 0.001;
constexpr double kHighestF = 1000.0;
constexpr double kTolF = 1e-10;
constexpr int kMaxRootSteps = 200;
// The interslice force scale lambda is sought within these bounds.
constexpr double kLambdaLow = -3.0, kLambdaHigh = 3.0, kLambdaStep = 0.1;

struct MethodInfo {
    ComparisonMethod method;
    std::string_view key, name;
};

constexpr std::array<MethodInfo, 6> kInfo{{
    {ComparisonMethod::Spencer, "spencer", "スペンサー法"},
    {ComparisonMethod::MpConstant, "mp-constant", "モルゲンシュテルン・プライス法（一定）"},
    {ComparisonMethod::MpHalfSine, "mp-halfsine", "モルゲンシュテルン・プライス法（半正弦）"},
    {ComparisonMethod::Janbu, "janbu", "ヤンブ簡易法"},
    {ComparisonMethod::JanbuCorrected, "janbu-corrected", "ヤンブ簡易法（f0補正）"},
    {ComparisonMethod::BishopTextbook, "bishop-textbook", "簡易ビショップ法（教科書式）"},
}};

// ---- The equilibrium of the slices ------------------------------------------------------

// The slices in the form the equations read them, with the interslice function at the
// boundaries: f[0] and f[n] (the end faces) are 0, since the forces there are external
// and horizontal.
struct Equations {
    const ComparisonMass& mass;
    std::vector<double> fn; // n + 1 values
    double upslope = 0;     // E at the upslope end face: water and horizontal forces
    double downslope = 0;   // E the downslope end face must carry: its water
    double md = 0;          // driving moment about the centre
    int evaluations = 0;

    // What a pass reads of each slice, worked out once per mass.
    struct SliceTerms {
        double sinA, cosA, tanPhi;
        double wq;      // W + Q
        double u;       // pore force on the base
        double cl;      // c l
        double clLessU; // c l - U tan phi
        double seismic; // kh W
        double shearArm, normalArm;
    };
    std::vector<SliceTerms> terms;
    double scale = 0; // the forces involved, for the tolerance of the end force
    // E and X at the downslope side of each slice, from the last checking pass.
    std::vector<double> boundaryE, boundaryX;

    explicit Equations(const ComparisonMass& m, bool halfSine) : mass(m)
    {
        const std::size_t n = m.slices.size();
        terms.reserve(n);
        for (const ComparisonSlice& s : m.slices) {
            SliceTerms t;
            t.sinA = s.sinAlpha;
            t.cosA = s.cosAlpha;
            t.tanPhi = s.tanPhi;
            t.wq = s.weight + s.surcharge;
            t.u = s.cosAlpha > 0 ? (s.weight - s.effective) / s.cosAlpha : 0.0;
            t.cl = s.cohesion * s.length;
            t.clLessU = t.cl - t.u * s.tanPhi;
            t.seismic = m.kh * s.weight;
            t.shearArm = s.shearArm;
            t.normalArm = s.normalArm;
            terms.push_back(t);
            scale += std::fabs(t.wq);
        }
        fn.assign(n + 1, 0.0);
        if (n > 1) {
            // u runs along the sliding direction from the upslope end.
            auto u = [&](std::size_t i) {
                const ComparisonSlice& s = m.slices[i];
                return m.directionSign > 0 ? -s.x1 : s.x2;
            };
            const double u0 = u(0);
            const double un = m.directionSign > 0 ? -m.slices[n - 1].x2 : m.slices[n - 1].x1;
            for (std::size_t i = 1; i < n; ++i) {
                if (!halfSine) {
                    fn[i] = 1.0;
                } else {
                    const double t = un > u0 ? (u(i) - u0) / (un - u0) : 0.5;
                    fn[i] = std::sin(kPi * t);
                }
            }
        }
        for (const SideForce& w : m.upslopeWater)
            upslope += w.force;
        for (const SideForce& h : m.forces)
            upslope += h.force;
        for (const SideForce& w : m.downslopeWater)
            downslope += w.force;
        scale += std::fabs(upslope) + std::fabs(downslope);
        md = m.drivingMoment;
    }

    // What one pass over the slices gives for trial values F and lambda.
    struct Pass {
        double endForce = 0; // E at the downslope end less what the end face carries
        double strength = 0; // sum of c l + N' tan phi
        double scale = 1;    // a force scale for the tolerance of endForce
        // Not a circle: the moments about the centre of the base strengths and of the base
        // normal forces.
        double strengthMoment = 0, normalMoment = 0;
        bool singular = false;
    };

    // Marches from the upslope end: each slice's vertical and horizontal equilibrium
    // with S = (c l + (N - U) tan phi) / F and X = lambda f E at its sides. When `check`
    // is given it receives the admissibility of the base forces.
    Pass march(double f, double lambda, MethodResult* check = nullptr)
    {
        ++evaluations;
        Pass p;
        double e = upslope, xPrev = 0.0;
        const double invF = 1.0 / f;
        const std::size_t n = terms.size();
        for (std::size_t i = 0; i < n; ++i) {
            const SliceTerms& s = terms[i];
            const double sinA = s.sinA, cosA = s.cosA;
            const double t = s.tanPhi * invF;
            const double t0 = s.clLessU * invF;
            const double m = cosA + t * sinA;
            const double b = sinA - t * cosA;
            const double a = s.wq - xPrev - t0 * sinA;
            const double c = e + s.seismic - t0 * cosA;
            // X = -lambda f E: lambda comes out positive where the interslice forces of a
            // slope incline as they usually do (the resultant rising towards the toe).
            const double lf = -lambda * fn[i + 1];
            const double d = m - b * lf;
            if (!(d > 1e-12) || !(m > 1e-12)) {
                p.singular = true;
                return p;
            }
            const double ei = (c * m + b * a) / d;
            const double xi = lf * ei;
            const double normal = (a + xi) / m;
            const double strength = s.cl + (normal - s.u) * s.tanPhi;
            p.strength += strength;
            if (!mass.circular) {
                p.strengthMoment += strength * s.shearArm;
                p.normalMoment += normal * s.normalArm;
            }
            if (check) {
                if (normal - s.u < 0) ++check->negativeNormals;
                if (strength < -1e-9 * (1 + std::fabs(s.cl)) &&
                    check->status == SolutionStatus::Solved) {
                    const ComparisonSlice& slice = mass.slices[i];
                    check->status = SolutionStatus::NegativeNormal;
                    check->badX = (slice.x1 + slice.x2) / 2;
                }
            }
            if (check) {
                boundaryE.push_back(ei);
                boundaryX.push_back(xi);
            }
            e = ei;
            xPrev = xi;
        }
        p.endForce = e - downslope;
        p.scale = scale;
        return p;
    }

    // The factor of moment equilibrium about the centre for one pass. On a circle the base
    // normals pass through the centre and every shear has the lever arm rr; otherwise
    // F = sum(S_i a_i) / (md + sum(N_i b_i)), NaN where the denominator does not drive.
    double momentFactor(const Pass& p) const
    {
        if (mass.circular) return mass.rr * p.strength / md;
        const double driving = md + p.normalMoment;
        if (!(driving > 1e-12 * (1 + std::fabs(md)))) return kNaN;
        return p.strengthMoment / driving;
    }

    // The residual of moment equilibrium about the centre as a fixed point in F.
    double momentResidual(double f, double lambda)
    {
        const Pass p = march(f, lambda);
        if (p.singular) return kNaN;
        return f - momentFactor(p);
    }
    // The residual of horizontal force equilibrium, relative to the forces involved.
    double forceResidual(double f, double lambda)
    {
        const Pass p = march(f, lambda);
        if (p.singular) return kNaN;
        return p.endForce / p.scale;
    }

    // Both residuals at once (moment, force): one pass over the slices.
    bool residuals(double f, double lambda, double& rm, double& rf)
    {
        const Pass p = march(f, lambda);
        if (p.singular) return false;
        rm = f - momentFactor(p);
        rf = p.endForce / p.scale;
        return std::isfinite(rm) && std::isfinite(rf);
    }

    // The lowest F at which every toe slice keeps m_alpha >= kMinMAlpha; +inf when a toe
    // slice cannot keep it at any F.
    double lowestAdmissibleF(double* badX) const
    {
        double lo = kLowestF;
        for (const ComparisonSlice& s : mass.slices) {
            if (!(s.sinAlpha < 0)) continue;
            if (s.cosAlpha - kMinMAlpha <= 0) {
                if (s.tanPhi == 0 && s.cosAlpha > kMinMAlpha) continue;
                *badX = (s.x1 + s.x2) / 2;
                return std::numeric_limits<double>::infinity();
            }
            const double need = -s.sinAlpha * s.tanPhi / (s.cosAlpha - kMinMAlpha);
            if (need > lo) {
                lo = need;
                *badX = (s.x1 + s.x2) / 2;
            }
        }
        return lo;
    }
};

// Brent's method on [a, b] with g(a), g(b) of opposite signs. Returns NaN when it does not
// settle within the steps.
struct RootStats {
    int steps = 0;
    bool unsettled = false; // a refinement ran out of steps
};

template <typename G>
double brent(G&& g, double a, double b, double fa, double fb, RootStats* stats)
{
    int* steps = &stats->steps;
    double c = b, fc = fb, d = 0, e = 0;
    for (int it = 0; it < kMaxRootSteps; ++it) {
        ++*steps;
        if ((fb > 0 && fc > 0) || (fb < 0 && fc < 0)) {
            c = a;
            fc = fa;
            e = d = b - a;
        }
        if (std::fabs(fc) < std::fabs(fb)) {
            a = b;
            b = c;
            c = a;
            fa = fb;
            fb = fc;
            fc = fa;
        }
        const double tol = 2 * std::numeric_limits<double>::epsilon() * std::fabs(b) + kTolF / 2;
        const double xm = (c - b) / 2;
        if (std::fabs(xm) <= tol || fb == 0) return b;
        if (std::fabs(e) >= tol && std::fabs(fa) > std::fabs(fb)) {
            const double s = fb / fa;
            double p, q;
            if (a == c) {
                p = 2 * xm * s;
                q = 1 - s;
            } else {
                const double qq = fa / fc, r = fb / fc;
                p = s * (2 * xm * qq * (qq - r) - (b - a) * (r - 1));
                q = (qq - 1) * (r - 1) * (s - 1);
            }
            if (p > 0) q = -q;
            p = std::fabs(p);
            if (2 * p < std::min(3 * xm * q - std::fabs(tol * q), std::fabs(e * q))) {
                e = d;
                d = p / q;
            } else {
                d = xm;
                e = d;
            }
        } else {
            d = xm;
            e = d;
        }
        a = b;
        fa = fb;
        b += std::fabs(d) > tol ? d : (xm > 0 ? tol : -tol);
        fb = g(b);
        if (std::isnan(fb)) return kNaN;
    }
    stats->unsettled = true;
    return kNaN;
}

// A root of g in [lo, hi], sought outwards from `guess` by steps of a growing factor: the
// first sign change met (nearest the guess) is refined. A step into a region where g has no
// value (a pole of the equations: m_alpha or the interslice denominator through zero) is
// shortened towards the last value until it has one, so that a root just before such a
// region is not stepped over. NaN when there is none.
template <typename G> double rootNear(G&& g, double guess, double lo, double hi, RootStats* stats)
{
    int* steps = &stats->steps;
    if (!(lo < hi)) return kNaN;
    guess = std::clamp(guess, lo, hi);
    const double g0 = g(guess);
    ++*steps;
    if (g0 == 0) return guess;
    struct Side {
        double x, gx, factor;
        bool up, open;
    };
    Side sides[2] = {{guess, g0, 1.05, true, guess < hi}, {guess, g0, 1.05, false, guess > lo}};
    for (int k = 0; k < 80 && (sides[0].open || sides[1].open); ++k) {
        for (Side& sd : sides) {
            if (!sd.open) continue;
            double next = sd.up ? std::min(hi, sd.x * sd.factor) : std::max(lo, sd.x / sd.factor);
            double gn = g(next);
            ++*steps;
            for (int h = 0; h < 20 && std::isnan(gn) && !std::isnan(sd.gx); ++h) {
                next = std::sqrt(next * sd.x);
                gn = g(next);
                ++*steps;
            }
            if (!std::isnan(gn) && !std::isnan(sd.gx) && (gn > 0) != (sd.gx > 0))
                return sd.up ? brent(g, sd.x, next, sd.gx, gn, stats)
                             : brent(g, next, sd.x, gn, sd.gx, stats);
            if (std::isnan(gn) && !std::isnan(sd.gx)) {
                sd.open = false; // no value beyond a pole this close: the side ends here
                continue;
            }
            sd.x = next;
            sd.gx = gn;
            sd.factor = std::min(sd.factor * 1.5, 4.0);
            if (sd.up ? next >= hi : next <= lo) sd.open = false;
        }
    }
    return kNaN;
}

// Newton's method on both residuals from (f, lambda), the Jacobian by differences, each
// step halved until the residuals shrink. True with (f, lambda) at the root when it
// settles; false when it does not (the caller then follows the gap from lambda = 0).
bool newton(Equations& eq, double& f, double& lambda)
{
    double rm = 0, rf = 0;
    if (!eq.residuals(f, lambda, rm, rf)) return false;
    // The Jacobian by differences at the start; then Broyden's updates, so that a step costs
    // one pass; by differences again when a step makes no progress.
    double a = 0, b = 0, c = 0, d = 0;
    auto differences = [&]() {
        const double hf = 1e-7 * std::max(1.0, f), hl = 1e-7;
        double rmF = 0, rfF = 0, rmL = 0, rfL = 0;
        if (!eq.residuals(f + hf, lambda, rmF, rfF) || !eq.residuals(f, lambda + hl, rmL, rfL))
            return false;
        a = (rmF - rm) / hf, b = (rmL - rm) / hl;
        c = (rfF - rf) / hf, d = (rfL - rf) / hl;
        return true;
    };
    if (!differences()) return false;
    bool fresh = true;
    for (int it = 0; it < 60; ++it) {
        const double norm = std::hypot(rm, rf);
        const double det = a * d - b * c;
        bool moved = false;
        double t = 1.0, df = 0, dl = 0;
        if (std::fabs(det) > 0 && std::isfinite(det)) {
            df = (-rm * d + b * rf) / det;
            dl = (-a * rf + c * rm) / det;
            for (int k = 0; k < 12; ++k, t /= 2) {
                const double f2 = f + t * df, l2 = lambda + t * dl;
                double rm2 = 0, rf2 = 0;
                if (!(f2 >= kLowestF && f2 <= kHighestF && l2 >= 2 * kLambdaLow &&
                      l2 <= 2 * kLambdaHigh))
                    continue;
                if (!eq.residuals(f2, l2, rm2, rf2)) continue;
                if (std::hypot(rm2, rf2) < norm || norm == 0) {
                    // Broyden: the Jacobian made to map this step onto its change.
                    const double sf = f2 - f, sl = l2 - lambda, ss = sf * sf + sl * sl;
                    if (ss > 0) {
                        const double um = (rm2 - rm) - (a * sf + b * sl);
                        const double uf = (rf2 - rf) - (c * sf + d * sl);
                        a += um * sf / ss, b += um * sl / ss;
                        c += uf * sf / ss, d += uf * sl / ss;
                    }
                    f = f2;
                    lambda = l2;
                    rm = rm2;
                    rf = rf2;
                    moved = true;
                    break;
                }
            }
        }
        if (!moved) {
            if (fresh || !differences()) return false;
            fresh = true;
            continue;
        }
        fresh = false;
        if (std::fabs(t * df) <= kTolF * (1 + f) && std::fabs(t * dl) <= kTolF) return true;
    }
    return false;
}

// What a solved (F, lambda) pair still has to pass: m_alpha of the toe slices, the
// interslice denominators and the shear strength at every base.
void checkSolution(Equations& eq, double f, double lambda, double lowF, double lowX,
                   MethodResult& r)
{
    r.status = SolutionStatus::Solved;
    if (f < lowF * (1 - 1e-12)) {
        r.status = SolutionStatus::SmallMAlpha;
        r.badX = lowX;
        return;
    }
    eq.boundaryE.clear();
    eq.boundaryX.clear();
    const Equations::Pass p = eq.march(f, lambda, &r);
    if (p.singular) r.status = SolutionStatus::NoSolution;
}

// The line of thrust of a Spencer or Morgenstern-Price solution: the height at which E acts
// on each slice side, from each slice's moment equilibrium about the middle of its base
// (N and S pass through it, W and Q act on its vertical):
//   (y(i) - ym) E(i) = (y(i-1) - ym) E(i-1) + b/2 (X(i-1) + X(i)) + (yW - ym) kh W.
// It is checked where it means something: on the sides within the middle 60 % of the mass
// whose E is at least 10 % of the largest. Near the ends, and just after the tension zone
// below a steep crest exit, E is small and the height of a vanishing force says nothing.
// There it must lie between the base and the ground. Returns false, with the side's x, when
// it does not.
bool thrustLineInside(const ComparisonMass& mass, const Equations& eq, double& badX)
{
    const std::size_t n = mass.slices.size();
    if (n < 3 || eq.boundaryE.size() != n) return true;
    double eMax = 0;
    for (double e : eq.boundaryE)
        eMax = std::max(eMax, e);
    if (!(eMax > 0)) return true;
    const bool towardsLeft = mass.directionSign > 0;
    auto upX = [&](const ComparisonSlice& s) { return towardsLeft ? s.x1 : s.x2; };
    auto downX = [&](const ComparisonSlice& s) { return towardsLeft ? s.x2 : s.x1; };
    auto downY = [&](const ComparisonSlice& s) { return towardsLeft ? s.y2 : s.y1; };
    const double start = upX(mass.slices.front()),
                 length = std::fabs(downX(mass.slices.back()) - start);
    double e0 = 0, m0 = 0;
    for (const SideForce& w : mass.upslopeWater)
        e0 += w.force, m0 += w.force * w.y;
    for (const SideForce& h : mass.forces)
        e0 += h.force, m0 += h.force * h.y;
    double ePrev = e0, xPrev = 0.0, yPrev = e0 != 0 ? m0 / e0 : 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const ComparisonSlice& s = mass.slices[i];
        const double ym = (s.y1 + s.y2) / 2;
        const double e = eq.boundaryE[i], x = eq.boundaryX[i];
        const double moment = (yPrev - ym) * ePrev + s.width / 2 * (xPrev + x) +
                              (s.weightY - ym) * mass.kh * s.weight;
        const double y = e != 0 ? ym + moment / e : ym;
        if (i + 1 < n && length > 0) {
            const double at = std::fabs(downX(s) - start) / length;
            const double ground = (s.top + mass.slices[i + 1].top) / 2;
            const double tol = 1e-6 * (1 + std::fabs(ground));
            if (at >= 0.2 && at <= 0.8 && e >= 0.1 * eMax &&
                (y < downY(s) - tol || y > ground + tol)) {
                badX = downX(s);
                return false;
            }
        }
        ePrev = e;
        xPrev = x;
        yPrev = y;
    }
    return true;
}

MethodResult solveMass(const ComparisonMass& mass, ComparisonMethod method)
{
    MethodResult r;
    r.method = method;
    if (mass.slices.empty()) {
        r.status = SolutionStatus::NoSlices;
        return r;
    }
    if (mass.invalid) {
        r.status = SolutionStatus::InvalidMass;
        return r;
    }
    const bool halfSine = method == ComparisonMethod::MpHalfSine;
    Equations eq(mass, halfSine);
    double lowX = 0;
    const double lowF = eq.lowestAdmissibleF(&lowX);
    const bool moment =
        method != ComparisonMethod::Janbu && method != ComparisonMethod::JanbuCorrected;
    // (Not on a non-circular mass: there md depends on the point the moments are taken
    // about, and the normal forces' moments decide whether anything drives.)
    if (moment && mass.circular && !(eq.md > kTolCoincident)) {
        r.status = SolutionStatus::NoDriving;
        return r;
    }
    if (!std::isfinite(lowF)) {
        r.status = SolutionStatus::SmallMAlpha;
        r.badX = lowX;
        return r;
    }
    RootStats steps;
    // The roots are sought over the whole range, so that a root below the admissible F
    // is recognised as such rather than reported as "no solution".
    auto solveF = [&](bool momentEq, double lambda, double guess) {
        if (momentEq)
            return rootNear([&](double f) { return eq.momentResidual(f, lambda); }, guess, kLowestF,
                            kHighestF, &steps);
        return rootNear([&](double f) { return eq.forceResidual(f, lambda); }, guess, kLowestF,
                        kHighestF, &steps);
    };
    const double start = std::max(1.0, lowF);
    // Why a root may be missing: a toe slice that keeps m_alpha >= 0.2 only above lowF,
    // while the moment equilibrium without interslice shear settles below it (there the
    // toe slices' m_alpha nears zero and the equations have poles).
    auto failure = [&]() {
        if (steps.unsettled) return SolutionStatus::NotConverged;
        if (lowF > kLowestF && eq.md > kTolCoincident) {
            const double h = eq.momentResidual(lowF, 0.0);
            if (!std::isnan(h) && h > 0) return SolutionStatus::SmallMAlpha;
        }
        return SolutionStatus::NoSolution;
    };

    if (!hasLambda(method)) {
        const double f = solveF(moment, 0.0, start);
        if (std::isnan(f)) {
            r.status = failure();
            if (r.status == SolutionStatus::SmallMAlpha) r.badX = lowX;
            r.iterations = eq.evaluations;
            return r;
        }
        checkSolution(eq, f, 0.0, lowF, lowX, r);
        r.f = f;
        if (method == ComparisonMethod::JanbuCorrected) {
            r.correction = janbuCorrection(mass);
            r.f = f * r.correction;
        }
        r.iterations = eq.evaluations;
        return r;
    }

    // Spencer and Morgenstern-Price: F and lambda that satisfy both equilibria. Newton's
    // method from the textbook Bishop factor and lambda = 0 first; where it does not settle,
    // lambda where the factors of moment and of force equilibrium meet.
    {
        // A few passes of the textbook Bishop iteration give the start.
        double fb = start;
        for (int k = 0; k < 3 && std::isfinite(fb); ++k) {
            const double h = eq.momentResidual(fb, 0.0);
            fb = std::isfinite(h) ? fb - h : kNaN;
            if (!(fb >= kLowestF && fb <= kHighestF)) fb = kNaN;
        }
        if (std::isnan(fb)) fb = solveF(true, 0.0, start);
        double f = fb, lambda = 0.0;
        if (!std::isnan(fb) && newton(eq, f, lambda)) {
            checkSolution(eq, f, lambda, lowF, lowX, r);
            if (r.solved() && !thrustLineInside(mass, eq, r.badX))
                r.status = SolutionStatus::ThrustOutside;
            r.f = f;
            r.lambda = lambda;
            r.iterations = eq.evaluations;
            return r;
        }
    }
    // Otherwise the gap between the factors of moment and of force equilibrium is followed
    // outwards from lambda = 0 (first upwards, as the interslice forces of a slope usually
    // incline that way) to its first sign change.
    double fm = start, ff = start;
    auto gap = [&](double lambda) {
        const double a = solveF(true, lambda, fm);
        const double b = solveF(false, lambda, ff);
        if (std::isnan(a) || std::isnan(b)) return kNaN;
        fm = a;
        ff = b;
        return a - b;
    };
    const double g0 = gap(0.0);
    double lambda = kNaN;
    // Where moments and forces already balance without interslice shear (one slice, or
    // interslice forces that change nothing), lambda = 0 is the solution.
    if (!std::isnan(g0) && std::fabs(g0) <= 1e-9 * (1 + std::fabs(fm))) {
        lambda = 0;
    } else {
        const double fm0 = fm, ff0 = ff;
        for (int side : {1, -1}) {
            fm = fm0;
            ff = ff0;
            double prev = 0, gPrev = g0;
            const double end = side > 0 ? kLambdaHigh : kLambdaLow;
            for (double l = side * kLambdaStep; side > 0 ? l <= end + 1e-12 : l >= end - 1e-12;
                 l += side * kLambdaStep) {
                const double gl = gap(l);
                if (!std::isnan(gl) && !std::isnan(gPrev) && (gl > 0) != (gPrev > 0)) {
                    lambda = side > 0 ? brent(gap, prev, l, gPrev, gl, &steps)
                                      : brent(gap, l, prev, gl, gPrev, &steps);
                    break;
                }
                prev = l;
                gPrev = gl;
            }
            if (!std::isnan(lambda)) break;
        }
    }
    r.iterations = eq.evaluations;
    if (std::isnan(lambda)) {
        r.status = failure();
        if (r.status == SolutionStatus::SmallMAlpha) r.badX = lowX;
        r.iterations = eq.evaluations;
        return r;
    }
    const double f = solveF(true, lambda, fm);
    const double f2 = solveF(false, lambda, ff);
    r.iterations = eq.evaluations;
    if (std::isnan(f) || std::isnan(f2) || std::fabs(f - f2) > 1e-6 * (1 + std::fabs(f))) {
        r.status = SolutionStatus::NotConverged;
        return r;
    }
    checkSolution(eq, f, lambda, lowF, lowX, r);
    if (r.solved() && !thrustLineInside(mass, eq, r.badX)) r.status = SolutionStatus::ThrustOutside;
    r.f = f;
    r.lambda = lambda;
    return r;
}

// ---- Gathering the masses from the walk ------------------------------------------------

// The slice terms of the walk for the comparison methods: every slice kept with its loads,
// the driving moments summed as the simplified Bishop method sums them, a chunk of slices
// at a time.
class GatherTerms {
  public:
    GatherTerms(const PreparedSection& s, std::vector<ComparisonMass>& out) : s_(s), out_(out) {}

    // The walk's chunks: the column sums with the unit weights the simplified Bishop method
    // takes (sand piles not read, no side weights), so that the slices and the driving
    // moments are that method's to the last bit.
    static BlockWeights blockWeights(const PreparedBlock& b)
    {
        return {b.unitWeight, b.effectiveUnitWeight, 0.0};
    }

    void prepareChunk(const SliceChunk& ch, std::size_t n, int k, const std::vector<int>& strips)
    {
        prepareChunkInputs(s_, ch, n, k, strips, in_);
    }

    void addSlices(MassState& mass, const SliceChunk& ch, std::size_t count, int k,
                   const std::vector<int>&)
    {
        const PreparedBlock& kb = s_.blocks[static_cast<std::size_t>(k)];
        SlipResult& r = mass.rec;
        const double kh = s_.conditions.seismicCoefficient;
        for (std::size_t i = 0; i < count; ++i) {
            ComparisonSlice c;
            c.x1 = ch.x[i];
            c.y1 = ch.y[i];
            c.x2 = ch.x[i + 1];
            c.y2 = ch.y[i + 1];
            c.width = c.x1 - c.x2;
            c.length = ch.length[i];
            c.sinAlpha = ch.sinTheta[i]; // turned to the sliding direction when the mass ends
            c.cosAlpha = ch.cosTheta[i];
            c.weight = ch.weight[i];
            c.effective = ch.effective[i];
            c.weightY = centroidY(ch.weight[i], ch.momentY[i]);
            c.surcharge = in_.loaded ? in_.q[i] : 0.0;
            const double z0 = in_.z0PerSlice ? in_.z0s[i] : in_.z0;
            c.cohesion = (z0 - ch.yMid[i]) * kb.cohesionGradient + kb.baseCohesion;
            c.tanPhi = kb.tanPhi;
            c.top = std::max(ch.top[i], ch.yMid[i]); // the highest column top (none: the base)
            slices_.push_back(c);
            r.mdw += (c.weight + c.surcharge) * ch.rr * c.sinAlpha;
            if (kh != 0.0) r.mdk += kh * c.weight * (ch.cy - c.weightY);
        }
    }

    void finishMass(MassState& mass, std::vector<EvaluatedMass>& out)
    {
        ComparisonMass m;
        SlipResult& r = mass.rec;
        m.cx = r.cx;
        m.cy = r.cy;
        m.rr = r.rr;
        m.invalid = mass.invalid;
        m.kh = s_.conditions.seismicCoefficient;
        std::vector<SideForce> right, left;
        addEndForces(s_, mass, right, left, m.forces);
        const int sign = applyDirection(s_, mass);
        r.mrf = 0.0;
        r.md = r.mdw + r.mdh + r.mdk;
        m.directionSign = sign;
        m.drivingMoment = r.md;
        if (sign > 0) {
            m.upslopeWater = std::move(right);
            m.downslopeWater = std::move(left);
        } else {
            m.upslopeWater = std::move(left);
            m.downslopeWater = std::move(right);
            std::reverse(slices_.begin(), slices_.end());
        }
        for (ComparisonSlice& s : slices_)
            s.sinAlpha *= sign;
        m.slices = std::move(slices_);
        slices_.clear();
        m.record = r;
        out.push_back({r, sign});
        out_.push_back(std::move(m));
    }

  private:
    const PreparedSection& s_;
    std::vector<ComparisonMass>& out_;
    std::vector<ComparisonSlice> slices_;
    ChunkInputs in_;
};
static_assert(walk_detail::TakesChunks<GatherTerms>, "the comparison walk takes the chunk path");

} // namespace

std::string_view comparisonKey(ComparisonMethod method)
{
    for (const MethodInfo& i : kInfo)
        if (i.method == method) return i.key;
    return {};
}

std::string_view comparisonName(ComparisonMethod method)
{
    for (const MethodInfo& i : kInfo)
        if (i.method == method) return i.name;
    return {};
}

std::optional<ComparisonMethod> comparisonMethodFromKey(std::string_view key)
{
    for (const MethodInfo& i : kInfo)
        if (i.key == key) return i.method;
    return std::nullopt;
}

bool hasLambda(ComparisonMethod method)
{
    return method == ComparisonMethod::Spencer || method == ComparisonMethod::MpConstant ||
           method == ComparisonMethod::MpHalfSine;
}

std::string_view statusKey(SolutionStatus status)
{
    switch (status) {
    case SolutionStatus::Solved: return "ok";
    case SolutionStatus::NoSlices: return "no-slices";
    case SolutionStatus::InvalidMass: return "invalid-mass";
    case SolutionStatus::NoDriving: return "no-driving-moment";
    case SolutionStatus::NotConverged: return "not-converged";
    case SolutionStatus::NoSolution: return "no-solution";
    case SolutionStatus::NegativeNormal: return "negative-normal-force";
    case SolutionStatus::SmallMAlpha: return "m-alpha-too-small";
    case SolutionStatus::ThrustOutside: return "thrust-line-outside";
    }
    return "unknown";
}

std::string_view statusText(SolutionStatus status)
{
    switch (status) {
    case SolutionStatus::Solved: return "収束";
    case SolutionStatus::NoSlices: return "スライスがありません";
    case SolutionStatus::InvalidMass: return "無効なすべり土塊です（構造物ブロック・不切線）";
    case SolutionStatus::NoDriving: return "滑動モーメントがありません";
    case SolutionStatus::NotConverged: return "収束しません";
    case SolutionStatus::NoSolution: return "釣り合いを満たす解がありません";
    case SolutionStatus::NegativeNormal: return "底面の垂直力が負です（せん断抵抗が負になります）";
    case SolutionStatus::SmallMAlpha: return "mαが小さすぎます（0.2未満）";
    case SolutionStatus::ThrustOutside: return "推力線が土塊の外に出ます";
    }
    return "";
}

double janbuCorrection(const ComparisonMass& mass)
{
    if (mass.slices.empty()) return 1.0;
    const ComparisonSlice& first = mass.slices.front();
    const ComparisonSlice& last = mass.slices.back();
    // The ends of the slip surface: the outer ends of the first and last slices.
    const bool towardsLeft = mass.directionSign > 0;
    const double ax = towardsLeft ? first.x1 : first.x2, ay = towardsLeft ? first.y1 : first.y2;
    const double bx = towardsLeft ? last.x2 : last.x1, by = towardsLeft ? last.y2 : last.y1;
    const double len = std::hypot(bx - ax, by - ay);
    if (!(len > 0)) return 1.0;
    double depth = 0;
    bool cohesion = false, friction = false;
    for (const ComparisonSlice& s : mass.slices) {
        for (auto [x, y] : {std::pair{s.x1, s.y1}, std::pair{s.x2, s.y2}}) {
            // Distance below the chord (the surface lies below it).
            const double d = ((bx - ax) * (y - ay) - (by - ay) * (x - ax)) / len;
            depth = std::max(depth, std::fabs(d));
        }
        if (s.cohesion > 0) cohesion = true;
        if (s.tanPhi > 0) friction = true;
    }
    const double b1 = !friction ? 0.69 : !cohesion ? 0.31 : 0.50;
    const double dl = depth / len;
    return 1 + b1 * (dl - 1.4 * dl * dl);
}

void addEndForces(const PreparedSection& s, MassState& mass, std::vector<SideForce>& right,
                  std::vector<SideForce>& left, std::vector<SideForce>& forces)
{
    const SlipResult& r = mass.rec;
    if (r.sx > -999999.0)
        for (int k : s.waterPressureBlocks) {
            const PreparedBlock& b = s.blocks[static_cast<std::size_t>(k)];
            const EndWaterColumn wr = endWaterColumn(s, b, r.sx, r.sy);
            const EndWaterColumn wl = endWaterColumn(s, b, r.ex, r.ey);
            for (auto [w, list] : {std::pair{wr, &right}, std::pair{wl, &left}})
                if (w.any) {
                    const double h = w.top - w.bottom;
                    list->push_back({h * h * b.unitWeight * 0.5, (w.top + 2 * w.bottom) / 3});
                }
        }
    addEndWaterThrust(s, mass);
    const CalcConditions& c = s.conditions;
    for (std::size_t i = 0; i < 3; ++i)
        if (i == 2 || (mass.bottom <= c.forceY[i] && c.forceY[i] <= mass.top))
            if (c.forceH[i] != 0.0) forces.push_back({c.forceH[i], c.forceY[i]});
    addHorizontalForces(s, mass);
}

MethodResult solveComparison(const ComparisonMass& mass, ComparisonMethod method)
{
    return solveMass(mass, method);
}

ComparisonSection::ComparisonSection(const SlopeModel& model, const PolygonTable& polygons)
    : section_(model, polygons)
{
    // As in the simplified Bishop walk: sheet piles take no part, not even as uncut lines.
    section_.sheetPile = SheetPileSettings{};
    // The mass's top and bottom decide whether horizontal forces 1 and 2 act.
    section_.massHeights = true;
}

std::vector<ComparisonMass> ComparisonSection::masses(int grid, double cx, double cy, double rr,
                                                      const SliceBreaks& breaks) const
{
    std::vector<ComparisonMass> out;
    std::vector<EvaluatedMass> records;
    GatherTerms terms(section_, out);
    walkCircleWith(section_, grid, cx, cy, rr, breaks, terms, records);
    return out;
}

ComparisonEvaluator::ComparisonEvaluator(const SlopeModel& model, const PolygonTable& polygons,
                                         ComparisonMethod method)
    : section_(model, polygons), method_(method)
{
}

SliceBreaks ComparisonEvaluator::buildSliceBreaks(double cx) const
{
    return section_.breaks(cx);
}

void ComparisonEvaluator::evaluateCircle(int grid, double cx, double cy, double rr,
                                         const SliceBreaks& breaks,
                                         std::vector<EvaluatedMass>& out) const
{
    const int decimals = section_.section().decimals;
    for (ComparisonMass& m : section_.masses(grid, cx, cy, rr, breaks)) {
        SlipResult rec = m.record;
        rec.f = kNoSafetyFactor;
        if (m.slices.empty()) {
            out.push_back({rec, m.directionSign});
            continue;
        }
        const MethodResult r = solveMass(m, method_);
        if (r.solved()) {
            rec.f = truncateSafetyFactor(r.f, decimals);
            rec.mr = rec.mrc = r.f * rec.md; // the resisting moment the factor stands for
        }
        out.push_back({rec, m.directionSign});
    }
}

} // namespace keltora
