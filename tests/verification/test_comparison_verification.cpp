// The comparison methods against the published values of the verification manual, and the
// manual's deliberate readings, each with the case that shows it.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "analysis/calculation.h"
#include "analysis/comparison_run.h"
#include "analysis/slice_section.h"
#include "geometry/primitives.h"
#include "model/sdw_file.h"
#include "test_support.h"

using namespace keltora;
namespace kt = keltora::test;

namespace {

std::unique_ptr<SlopeModel> load(const char* name)
{
    auto m = std::make_unique<SlopeModel>();
    resetModel(*m);
    EXPECT_EQ(readDataFile(*m, kt::examplesDir() / "verification" / name).status, 0) << name;
    return m;
}

const ComparisonRow& row(const ComparisonTable& t, const char* key)
{
    for (const ComparisonRow& r : t.rows)
        if (r.key == key) return r;
    ADD_FAILURE() << key;
    return t.rows.front();
}

} // namespace

// Fredlund, D.G. & Krahn, J. (1977), Can. Geotech. J. 14(3), 429-439, dry case, circle
// centre (120, 90), radius 80: ordinary 1.928, Bishop 2.080, Spencer 2.073, Morgenstern-
// Price (half-sine) 2.076. Ours on the slices of the specified walk, each within 0.3 %.
TEST(ComparisonVerification, FredlundKrahnEveryMethod)
{
    auto m = load("fredlund_krahn.SDW");
    const ComparisonTable t = compareOnCircle(*m, 120, 90, 80);
    ASSERT_EQ(t.masses, 1);
    EXPECT_NEAR(row(t, "fellenius").result.f, 1.928, 0.002);
    EXPECT_NEAR(row(t, "bishop-textbook").result.f, 2.080, 0.3 * 2.080 / 100);
    EXPECT_NEAR(row(t, "spencer").result.f, 2.073, 0.3 * 2.073 / 100);
    EXPECT_NEAR(row(t, "mp-halfsine").result.f, 2.076, 0.3 * 2.076 / 100);
    // A homogeneous slope: Spencer and Morgenstern-Price within 0.5 % of each other, and
    // Spencer is Morgenstern-Price with a constant function.
    const double spencer = row(t, "spencer").result.f;
    EXPECT_NEAR(row(t, "mp-halfsine").result.f, spencer, 0.005 * spencer);
    EXPECT_EQ(row(t, "mp-constant").result.f, spencer);
    // The specified code 2 keeps its 2.270 beside the textbook value.
    EXPECT_EQ(row(t, "bishop").shownF, 2.270);
}

// ACADS 1(d) (1(c) with kh = 0.15, referee 1.00; Donald & Giam 1989) by the search with
// Spencer's method: the seismic force enters both equilibria; 0.991, -0.9 %.
TEST(ComparisonVerification, Acads1dSpencerSearch)
{
    auto m = load("acads_1d.SDW");
    auto results = std::make_unique<CalculationResults>();
    const ComparisonSearch s = runComparisonSearch(*m, ComparisonMethod::Spencer, 0, *results);
    ASSERT_TRUE(s.hasCritical);
    EXPECT_NEAR(s.critical.f, 1.00, 0.01);
}

// Deliberate reading 1: a boundary line whose extension passes through the circle's centre
// is still cut. The geometry routine reports such a line with status -1 (no crossing), which
// would leave the mass without its end on that line; the walk takes the crossings at centre
// +- radius along the line. Fredlund & Krahn's face runs from (60, 60) to (140, 20); the
// centre (20, 80) lies on its extension, and the circle of radius sqrt(80^2 + 40^2) meets
// the face at (100, 40).
TEST(DeliberateReadings, LineThroughTheCentreIsStillCut)
{
    auto m = load("fredlund_krahn.SDW");
    const Point2 a{60, 60}, b{140, 20}, centre{20, 80};
    const double rr = std::hypot(80.0, 40.0);
    Point2 p1, p2;
    EXPECT_EQ(segmentCircleIntersection(a, b, centre, rr, p1, p2), -1);
    ASSERT_EQ(segmentCircleCrossings(a, b, centre, rr, p1, p2), 1);
    EXPECT_NEAR(p1.x, 100, 1e-9);
    EXPECT_NEAR(p1.y, 40, 1e-9);
    const PolygonTable polygons = buildPolygonTable(*m);
    const PreparedSection section(*m, polygons);
    const CircleCut cut = section.cutCircle(centre.x, centre.y, rr);
    bool found = false;
    for (const CutPoint& p : cut.points)
        found = found || (std::fabs(p.x - 100) < 1e-9 && std::fabs(p.y - 40) < 1e-9);
    EXPECT_TRUE(found);
    // The mass the circle cuts out ends on the face and gets a factor of safety.
    const ComparisonTable t = compareOnCircle(*m, centre.x, centre.y, rr);
    ASSERT_GE(t.masses, 1);
    EXPECT_NEAR(t.sx, 100, 1e-6);
    EXPECT_TRUE(row(t, "fellenius").result.solved());
}

// Deliberate reading 2: a Bishop critical result whose cut factor is 0 or below stays
// 0.000 and OUT. The recomputation (mrf + mrc + mry) / md of the critical result gives no
// factor for a ratio at or below 1e-7, which would read as 999999.9 and an OK verdict;
// the stored Bishop factor (which has no lower guard) is kept instead.
TEST(DeliberateReadings, BishopCriticalAtZeroStaysOut)
{
    auto m = load("fredlund_krahn.SDW");
    m->conditions.method = kMethodBishop;
    m->conditions.allowableSafetyFactor = 1.0;
    auto results = std::make_unique<CalculationResults>();
    results->validFlag = kResultsValid;
    SlipResult r;
    r.grid = 1;
    r.cx = 120, r.cy = 90, r.rr = 80;
    r.sx = 158.7, r.ex = 45.8;
    r.mrc = r.mr = 0.0; // the converged resisting moment of a mass without strength
    r.mdw = r.md = 5000.0;
    r.f = 0.0; // cut F1 = 0 / md
    results->tables[0].push_back(r);
    CalcOptions options;
    options.now = std::tm{};
    CalcOutcome outcome;
    concludeRun(*m, *results, options, outcome);
    ASSERT_TRUE(results->hasCritical);
    EXPECT_EQ(results->critical.f, 0.0);
    EXPECT_EQ(outcome.verdict, Verdict::Out);
    EXPECT_NE(outcome.messages.back().text.find("判定(0.000 < 1.000) OUT"), std::string::npos);
}
