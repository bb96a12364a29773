// The summary's table of every method on the critical circle: the specified factor and the
// comparison methods on the same slices, absent for straight slips.
#include <gtest/gtest.h>

#include <memory>

#include "analysis/calculation.h"
#include "model/sdw_file.h"
#include "output/report_summary.h"
#include "test_support.h"

using namespace keltora;

namespace {

bool has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

std::string summaryOf(const std::filesystem::path& file, int method)
{
    auto model = std::make_unique<SlopeModel>();
    resetModel(*model);
    EXPECT_EQ(readDataFile(*model, file).status, 0);
    if (method >= 0) model->conditions.method = method;
    auto results = std::make_unique<CalculationResults>();
    test::TempDir dir;
    CalcOptions o;
    o.workDir = dir.path();
    o.now = std::tm{};
    runCalculation(*model, *results, o);
    return summaryText(*model, *results, "/data/x").utf8();
}

} // namespace

TEST(ReportMethods, EveryMethodOnTheCriticalCircle)
{
    // Fredlund & Krahn's single circle: the specified 1.927 and 2.270 beside Spencer's
    // 2.071 and the textbook Bishop 2.075 (docs/verification.md, section 3).
    const std::string text =
        summaryOf(test::examplesDir() / "verification" / "fredlund_krahn.SDW", kMethodFellenius);
    ASSERT_TRUE(has(text, "手法別の安全率")) << text;
    EXPECT_TRUE(has(text, "修正フェレニウス法：Ｆ ＝ 1.927（規定の方法）")) << text;
    EXPECT_TRUE(has(text, "簡易ビショップ法：Ｆ ＝ 2.270（規定の方法）")) << text;
    EXPECT_TRUE(has(text, "スペンサー法：Ｆ ＝ 2.071、λ ＝ 0.2577（収束）")) << text;
    EXPECT_TRUE(has(text, "簡易ビショップ法（教科書式）：Ｆ ＝ 2.075（収束）")) << text;

    const std::string line = summaryOf(test::examplesDir() / "wedge_line.SDW", -1);
    EXPECT_FALSE(has(line, "手法別の安全率"));
}
