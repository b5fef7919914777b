/*
 * Works out how many screen pixels one canvas unit covers and how large the canvas is in those
 * units, and finds the nearest canvas at or above an object.
 */
#include "engine/ui/canvas.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.hpp"
#include "engine/ui/pointer_events.hpp"

namespace engine::ui {

float Canvas::scaleFactor(int screenWidth, int screenHeight) const {
    // A scale of 1 stands in for sizes of zero or less, which the logarithms below and the
    // division in rect() can't take.
    if (screenWidth <= 0 || screenHeight <= 0 || referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1;
    const float logWidth = std::log2(static_cast<float>(screenWidth) / referenceResolution.x);
    const float logHeight = std::log2(static_cast<float>(screenHeight) / referenceResolution.y);
    if (screenMatchMode == ScreenMatchMode::Expand) return std::exp2(std::min(logWidth, logHeight));
    if (screenMatchMode == ScreenMatchMode::ShortSide)
        return static_cast<float>(std::min(screenWidth, screenHeight)) /
               std::min(referenceResolution.x, referenceResolution.y);
    const float match = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    // Blending logarithms treats doubling and halving alike: ratios of 2 and 0.5 with a match of
    // 0.5 give 1, where a plain average would give 1.25.
    return std::exp2(logWidth + (logHeight - logWidth) * match);
}

Rect Canvas::rect(int screenWidth, int screenHeight) const {
    const float s = scaleFactor(screenWidth, screenHeight);
    return {0, 0, static_cast<float>(screenWidth) / s, static_cast<float>(screenHeight) / s};
}

void Canvas::awake() { engine().extension<InterfaceTaps>(); }

Canvas* canvasOf(const GameObject& object) {
    for (const Transform* t = &object.transform(); t; t = t->parent())
        if (auto* c = t->gameObject().getComponent<Canvas>()) return c;
    return nullptr;
}

}  // namespace engine::ui
