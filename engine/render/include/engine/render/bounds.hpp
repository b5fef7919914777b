#pragma once
// An axis-aligned box in world or local space, by its two corners.

#include <algorithm>

#include "engine/core/math.hpp"

namespace engine {

struct Bounds {
    Vector3 min{}, max{};

    constexpr Vector3 center() const { return (min + max) * 0.5f; }
    constexpr Vector3 size() const { return max - min; }
    constexpr Vector3 extents() const { return size() * 0.5f; }
    // Grows the box to hold `p`.
    constexpr void encapsulate(Vector3 p) {
        min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
        max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
    }
    friend constexpr bool operator==(Bounds, Bounds) = default;
};

}  // namespace engine
