// The search by a comparison method from the window, without Qt: what is kept beside the
// section's results and when it goes, the messages and label, the drawn slip surface, and
// that a circle without an admissible solution never reaches the table or the map as a
// number.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "analysis/comparison_run.h"
#include "analysis/result_table.h"
#include "edit/comparison_search_rules.h"
#include "model/sdw_file.h"
#include "output/safety_map.h"
#include "test_support.h"

namespace keltora {
namespace {

std::shared_ptr<CalculationResults> resultsWithCritical(double f)
{
    auto r = std::make_shared<CalculationResults>();
    r->hasCritical = true;
    r->critical.f = f;
    r->critical.cx = 12.5;
    r->critical.cy = 30.25;
    r->critical.rr = 21.0;
    return r;
}

TEST(ComparisonSearchKeeper, KeepsOnlyACompletedSearchUntilTheSectionChanges)
{
    ComparisonSearchKeeper k;
    EXPECT_EQ(k.current(), nullptr);
    k.started(ComparisonMethod::Spencer);
    EXPECT_TRUE(k.running());
    const Message done = k.finished(0, resultsWithCritical(1.2345), 3);
    EXPECT_FALSE(k.running());
    ASSERT_NE(k.current(), nullptr);
    EXPECT_EQ(k.current()->method, ComparisonMethod::Spencer);
    EXPECT_TRUE(k.current()->hasCritical);
    EXPECT_EQ(done.caption, "終わり");
    EXPECT_NE(done.text.find("比較手法の円弧探索（スペンサー法）：最小安全率 Fs = 1.234"),
              std::string::npos)
        << done.text;
    EXPECT_NE(done.text.find("中心 (12.500, 30.250)　半径 21.000 m"), std::string::npos);
    EXPECT_NE(done.text.find("判定には断面の計算方法の値を用います"), std::string::npos);

    // The section changes: the result was of the section as it was.
    k.sectionChanged();
    EXPECT_EQ(k.current(), nullptr);

    // A new search lets the earlier result go as it starts, not only when it ends.
    k.started(ComparisonMethod::Janbu);
    ASSERT_EQ(k.current(), nullptr);
    (void)k.finished(0, resultsWithCritical(1.5), 2);
    k.started(ComparisonMethod::MpHalfSine);
    EXPECT_EQ(k.current(), nullptr);

    // Aborted and refused searches leave nothing and say so.
    const Message aborted = k.finished(-2, resultsWithCritical(0.9), 3);
    EXPECT_EQ(k.current(), nullptr);
    EXPECT_NE(aborted.text.find("モルゲンシュテルン"), std::string::npos) << aborted.text;
    EXPECT_NE(aborted.text.find("中断しました"), std::string::npos);
    EXPECT_EQ(aborted.text.find("Fs ="), std::string::npos) << "no number for an aborted run";
    k.started(ComparisonMethod::Spencer);
    const Message refused = k.finished(-1, nullptr, 3);
    EXPECT_EQ(k.current(), nullptr);
    EXPECT_NE(refused.text.find("計算できませんでした"), std::string::npos);
}

TEST(ComparisonSearchKeeper, ASearchWithoutAnySolutionIsKeptWithoutANumber)
{
    ComparisonSearchKeeper k;
    k.started(ComparisonMethod::Spencer);
    auto none = std::make_shared<CalculationResults>();
    const Message m = k.finished(0, none, 3);
    ASSERT_NE(k.current(), nullptr) << "its tables still show where the method failed";
    EXPECT_FALSE(k.current()->hasCritical);
    EXPECT_NE(m.text.find("安全率が得られた円弧はありません"), std::string::npos) << m.text;
    EXPECT_EQ(m.text.find("Fs ="), std::string::npos);
}

TEST(ComparisonSearchLabel, MethodNameAndTheFactorToTheSectionsDecimals)
{
    ComparisonSearchResult r;
    r.method = ComparisonMethod::JanbuCorrected;
    r.hasCritical = true;
    r.critical.f = 1.25;
    r.decimals = 3;
    const std::string three = comparisonCircleLabel(r);
    EXPECT_NE(three.find(" Fs=1.250"), std::string::npos) << three;
    EXPECT_EQ(three.rfind(std::string(comparisonName(ComparisonMethod::JanbuCorrected)), 0), 0u);
    r.decimals = 2;
    EXPECT_NE(comparisonCircleLabel(r).find(" Fs=1.25"), std::string::npos);
    EXPECT_EQ(comparisonCircleLabel(r).find("1.250"), std::string::npos);
}

TEST(ComparisonSearchRefusal, OnlyCircularSectionsAreSearched)
{
    SlopeModel m;
    resetModel(m);
    for (int method : {kMethodFellenius, kMethodBishop, kMethodBishopModified}) {
        m.conditions.method = method;
        EXPECT_FALSE(comparisonSearchRefusal(m)) << method;
    }
    for (int method : {kMethodLineByAngle, kMethodLineBySegments}) {
        m.conditions.method = method;
        ASSERT_TRUE(comparisonSearchRefusal(m)) << method;
        EXPECT_NE(comparisonSearchRefusal(m)->find("直線すべり"), std::string::npos);
    }
}

// The surface runs from the right end of the mass under the centre to its left end, on the
// circle, whether the ends lie below the centre or above it.
TEST(SlipSurfaceArc, FromTheRightEndUnderTheCentreToTheLeftEnd)
{
    struct Case {
        double rightDeg, leftDeg;
    };
    for (const Case c : {Case{-30.0, -150.0}, Case{10.0, 190.0}, Case{-80.0, -100.0},
                         Case{-60.0, 200.0}}) {
        SlipResult r;
        r.cx = 4.0;
        r.cy = -2.0;
        r.rr = 10.0;
        const double d = std::acos(-1.0) / 180.0;
        r.sx = r.cx + r.rr * std::cos(c.rightDeg * d);
        r.sy = r.cy + r.rr * std::sin(c.rightDeg * d);
        r.ex = r.cx + r.rr * std::cos(c.leftDeg * d);
        r.ey = r.cy + r.rr * std::sin(c.leftDeg * d);
        const std::vector<Point2> arc = slipSurfaceArc(r, 64);
        ASSERT_EQ(arc.size(), 65u);
        EXPECT_NEAR(arc.front().x, r.sx, 1e-9);
        EXPECT_NEAR(arc.front().y, r.sy, 1e-9);
        EXPECT_NEAR(arc.back().x, r.ex, 1e-9);
        EXPECT_NEAR(arc.back().y, r.ey, 1e-9);
        double lowest = 1e9;
        for (const Point2& p : arc) {
            EXPECT_NEAR(std::hypot(p.x - r.cx, p.y - r.cy), r.rr, 1e-9);
            lowest = std::min(lowest, p.y);
        }
        EXPECT_NEAR(lowest, r.cy - r.rr, 0.02) << c.rightDeg << " .. " << c.leftDeg;
    }
    SlipResult r;
    r.rr = 1.0;
    r.sx = 1.0;
    r.ex = -1.0;
    EXPECT_EQ(slipSurfaceArc(r, 0).size(), 2u) << "at least one chord";
}

// A small search of Taylor's phi = 0 slope by Spencer's method, whose grid holds a circle
// leaving the crest steeply, where Spencer has no admissible interslice inclination: that
// circle is never stored with a number, and a centre without any stored circle shows "no
// result" in the table and no value in the map.
TEST(ComparisonSearchTables, CirclesWithoutASolutionNeverShowANumber)
{
    SlopeModel model;
    ASSERT_EQ(readDataFile(model, test::examplesDir() / "verification" / "taylor_60.SDW").status, 0);
    const PolygonTable polygons = buildPolygonTable(model);
    const ComparisonEvaluator spencer(model, polygons, ComparisonMethod::Spencer);
    std::vector<EvaluatedMass> masses;
    spencer.evaluateCircle(0, 0.0, 15.0, 15.0, spencer.buildSliceBreaks(0.0), masses);
    ASSERT_FALSE(masses.empty());
    for (const EvaluatedMass& m : masses)
        ASSERT_GE(m.record.f, kNoSafetyFactor) << "the case needs a circle without a solution";

    CircleSearchSettings& s = model.activeCircle();
    s.centreX = {-2.0, 4.0, 2.0};
    s.centreY = {15.0, 21.0, 2.0};
    s.radius = {15.0, 39.0, 4.0};
    s.finestGrid = 1;
    CalculationResults results;
    const ComparisonSearch search = runComparisonSearch(model, ComparisonMethod::Spencer, 1, results);
    ASSERT_EQ(search.status, 0);
    ASSERT_FALSE(results.tables[0].empty());
    for (const SlipResult& r : results.tables[0]) {
        EXPECT_LT(r.f, kNoSafetyFactor);
        EXPECT_FALSE(r.cx == 0.0 && r.cy == 15.0 && r.rr == 15.0) << "stored without a solution";
    }

    const ResultTable table = buildResultTable(results, 1);
    const SafetyMap map = buildSafetyMap(results, 1);
    const auto near = [](double a, double b) { return std::fabs(a - b) < 1e-7; };
    for (int x = 0; x < table.columns(); ++x)
        for (int y = 0; y < table.rows(); ++y) {
            const double cx = table.xs[static_cast<std::size_t>(x)];
            const double cy = table.ys[static_cast<std::size_t>(y)];
            const bool stored =
                std::any_of(results.tables[0].begin(), results.tables[0].end(),
                            [&](const SlipResult& r) { return near(r.cx, cx) && near(r.cy, cy); });
            const std::string text = resultTableCellText(table, x + 1, y + 1);
            EXPECT_EQ(text == kResultTableNoValueText, !stored) << cx << "," << cy;
            for (int mx = 0; mx < map.columns(); ++mx)
                for (int my = 0; my < map.rows(); ++my) {
                    if (!near(map.xs[static_cast<std::size_t>(mx)], cx) ||
                        !near(map.ys[static_cast<std::size_t>(my)], cy))
                        continue;
                    EXPECT_EQ(map.hasValue(mx, my), stored) << cx << "," << cy;
                }
        }
    ASSERT_TRUE(search.hasCritical);
    EXPECT_LT(search.critical.f, kNoSafetyFactor);
}

} // namespace
} // namespace keltora
