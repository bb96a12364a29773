// The circle check mode without Qt: its steps under clicks, moves and cancels, and the live
// label from the section's own method on the circle in hand.
#include <gtest/gtest.h>

#include "analysis/comparison_run.h"
#include "edit/circle_check_mode.h"
#include "model/c_format.h"
#include "model/sdw_file.h"
#include "test_support.h"

namespace keltora {
namespace {

using Step = CircleCheckMode::Step;

TEST(CircleCheckMode, CentreThenRadiusThenFixedAndBackByCancel)
{
    CircleCheckMode m;
    EXPECT_FALSE(m.on());
    EXPECT_FALSE(m.leftClick({1, 1})) << "nothing while off";
    EXPECT_EQ(m.step(), Step::Off);
    EXPECT_TRUE(m.guideText().empty());

    m.enter();
    EXPECT_EQ(m.step(), Step::Centre);
    EXPECT_FALSE(m.mouseMove({3, 4})) << "no circle follows before the centre";
    EXPECT_FALSE(m.circle());
    EXPECT_NE(m.guideText().find("中心をクリック"), std::string::npos);

    EXPECT_FALSE(m.leftClick({10, 20}));
    EXPECT_EQ(m.step(), Step::Radius);
    EXPECT_FALSE(m.circle()) << "no radius yet";
    EXPECT_FALSE(m.leftClick({10, 20})) << "a click on the centre fixes nothing";
    EXPECT_EQ(m.step(), Step::Radius);
    EXPECT_TRUE(m.mouseMove({13, 24}));
    ASSERT_TRUE(m.circle());
    EXPECT_DOUBLE_EQ(m.circle()->rr, 5.0);
    EXPECT_FALSE(m.mouseMove({13, 24})) << "the same radius changes nothing";
    EXPECT_NE(m.guideText().find("半径"), std::string::npos);

    // The click fixes the radius where it is, not where the last move was.
    EXPECT_TRUE(m.leftClick({10, 26}));
    EXPECT_EQ(m.step(), Step::Fixed);
    ASSERT_TRUE(m.circle());
    EXPECT_DOUBLE_EQ(m.circle()->cx, 10.0);
    EXPECT_DOUBLE_EQ(m.circle()->cy, 20.0);
    EXPECT_DOUBLE_EQ(m.circle()->rr, 6.0);
    EXPECT_FALSE(m.mouseMove({50, 50})) << "a fixed circle stays";
    EXPECT_DOUBLE_EQ(m.circle()->rr, 6.0);

    // A click after a fixed circle starts the next one there.
    EXPECT_FALSE(m.leftClick({-5, 7}));
    EXPECT_EQ(m.step(), Step::Radius);
    EXPECT_FALSE(m.circle());
    EXPECT_TRUE(m.mouseMove({-5, 9}));
    EXPECT_DOUBLE_EQ(m.circle()->cx, -5.0);

    // Cancel drops the circle in hand, then ends the mode.
    EXPECT_EQ(m.cancel(), Step::Centre);
    EXPECT_FALSE(m.circle());
    EXPECT_EQ(m.cancel(), Step::Off);
    EXPECT_FALSE(m.on());

    m.enter();
    m.leftClick({0, 0});
    m.mouseMove({0, 1});
    m.leftClick({0, 1});
    EXPECT_EQ(m.cancel(), Step::Centre) << "a fixed circle is dropped first";
    m.leave();
    EXPECT_EQ(m.step(), Step::Off);
}

// The live label carries the factor of the section's own method, the one the comparison
// table gives that method on the same circle; a circle that cuts no soil says so.
TEST(CircleCheckMode, LiveTextFromTheSectionsMethod)
{
    SlopeModel model;
    ASSERT_EQ(readDataFile(model, test::examplesDir() / "verification" / "fredlund_krahn.SDW").status,
              0);
    ASSERT_FALSE(TrialCircleEvaluator::refusal(model));
    const PolygonTable polygons = buildPolygonTable(model);
    const TrialCircleEvaluator evaluator(model, polygons);
    const TrialCircle t = evaluator.evaluate(120, 90, 80);
    ASSERT_GE(t.governing, 0);
    const double f = t.masses[static_cast<std::size_t>(t.governing)].mass.record.f;
    const ComparisonTable table = compareOnCircle(model, 120, 90, 80);
    const std::string key = model.conditions.method == kMethodBishop           ? "bishop"
                            : model.conditions.method == kMethodBishopModified ? "bishop-modified"
                                                                              : "fellenius";
    bool met = false;
    for (const ComparisonRow& row : table.rows)
        if (row.key == key) {
            met = true;
            EXPECT_DOUBLE_EQ(row.result.f, f) << key;
        }
    EXPECT_TRUE(met) << key;
    EXPECT_EQ(circleCheckLiveText(t, 3), "R = 80.000 m  Fs = " + cformat("%.3f", f));

    const TrialCircle above = evaluator.evaluate(120, 500, 5);
    EXPECT_EQ(above.governing, -1);
    EXPECT_EQ(circleCheckLiveText(above, 3), "R = 5.000 m  土塊なし");

    SlopeModel line = model;
    line.conditions.method = kMethodLineByAngle;
    EXPECT_TRUE(TrialCircleEvaluator::refusal(line));
}

} // namespace
} // namespace keltora
