// The block check in words: an empty section, a closed square, and a square with a loose
// boundary line hanging from it.
#include <gtest/gtest.h>

#include "edit/check_reports.h"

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

    // A line from a corner into the open: it encloses nothing; it is named by its number.
    addPoint(m, 20.0, 15.0);
    addLine(m, kBoundaryLine, 2, 4);
    EXPECT_EQ(blockCheckReport(m),
              "ブロックチェック：閉じた領域を囲まない境界線が 1 本あります(赤で表示。線分 4)。");
    // Other kinds of line take no part.
    addLine(m, kUncutLine, 0, 4);
    EXPECT_EQ(blockCheckReport(m),
              "ブロックチェック：閉じた領域を囲まない境界線が 1 本あります(赤で表示。線分 4)。");
}
