// The mouse mode "円弧を指定して計算": a click sets the centre, the mouse sets the radius
// (the circle and its factor of safety follow it), a second click fixes the circle; right
// click or Escape steps back. The states and what each input does, without Qt.
#pragma once

#include <optional>
#include <string>

#include "analysis/trial_circle.h"
#include "model/model.h"

namespace keltora {

class CircleCheckMode {
  public:
    enum class Step {
        Off,    // the mode is not on
        Centre, // waiting for the centre
        Radius, // the circle follows the mouse
        Fixed,  // the circle is fixed and shown in full
    };
    // Radii below this make no circle (the mouse still on the centre).
    static constexpr double kMinRadius = 0.001;

    struct Circle {
        double cx = 0, cy = 0, rr = 0;
    };

    Step step() const { return step_; }
    bool on() const { return step_ != Step::Off; }
    void enter();
    void leave();
    // Centre: the click is the centre, the radius follows the mouse from now on. Radius: the
    // radius reaches the click and the circle is fixed (returns true: evaluate it in full;
    // false when the click is on the centre). Fixed: the click starts a new circle there.
    bool leftClick(Point2 p);
    // Radius: the radius follows; true when the circle changed.
    bool mouseMove(Point2 p);
    // Right click or Escape: a circle in hand or fixed is dropped (back to the centre); with
    // none the mode ends. Returns the step after.
    Step cancel();

    // The circle drawn: the one following the mouse (with a radius) or the fixed one.
    std::optional<Circle> circle() const;
    // The guide line's text for the step.
    std::string guideText() const;

  private:
    Step step_ = Step::Off;
    Circle circle_;
};

// The label that follows the mouse: "R = 12.345 m  Fs = 1.234", or why there is no factor.
std::string circleCheckLiveText(const TrialCircle& circle, int decimals);

} // namespace keltora
