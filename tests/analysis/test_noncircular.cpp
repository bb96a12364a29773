// Non-circular slip surfaces: the geometric rules a surface must obey (locking, ground,
// limits, uncut lines, sheet pile, structures), a plane worked by hand, a fine polyline on a
// circle against the circle itself, and the searches (optimisation from the critical
// circle, block search, distinct mechanisms) on one and on several threads.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "analysis/comparison_methods.h"
#include "analysis/line_slip.h"
#include "analysis/noncircular.h"
#include "analysis/noncircular_search.h"

using namespace keltora;

namespace {

constexpr double kPi = 3.14159265358979323846;

// A 45-degree slope from the toe (0,0) to the crest (10,10), crest flat to x = 40, ground
// flat at 0 left of the toe, base at -10 (a large limit line); one soil block c = 10,
// phi = 30, gamma = 20.
std::unique_ptr<SlopeModel> slope()
{
    auto m = std::make_unique<SlopeModel>();
    resetModel(*m);
    const double xy[][2] = {{-10, -10}, {40, -10}, {40, 10}, {10, 10}, {0, 0}, {-10, 0}};
    for (const auto& p : xy)
        addPoint(*m, p[0], p[1]);
    for (int i = 0; i < 6; ++i)
        addLine(*m, kBoundaryLine, i, (i + 1) % 6);
    addLine(*m, kArcLimitLineLarge, 0, 0); // circles stay above the base
    SoilBlock b;
    b.seed = {20, 0};
    b.unitWeight = b.effectiveUnitWeight = 20;
    b.baseCohesion = 10;
    b.frictionAngle = 30;
    addBlock(*m, b);
    m->conditions.method = kMethodFellenius;
    m->conditions.sliceWidth = 0.5;
    CircleSearchSettings& c = m->felleniusCircle;
    c.entered = 1;
    c.centreX = {-4, 8, 2};
    c.centreY = {12, 24, 2};
    c.radius = {6, 30, 1};
    c.firstGridExtension = 2;
    c.finestGrid = 2;
    c.direction = 1;
    return m;
}

struct Prepared {
    std::unique_ptr<PolygonTable> polygons;
    std::unique_ptr<NoncircularSection> section;
};

Prepared prepare(const SlopeModel& m)
{
    Prepared p;
    p.polygons = std::make_unique<PolygonTable>(buildPolygonTable(m));
    p.section = std::make_unique<NoncircularSection>(m, *p.polygons);
    return p;
}

SlipPolyline poly(std::initializer_list<Point2> v)
{
    SlipPolyline s;
    s.vertices = v;
    return s;
}

SurfaceStatus statusOf(const SlopeModel& m, const SlipPolyline& s)
{
    const Prepared p = prepare(m);
    return evaluateSurface(*p.section, s, ComparisonMethod::Spencer).status;
}

// The plane from the toe to the crest at (20, 10).
const SlipPolyline kPlane = poly({{0, 0}, {20, 10}});

} // namespace

// Each rule on its own, on surfaces that break only that rule.
TEST(NoncircularSurface, GeometryRules)
{
    const auto m = slope();
    EXPECT_EQ(statusOf(*m, kPlane), SurfaceStatus::Ok);
    EXPECT_EQ(statusOf(*m, poly({{0, 0}, {8, 2}, {12, 2.5}, {20, 10}})), SurfaceStatus::Locking);
    // A surface that bends upward at every vertex does not lock.
    EXPECT_EQ(statusOf(*m, poly({{0, 0}, {6, -2}, {12, -1}, {20, 10}})), SurfaceStatus::Ok);
    EXPECT_EQ(statusOf(*m, poly({{0, -1}, {20, 10}})), SurfaceStatus::EndOffGround);
    EXPECT_EQ(statusOf(*m, poly({{-5, 0}, {0, 0.5}, {20, 10}})), SurfaceStatus::AboveGround);
    EXPECT_EQ(statusOf(*m, poly({{0, 0}, {0, -1}, {20, 10}})), SurfaceStatus::NotIncreasing);
    EXPECT_EQ(statusOf(*m, poly({{-8, 0}, {5, -11}, {20, 10}})), SurfaceStatus::BelowSection);
    EXPECT_EQ(statusOf(*m, poly({{0, 0}})), SurfaceStatus::TooFewVertices);
    EXPECT_EQ(statusOf(*m, poly({{0, 0}, {std::nan(""), 1}, {20, 10}})),
              SurfaceStatus::TooFewVertices);
    // A surface that ends on the ground beyond the section has no ground there.
    EXPECT_EQ(statusOf(*m, poly({{0, 0}, {60, 10}})), SurfaceStatus::EndOffGround);
}

