#pragma once
// The rectangle of a user-interface object inside its parent's rectangle, in canvas units with
// y growing upward. The anchors mark fractions of the parent's rectangle; the pivot is the point
// of this rectangle (in fractions of its size) that anchoredPosition places.

#include "engine/core/component.hpp"
#include "engine/render/rect.hpp"

namespace engine::ui {

class RectTransform : public ComponentOf<RectTransform, Component> {
public:
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    // Pivot relative to the point between the anchors at the pivot's fractions.
    Vector2 anchoredPosition{0, 0};
    // Size beyond the distance between the anchors (the size itself when the anchors meet).
    Vector2 sizeDelta{100, 100};
    Vector2 pivot{0.5f, 0.5f};

    // The rectangle relative to this object's pivot (x = -pivot.x × width, ...).
    Rect rect() const;
    // The rectangle in its canvas, origin at the canvas's bottom-left corner.
    Rect canvasRect() const;
};

// The rectangle a child takes inside `parent` (both in the same space, y up).
Rect anchoredRect(const Rect& parent, Vector2 anchorMin, Vector2 anchorMax, Vector2 anchoredPosition, Vector2 sizeDelta,
                  Vector2 pivot);
Rect anchoredRect(const Rect& parent, const RectTransform& child);

// The rectangle that `object`'s children are laid out in, in canvas units: a canvas's own size,
// an object's RectTransform, or (for objects without one) the parent's rectangle.
Rect layoutRect(const GameObject& object);

}  // namespace engine::ui
