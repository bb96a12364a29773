// The comparison methods on hand-checkable cases: one slice, a surface that is all but a
// plane, the reasons a method gives no factor, the slices shared with the specified walk
// and the search by a comparison method on one and on two threads.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "analysis/bishop.h"
#include "analysis/comparison_methods.h"
#include "analysis/comparison_run.h"
#include "model/sdw_file.h"
#include "test_support.h"

using namespace keltora;
namespace kt = keltora::test;

namespace {

constexpr double kPi = 3.14159265358979323846;
double rad(double deg) { return deg * kPi / 180; }

std::unique_ptr<SlopeModel> load(const std::filesystem::path& p)
{
    auto m = std::make_unique<SlopeModel>();
    resetModel(*m);
    EXPECT_EQ(readDataFile(*m, p).status, 0) << p;
    return m;
}

// A slice of base angle alpha (degrees, positive descending in the sliding direction),
// width b, weight w (dry), cohesion c and friction angle phi, its base ending at x.
ComparisonSlice slice(double alpha, double b, double w, double c, double phi, double x = 0)
{
    ComparisonSlice s;
    s.sinAlpha = std::sin(rad(alpha));
    s.cosAlpha = std::cos(rad(alpha));
    s.width = b;
    s.length = b / s.cosAlpha;
    s.x1 = x + b;
    s.x2 = x;
    s.y1 = s.y2 = 0;
    s.weight = s.effective = w;
    s.cohesion = c;
    s.tanPhi = std::tan(rad(phi));
    return s;
}

// A dry mass of the given slices on a circle of radius r, sliding towards -x, with the
// driving moment the slices give.
ComparisonMass mass(std::vector<ComparisonSlice> slices, double r = 10)
{
    ComparisonMass m;
    m.rr = r;
    m.cy = r;
    for (const ComparisonSlice& s : slices)
        m.drivingMoment += (s.weight + s.surcharge) * r * s.sinAlpha;
    m.slices = std::move(slices);
    return m;
}

// Whether two records hold the same values to the last bit (field by field: the padding
// between them is no value).
bool sameBits(const SlipResult& a, const SlipResult& b)
{
    const double SlipResult::*fields[] = {
        &SlipResult::cx,  &SlipResult::cy,  &SlipResult::sx,  &SlipResult::sy,  &SlipResult::ex,
        &SlipResult::ey,  &SlipResult::csx, &SlipResult::csy, &SlipResult::cex, &SlipResult::cey,
        &SlipResult::rr,  &SlipResult::mrf, &SlipResult::mrc, &SlipResult::mr,  &SlipResult::mdw,
        &SlipResult::mdh, &SlipResult::mdk, &SlipResult::md,  &SlipResult::f};
    for (auto field : fields)
        if (std::memcmp(&(a.*field), &(b.*field), sizeof(double)) != 0) return false;
    return a.grid == b.grid && a.valid == b.valid;
}

} // namespace

// One slice of 30 degrees, b = 2 m, W = 100 kN/m, c = 10 kPa, phi = 20 degrees. With one
// slice there is no interslice force: moments and forces both give the planar closed form
// F = (c l + W cos a tan phi) / (W sin a) = (23.094 + 31.521) / 50 = 1.09230, and lambda
// stays 0. The slip surface is its own chord, so Janbu's f0 is 1.
TEST(ComparisonMethods, SingleSliceIsTheClosedForm)
{
    const ComparisonMass m = mass({slice(30, 2, 100, 10, 20)});
    const double expected =
        (10 * 2 / std::cos(rad(30)) + 100 * std::cos(rad(30)) * std::tan(rad(20))) / 50;
    EXPECT_NEAR(expected, 1.09230, 1e-5);
    for (ComparisonMethod method : kComparisonMethods) {
        const MethodResult r = solveComparison(m, method);
        ASSERT_TRUE(r.solved()) << comparisonKey(method) << " " << statusKey(r.status);
        EXPECT_NEAR(r.f, expected, 1e-8) << comparisonKey(method);
        if (hasLambda(method)) {
            EXPECT_EQ(r.lambda, 0.0);
        }
        EXPECT_GT(r.iterations, 0);
    }
    EXPECT_DOUBLE_EQ(janbuCorrection(m), 1.0);

    // A seismic force on the one slice: moments about the centre and forces along the
    // base now ask for different factors, and no interslice force can reconcile them.
    ComparisonMass quake = m;
    quake.kh = 0.2;
    quake.slices[0].weightY = 1.0;
    quake.drivingMoment += 0.2 * 100 * (quake.cy - 1.0);
    EXPECT_EQ(solveComparison(quake, ComparisonMethod::Spencer).status, SolutionStatus::NoSolution);
    EXPECT_TRUE(solveComparison(quake, ComparisonMethod::BishopTextbook).solved());
    EXPECT_TRUE(solveComparison(quake, ComparisonMethod::Janbu).solved());
}