// The section's own rules for slip surfaces: uncut lines, the uncut sheet pile, arc-limit
// lines and points, structure blocks.
TEST(NoncircularSurface, SectionRules)
{
    {
        auto m = slope();
        const int a = *addPoint(*m, 5, -2), b = *addPoint(*m, 5, 4);
        addLine(*m, kUncutLine, a, b);
        EXPECT_EQ(statusOf(*m, kPlane), SurfaceStatus::CrossesUncut);
        // Passing below the uncut line is allowed.
        EXPECT_EQ(statusOf(*m, poly({{-4, 0}, {5, -3}, {20, 10}})), SurfaceStatus::Ok);
    }
    {
        auto m = slope();
        m->sheetPile.method = 1;
        m->sheetPile.x = 5;
        m->sheetPile.topY = 3;
        m->sheetPile.toeY = -5;
        EXPECT_EQ(statusOf(*m, kPlane), SurfaceStatus::CrossesSheetPile);
        m->sheetPile.method = 2; // passive pressure: not a line the surface may not cut
        EXPECT_EQ(statusOf(*m, kPlane), SurfaceStatus::Ok);
    }
    {
        auto m = slope();
        const int p = *addPoint(*m, 10, 6);
        addLine(*m, kArcLimitPointLarge, p, p);
        EXPECT_EQ(statusOf(*m, kPlane), SurfaceStatus::OutsideLimits); // plane at 5 below 6
        EXPECT_EQ(statusOf(*m, poly({{0, 0}, {10, 6.5}, {14, 10}})), SurfaceStatus::Ok);
    }
    {
        auto m = slope();
        const int p = *addPoint(*m, 10, 4);
        addLine(*m, kArcLimitPointSmall, p, p);
        EXPECT_EQ(statusOf(*m, kPlane), SurfaceStatus::LimitNotReached);
        EXPECT_EQ(statusOf(*m, poly({{0, 0}, {10, 3}, {20, 10}})), SurfaceStatus::Ok);
    }
    {
        // A horizontal large limit line at -2 (start = end): the surface stays above it.
        auto m = slope();
        const int p = *addPoint(*m, 0, -2);
        addLine(*m, kArcLimitLineLarge, p, p);
        EXPECT_EQ(statusOf(*m, kPlane), SurfaceStatus::Ok);
        EXPECT_EQ(statusOf(*m, poly({{-4, 0}, {5, -3}, {20, 10}})), SurfaceStatus::OutsideLimits);
    }
    {
        // The slope split at x = 15 by a vertical boundary; right of it a structure block.
        auto m = std::make_unique<SlopeModel>();
        resetModel(*m);
        const double xy[][2] = {{-10, -10}, {15, -10}, {40, -10}, {40, 10},
                                {15, 10},   {10, 10},  {0, 0},    {-10, 0}};
        for (const auto& p : xy)
            addPoint(*m, p[0], p[1]);
        for (int i = 0; i < 8; ++i)
            addLine(*m, kBoundaryLine, i, (i + 1) % 8);
        addLine(*m, kBoundaryLine, 1, 4);
        SoilBlock soil;
        soil.seed = {5, -5};
        soil.unitWeight = soil.effectiveUnitWeight = 20;
        soil.baseCohesion = 10;
        soil.frictionAngle = 30;
        addBlock(*m, soil);
        SoilBlock wall = soil;
        wall.seed = {25, 0};
        wall.kind = kStructureBlock;
        addBlock(*m, wall);
        m->conditions.sliceWidth = 0.5;
        EXPECT_EQ(statusOf(*m, kPlane), SurfaceStatus::ThroughStructure);
        EXPECT_EQ(statusOf(*m, poly({{0, 0}, {12, 10}})), SurfaceStatus::Ok);
    }
}

