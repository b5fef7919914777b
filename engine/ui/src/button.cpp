/*
 * Gates presses and clicks on the button being interactable and active, and derives the tint from
 * that state.
 */
#include "engine/ui/button.hpp"

namespace engine::ui {

void Button::onPointerDown() {
    if (interactable && isActiveAndEnabled()) pressed_ = true;
}

// Unconditional, so turning interactable off during a hold cannot keep the press.
void Button::onPointerUp() { pressed_ = false; }

void Button::onPointerClick() {
    if (interactable && isActiveAndEnabled()) onClick.invoke();
}

Color Button::tint() const {
    if (!interactable) return disabledColor;
    return pressed_ ? pressedColor : normalColor;
}

}  // namespace engine::ui
