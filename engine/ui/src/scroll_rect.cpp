#include "engine/ui/scroll_rect.hpp"

#include <algorithm>

#include "engine/core/game_object.hpp"

namespace engine::ui {

Rect ScrollRect::viewportRect() const { return viewport ? viewport->canvasRect() : layoutRect(gameObject()); }

void ScrollRect::scroll(Vector2 delta) {
    if (!content) return;
    const Rect view = viewportRect();
    const Rect box = content->canvasRect();
    // The move, kept to what the content still reaches past the viewport on each side.
    auto clampMove = [](float move, float positiveRoom, float negativeRoom) {
        return std::clamp(move, -negativeRoom, positiveRoom);
    };
    if (vertical) {
        // Moving up is allowed while the content's bottom is below the viewport's bottom.
        const float up = std::max(0.0f, view.yMin() - box.yMin());
        const float down = std::max(0.0f, box.yMax() - view.yMax());
        content->anchoredPosition.y += clampMove(delta.y, up, down);
    }
    if (horizontal) {
        const float right = std::max(0.0f, view.xMin() - box.xMin());
        const float left = std::max(0.0f, box.xMax() - view.xMax());
        content->anchoredPosition.x += clampMove(delta.x, right, left);
    }
}

}  // namespace engine::ui