// The plane from the toe (0,0) to (20,10) in the homogeneous slope: the wedge above it has
// the area 50 m2, W = 1000 kN/m, L = sqrt(500) m, beta = atan(1/2). Every method that keeps
// force equilibrium gives the block on a plane: F = (c L + W cos b tan phi) / (W sin b)
// = (223.607 + 516.398) / 447.214 = 1.65470. The straight slip line of the section's own
// method on the same plane gives it too (cut to three decimals).
TEST(NoncircularSurface, PlaneByHand)
{
    const auto m = slope();
    const Prepared p = prepare(*m);
    const double beta = std::atan(0.5), w = 1000, len = std::sqrt(500.0);
    const double expected =
        (10 * len + w * std::cos(beta) * std::tan(30 * kPi / 180)) / (w * std::sin(beta));
    EXPECT_NEAR(expected, 1.65470, 1e-5);
    ASSERT_EQ(p.section->admissible(kPlane), SurfaceStatus::Ok);
    const std::vector<ComparisonMass> masses =
        p.section->masses(kPlane, NoncircularSection::momentCentre(kPlane));
    ASSERT_EQ(masses.size(), 1u);
    const ComparisonMass& mass = masses[0];
    double weight = 0;
    for (const ComparisonSlice& s : mass.slices)
        weight += s.weight;
    EXPECT_NEAR(weight, w, 1e-6);
    EXPECT_EQ(mass.directionSign, 1); // towards the toe
    for (ComparisonMethod method : {ComparisonMethod::Spencer, ComparisonMethod::MpHalfSine,
                                    ComparisonMethod::JanbuCorrected}) {
        // On a plane the force equations hold for any interslice inclination; Spencer's
        // moment equation then picks one whose line of thrust may leave the wedge, which
        // makes that solution inadmissible but leaves its factor the block's.
        const MethodResult r = solveComparison(mass, method);
        EXPECT_TRUE(r.solved() || r.status == SolutionStatus::ThrustOutside)
            << comparisonKey(method) << " " << statusKey(r.status);
        EXPECT_NEAR(r.f, expected, 1e-6) << comparisonKey(method);
    }
    const SurfaceEvaluation janbu =
        evaluateSurface(*p.section, kPlane, ComparisonMethod::JanbuCorrected);
    ASSERT_TRUE(janbu.solved());
    EXPECT_NEAR(janbu.f, expected, 1e-6);
    LineSection line(*m, *p.polygons);
    std::vector<EvaluatedMass> lineMasses;
    const StraightLine l = lineBetween({0, 0}, {20, 10});
    walkLine(line, l, 0, line.breaks({0.0, 20.0}), lineMasses);
    bool found = false;
    for (const EvaluatedMass& e : lineMasses)
        if (e.record.sx > -999999.0) {
            EXPECT_NEAR(e.record.f, expected, 0.001);
            found = true;
        }
    EXPECT_TRUE(found);
}