// The textbook Bishop and Janbu factors of a two-slice mass checked against their own
// formulas iterated by hand (moment: sum (c b + W tan phi) / m over sum W sin a; force:
// sum (c b + W tan phi) / (m cos a) over sum W tan a).
TEST(ComparisonMethods, BishopAndJanbuFormulas)
{
    const ComparisonMass m = mass({slice(40, 2, 120, 5, 25, 2), slice(-10, 2, 60, 5, 25, 0)});
    auto sums = [&](double f, bool force) {
        double n = 0, d = 0;
        for (const ComparisonSlice& s : m.slices) {
            const double ma = s.cosAlpha + s.sinAlpha * s.tanPhi / f;
            const double r = (s.cohesion * s.width + s.weight * s.tanPhi) / ma;
            n += force ? r / s.cosAlpha : r;
            d += force ? s.weight * s.sinAlpha / s.cosAlpha : s.weight * s.sinAlpha;
        }
        return n / d;
    };
    double fb = 1, fj = 1;
    for (int i = 0; i < 200; ++i) {
        fb = sums(fb, false);
        fj = sums(fj, true);
    }
    EXPECT_NEAR(solveComparison(m, ComparisonMethod::BishopTextbook).f, fb, 1e-8);
    EXPECT_NEAR(solveComparison(m, ComparisonMethod::Janbu).f, fj, 1e-8);
    const MethodResult corrected = solveComparison(m, ComparisonMethod::JanbuCorrected);
    EXPECT_NEAR(corrected.f, fj * corrected.correction, 1e-8);
    EXPECT_EQ(corrected.correction, janbuCorrection(m));
    // Spencer and M-P with a constant function are the same method.
    const MethodResult s = solveComparison(m, ComparisonMethod::Spencer);
    const MethodResult mp = solveComparison(m, ComparisonMethod::MpConstant);
    ASSERT_TRUE(s.solved());
    EXPECT_EQ(s.f, mp.f);
    EXPECT_EQ(s.lambda, mp.lambda);
}

// Janbu's f0 = 1 + b1 (d/L - 1.4 (d/L)^2): a chord of L = 10 with the surface 1 below it
// at the middle gives d/L = 0.1 and f0 = 1 + b1 * 0.086, b1 by the soils of the base.
TEST(ComparisonMethods, JanbuCorrectionFactor)
{
    ComparisonMass m = mass({slice(10, 5, 10, 5, 20, 5), slice(-10, 5, 10, 5, 20, 0)});
    m.slices[0].x1 = 10, m.slices[0].y1 = 0, m.slices[0].x2 = 5, m.slices[0].y2 = -1;
    m.slices[1].x1 = 5, m.slices[1].y1 = -1, m.slices[1].x2 = 0, m.slices[1].y2 = 0;
    EXPECT_NEAR(janbuCorrection(m), 1 + 0.50 * 0.086, 1e-12);
    for (ComparisonSlice& s : m.slices)
        s.cohesion = 0;
    EXPECT_NEAR(janbuCorrection(m), 1 + 0.31 * 0.086, 1e-12);
    for (ComparisonSlice& s : m.slices)
        s.cohesion = 5, s.tanPhi = 0;
    EXPECT_NEAR(janbuCorrection(m), 1 + 0.69 * 0.086, 1e-12);
}

