/*
 * Turns held on-screen buttons into a touch input axis: a press, a release or the disabling of a
 * held button recomputes the axis from the held buttons that share its name.
 */
#include "engine/ui/axis_touch_button.hpp"

#include <algorithm>

#include "engine/core/engine.hpp"

namespace engine::ui {

void AxisTouchButton::onPointerDown() {
    held_ = true;
    publish();
}

void AxisTouchButton::onPointerUp() {
    held_ = false;
    publish();
}

void AxisTouchButton::onDisable() {
    if (!held_) return;
    held_ = false;
    publish();
}

void AxisTouchButton::publish() {
    float sum = 0;
    engine().forEachObject([&](GameObject& object) {
        for (const auto& c : object.components())
            if (auto* b = dynamic_cast<AxisTouchButton*>(c.get()); b && b->held_ && b->axisName == axisName)
                sum += b->axisValue;
    });
    // Held buttons of +1 and -1 cancel to 0, and two of +1 still give 1.
    engine().input().setAxis(InputSource::Touch, axisName, std::clamp(sum, -1.0f, 1.0f));
}

}  // namespace engine::ui