// A polyline of 60 vertices on a circle gives the circle's factor closely: the slices of
// both are chords, and the surface's moment equation with lever arms reduces to the
// circle's. The circle with centre (-2, 14) and R 14.5 (near the critical circle) passes
// 0.5 m below the ground left of the toe.
TEST(NoncircularSurface, FinePolylineOnACircle)
{
    const auto m = slope();
    const Prepared p = prepare(*m);
    const double cx = -2, cy = 14, rr = 14.5;
    ComparisonSection circle(*m, *p.polygons);
    const std::vector<ComparisonMass> masses = circle.masses(0, cx, cy, rr, circle.breaks(cx));
    const ComparisonMass* mass = nullptr;
    for (const ComparisonMass& cm : masses)
        if (!cm.slices.empty()) mass = &cm;
    ASSERT_NE(mass, nullptr);
    const SlipPolyline s =
        polylineFromCircle(*p.section, cx, cy, rr, mass->record.ex, mass->record.sx, 60);
    EXPECT_NEAR(s.vertices.front().y, 0.0, 1e-6);
    EXPECT_NEAR(s.vertices.back().y, 10.0, 1e-6);
    std::vector<ComparisonMass> polyMasses =
        p.section->masses(s, NoncircularSection::momentCentre(s));
    ASSERT_EQ(polyMasses.size(), 1u);
    for (ComparisonMethod method : {ComparisonMethod::Spencer, ComparisonMethod::MpHalfSine,
                                    ComparisonMethod::JanbuCorrected}) {
        const MethodResult rc = solveComparison(*mass, method);
        const MethodResult rp = solveComparison(polyMasses[0], method);
        EXPECT_EQ(rc.status, rp.status) << comparisonKey(method);
        EXPECT_NEAR(rp.f / rc.f, 1.0, 0.005) << comparisonKey(method) << " " << rp.f << " " << rc.f;
    }
    // Circle and surface turn the same way, and their slices carry the same weight.
    EXPECT_EQ(polyMasses[0].directionSign, mass->directionSign);
    double wc = 0, wp = 0;
    for (const ComparisonSlice& sl : mass->slices)
        wc += sl.weight;
    for (const ComparisonSlice& sl : polyMasses[0].slices)
        wp += sl.weight;
    EXPECT_NEAR(wp / wc, 1.0, 0.002);
}

// The moment equation of a surface does not depend on the point the moments are taken
// about when forces and moments both balance (Spencer): two centres, one factor.
TEST(NoncircularSurface, SpencerIndependentOfMomentCentre)
{
    const auto m = slope();
    const Prepared p = prepare(*m);
    const SlipPolyline s = poly({{-2, 0}, {3, -1.5}, {9, 0.5}, {14, 4.5}, {18, 10}});
    ASSERT_EQ(p.section->admissible(s), SurfaceStatus::Ok);
    double f[2] = {0, 0};
    const Point2 centres[2] = {{8, 20}, {2, 35}};
    for (int i = 0; i < 2; ++i) {
        for (const ComparisonMass& cm : p.section->masses(s, centres[i]))
            if (!cm.slices.empty()) {
                const MethodResult r = solveComparison(cm, ComparisonMethod::Spencer);
                ASSERT_TRUE(r.solved()) << statusKey(r.status);
                f[i] = r.f;
            }
    }
    EXPECT_GT(f[0], 0.5);
    EXPECT_NEAR(f[0], f[1], 1e-6 * f[0]);
}

namespace {

bool sameSurface(const SlipPolyline& a, const SlipPolyline& b)
{
    if (a.vertices.size() != b.vertices.size()) return false;
    return std::memcmp(a.vertices.data(), b.vertices.data(), a.vertices.size() * sizeof(Point2)) ==
           0;
}

} // namespace

