// What the engineer must know about a result beside its factor: a critical surface whose
// bases leave the soil, a minimum on the last grid's edge, a table and a map built from
// every result of a grid (not the first 65,535 only), and a run's files that could not be
// written never ending on "正常終了".
#include <gtest/gtest.h>

#include <memory>

#include "analysis/calculation.h"
#include "analysis/result_checks.h"
#include "analysis/result_table.h"
#include "geometry/block_polygons.h"
#include "model/sdw_file.h"
#include "test_support.h"

using namespace keltora;
namespace fs = std::filesystem;

namespace {

std::unique_ptr<SlopeModel> example(const char* name)
{
    auto m = std::make_unique<SlopeModel>();
    resetModel(*m);
    EXPECT_EQ(readDataFile(*m, test::examplesDir() / name).status, 0);
    return m;
}

} // namespace

// One block, a square 0..10 x 0..10: a circle whose arc dips below y = 0 leaves the soil
// there; one that stays inside does not; a straight line along the block's base counts as
// inside (bases along a boundary line belong to the block above).
TEST(ResultChecks, BasesOutsideEveryBlockAreFoundWithTheirRange)
{
    SlopeModel m;
    resetModel(m);
    for (auto [x, y] : {std::pair{0.0, 0.0}, {10.0, 0.0}, {10.0, 10.0}, {0.0, 10.0}})
        addPoint(m, x, y);
    for (int k = 0; k < 4; ++k)
        addLine(m, kBoundaryLine, k, (k + 1) % 4);
    m.blockCount = 1;
    m.blocks[0].number = 0;
    m.blocks[0].seed = {5.0, 5.0};
    const PolygonTable polygons = buildPolygonTable(m);
    ASSERT_GT(polygons.blocks[0].edges, 0);

    SlipResult deep; // centre (5, 8), R = 10: bottom at y = -2, below the block for |x-5| < 6
    deep.cx = 5.0;
    deep.cy = 8.0;
    deep.rr = 10.0;
    deep.csx = 10.0;
    deep.cex = 0.0;
    const auto r = baseOutsideSoil(m, polygons, deep, true);
    ASSERT_TRUE(r.has_value());
    EXPECT_NEAR(r->from, 0.0, 0.2);
    EXPECT_NEAR(r->to, 10.0, 0.2);

    SlipResult shallow = deep; // R = 7: bottom at y = 1
    shallow.rr = 7.0;
    shallow.csx = 9.9;
    shallow.cex = 0.1;
    EXPECT_FALSE(baseOutsideSoil(m, polygons, shallow, true).has_value());

    SlipResult line; // along the block's base from (0, 0) to (10, 0)
    line.ex = 0.0;
    line.ey = 0.0;
    line.sx = 10.0;
    line.sy = 0.0;
    EXPECT_FALSE(baseOutsideSoil(m, polygons, line, false).has_value());
}

TEST(ResultChecks, AMinimumOnTheLastGridsEdgeIsNamed)
{
    auto m = example("embankment.SDW");
    CalculationResults r;
    r.validFlag = kResultsValid;
    r.hasCritical = true;
    r.gridsRun = 2;
    r.grids[1] = {10.0, 12.0, 0.5, 20.0, 22.0, 0.5};
    r.minima[1] = {1.2, 11.0, 22.0, 15.0, 1};
    const PolygonTable polygons = buildPolygonTable(*m);
    auto warnings = criticalResultWarnings(*m, polygons, r, true);
    bool named = false;
    for (const std::string& w : warnings)
        named = named || w.find("第2次格子") != std::string::npos;
    EXPECT_TRUE(named);
    r.minima[1].cy = 21.0; // inside
    for (const std::string& w : criticalResultWarnings(*m, polygons, r, true))
        EXPECT_EQ(w.find("格子の端"), std::string::npos) << w;
}

// The smallest factor of a centre that comes after record 65,535 is what its cell shows.
TEST(ResultChecks, TheTableIsBuiltFromEveryResult)
{
    std::vector<SlipResult> records;
    records.reserve(kGridTableCapacity + 2000);
    for (std::size_t k = 0; k < kGridTableCapacity + 1000; ++k) {
        SlipResult r;
        r.cx = static_cast<double>(k % 10);
        r.cy = static_cast<double>((k / 10) % 10);
        r.f = 2.0;
        records.push_back(r);
    }
    SlipResult late;
    late.cx = 3.0;
    late.cy = 4.0;
    late.f = 0.995;
    records.push_back(late);
    const ResultTable t = buildResultTable(records, 1);
    EXPECT_EQ(t.records, records.size());
    EXPECT_DOUBLE_EQ(t.minimum, 0.995);
    ASSERT_GE(t.minimumX, 0);
    EXPECT_DOUBLE_EQ(t.xs[static_cast<std::size_t>(t.minimumX)], 3.0);
    EXPECT_DOUBLE_EQ(t.ys[static_cast<std::size_t>(t.minimumY)], 4.0);
}

// A dump that cannot be written: the run says so first, ends on no "正常終了" and keeps
// its factor.
TEST(ResultChecks, ARunWhoseFilesFailedNeverEndsOnNormalEnd)
{
    test::TempDir dir;
    fs::create_directory(dir / "answer1.dmp");
    test::writeBytes(dir / "answer1.dmp" / "keep", "x");
    auto m = example("embankment.SDW");
    CalculationResults results;
    CalcOptions opts;
    opts.workDir = dir.path();
    const CalcOutcome out = runCalculation(*m, results, opts);
    EXPECT_TRUE(out.filesFailed);
    ASSERT_FALSE(out.messages.empty());
    EXPECT_EQ(out.messages.front().caption, "ERROR");
    EXPECT_EQ(out.messages.back().caption, "ERROR");
    EXPECT_EQ(out.messages.back().text.find("正常終了"), std::string::npos);
    EXPECT_NE(out.messages.back().text.find("正常に終了していません"), std::string::npos);
    EXPECT_TRUE(results.hasCritical);
}