// Where a method gives no factor of safety it says why, and gives no number.
TEST(ComparisonMethods, ReasonsInsteadOfNumbers)
{
    // A toe slice rising at 70 degrees with phi = 40: m_alpha = cos a - sin a tan phi / F
    // stays at 0.2 or above only for F >= 0.9397 * 0.8391 / (0.3420 - 0.2) = 5.55, far
    // above the factor of this mass.
    const ComparisonMass steep =
        mass({slice(50, 2, 200, 0, 40, 2), slice(-70, 0.5, 20, 0, 40, 1.5)});
    for (ComparisonMethod method : kComparisonMethods) {
        const MethodResult r = solveComparison(steep, method);
        EXPECT_EQ(r.status, SolutionStatus::SmallMAlpha) << comparisonKey(method);
        EXPECT_DOUBLE_EQ(r.badX, 1.75);
    }
    // A toe base steeper than acos(0.2) = 78.5 degrees cannot keep m_alpha at any F.
    const ComparisonMass wall = mass({slice(50, 2, 200, 5, 30, 2), slice(-80, 0.2, 5, 5, 30, 1.8)});
    EXPECT_EQ(solveComparison(wall, ComparisonMethod::Spencer).status, SolutionStatus::SmallMAlpha);

    // Pore pressure above the overburden (W' < 0) on a cohesionless base: the base would
    // need a negative shear strength.
    ComparisonMass artesian = mass({slice(30, 2, 100, 0, 30, 2), slice(10, 2, 100, 0, 30, 0)});
    artesian.slices[1].effective = -10;
    const MethodResult a = solveComparison(artesian, ComparisonMethod::BishopTextbook);
    EXPECT_EQ(a.status, SolutionStatus::NegativeNormal);
    EXPECT_DOUBLE_EQ(a.badX, 1.0);
    EXPECT_GE(a.negativeNormals, 1);

    // No driving moment (a level base), no slices, an invalid mass.
    const ComparisonMass flat = mass({slice(0, 2, 100, 5, 30)});
    EXPECT_EQ(solveComparison(flat, ComparisonMethod::BishopTextbook).status,
              SolutionStatus::NoDriving);
    EXPECT_EQ(solveComparison(flat, ComparisonMethod::Janbu).status, SolutionStatus::NoSolution);
    EXPECT_EQ(solveComparison(ComparisonMass{}, ComparisonMethod::Spencer).status,
              SolutionStatus::NoSlices);
    ComparisonMass invalid = mass({slice(30, 2, 100, 10, 20)});
    invalid.invalid = true;
    EXPECT_EQ(solveComparison(invalid, ComparisonMethod::MpHalfSine).status,
              SolutionStatus::InvalidMass);
    for (SolutionStatus st : {SolutionStatus::NotConverged, SolutionStatus::NoSolution,
                              SolutionStatus::SmallMAlpha, SolutionStatus::NegativeNormal})
        EXPECT_FALSE(statusText(st).empty());
}

// A circle of radius 10 km through the face of the 45-degree wedge section at (-0.5, 0.5)
// and through the crest is all but the plane at 35 degrees from that point: every method
// gives the planar closed form F = (c L + W cos a tan phi) / (W sin a) = 1.5719 for the
// wedge of height H = 9.5 above the point (W = gamma H^2 / 2 (cot a - cot 45) = 386.41,
// L = H / sin a = 16.563), and they agree with each other. The model's right side is
// moved to the toe, so that the arc leaves the soil through the face.
TEST(ComparisonMethods, AlmostPlanarSurfaceAllMethodsAgree)
{
    auto model = load(kt::examplesDir() / "verification" / "wedge_angle.SDW");
    model->felleniusCircle.direction = 1; // by the loads (the mass slides to +x)
    model->bishopCircle.direction = 1;
    model->points[1].x = 0;
    model->points[2].x = 0, model->points[2].y = -5;
    const double a = rad(35), hh = 9.5;
    const double dx = -hh / std::tan(a); // from (-0.5, 0.5) to the crest
    const double len = std::hypot(dx, hh), r = 10000;
    const double h = std::sqrt(r * r - len * len / 4);
    const double cx = -0.5 + dx / 2 + h * hh / len, cy = 0.5 + hh / 2 + h * (-dx) / len;
    const double w = 20 * hh * hh / 2 * (1 / std::tan(a) - 1);
    const double closed = (10 * len + w * std::cos(a) * std::tan(rad(30))) / (w * std::sin(a));
    EXPECT_NEAR(closed, 1.5719, 1e-4);
    const ComparisonTable t = compareOnCircle(*model, cx, cy, r);
    ASSERT_EQ(t.masses, 1);
    EXPECT_EQ(t.directionSign, -1);
    ASSERT_EQ(t.rows.size(), 9u);
    for (const ComparisonRow& row : t.rows) {
        if (row.key == "fellenius") continue; // the ordinary method has no interslice forces
        // On a plane the moments about the far centre say what the forces say: lambda is not
        // determined, and the line of thrust of the lambda found may leave the mass. F is
        // that of the plane all the same.
        const bool thrust = !row.specified && hasLambda(row.result.method) &&
                            row.result.status == SolutionStatus::ThrustOutside;
        ASSERT_TRUE(row.result.solved() || thrust) << row.key << " " << statusKey(row.result.status);
        if (row.key == "bishop" || row.key == "bishop-modified") continue;
        EXPECT_NEAR(row.result.f, closed, 0.003 * closed) << row.key;
        EXPECT_NEAR(row.result.f, t.rows[8].result.f, 0.0005 * closed) << row.key;
    }
}