// The optimisation from the critical circle lowers the circle's factor, converges, and
// gives the same surface to the last bit on one and on three threads.
TEST(NoncircularSearch, OptimisedFromTheCriticalCircle)
{
    const auto m = slope();
    NoncircularOptions o;
    o.method = ComparisonMethod::Spencer;
    o.vertices = 8;
    o.threads = 1;
    const NoncircularSearch one = runNoncircularSearch(*m, o);
    o.threads = 3;
    const NoncircularSearch three = runNoncircularSearch(*m, o);
    ASSERT_EQ(one.status, 0);
    ASSERT_TRUE(one.hasCircle);
    ASSERT_TRUE(one.hasCritical);
    EXPECT_LE(one.critical.f, one.circleF + 0.001);
    EXPECT_GT(one.critical.f, 0.5);
    EXPECT_EQ(one.critical.surface.vertices.size(), 8u);
    EXPECT_TRUE(one.optimiser.converged);
    EXPECT_GT(one.optimiser.evaluations, 10);
    EXPECT_EQ(one.optimiser.starts, 3);
    EXPECT_EQ(std::memcmp(&one.critical.f, &three.critical.f, sizeof(double)), 0);
    EXPECT_TRUE(sameSurface(one.critical.surface, three.critical.surface));
    EXPECT_EQ(one.mechanisms.size(), three.mechanisms.size());
    ASSERT_FALSE(one.criticalMass.slices.empty());

    o.method = ComparisonMethod::Janbu; // not for non-circular surfaces
    EXPECT_EQ(runNoncircularSearch(*m, o).status, -1);
    o.method = ComparisonMethod::Spencer;
    o.vertices = 2;
    EXPECT_EQ(runNoncircularSearch(*m, o).status, -1);
}

namespace {

// Aborts at its n-th question.
class AbortAt final : public CalculationObserver {
  public:
    explicit AbortAt(int n) : n_(n) {}
    bool abortRequested() override { return ++asked_ >= n_; }
    int asked() const { return asked_; }

  private:
    int n_, asked_ = 0;
};

} // namespace

// The block search: seeded, the same on any number of threads, and its mechanisms sorted
// and distinct; an abort ends it.
TEST(NoncircularSearch, BlockSearchSeededAndDistinct)
{
    const auto m = slope();
    NoncircularOptions o;
    o.optimise = false;
    o.windows = {{2, -3, 12, 1}};
    o.entry = GroundRange{-8, -1};
    o.exit = GroundRange{12, 25};
    o.trials = 600;
    o.maxEvaluations = 300;
    o.threads = 1;
    const NoncircularSearch one = runNoncircularSearch(*m, o);
    o.threads = 2;
    const NoncircularSearch two = runNoncircularSearch(*m, o);
    ASSERT_EQ(one.status, 0);
    EXPECT_EQ(one.blockTrials, 600);
    EXPECT_GT(one.blockAdmissible, 20);
    EXPECT_LE(one.blockSolved, one.blockAdmissible);
    ASSERT_EQ(one.mechanisms.size(), 5u);
    ASSERT_EQ(two.mechanisms.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_TRUE(sameSurface(one.mechanisms[i].surface, two.mechanisms[i].surface)) << i;
        if (i > 0) {
            EXPECT_LE(one.mechanisms[i - 1].f, one.mechanisms[i].f);
        }
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_FALSE(sameSurface(one.mechanisms[i].surface, one.mechanisms[j].surface));
    }
    // Every surface of the windows passes through them.
    const Prepared p = prepare(*m);
    for (const SurfaceCandidate& c : one.mechanisms)
        if (c.origin == "block") {
            const double y = c.surface.heightAt(7);
            EXPECT_GE(c.surface.vertices.front().x, -8);
            EXPECT_LE(c.surface.vertices.back().x, 25);
            EXPECT_LT(y, p.section->groundHeight(7));
        }
    o.seed = 2;
    const NoncircularSearch other = runNoncircularSearch(*m, o);
    ASSERT_TRUE(other.hasCritical);
    EXPECT_FALSE(sameSurface(other.mechanisms.back().surface, one.mechanisms.back().surface));

    AbortAt abort(2);
    EXPECT_EQ(runNoncircularSearch(*m, o, &abort).status, -2);
    EXPECT_EQ(abort.asked(), 2);
}
