#pragma once
// An on-screen driving control: while held, it sets its axis of the virtual input (touch source)
// to `axisValue`. Buttons of the same axis add up, so left and right held together give 0.

#include <string>

#include "engine/core/component.hpp"
#include "engine/core/input.hpp"

namespace engine::ui {

class AxisTouchButton : public BehaviourOf<AxisTouchButton>, public PointerHandler {
public:
    AxisTouchButton() = default;
    AxisTouchButton(const AxisTouchButton& o) : ComponentOf(o), axisName(o.axisName), axisValue(o.axisValue) {}

    std::string axisName = "Horizontal";
    float axisValue = 1;

    void onPointerDown() override;
    void onPointerUp() override;
    void onDisable() override;
    bool held() const { return held_; }

private:
    void publish();
    bool held_ = false;
};

}  // namespace engine::ui