// The comparison masses come from the same walk as the specified ones: the driving moment
// is the simplified Bishop method's to the last bit, and on a cohesionless mass whose bases
// all descend in the sliding direction the specified code 2 is the textbook formula.
TEST(ComparisonMethods, SameSlicesAsTheSpecifiedWalk)
{
    auto model = load(kt::examplesDir() / "verification" / "fredlund_krahn.SDW");
    model->conditions.method = kMethodBishop;
    model->bishopCircle.direction = 1;
    for (SoilBlock& b : model->blocks)
        b.baseCohesion = 0;
    // The lowest point of the circle (150, 20.1) lies beyond the toe: every base descends.
    const double cx = 150, cy = 90, rr = 69.9;
    const PolygonTable polygons = buildPolygonTable(*model);
    BishopEvaluator bishop(*model, polygons);
    std::vector<EvaluatedMass> specified;
    bishop.evaluateCircle(0, cx, cy, rr, bishop.buildSliceBreaks(cx), specified);
    ComparisonSection section(*model, polygons);
    const auto masses = section.masses(0, cx, cy, rr, section.breaks(cx));
    ASSERT_EQ(specified.size(), masses.size());
    ASSERT_EQ(masses.size(), 1u);
    const SlipResult& s = specified[0].record;
    EXPECT_EQ(std::memcmp(&s.md, &masses[0].drivingMoment, sizeof(double)), 0);
    EXPECT_EQ(s.sx, masses[0].record.sx);
    EXPECT_EQ(s.ex, masses[0].record.ex);
    for (const ComparisonSlice& sl : masses[0].slices)
        EXPECT_GE(sl.sinAlpha, 0.0);
    const MethodResult t = solveComparison(masses[0], ComparisonMethod::BishopTextbook);
    ASSERT_TRUE(t.solved());
    // Code 2 stops within 0.00001 and cuts to three decimals.
    EXPECT_GE(t.f, s.f - 0.00002);
    EXPECT_LT(t.f, s.f + 0.00102);
}

// A search by a comparison method: the section's grids and rules, no dump files, and the
// same tables bit for bit on one thread and on two.
TEST(ComparisonMethods, SearchIsTheSameOnOneAndTwoThreads)
{
    auto model = load(kt::examplesDir() / "verification" / "acads_1a.SDW");
    model->felleniusCircle.radius.step = 2.0;
    model->felleniusCircle.finestGrid = 2;
    kt::TempDir dir;
    const auto old = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    auto one = std::make_unique<CalculationResults>();
    auto two = std::make_unique<CalculationResults>();
    const ComparisonSearch a = runComparisonSearch(*model, ComparisonMethod::Spencer, 1, *one);
    const ComparisonSearch b = runComparisonSearch(*model, ComparisonMethod::Spencer, 2, *two);
    std::filesystem::current_path(old);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())); // no dump written
    ASSERT_EQ(a.status, 0);
    ASSERT_TRUE(a.hasCritical);
    ASSERT_TRUE(b.hasCritical);
    EXPECT_TRUE(sameBits(a.critical, b.critical));
    for (std::size_t g = 0; g < one->tables.size(); ++g) {
        ASSERT_EQ(one->tables[g].size(), two->tables[g].size());
        for (std::size_t i = 0; i < one->tables[g].size(); ++i)
            EXPECT_TRUE(sameBits(one->tables[g][i], two->tables[g][i])) << g << " " << i;
    }
    // Spencer lies near the referee 1.00 of this problem even on this coarse search.
    EXPECT_NEAR(a.critical.f, 1.0, 0.03);
}

