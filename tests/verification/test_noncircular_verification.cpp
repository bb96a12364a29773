// The non-circular search on the weak plane of examples/verification/weak_plane.SDW: the
// plane itself against the hand calculation, the section's own straight slip on it, and the
// searches that must find it.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "analysis/calculation.h"
#include "analysis/noncircular_search.h"
#include "model/sdw_file.h"
#include "test_support.h"

using namespace keltora;
namespace kt = keltora::test;

namespace {

constexpr double kPi = 3.14159265358979323846;

std::unique_ptr<SlopeModel> weakPlane()
{
    auto m = std::make_unique<SlopeModel>();
    resetModel(*m);
    EXPECT_EQ(readDataFile(*m, kt::examplesDir() / "verification" / "weak_plane.SDW").status, 0);
    return m;
}

// The 45-degree slope (toe (0,0), crest (10,10)) with a 1 m weak band (c 5 kPa, phi 22
// degrees) whose bottom runs at 20 degrees from (2,2) on the face; strong soil (c 30, phi 35)
// around it, gamma 20 everywhere. With so little cohesion in the band a steeper plane is
// weaker, so the critical plane is the steepest that stays in the band: from the band's
// bottom at the face, B = (2,2), to its top at the crest, T = (21.232342, 10), beta =
// atan(8 / 19.232342) = 22.5856 degrees. The wedge above it is the triangle B, (10,10), T:
// area 44.9294 m2, W = 898.587 kN/m, L = 20.8299 m, and
// F = (c L + W cos b tan phi) / (W sin b) = (104.149 + 335.209) / 345.115 = 1.27308.
double handF()
{
    const double x2 = 21.232342, b = std::atan(8 / (x2 - 2));
    const double area = 0.5 * std::fabs(8 * 8 - 8 * (x2 - 2));
    const double w = 20 * area, len = std::hypot(x2 - 2, 8.0);
    return (5 * len + w * std::cos(b) * std::tan(22 * kPi / 180)) / (w * std::sin(b));
}

} // namespace

TEST(NoncircularVerification, WeakPlaneByHand)
{
    EXPECT_NEAR(handF(), 1.27308, 1e-5);
    const auto m = weakPlane();
    const PolygonTable polygons = buildPolygonTable(*m);
    const NoncircularSection section(*m, polygons);
    SlipPolyline plane;
    plane.vertices = {{2, 2}, {21.232342, 10}};
    ASSERT_EQ(section.admissible(plane), SurfaceStatus::Ok);
    for (ComparisonMethod method : {ComparisonMethod::JanbuCorrected, ComparisonMethod::MpHalfSine,
                                    ComparisonMethod::Spencer}) {
        const auto masses = section.masses(plane, NoncircularSection::momentCentre(plane));
        ASSERT_EQ(masses.size(), 1u);
        const MethodResult r = solveComparison(masses[0], method);
        EXPECT_NEAR(r.f, handF(), 2e-5) << comparisonKey(method) << " " << statusKey(r.status);
    }

    // The section's own method (straight slip from (2,2), 10 to 30 degrees by 1, then by 0.1
    // around the best): 22.5 degrees, just below the band's diagonal.
    auto results = std::make_unique<CalculationResults>();
    CalcOptions options;
    kt::TempDir dir;
    options.workDir = dir.path();
    const CalcOutcome outcome = calculate(*m, *results, options);
    ASSERT_EQ(outcome.status, 0);
    ASSERT_TRUE(results->hasCritical);
    EXPECT_NEAR(std::fabs(results->critical.rr), 22.5, 1e-9);
    EXPECT_NEAR(results->critical.f, handF(), 0.005);
    EXPECT_GE(results->critical.f, 1.273);
}

// The searches find the band: the critical surface lies in it and its factor within 3 % below
// to 1 % above the best plane (the 1 m band leaves room for a curved surface a little weaker
// than any plane in it). Spencer and Janbu corrected.
TEST(NoncircularVerification, SearchFindsTheWeakBand)
{
    const auto m = weakPlane();
    const SettingsReadResult read = readSectionSettings(
        sectionSettingsPath(kt::examplesDir() / "verification" / "weak_plane.SDW"));
    ASSERT_TRUE(read.found);
    ASSERT_FALSE(read.error);
    const double t = std::tan(20 * kPi / 180);
    for (ComparisonMethod method : {ComparisonMethod::JanbuCorrected, ComparisonMethod::Spencer}) {
        NoncircularOptions o = noncircularOptions(read.settings.noncircular);
        o.method = method;
        const NoncircularSearch s = runNoncircularSearch(*m, o);
        ASSERT_TRUE(s.hasCritical) << comparisonKey(method);
        const double ratio = s.critical.f / handF();
        EXPECT_GT(ratio, 0.97) << comparisonKey(method) << " " << s.critical.f;
        EXPECT_LT(ratio, 1.01) << comparisonKey(method) << " " << s.critical.f;
        EXPECT_LT(s.critical.f, 0.9 * s.circleF);
        const std::vector<Point2>& v = s.critical.surface.vertices;
        for (std::size_t i = 1; i + 1 < v.size(); ++i) {
            const double bottom = 2 + (v[i].x - 2) * t;
            EXPECT_GT(v[i].y, bottom - 0.05) << comparisonKey(method) << " vertex " << i;
            EXPECT_LT(v[i].y, bottom + 1.05) << comparisonKey(method) << " vertex " << i;
        }
    }
}
