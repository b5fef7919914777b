#pragma once
// A scrolling view: `content` moves inside the viewport (the object's own rectangle unless set),
// by the pointer's wheel, and is drawn clipped to the scroll view's rectangle.

#include "engine/core/component.hpp"
#include "engine/ui/rect_transform.hpp"

namespace engine::ui {

class ScrollRect : public BehaviourOf<ScrollRect> {
public:
    RectTransform* content = nullptr;
    RectTransform* viewport = nullptr;
    bool horizontal = false;
    bool vertical = true;
    // Canvas units moved per wheel step.
    float scrollSensitivity = 40;

    // Moves the content by `delta` canvas units (y up: a positive y moves the content up, showing
    // what lies below), as far as the content reaches past the viewport and no further.
    void scroll(Vector2 delta);
    // The viewport's rectangle in canvas units.
    Rect viewportRect() const;
};

// Clips what its object's children draw (and where they take pointer events) to its rectangle.
class RectMask2D : public BehaviourOf<RectMask2D> {};

}  // namespace engine::ui
