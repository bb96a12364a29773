// The comparison search kept beside the section's results, its messages and its drawing.
#include "edit/comparison_search_rules.h"

#include <cmath>
#include <numbers>
#include <utility>

#include "model/c_format.h"

namespace keltora {

std::optional<std::string> comparisonSearchRefusal(const SlopeModel& model)
{
    const int method = model.conditions.method;
    if (method == kMethodLineByAngle || method == kMethodLineBySegments)
        return std::string("この断面の計算方法は直線すべりです。比較手法の円弧探索は円弧すべりの"
                           "断面でのみ行えます。");
    return std::nullopt;
}

void ComparisonSearchKeeper::started(ComparisonMethod method)
{
    current_.reset();
    method_ = method;
    running_ = true;
}

Message ComparisonSearchKeeper::finished(int status,
                                         std::shared_ptr<const CalculationResults> results,
                                         int decimals)
{
    running_ = false;
    current_.reset();
    const std::string what = "比較手法の円弧探索（" + std::string(comparisonName(method_)) + "）";
    if (status == -2) return {what + "を中断しました。結果はありません。", "メッセージ"};
    if (status != 0 || !results) return {what + "：計算できませんでした。", "メッセージ"};
    ComparisonSearchResult r;
    r.method = method_;
    r.results = std::move(results);
    r.hasCritical = r.results->hasCritical;
    r.critical = r.results->critical;
    r.decimals = decimals;
    current_ = std::move(r);
    if (!current_->hasCritical)
        return {what + "：安全率が得られた円弧はありません（どの円弧でも、この方法の釣り合いを"
                       "満たす解がありませんでした）。",
                "メッセージ"};
    const SlipResult& c = current_->critical;
    return {what + "：最小安全率 Fs = " + cformat("%.*f", decimals, c.f) + "\n" +
                cformat("中心 (%.3f, %.3f)　半径 %.3f m", c.cx, c.cy, c.rr) +
                "\n比較のための値です。判定には断面の計算方法の値を用います。",
            "終わり"};
}

std::string comparisonCircleLabel(const ComparisonSearchResult& result)
{
    return std::string(comparisonName(result.method)) +
           " Fs=" + cformat("%.*f", result.decimals, result.critical.f);
}

std::vector<Point2> slipSurfaceArc(const SlipResult& r, int segments)
{
    if (segments < 1) segments = 1;
    const double from = std::atan2(r.sy - r.cy, r.sx - r.cx);
    const double to = std::atan2(r.ey - r.cy, r.ex - r.cx);
    // From the right end the surface turns clockwise, under the centre, to the left end.
    double sweep = from - to;
    while (sweep <= 0.0)
        sweep += 2.0 * std::numbers::pi;
    while (sweep > 2.0 * std::numbers::pi)
        sweep -= 2.0 * std::numbers::pi;
    std::vector<Point2> out;
    out.reserve(static_cast<std::size_t>(segments) + 1);
    for (int i = 0; i <= segments; ++i) {
        const double a = from - sweep * i / segments;
        out.push_back({r.cx + r.rr * std::cos(a), r.cy + r.rr * std::sin(a)});
    }
    return out;
}

} // namespace keltora
