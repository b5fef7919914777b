#pragma once
// An axis-aligned rectangle: position of its minimum corner and its size. The axes are those of
// whoever uses it (normalised viewports and UI rectangles have y growing upward).

#include "engine/core/math.hpp"

namespace engine {

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;

    constexpr float xMin() const { return x; }
    constexpr float yMin() const { return y; }
    constexpr float xMax() const { return x + width; }
    constexpr float yMax() const { return y + height; }
    constexpr Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    // Edges included at the minimum, excluded at the maximum.
    constexpr bool contains(Vector2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
    friend constexpr bool operator==(Rect, Rect) = default;
};

}  // namespace engine
