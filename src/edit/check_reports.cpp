// The section checks in words.
#include "edit/check_reports.h"

#include <algorithm>

#include "geometry/section_checks.h"
#include "model/c_format.h"

namespace keltora {

namespace {
constexpr std::size_t kListedLines = 8;
} // namespace

std::string blockCheckReport(const SlopeModel& model)
{
    const int count = std::clamp(model.lineCount, 0, kMaxLines);
    const bool anyBoundary =
        std::any_of(model.lines.begin(), model.lines.begin() + count,
                    [](const TerrainLine& l) { return l.kind == kBoundaryLine; });
    if (!anyBoundary) return "ブロックチェック：境界線がありません。";
    const std::vector<int> open = linesOutsideClosedFaces(model);
    if (open.empty()) return "ブロックチェック：すべての境界線が閉じた領域を囲んでいます。";
    std::string numbers;
    for (std::size_t i = 0; i < open.size() && i < kListedLines; ++i)
        numbers += (i == 0 ? "" : ", ") + cformat("%d", open[i]);
    if (open.size() > kListedLines) numbers += " ほか";
    return cformat("ブロックチェック：閉じた領域を囲まない境界線が %zu 本あります(赤で表示。線分 "
                   "%s)。",
                   open.size(), numbers.c_str());
}

} // namespace keltora
