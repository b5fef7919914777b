#pragma once
// A push button: a click (pointer down, then up over the same button) calls its listeners.
// Its Image, if it has one, is tinted by the button's state.

#include "engine/core/component.hpp"
#include "engine/core/input.hpp"
#include "engine/core/math.hpp"
#include "engine/ui/ui_event.hpp"

namespace engine::ui {

class Button : public BehaviourOf<Button>, public PointerHandler {
public:
    bool interactable = true;
    UiEvent<> onClick;

    Color normalColor = Color::white();
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

    void onPointerDown() override;
    void onPointerUp() override;
    // Calls onClick while the button is interactable, enabled and active.
    void onPointerClick() override;
    void onDisable() override { pressed_ = false; }

    bool pressed() const { return pressed_; }
    // The tint of the button's image in its current state.
    Color tint() const;

private:
    bool pressed_ = false;
};

}  // namespace engine::ui
