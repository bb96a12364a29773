// The states of the circle check mode and its live label.
#include "edit/circle_check_mode.h"

#include <cmath>

#include "model/c_format.h"

namespace keltora {

void CircleCheckMode::enter()
{
    step_ = Step::Centre;
    circle_ = {};
}

void CircleCheckMode::leave()
{
    step_ = Step::Off;
    circle_ = {};
}

bool CircleCheckMode::leftClick(Point2 p)
{
    switch (step_) {
    case Step::Off: return false;
    case Step::Centre:
    case Step::Fixed:
        circle_ = {p.x, p.y, 0.0};
        step_ = Step::Radius;
        return false;
    case Step::Radius: {
        const double r = std::hypot(p.x - circle_.cx, p.y - circle_.cy);
        if (!(r >= kMinRadius)) return false;
        circle_.rr = r;
        step_ = Step::Fixed;
        return true;
    }
    }
    return false;
}

bool CircleCheckMode::mouseMove(Point2 p)
{
    if (step_ != Step::Radius) return false;
    const double r = std::hypot(p.x - circle_.cx, p.y - circle_.cy);
    if (r == circle_.rr) return false;
    circle_.rr = r;
    return true;
}

CircleCheckMode::Step CircleCheckMode::cancel()
{
    if (step_ == Step::Radius || step_ == Step::Fixed)
        enter();
    else
        leave();
    return step_;
}

std::optional<CircleCheckMode::Circle> CircleCheckMode::circle() const
{
    if ((step_ == Step::Radius || step_ == Step::Fixed) && circle_.rr >= kMinRadius) return circle_;
    return std::nullopt;
}

std::string CircleCheckMode::guideText() const
{
    switch (step_) {
    case Step::Off: return {};
    case Step::Centre:
        return "円弧を指定して計算：円の中心をクリックしてください（右クリック・Escで終了）";
    case Step::Radius:
        return "円弧を指定して計算：マウスで半径を決めてクリックしてください（右クリック・Escで中心"
               "の指定に戻る）";
    case Step::Fixed:
        return "円弧を指定して計算：結果を表示しています。次の円の中心をクリックしてください（右ク"
               "リック・Escで中心の指定に戻る）";
    }
    return {};
}

std::string circleCheckLiveText(const TrialCircle& t, int decimals)
{
    std::string text = cformat("R = %.3f m", t.rr);
    if (t.governing < 0) {
        bool any = false;
        for (const TrialMass& m : t.masses)
            any = any || m.hasSlices;
        return text + (any ? "  安全率なし" : "  土塊なし");
    }
    const SlipResult& r = t.masses[static_cast<std::size_t>(t.governing)].mass.record;
    return text + cformat("  Fs = %.*f", decimals, r.f);
}

} // namespace keltora
