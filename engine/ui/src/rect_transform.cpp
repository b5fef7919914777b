/*
 * Turns anchors, pivot and offsets into rectangles in canvas units. layoutRect climbs to the
 * nearest Canvas, or past the root to the whole screen, then applies the RectTransforms on the way
 * back down. Nothing is cached, so a change to an ancestor shows at the next call.
 */
#include "engine/ui/rect_transform.hpp"

#include "engine/core/engine.hpp"
#include "engine/ui/canvas.hpp"

namespace engine::ui {

Rect anchoredRect(const Rect& parent, Vector2 anchorMin, Vector2 anchorMax, Vector2 anchoredPosition, Vector2 sizeDelta,
                  Vector2 pivot) {
    const float left = parent.x + anchorMin.x * parent.width;
    const float right = parent.x + anchorMax.x * parent.width;
    const float bottom = parent.y + anchorMin.y * parent.height;
    const float top = parent.y + anchorMax.y * parent.height;
    const float width = right - left + sizeDelta.x;
    const float height = top - bottom + sizeDelta.y;
    // In a parent at x 0 and 200 wide, anchors and pivot of 0.5 with a sizeDelta of 50 give a
    // pivotX of 100 and a left edge of 75.
    const float pivotX = left + (right - left) * pivot.x + anchoredPosition.x;
    const float pivotY = bottom + (top - bottom) * pivot.y + anchoredPosition.y;
    return {pivotX - pivot.x * width, pivotY - pivot.y * height, width, height};
}

Rect anchoredRect(const Rect& parent, const RectTransform& child) {
    return anchoredRect(parent, child.anchorMin, child.anchorMax, child.anchoredPosition, child.sizeDelta, child.pivot);
}

Rect layoutRect(const GameObject& object) {
    const Application& app = object.engine().application();
    if (const auto* canvas = object.getComponent<Canvas>()) return canvas->rect(app.screenWidth, app.screenHeight);
    const Transform* parent = object.transform().parent();
    const Rect outer = parent ? layoutRect(parent->gameObject())
                              : Rect{0, 0, static_cast<float>(app.screenWidth), static_cast<float>(app.screenHeight)};
    if (const auto* rt = object.getComponent<RectTransform>()) return anchoredRect(outer, *rt);
    return outer;
}

Rect RectTransform::canvasRect() const { return layoutRect(gameObject()); }

Rect RectTransform::rect() const {
    const Rect r = canvasRect();
    // The origin is the pivot here: a width of 100 with a pivot of 0.5 runs from -50 to 50.
    return {-pivot.x * r.width, -pivot.y * r.height, r.width, r.height};
}

}  // namespace engine::ui
