// The factor of safety while editing.
#include "edit/live_preview.h"

#include <algorithm>
#include <cmath>

#include "analysis/calculation.h"
#include "model/c_format.h"

namespace keltora {

namespace {

constexpr int kArcSegments = 48;
constexpr double kPi = 3.14159265358979323846;

class CancelObserver : public CalculationObserver {
  public:
    explicit CancelObserver(const std::atomic<bool>& cancel) : cancel_(cancel) {}
    bool abortRequested() override { return cancel_.load(std::memory_order_relaxed); }

  private:
    const std::atomic<bool>& cancel_;
};

bool circular(int method)
{
    return method != kMethodLineByAngle && method != kMethodLineBySegments;
}

// The message of a run without a result, without the command's prefix.
std::string reasonOf(const MessageList& messages)
{
    for (const Message& m : messages) {
        if (m.caption == "終わり") continue;
        std::string t = m.text;
        const std::string prefix = "計算：";
        if (t.rfind(prefix, 0) == 0) t = t.substr(prefix.size());
        while (!t.empty() && (t.back() == '\n' || t.back() == ' ')) t.pop_back();
        if (!t.empty()) return t;
    }
    return "すべり面が見つかりませんでした。";
}

} // namespace

PreviewResult runPreview(const SlopeModel& model, const std::atomic<bool>& cancel, int threads)
{
    PreviewResult r;
    r.decimals = model.draw.decimals[kDecSafetyFactor];
    CalcOptions options;
    options.writeFiles = false;
    options.threads = threads;
    CancelObserver observer(cancel);
    const CalculationRun run = calculate(model, options, &observer);
    if (cancel.load()) {
        r.cancelled = true;
        return r;
    }
    if (run.results && run.results->validFlag == kResultsValid && run.results->hasCritical &&
        run.results->critical.f < kNoSafetyFactor) {
        r.f = run.results->critical.f;
        r.surface = previewSurface(run.results->critical, model.conditions.method);
    } else {
        r.why = reasonOf(run.outcome.messages);
    }
    return r;
}

std::string previewPanelText(const std::optional<PreviewResult>& last, bool running)
{
    std::string text;
    if (!last || last->cancelled)
        text = "試算 Fs = －";
    else if (last->f)
        text = cformat("試算 Fs = %1.*f", std::clamp(last->decimals, 0, 10), *last->f);
    else
        text = "試算できません：" + last->why;
    if (running) text += "（計算中…）";
    return text;
}

std::vector<Point2> previewSurface(const SlipResult& c, int method)
{
    std::vector<Point2> pts;
    if (!circular(method)) {
        Point2 end{c.dx, c.dy};
        if (method != kMethodLineBySegments) {
            const double ds = std::hypot(c.sx - c.cx, c.sy - c.cy);
            const double de = std::hypot(c.ex - c.cx, c.ey - c.cy);
            end = ds >= de ? Point2{c.sx, c.sy} : Point2{c.ex, c.ey};
        }
        pts = {{c.cx, c.cy}, end};
        return pts;
    }
    const double a3 = std::atan2(c.csy - c.cy, c.csx - c.cx);
    const double a4 = std::atan2(c.cey - c.cy, c.cex - c.cx);
    const double r = std::hypot(c.csx - c.cx, c.csy - c.cy);
    if (!std::isfinite(a3) || !std::isfinite(a4) || !(r > 0.0)) return pts;
    // The mass hangs below the centre: of the two ways from a3 to a4, the lower one.
    double sweep = std::remainder(a4 - a3, 2 * kPi);
    const double other = sweep > 0 ? sweep - 2 * kPi : sweep + 2 * kPi;
    if (std::sin(a3 + other / 2) < std::sin(a3 + sweep / 2)) sweep = other;
    pts.push_back({c.cx, c.cy});
    for (int k = 0; k <= kArcSegments; ++k) {
        const double a = a3 + sweep * k / kArcSegments;
        pts.push_back({c.cx + r * std::cos(a), c.cy + r * std::sin(a)});
    }
    pts.push_back({c.cx, c.cy});
    return pts;
}

} // namespace keltora
