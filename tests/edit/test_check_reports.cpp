// The block check in words: an empty section, a closed square, and a square with a loose
// boundary line hanging from it.
#include <gtest/gtest.h>

#include "edit/check_reports.h"
#include "geometry/section_checks.h"

using namespace keltora;

TEST(CheckReports, BlockCheckSaysWhatItFound)
{
    SlopeModel m;
    resetModel(m);
    EXPECT_EQ(blockCheckReport(m), "ブロックチェック：境界線がありません。");

    // A closed square: nothing open.
    for (auto [x, y] : {std::pair{0.0, 0.0}, {10.0, 0.0}, {10.0, 10.0}, {0.0, 10.0}})
        addPoint(m, x, y);
    for (int i = 0; i < 4; ++i)
        addLine(m, kBoundaryLine, i, (i + 1) % 4);
    EXPECT_EQ(blockCheckReport(m), "ブロックチェック：すべての境界線が閉じた領域を囲んでいます。");

    // A line from a corner into the open: the lines the check draws red are counted and
    // named by their numbers, the loose one among them.
    addPoint(m, 20.0, 15.0);
    addLine(m, kBoundaryLine, 2, 4);
    const std::vector<int> open = linesOutsideClosedFaces(m);
    ASSERT_FALSE(open.empty());
    const std::string report = blockCheckReport(m);
    EXPECT_EQ(report.rfind("ブロックチェック：閉じた領域を囲まない境界線が " +
                               std::to_string(open.size()) + " 本あります(赤で表示。線分 ",
                           0),
              0u)
        << report;
    EXPECT_NE(report.find("4)。"), std::string::npos) << report;
    // Other kinds of line take no part.
    addLine(m, kUncutLine, 0, 4);
    EXPECT_EQ(blockCheckReport(m), report);
    // Many lines: the first eight are named.
    for (int i = 0; i < 10; ++i) {
        addPoint(m, 30.0 + i, 30.0);
        addPoint(m, 30.0 + i, 31.0);
        addLine(m, kBoundaryLine, m.pointCount - 2, m.pointCount - 1);
    }
    EXPECT_NE(blockCheckReport(m).find(" ほか)"), std::string::npos) << blockCheckReport(m);
}