// Janbu on the critical circle of benchmark.SDW (water at the toe, a surcharge, effective
// unit weights): its root 0.946 lies close above the F where the steepest toe slice's
// m_alpha reaches zero (0.64), and the search for it must not step over it into that pole.
// The hand formula sum (c b + (W' + Q) tan phi) / (m_alpha cos a) over
// sum (W + Q) tan a - P_down, iterated, gives the same factor.
TEST(ComparisonMethods, JanbuRootNextToAPole)
{
    auto model = load(kt::examplesDir() / "benchmark.SDW");
    const PolygonTable polygons = buildPolygonTable(*model);
    const ComparisonSection section(*model, polygons);
    const auto masses = section.masses(0, 17.25, 11.5, 11.3, section.breaks(17.25));
    const ComparisonMass* m = nullptr;
    for (const ComparisonMass& x : masses)
        if (!x.slices.empty()) m = &x;
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->downslopeWater.size(), 1u);
    EXPECT_TRUE(m->forces.empty());
    auto janbu = [&](double f) {
        double num = 0, den = -m->downslopeWater[0].force;
        for (const ComparisonSlice& s : m->slices) {
            const double ma = s.cosAlpha + s.sinAlpha * s.tanPhi / f;
            num += (s.cohesion * s.width + (s.effective + s.surcharge) * s.tanPhi) /
                   (ma * s.cosAlpha);
            den += (s.weight + s.surcharge) * s.sinAlpha / s.cosAlpha;
        }
        return num / den;
    };
    double lo = 0.9, hi = 1.0; // janbu(f) - f changes sign between them
    for (int i = 0; i < 60; ++i) {
        const double mid = (lo + hi) / 2;
        (janbu(mid) - mid > 0 ? lo : hi) = mid;
    }
    const MethodResult r = solveComparison(*m, ComparisonMethod::Janbu);
    ASSERT_TRUE(r.solved()) << statusKey(r.status);
    EXPECT_NEAR(r.f, lo, 1e-7);
    EXPECT_NEAR(r.f, 0.9456, 1e-4);
}

// The line of thrust: on Fredlund & Krahn's circle it stays within the mass (about a third of
// the height above the base in the middle). A horizontal force of 20000 on the upslope face
// at y = 150, 90 above the ground, carries it out of the mass: Morgenstern-Price then gives
// no factor but the side where it leaves; at y = 40, inside the mass, it solves.
TEST(ComparisonMethods, LineOfThrustOutsideTheMass)
{
    auto model = load(kt::examplesDir() / "verification" / "fredlund_krahn.SDW");
    EXPECT_TRUE(compareOnCircle(*model, 120, 90, 80).rows[5].result.solved());
    model->conditions.forceY[2] = 150;
    model->conditions.forceH[2] = 20000;
    const ComparisonTable high = compareOnCircle(*model, 120, 90, 80);
    const MethodResult& mp = high.rows[5].result;
    EXPECT_EQ(mp.method, ComparisonMethod::MpHalfSine);
    EXPECT_EQ(mp.status, SolutionStatus::ThrustOutside);
    EXPECT_GT(mp.badX, high.ex);
    EXPECT_LT(mp.badX, high.sx);
    EXPECT_EQ(high.rows[5].shownF, kNoSafetyFactor);
    EXPECT_TRUE(high.rows[8].result.solved()); // the textbook Bishop has no interslice forces
    model->conditions.forceY[2] = 40;
    EXPECT_TRUE(compareOnCircle(*model, 120, 90, 80).rows[5].result.solved());
}
